/*
 * Judges a packed distribution in stages, whose findings accumulate in one TDistributionCheck as
 * Good, Warnings and Problems. CheckDistribution reads the setup program and its catalogue and
 * then reads the volumes. It sets aside files named like volumes that the setup program never
 * opens, compares the rest with the setup configuration and the checksum block, and sets Decodable
 * only when the volumes could hold the catalogue's total. A caller that decodes the volumes passes
 * the result to CheckDecodedStream. CheckSignatureOf judges the signature over the setup bytes
 * already read, so every stage sees the same file.
 */
#include "distribution_check.h"

#include "catalog/distribution_format.h"
#include "checksum_report.h"
#include "distribution_names.h"
#include "rtl/exception.h"
#include "setup_config_marker.h"
#include "signature_check.h"
#include "stream_decoder.h"

namespace {

// Names why a signed setup program cannot vouch for its volumes: either it has no block at all, or
// its block's version carries no SHA-256.
std::string OlderBlockText(const TChecksumBlockSearch& Sums) {
    if (Sums.Kind != TChecksumBlockSearch::TKind::Found) return "without a checksum block";
    return "its checksum block (version " + std::to_string(Sums.Checksums.Version) + ") has no SHA-256 digests";
}

// How many volumes the setup program copies: its configuration's count, or else the checksum
// block's, or else every volume there is.
size_t VolumesUsed(const TDistributionCheck& Check) {
    const TSetupFile& setup = Check.Setup;
    // The configuration is sought only in the bytes before TrailerStart, so the trailer itself is
    // not searched.
    if (const std::optional<TSetupConfig> config = FindSetupConfig(setup.Bytes.data(), setup.TrailerStart))
        return size_t(VolumesCopiedFor(config->DiskCount));
    if (setup.Checksums.Kind == TChecksumBlockSearch::TKind::Found) return setup.Checksums.Checksums.Volumes.size();
    return Check.Volumes.Paths.size();
}

// Files named like volumes that the setup program never opens: they are left out of every check
// and said, as the setup program says them in its log.
void SetAsideUnusedVolumes(TDistributionCheck& Check) {
    const size_t used = VolumesUsed(Check);
    // Trims Paths to the volumes in use and leaves the rest in Beyond. With three in use,
    // Glyphwor.004 and glyphwor.007 each get the warning below and are not read.
    KeepFirstVolumes(Check.Volumes, used);
    for (const std::string& path : Check.Volumes.Beyond) {
        Check.Warnings.push_back(path + ": not part of this distribution, whose setup program copies " +
                                 std::to_string(used) + " volume(s); it is not read");
    }
}

void CheckAgainstSetupConfig(TDistributionCheck& Check) {
    const TSetupFile& setup = Check.Setup;
    const std::optional<TSetupConfig> config = FindSetupConfig(setup.Bytes.data(), setup.TrailerStart);
    // Runs after the extras are set aside, and only a shortfall against the configured count is a
    // problem. The missing name is count + 1: with Glyphwor.002 gone, one volume is read and
    // Glyphwor.002 is named.
    const int count = int(Check.Volumes.Paths.size());
    if (!config) {
        Check.Warnings.push_back(setup.Path +
                                 ": no GWSETUP-CONFIG block; its DiskCount and AssemblyTotalBytes are unchecked");
        return;
    }
    const int copied = VolumesCopiedFor(config->DiskCount);
    const std::string built = setup.Path + " holds DiskCount=" + std::to_string(config->DiskCount);
    if (copied > count) {
        Check.Problems.push_back(built + " and asks for " + std::to_string(copied) + " volume(s), but only " +
                                 std::to_string(count) + " are here: " + VolumeFileName(count + 1) + " is missing");
    } else {
        Check.Good.push_back("the setup program copies all " + std::to_string(count) + " volume(s)");
    }
    // A wrong AssemblyTotalBytes only skews the setup program's copy bar, so it is a warning
    // rather than a problem.
    if (config->AssemblyTotalBytes != int64_t(Check.Volumes.TotalBytes)) {
        Check.Warnings.push_back(setup.Path +
                                 " holds AssemblyTotalBytes=" + std::to_string(config->AssemblyTotalBytes) +
                                 " but the volumes hold " + std::to_string(Check.Volumes.TotalBytes) +
                                 " bytes, so its copy bar will not end at 100 %; pack the distribution again");
    }
}

}  // namespace

