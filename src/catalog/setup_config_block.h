// The setup program's patchable configuration block: the disk count and the archive size,
// embedded as the ASCII text
//
//   "GWSETUP-CONFIG:DiskCount=00000000002;AssemblyTotalBytes=00002795000;"
//
// with every value in a field of exactly 11 characters ('-' or '0', then ten digits). The setup
// program reads its DiskCount and AssemblyTotalBytes from this text when it starts; the build
// fills in its defaults, and mkdist pack writes the values of the distribution it packs into the
// copy of the setup program it makes, so the two always agree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

constexpr char SetupConfigPrefix[] = "GWSETUP-CONFIG:DiskCount=";
constexpr char SetupConfigMiddle[] = ";AssemblyTotalBytes=";
constexpr size_t SetupConfigFieldWidth = 11;
constexpr size_t SetupConfigTextLength =
    (sizeof SetupConfigPrefix - 1) + SetupConfigFieldWidth + (sizeof SetupConfigMiddle - 1) + SetupConfigFieldWidth + 1;

// The block as it sits in the executable: the text and its terminating zero.
struct TSetupConfigText {
    char Text[SetupConfigTextLength + 1];
};

namespace setup_config_detail {
constexpr void PutField(char* Out, int64_t Value) {
    uint64_t magnitude = Value < 0 ? uint64_t(-Value) : uint64_t(Value);
    for (size_t i = SetupConfigFieldWidth; i-- > 1;) {
        Out[i] = char('0' + magnitude % 10);
        magnitude /= 10;
    }
    Out[0] = Value < 0 ? '-' : '0';
}
constexpr size_t PutWord(char* Out, const char* Word) {
    size_t n = 0;
    for (; Word[n] != '\0'; ++n) Out[n] = Word[n];
    return n;
}
}  // namespace setup_config_detail

// The block's text for the given values, at compile time.
constexpr TSetupConfigText MakeSetupConfigText(int32_t DiskCount, int32_t AssemblyTotalBytes) {
    TSetupConfigText block{};
    size_t at = setup_config_detail::PutWord(block.Text, SetupConfigPrefix);
    setup_config_detail::PutField(block.Text + at, DiskCount);
    at += SetupConfigFieldWidth;
    at += setup_config_detail::PutWord(block.Text + at, SetupConfigMiddle);
    setup_config_detail::PutField(block.Text + at, AssemblyTotalBytes);
    at += SetupConfigFieldWidth;
    block.Text[at] = ';';
    return block;
}

struct TSetupConfigValues {
    int32_t DiskCount = 0;
    int32_t AssemblyTotalBytes = 0;
};

// Reads a block that starts at Text (at least SetupConfigTextLength characters). Empty when the
// text is not a well-formed block or a value does not fit 32 bits.
std::optional<TSetupConfigValues> ParseSetupConfigText(const char* Text);

// Where a well-formed block begins in File[0..Length), the first one found; empty when none.
std::optional<size_t> FindSetupConfigBlock(const uint8_t* File, size_t Length);

// Writes Values into the block at File + At (a well-formed block, found by FindSetupConfigBlock).
void PatchSetupConfigBlock(uint8_t* File, size_t At, const TSetupConfigValues& Values);
