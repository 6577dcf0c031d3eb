#include "volume_decoder.h"

#include <memory>

#include "checksums/crc32.h"
#include "file_access.h"
#include "stream_decoder.h"

TVolumeDecodeResult DecodeVolumes(const std::vector<std::string>& Paths, int32_t Total, const TDecodedSink& Sink,
                                  const TDecodedProgress& Progress) {
    // The volumes one after the other, read straight into the decoder's blocks.
    size_t nextVolume = 0;
    std::unique_ptr<TFileReader> volume;
    const TDecodeInput input = [&](uint8_t* Buffer, size_t Count) {
        size_t given = 0;
        while (given < Count) {
            if (!volume) {
                if (nextVolume >= Paths.size()) break;
                volume = std::make_unique<TFileReader>(Paths[nextVolume++]);
            }
            const size_t got = volume->Read(Buffer + given, Count - given);
            if (got == 0) volume.reset();
            given += got;
        }
        return given;
    };
    TVolumeDecodeResult result;
    TSha256 sha256;
    const TDecodeOutput output = [&](const uint8_t* Bytes, size_t Count) {
        result.Crc = Crc32(Bytes, Count, result.Crc);
        sha256.Update(Bytes, Count);
        Sink(Bytes, Count);
        result.Produced += Count;
    };
    result.ReadsPastEnd = DecodeStreamFrom(input, Total, output, Progress).ReadsPastEnd;
    result.Sha256 = sha256.Finish();
    return result;
}
