#include "checksums/crc32.h"

namespace {

constexpr uint32_t ReflectedPolynomial = 0xEDB88320u;

// Table k, entry n: the CRC register after shifting the byte n and then k zero bytes through it.
// Eight tables let the loop take eight bytes per step instead of one (about four times as fast,
// and the setup program checks every byte it moves). They are computed when the program starts
// rather than stored in it: 8 KB less in the setup program, which is part of every download.
// Nothing computes a CRC during static initialisation, so they are ready before any use.
struct TCrcTables {
    uint32_t t[8][256];

    TCrcTables() noexcept {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t value = n;
            for (int bit = 0; bit < 8; ++bit) value = (value & 1u) ? (value >> 1) ^ ReflectedPolynomial : value >> 1;
            t[0][n] = value;
        }
        for (size_t k = 1; k < 8; ++k)
            for (uint32_t n = 0; n < 256; ++n) t[k][n] = t[0][t[k - 1][n] & 0xFFu] ^ (t[k - 1][n] >> 8);
    }
};

TCrcTables CrcTables;

inline uint32_t LoadLittleEndian32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

uint32_t Crc32(const uint8_t* Data, size_t Size, uint32_t Previous) {
    const auto& t = CrcTables.t;
    uint32_t crc = ~Previous;
    size_t i = 0;
    for (; i + 8 <= Size; i += 8) {
        const uint32_t low = crc ^ LoadLittleEndian32(Data + i);
        const uint32_t high = LoadLittleEndian32(Data + i + 4);
        crc = t[7][low & 0xFFu] ^ t[6][(low >> 8) & 0xFFu] ^ t[5][(low >> 16) & 0xFFu] ^ t[4][low >> 24] ^
              t[3][high & 0xFFu] ^ t[2][(high >> 8) & 0xFFu] ^ t[1][(high >> 16) & 0xFFu] ^ t[0][high >> 24];
    }
    for (; i < Size; ++i) crc = t[0][(crc ^ Data[i]) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}
