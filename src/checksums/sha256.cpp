/*
 * Hashes bytes with SHA-256. TSha256 gathers input into 64-byte blocks and hands whole blocks to
 * Compress. Finish pads the tail with the bit length and reads the state out big-endian. Compress
 * chooses, on each call, between the portable round loop and one built on the x86 SHA
 * instructions. Both read and write the same eight-word state in the same order, so the choice may
 * change between calls within one hash.
 */
#include "checksums/sha256.h"

#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
// Defined only for x86 builds with GCC or Clang. Elsewhere only the plain code is compiled, and
// Sha256UsesShaExtensions returns false.
#define GLYPHWORK_SHA_EXTENSIONS 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {

constexpr uint32_t RoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr uint32_t InitialState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// Bits must be 1 to 31, since a shift by 32 is undefined. Every call here passes 2 to 25.
inline uint32_t Rotr(uint32_t Value, int Bits) { return (Value >> Bits) | (Value << (32 - Bits)); }

inline uint32_t LoadBe32(const uint8_t* At) {
    return uint32_t(At[0]) << 24 | uint32_t(At[1]) << 16 | uint32_t(At[2]) << 8 | uint32_t(At[3]);
}

// Handles Count consecutive 64-byte blocks and updates State in place, so one call over n blocks
// equals n calls over one.
void CompressPlain(uint32_t State[8], const uint8_t* Blocks, size_t Count) {
    for (; Count > 0; --Count, Blocks += 64) {
        uint32_t w[64];
        for (int t = 0; t < 16; ++t) w[t] = LoadBe32(Blocks + 4 * t);
        // Extends the 16 words read from the block to the 64-word message schedule.
        for (int t = 16; t < 64; ++t) {
            const uint32_t s0 = Rotr(w[t - 15], 7) ^ Rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
            const uint32_t s1 = Rotr(w[t - 2], 17) ^ Rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
            w[t] = w[t - 16] + s0 + w[t - 7] + s1;
        }
        uint32_t a = State[0], b = State[1], c = State[2], d = State[3];
        uint32_t e = State[4], f = State[5], g = State[6], h = State[7];
        for (int t = 0; t < 64; ++t) {
            const uint32_t t1 =
                h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + RoundConstants[t] + w[t];
            const uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // Each block's result is added back to the state it started from.
        State[0] += a;
        State[1] += b;
        State[2] += c;
        State[3] += d;
        State[4] += e;
        State[5] += f;
        State[6] += g;
        State[7] += h;
    }
}

#ifdef GLYPHWORK_SHA_EXTENSIONS

// CPUID leaf 1 reports SSSE3 in ECX bit 9 and SSE4.1 in bit 19; leaf 7, subleaf 0 reports SHA in
// EBX bit 29. All three are required because CompressWithShaExtensions is compiled for all three.
// Either leaf missing gives false.
bool ProcessorHasShaExtensions() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const bool ssse3 = (ecx >> 9) & 1u, sse41 = (ecx >> 19) & 1u;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    return ssse3 && sse41 && ((ebx >> 29) & 1u);
}

// 32-bit Windows promises the stack only 4-byte aligned (a dialog procedure called by user32 gets
// no more), and the compiler spills the message schedule with SSE forms that fault on a stack
// that is not 16-byte aligned: there the function aligns its own stack first. The 64-bit
// calling conventions align it already. (tests/e2e/test_build.py checks the 32-bit build's code.)
#ifdef __i386__
#define GLYPHWORK_ALIGNS_ITS_STACK __attribute__((force_align_arg_pointer))
#else
#define GLYPHWORK_ALIGNS_ITS_STACK
#endif

// The state is kept as the instructions want it: ABEF in one register, CDGH in the other.
GLYPHWORK_ALIGNS_ITS_STACK __attribute__((target("sha,sse4.1,ssse3"))) void CompressWithShaExtensions(
    uint32_t State[8], const uint8_t* Blocks, size_t Count) {
    // Reverses the bytes within each 32-bit lane, turning the block's big-endian words into lane
    // values.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(State));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(State + 4));
    // The names list lanes from highest to lowest. From State's a-first order, these shuffles
    // leave abef holding a in lane 3 and f in lane 0, and cdgh holding c down to h, the layout the
    // round instruction takes.
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

    for (; Count > 0; --Count, Blocks += 64) {
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        __m128i words[4];  // the message schedule, four words at a time, the last four groups
        for (int group = 0; group < 16; ++group) {
            // From group 4 on, current still holds group - 4's words when msg1 reads them with
            // group - 3's. The alignr supplies the words seven back: the last three of group - 2
            // and the first of group - 1. msg2 finishes with group - 1.
            __m128i& current = words[group & 3];
            if (group < 4) {
                current =
                    _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Blocks + 16 * group)), byteSwap);
            } else {
                const __m128i& back1 = words[(group - 1) & 3];
                const __m128i& back2 = words[(group - 2) & 3];
                __m128i next = _mm_sha256msg1_epu32(current, words[(group - 3) & 3]);
                next = _mm_add_epi32(next, _mm_alignr_epi8(back1, back2, 4));
                current = _mm_sha256msg2_epu32(next, back1);
            }
            __m128i message =
                _mm_add_epi32(current, _mm_loadu_si128(reinterpret_cast<const __m128i*>(RoundConstants + 4 * group)));
            // Each rnds2 does two rounds on the message's low two lanes; the shuffle brings lanes
            // 2 and 3 down for the next two, giving four rounds per group and 64 per block. Two
            // rounds turn the old a, b, e, f into the new c, d, g, h. So the first call leaves the
            // new ABEF in cdgh while abef already holds the new CDGH, and the second call puts the
            // names right again.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
            message = _mm_shuffle_epi32(message, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }

    // Undoes the entry shuffles, returning the state to State's a-first order.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    dcba = _mm_blend_epi16(feba, dchg, 0xF0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(State), dcba);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(State + 4), hgfe);
}

