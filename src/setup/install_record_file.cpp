#include "setup/install_record_file.h"

#include <string>

#include "catalog/distribution_format.h"
#include "common/globals.h"
#include "journal/install_journal.h"
#include "journal/installed_product.h"
#include "records/install_record.h"
#include "rtl/bin_file.h"
#include "rtl/path_text.h"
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
// that can be read whole, or when it is another folder's.
TInstallRecord EarlierRecord() {
    TInstallRecord record;
    std::string problem;
    if (!ReadInstallRecord(DestDir, record, problem)) record = TInstallRecord();
    return record;
}

bool Listed(const TInstallRecord& record, const std::string& path) {
    for (const TRecordedFile& file : record.Files)
        if (SamePathText(file.Path, path)) return true;
    return false;
}

// The earlier installation's files that stay its own: a file this run kept (a library the user
// may have changed), or one the new distribution no longer has, is listed again when it still has
// the bytes the earlier record gives it, so the uninstaller removes it later. One changed since is
// the user's, and stays unlisted. Only the places the setup program writes count.
void AddUnchangedEarlierFiles(TInstallRecord& record, const TInstallRecord& earlier) {
    for (const TRecordedFile& listed : earlier.Files) {
        if (Listed(record, listed.Path) || SamePathText(listed.Path, JoinPath(DestDir, InstallRecordName))) continue;
        if (!InPlaceOfTheProduct(listed.Path, DestDir)) continue;
        // A device name would be no file of ours to measure.
        if (!FileNameProblem(ExtractFileName(listed.Path)).empty() || !FileExists(listed.Path)) continue;
        const TRecordedFile now = Measure(listed.Path);
        if (now.Size == listed.Size && now.Crc == listed.Crc) record.Files.push_back(now);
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
    AddUnchangedEarlierFiles(record, EarlierRecord());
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
