// mkdist pack: product files -> volumes Glyphwor.NNN and the setup program with its catalogue.
// The product is read, compressed and cut into volumes in blocks, so memory stays bounded
// whatever its size; the volumes are written under temporary names and put in place only when
// they have decoded back to the product.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>

#include "catalog/catalog_trailer.h"
#include "catalog/checksum_block.h"
#include "catalog/pe_image_end.h"
#include "catalog/setup_config_block.h"
#include "catalog/trailer_end.h"
#include "checksums/crc32.h"
#include "checksums/sha256.h"
#include "commands.h"
#include "distribution_names.h"
#include "file_access.h"
#include "lzh/lzh_encoder.h"
#include "product_stream.h"
#include "progress_bar.h"
#include "rtl/exception.h"
#include "rtl/little_endian.h"
#include "setup_config_marker.h"
#include "signing.h"
#include "volume_decoder.h"

namespace fs = std::filesystem;

namespace {

struct TPackRequest {
    std::string SetupPath;
    std::string OutDir;
    int64_t DiskSize = DefaultDiskSize;
    std::string ProductDir;
    std::vector<std::string> Files;
    std::optional<TSignRequest> Sign;
};

TPackRequest ReadRequest(const TCommandLine& Line) {
    TPackRequest request;
    const std::optional<std::string> setup = Line.Option("setup");
    const std::optional<std::string> out = Line.Option("out");
    if (!setup) throw Exception("pack needs --setup SETUP_EXE");
    if (!out) throw Exception("pack needs --out DIST_DIR");
    if (Line.Arguments.size() < 2) throw Exception("pack needs PRODUCT_DIR and the files to pack");
    request.SetupPath = *setup;
    request.OutDir = *out;
    if (const auto size = Line.Option("disk-size")) {
        request.DiskSize = ParseCount(*size, "disk-size", 1, std::numeric_limits<int32_t>::max());
    }
    const auto cert = Line.Option("sign-cert");
    const auto key = Line.Option("sign-key");
    const auto pass = Line.Option("sign-pass-file");
    if (cert.has_value() != key.has_value()) throw Exception("pack needs --sign-cert and --sign-key together");
    if (pass && !cert) throw Exception("--sign-pass-file needs --sign-cert and --sign-key");
    if (cert && !SigningAvailable()) {
        throw Exception(
            "this mkdist cannot sign (the Linux mkdist signs with osslsigncode); pack without --sign-cert and "
            "--sign-key, then sign the packed Setup.exe with your Authenticode tool as the last change");
    }
    if (cert) request.Sign = TSignRequest{*cert, *key, pass};
    request.ProductDir = Line.Arguments[0];
    request.Files.assign(Line.Arguments.begin() + 1, Line.Arguments.end());
    return request;
}

// The setup executable without anything appended after its image, and where its configuration
// block lies. An executable without the block could not be told the distribution's disk count.
struct TSetupImage {
    std::vector<uint8_t> Bytes;
    size_t ConfigAt = 0;
};

// A signed setup program (an earlier signed distribution's, say) loses its signature: the new
// catalogue and configuration would break it anyway, and the table must not stay behind the
// image where the new catalogue goes. The security directory is cleared and so is the header
// checksum, which covered the signature (0 means none; a signing step computes it again).
void StripSignature(std::vector<uint8_t>& Bytes, const TTrailerEnd& Trailer) {
    for (size_t i = 0; i < 8; ++i) Bytes[Trailer.DirectoryAt + i] = 0;
    const size_t checksum = size_t(LoadUint32Le(Bytes.data() + 0x3C)) + 4 + 20 + 64;
    for (size_t i = 0; i < 4; ++i) Bytes[checksum + i] = 0;
    Bytes.resize(size_t(Trailer.TableAt));
}

TSetupImage ReadSetupImage(const std::string& Path, const TConsole& Console) {
    TSetupImage image;
    image.Bytes = ReadWholeFile(Path);
    const TTrailerEnd trailer = FindTrailerEnd(image.Bytes.data(), image.Bytes.size(), image.Bytes.size());
    if (!trailer.Problem.empty()) throw Exception(Path + ": " + trailer.Problem);
    if (trailer.Signed) {
        Console.Note("removing the signature of " + Path + " (" + std::to_string(trailer.TableSize) +
                     " bytes); the packed copy is signed again only with --sign-cert and --sign-key");
        StripSignature(image.Bytes, trailer);
    }
    size_t imageEnd = 0;
    try {
        imageEnd = PeImageEnd(image.Bytes.data(), image.Bytes.size());
    } catch (const Exception& error) {
        throw Exception(Path + ": " + error.Message());
    }
    if (imageEnd < image.Bytes.size()) {
        Console.Note("cutting " + std::to_string(image.Bytes.size() - imageEnd) + " bytes that follow the image of " +
                     Path + " (an earlier catalogue)");
        image.Bytes.resize(imageEnd);
    }
    const std::optional<TSetupConfig> config = FindSetupConfig(image.Bytes.data(), image.Bytes.size());
    if (!config) {
        throw Exception(Path +
                        ": no GWSETUP-CONFIG block found, so the disk count and the archive size cannot be "
                        "written into it; use a setup program built from this source");
    }
    image.ConfigAt = config->At;
    return image;
}

// Takes the compressed bytes and cuts them into volumes of DiskSize bytes, each a temporary file
// in the output folder with its size, CRC-32 and SHA-256. Past the most volumes the setup program copies,
// the bytes are only counted, so the refusal can say how many volumes the archive needs.
class TVolumeWriter {
public:
    TVolumeWriter(std::string OutDir, uint64_t DiskSize) : outDir_(std::move(OutDir)), diskSize_(DiskSize) {}

