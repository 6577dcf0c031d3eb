// mkdist list: the catalogue of a setup program, one entry per line.
#include <cstdio>
#include <optional>

#include "checksum_report.h"
#include "commands.h"
#include "distribution_names.h"
#include "distribution_reader.h"
#include "rtl/exception.h"
#include "setup_config_marker.h"
#include "signature_check.h"

namespace {

// Builds one catalogue row in the same columns as the header below: the number right-aligned in 4,
// the name left-aligned in 19, offset and size in 11 each. snprintf keeps at most 159 characters
// of the row.
std::string Row(const std::string& Number, const std::string& Name, long long Offset, long long Size,
                const std::string& Destination) {
    char line[160];
    std::snprintf(line, sizeof line, "%4s  %-19s %11lld %11lld  %s\n", Number.c_str(), Name.c_str(), Offset, Size,
                  Destination.c_str());
    return line;
}

// Whether the signature still matches the file, and who made it; the chain is verify's business.
void ListSignature(const TSetupFile& Setup, const TConsole& Console) {
    if (!SignatureCheckAvailable()) {
        Console.Out << "  the signature is not checked by this mkdist\n";
        return;
    }
    // The check runs over the whole file as read. The report is built up front, but its Problem is
    // printed only when the signature does not match.
    const TSignatureCheck check = CheckSignatureOfBytes(Setup.Bytes, std::nullopt);
    const TSignatureReport report = JudgeSignature(Setup.Path, check, std::nullopt);
    if (check.Matches) {
        Console.Out << "  the signature matches the file; signer: "
                    << (check.Signer.empty() ? std::string("unnamed") : check.Signer) << "\n";
    } else {
        // The file counts as changed after signing only when the check ran and produced both
        // digests, which then differ. Any other failure, such as a check that did not run or an
        // absent digest, is reported as uncheckable.
        Console.Out << (check.Ran && !check.SignedDigest.empty() && !check.FileDigest.empty()
                            ? "  the signature does NOT match the file: it was changed after signing\n"
                            : "  the signature cannot be checked\n");
        Console.Warn(report.Problem);
    }
}

// The product description packed into the setup program, as its Key = value lines.
void ListProduct(const TProductDescription& Product, const TConsole& Console) {
    Console.Out << "product description:\n";
    // The pair is bound by value, so replacing the licence or logo text with its size changes only
    // what is printed, never Product.
    for (auto [key, value] : DescriptionFields(Product)) {
        // The licence and the logo by their size.
        if (key == "Licence") value = std::to_string(value.size()) + " bytes";
        // An empty logo field means the setup program shows its own logo; otherwise only its
        // length is printed, as for the licence.
        if (key == "Logo") value = value.empty() ? "the setup program's own" : std::to_string(value.size()) + " bytes";
        Console.Out << "  " << key << " = " << value << "\n";
    }
}

}  // namespace

int RunList(const TCommandLine& Line, const TConsole& Console) {
    // Exactly one argument is accepted: the path of the setup program to list.
    if (Line.Arguments.size() != 1) throw Exception("list needs exactly one argument: SETUP_EXE");
    const TSetupFile setup = ReadSetupFile(Line.Arguments[0]);
    UseNamesOf(setup);
    const TCatalogTrailer& catalog = setup.Catalog;
    // The product description is listed only when the search found one; other outcomes of the
    // search print nothing here.
    if (setup.Product.Kind == TProductBlockSearch::TKind::Found) ListProduct(setup.Product.Product, Console);

    Console.Out << "catalogue of " << setup.Path << ": " << catalog.Records.size() << " entries\n";
    char header[160];
    std::snprintf(header, sizeof header, "%4s  %-19s %11s %11s  %s\n", "#", "name", "offset", "size", "goes to");
    Console.Out << header;
    // The main executable fills the stream from offset 0 up to the first record, so its size is
    // that record's offset: a first entry at 120000 gives a 120000-byte main executable. With no
    // records there is no such row.
    if (!catalog.Records.empty()) {
        Console.Out << Row("-", "(main executable)", 0, catalog.Records.front().Offset,
                           std::string("destination, as ") + MainExeFileName());
    }
    // Entries are numbered from 1, since the main executable's row carries "-" instead of a
    // number.
    for (size_t i = 0; i < catalog.Records.size(); ++i) {
        const TCatalogRecord& record = catalog.Records[i];
        Console.Out << Row(std::to_string(i + 1), record.Name, record.Offset, record.Size,
                           DescribePlacement(PlacementOf(record.Name)));
    }
    Console.Out << "total: " << catalog.Total << " bytes\n";

    // A found block is printed in full and an absent one is reported as "none". Any other search
    // outcome prints nothing in this section.
    if (setup.Checksums.Kind == TChecksumBlockSearch::TKind::Found) {
        const TDistributionChecksums& sums = setup.Checksums.Checksums;
        Console.Out << "checksums (block version " << sums.Version << "):\n";
        // When the block has no SHA-256 digests, the lambda adds nothing to each line, leaving
        // only size and CRC-32.
        const auto digest = [&sums](const TSha256Digest& Digest) {
            return sums.HasSha256() ? "  SHA-256 " + Sha256Hex(Digest) : std::string();
        };
        for (size_t i = 0; i < sums.Volumes.size(); ++i) {
            // Entry i belongs to volume i + 1, so the first entry names volume 1.
            Console.Out << "  " << VolumeFileName(int(i) + 1) << "  " << sums.Volumes[i].Size << " bytes  CRC-32 "
                        << HexCrc(sums.Volumes[i].Crc) << digest(sums.Volumes[i].Sha256) << "\n";
        }
        if (sums.CoversCatalog()) {
            // The catalogue's length is measured from the trailer's start to the trailer's end,
            // the span these checksums cover.
            Console.Out << "  catalogue  " << setup.Trailer.End - setup.TrailerStart << " bytes  CRC-32 "
                        << HexCrc(sums.CatalogCrc) << digest(sums.CatalogSha256) << "\n";
        }
        Console.Out << "  decoded stream  " << sums.DecodedLength << " bytes  CRC-32 " << HexCrc(sums.DecodedCrc)
                    << digest(sums.DecodedSha256) << "\n";
        if (!sums.HasSha256()) Console.Out << "  (an older block: no SHA-256 digests)\n";
    } else if (setup.Checksums.Kind == TChecksumBlockSearch::TKind::Absent) {
        Console.Out << "checksums: none recorded\n";
    }

    // The configuration block is searched only in the bytes before the trailer.
    if (const std::optional<TSetupConfig> config = FindSetupConfig(setup.Bytes.data(), setup.TrailerStart)) {
        Console.Out << "configuration: DiskCount=" << config->DiskCount
                    << ", AssemblyTotalBytes=" << config->AssemblyTotalBytes << "\n";
    }
    // For a signed file, the certificate table's size and position are shown before the signature
    // is judged.
    if (setup.Trailer.Signed) {
        Console.Out << "signed: a certificate table of " << setup.Trailer.TableSize << " bytes at "
                    << setup.Trailer.TableAt << ", after the catalogue\n";
        ListSignature(setup, Console);
    }
    // Problems found in the file are warned about after the listing, each prefixed with the path.
    // The command still returns 0.
    for (const std::string& problem : SetupFileProblems(setup)) Console.Warn(setup.Path + ": " + problem);
    return 0;
}
