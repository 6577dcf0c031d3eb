// Comparing a distribution with the checksum block its setup program carries, and showing it.
#pragma once

#include <string>
#include <vector>

#include "catalog/checksum_block.h"
#include "distribution_reader.h"

// Every volume whose count, size, CRC-32 or SHA-256 differs from the block, one message each.
// Each volume is read once.
std::vector<std::string> VolumeChecksumProblems(const TDistributionChecksums& Sums, const TVolumeSet& Volumes);

// "0x1234ABCD".
inline std::string HexCrc(uint32_t Crc) { return HexCrc32(Crc); }