// Probed once, when the program starts.
const bool ShaExtensionsPresent = ProcessorHasShaExtensions();
// Switches only the path taken; both paths give the same digests.
bool ShaExtensionsAllowed = true;

#endif

}  // namespace

TSha256::TSha256() noexcept { std::memcpy(state_, InitialState, sizeof state_); }

void TSha256::Compress(const uint8_t* Blocks, size_t Count) noexcept {
#ifdef GLYPHWORK_SHA_EXTENSIONS
    if (ShaExtensionsPresent && ShaExtensionsAllowed) {
        CompressWithShaExtensions(state_, Blocks, Count);
        return;
    }
#endif
    CompressPlain(state_, Blocks, Count);
}

void TSha256::Update(const void* Data, size_t Size) noexcept {
    const uint8_t* bytes = static_cast<const uint8_t*>(Data);
    length_ += Size;
    // Bytes left from an earlier Update are topped up to a block first. If the new data cannot
    // fill it, all of it is buffered and the call returns.
    if (pendingSize_ > 0) {
        const size_t take = Size < 64 - pendingSize_ ? Size : 64 - pendingSize_;
        std::memcpy(pending_ + pendingSize_, bytes, take);
        pendingSize_ += take;
        bytes += take;
        Size -= take;
        if (pendingSize_ < 64) return;
        Compress(pending_, 1);
        pendingSize_ = 0;
    }
    // Whole blocks straight from the caller's bytes, without a copy.
    if (Size >= 64) {
        // With nothing pending and Size 200, three blocks (192 bytes) are compressed straight from
        // the caller's memory and 8 bytes are kept.
        Compress(bytes, Size / 64);
        bytes += Size / 64 * 64;
        Size %= 64;
    }
    if (Size > 0) std::memcpy(pending_, bytes, Size);
    // Also resets pendingSize_ to 0 when the data ended exactly on a block.
    pendingSize_ = Size;
}

TSha256Digest TSha256::Finish() noexcept {
    // The length field is the byte count times 8, wrapping modulo 2^64.
    const uint64_t bits = length_ * 8;
    uint8_t tail[72] = {0x80};
    // The padding ends the last block with the length: 1 to 64 bytes of 0x80 and zeros first.
    const size_t padding = (pendingSize_ < 56 ? 56 : 120) - pendingSize_;
    // With 10 bytes pending, padding is 46 (0x80 and 45 zeros), and 46 + 8 completes one block.
    // With 60 pending, padding is 60, and 68 more bytes complete two blocks. At most 64 + 8 bytes
    // are needed, hence 72. The Update below also bumps length_, which the reset afterwards
    // discards.
    for (int i = 0; i < 8; ++i) tail[padding + size_t(i)] = uint8_t(bits >> (56 - 8 * i));
    Update(tail, padding + 8);
    TSha256Digest digest;
    // Each state word goes out most significant byte first.
    for (int i = 0; i < 8; ++i) {
        digest[size_t(4 * i)] = uint8_t(state_[i] >> 24);
        digest[size_t(4 * i + 1)] = uint8_t(state_[i] >> 16);
        digest[size_t(4 * i + 2)] = uint8_t(state_[i] >> 8);
        digest[size_t(4 * i + 3)] = uint8_t(state_[i]);
    }
    *this = TSha256();
    return digest;
}

TSha256Digest Sha256(const void* Data, size_t Size) noexcept {
    TSha256 hash;
    hash.Update(Data, Size);
    return hash.Finish();
}

// High nibble first, so byte 0x0F prints as "0f".
std::string Sha256Hex(const TSha256Digest& Digest) {
    static const char Digits[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : Digest) {
        text += Digits[byte >> 4];
        text += Digits[byte & 15];
    }
    return text;
}

bool Sha256UsesShaExtensions() noexcept {
#ifdef GLYPHWORK_SHA_EXTENSIONS
    return ShaExtensionsPresent && ShaExtensionsAllowed;
#else
    return false;
#endif
}

// In builds without the extensions the call has no effect.
void Sha256AllowShaExtensions(bool Allow) noexcept {
#ifdef GLYPHWORK_SHA_EXTENSIONS
    ShaExtensionsAllowed = Allow;
#else
    (void)Allow;
#endif
}
