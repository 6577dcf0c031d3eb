// What pack refuses, and what it tells about the setup program's compiled-in configuration.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "mkdist_test_support.h"

namespace {

namespace fs = std::filesystem;

// Fixture for the pack checks: every test starts from a product folder holding Main.Exe,
// UnInstal.Exe and Data.Bin and a setup program from FakeSetupImage, with Names listing the
// entries in the order they reach pack, main executable first.
class MkdistPackChecks : public ::testing::Test {
public:
    // The three product files total 3000 + 2000 + 4000 = 9000 bytes; the 2 GiB case below depends
    // on that sum.
    void SetUp() override {
        fs::create_directories(Scratch / "product");
        // The first name added is the main executable, so it must come before the others; cases
        // that change Names[0] or resize Names to 1 rely on this order.
        Add("Main.Exe", RandomBytes(3000, 11));
        Add("UnInstal.Exe", TextBytes(2000, 12));
        Add("Data.Bin", RandomBytes(4000, 13));
        WriteFile(Scratch / "SETUP.EXE", FakeSetupImage());
    }

    // Writes the file under product/ and records its name, so disk and command line agree; cases
    // that push to Names alone test names with no matching file.
    void Add(const std::string& Name, const std::vector<uint8_t>& Bytes) {
        WriteFile(Scratch / ("product/" + Name), Bytes);
        Names.push_back(Name);
    }

    // The command line is fixed up to the product folder, then each name in Names order. The
    // default disk size of 1457664 keeps the small product in one volume, as the configuration
    // test below expects.
    TRunResult Pack(const std::string& DiskSize = "1457664") const {
        // The scratch paths convert to std::string here, so a fs::path can sit among the words.
        std::vector<std::string> words = {"pack",        "--setup", Scratch / "SETUP.EXE", "--out", Scratch / "dist",
                                          "--disk-size", DiskSize,  Scratch / "product"};
        words.insert(words.end(), Names.begin(), Names.end());
        return RunTool(words);
    }

