// A signed distribution as an attacker meets it: verify and unpack make the same checks of the
// signature before unpack writes anything, list says when the signature no longer matches, and a
// signed setup program whose checksum block has no SHA-256 digests is refused, since its
// signature then vouches for nothing the volumes hold. Signed for real, with osslsigncode and a
// certificate made here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "catalog/appended_catalog.h"
#include "catalog/checksum_block.h"
#include "catalog/trailer_end.h"
#include "mkdist_test_support.h"
#include "rtl/little_endian.h"

namespace {

namespace fs = std::filesystem;

class MkdistSignedDistribution : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(Scratch / "product");
        std::vector<std::string> names;
        for (const auto& [name, bytes] : Files) {
            WriteFile(Scratch / ("product/" + name), bytes);
            names.push_back(name);
        }
        WriteFile(Scratch / "SETUP.EXE", FakeSetupImage(ConfigMarker(1, 1)));
        const std::string made =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Unit Test Signer' "
            "-addext extendedKeyUsage=codeSigning -keyout '" +
            Scratch / "key.pem" + "' -out '" + Scratch / "cert.pem" + "' 2>/dev/null";
        ASSERT_EQ(std::system(made.c_str()), 0);
        std::vector<std::string> words = {"pack",
                                          "--setup",
                                          Scratch / "SETUP.EXE",
                                          "--out",
                                          Dist(""),
                                          "--sign-cert",
                                          Scratch / "cert.pem",
                                          "--sign-key",
                                          Scratch / "key.pem",
                                          Scratch / "product"};
        words.insert(words.end(), names.begin(), names.end());
        const TRunResult pack = RunTool(words);
        ASSERT_EQ(pack.ExitCode, 0) << pack.All();
        const TRunResult verify = RunTool({"verify", "--ca-file", Scratch / "cert.pem", Dist("")});
        ASSERT_EQ(verify.ExitCode, 0) << verify.All();
        ASSERT_NE(verify.Out.find("signed by /CN=Unit Test Signer"), std::string::npos) << verify.All();
    }

    std::string Dist(const std::string& Name) const { return Scratch / ("dist/" + Name); }

    // The packed Setup.exe with its signature taken off, to be changed and signed again as a
    // publisher would who signs a packed file afterwards.
    std::vector<uint8_t> Unsigned() const {
        const std::string command = "osslsigncode remove-signature -in '" + Dist("SETUP.EXE") + "' -out '" +
                                    Scratch / "unsigned.exe" + "' >/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return ReadFile(Scratch / "unsigned.exe");
    }

    void SignAsSetup(const std::vector<uint8_t>& Bytes) const {
        WriteFile(Scratch / "changed.exe", Bytes);
        fs::remove(Dist("SETUP.EXE"));
        const std::string command = "osslsigncode sign -h sha256 -certs '" + Scratch / "cert.pem" + "' -key '" +
                                    Scratch / "key.pem" + "' -in '" + Scratch / "changed.exe" + "' -out '" +
                                    Dist("SETUP.EXE") + "' >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    TScratchFolder Scratch;
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> Files = {
        {"Main.Exe", RandomBytes(12000, 41)}, {"UnInstal.Exe", TextBytes(3000, 42)}, {"ReadMe", TextBytes(5000, 43)}};
};

// One byte of the DOS stub changed after signing: the catalogue and the volumes are sound, the
// signature is not.
TEST_F(MkdistSignedDistribution, AChangeAfterSigningIsRefusedByVerifyAndUnpackAndToldByList) {
    std::vector<uint8_t> setup = ReadFile(Dist("SETUP.EXE"));
    setup[0x50] ^= 0x20;
    WriteFile(Dist("SETUP.EXE"), setup);

    const TRunResult verify = RunTool({"verify", Dist("")});
    EXPECT_EQ(verify.ExitCode, 1) << verify.All();
    EXPECT_NE(verify.Err.find("the signature no longer matches the file"), std::string::npos) << verify.All();

    const TRunResult unpack = RunTool({"unpack", Dist(""), Scratch / "out"});
    EXPECT_EQ(unpack.ExitCode, 1) << unpack.All();
    EXPECT_NE(unpack.Err.find("problem: " + Dist("SETUP.EXE") + ": the signature no longer matches the file"),
              std::string::npos)
        << unpack.All();
    EXPECT_NE(unpack.Err.find("nothing was written"), std::string::npos) << unpack.All();
    EXPECT_FALSE(fs::exists(Scratch / "out"));

    const TRunResult list = RunTool({"list", Dist("SETUP.EXE")});
    EXPECT_EQ(list.ExitCode, 0) << list.All();
    EXPECT_NE(list.Out.find("the signature does NOT match the file"), std::string::npos) << list.All();
    EXPECT_NE(list.Err.find("the signature no longer matches the file"), std::string::npos) << list.All();
}

