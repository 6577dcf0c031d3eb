// Runs the setup program's decoder over the volumes of a distribution as they lie on disk, the
// way the extraction stage runs it over the joined archive, in bounded memory: the volumes are
// read in blocks one after the other and the decoded bytes are handed on in blocks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "checksums/sha256.h"

struct TVolumeDecodeResult {
    uint64_t Produced = 0;      // bytes handed to the sink: exactly the total asked for, or fewer
    uint32_t Crc = 0;           // CRC-32 of those bytes
    TSha256Digest Sha256{};     // and their SHA-256
    uint64_t ReadsPastEnd = 0;  // bytes asked for after the last volume ended
    // The decoder reads at most one byte ahead of the data it uses, so more than that means
    // the volumes end too early.
    bool EndedEarly() const { return ReadsPastEnd > 1; }
};

// Takes the decoded bytes in order; may raise Exception, which ends the decode and propagates.
using TDecodedSink = std::function<void(const uint8_t* Bytes, size_t Count)>;
using TDecodedProgress = std::function<void(uint64_t Produced)>;

// Decodes Total bytes from the files Paths joined in order (a final match's overshoot is cut).
// Sets InstallRunning to 1 first. Not re-entrant: the decoder's source and sink are plain
// functions with state of their own.
TVolumeDecodeResult DecodeVolumes(const std::vector<std::string>& Paths, int32_t Total, const TDecodedSink& Sink,
                                  const TDecodedProgress& Progress = {});
