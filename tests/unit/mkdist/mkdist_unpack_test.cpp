// unpack checks everything verify checks before it writes a byte, puts each file in place by a
// rename (so a symbolic link standing there is replaced, never followed), and leaves nothing
// behind when it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "catalog/checksum_block.h"
#include "catalog/trailer_end.h"
#include "checksums/crc32.h"
#include "mkdist_test_support.h"
#include "rtl/little_endian.h"

namespace {

namespace fs = std::filesystem;

// Offsets in the packed SETUP.EXE: a 1024-byte image, the checksum block of 3 volumes, then
// 5 records of 28 bytes, the count, the total.
// pack pads the image to put the file's end on an 8-byte boundary (see catalog/trailer_end.h).
constexpr size_t SumsAt = 1024 + TrailerAlignmentPadding(1024, ChecksumBlockSize(3) + 5 + 5 * 28);
// The records start right after the block. The count and the total take the last 5 bytes, after
// CountAt, as the size check in Version1ChecksumBlockIsStillRead shows.
constexpr size_t RecordsAt = SumsAt + ChecksumBlockSize(3);
constexpr size_t CountAt = RecordsAt + 5 * 28;

// Sets the four bytes at At so that the CRC-32 of Bytes becomes Target: the CRC is affine in the
// bits of the data, so the change each of those 32 bits makes gives a linear system over GF(2).
void ForgeCrc32(std::vector<uint8_t>& Bytes, size_t At, uint32_t Target) {
    // The four bytes start as zero, so the bits solved below can be stored directly rather than
    // XORed onto an unknown value.
    std::fill_n(Bytes.begin() + long(At), 4, 0);
    const uint32_t base = Crc32(Bytes.data(), Bytes.size());
    uint32_t effect[32];
    // Flips each bit on its own, records how the CRC changes, then restores it. Because the CRC is
    // affine, the changes from several bits combine by XOR.
    for (int bit = 0; bit < 32; ++bit) {
        Bytes[At + size_t(bit / 8)] ^= uint8_t(1u << (bit % 8));
        effect[bit] = Crc32(Bytes.data(), Bytes.size()) ^ base;
        Bytes[At + size_t(bit / 8)] ^= uint8_t(1u << (bit % 8));
    }
    // Row r: which bits change bit r of the CRC (bits 0..31), and whether it must change (bit 32).
    const uint32_t wanted = base ^ Target;
    uint64_t rows[32];
    for (int r = 0; r < 32; ++r) {
        // Bit 32 of a row holds the required change; bit i is set when flipping bit i alone
        // toggles CRC bit r. For example, if flipping bit 3 toggles CRC bit 0, then row 0 has bit
        // 3 set.
        uint64_t row = uint64_t((wanted >> r) & 1u) << 32;
        for (int i = 0; i < 32; ++i) row |= uint64_t((effect[i] >> r) & 1u) << i;
        rows[r] = row;
    }
    // Gauss-Jordan elimination over GF(2). For each column it finds a row with a 1 there, swaps
    // that row into place, and XORs it out of every other row.
    for (int column = 0; column < 32; ++column) {
        int pivot = column;
        while (pivot < 32 && !((rows[pivot] >> column) & 1u)) ++pivot;
        // On a singular system this fails and returns from the helper, leaving the four bytes
        // zero.
        ASSERT_LT(pivot, 32) << "any 32 adjacent bits can take a CRC-32 anywhere";
        std::swap(rows[column], rows[pivot]);
        for (int r = 0; r < 32; ++r) {
            if (r != column && ((rows[r] >> column) & 1u)) rows[r] ^= rows[column];
        }
    }
    uint32_t bits = 0;
    // After full reduction, row i has only coefficient i left, so its bit 32 is the value of bit
    // i.
    for (int i = 0; i < 32; ++i) bits |= uint32_t((rows[i] >> 32) & 1u) << i;
    // The bytes were zero when base was taken, so the CRC becomes base ^ wanted, which is Target.
    StoreUint32Le(Bytes.data() + At, bits);
}

// Packs six product files into exactly three 11000-byte volumes. The offset constants and the
// refusal cases that name Glyphwor.003 depend on that count.
class MkdistUnpack : public ::testing::Test {
public:
    void SetUp() override {
        fs::create_directories(Scratch / "product");
        std::vector<std::string> words = {"pack",        "--setup", Scratch / "SETUP.EXE", "--out", Scratch / "dist",
                                          "--disk-size", "11000",   Scratch / "product"};
        for (const auto& [name, bytes] : Files) {
            WriteFile(Scratch / ("product/" + name), bytes);
            words.push_back(name);
        }
        WriteFile(Scratch / "SETUP.EXE", FakeSetupImage());
        const TRunResult pack = RunTool(words);
        ASSERT_EQ(pack.ExitCode, 0) << pack.All();
        // Checks the volume count that every later offset assumes.
        ASSERT_TRUE(fs::exists(Dist("Glyphwor.003")) && !fs::exists(Dist("Glyphwor.004"))) << pack.All();
    }

