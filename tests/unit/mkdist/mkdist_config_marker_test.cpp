// The setup program's patchable configuration block: found, read and rewritten in place.
#include <gtest/gtest.h>

#include "catalog/setup_config_block.h"
#include "setup_config_marker.h"

namespace {

// One parameter: the bytes to search and, when Found is true, the two values the block must yield.
struct TMarkerCase {
    std::string Data;
    bool Found;
    int64_t DiskCount;
    int64_t AssemblyTotalBytes;
};

// Prints the case's data in quotes so a failing case is named by its input.
void PrintTo(const TMarkerCase& Case, std::ostream* Out) { *Out << '"' << Case.Data << '"'; }

class SetupConfigMarker : public ::testing::TestWithParam<TMarkerCase> {};

// At is the offset of the block's 15-character "GWSETUP-CONFIG:" prefix within data, so the
// compare checks that the block really starts there.
TEST_P(SetupConfigMarker, IsReadOnlyWhenWellFormed) {
    const std::string& data = GetParam().Data;
    const auto config = FindSetupConfig(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    ASSERT_EQ(config.has_value(), GetParam().Found);
    if (config) {
        EXPECT_EQ(config->DiskCount, GetParam().DiskCount);
        EXPECT_EQ(config->AssemblyTotalBytes, GetParam().AssemblyTotalBytes);
        EXPECT_EQ(data.compare(config->At, 15, "GWSETUP-CONFIG:"), 0);
    }
}

const std::string Zeros(16, '\0');
// Each value is 11 characters wide, zero padded and ended by ';', so 2795000 is written
// 00002795000.
const std::string Block = "GWSETUP-CONFIG:DiskCount=00000000002;AssemblyTotalBytes=00002795000;";

// In the accepted cases a leading '-' counts toward the 11 characters, and totals go up to
// 2147483647, while 02147483648 is one past it and rejected. In the last case a truncated copy
// sits right before the full Block, so the search has to step past the broken prefix to find the
// second one.
INSTANTIATE_TEST_SUITE_P(
    Markers, SetupConfigMarker,
    ::testing::Values(TMarkerCase{Zeros + Block + Zeros, true, 2, 2795000},
                      TMarkerCase{"GWSETUP-CONFIG:DiskCount=00000000006;AssemblyTotalBytes=00000000000;", true, 6, 0},
                      TMarkerCase{"GWSETUP-CONFIG:DiskCount=-0000000001;AssemblyTotalBytes=-0000000005;", true, -1, -5},
                      TMarkerCase{"GWSETUP-CONFIG:DiskCount=00000000002;AssemblyTotalBytes=02147483647;", true, 2,
                                  2147483647},
                      // A value beyond 32 bits, a field of another width, a missing end, other words.
                      TMarkerCase{"GWSETUP-CONFIG:DiskCount=00000000002;AssemblyTotalBytes=02147483648;", false, 0, 0},
                      TMarkerCase{"GWSETUP-CONFIG:DiskCount=2;AssemblyTotalBytes=2795000;", false, 0, 0},
                      TMarkerCase{"GWSETUP-CONFIG:DiskCount=00000000002;AssemblyTotalBytes=00002795000", false, 0, 0},
                      TMarkerCase{"GWSETUP-CONFIG:DiskCount=00000000002;Total=00000000001;AAAAAAAAAAAAA", false, 0, 0},
                      TMarkerCase{"GWSETUP-CONFIG:DiskCount=0000000000x;AssemblyTotalBytes=00000000001;", false, 0, 0},
                      TMarkerCase{"GWSETUP-CONFIG:DiskCount=", false, 0, 0}, TMarkerCase{"", false, 0, 0},
                      // A broken copy first, then the real one.
                      TMarkerCase{"GWSETUP-CONFIG:DiskCount=9" + Block, true, 2, 2795000}));

// Making then parsing gives back each pair, including a negative disk count and the largest int32
// total. The made text is SetupConfigTextLength characters long in every case.
TEST(SetupConfig, TheBuildsTextIsReadBack) {
    for (const auto& [disks, total] : {std::pair<int32_t, int32_t>{2, 2795000}, {1, 1}, {-7, 2147483647}}) {
        const TSetupConfigText text = MakeSetupConfigText(disks, total);
        EXPECT_EQ(std::string(text.Text).size(), SetupConfigTextLength);
        const auto values = ParseSetupConfigText(text.Text);
        ASSERT_TRUE(values.has_value()) << text.Text;
        EXPECT_EQ(values->DiskCount, disks);
        EXPECT_EQ(values->AssemblyTotalBytes, total);
    }
    EXPECT_EQ(std::string(MakeSetupConfigText(2, 2795000).Text), Block);
}

// The new values are written in the same fixed widths, so "head" and "tail" around the block stay
// as they were and the file length does not change.
TEST(SetupConfig, PatchingRewritesOnlyTheBlock) {
    std::string file = "head" + Block + "tail";
    auto* bytes = reinterpret_cast<uint8_t*>(file.data());
    const auto at = FindSetupConfigBlock(bytes, file.size());
    ASSERT_TRUE(at.has_value());
    PatchSetupConfigBlock(bytes, *at, {1, 123456});
    EXPECT_EQ(file, "headGWSETUP-CONFIG:DiskCount=00000000001;AssemblyTotalBytes=00000123456;tail");
}

}  // namespace