TEST_F(MkdistSignedDistribution, ASoundSignatureUnpacksAndListsItsSigner) {
    const TRunResult list = RunTool({"list", Dist("SETUP.EXE")});
    EXPECT_NE(list.Out.find("the signature matches the file; signer: /CN=Unit Test Signer"), std::string::npos)
        << list.All();
    const TRunResult unpack = RunTool({"unpack", "--ca-file", Scratch / "cert.pem", Dist(""), Scratch / "out"});
    EXPECT_EQ(unpack.ExitCode, 0) << unpack.All();
    EXPECT_EQ(ReadFile(Scratch / "out/ReadMe"), Files.back().second);
}

// The checksum block rewritten as an earlier mkdist wrote it (version 2: CRC-32s only) and the
// file signed afterwards, a valid signature over a block that a chosen volume can satisfy.
TEST_F(MkdistSignedDistribution, ASignedBlockWithoutSha256IsAnError) {
    const std::vector<uint8_t> setup = Unsigned();
    const TTrailerEnd end = FindTrailerEnd(setup.data(), setup.size(), setup.size());
    ASSERT_FALSE(end.Signed);
    const TAppendedCatalog appended = ReadAppendedCatalog(setup.data(), end);
    ASSERT_EQ(appended.Checksums.Kind, TChecksumBlockSearch::TKind::Found);
    TDistributionChecksums older = appended.Checksums.Checksums;
    older.Version = 2;
    std::vector<uint8_t> rebuilt(setup.begin(), setup.begin() + long(appended.Checksums.Start));
    const std::vector<uint8_t> block = EncodeChecksumBlock(older);
    rebuilt.insert(rebuilt.end(), block.begin(), block.end());
    rebuilt.insert(rebuilt.end(), setup.begin() + long(appended.TrailerStart), setup.begin() + long(end.End));
    // Aligned to 8 bytes in front of the block, as this mkdist aligns, so the signer adds nothing.
    const size_t padding = TrailerAlignmentPadding(rebuilt.size(), 0);
    rebuilt.insert(rebuilt.begin() + long(appended.Checksums.Start), padding, 0);
    ASSERT_EQ(rebuilt.size() % 8, 0u);
    SignAsSetup(rebuilt);

    for (const char* command : {"verify", "unpack"}) {
        std::vector<std::string> words = {command, "--ca-file", Scratch / "cert.pem", Dist("")};
        if (std::string(command) == "unpack") words.push_back(Scratch / "out");
        const TRunResult run = RunTool(words);
        EXPECT_EQ(run.ExitCode, 1) << command << "\n" << run.All();
        EXPECT_NE(run.Err.find(Dist("SETUP.EXE") +
                               ": signed, but its checksum block (version 2) has no SHA-256 digests, so the "
                               "signature does not vouch for the volumes"),
                  std::string::npos)
            << command << "\n"
            << run.All();
        if (std::string(command) == "verify") {
            EXPECT_NE(run.Out.find("signature matches its bytes"), std::string::npos) << run.All();
        }
    }
    EXPECT_FALSE(fs::exists(Scratch / "out"));
}

// The sentence about a signing tool's padding behind the catalogue is said only of a file that
// has it: a damaged catalogue in an aligned signed file is not blamed on an earlier mkdist.
TEST_F(MkdistSignedDistribution, ThePaddingSentenceOnlyWhenTheSignerPadded) {
    std::vector<uint8_t> setup = Unsigned();
    const TTrailerEnd end = FindTrailerEnd(setup.data(), setup.size(), setup.size());
    // The first record's name changed: the catalogue no longer matches its checksum block.
    const TAppendedCatalog appended = ReadAppendedCatalog(setup.data(), end);
    setup[appended.TrailerStart + 1] ^= 0x01;
    SignAsSetup(setup);
    const TRunResult verify = RunTool({"verify", "--setup", "SETUP.EXE", Dist("")});
    EXPECT_EQ(verify.ExitCode, 1) << verify.All();
    EXPECT_NE(verify.Err.find("the catalogue's CRC-32"), std::string::npos) << verify.All();
    EXPECT_EQ(verify.All().find("padded"), std::string::npos) << verify.All();
    EXPECT_EQ(verify.All().find("pack it again with this mkdist, then sign it"), std::string::npos) << verify.All();
}

}  // namespace
