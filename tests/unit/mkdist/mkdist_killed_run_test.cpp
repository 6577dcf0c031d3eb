// A pack or unpack killed with SIGKILL at chosen points (see MKDIST_TEST_KILL_AT in
// file_access.cpp) leaves its output folder's files as they were before; the next run removes
// the temporary files the killed one left and completes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "mkdist_test_support.h"

namespace {

namespace fs = std::filesystem;

// Every file below Folder by its path relative to it; hidden files (the temporaries) apart.
struct TFolderState {
    std::map<std::string, std::vector<uint8_t>> Files;
    std::vector<std::string> Hidden;
};

TFolderState StateOf(const std::string& Folder) {
    TFolderState state;
    if (!fs::exists(Folder)) return state;
    for (const auto& entry : fs::recursive_directory_iterator(Folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string relative = fs::relative(entry.path(), Folder).string();
        if (entry.path().filename().string()[0] == '.')
            state.Hidden.push_back(relative);
        else
            state.Files[relative] = ReadFile(entry.path().string());
    }
    return state;
}

// Runs mkdist with Words in a child process that is killed at Point; true when it was killed
// there, false when it ended first (with exit code 0, checked).
bool RunKilledAt(const std::vector<std::string>& Words, const std::string& Point) {
    const pid_t child = fork();
    if (child == 0) {
        ::setenv("MKDIST_TEST_KILL_AT", Point.c_str(), 1);
        _exit(RunTool(Words).ExitCode);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), SIGKILL) << Point;
        return true;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Point;
    return false;
}

// Every write point from the first on; the loops stop at the first run that is not killed, the
// one that ran past its last write. The runs write in blocks of 64 KiB at most, so there are few.
std::vector<unsigned> WritePoints() {
    std::vector<unsigned> points;
    for (unsigned n = 1; n <= 200; ++n) points.push_back(n);
    return points;
}

class MkdistKilledRun : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(Scratch / "earlier");
        fs::create_directories(Scratch / "later");
        // The earlier product needs three volumes, the later one two: the earlier third volume is stale.
        WriteFile(Scratch / "earlier/Main.Exe", RandomBytes(26000, 1));
        WriteFile(Scratch / "earlier/Glyph.HLP", RandomBytes(4000, 2));
        WriteFile(Scratch / "later/Main.Exe", RandomBytes(15000, 3));
        WriteFile(Scratch / "later/Glyph.HLP", RandomBytes(3000, 4));
        WriteFile(Scratch / "SETUP.EXE", FakeSetupImage());
    }

    std::vector<std::string> Pack(const std::string& Product, const std::string& Out) const {
        return {"pack",        "--setup", Scratch / "SETUP.EXE", "--out",    Scratch / Out,
                "--disk-size", "12000",   Scratch / Product,     "Main.Exe", "Glyph.HLP"};
    }

    TScratchFolder Scratch;
};

TEST_F(MkdistKilledRun, APackKilledBeforeItsFirstRenameLeavesTheEarlierDistribution) {
    ASSERT_EQ(RunTool(Pack("later", "complete")).ExitCode, 0);
    const TFolderState complete = StateOf(Scratch / "complete");
    ASSERT_EQ(RunTool(Pack("earlier", "dist")).ExitCode, 0);
    const TFolderState earlier = StateOf(Scratch / "dist");
    ASSERT_EQ(earlier.Files.count("Glyphwor.003"), 1u);
    ASSERT_NE(earlier.Files, complete.Files);

    std::vector<std::string> points = {"commit:1"};
    for (unsigned n : WritePoints()) points.push_back("write:" + std::to_string(n));
    unsigned killed = 0;
    for (const std::string& point : points) {
        if (!RunKilledAt(Pack("later", "dist"), point)) break;
        ++killed;
        const TFolderState after = StateOf(Scratch / "dist");
        EXPECT_EQ(after.Files, earlier.Files) << "killed at " << point;
        const TRunResult verify = RunTool({"verify", Scratch / "dist"});
        EXPECT_EQ(verify.ExitCode, 0) << "killed at " << point << "\n" << verify.All();
        // The next run removes what the killed one left and completes.
        const TRunResult again = RunTool(Pack("later", "dist"));
        ASSERT_EQ(again.ExitCode, 0) << again.All();
        EXPECT_EQ(StateOf(Scratch / "dist").Files, complete.Files) << "after " << point;
        EXPECT_TRUE(StateOf(Scratch / "dist").Hidden.empty()) << "after " << point;
        if (!after.Hidden.empty()) {
            EXPECT_NE(again.Err.find("removed the stale temporary file"), std::string::npos) << again.All();
        }
        // Back to the earlier distribution for the next point.
        ASSERT_EQ(RunTool(Pack("earlier", "dist")).ExitCode, 0);
    }
    std::printf("pack killed at %u points\n", killed);
    EXPECT_GE(killed, 3u) << "the run was killed at its first rename and at its writes";
}

TEST_F(MkdistKilledRun, AnUnpackKilledBeforeItsFirstRenameLeavesTheOutputFolderAsItWas) {
    ASSERT_EQ(RunTool(Pack("later", "dist")).ExitCode, 0);
    fs::create_directories(Scratch / "out/Help");
    WriteFile(Scratch / "out/Glyphwork.Exe", {'o', 'l', 'd'});
    WriteFile(Scratch / "out/Help/Glyph.HLP", {'o', 'l', 'd', ' ', 'h', 'e', 'l', 'p'});
    WriteFile(Scratch / "out/.hidden of the user's", {'k', 'e', 'p', 't'});
    const TFolderState before = StateOf(Scratch / "out");

    std::vector<std::string> points = {"commit:1"};
    for (unsigned n : WritePoints()) points.push_back("write:" + std::to_string(n));
    unsigned killed = 0;
    for (const std::string& point : points) {
        if (!RunKilledAt({"unpack", Scratch / "dist", Scratch / "out"}, point)) break;
        ++killed;
        EXPECT_EQ(StateOf(Scratch / "out").Files, before.Files) << "killed at " << point;
    }
    std::printf("unpack killed at %u points\n", killed);
    EXPECT_GE(killed, 2u);
    const TRunResult again = RunTool({"unpack", Scratch / "dist", Scratch / "out"});
    ASSERT_EQ(again.ExitCode, 0) << again.All();
    const TFolderState after = StateOf(Scratch / "out");
    EXPECT_EQ(after.Files.at("Glyphwork.Exe"), ReadFile(Scratch / "later/Main.Exe"));
    EXPECT_EQ(after.Files.at("Help/Glyph.HLP"), ReadFile(Scratch / "later/Glyph.HLP"));
    EXPECT_EQ(after.Hidden, std::vector<std::string>{".hidden of the user's"}) << "only the temporaries went";
}

}  // namespace