    std::string Dist(const std::string& Name) const { return Scratch / ("dist/" + Name); }
    std::string Out(const std::string& Name) const { return Scratch / ("out/" + Name); }
    // Unpacks without --ca-file, since this distribution is not signed.
    TRunResult Unpack() const { return RunTool({"unpack", Scratch / "dist", Scratch / "out"}); }

    // Names and bytes of everything under OUT_DIR (symbolic links as "-> target").
    std::map<std::string, std::string> OutContents() const {
        std::map<std::string, std::string> contents;
        // A missing folder gives an empty map, which a refusal test can compare against.
        if (!fs::exists(Scratch / "out")) return contents;
        for (const auto& entry : fs::recursive_directory_iterator(Scratch / "out")) {
            const std::string name = fs::relative(entry.path(), Scratch / "out").string();
            // Links are tested first because directory_entry::is_regular_file follows links, so a
            // link to a file would otherwise be read as that file's bytes.
            if (entry.is_symlink()) {
                contents[name] = "-> " + fs::read_symlink(entry.path()).string();
            } else if (entry.is_regular_file()) {
                const std::vector<uint8_t> bytes = ReadFile(entry.path().string());
                contents[name] = std::string(bytes.begin(), bytes.end());
            } else {
                // Anything that is neither a link nor a regular file, which in practice means
                // folders.
                contents[name] = "(folder)";
            }
        }
        return contents;
    }

    // Rewrites the checksum block of SETUP.EXE after Change, so that its own CRC fits again.
    void ChangeChecksums(const std::function<void(TDistributionChecksums&)>& Change) const {
        std::vector<uint8_t> setup = ReadFile(Dist("SETUP.EXE"));
        // Assumes the three-volume block sits exactly between SumsAt and RecordsAt.
        TDistributionChecksums sums = DecodeChecksumBlock(setup.data() + SumsAt, RecordsAt - SumsAt);
        Change(sums);
        // The new block may differ in size (a version 1 block does), so the tail is copied after
        // it rather than written over the old span. The padding in front is kept as it is.
        const std::vector<uint8_t> block = EncodeChecksumBlock(sums);
        // Sized once: GCC 12 warns (-Warray-bounds, falsely) about the growth of an insert here.
        std::vector<uint8_t> rebuilt;
        // Sized for the exact total so that the inserts below never grow the buffer.
        rebuilt.reserve(SumsAt + block.size() + (setup.size() - RecordsAt));
        rebuilt.assign(setup.begin(), setup.begin() + long(SumsAt));
        rebuilt.insert(rebuilt.end(), block.begin(), block.end());
        rebuilt.insert(rebuilt.end(), setup.begin() + long(RecordsAt), setup.end());
        WriteFile(Dist("SETUP.EXE"), rebuilt);
    }

    TScratchFolder Scratch;
    // Order matters: tests index Files by position. Empty.Dat checks a zero-length entry, and the
    // random files do not compress.
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> Files = {
        {"Main.Exe", RandomBytes(15000, 31)}, {"UnInstal.Exe", TextBytes(3000, 32)},
        {"Help.HLP", RandomBytes(9000, 33)},  {"Empty.Dat", {}},
        {"Lib.LIB", TextBytes(4000, 34)},     {"Tail.Dat", RandomBytes(6000, 35)},
    };
};

TEST_F(MkdistUnpack, SoundDistributionIsUnpackedWithoutLeftovers) {
    const TRunResult run = Unpack();
    ASSERT_EQ(run.ExitCode, 0) << run.All();
    const auto bytes = [](const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); };
    // Main.Exe comes out as Glyphwork.Exe and Help.HLP lands in a Help folder, which OutContents
    // lists as an entry of its own.
    const std::map<std::string, std::string> expected = {
        {"Glyphwork.Exe", bytes(Files[0].second)},
        {"UnInstal.Exe", bytes(Files[1].second)},
        {"Help", "(folder)"},
        {"Help/Help.HLP", bytes(Files[2].second)},
        {"Empty.Dat", ""},
        {"Lib.LIB", bytes(Files[4].second)},
        {"Tail.Dat", bytes(Files[5].second)},
    };
    // Exact equality of the maps is what catches a temporary file left behind.
    EXPECT_EQ(OutContents(), expected) << "no temporary file stays behind";
}

