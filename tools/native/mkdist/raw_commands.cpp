// mkdist compress / decompress: the codec on raw streams, without catalogue or volumes.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "commands.h"
#include "file_access.h"
#include "lzh/lzh_encoder.h"
#include "progress_bar.h"
#include "rtl/exception.h"
#include "stream_decoder.h"

namespace {

// A file written under a temporary name beside its final one; removed unless committed.
class TPartFile {
public:
    // errno is cleared first so that the message reports what fopen set, not a value left over
    // from earlier calls.
    explicit TPartFile(std::string Final) : final_(std::move(Final)), path_(final_ + ".part") {
        errno = 0;
        file_ = std::fopen(path_.c_str(), "wb");
        if (file_ == nullptr) throw Exception(path_ + ": cannot create: " + std::strerror(errno));
    }
    TPartFile(const TPartFile&) = delete;
    TPartFile& operator=(const TPartFile&) = delete;
    // A .part file that was never committed is removed here, so an exception anywhere between
    // construction and Commit leaves only OUT as it was.
    ~TPartFile() {
        if (file_ != nullptr) std::fclose(file_);
        if (!committed_) std::remove(path_.c_str());
    }
    // A short fwrite throws, and unwinding through the destructor then deletes the partial file.
    void Write(const uint8_t* Bytes, size_t Count) {
        if (std::fwrite(Bytes, 1, Count, file_) != Count)
            throw Exception(path_ + ": write failed: " + std::strerror(errno));
    }
    // file_ is cleared before fclose, so the destructor never closes the stream a second time,
    // even when fclose fails; committed_ is set only after the rename succeeds, so any throw here
    // still removes the .part file.
    void Commit() {
        std::FILE* file = file_;
        file_ = nullptr;
        if (std::fclose(file) != 0) throw Exception(path_ + ": write failed: " + std::strerror(errno));
        std::string reason;
        if (!ReplaceFile(path_, final_, reason)) throw Exception(final_ + ": cannot replace: " + reason);
        committed_ = true;
    }

private:
    std::string final_, path_;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};

}  // namespace

// The whole input is held in memory and the output is written only after packing ends; the
// encoder's second progress argument is ignored because the bar already knows the total.
int RunCompress(const TCommandLine& Line, const TConsole& Console) {
    if (Line.Arguments.size() != 2) throw Exception("compress needs IN and OUT");
    const std::vector<uint8_t> input = ReadWholeFile(Line.Arguments[0]);
    TProgressBar bar("compressing", input.size());
    const std::vector<uint8_t> output =
        LzhPack(input.data(), input.size(), [&bar](size_t done, size_t) { bar.Update(done); });
    bar.Finish();
    WriteWholeFile(Line.Arguments[1], output);
    Console.Out << Line.Arguments[0] << ": " << input.size() << " bytes -> " << Line.Arguments[1] << ": "
                << output.size() << " bytes\n";
    return 0;
}

// Decodes a raw stream of known length straight from the file into a .part file beside OUT, which
// is renamed over OUT only when the stream proved long enough.
int RunDecompress(const TCommandLine& Line, const TConsole& Console) {
    if (Line.Arguments.size() != 2) throw Exception("decompress needs IN and OUT");
    const std::optional<std::string> sizeText = Line.Option("size");
    if (!sizeText) throw Exception("decompress needs --size N, the number of bytes to decode");
    // The range stops at INT32_MAX because the decoder takes its total as int32_t.
    const int32_t size = int32_t(ParseCount(*sizeText, "size", 0, std::numeric_limits<int32_t>::max()));
    const std::string& in = Line.Arguments[0];
    const uint64_t inSize = RegularFileSize(in);
    // Refuses before any file is created, by the bound in ArchiveCouldHold: a 10-byte stream
    // allows at most (10 + 2) × 64 = 768 bytes, so --size 1000 fails here.
    if (!ArchiveCouldHold(size_t(inSize), size)) {
        throw Exception(in + ": " + std::to_string(inSize) + " bytes of stream cannot decode to " +
                        std::to_string(size) + " bytes; nothing was written");
    }
    errno = 0;
    // The unique_ptr closes the input on every exit path, including a throw from the decoder.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> input(std::fopen(in.c_str(), "rb"), std::fclose);
    if (!input) throw Exception(in + ": cannot open for reading: " + std::strerror(errno));
    const auto read = [&input, &in](uint8_t* Buffer, size_t Count) {
        const size_t got = std::fread(Buffer, 1, Count, input.get());
        // A short read without ferror is the end of the file and returns fewer bytes, which the
        // decoder counts as reads past the end; only a real read error throws.
        if (got < Count && std::ferror(input.get())) throw Exception(in + ": read failed: " + std::strerror(errno));
        return got;
    };
    // The bytes go to a file beside OUT as they come, and take OUT's name only when the stream
    // turned out complete: a cut stream leaves OUT as it was.
    const std::string& out = Line.Arguments[1];
    // Created after all the checks, so a refused size or an unopenable input leaves no .part file
    // behind.
    TPartFile part(out);
    TProgressBar bar("decoding", uint64_t(size));
    const TDecodeResult decoded = DecodeStreamFrom(
        read, size, [&part](const uint8_t* Bytes, size_t Count) { part.Write(Bytes, Count); },
        [&bar](uint64_t done) { bar.Update(done); });
    bar.Finish();
    // The throw unwinds part, whose destructor deletes the partial output.
    if (decoded.ArchiveEndedEarly()) {
        throw Exception(Line.Arguments[0] + ": the stream ends before " + std::to_string(size) +
                        " bytes are decoded; nothing was written");
    }
    part.Commit();
    Console.Out << in << ": " << inSize << " bytes -> " << out << ": " << size << " bytes\n";
    return 0;
}