    void Take(const uint8_t* Bytes, size_t Count) {
        while (Count > 0) {
            if (sums_.empty() || sums_.back().Size == diskSize_) StartVolume();
            const size_t take = size_t(std::min<uint64_t>(Count, diskSize_ - sums_.back().Size));
            if (!files_.empty() && files_.size() == sums_.size()) files_.back()->Write(Bytes, take);
            sums_.back().Crc = Crc32(Bytes, take, sums_.back().Crc);
            hashes_.back().Update(Bytes, take);
            sums_.back().Size += uint32_t(take);
            total_ += take;
            Bytes += take;
            Count -= take;
        }
    }

    void Finish() {
        if (sums_.empty()) StartVolume();  // never: an archive has at least one byte
        for (size_t i = 0; i < sums_.size(); ++i) sums_[i].Sha256 = hashes_[i].Finish();
        for (auto& file : files_) file->Close();
    }

    uint64_t TotalBytes() const { return total_; }
    size_t VolumeCount() const { return sums_.size(); }
    const std::vector<TVolumeChecksum>& Checksums() const { return sums_; }
    std::vector<std::string> TemporaryPaths() const {
        std::vector<std::string> paths;
        for (const auto& file : files_) paths.push_back(file->Path());
        return paths;
    }
    std::vector<std::unique_ptr<TTemporaryFile>>& Files() { return files_; }

private:
    void StartVolume() {
        sums_.push_back({0, 0, {}});
        hashes_.emplace_back();
        if (sums_.size() <= size_t(MaxVolumes)) {
            files_.push_back(std::make_unique<TTemporaryFile>(outDir_, VolumeFileName(int(sums_.size()))));
        }
    }

