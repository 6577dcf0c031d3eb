// The byte source and byte sink between the decoder and the files of the extraction stage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "lzh/lzh_unpack.h"

#include "rtl/bin_file.h"
#include "stages/integrity_checks.h"

// Refill size and flush size of the two buffers.
constexpr uint16_t AdapterBlockSize = 2048;

// Size of each of the two buffers; AdapterBlockSize bytes of each are used. The driver makes
// them at start-up and frees them at the end of the run.
constexpr size_t AdapterBufferSize = 2064;
extern std::unique_ptr<uint8_t[]> InBuffer;
extern std::unique_ptr<uint8_t[]> OutBuffer;

// The source and sink the extraction stage hands the decoder: ReadArchiveBytes and
// WriteMainExeBytes, set by the driver at start-up.
extern TLzhReadProc UnpackReadProc;
extern TLzhWriteProc UnpackWriteProc;

// The archive, open for reading, and the main executable, open for writing, while the
// extraction stage decodes. The stage opens and closes them.
extern TBinaryFile ArchiveFile;
extern TBinaryFile MainExeFile;

// 1-based positions in InBuffer and OutBuffer, as the buffers' layout is described.
extern uint16_t InPos;    // next unread byte
extern int32_t InCount;   // valid bytes, positions 1..InCount
extern uint16_t OutPos;   // next free byte; OutPos - 1 bytes are held
extern int32_t OutTotal;  // bytes written to the main executable by the block writes
// The decoded stream as the sink took it, for the check against the packed stream.
extern TStreamCheck DecodedStream;
// The main executable's own bytes (the stream's front, up to the first entry) as they were
// written, for the install record.
extern TFileCheck MainExeContents;

// Empties both buffers before a decode.
void ResetStreamAdapters();

// Both take any Count from 1 to AdapterBlockSize; the extraction stage has the decoder ask for
// and hand over whole blocks.
// Serves the decoder from the archive through InBuffer, letting the message queue run.
// Raises EInOutError when the archive cannot be read, or when it has ended and the decoder
// asks again (the decoder reads at most one byte past the data it uses).
void ReadArchiveBytes(void* Buffer, uint16_t Count, uint16_t& Actual);
// Gathers decoded bytes in OutBuffer and writes them to the main executable in blocks,
// moving the bar after each block. Count 0 writes what is held. A failed or short write raises.
void WriteMainExeBytes(const void* Buffer, uint16_t Count, uint16_t& Actual);