// Damage works on an already packed fixture. ExpectedPart is a substring that unpack's error text
// must contain.
struct TRefusalCase {
    const char* What;
    std::function<void(const MkdistUnpack&)> Damage;
    const char* ExpectedPart;
};

const TRefusalCase RefusalCases[] = {
    {"flipped bit in volume 2",
     [](const MkdistUnpack& t) {
         std::vector<uint8_t> volume = ReadFile(t.Dist("Glyphwor.002"));
         // A single bit in the middle of the 11000-byte volume 2; the size stays the same, so only
         // a digest can notice.
         volume[5000] ^= 0x04;
         WriteFile(t.Dist("Glyphwor.002"), volume);
     },
     "Glyphwor.002: CRC-32 0x"},
    {"volume 3 changed with its size and CRC-32 kept",
     [](const MkdistUnpack& t) {
         std::vector<uint8_t> volume = ReadFile(t.Dist("Glyphwor.003"));
         const uint32_t crc = Crc32(volume.data(), volume.size());
         volume[10] ^= 0x55;
         // Bytes 100 to 103 are rewritten so the volume's CRC-32 is the original again, leaving
         // only the SHA-256 to reject it.
         ForgeCrc32(volume, 100, crc);
         ASSERT_EQ(Crc32(volume.data(), volume.size()), crc);
         WriteFile(t.Dist("Glyphwor.003"), volume);
     },
     "Glyphwor.003: SHA-256 "},
    {"catalogue changed with its CRC-32 kept",
     [](const MkdistUnpack& t) {
         std::vector<uint8_t> setup = ReadFile(t.Dist("SETUP.EXE"));
         // The catalogue's CRC covers everything from RecordsAt to the end of the file.
         const uint32_t crc = Crc32(setup.data() + RecordsAt, setup.size() - RecordsAt);
         // "Tail.Dat" becomes "Tail.Exe"; four filler bytes of its name field take the CRC back.
         std::memcpy(setup.data() + RecordsAt + 4 * 28 + 1 + 5, "Exe", 3);
         std::vector<uint8_t> trailer(setup.begin() + long(RecordsAt), setup.end());
         // Forged on a copy that starts at RecordsAt, so the CRC it restores covers the same span
         // as crc. Byte 12 of the record lies past the eight-letter name.
         ForgeCrc32(trailer, 4 * 28 + 12, crc);
         std::copy(trailer.begin(), trailer.end(), setup.begin() + long(RecordsAt));
         WriteFile(t.Dist("SETUP.EXE"), setup);
     },
     "the catalogue's SHA-256 is "},
    {"decoded stream's digest not the packed one",
     [](const MkdistUnpack& t) { t.ChangeChecksums([](TDistributionChecksums& s) { s.DecodedSha256[31] ^= 1; }); },
     "the decoded stream's SHA-256 is "},
    {"empty volume 1", [](const MkdistUnpack& t) { WriteFile(t.Dist("Glyphwor.001"), {}); },
     "Glyphwor.001: 0 bytes, but the checksum block records 11000"},
    {"volumes swapped",
     [](const MkdistUnpack& t) {
         // Both volumes are 11000 bytes, so the size check passes and the first mismatch is volume
         // 1's CRC-32.
         fs::rename(t.Dist("Glyphwor.001"), t.Dist("swap"));
         fs::rename(t.Dist("Glyphwor.002"), t.Dist("Glyphwor.001"));
         fs::rename(t.Dist("swap"), t.Dist("Glyphwor.002"));
     },
     "Glyphwor.001: CRC-32 0x"},
    {"last volume missing", [](const MkdistUnpack& t) { fs::remove(t.Dist("Glyphwor.003")); },
     "Glyphwor.003 is missing"},
    {"entry size changed",
     [](const MkdistUnpack& t) {
         std::vector<uint8_t> setup = ReadFile(t.Dist("SETUP.EXE"));
         // The expected message puts Help.HLP at 18000, which is 15000 + 3000, the first two
         // files' sizes. A stored 2999 leaves a one-byte gap that the layout check reports.
         StoreInt32Le(setup.data() + RecordsAt + 24, 2999);
         WriteFile(t.Dist("SETUP.EXE"), setup);
     },
     "entry 2 (\"Help.HLP\") starts at 18000 but the entry before it ends at 17999"},
    {"two names swapped, layout intact",
     [](const MkdistUnpack& t) {
         // "Empty.Dat" and "Tail.Dat" have names of different lengths: swap the whole name fields.
         std::vector<uint8_t> setup = ReadFile(t.Dist("SETUP.EXE"));
         // Swaps the 20-byte name fields of records 2 and 4 while their sizes and positions stay
         // put, so only the check of the catalogue's digest can tell.
         std::swap_ranges(setup.begin() + long(RecordsAt + 2 * 28), setup.begin() + long(RecordsAt + 2 * 28 + 20),
                          setup.begin() + long(RecordsAt + 4 * 28));
         WriteFile(t.Dist("SETUP.EXE"), setup);
     },
     "the catalogue was changed after packing"},
    {"decoded stream not the packed one",
     [](const MkdistUnpack& t) { t.ChangeChecksums([](TDistributionChecksums& s) { s.DecodedCrc ^= 1; }); },
     "the decoded stream's CRC-32 is 0x"},
};

