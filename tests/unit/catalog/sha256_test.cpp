// SHA-256 against the published test vectors and against sha256sum, on both compression paths.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "checksums/sha256.h"

namespace {

std::string HexOf(const std::string& Text) { return Sha256Hex(Sha256(Text.data(), Text.size())); }

// The bytes (7·i + 3) mod 256, i = 0 .. Length − 1.
std::vector<uint8_t> Pattern(size_t Length) {
    std::vector<uint8_t> bytes(Length);
    for (size_t i = 0; i < Length; ++i) bytes[i] = uint8_t(i * 7 + 3);
    return bytes;
}

// Adds the bytes in chunks of the given sizes, round and round.
std::string InChunks(const std::vector<uint8_t>& Bytes, const std::vector<size_t>& Chunks) {
    TSha256 hash;
    size_t at = 0;
    for (size_t i = 0; at < Bytes.size(); ++i) {
        const size_t take = std::min(Chunks[i % Chunks.size()], Bytes.size() - at);
        hash.Update(Bytes.data() + at, take);
        at += take;
    }
    return Sha256Hex(hash.Finish());
}

// Runs each test on the plain code and, where the processor has them, on the SHA extensions.
class Sha256Test : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { Sha256AllowShaExtensions(GetParam()); }
    void TearDown() override { Sha256AllowShaExtensions(true); }
};

TEST_P(Sha256Test, GivesTheFips180Digests) {
    EXPECT_EQ(HexOf(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(HexOf("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(HexOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(
        HexOf("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopq"
              "rstnopqrstu"),
        "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1");
    TSha256 million;
    const std::string thousand(1000, 'a');
    for (int i = 0; i < 1000; ++i) million.Update(thousand.data(), thousand.size());
    EXPECT_EQ(Sha256Hex(million.Finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// Lengths around the 56-byte limit of the last block and the 64-byte block, whole and in pieces
// of odd sizes, so that every way the pending bytes meet a block edge is taken.
TEST_P(Sha256Test, LengthsAtTheBlockEdgesGiveTheirDigestsInAnyPieces) {
    const std::vector<std::pair<size_t, std::string>> cases = {
        {55, "e7313d333c272e639f790978283f9eb392e843d0f29b7016828bb1daa4aac70b"},
        {56, "4324d65f3c103567f5589c710bc08f8523f929a9272e3af36fc968e52abc6c27"},
        {63, "81c80242132f230c3bd41b3e63bbcff16107339549214a99614ff26664625055"},
        {64, "39e3d7b6b5d075d37d053ad89b24b41bef4f3c29760c84447cab3f3be1882241"},
        {65, "aacca6ff74fdbb296d165a45cecfa04e5127bc008770fbbdd48006f2d2fae95e"},
        {119, "9ce7368e4daf32341631b492e80359dc9f594b48453cd0dd5bf0b19279cc177e"},
        {120, "7836b787757e95e58b3ca5aec90b1b004e8deba1e50e9675af9cabf1a13a04b5"},
        {127, "a8d23e75d936f303d248888d9b165ee543f4cbafcad3c9dd2a79bd84faa11d07"},
        {128, "d2742f1f4ac6bb7ca2b239ee18402ba8b3f9f8e652d2a72973c2b9ba11c08cf6"},
        {129, "307f8fc2c1622b92762e818d39a185d4d667ad49a4b07ceae1f4afa008a93ec4"},
    };
    const std::vector<std::vector<size_t>> chunkings = {{1}, {3}, {7, 1}, {13}, {55, 9}, {63}, {65}, {1000}};
    for (const auto& [length, digest] : cases) {
        const std::vector<uint8_t> bytes = Pattern(length);
        EXPECT_EQ(Sha256Hex(Sha256(bytes.data(), bytes.size())), digest) << length << " bytes";
        for (const std::vector<size_t>& chunks : chunkings) {
            EXPECT_EQ(InChunks(bytes, chunks), digest) << length << " bytes in pieces of " << chunks.front();
        }
    }
}

TEST_P(Sha256Test, FinishStartsOver) {
    TSha256 hash;
    hash.Update("abc", 3);
    EXPECT_EQ(Sha256Hex(hash.Finish()), HexOf("abc"));
    EXPECT_EQ(Sha256Hex(hash.Finish()), HexOf(""));
}

// Real files, several MB with a random length, against the system's own sha256sum.
TEST_P(Sha256Test, MatchesSha256sumOnRealFiles) {
    std::mt19937 random(2026);
    // A name of this process's own: ctest runs each case as a process of its own, side by side.
    const std::string path = ::testing::TempDir() + "sha256-test-file-" + std::to_string(::getpid());
    for (const size_t length : {size_t(3 * 1024 * 1024 + 17), size_t(random() % 100000)}) {
        std::vector<char> bytes(length);
        for (char& byte : bytes) byte = char(random());
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        FILE* tool = ::popen(("sha256sum '" + path + "'").c_str(), "r");
        ASSERT_NE(tool, nullptr);
        char line[128] = {};
        ASSERT_NE(std::fgets(line, sizeof line, tool), nullptr);
        ASSERT_EQ(::pclose(tool), 0);
        const std::string expected = std::string(line).substr(0, 64);
        EXPECT_EQ(Sha256Hex(Sha256(bytes.data(), bytes.size())), expected) << length << " bytes";
        EXPECT_EQ(InChunks(std::vector<uint8_t>(bytes.begin(), bytes.end()), {2048, 5, 32768}), expected);
    }
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Paths, Sha256Test, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WhereThePlatformOffersExtensions" : "Plain";
                         });

TEST(Sha256, SaysWhichPathItTakes) {
    Sha256AllowShaExtensions(false);
    EXPECT_FALSE(Sha256UsesShaExtensions());
    Sha256AllowShaExtensions(true);
    std::printf("SHA-256 compression on this machine: %s\n",
                Sha256UsesShaExtensions() ? "the processor's SHA extensions" : "plain code");
}

}  // namespace
