// The files in the journal's folder and the file operations the journal's steps share.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// "Journal.dat": the journal of the run under way or stopped.
std::string JournalPath();
// "Journal.new": a journal being made; it becomes Journal.dat once whole.
std::string JournalStartPath();
// "Journal.end": a journal whose run was put right; its kept copies are being deleted.
std::string RetiredJournalPath();

// Ends the journal on the disk: it is retired first (so a start that finds kept copies beside a
// retired journal knows they may go), then the kept copies and the retired journal are deleted.
// The folder and the run's lock stay.
void ClearJournalFiles() noexcept;
// The names of the kept copies in the journal's folder.
bool AnyKeptCopyLeft() noexcept;

// Whether both files exist and hold the same bytes.
bool SameFileBytes(const std::string& a, const std::string& b) noexcept;
// Writes the bytes of Source into Target (created, or emptied and written), flushed. False with
// Error set when it could not; Wrote tells whether the failure was on the writing side. Size gets
// the number of bytes.
bool WriteFileFrom(const std::string& source, const std::string& target, DWORD& error, int64_t* size = nullptr,
                   bool* wrote = nullptr) noexcept;
