/*
 * Compares the volumes found on disk with the sizes and digests recorded in the setup program's
 * checksum block, returning one readable message per mismatch. A differing volume count is
 * reported once, and the comparison then continues over the volumes both sides have. Each size is
 * checked first from the volume set, and a volume whose size differs is not read at all. Any other
 * volume is read once for its CRC-32 and SHA-256, and its SHA-256 is compared only when the CRC-32
 * matches and the block holds SHA-256 digests.
 */
#include "checksum_report.h"

#include "file_access.h"

std::vector<std::string> VolumeChecksumProblems(const TDistributionChecksums& Sums, const TVolumeSet& Volumes) {
    std::vector<std::string> problems;
    if (Sums.Volumes.size() != Volumes.Paths.size()) {
        problems.push_back("the checksum block records " + std::to_string(Sums.Volumes.size()) +
                           " volume(s), but there are " + std::to_string(Volumes.Paths.size()));
    }
    for (size_t i = 0; i < Sums.Volumes.size() && i < Volumes.Paths.size(); ++i) {
        const TVolumeChecksum& recorded = Sums.Volumes[i];
        if (Volumes.Sizes[i] != recorded.Size) {
            problems.push_back(Volumes.Paths[i] + ": " + std::to_string(Volumes.Sizes[i]) +
                               " bytes, but the checksum block records " + std::to_string(recorded.Size));
            // A file of the wrong size cannot match, so its digests are not computed; a volume cut
            // by one byte yields only this message.
            continue;
        }
        const TFileChecksums found = FileChecksums(Volumes.Paths[i]);
        if (found.Crc != recorded.Crc) {
            problems.push_back(Volumes.Paths[i] + ": CRC-32 " + HexCrc(found.Crc) +
                               ", but the checksum block records " + HexCrc(recorded.Crc) +
                               "; the volume is damaged or out of order");
        } else if (Sums.HasSha256() && found.Sha256 != recorded.Sha256) {
            // Size and CRC-32 kept, the bytes changed: chosen to pass a CRC check.
            problems.push_back(Volumes.Paths[i] + ": SHA-256 " + Sha256Hex(found.Sha256) +
                               ", but the checksum block records " + Sha256Hex(recorded.Sha256) +
                               "; the volume was changed or belongs to another distribution");
        }
    }
    return problems;
}
