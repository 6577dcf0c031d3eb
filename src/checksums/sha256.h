// SHA-256 (FIPS 180-4). Portable; the setup program and mkdist check the distribution's volumes,
// its catalogue and its decoded stream with it. On processors with the SHA extensions the
// compression runs on them (found at run time); elsewhere the plain code does the same work.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

using TSha256Digest = std::array<uint8_t, 32>;

class TSha256 {
public:
    TSha256() noexcept;
    // Adds Size bytes; data may come in pieces of any size.
    void Update(const void* Data, size_t Size) noexcept;
    // The digest of everything added. The object starts over afterwards.
    TSha256Digest Finish() noexcept;

private:
    void Compress(const uint8_t* Blocks, size_t Count) noexcept;

    uint32_t state_[8];
    uint8_t pending_[64];
    size_t pendingSize_ = 0;
    uint64_t length_ = 0;  // bytes added
};

// The digest of Size bytes at Data.
TSha256Digest Sha256(const void* Data, size_t Size) noexcept;

// 64 lower-case hexadecimal digits, as sha256sum prints them.
std::string Sha256Hex(const TSha256Digest& Digest);

// Whether the compression runs on the processor's SHA extensions.
bool Sha256UsesShaExtensions() noexcept;
// Makes every TSha256 use the plain code (false) or what the processor offers (true), so that
// tests can check both on one machine.
void Sha256AllowShaExtensions(bool Allow) noexcept;
