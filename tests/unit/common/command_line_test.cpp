// The setup program's command line: a table of command lines as Windows hands them over, split
// as the C run-time splits them, and the switches read from them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/command_line.h"

namespace {

using Args = std::vector<std::string>;

struct SplitCase {
    const char* line;
    Args expected;
};

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, SplitsAsTheRunTimeDoes) {
    EXPECT_EQ(SplitCommandLine(GetParam().line), GetParam().expected) << GetParam().line;
}

// A table laid out by hand.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, SplitCommandLineTest,
    ::testing::Values(
        SplitCase{"", {""}},
        SplitCase{"Setup.exe", {"Setup.exe"}},
        SplitCase{"\"C:\\DISK\\Setup.exe\"", {"C:\\DISK\\Setup.exe"}},
        // The program's name keeps its backslashes and ends at its closing quote.
        SplitCase{"\"C:\\Program Files\\x\\\" /SILENT", {"C:\\Program Files\\x\\", "/SILENT"}},
        SplitCase{"Setup.exe   /SILENT\t/LOG=a.txt  ", {"Setup.exe", "/SILENT", "/LOG=a.txt"}},
        // A quoted part inside an argument: /DIR="C:\Program Files\Glyphwork".
        SplitCase{"S /DIR=\"C:\\Program Files\\Glyphwork\"", {"S", "/DIR=C:\\Program Files\\Glyphwork"}},
        SplitCase{"S \"/DIR=C:\\A B\"", {"S", "/DIR=C:\\A B"}},
        SplitCase{"S /DIR=C:\\A\\", {"S", "/DIR=C:\\A\\"}},
        // 2N backslashes before a quote: N of them, and the quote opens or closes.
        SplitCase{"S /DIR=\"C:\\A B\\\\\" /X", {"S", "/DIR=C:\\A B\\", "/X"}},
        // 2N+1 backslashes before a quote: N of them and a literal quote.
        SplitCase{"S a\\\"b", {"S", "a\"b"}},
        SplitCase{"S a\\\\\\\"b", {"S", "a\\\"b"}},
        // Backslashes not before a quote stay as they are.
        SplitCase{"S C:\\\\A\\B", {"S", "C:\\\\A\\B"}},
        // Two quotes inside a quoted part give one quote.
        SplitCase{"S \"a\"\"b\" c", {"S", "a\"b", "c"}},
        SplitCase{"S \"\"", {"S", ""}},
        SplitCase{"S \"a b", {"S", "a b"}},
        SplitCase{"S a\"b c\"d e", {"S", "ab cd", "e"}}));
// clang-format on

struct ParseCase {
    const char* name;
    Args arguments;
    TSetupUi ui;
    bool suppress, noIcons, noRestart, help;
    const char* dir;    // nullptr: not given
    const char* group;  // nullptr: not given
    const char* log;    // nullptr: not given
    Args rejected;
};

class ParseSetupArgumentsTest : public ::testing::TestWithParam<ParseCase> {};

void ExpectText(const char* expected, const std::optional<std::string>& actual, const char* what) {
    if (!expected) {
        EXPECT_FALSE(actual.has_value()) << what;
    } else {
        ASSERT_TRUE(actual.has_value()) << what;
        EXPECT_EQ(*actual, expected) << what;
    }
}

TEST_P(ParseSetupArgumentsTest, ReadsTheSwitches) {
    const ParseCase& c = GetParam();
    const TSetupOptions options = ParseSetupArguments(c.arguments);
    EXPECT_EQ(options.AnyArgument, !c.arguments.empty());
    EXPECT_EQ(options.Ui, c.ui);
    EXPECT_EQ(options.SuppressMessageBoxes, c.suppress);
    EXPECT_EQ(options.NoIcons, c.noIcons);
    EXPECT_EQ(options.NoRestart, c.noRestart);
    EXPECT_EQ(options.Help, c.help);
    ExpectText(c.dir, options.Dir, "Dir");
    ExpectText(c.group, options.Group, "Group");
    ExpectText(c.log, options.Log, "Log");
    EXPECT_EQ(options.Rejected, c.rejected);
}

const TSetupUi W = TSetupUi::Wizard, S = TSetupUi::Silent, V = TSetupUi::VerySilent;