TDistributionCheck CheckDistribution(const std::string& DistDir, const std::optional<std::string>& SetupName) {
    TDistributionCheck check;
    check.Setup = ReadSetupFile(FindSetupProgram(DistDir, SetupName));
    UseNamesOf(check.Setup);
    if (check.Setup.Trailer.Signed) {
        // Whether the signature matches the file is verify's own check (osslsigncode); this is
        // only where the catalogue lies.
        check.Good.push_back("the setup program's catalogue lies in front of a certificate table of " +
                             std::to_string(check.Setup.Trailer.TableSize) + " bytes");
    }
    const TSetupFile& setup = check.Setup;
    const TCatalogTrailer& catalog = setup.Catalog;
    // Each setup problem is prefixed with the setup path; the catalogue is praised only when there
    // are none.
    const std::vector<std::string> setupProblems = SetupFileProblems(setup);
    for (const std::string& problem : setupProblems) check.Problems.push_back(setup.Path + ": " + problem);
    if (setupProblems.empty()) {
        check.Good.push_back(setup.Path + ": catalogue of " + std::to_string(catalog.Records.size()) + " entries, " +
                             std::to_string(catalog.Total) + " bytes, contiguous and safe to install");
    }

    // A failure to read the volumes becomes the single problem about them and returns early,
    // before Decodable is set.
    try {
        check.Volumes = ReadVolumes(DistDir);
    } catch (const Exception& error) {
        check.Problems.push_back(error.Message());
        return check;
    }
    // Extras are set aside before the MaxVolumes and configuration checks, so they count toward
    // neither.
    SetAsideUnusedVolumes(check);
    const TVolumeSet& volumes = check.Volumes;
    if (volumes.Paths.size() > size_t(MaxVolumes)) {
        check.Problems.push_back(DistDir + ": " + std::to_string(volumes.Paths.size()) +
                                 " volumes; the setup program copies at most " + std::to_string(MaxVolumes));
    }
    CheckAgainstSetupConfig(check);

    if (setup.Checksums.Kind == TChecksumBlockSearch::TKind::Found) {
        const TDistributionChecksums& sums = setup.Checksums.Checksums;
        // Volume mismatches go straight into Problems; the summary praise below follows only when
        // there are none.
        const std::vector<std::string> volumeProblems = VolumeChecksumProblems(sums, volumes);
        check.Problems.insert(check.Problems.end(), volumeProblems.begin(), volumeProblems.end());
        if (volumeProblems.empty()) {
            check.Good.push_back(sums.HasSha256() ? "every volume's size, CRC-32 and SHA-256 match the checksum block"
                                                  : "every volume's size and CRC-32 match the checksum block");
        }
        // The block's decoded length must equal the catalogue total.
        if (int64_t(sums.DecodedLength) != int64_t(catalog.Total)) {
            check.Problems.push_back("the checksum block records a decoded stream of " +
                                     std::to_string(sums.DecodedLength) + " bytes, the catalogue " +
                                     std::to_string(catalog.Total));
        }
        if (!sums.CoversCatalog()) {
            check.Warnings.push_back(setup.Path + ": an older checksum block that does not cover the catalogue");
        }
        if (!sums.HasSha256()) {
            check.Warnings.push_back(setup.Path +
                                     ": an older checksum block without SHA-256 digests; a CRC-32 finds damage, "
                                     "but a deliberate change can keep it: pack the distribution again");
        } else if (setupProblems.empty()) {
            check.Good.push_back("the catalogue's CRC-32 and SHA-256 match the checksum block");
        }
    } else if (setup.Checksums.Kind == TChecksumBlockSearch::TKind::Absent) {
        check.Warnings.push_back(setup.Path + ": no checksum block, so the volumes' CRC-32 cannot be checked");
    }

    // A signed setup program must carry a block with SHA-256 digests. Otherwise this is a problem,
    // whatever else passed.
    if (setup.Trailer.Signed &&
        !(setup.Checksums.Kind == TChecksumBlockSearch::TKind::Found && setup.Checksums.Checksums.HasSha256())) {
        check.Problems.push_back(setup.Path + ": signed, but " + OlderBlockText(setup.Checksums) +
                                 ", so the signature does not vouch for the volumes and the setup program refuses "
                                 "to start; pack the distribution again with this mkdist and sign the new Setup.exe");
    }

    // Decoding is allowed only when the archive bytes could yield the total. A total raised to
    // about 1.6 GB against three small volumes fails here with "cannot come from".
    if (!ArchiveCouldHold(size_t(volumes.TotalBytes), catalog.Total)) {
        check.Problems.push_back("the catalogue total of " + std::to_string(catalog.Total) +
                                 " bytes cannot come from " + std::to_string(volumes.TotalBytes) +
                                 " archive bytes; not decoded");
    } else {
        check.Decodable = true;
    }
    return check;
}

