// The straightforward decoder, kept beside the fast one as the yardstick of the tests, fuzzers
// and benchmarks: every bit through LzhReadBit, one source call per byte, one sink call per byte,
// the window as a ring. Not linked into any program.
#pragma once

#include <cstdint>

#include "lzh/lzh_unpack.h"

// LzhUnpack's contract, carried out the plain way.
void LzhReferenceUnpack(int32_t TotalBytes, TLzhReadProc Source, TLzhWriteProc Sink);