// A table laid out by hand.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, ParseSetupArgumentsTest,
    ::testing::Values(
        ParseCase{"none", {}, W, false, false, false, false, nullptr, nullptr, nullptr, {}},
        ParseCase{"silent", {"/SILENT"}, S, false, false, false, false, nullptr, nullptr, nullptr, {}},
        ParseCase{"case", {"/silent", "/NoIcons"}, S, false, true, false, false, nullptr, nullptr, nullptr, {}},
        ParseCase{"verysilent_wins_after", {"/SILENT", "/VERYSILENT"}, V, false, false, false, false, nullptr,
                  nullptr, nullptr, {}},
        ParseCase{"verysilent_wins_before", {"/VerySilent", "/silent"}, V, false, false, false, false, nullptr,
                  nullptr, nullptr, {}},
        ParseCase{"all", {"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/NOICONS", "/dir=C:\\A B",
                          "/Group=My Tools", "/LOG=C:\\log.txt"},
                  V, true, true, true, false, "C:\\A B", "My Tools", "C:\\log.txt", {}},
        // The value keeps its case and anything after the first '='.
        ParseCase{"value_case", {"/DIR=c:\\Mixed=Case"}, W, false, false, false, false, "c:\\Mixed=Case", nullptr,
                  nullptr, {}},
        ParseCase{"last_wins", {"/DIR=C:\\A", "/DIR=C:\\B"}, W, false, false, false, false, "C:\\B", nullptr,
                  nullptr, {}},
        ParseCase{"help", {"/?"}, W, false, false, false, true, nullptr, nullptr, nullptr, {}},
        ParseCase{"help_word", {"/help"}, W, false, false, false, true, nullptr, nullptr, nullptr, {}},
        ParseCase{"unknown", {"/SILENT", "/FOO", "-VERYSILENT", "SILENT"}, S, false, false, false, false, nullptr,
                  nullptr, nullptr, {"/FOO", "-VERYSILENT", "SILENT"}},
        // A value switch needs its value; a plain switch takes none.
        ParseCase{"missing_values", {"/DIR", "/DIR=", "/LOG", "/GROUP="}, W, false, false, false, false, nullptr,
                  nullptr, nullptr, {"/DIR", "/DIR=", "/LOG", "/GROUP="}},
        ParseCase{"plain_with_value", {"/SILENT=1", "/NORESTART=yes"}, W, false, false, false, false, nullptr,
                  nullptr, nullptr, {"/SILENT=1", "/NORESTART=yes"}},
        ParseCase{"prefix_only", {"/SILENTLY", "/DIRX=C:\\A"}, W, false, false, false, false, nullptr, nullptr,
                  nullptr, {"/SILENTLY", "/DIRX=C:\\A"}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });
// clang-format on

// From the whole command line as Windows hands it over to the switches read from it.
TEST(SetupCommandLine, QuotedDirectoryThroughTheWholeWay) {
    std::vector<std::string> split = SplitCommandLine(
        "\"C:\\DISK\\Setup.exe\" /VERYSILENT /DIR=\"C:\\Program Files\\Glyph Work\" /LOG=\"C:\\a b.log\"");
    split.erase(split.begin());
    const TSetupOptions options = ParseSetupArguments(split);
    EXPECT_EQ(options.Ui, TSetupUi::VerySilent);
    ASSERT_TRUE(options.Dir && options.Log);
    EXPECT_EQ(*options.Dir, "C:\\Program Files\\Glyph Work");
    EXPECT_EQ(*options.Log, "C:\\a b.log");
    EXPECT_TRUE(options.Rejected.empty());
}

// /SIGNER takes a SHA-256 thumbprint and nothing else: a shorter or longer value, or one with a
// letter that is no hexadecimal digit, is refused as an unknown switch would be.
TEST(SetupCommandLine, SignerTakesASha256ThumbprintOnly) {
    const std::string thumbprint = "0123456789abcdefABCDEF0123456789abcdef0123456789ABCDEF0123456789";
    const TSetupOptions taken = ParseSetupArguments({"/signer=" + thumbprint});
    ASSERT_TRUE(taken.Signer);
    EXPECT_EQ(*taken.Signer, thumbprint);
    EXPECT_TRUE(taken.Rejected.empty());
    const std::vector<std::string> refused = {"/SIGNER=" + thumbprint.substr(1), "/SIGNER=" + thumbprint + "0",
                                              "/SIGNER=" + thumbprint.substr(1) + "g", "/SIGNER=", "/SIGNER"};
    const TSetupOptions options = ParseSetupArguments(refused);
    EXPECT_FALSE(options.Signer);
    EXPECT_EQ(options.Rejected, refused);
}

TEST(SetupCommandLine, HelpNamesEverySwitchAndExitCode) {
    const std::string help = SetupSwitchHelp();
    for (const char* word : {"/SILENT", "/VERYSILENT", "/SUPPRESSMSGBOXES", "/DIR=", "/GROUP=", "/NOICONS",
                             "/LOG=", "/NORESTART", "/SIGNER=", "/?", "/HELP", "0 installed", "5 cancelled"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

}  // namespace
