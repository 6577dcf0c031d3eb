// verify accepts a sound distribution and fails on each kind of damage, saying what it found.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "catalog/checksum_block.h"
#include "catalog/trailer_end.h"
#include "mkdist_test_support.h"

namespace {

namespace fs = std::filesystem;

// Offsets in the packed SETUP.EXE: a 1024-byte image, the checksum block of 3 volumes (49 bytes),
// then 5 records of 28 bytes, the count, the total.
constexpr size_t ImageBytes = 1024;
// pack pads the image to put the file's end on an 8-byte boundary (see catalog/trailer_end.h).
constexpr size_t SumsAt = ImageBytes + TrailerAlignmentPadding(ImageBytes, ChecksumBlockSize(3) + 5 + 5 * 28);
// The static_assert below puts byte 1015 thirteen records before the count, so CountAt is 1015 +
// 13 * 28 = 1379 and RecordsAt is 1379 - 5 * 28 = 1239. The damage cases poke bytes relative to
// these offsets, so they must follow pack's layout exactly.
constexpr size_t RecordsAt = SumsAt + ChecksumBlockSize(3);
constexpr size_t RecordBytes = 28;
constexpr size_t CountAt = RecordsAt + 5 * RecordBytes;

// Each test gets a freshly packed distribution: six product files of 15000 + 3000 + 9000 + 0 +
// 4000 + 6000 = 37000 bytes, packed onto 11000-byte disks in exactly three volumes, which the
// damage cases then alter.
class MkdistVerify : public ::testing::Test {
public:
    void SetUp() override {
        fs::create_directories(Scratch / "product");
        // Random bytes, text and one empty file, so the catalogue holds a zero-length entry; that
        // is Empty.Dat, whose record offset one damage case changes.
        const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
            {"Main.Exe", RandomBytes(15000, 21)}, {"UnInstal.Exe", TextBytes(3000, 22)},
            {"Help.HLP", RandomBytes(9000, 23)},  {"Empty.Dat", {}},
            {"Lib.LIB", TextBytes(4000, 24)},     {"Tail.Dat", RandomBytes(6000, 25)},
        };
        // --disk-size 11000 is what splits the stream into three volumes; list later reports
        // Glyphwor.001 at exactly this size.
        std::vector<std::string> words = {"pack",        "--setup", Scratch / "SETUP.EXE", "--out", Scratch / "dist",
                                          "--disk-size", "11000",   Scratch / "product"};
        for (const auto& [name, bytes] : files) {
            WriteFile(Scratch / ("product/" + name), bytes);
            words.push_back(name);
        }
        // The setup image must exist before pack runs, because pack reads it through --setup to
        // write SETUP.EXE into the output folder.
        WriteFile(Scratch / "SETUP.EXE", FakeSetupImage(ConfigMarker(3, 1)));
        const TRunResult pack = RunTool(words);
        ASSERT_EQ(pack.ExitCode, 0) << pack.All();
        // Every damage case names Glyphwor.001 to .003, and the missing-volume messages count
        // three, so the fixture stops here if pack made any other number.
        ASSERT_TRUE(fs::exists(Dist("Glyphwor.003")) && !fs::exists(Dist("Glyphwor.004"))) << pack.All();
    }

    std::string Dist(const std::string& Name) const { return Scratch / ("dist/" + Name); }

    // Changes one byte of a file in the distribution.
    void Poke(const std::string& Name, size_t At, uint8_t Value) const {
        std::vector<uint8_t> bytes = ReadFile(Dist(Name));
        // ASSERT_LT ends only Poke when the offset is out of range; the calling test still runs
        // verify on the unchanged file, but the recorded fatal failure fails the test.
        ASSERT_LT(At, bytes.size());
        bytes[At] = Value;
        WriteFile(Dist(Name), bytes);
    }

    // fs::resize_file shortens the volume in place, as a cut copy would leave it.
    void CutTo(const std::string& Name, uint64_t Size) const { fs::resize_file(Dist(Name), Size); }

    TScratchFolder Scratch;
};

// A sound distribution must exit 0 and put nothing containing "problem" on standard error;
// warnings alone are allowed.
TEST_F(MkdistVerify, SoundDistributionPasses) {
    const TRunResult run = RunTool({"verify", Scratch / "dist"});
    EXPECT_EQ(run.ExitCode, 0) << run.All();
    EXPECT_EQ(run.Err.find("problem"), std::string::npos) << run.All();
}

// A byte-for-byte copy of SETUP.EXE gives verify two candidates, so it refuses to choose (exit 1,
// both names listed) until --setup names one; the copy then verifies like the original.
TEST_F(MkdistVerify, SetupProgramCanBeNamed) {
    fs::copy_file(Dist("SETUP.EXE"), Dist("OTHER.EXE"));
    const TRunResult ambiguous = RunTool({"verify", Scratch / "dist"});
    EXPECT_EQ(ambiguous.ExitCode, 1);
    EXPECT_NE(ambiguous.Err.find("several files end in a catalogue (OTHER.EXE SETUP.EXE)"), std::string::npos)
        << ambiguous.All();
    EXPECT_EQ(RunTool({"verify", "--setup", "OTHER.EXE", Scratch / "dist"}).ExitCode, 0);
}

