#include "setup/install_record_file.h"

#include <string>

#include "catalog/distribution_format.h"
#include "common/globals.h"
#include "journal/install_journal.h"
#include "records/install_record.h"
#include "rtl/bin_file.h"
#include "stages/product_split.h"

namespace {

TRecordedFile Measure(const std::string& path) {
    TBinaryFile file;
    file.Reset(path, FileModeRead | FileShareDenyWrite);
    TRecordMeasure measure;
    uint8_t buffer[TransferBlockSize];
    while (size_t got = file.BlockRead(buffer, sizeof buffer)) measure.Add(buffer, got);
    file.Close();
    return {path, measure.Size(), measure.Crc()};
}

// The record an earlier installation left in the destination folder; empty when there is none
// that can be read whole.
TInstallRecord EarlierRecord(const std::string& path) {
    TInstallRecord record;
    TBinaryFile file;
    if (!FileExists(path) || file.TryReset(path, FileModeRead | FileShareDenyWrite) != 0) return record;
    // Records are a few kilobytes; anything much larger is not one.
    const int64_t size = file.FileSize();
    if (size <= 0 || size > (int64_t(4) << 20)) return record;
    std::string bytes(static_cast<size_t>(size), '\0');
    file.BlockReadExact(&bytes[0], bytes.size());
    file.Close();
    if (!DecodeInstallRecord(bytes, record).empty()) record = TInstallRecord();
    return record;
}

// A kept file is the user's unless an earlier record lists it with the bytes it still has: then
// it is that installation's file, unchanged, and stays in the record so the uninstaller removes it.
void AddUnchangedKeptFiles(TInstallRecord& record, const TInstallRecord& earlier) {
    for (const std::string& path : KeptProductFiles()) {
        for (const TRecordedFile& listed : earlier.Files) {
            if (!SamePathText(listed.Path, path)) continue;
            const TRecordedFile now = Measure(path);
            if (now.Size == listed.Size && now.Crc == listed.Crc) record.Files.push_back(now);
            break;
        }
    }
}

}  // namespace

void WriteInstallRecord() {
    const std::string path = JoinPath(DestDir, InstallRecordName);
    TInstallRecord record;
    record.Folder = DestDir;
    // Sizes and CRCs as the files were written, not read back: a place that was tried and kept a
    // file of someone else's is not ours to list.
    for (const std::string& written : InstalledProductFiles()) {
        if (const TFileCheck* check = WrittenProductFile(written))
            record.Files.push_back({written, check->Size(), check->Crc()});
    }
    AddUnchangedKeptFiles(record, EarlierRecord(path));
    // A shortcut the shell could not save is not there to be removed later.
    record.Shortcut = InstalledShortcut();
    if (!record.Shortcut.empty() && !FileExists(record.Shortcut)) record.Shortcut.clear();
    const std::string text = EncodeInstallRecord(record);

    JournalFileWrite(path, TWriteKind::Temporary);
    TBinaryFile file;
    file.Rewrite(path, FileModeReadWrite | FileShareDenyWrite);
    file.BlockWrite(text.data(), text.size());
    // On the disk before the commit point that it is.
    file.Flush();
    file.Close();
}
