// Where the PE image ends: the data an earlier pack appended must be found and nothing else.
#include <gtest/gtest.h>

#include <functional>

#include "catalog/pe_image_end.h"
#include "mkdist_test_support.h"
#include "rtl/exception.h"

namespace {

// Offsets in FakeSetupImage: PE header at 0x40, optional header at 0x58, section header at 0x138.
constexpr size_t Coff = 0x44;
// The COFF file header is 20 bytes, so the optional header starts at 0x58 and, at the PE32 size of
// 224 bytes, the first section header starts at 0x138.
constexpr size_t Optional = Coff + 20;
constexpr size_t Section = Optional + 224;

// Writes Value little-endian at At; Bytes must already reach At + 4.
void Put32(std::vector<uint8_t>& Bytes, size_t At, uint32_t Value) {
    for (int i = 0; i < 4; ++i) Bytes[At + i] = uint8_t(Value >> (8 * i));
}

// One image: Change edits a copy of FakeSetupImage's bytes, and ExpectedEnd is the offset
// PeImageEnd must return for the result.
struct TImageCase {
    const char* What;
    std::function<void(std::vector<uint8_t>&)> Change;
    size_t ExpectedEnd;
};

// Lets gtest print the case name when a parameter is reported.
void PrintTo(const TImageCase& Case, std::ostream* Out) { *Out << Case.What; }

class PeImageEndCases : public ::testing::TestWithParam<TImageCase> {};

// Each case begins from the image without a configuration block, so only Change differs between
// cases.
TEST_P(PeImageEndCases, FindsTheEnd) {
    std::vector<uint8_t> image = FakeSetupImage(std::nullopt);
    GetParam().Change(image);
    EXPECT_EQ(PeImageEnd(image.data(), image.size()), GetParam().ExpectedEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Images, PeImageEndCases,
    ::testing::Values(TImageCase{"plain image", [](std::vector<uint8_t>&) {}, 0x400},
                      TImageCase{"earlier catalogue appended",
                                 [](std::vector<uint8_t>& b) { b.resize(0x400 + 425, 0x41); }, 0x400},
                      TImageCase{"section without raw data",
                                 [](std::vector<uint8_t>& b) {
                                     // Offset 16 in a section header is SizeOfRawData; at zero the
                                     // section adds no file data and the expected end falls to
                                     // 0x200.
                                     Put32(b, Section + 16, 0);
                                     // Resized past both the old and the new end, so trailing
                                     // bytes exist that must not count.
                                     b.resize(0x500);
                                 },
                                 0x200},
                      TImageCase{"COFF symbols and strings after the sections",
                                 [](std::vector<uint8_t>& b) {
                                     // Ten symbols of 18 bytes take 180 bytes from 0x400; the
                                     // string table follows, and its first four bytes give its
                                     // length of 40, so the image ends at 0x4DC and the 33 bytes
                                     // after it are excluded.
                                     Put32(b, Coff + 8, 0x400);  // PointerToSymbolTable
                                     Put32(b, Coff + 12, 10);    // 10 symbols of 18 bytes
                                     b.resize(0x400 + 180 + 40 + 33);
                                     Put32(b, 0x400 + 180, 40);  // string table of 40 bytes, its size included
                                 },
                                 0x400 + 180 + 40},
                      // The signature's table comes after the catalogue; it is not part of the image.
                      TImageCase{"certificate after the sections is not part of the image",
                                 [](std::vector<uint8_t>& b) {
                                     // The data directories begin 96 bytes into a PE32 optional
                                     // header, and entry 4, the certificate table, holds a file
                                     // offset; here it covers 0x480 to 0x500 yet the end stays
                                     // 0x400.
                                     Put32(b, Optional + 96 + 4 * 8, 0x480);     // certificate table: file offset
                                     Put32(b, Optional + 96 + 4 * 8 + 4, 0x80);  // and size
                                     b.resize(0x500);
                                 },
                                 0x400}),
    [](const ::testing::TestParamInfo<TImageCase>& info) {
        // Same name cleaning as the other suites: every character that is not a letter or digit
        // becomes '_'.
        std::string name = info.param.What;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// One image PeImageEnd must reject: ExpectedPart has to appear in the thrown Exception's message.
struct TBadImageCase {
    const char* What;
    std::function<void(std::vector<uint8_t>&)> Change;
    const char* ExpectedPart;
};

void PrintTo(const TBadImageCase& Case, std::ostream* Out) { *Out << Case.What; }

class PeImageEndRefusals : public ::testing::TestWithParam<TBadImageCase> {};

// Reaching FAIL means the image was accepted; a rejection must arrive as Exception, since any
// other exception type escapes the catch and fails the test.
TEST_P(PeImageEndRefusals, RaisesWithAReason) {
    std::vector<uint8_t> image = FakeSetupImage(std::nullopt);
    GetParam().Change(image);
    try {
        PeImageEnd(image.data(), image.size());
        FAIL() << "accepted";
    } catch (const Exception& error) {
        EXPECT_NE(error.Message().find(GetParam().ExpectedPart), std::string::npos) << error.Message();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Images, PeImageEndRefusals,
    ::testing::Values(
        TBadImageCase{"no MZ", [](std::vector<uint8_t>& b) { b[0] = 'Z'; }, "does not start with \"MZ\""},
        TBadImageCase{"tiny", [](std::vector<uint8_t>& b) { b.resize(10); }, "does not start with \"MZ\""},
        TBadImageCase{"no PE signature", [](std::vector<uint8_t>& b) { b[0x41] = 'X'; }, "no \"PE\" signature"},
        TBadImageCase{"PE header past the end", [](std::vector<uint8_t>& b) { Put32(b, 0x3C, 0xFFFFFFF0u); },
                      "PE header lies past the end"},
        TBadImageCase{"section table past the end",
                      [](std::vector<uint8_t>& b) {
                          // Offset 2 in the COFF header is the 16-bit section count; 0xFFFF
                          // sections of 40 bytes each lie far past a 1024-byte file.
                          b[Coff + 2] = 0xFF;
                          b[Coff + 3] = 0xFF;
                      },
                      "section table lies past the end"},
        TBadImageCase{"section data past the end", [](std::vector<uint8_t>& b) { Put32(b, Section + 20, 0xFFFFFF00u); },
                      "truncated PE executable"}));

}  // namespace

// The header's file checksum, worked out by hand on a small file: "MZ" (0x5A4D) and the PE
// header offset 0x40 at 0x3C, so the checksum field lies at 0x40 + 4 + 20 + 64 = 0x98.
struct TChecksumCase {
    // Shown as the test name suffix and by PrintTo.
    const char* What;
    std::function<void(std::vector<uint8_t>&)> Change;
    // The full checksum including the file length, written out as a sum of its parts.
    uint32_t Expected;
};

// Prints the case name for gtest's parameter reports.
void PrintTo(const TChecksumCase& Case, std::ostream* Out) { *Out << Case.What; }

class PeFileChecksumCases : public ::testing::TestWithParam<TChecksumCase> {};

// The file is 0x100 zero bytes apart from "MZ" and the PE header offset 0x40, so its 16-bit words
// sum to 0x5A4D + 0x0040 before the length of 0x100 is added.
TEST_P(PeFileChecksumCases, AddsTheWordsAndTheLength) {
    std::vector<uint8_t> file(0x100, 0);
    file[0] = 'M';
    file[1] = 'Z';
    file[0x3C] = 0x40;
    GetParam().Change(file);
    // The field lies after the 4-byte signature, the 20-byte COFF header and 64 bytes of the
    // optional header, so 0x40 gives 0x98.
    EXPECT_EQ(PeChecksumOffset(file.data(), file.size()), size_t(file[0x3C]) + 4 + 20 + 64);
    // PeChecksumOffset and PeFileChecksum are checked on the same bytes, so Change can move the
    // field by changing 0x3C.
    EXPECT_EQ(PeFileChecksum(file.data(), file.size()), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PeFileChecksumCases,
    ::testing::Values(TChecksumCase{"headers only", [](std::vector<uint8_t>&) {}, 0x5A4D + 0x40 + 0x100},
                      TChecksumCase{"the field itself is left out",
                                    [](std::vector<uint8_t>& b) { Put32(b, 0x98, 0x12345678); }, 0x5A4D + 0x40 + 0x100},
                      TChecksumCase{"a carry is folded back",
                                    [](std::vector<uint8_t>& b) {
                                        // With the words 0xFFFF at 0x10 and 2 at 0x12, the sum is
                                        // 0x5A8D after folding, plus 2 plus the length 0x100.
                                        b[0x10] = 0xFF;
                                        b[0x11] = 0xFF;  // 0x5A8D + 0xFFFF = 0x15A8C, folded 0x5A8D
                                        b[0x12] = 0x02;
                                    },
                                    0x5A8D + 2 + 0x100},
                      TChecksumCase{"an odd last byte counts as a word",
                                    [](std::vector<uint8_t>& b) { b.push_back(0x07); }, 0x5A4D + 0x40 + 7 + 0x101},
                      TChecksumCase{"a field at an odd offset counts as zero bytes",
                                    [](std::vector<uint8_t>& b) {
                                        b[0x3C] = 0x41;  // field at 0x99..0x9C
                                        // These bytes would add four 0xFF values if counted; the
                                        // expected sum has none of them, only the 0x41 at 0x3C.
                                        Put32(b, 0x99, 0xFFFFFFFF);
                                    },
                                    0x5A4D + 0x41 + 0x100}),
    [](const ::testing::TestParamInfo<TChecksumCase>& info) {
        // Turns each case description into a legal gtest name.
        std::string name = info.param.What;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// A 0x80-byte file with a valid "MZ" and header offset has no room for the field at 0x98.
TEST(PeFileChecksum, RefusesAFileWithoutAHeaderForIt) {
    std::vector<uint8_t> file(0x80, 0);
    file[0] = 'M';
    file[1] = 'Z';
    file[0x3C] = 0x40;  // the field would lie at 0x98, past the end
    EXPECT_THROW(PeFileChecksum(file.data(), file.size()), Exception);
}