void PrintTo(const TRefusalCase& Case, std::ostream* Out) { *Out << Case.What; }

// Mixes the fixture into the parameterized test, so that Damage gets the packed fixture to work
// on.
class MkdistUnpackRefusal : public MkdistUnpack, public ::testing::WithParamInterface<TRefusalCase> {};

TEST_P(MkdistUnpackRefusal, ExitsWith1NamingTheFaultAndWritesNothing) {
    GetParam().Damage(*this);
    const TRunResult run = Unpack();
    EXPECT_EQ(run.ExitCode, 1) << run.All();
    EXPECT_NE(run.Err.find(GetParam().ExpectedPart), std::string::npos) << run.All();
    EXPECT_NE(run.Err.find("nothing was written"), std::string::npos) << run.All();
    // A refusal must not even create the output folder.
    EXPECT_FALSE(fs::exists(Scratch / "out")) << "not even the folder";

    // Into a folder that exists, with a file of the user's: the folder stays exactly as it was.
    fs::create_directories(Scratch / "out");
    // The user's file has the name of an output file, so any write or replacement would change the
    // map compared below.
    WriteFile(Out("UnInstal.Exe"), {'m', 'i', 'n', 'e'});
    const TRunResult again = Unpack();
    EXPECT_EQ(again.ExitCode, 1) << again.All();
    const std::map<std::string, std::string> mine = {{"UnInstal.Exe", "mine"}};
    EXPECT_EQ(OutContents(), mine);
}

