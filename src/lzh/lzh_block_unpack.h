// The unpack operation with block traffic: the same decoded bytes as LzhUnpack, but the source
// is asked for up to ReadSize bytes at a time and the sink is handed WriteSize bytes at a time.
#pragma once

#include <cstdint>

#include "lzh/lzh_unpack.h"

// What one block unpack did with its source.
struct TLzhUnpackTally {
    // Bytes a one-byte-at-a-time reader would have asked the source for: the bytes up to the one
    // holding the last bit used, and one more.
    uint64_t BytesAsked = 0;
    // Requests that delivered nothing (or reported more than was asked for): each one stood for
    // one zero byte.
    uint64_t EmptyRequests = 0;
};

// Decodes until at least TotalBytes bytes went to Sink or InstallRunning is 0 (read before every
// token, as LzhUnpack does).
//
// Source is called with Count = ReadSize (1..65535); it stores up to Count bytes and sets Actual.
// A request is made only at the moment a one-byte reader would ask for the first of those bytes,
// so the source is never asked while the decoder still holds a byte it has not used beyond the
// one of look-ahead. Actual 0, or any value above Count, stands for one zero byte, and the next
// need for input asks again.
//
// Sink is called with exactly WriteSize bytes (1..65535) each time, in output order, and once at
// the end with the rest (1..WriteSize - 1 bytes) when there is any, so it sees the same bytes as
// LzhUnpack's sink, a final match's overshoot included. Actual is not looked at.
//
// Tables and errors as LzhUnpack: obtained at entry, released on every way out; ElzhException
// when they cannot be had; an exception from Source or Sink goes on after the release.
TLzhUnpackTally LzhUnpackBlocks(int32_t TotalBytes, TLzhReadProc Source, uint16_t ReadSize, TLzhWriteProc Sink,
                                uint16_t WriteSize);
