/*
 * Helpers shared by the mkdist tests. The first is a scratch folder per test, named after the
 * running test and deleted only if the test passed. Others make product files from mt19937 with
 * fixed seeds, so every run gets the same bytes, and read or write whole files with failures
 * reported through gtest. A 1024-byte PE image is built by hand to stand in for the setup program,
 * and RunTool calls RunMkdist in-process, capturing both streams in strings.
 */
#include "mkdist_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "catalog/setup_config_block.h"
#include "commands.h"

namespace fs = std::filesystem;

// Must be constructed while a test is running, because the name comes from current_test_info. Any
// character that is not alphanumeric becomes '_', so the '/' in parameterized test names cannot
// create subfolders.
TScratchFolder::TScratchFolder() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("mkdist_") + test->test_suite_name() + "_" + test->name();
    for (char& c : name) {
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    path_ = (fs::path(::testing::TempDir()) / name).string();
    // Clears files left by an earlier failed run of the same test, which the destructor keeps.
    fs::remove_all(path_);
    fs::create_directories(path_);
}

// Scratch is a fixture member, so this runs while the test is still current and HasFailure sees
// its result.
TScratchFolder::~TScratchFolder() {
    // A failed test leaves its files for a look.
    if (!::testing::Test::HasFailure()) {
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
}

std::string TScratchFolder::operator/(const std::string& Name) const { return (fs::path(path_) / Name).string(); }

std::vector<uint8_t> RandomBytes(size_t Size, uint32_t Seed) {
    std::mt19937 random(Seed);
    std::vector<uint8_t> bytes(Size);
    // Keeps the low byte of each 32-bit draw.
    for (uint8_t& b : bytes) b = uint8_t(random());
    return bytes;
}

std::vector<uint8_t> TextBytes(size_t Size, uint32_t Seed) {
    static const char* const words[] = {"glyph ",   "work ",    "setup ", "font ",  "kerning ",
                                        "outline ", "hinting ", "\r\n",   "serif ", "the "};
    std::mt19937 random(Seed);
    std::vector<uint8_t> bytes;
    // Whole words are appended until Size is reached or passed, and resize then cuts the last
    // word, so the data may end partway through a word.
    while (bytes.size() < Size) {
        const char* word = words[random() % std::size(words)];
        bytes.insert(bytes.end(), word, word + std::strlen(word));
    }
    bytes.resize(Size);
    return bytes;
}

void WriteFile(const std::string& Path, const std::vector<uint8_t>& Bytes) {
    std::ofstream file(Path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
    // A fatal assertion in a void helper returns only from this helper, so the calling test keeps
    // running.
    ASSERT_TRUE(file.good()) << Path;
}

std::vector<uint8_t> ReadFile(const std::string& Path) {
    std::ifstream file(Path, std::ios::binary);
    // A nonfatal check, so a missing file gives an empty vector plus a failure.
    EXPECT_TRUE(file.good()) << "cannot read " << Path;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// fs::file_size throws if the path does not exist.
uint64_t FileSize(const std::string& Path) { return fs::file_size(Path); }

namespace {
// Stores a little-endian value, as the PE headers need.
void Put16(std::vector<uint8_t>& Bytes, size_t At, uint16_t Value) {
    Bytes[At] = uint8_t(Value);
    Bytes[At + 1] = uint8_t(Value >> 8);
}
void Put32(std::vector<uint8_t>& Bytes, size_t At, uint32_t Value) {
    for (int i = 0; i < 4; ++i) Bytes[At + i] = uint8_t(Value >> (8 * i));
}
}  // namespace

std::vector<uint8_t> FakeSetupImage(const std::optional<std::string>& Marker) {
    // Layout: DOS header, e_lfanew pointing to the PE signature at 0x40, COFF header at 0x44,
    // optional header at 0x58, the section header at 0x138, and the section's raw bytes from 0x200
    // to the end at 0x400.
    std::vector<uint8_t> image(0x400, 0);
    image[0] = 'M';
    image[1] = 'Z';
    Put32(image, 0x3C, 0x40);  // e_lfanew: PE header at 0x40
    std::memcpy(&image[0x40], "PE\0\0", 4);
    const size_t coff = 0x44;
    Put16(image, coff + 0, 0x14C);    // Machine: i386
    Put16(image, coff + 2, 1);        // NumberOfSections
    Put16(image, coff + 16, 224);     // SizeOfOptionalHeader (PE32)
    Put16(image, coff + 18, 0x0102);  // Characteristics: executable, 32-bit
    const size_t optional = coff + 20;
    Put16(image, optional, 0x10B);       // PE32
    Put32(image, optional + 60, 0x200);  // SizeOfHeaders
    Put32(image, optional + 92, 16);     // NumberOfRvaAndSizes
    const size_t section = optional + 224;
    std::memcpy(&image[section], ".data\0\0\0", 8);
    Put32(image, section + 8, 0x200);    // VirtualSize
    Put32(image, section + 12, 0x1000);  // VirtualAddress
    Put32(image, section + 16, 0x200);   // SizeOfRawData
    Put32(image, section + 20, 0x200);   // PointerToRawData
    // The marker goes 0x20 bytes into the section, without a terminator, and is cut to 0x1C0 bytes
    // so that it ends by 0x3E0, inside the 1024-byte image.
    if (Marker) std::memcpy(&image[0x220], Marker->data(), std::min<size_t>(Marker->size(), 0x1C0));
    return image;
}

std::string ConfigMarker(int32_t DiskCount, int32_t AssemblyTotalBytes) {
    return MakeSetupConfigText(DiskCount, AssemblyTotalBytes).Text;
}

TRunResult RunTool(const std::vector<std::string>& Words) {
    std::ostringstream out;
    std::ostringstream err;
    TRunResult result;
    // Because mkdist runs in-process, its return value is the exit code.
    result.ExitCode = RunMkdist(Words, out, err);
    result.Out = out.str();
    result.Err = err.str();
    return result;
}