// Each What becomes the test's name, with anything other than letters and digits turned into '_'.
INSTANTIATE_TEST_SUITE_P(Cases, MkdistUnpackRefusal, ::testing::ValuesIn(RefusalCases),
                         [](const ::testing::TestParamInfo<TRefusalCase>& info) {
                             std::string name = info.param.What;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST_F(MkdistUnpack, SymbolicLinkWhereAFileGoesIsReplacedNotFollowed) {
    fs::create_directories(Scratch / "outside");
    WriteFile(Scratch / "outside/victim", {'k', 'e', 'e', 'p'});
    fs::create_directories(Scratch / "out");
    // One link points to an existing file and one dangles. If unpack followed a link, it would
    // overwrite victim or create nothing-yet.
    fs::create_symlink(Scratch / "outside/victim", Out("UnInstal.Exe"));
    fs::create_symlink(Scratch / "outside/nothing-yet", Out("Tail.Dat"));  // dangling

    const TRunResult run = Unpack();
    ASSERT_EQ(run.ExitCode, 0) << run.All();
    EXPECT_EQ(ReadFile(Scratch / "outside/victim"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_FALSE(fs::exists(Scratch / "outside/nothing-yet"));
    EXPECT_FALSE(fs::is_symlink(Out("UnInstal.Exe")));
    EXPECT_EQ(ReadFile(Out("UnInstal.Exe")), Files[1].second);
    EXPECT_FALSE(fs::is_symlink(Out("Tail.Dat")));
    EXPECT_EQ(ReadFile(Out("Tail.Dat")), Files[5].second);
}

// A Help folder that is a link to a folder elsewhere is refused, so outside stays empty and out
// holds only the link.
TEST_F(MkdistUnpack, HelpFolderThatIsALinkIsRefused) {
    fs::create_directories(Scratch / "outside");
    fs::create_directories(Scratch / "out");
    fs::create_symlink(Scratch / "outside", Out("Help"));
    const TRunResult run = Unpack();
    EXPECT_EQ(run.ExitCode, 1) << run.All();
    EXPECT_NE(run.Err.find("Help: not a plain folder"), std::string::npos) << run.All();
    EXPECT_TRUE(fs::is_empty(Scratch / "outside"));
    EXPECT_EQ(OutContents().size(), 1u);
}

TEST_F(MkdistUnpack, FolderWhereAFileGoesIsRefusedBeforeAnythingIsWritten) {
    // The only entry left afterwards is this folder, which shows that no file, not even one
    // earlier in the catalogue, was written.
    fs::create_directories(Out("Tail.Dat"));
    const TRunResult run = Unpack();
    EXPECT_EQ(run.ExitCode, 1) << run.All();
    EXPECT_NE(run.Err.find("a folder stands where the file Tail.Dat goes"), std::string::npos) << run.All();
    const std::map<std::string, std::string> only = {{"Tail.Dat", "(folder)"}};
    EXPECT_EQ(OutContents(), only);
}

// An existing Lib.LIB is left as it was while the other files are still written, and the run exits
// 0.
TEST_F(MkdistUnpack, LibraryAlreadyThereIsKept) {
    fs::create_directories(Scratch / "out");
    WriteFile(Out("Lib.LIB"), {'u', 's', 'e', 'r'});
    const TRunResult run = Unpack();
    ASSERT_EQ(run.ExitCode, 0) << run.All();
    EXPECT_EQ(ReadFile(Out("Lib.LIB")), (std::vector<uint8_t>{'u', 's', 'e', 'r'}));
    EXPECT_EQ(ReadFile(Out("Tail.Dat")), Files[5].second);
}

// A setup program packed by an earlier mkdist carries version 1 of the block, which does not
// cover the catalogue: it is still read, the volumes are still checked, and the catalogue is
// judged by its layout.
TEST_F(MkdistUnpack, Version1ChecksumBlockIsStillRead) {
    // Writes the block as version 1 with the catalogue CRC cleared.
    ChangeChecksums([](TDistributionChecksums& s) {
        s.Version = 1;
        s.CatalogCrc = 0;
    });
    // The file is 5 bytes past CountAt, minus the old block size, plus the size
    // ChecksumBlockSize(3, 1) gives.
    ASSERT_EQ(ReadFile(Dist("SETUP.EXE")).size(), CountAt + 5 - ChecksumBlockSize(3) + ChecksumBlockSize(3, 1));
    const TRunResult verify = RunTool({"verify", Scratch / "dist"});
    EXPECT_EQ(verify.ExitCode, 0) << verify.All();
    EXPECT_NE(verify.Err.find("an older checksum block that does not cover the catalogue"), std::string::npos)
        << verify.All();
    EXPECT_NE(verify.Out.find("every volume's size and CRC-32 match the checksum block"), std::string::npos);
    const TRunResult unpack = Unpack();
    ASSERT_EQ(unpack.ExitCode, 0) << unpack.All();
    EXPECT_EQ(ReadFile(Out("Tail.Dat")), Files[5].second);

    // Even with the older block, volume 2's CRC-32 still catches a single flipped bit.
    std::vector<uint8_t> volume = ReadFile(Dist("Glyphwor.002"));
    volume[10] ^= 0x80;
    WriteFile(Dist("Glyphwor.002"), volume);
    EXPECT_EQ(RunTool({"verify", Scratch / "dist"}).ExitCode, 1);
}

}  // namespace
