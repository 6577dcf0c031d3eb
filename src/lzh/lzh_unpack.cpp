#include "lzh/lzh_unpack.h"

#include "lzh/lzh_block_unpack.h"

// One byte per request and per hand-over: the block decoder then asks and hands over exactly
// when a byte-at-a-time decoder does.
void LzhUnpack(int32_t TotalBytes, TLzhReadProc Source, TLzhWriteProc Sink) {
    LzhUnpackBlocks(TotalBytes, Source, 1, Sink, 1);
}
