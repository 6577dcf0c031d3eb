/*
 * Names the journal's files in its folder, clears them once a run is settled, and provides the
 * byte comparison and the copying the journal's steps use. Clearing renames Journal.dat to
 * Journal.end before it deletes anything, so kept copies are deleted only after their journal is
 * retired. When that rename fails, everything stays. WriteFileFrom copies and flushes, and on
 * failure reports the error and whether it happened on the writing side.
 */
#include "journal/journal_files.h"

#include <cstring>
#include <vector>

#include "journal/journal_folder.h"
#include "records/journal_checks.h"
#include "rtl/bin_file.h"
#include "rtl/win_handles.h"

namespace {

// Every share mode is granted, so opening does not fail against other handles that write or
// delete, as long as those allow reading.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::vector<std::string> KeptCopies() {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    // The wildcard is only a first filter: directories, reparse points and names that
    // IsKeptCopyName rejects are skipped.
    UniqueFindHandle search(::FindFirstFileA(JoinPath(JournalFolder(), "gws*.tmp").c_str(), &found));
    // A missing folder or no match gives an empty list.
    if (!search) return names;
    do {
        if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
            IsKeptCopyName(found.cFileName))
            names.push_back(found.cFileName);
    } while (::FindNextFileA(search.Get(), &found));
    return names;
}

}  // namespace

std::string JournalPath() { return JoinPath(JournalFolder(), "Journal.dat"); }
std::string JournalStartPath() { return JoinPath(JournalFolder(), "Journal.new"); }
std::string RetiredJournalPath() { return JoinPath(JournalFolder(), "Journal.end"); }

void ClearJournalFiles() noexcept {
    try {
        const std::string journal = JournalPath(), retired = RetiredJournalPath();
        // Only an existing journal is renamed; write-through makes the rename reach the disk
        // before any copy is deleted.
        if (::GetFileAttributesA(journal.c_str()) != INVALID_FILE_ATTRIBUTES &&
            !::MoveFileExA(journal.c_str(), retired.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return;  // the copies stay with their journal
        for (const std::string& name : KeptCopies()) {
            const std::string path = JoinPath(JournalFolder(), name);
            ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileA(path.c_str());
        }
        ::DeleteFileA(JournalStartPath().c_str());
        ::DeleteFileA(retired.c_str());
    } catch (...) {
        // Out of memory: what is left is cleared by the next start.
    }
}

bool AnyKeptCopyLeft() noexcept {
    try {
        return !KeptCopies().empty();
    } catch (...) {
        // A listing that throws counts as a copy left.
        return true;
    }
}

bool SameFileBytes(const std::string& a, const std::string& b) noexcept {
    UniqueFileHandle first(::CreateFileA(a.c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
    UniqueFileHandle second(::CreateFileA(b.c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!first || !second) return false;
    char left[8192], right[8192];
    // Both files are read in equal blocks; differing counts mean differing lengths. Two 10000-byte
    // files give 8192, then 1808, then 0 from each.
    for (;;) {
        DWORD gotLeft = 0, gotRight = 0;
        if (!::ReadFile(first.Get(), left, sizeof left, &gotLeft, nullptr) ||
            !::ReadFile(second.Get(), right, sizeof right, &gotRight, nullptr) || gotLeft != gotRight)
            return false;
        // Both files ended at once, with every block equal so far.
        if (gotLeft == 0) return true;
        if (std::memcmp(left, right, gotLeft) != 0) return false;
    }
}

bool WriteFileFrom(const std::string& source, const std::string& target, DWORD& error, int64_t* size,
                   bool* wrote) noexcept {
    // Cleared first, so every return leaves it defined.
    if (wrote) *wrote = false;
    UniqueFileHandle from(::CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!from) {
        error = ::GetLastError();
        // A source that cannot be opened leaves Wrote false.
        return false;
    }
    // A file made new inherits the security of its folder; one that is there keeps its own.
    UniqueFileHandle to(
        ::CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    // CREATE_ALWAYS empties an existing target; failing to open it counts as the writing side.
    if (!to) {
        error = ::GetLastError();
        if (wrote) *wrote = true;
        return false;
    }
    char buffer[16384];
    int64_t total = 0;
    for (;;) {
        DWORD got = 0, put = 0;
        if (!::ReadFile(from.Get(), buffer, sizeof buffer, &got, nullptr)) {
            error = ::GetLastError();
            // A read failure leaves Wrote false, though the target has already been created or
            // emptied.
            return false;
        }
        if (got == 0) break;
        const BOOL wroteAll = ::WriteFile(to.Get(), buffer, got, &put, nullptr);
        if (!wroteAll || put != got) {
            // A short write says nothing more; the drive is full.
            error = wroteAll ? ERROR_DISK_FULL : ::GetLastError();
            if (wrote) *wrote = true;
            return false;
        }
        total += got;
    }
    // Flushed, so the bytes are on the disk before true is returned; a failed flush counts as the
    // writing side.
    if (!::FlushFileBuffers(to.Get())) {
        error = ::GetLastError();
        if (wrote) *wrote = true;
        return false;
    }
    // Size is set only on success.
    if (size) *size = total;
    return true;
}
