// pack -> list -> unpack -> verify on a small generated product.
#include <gtest/gtest.h>

#include <filesystem>

#include "catalog/checksum_block.h"
#include "catalog/pe_image_end.h"
#include "catalog/trailer_end.h"
#include "mkdist_test_support.h"
#include "rtl/little_endian.h"

namespace {

// One product file: the name pack is given and the exact bytes unpack must give back.
struct TProductFile {
    std::string Name;
    std::vector<uint8_t> Bytes;
};

// Fixture for full runs of the tool: a six-file product, a setup program and a fresh scratch
// folder per test.
class MkdistRoundTrip : public ::testing::Test {
protected:
    // Writes every file in Files, the empty Fonts.LIB included, and a setup program that carries
    // the configuration block.
    void SetUp() override {
        std::filesystem::create_directories(Scratch / "product");
        for (const TProductFile& file : Files) WriteFile(Scratch / ("product/" + file.Name), file.Bytes);
        WriteFile(Scratch / "SETUP.EXE", FakeSetupImage());
    }

    // Names follow Files order, so Main.Exe is the main executable and ReadMe the last entry;
    // words[2] is the setup program's path, which later tests replace.
    std::vector<std::string> PackWords(const std::string& DiskSize) const {
        std::vector<std::string> words = {"pack",        "--setup", Scratch / "SETUP.EXE", "--out", Scratch / "dist",
                                          "--disk-size", DiskSize,  Scratch / "product"};
        for (const TProductFile& file : Files) words.push_back(file.Name);
        return words;
    }

