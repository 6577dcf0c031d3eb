// Where the catalogue trailer ends: at the file's end, or where a signature's certificate table
// begins; a security directory that points anywhere else is refused.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "catalog/catalog_trailer.h"
#include "catalog/checksum_block.h"
#include "catalog/trailer_end.h"

namespace {

// A minimal PE file: DOS header (e_lfanew 0x40), "PE\0\0", COFF header, optional header with 16
// data directories; 0x200 bytes of headers in all.
constexpr size_t Pe = 0x40;
constexpr size_t Coff = Pe + 4;
constexpr size_t Optional = Coff + 20;
constexpr size_t HeadersEnd = 0x200;

void Put16(std::vector<uint8_t>& Bytes, size_t At, uint16_t Value) {
    Bytes[At] = uint8_t(Value);
    Bytes[At + 1] = uint8_t(Value >> 8);
}
void Put32(std::vector<uint8_t>& Bytes, size_t At, uint32_t Value) {
    for (int i = 0; i < 4; ++i) Bytes[At + i] = uint8_t(Value >> (8 * i));
}

std::vector<uint8_t> Headers(bool Pe32Plus = false) {
    std::vector<uint8_t> bytes(HeadersEnd, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    Put32(bytes, 0x3C, Pe);
    bytes[Pe] = 'P';
    bytes[Pe + 1] = 'E';
    Put16(bytes, Coff + 16, Pe32Plus ? 240 : 224);  // SizeOfOptionalHeader
    Put16(bytes, Optional, Pe32Plus ? 0x20B : 0x10B);
    Put32(bytes, Optional + (Pe32Plus ? 108 : 92), 16);  // NumberOfRvaAndSizes
    return bytes;
}

size_t SecurityEntry(bool Pe32Plus) { return Optional + (Pe32Plus ? 112 : 96) + 4 * 8; }

// A catalogue of Count entries, with a version 2 checksum block in front of it, as pack appends.
std::vector<uint8_t> Appended(int Count) {
    TCatalogTrailer trailer;
    int32_t offset = HeadersEnd;
    for (int i = 0; i < Count; ++i) {
        trailer.Records.push_back({"F" + std::to_string(i) + ".DAT", offset, 100 + i});
        offset += 100 + i;
    }
    trailer.Total = offset;
    TDistributionChecksums sums;
    sums.Volumes = {{1000, 0x1234, {}}};
    std::vector<uint8_t> bytes = EncodeChecksumBlock(sums);
    const std::vector<uint8_t> records = EncodeCatalogTrailer(trailer);
    bytes.insert(bytes.end(), records.begin(), records.end());
    return bytes;
}

// Headers, alignment padding as pack puts it, the appended data, and a certificate table of
// TableSize bytes after all of it (none when 0), named in the security directory.
std::vector<uint8_t> File(int Count, size_t TableSize, bool Pe32Plus = false) {
    std::vector<uint8_t> file = Headers(Pe32Plus);
    const std::vector<uint8_t> appended = Appended(Count);
    file.resize(file.size() + TrailerAlignmentPadding(file.size(), appended.size()), 0);
    file.insert(file.end(), appended.begin(), appended.end());
    if (TableSize != 0) {
        Put32(file, SecurityEntry(Pe32Plus), uint32_t(file.size()));
        Put32(file, SecurityEntry(Pe32Plus) + 4, uint32_t(TableSize));
        file.resize(file.size() + TableSize, 0x5A);
    }
    return file;
}

TTrailerEnd Judge(const std::vector<uint8_t>& File) { return FindTrailerEnd(File.data(), File.size(), File.size()); }

TEST(TrailerEnd, WithoutATableTheTrailerEndsAtTheFilesEnd) {
    // Not a PE file at all (a bare trailer), a PE file without a table, and one with too few
    // data directories to have a security directory: all end at the file's end.
    std::vector<uint8_t> bare = Appended(3);
    std::vector<uint8_t> unsignedFile = File(3, 0);
    std::vector<uint8_t> fewDirectories = File(3, 0);
    Put32(fewDirectories, Optional + 92, 4);
    Put32(fewDirectories, SecurityEntry(false), 0x10);  // would be the table, but is no directory
    Put32(fewDirectories, SecurityEntry(false) + 4, 0x10);
    for (const auto* file : {&bare, &unsignedFile, &fewDirectories}) {
        const TTrailerEnd end = Judge(*file);
        EXPECT_EQ(end.Problem, "");
        EXPECT_FALSE(end.Signed);
        EXPECT_EQ(end.End, file->size());
    }
}

TEST(TrailerEnd, ATableAfterTheAlignedTrailerEndsIt) {
    for (bool pe32Plus : {false, true}) {
        for (int count : {0, 1, 2, 15}) {
            const std::vector<uint8_t> file = File(count, 1520, pe32Plus);
            const TTrailerEnd end = Judge(file);
            ASSERT_EQ(end.Problem, "") << count;
            EXPECT_TRUE(end.Signed);
            EXPECT_EQ(end.End, file.size() - 1520);
            EXPECT_EQ(end.TableSize, 1520u);
            EXPECT_EQ(end.DirectoryAt, SecurityEntry(pe32Plus));
            // The trailer read backwards from there is the one that was appended.
            const std::vector<uint8_t> unsignedFile = File(count, 0, pe32Plus);
            EXPECT_EQ(DecodeCatalogTrailer(file.data(), size_t(end.End)),
                      DecodeCatalogTrailer(unsignedFile.data(), unsignedFile.size()));
        }
    }
}

TEST(TrailerEnd, PaddingInFrontOfTheAppendedDataAlignsTheTrailersEnd) {
    // Checksum block (37 bytes for one volume) and trailer (5 + 28 N) never add up to a multiple
    // of 8; the padding in front makes the whole file one, so a signing tool adds none.
    for (uint64_t imageEnd : {0x200u, 0x3001u, 0x3007u}) {
        for (uint64_t appended : {uint64_t(37 + 5), uint64_t(37 + 33), uint64_t(37 + 5 + 28 * 15)}) {
            const size_t padding = TrailerAlignmentPadding(imageEnd, appended);
            EXPECT_LT(padding, 8u);
            EXPECT_EQ((imageEnd + padding + appended) % 8, 0u) << imageEnd << " " << appended;
        }
    }
    EXPECT_EQ(TrailerAlignmentPadding(0x200, 37 + 33), 2u);
    EXPECT_EQ(TrailerAlignmentPadding(0x200, 37 + 61), 6u);
    EXPECT_EQ(TrailerAlignmentPadding(0x200, 64), 0u);
    const std::vector<uint8_t> file = File(2, 16);  // 2 entries: 6 bytes of padding
    EXPECT_EQ(file[HeadersEnd], 0);
    EXPECT_EQ(Judge(file).End, file.size() - 16);
}

struct TRefusal {
    const char* What;
    std::function<void(std::vector<uint8_t>&)> Change;
    const char* ExpectedPart;
};

void PrintTo(const TRefusal& Case, std::ostream* Out) { *Out << Case.What; }

class TrailerEndRefusals : public ::testing::TestWithParam<TRefusal> {};

TEST_P(TrailerEndRefusals, RefusesWithAReason) {
    std::vector<uint8_t> file = File(2, 64);
    GetParam().Change(file);
    const TTrailerEnd end = Judge(file);
    EXPECT_NE(end.Problem.find(GetParam().ExpectedPart), std::string::npos) << end.Problem;
    EXPECT_FALSE(end.Signed);
}

const size_t Entry = SecurityEntry(false);

INSTANTIATE_TEST_SUITE_P(
    Directories, TrailerEndRefusals,
    ::testing::Values(
        TRefusal{"table past the end of the file", [](std::vector<uint8_t>& b) { b.resize(b.size() - 8); },
                 "reaches past the end of the file"},
        TRefusal{"table far outside the file", [](std::vector<uint8_t>& b) { Put32(b, Entry, 0xFFFFFFF8u); },
                 "reaches past the end of the file"},
        TRefusal{"size far outside the file", [](std::vector<uint8_t>& b) { Put32(b, Entry + 4, 0xFFFFFFF0u); },
                 "reaches past the end of the file"},
        TRefusal{"table not on an 8-byte boundary",
                 [](std::vector<uint8_t>& b) {
                     Put32(b, Entry, uint32_t(b.size() - 60));
                     Put32(b, Entry + 4, 60);
                 },
                 "does not begin on an 8-byte boundary"},
        TRefusal{"bytes appended after the table", [](std::vector<uint8_t>& b) { b.resize(b.size() + 8, 0); },
                 "changed after it was signed"},
        TRefusal{"table inside the headers",
                 [](std::vector<uint8_t>& b) {
                     Put32(b, Entry, 0x40);
                     Put32(b, Entry + 4, uint32_t(b.size() - 0x40));
                 },
                 "inside the PE headers"},
        TRefusal{"table too short for a certificate",
                 [](std::vector<uint8_t>& b) {
                     b.resize(b.size() - 64 + 4);  // the table, where it was, is 4 bytes long
                     Put32(b, Entry + 4, 4);
                 },
                 "too short to hold a certificate"}),
    [](const ::testing::TestParamInfo<TRefusal>& info) {
        std::string name = info.param.What;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(TrailerEnd, HeadersBeyondTheReadSpanAreRefused) {
    // The setup program reads only the first TrailerEndHeaderSpan bytes of its file.
    std::vector<uint8_t> file(3 * TrailerEndHeaderSpan, 0);
    file[0] = 'M';
    file[1] = 'Z';
    Put32(file, 0x3C, uint32_t(TrailerEndHeaderSpan + 16));
    const TTrailerEnd end = FindTrailerEnd(file.data(), TrailerEndHeaderSpan, file.size());
    EXPECT_NE(end.Problem.find("beyond the first"), std::string::npos) << end.Problem;
    // Given the whole file, the same bytes are simply no PE file with a table.
    EXPECT_EQ(Judge(file).Problem, "");
    EXPECT_EQ(Judge(file).End, file.size());
}

}  // namespace
