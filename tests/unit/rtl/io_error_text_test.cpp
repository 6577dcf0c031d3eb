// How a failed file operation is said in the error report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/exception.h"

namespace {

// One path serves as the Detail of the fixed texts and is also woven into the worded ones.
const std::string File = "C:\\GLYPHWORK\\README";

TEST(IoErrorText, FixedTextsStayAndTheFileFollowsOnItsOwnLine) {
    // Codes with fixed texts keep the text unchanged and carry the path in Detail, for its own
    // line. 1234 has no text of its own and falls back to "I/O error 1234".
    const std::vector<std::pair<int, std::string>> cases = {
        {2, "File not found"},          {3, "Invalid filename"},          {4, "Too many open files"},
        {5, "File access denied"},      {100, "Read beyond end of file"}, {101, "Disk full"},
        {106, "Invalid numeric input"}, {1234, "I/O error 1234"},
    };
    for (const auto& [code, text] : cases) {
        const TFileErrorText said = FileErrorText(code, File);
        EXPECT_EQ(said.Message, text) << code;
        EXPECT_EQ(said.Detail, File) << code;
        // MessageFor gives the same text without any file, so the two routes cannot drift apart.
        EXPECT_EQ(EInOutError::MessageFor(code), text) << code;
    }
}

TEST(IoErrorText, EverydayCodesAreSaidInWordsThatNameTheFile) {
    // Here the path is woven into Message and Detail stays empty, so the file is not named twice;
    // 32 and 33 share one text.
    const std::vector<std::pair<int, std::string>> cases = {
        {32, File + " is in use by another program. Close it and run Setup again."},
        {33, File + " is in use by another program. Close it and run Setup again."},
        {123, File + " is not a valid name for a file. Choose another destination folder and run Setup again."},
        {206, "The path " + File + " is too long. Choose a shorter destination folder and run Setup again."},
        {19, "The disk that holds " + File + " is write-protected. Remove the protection and run Setup again."},
        {21, "The drive that holds " + File + " is not ready."},
    };
    for (const auto& [code, text] : cases) {
        const TFileErrorText said = FileErrorText(code, File);
        EXPECT_EQ(said.Message, text) << code;
        EXPECT_EQ(said.Detail, "") << code;
    }
}

TEST(IoErrorText, TheSystemsDiskFullCodesReadAsDiskFull) {
    // 112 and 39 are folded into IoDiskFull (101) through ReportedIoCode and through both
    // EInOutError constructors, and the file still travels in Detail.
    for (int code : {112, 39, 101}) {
        EXPECT_EQ(ReportedIoCode(code), IoDiskFull) << code;
        EXPECT_EQ(FileErrorText(code, File).Message, "Disk full") << code;
        const EInOutError plain(code);
        EXPECT_EQ(plain.ErrorCode(), IoDiskFull) << code;
        EXPECT_EQ(plain.Message(), "Disk full") << code;
        const EInOutError onFile(code, File, nullptr);
        EXPECT_EQ(onFile.ErrorCode(), IoDiskFull) << code;
        EXPECT_EQ(onFile.Message(), "Disk full") << code;
        EXPECT_EQ(onFile.Detail(), File) << code;
    }
    // Neighbouring codes such as 38, 111 and 113 pass through unchanged, which limits the folding
    // to the listed codes.
    for (int code : {2, 5, 32, 38, 111, 113}) EXPECT_EQ(ReportedIoCode(code), code) << code;
}

}  // namespace