    // Cleared with its contents after each test.
    TScratchFolder Scratch;
    // The main executable first; the rest in catalogue order.
    const std::vector<TProductFile> Files = {
        {"Main.Exe", RandomBytes(20000, 1)}, {"UnInstal.Exe", TextBytes(9000, 2)},
        {"Glyph.HLP", RandomBytes(5000, 3)}, {"Fonts.LIB", {}},
        {"Shapes.dtp", TextBytes(2049, 4)},  {"ReadMe", TextBytes(7000, 5)},
    };
};

// Twelve-thousand-byte disks force the archive across several volumes.
TEST_F(MkdistRoundTrip, PacksIntoSeveralVolumesAndUnpacksByteIdentical) {
    const TRunResult pack = RunTool(PackWords("12000"));
    ASSERT_EQ(pack.ExitCode, 0) << pack.All();

    // Every volume but the last is exactly the disk size; together they are the archive.
    std::vector<uint64_t> sizes;
    // Only the volumes that exist are measured, so the count comes from pack and not from the
    // test.
    for (const char* name : {"Glyphwor.001", "Glyphwor.002", "Glyphwor.003", "Glyphwor.004"}) {
        if (std::filesystem::exists(Scratch / ("dist/" + std::string(name))))
            sizes.push_back(FileSize(Scratch / ("dist/" + std::string(name))));
    }
    // At least two volumes, so the split across volumes is exercised.
    ASSERT_GE(sizes.size(), 2u) << pack.All();
    for (size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 12000u);
    EXPECT_GT(sizes.back(), 0u);
    EXPECT_LE(sizes.back(), 12000u);
    // The catalogue appended to the setup program: a checksum block sized by the volume count, 28
    // bytes for each of the 5 entries besides the main executable, and 5 more bytes.
    const size_t appended = ChecksumBlockSize(sizes.size()) + 5 * 28 + 5;
    // 1024 is the image's length; the padding in front of the catalogue makes the total a multiple
    // of 8, as the next check confirms.
    EXPECT_EQ(FileSize(Scratch / "dist/SETUP.EXE"), 1024u + TrailerAlignmentPadding(1024, appended) + appended)
        << "image, padding to 8 bytes, checksums, a trailer of 5 entries";
    EXPECT_EQ(FileSize(Scratch / "dist/SETUP.EXE") % 8, 0u);

    // unpack creates the out folder itself.
    const TRunResult unpack = RunTool({"unpack", Scratch / "dist", Scratch / "out"});
    ASSERT_EQ(unpack.ExitCode, 0) << unpack.All();
    // The main executable is written under the name Glyphwork.Exe, not Main.Exe.
    EXPECT_EQ(ReadFile(Scratch / "out/Glyphwork.Exe"), Files[0].Bytes);
    EXPECT_EQ(ReadFile(Scratch / "out/UnInstal.Exe"), Files[1].Bytes);
    // The help file goes into a Help folder and not beside the others.
    EXPECT_EQ(ReadFile(Scratch / "out/Help/Glyph.HLP"), Files[2].Bytes);
    EXPECT_FALSE(std::filesystem::exists(Scratch / "out/Glyph.HLP"));
    // The empty entry comes back as an empty file.
    EXPECT_EQ(ReadFile(Scratch / "out/Fonts.LIB"), Files[3].Bytes);
    EXPECT_EQ(ReadFile(Scratch / "out/Shapes.dtp"), Files[4].Bytes);
    EXPECT_EQ(ReadFile(Scratch / "out/ReadMe"), Files[5].Bytes);

    // verify's report on stdout is checked as well as its exit code.
    const TRunResult verify = RunTool({"verify", Scratch / "dist"});
    EXPECT_EQ(verify.ExitCode, 0) << verify.All();
    EXPECT_NE(verify.Out.find("verify: OK"), std::string::npos) << verify.All();
}

// The same 12000 disk size as above; the listing does not depend on the volume split.
TEST_F(MkdistRoundTrip, ListShowsEveryEntryWithItsPlaceAndTheTotal) {
    ASSERT_EQ(RunTool(PackWords("12000")).ExitCode, 0);
    const TRunResult list = RunTool({"list", Scratch / "dist/SETUP.EXE"});
    ASSERT_EQ(list.ExitCode, 0) << list.All();
    // Offsets follow from the sizes: 20000, +9000, +5000, +0, +2049, +7000.
    const char* expectedRows[] = {
        "   -  (main executable)             0       20000  destination, as Glyphwork.Exe\n",
        "   1  UnInstal.Exe              20000        9000  destination\n",
        "   2  Glyph.HLP                 29000        5000  Windows help folder\n",
        "   3  Fonts.LIB                 34000           0  destination, kept if present\n",
        "   4  Shapes.dtp                34000        2049  destination, kept if present\n",
        "   5  ReadMe                    36049        7000  destination\n",
        "total: 43049 bytes\n",
    };
    // Each row is searched for on its own, so rows may come in any order and with other output
    // between them.
    for (const char* row : expectedRows) EXPECT_NE(list.Out.find(row), std::string::npos) << row << list.Out;
    EXPECT_EQ(list.Err, "");
}

// Files in out before unpack hold "old", showing which entries replace an existing file.
TEST_F(MkdistRoundTrip, UnpackKeepsLibAndDtpFilesAlreadyThereAndReplacesOthers) {
    ASSERT_EQ(RunTool(PackWords("12000")).ExitCode, 0);
    std::filesystem::create_directories(Scratch / "out");
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    for (const char* name : {"Fonts.LIB", "Shapes.dtp", "ReadMe"})
        WriteFile(Scratch / ("out/" + std::string(name)), old);
    ASSERT_EQ(RunTool({"unpack", Scratch / "dist", Scratch / "out"}).ExitCode, 0);
    // The .LIB and .dtp entries are kept when present, so the old bytes survive.
    EXPECT_EQ(ReadFile(Scratch / "out/Fonts.LIB"), old);
    EXPECT_EQ(ReadFile(Scratch / "out/Shapes.dtp"), old);
    // ReadMe has no such rule and is overwritten with the packed bytes.
    EXPECT_EQ(ReadFile(Scratch / "out/ReadMe"), Files[5].Bytes);
}

// Packing over its own output: the earlier catalogue must be cut off the setup program and stale
// volumes removed.
TEST_F(MkdistRoundTrip, PackingAgainOverItsOwnOutputCutsTheEarlierCatalogue) {
    ASSERT_EQ(RunTool(PackWords("12000")).ExitCode, 0);
    // Everything past the 1024-byte image is what the first pack appended; the second pack must
    // report cutting exactly that many bytes.
    const uint64_t appended = FileSize(Scratch / "dist/SETUP.EXE") - 1024;
    // Pack again, with the packed setup program as input and one entry fewer.
    std::vector<std::string> words = PackWords("40000");
    // The packed copy becomes the setup program to pack from.
    words[2] = Scratch / "dist/SETUP.EXE";
    // Drops ReadMe, the last word, leaving four entries.
    words.pop_back();
    const TRunResult again = RunTool(words);
    ASSERT_EQ(again.ExitCode, 0) << again.All();
    EXPECT_NE(again.Err.find("cutting " + std::to_string(appended) + " bytes"), std::string::npos) << again.All();
    // At 40000 bytes the archive fits one volume, so the checksum block is for one volume and the
    // trailer for four entries.
    const size_t appendedAgain = ChecksumBlockSize(1) + 4 * 28 + 5;
    EXPECT_EQ(FileSize(Scratch / "dist/SETUP.EXE"),
              1024u + TrailerAlignmentPadding(1024, appendedAgain) + appendedAgain);
    // The first pack made a .002 volume; the one-volume pack must remove it.
    EXPECT_FALSE(std::filesystem::exists(Scratch / "dist/Glyphwor.002")) << "stale volumes are removed";
    const TRunResult verify = RunTool({"verify", Scratch / "dist"});
    EXPECT_EQ(verify.ExitCode, 0) << verify.All();
}

TEST_F(MkdistRoundTrip, FourVolumesAreAcceptedFiveRefused) {
    // One volume first, to learn the archive's length.
    ASSERT_EQ(RunTool(PackWords("1457664")).ExitCode, 0);
    // With 1457664-byte disks the whole archive sits in Glyphwor.001, so its size is the archive's
    // length.
    const uint64_t archive = FileSize(Scratch / "dist/Glyphwor.001");
    std::filesystem::remove_all(Scratch / "dist");

    // Rounds up: an archive of 10001 bytes gives 2501, and four disks of 2501 hold 10004 bytes,
    // while 2500 would hold only 10000 and call for a fifth.
    const uint64_t quarter = (archive + 3) / 4;
    const TRunResult four = RunTool(PackWords(std::to_string(quarter)));
    ASSERT_EQ(four.ExitCode, 0) << four.All();
    EXPECT_TRUE(std::filesystem::exists(Scratch / "dist/Glyphwor.004"));
    EXPECT_FALSE(std::filesystem::exists(Scratch / "dist/Glyphwor.005"));

    std::filesystem::remove_all(Scratch / "dist");
    // One byte smaller per disk needs five volumes, one more than the setup program copies.
    const TRunResult five = RunTool(PackWords(std::to_string(quarter - 1)));
    EXPECT_EQ(five.ExitCode, 1);
    EXPECT_NE(five.Err.find("needs 5 volumes"), std::string::npos) << five.All();
    EXPECT_NE(five.Err.find("at most 4"), std::string::npos) << five.All();
    // The refusal comes before the output folder is made.
    EXPECT_FALSE(std::filesystem::exists(Scratch / "dist")) << "nothing is written on a refusal";
}

// compress and decompress work on one raw stream, with no catalogue or volumes.
TEST_F(MkdistRoundTrip, RawCompressAndDecompressRoundTripExactly) {
    const std::vector<uint8_t> data = TextBytes(50001, 9);
    WriteFile(Scratch / "raw.bin", data);
    ASSERT_EQ(RunTool({"compress", Scratch / "raw.bin", Scratch / "raw.lzh"}).ExitCode, 0);
    // The text bytes must shrink to under half their size.
    EXPECT_LT(FileSize(Scratch / "raw.lzh"), data.size() / 2);
    // --size tells decompress how many bytes to produce, so smaller sizes must give exact
    // prefixes, 0 giving an empty file.
    for (size_t size : {size_t(50001), size_t(1), size_t(0), size_t(25000)}) {
        const TRunResult run =
            RunTool({"decompress", "--size", std::to_string(size), Scratch / "raw.lzh", Scratch / "back.bin"});
        ASSERT_EQ(run.ExitCode, 0) << run.All();
        // The size is cast to long for the iterator arithmetic.
        EXPECT_EQ(ReadFile(Scratch / "back.bin"), std::vector<uint8_t>(data.begin(), data.begin() + long(size)));
    }
}

// Random bytes are used here, as against the text bytes of the test above.
TEST_F(MkdistRoundTrip, DecompressRefusesAStreamThatEndsEarly) {
    WriteFile(Scratch / "raw.bin", RandomBytes(10000, 10));
    ASSERT_EQ(RunTool({"compress", Scratch / "raw.bin", Scratch / "raw.lzh"}).ExitCode, 0);
    std::vector<uint8_t> stream = ReadFile(Scratch / "raw.lzh");
    // Keeps the first half of the compressed stream, which cannot decode to all 10000 bytes.
    stream.resize(stream.size() / 2);
    WriteFile(Scratch / "half.lzh", stream);
    const TRunResult run = RunTool({"decompress", "--size", "10000", Scratch / "half.lzh", Scratch / "back.bin"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find("half.lzh: the stream ends before 10000 bytes"), std::string::npos) << run.All();
    // The failed decompress leaves no partial output file.
    EXPECT_FALSE(std::filesystem::exists(Scratch / "back.bin"));
}

// A signed distribution given to pack again: its signature and its catalogue are cut off, the
// security directory and the header checksum are cleared, and the new copy is sound.
TEST_F(MkdistRoundTrip, PackingASignedSetupProgramRemovesItsSignature) {
    // One volume at 40000, so the setup program carries a complete catalogue.
    ASSERT_EQ(RunTool(PackWords("40000")).ExitCode, 0);
    std::vector<uint8_t> signedSetup = ReadFile(Scratch / "dist/SETUP.EXE");
    // The packed size is already a multiple of 8, so the table placed at the end needs no padding
    // in front of it.
    ASSERT_EQ(signedSetup.size() % 8, 0u);
    // 0x44 + 20 + 96 + 32 is the certificate table's entry, an offset and a size of four bytes
    // each; 0x44 + 20 + 64 is the header checksum.
    constexpr size_t Security = 0x44 + 20 + 96 + 4 * 8;  // PE32 optional header's data directory 4
    constexpr size_t Checksum = 0x44 + 20 + 64;
    // The table starts where the file now ends and is 48 bytes long; the checksum field gets 0x11
    // bytes as a value the repack must replace.
    const uint32_t tableAt = uint32_t(signedSetup.size());
    for (int i = 0; i < 4; ++i) {
        signedSetup[Security + i] = uint8_t(tableAt >> (8 * i));
        signedSetup[Security + 4 + i] = uint8_t(48 >> (8 * i));
        signedSetup[Checksum + i] = 0x11;
    }
    // 48 bytes of 0x30 stand for the table's contents.
    signedSetup.resize(signedSetup.size() + 48, 0x30);
    std::filesystem::create_directories(Scratch / "signed");
    const std::string signedPath = Scratch / "signed/SETUP.EXE";
    WriteFile(signedPath, signedSetup);
    // mkdist reads the catalogue in front of the table.
    const TRunResult list = RunTool({"list", signedPath});
    EXPECT_EQ(list.ExitCode, 0) << list.All();
    EXPECT_NE(list.Out.find("signed: a certificate table of 48 bytes"), std::string::npos) << list.All();
    // The table is no signature osslsigncode can read, and list says so.
    EXPECT_NE(list.Out.find("the signature cannot be checked"), std::string::npos) << list.All();
    EXPECT_NE(list.Err.find("osslsigncode cannot read the signature"), std::string::npos) << list.All();

    std::vector<std::string> words = PackWords("40000");
    words[2] = signedPath;
    // Packing from the signed file; words still names the same product.
    const TRunResult again = RunTool(words);
    ASSERT_EQ(again.ExitCode, 0) << again.All();
    EXPECT_NE(again.Err.find("removing the signature of"), std::string::npos) << again.All();
    const std::vector<uint8_t> repacked = ReadFile(Scratch / "dist/SETUP.EXE");
    // Both the table's offset and its size are cleared in the copy.
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(repacked[Security + i], 0) << i;
    // The signed file's checksum is gone; the copy has its own, over all of its bytes.
    EXPECT_EQ(LoadUint32Le(repacked.data() + Checksum), PeFileChecksum(repacked.data(), repacked.size()));
    // Reads the trailer over the whole copy; no table is found after it.
    const TTrailerEnd end = FindTrailerEnd(repacked.data(), repacked.size(), repacked.size());
    EXPECT_FALSE(end.Signed);
    const TRunResult verify = RunTool({"verify", Scratch / "dist"});
    EXPECT_EQ(verify.ExitCode, 0) << verify.All();

    // A table that points past the file is no signature anyone could have made: refused.
    signedSetup.resize(signedSetup.size() - 8);
    WriteFile(signedPath, signedSetup);
    const TRunResult refused = RunTool(words);
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_NE(refused.Err.find("reaches past the end of the file"), std::string::npos) << refused.All();
}

// A setup program packed without the alignment (as an earlier mkdist did) and signed afterwards:
// the signer's zero padding lies between the trailer and the table, the catalogue read in front
// of the table is wrong, and verify says what to do.
TEST_F(MkdistRoundTrip, ASignatureAfterAnUnalignedTrailerIsRefusedWithAHint) {
    // Packed at 40000 into one volume so the setup program holds a full catalogue.
    ASSERT_EQ(RunTool(PackWords("40000")).ExitCode, 0);
    std::vector<uint8_t> setup = ReadFile(Scratch / "dist/SETUP.EXE");
    ASSERT_EQ(setup.size() % 8, 0u);
    // Without pack's padding in front, and with the signer's behind.
    size_t front = 0;
    while (setup[1024 + front] == 0) ++front;
    // Pack's own padding must be there to remove.
    ASSERT_GT(front, 0u);
    // Takes out the zero padding right after the 1024-byte image, which leaves the trailer
    // unaligned.
    setup.erase(setup.begin() + 1024, setup.begin() + long(1024 + front));
    // The same number of zeros is added at the end, the way a signer pads before its table, so the
    // size is a multiple of 8 again.
    setup.resize(setup.size() + front, 0);
    constexpr size_t Security = 0x44 + 20 + 96 + 4 * 8;
    // The table starts at the new end and is 32 bytes of 0x30.
    const uint32_t tableAt = uint32_t(setup.size());
    for (int i = 0; i < 4; ++i) {
        setup[Security + i] = uint8_t(tableAt >> (8 * i));
        setup[Security + 4 + i] = uint8_t(32 >> (8 * i));
    }
    setup.resize(setup.size() + 32, 0x30);
    WriteFile(Scratch / "dist/SETUP.EXE", setup);
    // verify is told which file in dist is the setup program.
    const TRunResult verify = RunTool({"verify", "--setup", "SETUP.EXE", Scratch / "dist"});
    EXPECT_EQ(verify.ExitCode, 1);
    // The message tells the user to pack again and sign afterwards.
    EXPECT_NE(verify.Err.find("pack it again with this mkdist, then sign it"), std::string::npos) << verify.All();
}

// osslsigncode refuses (here: a certificate that is no certificate): nothing of the pack is put
// in place, and the output folder the pack made is gone again.
TEST_F(MkdistRoundTrip, AFailedSigningWritesNothing) {
    // Text bytes that are neither a certificate nor a key, so osslsigncode fails.
    WriteFile(Scratch / "cert.pem", TextBytes(300, 7));
    WriteFile(Scratch / "key.pem", TextBytes(300, 8));
    std::vector<std::string> words = PackWords("40000");
    // The options go right after "pack"; the rest of the command line is unchanged.
    words.insert(words.begin() + 1, {"--sign-cert", Scratch / "cert.pem", "--sign-key", Scratch / "key.pem"});
    const TRunResult run = RunTool(words);
    EXPECT_EQ(run.ExitCode, 1) << run.All();
    EXPECT_NE(run.Err.find("osslsigncode could not sign"), std::string::npos) << run.All();
    // Failed signing removes the whole dist folder that pack had created.
    EXPECT_FALSE(std::filesystem::exists(Scratch / "dist")) << "no volume and no setup program";
}

// Each option is tried alone, so both one-sided cases are refused.
TEST_F(MkdistRoundTrip, SigningNeedsTheCertificateAndTheKeyTogether) {
    for (const char* option : {"--sign-cert", "--sign-key"}) {
        std::vector<std::string> words = PackWords("40000");
        // x.pem never exists; the pairing check must refuse before the file is looked at.
        words.insert(words.begin() + 1, {option, Scratch / "x.pem"});
        const TRunResult run = RunTool(words);
        EXPECT_EQ(run.ExitCode, 1) << option;
        EXPECT_NE(run.Err.find("--sign-cert and --sign-key together"), std::string::npos) << run.All();
        // Refused before any output is written.
        EXPECT_FALSE(std::filesystem::exists(Scratch / "dist")) << "nothing written";
    }
}

}  // namespace
