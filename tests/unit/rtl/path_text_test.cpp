// The text-only path helpers and the ASCII upper-casing of the run-time layer, without Windows.
#include <gtest/gtest.h>

#include <string>

#include "rtl/ascii_case.h"
#include "rtl/path_text.h"

TEST(JoinPath, Cases) {
    EXPECT_EQ(JoinPath("", "X"), "X");
    EXPECT_EQ(JoinPath("C:\\", "X"), "C:\\X");
    EXPECT_EQ(JoinPath("C:\\A", "X"), "C:\\A\\X");
    EXPECT_EQ(JoinPath("C:\\A\\\\", "X"), "C:\\A\\\\X");  // only one trailing backslash is looked at
    EXPECT_EQ(JoinPath("C:\\A", "\\X"), "C:\\A\\\\X");    // the name is used unchanged
    EXPECT_EQ(JoinPath("C:", "X"), "C:\\X");
}

TEST(WithoutTrailingBackslash, Cases) {
    EXPECT_EQ(WithoutTrailingBackslash("C:\\A\\"), "C:\\A");
    EXPECT_EQ(WithoutTrailingBackslash("C:\\A\\\\"), "C:\\A");
    EXPECT_EQ(WithoutTrailingBackslash("C:\\A"), "C:\\A");
    EXPECT_EQ(WithoutTrailingBackslash("C:\\"), "C:\\");  // a drive's root keeps its own
    EXPECT_EQ(WithoutTrailingBackslash("C:"), "C:");
    EXPECT_EQ(WithoutTrailingBackslash(""), "");
}

TEST(HasWildcard, Cases) {
    EXPECT_TRUE(HasWildcard("C:\\A\\*.GLF"));
    EXPECT_TRUE(HasWildcard("?"));
    EXPECT_FALSE(HasWildcard("C:\\A\\B.GLF"));
    EXPECT_FALSE(HasWildcard(""));
}

TEST(PathParts, Cases) {
    struct Case {
        const char* path;
        const char* folder;  // ExtractFilePath
        const char* name;    // ExtractFileName
        const char* ext;     // ExtractFileExt
    } cases[] = {
        {"C:\\A\\B.GLF", "C:\\A\\", "B.GLF", ".GLF"},
        {"C:B.GLF", "C:", "B.GLF", ".GLF"},        // a drive's colon ends the folder part too
        {"C:\\A.DIR\\B", "C:\\A.DIR\\", "B", ""},  // a dot in the folder is no extension
        {"B.TAR.GZ", "", "B.TAR.GZ", ".GZ"},       // the last dot only
        {"C:\\A\\", "C:\\A\\", "", ""},            // a folder alone
        {"", "", "", ""},                          // nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
        EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
    }
}

TEST(ChangeFileExt, Cases) {
    EXPECT_EQ(ChangeFileExt("GLYPHWRK.EXE", ".Exe"), "GLYPHWRK.Exe");
    EXPECT_EQ(ChangeFileExt("Glyphwor.001", ".002"), "Glyphwor.002");
    EXPECT_EQ(ChangeFileExt("C:\\A.DIR\\B", ".LNK"), "C:\\A.DIR\\B.LNK");  // none: appended
}

TEST(UpperCaseAscii, OnlyTheLettersAToZChange) {
    for (int c = 0; c < 256; ++c) {
        const char expected = (c >= 'a' && c <= 'z') ? char(c - 32) : char(c);
        EXPECT_EQ(UpperCaseAscii(char(c)), expected) << "byte " << c;
    }
    EXPECT_EQ(UpperCaseAscii(std::string("/verysilent \xe9")), "/VERYSILENT \xe9");  // é stays
}