// One kind of damage. What names the case and, once cleaned, the generated test; Damage alters the
// fixture's distribution; ExpectedPart must appear somewhere in verify's standard error.
struct TDamageCase {
    const char* What;
    // Takes the fixture as const because Poke, CutTo and Dist are const members.
    std::function<void(const MkdistVerify&)> Damage;
    const char* ExpectedPart;
};

const TDamageCase DamageCases[] = {
    {"last volume cut in half",
     [](const MkdistVerify& t) { t.CutTo("Glyphwor.003", fs::file_size(t.Dist("Glyphwor.003")) / 2); },
     "end before the catalogue's 37000 bytes are decoded"},
    {"last volume missing", [](const MkdistVerify& t) { fs::remove(t.Dist("Glyphwor.003")); },
     "only 2 are here: Glyphwor.003 is missing"},
    {"middle volume missing", [](const MkdistVerify& t) { fs::remove(t.Dist("Glyphwor.002")); },
     "only 1 are here: Glyphwor.002 is missing"},
    {"first volume missing", [](const MkdistVerify& t) { fs::remove(t.Dist("Glyphwor.001")); },
     "Glyphwor.001: the first volume is missing"},
    {"count byte raised into the block",
     [](const MkdistVerify& t) {
         // The record taken from the block's last 28 bytes gets a name length that fits.
         t.Poke("SETUP.EXE", CountAt, 6);
         // With count 6 the records are read from 1379 - 6 * 28 = 1211, which is the 28 bytes just
         // before RecordsAt, so this poke lands on that extra record's first byte.
         t.Poke("SETUP.EXE", RecordsAt - RecordBytes, 3);
     },
     "bytes lie between the executable image and the catalogue; its count byte may be damaged"},
    {"count byte raised past the block",
     [](const MkdistVerify& t) {
         // Thirteen records of zeros reach over the block, the 2 bytes of padding and 9 bytes into
         // the image.
         static_assert(CountAt - 13 * RecordBytes == 1015);
         std::vector<uint8_t> setup = ReadFile(t.Dist("SETUP.EXE"));
         // Zeroes the 13 * 28 = 364 bytes from 1015 up to the count byte, then sets the count to
         // 13 so the records would start at 1015.
         std::fill(setup.begin() + long(CountAt - 13 * RecordBytes), setup.begin() + long(CountAt), 0);
         setup[CountAt] = 13;
         WriteFile(t.Dist("SETUP.EXE"), setup);
     },
     "would start at byte 1015, inside the executable image, which ends at 1024"},
    {"volume byte changed", [](const MkdistVerify& t) { t.Poke("Glyphwor.002", 100, 0x5A); },
     "Glyphwor.002: CRC-32 0x"},
    {"last volume one byte short",
     [](const MkdistVerify& t) { t.CutTo("Glyphwor.003", fs::file_size(t.Dist("Glyphwor.003")) - 1); },
     "bytes, but the checksum block records"},
    {"volumes swapped",
     [](const MkdistVerify& t) {
         // The swap goes through a temporary name because fs::rename onto an existing target
         // replaces it, which would lose a volume.
         fs::rename(t.Dist("Glyphwor.001"), t.Dist("swap"));
         fs::rename(t.Dist("Glyphwor.002"), t.Dist("Glyphwor.001"));
         fs::rename(t.Dist("swap"), t.Dist("Glyphwor.002"));
     },
     "the volume is damaged or out of order"},
    {"checksum block changed", [](const MkdistVerify& t) { t.Poke("SETUP.EXE", SumsAt + 12, 0x77); },
     "checksum block is damaged: its own CRC-32 does not match"},
    {"count byte past the file", [](const MkdistVerify& t) { t.Poke("SETUP.EXE", CountAt, 255); },
     "its records would start before the beginning of the file"},
    {"count byte lowered", [](const MkdistVerify& t) { t.Poke("SETUP.EXE", CountAt, 4); },
     "243 bytes lie between the executable image and the catalogue"},  // the padding's 2 included
    {"offset changed", [](const MkdistVerify& t) { t.Poke("SETUP.EXE", RecordsAt + 2 * RecordBytes + 20, 0x99); },
     "entry 3 (\"Empty.Dat\") starts at"},
    {"total changed", [](const MkdistVerify& t) { t.Poke("SETUP.EXE", CountAt + 1, 0x99); },
     "but the catalogue total is"},
    {"total raised to 1.6 GB", [](const MkdistVerify& t) { t.Poke("SETUP.EXE", CountAt + 4, 0x60); },
     "cannot come from"},
    {"name made a path", [](const MkdistVerify& t) { t.Poke("SETUP.EXE", RecordsAt + RecordBytes + 1, '/'); },
     "holds a folder separator"},
    {"name length beyond 19", [](const MkdistVerify& t) { t.Poke("SETUP.EXE", RecordsAt, 20); },
     "catalogue entry 1: catalogue record has a name length of 20"},
};

