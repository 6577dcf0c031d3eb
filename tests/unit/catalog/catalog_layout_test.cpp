// The one judgement of a catalogue, which the setup program (before it writes anything) and every
// mkdist command call: one table of bad catalogues serves both.
#include <gtest/gtest.h>

#include <utility>

#include "catalog/catalog_layout.h"

namespace {

// A catalogue that passes. It starts at 1000 and each entry starts where the one before ends:
// 1000+200 = 1200, 1200+0 = 1200, 1200+50 = 1250. The last end equals Total, and an entry of size
// 0 is allowed.
TCatalogTrailer Sound() {
    TCatalogTrailer trailer;
    trailer.Records = {{"UnInstal.Exe", 1000, 200}, {"Glyph.HLP", 1200, 0}, {"Fonts.LIB", 1200, 50}};
    trailer.Total = 1250;
    return trailer;
}

std::string Joined(const std::vector<std::string>& Problems) {
    std::string text;
    for (const std::string& p : Problems) text += p + "\n";
    return text;
}

TEST(CatalogLayout, SoundCatalogHasNoProblems) {
    // Joined puts each problem on its own line, so a failure prints every problem and an empty
    // string means none.
    EXPECT_EQ(Joined(CatalogLayoutProblems(Sound())), "");
    // Names that only look like devices or the main executable are fine.
    TCatalogTrailer lookalikes = Sound();
    lookalikes.Records[0].Name = "COM0";
    lookalikes.Records[1].Name = "CONSOLE.HLP";
    lookalikes.Records[2].Name = "Glyphwork.Ex";
    EXPECT_EQ(Joined(CatalogLayoutProblems(lookalikes)), "");
    // ÷ and × are no pair of letters.
    lookalikes.Records[1].Name = "\xF7.HLP";
    lookalikes.Records[2].Name = "\xD7.HLP";
    EXPECT_EQ(Joined(CatalogLayoutProblems(lookalikes)), "");
}

// One broken-catalogue row: a name for the test, a function that damages a copy of Sound(), and a
// fragment that the reported problems must contain.
struct TLayoutCase {
    const char* What;
    void (*Break)(TCatalogTrailer&);
    const char* ExpectedPart;
};

class CatalogLayoutBroken : public ::testing::TestWithParam<TLayoutCase> {};

// Only a substring of all the joined problems is checked, so other problems caused by the same
// change do not fail the case.
TEST_P(CatalogLayoutBroken, IsReported) {
    TCatalogTrailer trailer = Sound();
    GetParam().Break(trailer);
    const std::string problems = Joined(CatalogLayoutProblems(trailer));
    EXPECT_NE(problems.find(GetParam().ExpectedPart), std::string::npos) << problems;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CatalogLayoutBroken,
    ::testing::Values(
        TLayoutCase{"empty", [](TCatalogTrailer& t) { t.Records.clear(); }, "no entries"},
        TLayoutCase{"first offset 0",
                    [](TCatalogTrailer& t) {
                        // Offset 0 with size 1200 still ends where the second entry starts, so
                        // only the first-offset rule is broken.
                        t.Records[0].Offset = 0;
                        t.Records[0].Size = 1200;
                    },
                    "first entry's offset is 0"},
        TLayoutCase{"gap",
                    [](TCatalogTrailer& t) {
                        // Raising Total to 1251 keeps the end in agreement, so only the one-byte
                        // gap between 1200 and 1201 is wrong.
                        t.Records[2].Offset = 1201;
                        t.Total = 1251;
                    },
                    "entry 3 (\"Fonts.LIB\") starts at 1201 but the entry before it ends at 1200"},
        TLayoutCase{"overlap", [](TCatalogTrailer& t) { t.Records[1].Offset = 1100; },
                    "entry 2 (\"Glyph.HLP\") starts at 1100"},
        TLayoutCase{"total", [](TCatalogTrailer& t) { t.Total = 1249; },
                    "the last entry ends at 1250 but the catalogue total is 1249"},
        TLayoutCase{"negative size", [](TCatalogTrailer& t) { t.Records[1].Size = -1; }, "negative size"},
        TLayoutCase{"unsafe name", [](TCatalogTrailer& t) { t.Records[1].Name = "..\\x.hlp"; }, "folder separator"},
        TLayoutCase{"same name in other case", [](TCatalogTrailer& t) { t.Records[2].Name = "uninstal.exe"; },
                    "entry 3 (\"uninstal.exe\") has the same name as entry 1"},
        TLayoutCase{"same accented name in other case",
                    [](TCatalogTrailer& t) {
                        // The names match only if the case-insensitive comparison also folds
                        // accented letters of that code page.
                        t.Records[0].Name = "Caf\xE9.Dat";  // café, code page 1252
                        t.Records[2].Name = "CAF\xC9.DAT";  // CAFÉ
                    },
                    "entry 3 (\"CAF\xC9.DAT\") has the same name as entry 1"},
        TLayoutCase{"first offset 0 with the total kept",
                    [](TCatalogTrailer& t) {
                        // Every offset and the total move down by 1000, so the chain and the total
                        // still agree and only the first offset, now 0, is wrong.
                        for (auto& record : t.Records) record.Offset -= 1000;
                        t.Total -= 1000;
                    },
                    "the first entry's offset is 0; it must be the main executable's length"},
        TLayoutCase{"first offset negative", [](TCatalogTrailer& t) { t.Records[0].Offset = -5; },
                    "the first entry's offset is -5"},
        TLayoutCase{"two sizes swapped", [](TCatalogTrailer& t) { std::swap(t.Records[0].Size, t.Records[2].Size); },
                    "entry 2 (\"Glyph.HLP\") starts at 1200 but the entry before it ends at 1050"},
        TLayoutCase{"two entries swapped", [](TCatalogTrailer& t) { std::swap(t.Records[0], t.Records[2]); },
                    "entry 3 (\"UnInstal.Exe\") starts at 1000 but the entry before it ends at 1200"},
        TLayoutCase{"ranges overlapping, total kept", [](TCatalogTrailer& t) { t.Records[0].Size = 250; },
                    "entry 2 (\"Glyph.HLP\") starts at 1200 but the entry before it ends at 1250"},
        TLayoutCase{"size beyond 32 bits of offset",
                    [](TCatalogTrailer& t) {
                        // 1200 + 2147483647 wraps in 32 bits to -2147482449. The catalogue must
                        // still be reported, so the end of the last entry must be computed without
                        // 32-bit wrap.
                        t.Records[2].Size = 2147483647;
                        t.Total = -2147482449;
                    },
                    "but the catalogue total is"},
        TLayoutCase{"the main executable's name", [](TCatalogTrailer& t) { t.Records[1].Name = "GLYPHWORK.EXE"; },
                    "entry 2 (\"GLYPHWORK.EXE\") has the main executable's name Glyphwork.Exe"},
        TLayoutCase{"the install record's name", [](TCatalogTrailer& t) { t.Records[2].Name = "Install.Rec"; },
                    "entry 3 (\"Install.Rec\") has the install record's name INSTALL.REC"},
        TLayoutCase{"device with an extension", [](TCatalogTrailer& t) { t.Records[1].Name = "aux.hlp"; },
                    "names a Windows device"},
        TLayoutCase{"device with a blank before the extension",
                    [](TCatalogTrailer& t) { t.Records[1].Name = "CON .hlp"; }, "names a Windows device"},
        TLayoutCase{"device with dots before the extension",
                    [](TCatalogTrailer& t) { t.Records[1].Name = "nul...hlp"; }, "names a Windows device"},
        TLayoutCase{"COM with a superscript one", [](TCatalogTrailer& t) { t.Records[1].Name = "COM\xB9.hlp"; },
                    "names a Windows device"},
        TLayoutCase{"LPT with a superscript two", [](TCatalogTrailer& t) { t.Records[1].Name = "lpt\xB2"; },
                    "names a Windows device"},
        TLayoutCase{"LPT with a superscript three", [](TCatalogTrailer& t) { t.Records[1].Name = "LPT\xB3.txt"; },
                    "names a Windows device"},
        TLayoutCase{"console input", [](TCatalogTrailer& t) { t.Records[1].Name = "CONIN$"; },
                    "names a Windows device"},
        TLayoutCase{"trailing blank", [](TCatalogTrailer& t) { t.Records[1].Name = "Glyph.HLP "; },
                    "ends in a dot or blank"},
        TLayoutCase{"trailing dot", [](TCatalogTrailer& t) { t.Records[1].Name = "Glyph."; },
                    "ends in a dot or blank"}),
    [](const ::testing::TestParamInfo<TLayoutCase>& info) {
        // Test names may hold only letters, digits and underscores, so every other character of
        // What becomes '_'.
        std::string name = info.param.What;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

}  // namespace
