// Writes a seed for lzh_fuzz_compare: the first LIMIT bytes of the files given, packed, behind
// the fuzzer's header (their length, the block size selectors, no cancel and no failing request).
// Usage: lzh_fuzz_seed OUT LIMIT READ_SELECTOR WRITE_SELECTOR FILE...
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "lzh/lzh_encoder.h"

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s OUT LIMIT READ_SELECTOR WRITE_SELECTOR FILE...\n", argv[0]);
        return 2;
    }
    const size_t limit = std::strtoul(argv[2], nullptr, 10);
    std::vector<uint8_t> text;
    for (int i = 5; i < argc && text.size() < limit; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        text.insert(text.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (text.size() > limit) text.resize(limit);
    if (text.size() >= (size_t(1) << 24)) return 2;
    const std::vector<uint8_t> packed = LzhPack(text.data(), text.size());
    std::vector<uint8_t> seed = {uint8_t(text.size()),
                                 uint8_t(text.size() >> 8),
                                 uint8_t(text.size() >> 16),
                                 uint8_t(std::atoi(argv[3])),
                                 uint8_t(std::atoi(argv[4])),
                                 0,
                                 0};
    seed.insert(seed.end(), packed.begin(), packed.end());
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
    std::printf("%s: %zu bytes packed to %zu\n", argv[1], text.size(), packed.size());
    return out ? 0 : 1;
}
