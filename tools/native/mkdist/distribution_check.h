// The checks of a built distribution that verify reports and unpack makes before it writes:
// the setup program and its catalogue, the volumes against the checksum block and the setup
// program's configuration, and the decoded stream against the catalogue and the checksums.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "distribution_reader.h"
#include "volume_decoder.h"

struct TDistributionCheck {
    TSetupFile Setup;
    TVolumeSet Volumes;
    std::vector<std::string> Problems;  // each one makes the distribution unfit to install
    std::vector<std::string> Warnings;
    std::vector<std::string> Good;  // what was found sound, for verify's report

    // Whether the volumes can be decoded at all (a total the archive could hold, volumes read).
    bool Decodable = false;
};

// Everything that can be judged without decoding. Raises Exception only when no setup program
// with a catalogue can be found or read.
TDistributionCheck CheckDistribution(const std::string& DistDir, const std::optional<std::string>& SetupName);

// Adds what the Authenticode signature of a signed setup program shows (signature_check.h): a
// signature that no longer matches the file is a problem, and so is a chain that does not verify
// against CaFile when one is given. Nothing for an unsigned setup program.
void CheckSignatureOf(TDistributionCheck& Check, const std::optional<std::string>& CaFile);

// Adds what the decoded stream shows: whether the volumes held all of it, and its CRC-32 and
// SHA-256 against the checksum block.
void CheckDecodedStream(TDistributionCheck& Check, const TVolumeDecodeResult& Decoded);