    std::string outDir_;
    uint64_t diskSize_;
    std::vector<TVolumeChecksum> sums_;
    std::vector<TSha256> hashes_;  // of each volume's bytes so far
    std::vector<std::unique_ptr<TTemporaryFile>> files_;
    uint64_t total_ = 0;
};

struct TStreamChecksums {
    uint32_t Crc = 0;
    TSha256Digest Sha256{};
};

// Reads the product files in blocks into the encoder; returns the decoded stream's checksums.
TStreamChecksums CompressProduct(const TProductStream& Stream, TLzhStreamEncoder& Encoder) {
    std::vector<uint8_t> block(StreamBlockSize);
    TProgressBar bar("compressing", Stream.TotalBytes);
    uint32_t crc = 0;
    TSha256 sha256;
    uint64_t done = 0;
    for (size_t i = 0; i < Stream.Paths.size(); ++i) {
        TFileReader reader(Stream.Paths[i]);
        uint64_t read = 0;
        for (size_t got; (got = reader.Read(block.data(), block.size())) != 0;) {
            read += got;
            if (read > Stream.Sizes[i]) break;
            crc = Crc32(block.data(), got, crc);
            sha256.Update(block.data(), got);
            Encoder.Feed(block.data(), got);
            done += got;
            bar.Update(done);
        }
        if (read != Stream.Sizes[i]) throw Exception(Stream.Paths[i] + ": changed its size while being read");
    }
    Encoder.Finish();
    bar.Finish();
    return {crc, sha256.Finish()};
}

// Decodes the volumes again so that a fault of the encoder never reaches a distribution.
void CheckRoundTrip(const std::vector<std::string>& Volumes, const TProductStream& Stream,
                    const TStreamChecksums& Packed) {
    TProgressBar bar("checking", Stream.TotalBytes);
    const TVolumeDecodeResult decoded = DecodeVolumes(
        Volumes, int32_t(Stream.TotalBytes), [](const uint8_t*, size_t) {},
        [&bar](uint64_t done) { bar.Update(done); });
    bar.Finish();
    if (decoded.Produced != Stream.TotalBytes || decoded.Crc != Packed.Crc || decoded.Sha256 != Packed.Sha256 ||
        decoded.EndedEarly()) {
        throw Exception("the compressed archive does not decode back to the product files; nothing was written");
    }
}

// Volumes left over from an earlier, longer pack would be taken for part of this one.
void RemoveStaleVolumes(const std::string& OutDir, int VolumeCount, const TConsole& Console) {
    for (int number = VolumeCount + 1; number <= HighestVolumeNumber; ++number) {
        const std::string path = PathIn(OutDir, VolumeFileName(number));
        std::error_code error;
        if (fs::remove(path, error)) Console.Note("removed the stale volume " + path);
    }
}

// The signed file must hold exactly what was signed, in front of a certificate table.
void CheckSignedCopy(const std::string& SignedPath, const std::vector<uint8_t>& Unsigned, size_t ImageEnd) {
    const std::vector<uint8_t> bytes = ReadWholeFile(SignedPath);
    const TTrailerEnd trailer = FindTrailerEnd(bytes.data(), bytes.size(), bytes.size());
    if (!trailer.Problem.empty() || !trailer.Signed || trailer.End != Unsigned.size() ||
        !std::equal(Unsigned.begin() + ImageEnd, Unsigned.end(), bytes.begin() + ImageEnd)) {
        throw Exception("the signed " + SignedPath + " does not hold the catalogue in front of its signature" +
                        (trailer.Problem.empty() ? std::string() : ": " + trailer.Problem));
    }
}

// The setup program's copy, written (and signed) under a temporary name before anything is put
// in place, so that a failed signing leaves the output folder as it was.
struct TPackedSetup {
    std::unique_ptr<TTemporaryFile> Unsigned;
    std::unique_ptr<TTemporaryFile> Signed;  // when signing was asked for
    size_t Padding = 0;
    size_t Length = 0;  // of the unsigned copy
};

// The image, zero padding to an 8-byte boundary (see catalog/trailer_end.h), the checksum block
// and the catalogue trailer; then, when asked, the signature after everything else.
TPackedSetup WriteSetupProgram(const TPackRequest& Request, const std::vector<uint8_t>& Image,
                               const std::vector<uint8_t>& Sums, const std::vector<uint8_t>& Trailer) {
    const std::string name = BaseName(Request.SetupPath);
    std::vector<uint8_t> whole = Image;
    whole.resize(Image.size() + TrailerAlignmentPadding(Image.size(), Sums.size() + Trailer.size()), 0);
    TPackedSetup packed;
    packed.Padding = whole.size() - Image.size();
    whole.insert(whole.end(), Sums.begin(), Sums.end());
    whole.insert(whole.end(), Trailer.begin(), Trailer.end());
    // The linker's checksum covered the bare image; the copy's covers the whole file.
    StoreUint32Le(whole.data() + PeChecksumOffset(whole.data(), whole.size()),
                  PeFileChecksum(whole.data(), whole.size()));
    packed.Length = whole.size();
    packed.Unsigned = std::make_unique<TTemporaryFile>(Request.OutDir, name);
    packed.Unsigned->Write(whole.data(), whole.size());
    packed.Unsigned->Close();
    if (Request.Sign) {
        packed.Signed = std::make_unique<TTemporaryFile>(Request.OutDir, name);
        packed.Signed->Close();  // osslsigncode writes the file anew under this name
        SignWithOsslsigncode(*Request.Sign, packed.Unsigned->Path(), packed.Signed->Path());
        CheckSignedCopy(packed.Signed->Path(), whole, Image.size());
    }
    return packed;
}

void CommitSetupProgram(const TPackRequest& Request, TPackedSetup& Packed, size_t ImageSize, size_t SumsSize,
                        size_t TrailerSize, const TConsole& Console) {
    const std::string path = PathIn(Request.OutDir, BaseName(Request.SetupPath));
    // Keep the executable bit of the original; it matters when the distribution runs from a Unix share.
    std::error_code error;
    const fs::file_status original = fs::status(Request.SetupPath, error);
    (Packed.Signed ? *Packed.Signed : *Packed.Unsigned).Commit(path);
    if (!error) fs::permissions(path, original.permissions(), error);
    Console.Out << "wrote " << path << " (image " << ImageSize << " bytes + padding " << Packed.Padding
                << " + checksums " << SumsSize << " bytes + catalogue " << TrailerSize << " bytes";
    if (Packed.Signed) Console.Out << " + signature " << (RegularFileSize(path) - Packed.Length) << " bytes";
    Console.Out << ")\n";
}

std::string Percent(uint64_t Part, uint64_t Whole) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %%", Whole == 0 ? 0.0 : 100.0 * double(Part) / double(Whole));
    return text;
}

}  // namespace

