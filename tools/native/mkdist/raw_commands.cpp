// mkdist compress / decompress: the codec on raw streams, without catalogue or volumes.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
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
    explicit TPartFile(std::string Final) : final_(std::move(Final)), path_(final_ + ".part") {
        errno = 0;
        file_ = std::fopen(path_.c_str(), "wb");
        if (file_ == nullptr) throw Exception(path_ + ": cannot create: " + std::strerror(errno));
    }
    TPartFile(const TPartFile&) = delete;
    TPartFile& operator=(const TPartFile&) = delete;
    ~TPartFile() {
        if (file_ != nullptr) std::fclose(file_);
        if (!committed_) std::remove(path_.c_str());
    }
    void Write(const uint8_t* Bytes, size_t Count) {
        if (std::fwrite(Bytes, 1, Count, file_) != Count) throw Exception(path_ + ": write failed: " + std::strerror(errno));
    }
    void Commit() {
        std::FILE* file = file_;
        file_ = nullptr;
        if (std::fclose(file) != 0) throw Exception(path_ + ": write failed: " + std::strerror(errno));
        if (std::rename(path_.c_str(), final_.c_str()) != 0) {
            throw Exception(final_ + ": cannot replace: " + std::strerror(errno));
        }
        committed_ = true;
    }

private:
    std::string final_, path_;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};

}  // namespace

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

int RunDecompress(const TCommandLine& Line, const TConsole& Console) {
    if (Line.Arguments.size() != 2) throw Exception("decompress needs IN and OUT");
    const std::optional<std::string> sizeText = Line.Option("size");
    if (!sizeText) throw Exception("decompress needs --size N, the number of bytes to decode");
    const int32_t size = int32_t(ParseCount(*sizeText, "size", 0, std::numeric_limits<int32_t>::max()));
    const std::vector<uint8_t> input = ReadWholeFile(Line.Arguments[0]);
    if (!ArchiveCouldHold(input.size(), size)) {
        throw Exception(Line.Arguments[0] + ": " + std::to_string(input.size()) + " bytes of stream cannot decode to " +
                        std::to_string(size) + " bytes; nothing was written");
    }
    // The bytes go to a file beside OUT as they come, and take OUT's name only when the stream
    // turned out complete: a cut stream leaves OUT as it was.
    const std::string& out = Line.Arguments[1];
    TPartFile part(out);
    TProgressBar bar("decoding", uint64_t(size));
    const TDecodeResult decoded =
        DecodeStreamTo(input.data(), input.size(), size, [&part](const uint8_t* Bytes, size_t Count) { part.Write(Bytes, Count); },
                       [&bar](uint64_t done) { bar.Update(done); });
    bar.Finish();
    if (decoded.ArchiveEndedEarly()) {
        throw Exception(Line.Arguments[0] + ": the stream ends before " + std::to_string(size) +
                        " bytes are decoded; nothing was written");
    }
    part.Commit();
    Console.Out << Line.Arguments[0] << ": " << input.size() << " bytes -> " << out << ": " << size << " bytes\n";
    return 0;
}