    // Removed with its contents when the fixture ends, so no test sees another's dist folder.
    TScratchFolder Scratch;
    // Catalogue names passed to pack; tests edit it directly to give names pack must refuse.
    std::vector<std::string> Names;
};

// One refusal: What names the case and the generated test, Arrange changes the fixture before pack
// runs, and ExpectedPart must appear somewhere in stderr.
struct TRefusalCase {
    const char* What;
    std::function<void(MkdistPackChecks&)> Arrange;
    const char* ExpectedPart;
};

// Each case changes the product or the setup program so that pack must refuse.
const TRefusalCase RefusalCases[] = {
    {"256 entries",
     [](MkdistPackChecks& t) {
         // The fixture has two entries besides the main executable, which the listing numbers
         // separately, so 2 + 254 = 256 entries, one past the limit.
         for (int i = 0; i < 254; ++i) t.Add("F" + std::to_string(i), {uint8_t(i)});
     },
     "256 catalogue entries given; the catalogue holds at most 255"},
    {"20 character name", [](MkdistPackChecks& t) { t.Add("TwentyCharacters.txt", {1}); }, "20 characters long"},
    {"slash in name",
     [](MkdistPackChecks& t) {
         // The file exists at that path, so the refusal can only come from the separator and not
         // from a missing file.
         fs::create_directories(t.Scratch / "product/sub");
         t.Add("sub/file.dat", {1});
     },
     "holds a folder separator"},
    {"backslash in name", [](MkdistPackChecks& t) { t.Names.push_back("..\\evil.dll"); }, "holds a folder separator"},
    {"drive colon", [](MkdistPackChecks& t) { t.Names.push_back("C:evil.dll"); }, "drive colon"},
    {"dot dot", [](MkdistPackChecks& t) { t.Names.push_back(".."); }, "names a folder"},
    {"path on main executable",
     [](MkdistPackChecks& t) {
         // Main.Exe is written under bin/ as well, so only the path form of the main executable's
         // name is at fault.
         fs::create_directories(t.Scratch / "product/bin");
         WriteFile(t.Scratch / "product/bin/Main.Exe", {1});
         t.Names[0] = "bin/Main.Exe";
     },
     "bin/Main.Exe: give the bare name"},
    {"missing file", [](MkdistPackChecks& t) { t.Names.push_back("Missing.Dat"); }, "Missing.Dat: no such file"},
    {"folder given as file",
     [](MkdistPackChecks& t) {
         // The folder exists, so the check under test is the regular-file test and not the
         // existence test.
         fs::create_directories(t.Scratch / "product/Folder");
         t.Names.push_back("Folder");
     },
     "Folder: not a regular file"},
    {"main executable only", [](MkdistPackChecks& t) { t.Names.resize(1); }, "at least one more file"},
    {"same name twice", [](MkdistPackChecks& t) { t.Add("data.bin", {1}); },
     "entry 3 (\"data.bin\") has the same name as entry 2"},
    {"entry named like the main executable", [](MkdistPackChecks& t) { t.Add("GLYPHWORK.EXE", {1}); },
     "has the main executable's name Glyphwork.Exe"},
    {"device name with an extension and a blank", [](MkdistPackChecks& t) { t.Names.push_back("AUX .txt"); },
     "names a Windows device"},
    {"empty main executable", [](MkdistPackChecks& t) { WriteFile(t.Scratch / "product/Main.Exe", {}); },
     "the main executable is empty"},
    {"setup program missing", [](MkdistPackChecks& t) { fs::remove(t.Scratch / "SETUP.EXE"); },
     "SETUP.EXE: no such file"},
    {"setup program not an executable",
     [](MkdistPackChecks& t) { WriteFile(t.Scratch / "SETUP.EXE", TextBytes(2000, 1)); },
     "SETUP.EXE: not a Windows executable"},
    {"setup program cut short",
     [](MkdistPackChecks& t) {
         // Left without the configuration block, so the length check is what fails: 0x300 is 768
         // bytes against an image that ends at 0x400, which is 1024.
         std::vector<uint8_t> image = FakeSetupImage(std::nullopt);
         image.resize(0x300);
         WriteFile(t.Scratch / "SETUP.EXE", image);
     },
     "truncated PE executable: its image needs 1024 bytes but the file has 768"},
    {"decoded stream of 2 GiB",
     [](MkdistPackChecks& t) {
         // A sparse file: the size check comes before anything is read.
         WriteFile(t.Scratch / "product/Huge.Dat", {});
         // 2^31 - 9000 plus the fixture's 9000 bytes is exactly 2147483648, so the stream is
         // refused when it reaches 2 GiB and not only beyond it.
         fs::resize_file(t.Scratch / "product/Huge.Dat", (uint64_t(1) << 31) - 9000);
         t.Names.push_back("Huge.Dat");
     },
     "add up to 2147483648 bytes; the decoded stream must stay below 2 GiB"},
    {"setup program without the configuration block",
     [](MkdistPackChecks& t) { WriteFile(t.Scratch / "SETUP.EXE", FakeSetupImage(std::nullopt)); },
     "SETUP.EXE: no GWSETUP-CONFIG block found"},
    {"more than four volumes", [](MkdistPackChecks& t) { t.Add("More.Bin", RandomBytes(20000, 14)); },
     "volumes of 5000 bytes, but the setup program copies at most 4"},
};

// gtest prints a parameter through this on failure, showing the case name instead of the struct's
// raw bytes.
void PrintTo(const TRefusalCase& Case, std::ostream* Out) { *Out << Case.What; }

// Combines the fixture with the case list, so each case runs on a fresh scratch folder.
class MkdistPackRefusal : public MkdistPackChecks, public ::testing::WithParamInterface<TRefusalCase> {};

// A disk size of 5000 lets the 20000 random bytes of the last case call for more than four
// volumes.
TEST_P(MkdistPackRefusal, RefusesWithAClearMessageAndWritesNothing) {
    GetParam().Arrange(*this);
    const TRunResult run = Pack("5000");
    // run.All() is streamed only when the check fails, to show what the tool said.
    EXPECT_EQ(run.ExitCode, 1) << run.All();
    EXPECT_NE(run.Err.find(GetParam().ExpectedPart), std::string::npos) << run.All();
    // Each refusal leaves no output folder at all, not even an empty one.
    EXPECT_FALSE(fs::exists(Scratch / "dist"));
}

// gtest test names allow only letters, digits and underscores, so "256 entries" becomes
// "256_entries"; the cast keeps isalnum from seeing a negative char.
INSTANTIATE_TEST_SUITE_P(Cases, MkdistPackRefusal, ::testing::ValuesIn(RefusalCases),
                         [](const ::testing::TestParamInfo<TRefusalCase>& info) {
                             std::string name = info.param.What;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// 253 added names plus UnInstal.Exe and Data.Bin make exactly 255 entries, the largest count the
// catalogue takes.
TEST_F(MkdistPackChecks, TwoHundredFiftyFiveEntriesAreAccepted) {
    for (int i = 0; i < 253; ++i) Add("F" + std::to_string(i), {uint8_t(i), uint8_t(i)});
    const TRunResult run = Pack();
    ASSERT_EQ(run.ExitCode, 0) << run.All();
    // list reads the catalogue back out of the packed copy of the setup program.
    const TRunResult list = RunTool({"list", Scratch / "dist/SETUP.EXE"});
    EXPECT_NE(list.Out.find(": 255 entries"), std::string::npos) << list.Out;
    // The added names run F0 to F252 as entries 3 to 255, so the last row shows F252 at 255.
    EXPECT_NE(list.Out.find(" 255  F252 "), std::string::npos) << list.Out;
    EXPECT_EQ(RunTool({"verify", Scratch / "dist"}).ExitCode, 0);
}

// Whatever the setup program was built with, its copy in the distribution holds the disk count
// and the archive size of this distribution; the given executable stays as it was.
TEST_F(MkdistPackChecks, PackWritesTheDiskCountAndArchiveSizeIntoTheSetupCopy) {
    // The block is built with values that differ from either outcome below, so finding the
    // expected block proves pack rewrote it.
    const std::vector<uint8_t> original = FakeSetupImage(ConfigMarker(2, 2795000));
    WriteFile(Scratch / "SETUP.EXE", original);
    // With 1457664 the product fits one volume; with 3000 it takes three.
    for (const auto& [diskSize, volumes] : {std::pair<const char*, int>{"1457664", 1}, {"3000", 3}}) {
        const TRunResult run = Pack(diskSize);
        ASSERT_EQ(run.ExitCode, 0) << run.All();
        EXPECT_EQ(run.Err, "") << run.All();
        uint64_t archive = 0;
        // The archive size is the sum of the volume sizes, read from Glyphwor.001 onward.
        for (int i = 1; i <= volumes; ++i) archive += FileSize(Scratch / ("dist/Glyphwor.00" + std::to_string(i)));
        // The next volume number must not exist, which pins the disk count written into the copy.
        EXPECT_FALSE(fs::exists(Scratch / ("dist/Glyphwor.00" + std::to_string(volumes + 1))));
        const std::vector<uint8_t> packed = ReadFile(Scratch / "dist/SETUP.EXE");
        // The expected block is built the same way as the original, so one search over the packed
        // bytes checks both values at once.
        const std::string expected = ConfigMarker(volumes, int32_t(archive));
        EXPECT_NE(std::string(packed.begin(), packed.end()).find(expected), std::string::npos) << expected;
        // The given setup program is read back byte for byte; pack changes only its copy in dist.
        EXPECT_EQ(ReadFile(Scratch / "SETUP.EXE"), original);
        const TRunResult list = RunTool({"list", Scratch / "dist/SETUP.EXE"});
        // list decodes the same block and must print both values followed by a line break.
        EXPECT_NE(list.Out.find("configuration: DiskCount=" + std::to_string(volumes) +
                                ", AssemblyTotalBytes=" + std::to_string(archive) + "\n"),
                  std::string::npos)
            << list.Out;
        // verify must accept the rewritten copy without writing anything to stderr.
        const TRunResult verify = RunTool({"verify", Scratch / "dist"});
        EXPECT_EQ(verify.ExitCode, 0) << verify.All();
        EXPECT_EQ(verify.Err, "") << verify.All();
    }
}

// Removing index 1 drops UnInstal.Exe from the entries while its file stays in the product folder.
TEST_F(MkdistPackChecks, WarnsWhenNoEntryIsTheUninstaller) {
    Names.erase(Names.begin() + 1);
    const TRunResult without = Pack();
    // A missing uninstaller is only a warning: pack still succeeds.
    EXPECT_EQ(without.ExitCode, 0);
    EXPECT_NE(without.Err.find("warning: no entry is named UnInstal.Exe"), std::string::npos) << without.All();

    // The name is matched regardless of case.
    fs::rename(Scratch / "product/UnInstal.Exe", Scratch / "product/UNINSTAL.EXE");
    // The file is now UNINSTAL.EXE on disk and in Names, and the check still counts it as the
    // uninstaller.
    Names.push_back("UNINSTAL.EXE");
    const TRunResult with = Pack();
    // The name is nowhere in stderr, so the warning is gone.
    EXPECT_EQ(with.Err.find("UnInstal.Exe"), std::string::npos) << with.All();
}

}  // namespace