void CheckDecodedStream(TDistributionCheck& Check, const TVolumeDecodeResult& Decoded) {
    const TCatalogTrailer& catalog = Check.Setup.Catalog;
    const TChecksumBlockSearch& sums = Check.Setup.Checksums;
    // An early end and a short count are the same fault to the user. A negative total is clamped
    // to 0 before being compared with the unsigned Produced. Cutting Glyphwor.003 in half gives
    // "end before the catalogue's 37000 bytes are decoded".
    if (Decoded.EndedEarly() || Decoded.Produced != uint64_t(std::max<int32_t>(catalog.Total, 0))) {
        Check.Problems.push_back("the volumes (" + std::to_string(Check.Volumes.TotalBytes) +
                                 " bytes) end before the catalogue's " + std::to_string(catalog.Total) +
                                 " bytes are decoded; a volume is missing or cut short");
    } else {
        Check.Good.push_back("the " + std::to_string(Check.Volumes.Paths.size()) + " volume(s) decode to " +
                             std::to_string(catalog.Total) + " bytes without running out");
    }
    // Without a found block, there is nothing to compare the stream's digests with.
    if (sums.Kind != TChecksumBlockSearch::TKind::Found) return;
    const TDistributionChecksums& recorded = sums.Checksums;
    if (Decoded.Crc != recorded.DecodedCrc) {
        Check.Problems.push_back("the decoded stream's CRC-32 is " + HexCrc(Decoded.Crc) +
                                 ", but the checksum block records " + HexCrc(recorded.DecodedCrc));
    } else if (recorded.HasSha256() && Decoded.Sha256 != recorded.DecodedSha256) {
        Check.Problems.push_back("the decoded stream's SHA-256 is " + Sha256Hex(Decoded.Sha256) +
                                 ", but the checksum block records " + Sha256Hex(recorded.DecodedSha256));
    } else if (recorded.HasSha256()) {
        Check.Good.push_back("the decoded stream's CRC-32 " + HexCrc(Decoded.Crc) + " and SHA-256 " +
                             Sha256Hex(Decoded.Sha256) + " match");
    } else {
        Check.Good.push_back("the decoded stream's CRC-32 " + HexCrc(Decoded.Crc) + " matches");
    }
}

void CheckSignatureOf(TDistributionCheck& Check, const std::optional<std::string>& CaFile) {
    if (!Check.Setup.Trailer.Signed) return;
    if (!SignatureCheckAvailable()) {
        // Asked for a chain check that cannot be made: an error, not a pass.
        (CaFile ? Check.Problems : Check.Warnings)
            .push_back(Check.Setup.Path +
                       ": its Authenticode signature is not checked by this mkdist (the Linux mkdist checks it with "
                       "osslsigncode; on Windows, signtool verify /pa does)");
        return;
    }
    // The bytes the catalogue and the checksums were read from, not the file as it may be now.
    const TSignatureReport signature =
        JudgeSignature(Check.Setup.Path, CheckSignatureOfBytes(Check.Setup.Bytes, CaFile), CaFile);
    // The report may carry any mix of a good note, a problem and a warning; each one is added only
    // when it is not empty.
    if (!signature.Good.empty()) Check.Good.push_back(signature.Good);
    if (!signature.Problem.empty()) Check.Problems.push_back(signature.Problem);
    if (!signature.Warning.empty()) Check.Warnings.push_back(signature.Warning);
}
