// The destination page's form check, without Windows.
#include <gtest/gtest.h>

#include <string>

#include "pages/destination_entry.h"

TEST(DestinationForm, OnlyAnUpperCaseLetterAndAColonStartAnEntry) {
    for (int c = 0; c < 256; ++c) {
        const std::string entry = std::string(1, char(c)) + ":\\GLYPHWORK";
        EXPECT_EQ(HasDestinationForm(entry), c >= 'A' && c <= 'Z') << "first byte " << c;
    }
}

TEST(DestinationForm, Cases) {
    struct Case {
        const char* entry;
        bool accepted;
    } cases[] = {
        {"", false},
        {"C", false},
        {"C:", true},
        {"C:\\", true},
        {"C:\\PROGRAM FILES\\GLYPHWORK", true},
        {"c:\\glyphwork", false},      // typed letters are upper-cased; a lower-case one is refused
        {"\\\\SERVER\\SHARE", false},  // UNC
        {"CC:\\X", false},
        {"C;\\X", false},
        {"C:X", false},  // drive-relative: would name another folder later
        {"C:GLYPHWORK", false},
        {"C:/GLYPHWORK", true},  // the system takes either separator
        {"C:\\*.GLF", true},     // the wildcard is judged by the folder check
    };
    for (const Case& c : cases) EXPECT_EQ(HasDestinationForm(c.entry), c.accepted) << c.entry;
}

// One spelling of each folder: what is created, recorded and compared later.
TEST(DestinationSpelling, AcceptedEntriesAndTheirFolder) {
    struct Case {
        const char* entry;
        const char* folder;
    } cases[] = {
        {"C:", "C:\\"},
        {"C:\\", "C:\\"},
        {"C:\\\\", "C:\\"},
        {"C:/", "C:\\"},
        {"C:\\GW", "C:\\GW"},
        {"C:\\GW\\", "C:\\GW"},
        {"C:\\GW\\\\", "C:\\GW"},
        {"C:/GW/SUB/", "C:\\GW\\SUB"},
        {"C:\\PROGRAM FILES\\GLYPHWORK", "C:\\PROGRAM FILES\\GLYPHWORK"},
        {"C:\\ GW", "C:\\ GW"},        // a leading blank is part of the name
        {"C:\\GW.OLD", "C:\\GW.OLD"},  // a dot inside is a name like any other
        {"C:\\...GW", "C:\\...GW"},
        {"C:\\CONSOLE", "C:\\CONSOLE"},  // only the device names themselves are devices
        {"C:\\COM10", "C:\\COM10"},
        {"C:\\LPT0", "C:\\LPT0"},
        {"C:\\\xC4RGER", "C:\\\xC4RGER"},  // a letter of the code page
    };
    for (const Case& c : cases) {
        const TDestinationForm form = NormalizeDestination(c.entry);
        EXPECT_EQ(form.Folder, c.folder) << c.entry;
        EXPECT_EQ(form.Problem, "") << c.entry;
    }
}

TEST(DestinationSpelling, RefusedEntriesSayWhy) {
    struct Case {
        const char* entry;
        const char* why;  // a part of the reason
    } cases[] = {
        {"", "drive letter"},
        {"C:GW", "drive letter"},
        {"c:\\gw", "drive letter"},
        {"C:\\A\\\\B", "two backslashes"},
        {"C:\\A\\..\\..\\WINDOWS", "\"..\""},
        {"C:\\..", "\"..\""},
        {"C:\\GW\\.", "\".\""},
        {"C:\\.\\GW", "\".\""},
        {"C:\\GW ", "ends in a dot or blank"},
        {"C:\\GW. . .", "ends in a dot or blank"},
        {"C:\\GW.\\SUB", "ends in a dot or blank"},
        {"C:\\AUX", "device"},
        {"C:\\CON", "device"},
        {"C:\\NUL\\GW", "device"},
        {"C:\\COM1.TXT", "device"},
        {"C:\\LPT9", "device"},
        {"C:\\COM\xB9", "device"},
        {"C:\\CONOUT$", "device"},
        {"C:\\AUX .X", "device"},
        {"C:\\GW*", "does not allow"},
        {"C:\\G?", "does not allow"},
        {"C:\\*\\GW", "does not allow"},
        {"C:\\GW:STREAM", "drive colon"},
        {"C:\\A<B", "does not allow"},
        {"C:\\A|B", "does not allow"},
        {"C:\\A\"B", "does not allow"},
        {"C:\\\x01MEGA", "code page"},
        {"C:\\A\tB", "code page"},
    };
    for (const Case& c : cases) {
        const TDestinationForm form = NormalizeDestination(c.entry);
        EXPECT_EQ(form.Folder, "") << c.entry;
        EXPECT_NE(form.Problem.find(c.why), std::string::npos) << c.entry << ": " << form.Problem;
    }
}

TEST(DestinationSpelling, TheLongestFolderLeavesRoomForEveryProductFile) {
    // "C:\" and names of 9 characters and a backslash, cut to the length wanted.
    auto folder = [](size_t length) {
        std::string text = "C:\\";
        while (text.size() < length) text += (text.size() % 10 == 2) ? '\\' : 'G';
        text.resize(length);
        if (text.back() == '\\') text.back() = 'G';
        return text;
    };
    EXPECT_EQ(DestinationMaxChars + 1 + 19, 259u);
    EXPECT_EQ(NormalizeDestination(folder(DestinationMaxChars)).Folder, folder(DestinationMaxChars));
    // The trailing backslash does not count: it is dropped.
    EXPECT_EQ(NormalizeDestination(folder(DestinationMaxChars) + "\\").Folder, folder(DestinationMaxChars));
    for (size_t length : {DestinationMaxChars + 1, size_t(247), size_t(254), size_t(300)}) {
        const TDestinationForm form = NormalizeDestination(folder(length));
        EXPECT_EQ(form.Folder, "") << length;
        EXPECT_NE(form.Problem.find("at most 239"), std::string::npos) << form.Problem;
    }
}
