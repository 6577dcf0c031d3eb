// Packs arbitrary bytes and unpacks the result: the output must be exactly the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lzh/lzh_decoder.h"
#include "lzh/lzh_encoder.h"
#include "rtl/install_running.h"

namespace {

// Packed, PackedPos and Output are shared between the entry point and the two callbacks, and the
// entry point resets all three for each input before LzhUnpack is called.
const std::vector<uint8_t>* Packed;
size_t PackedPos;
std::vector<uint8_t> Output;

// Hands out at most one packed byte per call and ignores the requested count; once the packed
// bytes are used up, it reports zero bytes read.
void PackedSource(void* Buffer, uint16_t, uint16_t& Actual) {
    if (PackedPos >= Packed->size()) {
        Actual = 0;
        return;
    }
    *static_cast<uint8_t*>(Buffer) = (*Packed)[PackedPos++];
    Actual = 1;
}

// Appends every byte it is given and reports all of them as written.
void OutputSink(const void* Buffer, uint16_t Count, uint16_t& Actual) {
    const uint8_t* bytes = static_cast<const uint8_t*>(Buffer);
    Output.insert(Output.end(), bytes, bytes + Count);
    Actual = Count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::vector<uint8_t> packed = LzhPack(Data, Size);
    Packed = &packed;
    PackedPos = 0;
    Output.clear();
    InstallRunning = 1;
    LzhUnpack(static_cast<int32_t>(Size), PackedSource, OutputSink);
    // The length is checked first, so memcmp never reads past the end of Output.
    if (Output.size() != Size) std::abort();
    if (Size > 0 && std::memcmp(Output.data(), Data, Size) != 0) std::abort();
    return 0;
}