// gtest calls PrintTo for the parameter in its failure output; without it, gtest would dump the
// struct's raw bytes.
void PrintTo(const TDamageCase& Case, std::ostream* Out) { *Out << Case.What; }

// Combines the fixture with the parameter, so each damage case runs on its own freshly packed
// distribution.
class MkdistVerifyDamage : public MkdistVerify, public ::testing::WithParamInterface<TDamageCase> {};

TEST_P(MkdistVerifyDamage, FailsAndSaysWhatIsWrong) {
    GetParam().Damage(*this);
    const TRunResult run = RunTool({"verify", Scratch / "dist"});
    EXPECT_EQ(run.ExitCode, 1) << run.All();
    EXPECT_NE(run.Err.find(GetParam().ExpectedPart), std::string::npos) << run.All();
    // Even a failing run must not print the OK line on standard output.
    EXPECT_EQ(run.Out.find("verify: OK"), std::string::npos) << run.All();
}

INSTANTIATE_TEST_SUITE_P(Cases, MkdistVerifyDamage, ::testing::ValuesIn(DamageCases),
                         [](const ::testing::TestParamInfo<TDamageCase>& info) {
                             std::string name = info.param.What;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST_F(MkdistVerify, SetupProgramWithoutChecksumBlockStillVerifiesWithAWarning) {
    // The layout an older packer wrote: the records right after the image.
    std::vector<uint8_t> setup = ReadFile(Dist("SETUP.EXE"));
    // Removing the bytes from SumsAt to RecordsAt leaves the records right after the image and its
    // padding. Verify then finds no block yet still passes with a warning, and list says no
    // checksums were recorded.
    setup.erase(setup.begin() + long(SumsAt), setup.begin() + long(RecordsAt));
    WriteFile(Dist("SETUP.EXE"), setup);
    const TRunResult run = RunTool({"verify", Scratch / "dist"});
    EXPECT_EQ(run.ExitCode, 0) << run.All();
    EXPECT_NE(run.Err.find("no checksum block"), std::string::npos) << run.All();
    const TRunResult list = RunTool({"list", Dist("SETUP.EXE")});
    EXPECT_NE(list.Out.find("checksums: none recorded"), std::string::npos) << list.All();
}

// Files named like volumes past the distribution's three are never read, by the setup program or
// by mkdist: verify and unpack name them in a warning and pass, as the setup program names them
// in its log and installs.
TEST_F(MkdistVerify, VolumesPastTheCountAreSaidAndNotRead) {
    // Two extra volume-like names, one of them lower-case, show that names past the third are set
    // aside whatever their case or contents.
    WriteFile(Dist("Glyphwor.004"), {1, 2, 3});
    WriteFile(Dist("glyphwor.007"), {4});
    const TRunResult verify = RunTool({"verify", Scratch / "dist"});
    EXPECT_EQ(verify.ExitCode, 0) << verify.All();
    for (const char* name : {"Glyphwor.004", "glyphwor.007"}) {
        EXPECT_NE(verify.Err.find(std::string("warning: ") + Dist(name) +
                                  ": not part of this distribution, whose setup program copies 3 volume(s); "
                                  "it is not read"),
                  std::string::npos)
            << verify.All();
    }
    const TRunResult unpack = RunTool({"unpack", Scratch / "dist", Scratch / "out"});
    EXPECT_EQ(unpack.ExitCode, 0) << unpack.All();
    EXPECT_NE(unpack.Err.find("Glyphwor.004: not part of this distribution"), std::string::npos) << unpack.All();
    // Unpack passes over the extras too: Tail.Dat still comes out at its full 6000 bytes.
    EXPECT_EQ(FileSize(Scratch / "out/Tail.Dat"), 6000u);
}

TEST_F(MkdistVerify, ListShowsTheRecordedChecksums) {
    const TRunResult list = RunTool({"list", Dist("SETUP.EXE")});
    ASSERT_EQ(list.ExitCode, 0) << list.All();
    // The first volume is exactly the 11000-byte disk size; the spacing around the fields is part
    // of the expected format.
    EXPECT_NE(list.Out.find("  Glyphwor.001  11000 bytes  CRC-32 0x"), std::string::npos) << list.Out;
    EXPECT_NE(list.Out.find("  Glyphwor.003  "), std::string::npos) << list.Out;
    EXPECT_NE(list.Out.find("  decoded stream  37000 bytes  CRC-32 0x"), std::string::npos) << list.Out;
}

// A volume cut to 10 bytes fails on the size the checksum block records, and unpack leaves no out
// folder behind.
TEST_F(MkdistVerify, UnpackRefusesACutVolumeInsteadOfWritingGarbage) {
    CutTo("Glyphwor.003", 10);
    const TRunResult run = RunTool({"unpack", Scratch / "dist", Scratch / "out"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find("Glyphwor.003: 10 bytes, but the checksum block records"), std::string::npos) << run.All();
    EXPECT_FALSE(fs::exists(Scratch / "out"));
}

}  // namespace