int RunPack(const TCommandLine& Line, const TConsole& Console) {
    const TPackRequest request = ReadRequest(Line);
    const TProductStream stream = PlanProductStream(request.ProductDir, request.Files, Console);
    TSetupImage image = ReadSetupImage(request.SetupPath, Console);

    TCreatedFolder outFolder(request.OutDir);
    {
        // What an earlier run that was killed left under its temporary names goes first.
        std::vector<std::string> names = {BaseName(request.SetupPath)};
        for (int number = 1; number <= MaxVolumes; ++number) names.push_back(VolumeFileName(number));
        for (const std::string& path : RemoveStaleTemporaries(request.OutDir, names))
            Console.Note("removed the stale temporary file " + path);
    }
    TVolumeWriter volumes(request.OutDir, uint64_t(request.DiskSize));
    TLzhStreamEncoder encoder([&volumes](const uint8_t* bytes, size_t count) { volumes.Take(bytes, count); });
    const TStreamChecksums streamSums = CompressProduct(stream, encoder);
    volumes.Finish();

    const uint64_t archiveBytes = volumes.TotalBytes();
    if (archiveBytes > uint64_t(std::numeric_limits<int32_t>::max())) {
        throw Exception("the archive is " + std::to_string(archiveBytes) +
                        " bytes; the setup program counts it in a signed 32-bit number");
    }
    const size_t volumeCount = volumes.VolumeCount();
    if (volumeCount > size_t(MaxVolumes)) {
        throw Exception("the archive of " + std::to_string(archiveBytes) + " bytes needs " +
                        std::to_string(volumeCount) + " volumes of " + std::to_string(request.DiskSize) +
                        " bytes, but the setup program copies at most " + std::to_string(MaxVolumes) +
                        "; use a larger --disk-size or fewer files");
    }
    CheckRoundTrip(volumes.TemporaryPaths(), stream, streamSums);

    // The setup program copy learns this distribution's disk count and archive size.
    PatchSetupConfigBlock(image.Bytes.data(), image.ConfigAt, {int32_t(volumeCount), int32_t(archiveBytes)});
    TDistributionChecksums sums;
    sums.Volumes = volumes.Checksums();
    sums.DecodedLength = uint32_t(stream.TotalBytes);
    sums.DecodedCrc = streamSums.Crc;
    sums.DecodedSha256 = streamSums.Sha256;
    const std::vector<uint8_t> trailer = EncodeCatalogTrailer(stream.Catalog);
    sums.CatalogCrc = Crc32(trailer.data(), trailer.size());
    sums.CatalogSha256 = Sha256(trailer.data(), trailer.size());

    const std::vector<uint8_t> sumsBlock = EncodeChecksumBlock(sums);
    TPackedSetup packedSetup = WriteSetupProgram(request, image.Bytes, sumsBlock, trailer);

    Console.Out << "packed " << request.Files.size() << " files from " << request.ProductDir << ": main executable "
                << request.Files[0] << " (" << stream.Catalog.Records.front().Offset << " bytes) and "
                << stream.Catalog.Records.size() << " catalogue entries\n";
    for (size_t i = 0; i < volumeCount; ++i) {
        const std::string path = PathIn(request.OutDir, VolumeFileName(int(i) + 1));
        volumes.Files()[i]->Commit(path);
        Console.Out << "wrote " << path << " (" << sums.Volumes[i].Size << " bytes)\n";
    }
    RemoveStaleVolumes(request.OutDir, int(volumeCount), Console);
    CommitSetupProgram(request, packedSetup, image.Bytes.size(), sumsBlock.size(), trailer.size(), Console);
    outFolder.Keep();

    Console.Out << "decoded stream: " << stream.TotalBytes << " bytes\n"
                << "archive: " << archiveBytes << " bytes (" << Percent(archiveBytes, stream.TotalBytes)
                << " of the decoded stream)\n"
                << "volumes: " << volumeCount << " of at most " << request.DiskSize << " bytes\n"
                << "setup program: DiskCount=" << volumeCount << ", AssemblyTotalBytes=" << archiveBytes << "\n";
    return 0;
}
