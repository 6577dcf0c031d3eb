#include "stages/product_split.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "catalog/distribution_format.h"
#include "common/config.h"
#include "common/globals.h"
#include "common/install_log.h"
#include "journal/install_journal.h"
#include "rtl/bin_file.h"
#include "stages/read_catalog.h"
#include "stages/stream_adapters.h"

namespace {

constexpr int32_t CopyBlockSize = int32_t(TransferBlockSize);

// The files written, each measured as its bytes went out. A catalogue holds at most 255 entries,
// so a list searched from the front does (and keeps a tree's code out of the setup program).
std::vector<std::pair<std::string, TFileCheck>> WrittenFiles;
std::vector<std::string> KeptFiles;

// Copies Size bytes from the source's current position in blocks of 2048, the last block
// holding the rest (1 to 2048 bytes; none for an empty file), and measures what was written.
TFileCheck CopyRange(TBinaryFile& source, TBinaryFile& target, int32_t size) {
    TFileCheck written;
    uint8_t buffer[CopyBlockSize];
    int32_t done = 0;
    while (done + CopyBlockSize < size) {
        source.BlockReadExact(buffer, CopyBlockSize);
        target.BlockWrite(buffer, CopyBlockSize);
        written.Add(buffer, CopyBlockSize);
        done += CopyBlockSize;
    }
    const size_t rest = size_t(size - done);
    source.BlockReadExact(buffer, rest);
    target.BlockWrite(buffer, rest);
    written.Add(buffer, rest);
    return written;
}

// Creates one place of the entry's file, its earlier bytes kept for the way back. Returns the
// system's error code, 0 when the file is open.
DWORD TryCreate(TBinaryFile& target, const std::string& path) {
    JournalFileWrite(path, TWriteKind::ProductFile);
    return target.TryRewrite(path, FileModeReadWrite | FileShareDenyWrite);
}

// Where the entry's file goes first: the Windows help folder for help files, else the destination.
std::string FirstPlace(const std::string& name, TEntryPlacement placement) {
    return placement == TEntryPlacement::HelpFolder ? JoinPath(JoinPath(WindowsDir, HelpFolderName), name)
                                                    : JoinPath(DestDir, name);
}

// Creates the entry's file where its extension says, or in the destination folder when that
// place cannot take it. When neither can, the installation stops with the error report, which
// names the file: a product with a file missing must never be called installed.

void CreateTarget(TBinaryFile& target, const std::string& name, TEntryPlacement placement) {
    const std::string inDest = JoinPath(DestDir, name);
    if (TryCreate(target, FirstPlace(name, placement)) == 0) return;
    // A failure is tried once more in the destination folder: for most entries the same place again,
    // which gets past a file that was only held for a moment.
    const DWORD error = TryCreate(target, inDest);
    if (error == 0) return;
    const DWORD attributes = ::GetFileAttributesA(inDest.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        RaiseFileError(static_cast<int>(error), inDest + "\nA folder of that name stands in the file's place.");
    RaiseFileError(static_cast<int>(error), inDest);
}

void NoteWritten(const std::string& path, const TFileCheck& written) {
    for (auto& [writtenPath, check] : WrittenFiles) {
        if (writtenPath == path) {
            check = written;
            return;
        }
    }
    WrittenFiles.emplace_back(path, written);
}

}  // namespace

const TFileCheck* WrittenProductFile(const std::string& path) {
    for (const auto& [writtenPath, check] : WrittenFiles)
        if (writtenPath == path) return &check;
    return nullptr;
}

const std::vector<std::string>& KeptProductFiles() { return KeptFiles; }

void SplitProduct() {
    WrittenFiles.clear();
    KeptFiles.clear();
    TBinaryFile mainExe;
    mainExe.Reset(JoinPath(DestDir, Config.MainExeName), FileModeReadWrite | FileShareDenyWrite);
    // Libraries and documents the user already has are kept. The places of all the others are
    // journalled before the first is written, together: one flush instead of one per file.
    std::vector<uint8_t> kept;  // one flag per entry
    std::vector<std::string> places;
    for (const TCatalogEntry* entry = CatalogHead.get(); entry; entry = entry->Next.get()) {
        const TEntryPlacement placement = PlacementOf(entry->Name);
        kept.push_back(placement == TEntryPlacement::KeptIfPresent && FileExists(JoinPath(DestDir, entry->Name)));
        if (!kept.back()) places.push_back(FirstPlace(entry->Name, placement));
    }
    JournalFileWrites(places, TWriteKind::ProductFile);
    size_t index = 0;
    for (const TCatalogEntry* entry = CatalogHead.get(); entry; entry = entry->Next.get(), ++index) {
        mainExe.Seek(entry->Offset);
        const TEntryPlacement placement = PlacementOf(entry->Name);
        if (kept[index]) {
            KeptFiles.push_back(JoinPath(DestDir, entry->Name));
            LogLine("File kept: " + KeptFiles.back() + " was there before and is not replaced");
            continue;
        }
        TBinaryFile target;
        CreateTarget(target, entry->Name, placement);
        const TFileCheck written = CopyRange(mainExe, target, entry->Size);
        // Every file is on the disk before the installation's commit point.
        target.Flush();
        target.Close();
        NoteWritten(target.Path(), written);
        LogLine("File written: " + target.Path() + " (" + std::to_string(entry->Size) + " bytes)");
    }
    mainExe.Seek(CatalogHead->Offset);
    mainExe.Truncate();
    mainExe.Flush();
    mainExe.Close();
    // Its bytes were measured as the decode wrote them.
    NoteWritten(mainExe.Path(), MainExeContents);
    LogLine("File written: " + mainExe.Path() + " (" + std::to_string(CatalogHead->Offset) + " bytes)");
}
