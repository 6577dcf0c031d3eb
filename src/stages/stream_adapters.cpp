#include "stages/stream_adapters.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "common/config.h"
#include "common/globals.h"
#include "rtl/exception.h"
#include "rtl/install_running.h"
#include "stages/message_pump.h"
#include "stages/progress_meter.h"
#include "stages/read_catalog.h"

std::unique_ptr<uint8_t[]> InBuffer;
std::unique_ptr<uint8_t[]> OutBuffer;
TLzhReadProc UnpackReadProc = nullptr;
TLzhWriteProc UnpackWriteProc = nullptr;

TBinaryFile ArchiveFile;
TBinaryFile MainExeFile;
uint16_t InPos = 1;
int32_t InCount = 0;
uint16_t OutPos = 1;
int32_t OutTotal = 0;
TStreamCheck DecodedStream;
TFileCheck MainExeContents;

namespace {

// How often the archive has reported its end during this decode.
int ArchiveEndReports = 0;

// Fills InBuffer from the archive, keeping the R unread bytes at its front.
void RefillInBuffer() {
    uint8_t* in = InBuffer.get();
    if (int32_t(InPos) > InCount) {
        InCount = int32_t(ArchiveFile.BlockRead(in, AdapterBlockSize));
    } else {
        const int32_t unread = InCount - InPos + 1;
        std::memmove(in, in + InPos - 1, size_t(unread));
        InCount = unread + int32_t(ArchiveFile.BlockRead(in + unread, size_t(AdapterBlockSize - unread)));
    }
}

void NoteArchiveEnd() {
    // The first report can be the decoder's one byte of look-ahead; a second means the decoder
    // is making up data the archive never held.
    if (++ArchiveEndReports > 1) {
        throw EInOutError(IoReadBeyondEnd, "Read beyond end of file: the archive " + Config.ArchiveName +
                                               " ends before the product files are complete");
    }
}

// Writes the held bytes, counting them into the decoded stream's checksum a block at a time.
void WriteHeldBytes() {
    const size_t held = size_t(OutPos) - 1;
    DecodedStream.Add(OutBuffer.get(), held);
    // The split cuts the main executable back to the first entry's offset.
    const int64_t mainExeLength = CatalogHead ? int64_t(CatalogHead->Offset) : int64_t(CatalogTotal);
    const int64_t mainExeRest = std::max<int64_t>(0, mainExeLength - MainExeContents.Size());
    MainExeContents.Add(OutBuffer.get(), size_t(std::min<int64_t>(int64_t(held), mainExeRest)));
    // A full drive raises IoDiskFull with the file's name, whether the write fails or falls short.
    MainExeFile.BlockWrite(OutBuffer.get(), held);
}

}  // namespace

void ResetStreamAdapters() {
    InPos = 1;
    InCount = 0;
    OutPos = 1;
    ArchiveEndReports = 0;
    DecodedStream.Reset();
    MainExeContents = TFileCheck();
}

void ReadArchiveBytes(void* Buffer, uint16_t Count, uint16_t& Actual) {
    if (InstallRunning == 0) {
        Actual = 0;
        return;
    }
    const bool refill = int32_t(InPos) > InCount || int32_t(InPos) + Count > InCount + 1;
    if (refill) {
        RefillInBuffer();
        if (InCount == 0) {
            Actual = 0;
            NoteArchiveEnd();
            return;
        }
        InPos = 1;
    }
    const int32_t valid = std::min<int32_t>(Count, InCount - InPos + 1);
    std::memcpy(Buffer, InBuffer.get() + InPos - 1, size_t(valid));
    InPos = uint16_t(InPos + Count);
    Actual = uint16_t(valid);
    // A block request comes every few thousand decoded bytes: the clock decides, so the dialog
    // answers within the throttle time without an empty queue being polled for every block.
    // Requests for single bytes are served from memory; polling for every one would cost more
    // than the decoding, so they pump on a refill or now and then.
    if (Count > 1) {
        PumpMessagesWhenDue();
    } else {
        PumpMessagesThrottled(refill);
    }
}

void WriteMainExeBytes(const void* Buffer, uint16_t Count, uint16_t& Actual) {
    if (InstallRunning == 0) {
        Actual = 0;
        return;
    }
    if (Count == 0) {
        WriteHeldBytes();
        return;
    }
    if (OutPos > AdapterBlockSize || OutPos + Count > AdapterBlockSize + 1) {
        WriteHeldBytes();
        OutTotal += OutPos - 1;
        OutPos = 1;
        const TMeterPosition at = MeterPosition(OutTotal, CatalogTotal);
        if (at.Percent != LastPercent) {
            DrawProgressMeter(at);
            // A window system may show what was drawn only once the thread looks at its queue;
            // the source's pump waits for its clock.
            PumpMessages();
        }
    }
    std::memcpy(OutBuffer.get() + OutPos - 1, Buffer, Count);
    OutPos = uint16_t(OutPos + Count);
    Actual = Count;
}
