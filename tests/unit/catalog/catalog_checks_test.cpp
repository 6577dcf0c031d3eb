// The name check the setup program makes before it writes a catalogue entry, and the count check.
#include <gtest/gtest.h>

#include "catalog/catalog_checks.h"
#include "catalog/catalog_trailer.h"

namespace {

// One row of the name table, checked by TellsWhetherTheNameIsSafe.
struct TNameCase {
    std::string Name;
    const char* ExpectedPart;  // nullptr: the name is safe; otherwise a part of the message
};

class CatalogNameCheck : public ::testing::TestWithParam<TNameCase> {};

// A safe name must give exactly the empty string. For an unsafe name only a substring is compared,
// so the wording around the quoted fragment can change without breaking the table.
TEST_P(CatalogNameCheck, TellsWhetherTheNameIsSafe) {
    const std::string problem = CatalogNameProblem(GetParam().Name);
    if (GetParam().ExpectedPart == nullptr) {
        EXPECT_EQ(problem, "");
    } else {
        EXPECT_NE(problem.find(GetParam().ExpectedPart), std::string::npos) << "message: " << problem;
    }
}

// A table laid out by hand.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Names, CatalogNameCheck,
    ::testing::Values(
        TNameCase{"UnInstal.Exe", nullptr}, TNameCase{"Glyphwork.HLP", nullptr},
        TNameCase{"README", nullptr}, TNameCase{std::string(19, 'a'), nullptr},
        TNameCase{".profile", nullptr}, TNameCase{"a..b", nullptr},
        TNameCase{"CONFIG.SYS", nullptr}, TNameCase{"COM0", nullptr}, TNameCase{"Name with blank", nullptr},
        TNameCase{"", "empty"},
        TNameCase{".", "names a folder"}, TNameCase{"..", "names a folder"},
        TNameCase{std::string(20, 'a'), "20 characters long"},
        TNameCase{"..\\evil.exe", "folder separator"}, TNameCase{"sub/file", "folder separator"},
        TNameCase{"\\", "folder separator"}, TNameCase{"C:evil.dll", "drive colon"},
        TNameCase{"file:stream", "drive colon"}, TNameCase{"what?.txt", "does not allow"},
        TNameCase{"a*b", "does not allow"}, TNameCase{"pipe|x", "does not allow"},
        TNameCase{std::string("nul\0byte", 8), "does not allow"}, TNameCase{"tab\there", "does not allow"},
        TNameCase{"trailing.", "ends in a dot"}, TNameCase{"trailing ", "ends in a dot or blank"},
        TNameCase{"CON", "device"}, TNameCase{"nul.txt", "device"}, TNameCase{"Lpt1.prn", "device"},
        TNameCase{"com9", "device"}));
// clang-format on

TEST(CatalogNameCheck, MessageQuotesTheNameWithUnprintableBytesEscaped) {
    EXPECT_EQ(CatalogNameProblem("a/b"), "\"a/b\" holds a folder separator; only a bare file name is allowed");
    // The control byte 0x01 must appear in the quoted name as the four characters \x01, not as the
    // raw byte.
    EXPECT_NE(CatalogNameProblem(std::string("x\x01y")).find("\"x\\x01y\""), std::string::npos);
}

TEST(CatalogNameCheck, LengthIsTakenFromTheCountNotFromATerminator) {
    // The name has no terminator after it. With a count of 8, only GOOD.EXE is checked. With a
    // count of 10, the '/' that follows is included and the name is rejected.
    const char stored[] = "GOOD.EXE/filler";
    EXPECT_EQ(CatalogNameProblem(stored, 8), "");
    EXPECT_NE(CatalogNameProblem(stored, 10), "");
}

// One count case: the file length, the count byte, and whether that many records fit in front of
// the count and total.
struct TCountCase {
    int64_t FileLength;
    int Count;
    bool Fits;
};

class CatalogCountCheck : public ::testing::TestWithParam<TCountCase> {};

TEST_P(CatalogCountCheck, RecordsMustNotStartBeforeTheFile) {
    const std::string problem = CatalogCountProblem(GetParam().FileLength, GetParam().Count);
    EXPECT_EQ(problem.empty(), GetParam().Fits) << problem;
}

// Each pair sits on the boundary. A record takes 28 bytes and the count and total take 5, so Count
// records need 5 + 28·Count bytes: 33 holds one record and 32 does not, 425 holds fifteen and 424
// does not. A negative count never fits.
INSTANTIATE_TEST_SUITE_P(Counts, CatalogCountCheck,
                         ::testing::Values(TCountCase{5, 0, true}, TCountCase{4, 0, false}, TCountCase{33, 1, true},
                                           TCountCase{32, 1, false}, TCountCase{425, 15, true},
                                           TCountCase{424, 15, false}, TCountCase{5 + 28 * 255, 255, true},
                                           TCountCase{5 + 28 * 255 - 1, 255, false}, TCountCase{100000, -1, false}));

}  // namespace
