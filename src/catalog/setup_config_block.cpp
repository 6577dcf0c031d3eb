/*
 * Reads, finds and rewrites the fixed-width configuration text inside a setup program's bytes.
 * FindSetupConfigBlock scans for the prefix and takes the first hit that ParseSetupConfigText
 * accepts as a whole block. PatchSetupConfigBlock then overwrites that many bytes in place with
 * MakeSetupConfigText's output, so the file's length never changes.
 */
#include "catalog/setup_config_block.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr size_t PrefixLength = sizeof SetupConfigPrefix - 1;
constexpr size_t MiddleLength = sizeof SetupConfigMiddle - 1;
constexpr size_t DiskCountAt = PrefixLength;
// The second field starts at 25 + 11 + 20 = 56, and its ';' sits at 67.
constexpr size_t TotalAt = DiskCountAt + SetupConfigFieldWidth + MiddleLength;

// The ten digits are checked before the sign character, which must be '0' or '-'. Ten digits fit
// easily in int64, so the int32 range test is exact: "09999999999" is refused, and "-0000000000"
// reads as 0.
bool ReadField(const char* Field, int32_t& Value) {
    int64_t magnitude = 0;
    for (size_t i = 1; i < SetupConfigFieldWidth; ++i) {
        if (Field[i] < '0' || Field[i] > '9') return false;
        magnitude = magnitude * 10 + (Field[i] - '0');
    }
    if (Field[0] != '0' && Field[0] != '-') return false;
    const int64_t value = Field[0] == '-' ? -magnitude : magnitude;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return false;
    Value = int32_t(value);
    return true;
}

}  // namespace

std::optional<TSetupConfigValues> ParseSetupConfigText(const char* Text) {
    if (std::memcmp(Text, SetupConfigPrefix, PrefixLength) != 0 ||
        std::memcmp(Text + DiskCountAt + SetupConfigFieldWidth, SetupConfigMiddle, MiddleLength) != 0 ||
        Text[TotalAt + SetupConfigFieldWidth] != ';') {
        return std::nullopt;
    }
    TSetupConfigValues values;
    if (!ReadField(Text + DiskCountAt, values.DiskCount) || !ReadField(Text + TotalAt, values.AssemblyTotalBytes)) {
        return std::nullopt;
    }
    return values;
}

std::optional<size_t> FindSetupConfigBlock(const uint8_t* File, size_t Length) {
    const uint8_t* end = File + Length;
    for (const uint8_t* hit = std::search(File, end, SetupConfigPrefix, SetupConfigPrefix + PrefixLength); hit != end;
         hit = std::search(hit + 1, end, SetupConfigPrefix, SetupConfigPrefix + PrefixLength)) {
        // A hit closer to the end than a whole block cannot hold one, and every later hit is
        // closer still. Stopping here also keeps the parse within File.
        if (size_t(end - hit) < SetupConfigTextLength) break;
        if (ParseSetupConfigText(reinterpret_cast<const char*>(hit))) return size_t(hit - File);
    }
    return std::nullopt;
}

void PatchSetupConfigBlock(uint8_t* File, size_t At, const TSetupConfigValues& Values) {
    const TSetupConfigText text = MakeSetupConfigText(Values.DiskCount, Values.AssemblyTotalBytes);
    // Only the text is copied, not its terminating zero, so the file's byte after the ';' is left
    // as it was.
    std::memcpy(File + At, text.Text, SetupConfigTextLength);
}
