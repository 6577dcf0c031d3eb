#include "setup/install_record_file.h"

#include <string>

#include "catalog/crc32.h"
#include "catalog/distribution_format.h"
#include "catalog/install_record.h"
#include "common/globals.h"
#include "common/install_journal.h"
#include "rtl/bin_file.h"

namespace {

TRecordedFile Measure(const std::string& path) {
    TBinaryFile file;
    file.Reset(path, FileModeRead | FileShareDenyWrite);
    TRecordedFile recorded{path, 0, 0};
    uint8_t buffer[TransferBlockSize];
    while (size_t got = file.BlockRead(buffer, sizeof buffer)) {
        recorded.Crc = Crc32(buffer, got, recorded.Crc);
        recorded.Size += static_cast<int64_t>(got);
    }
    file.Close();
    return recorded;
}

}  // namespace

void WriteInstallRecord() {
    TInstallRecord record;
    record.Folder = DestDir;
    for (const std::string& path : InstalledProductFiles()) record.Files.push_back(Measure(path));
    // A shortcut the shell could not save is not there to be removed later.
    record.Shortcut = InstalledShortcut();
    if (!record.Shortcut.empty() && !FileExists(record.Shortcut)) record.Shortcut.clear();
    const std::string text = EncodeInstallRecord(record);

    const std::string path = JoinPath(DestDir, InstallRecordName);
    JournalFileWrite(path, TWriteKind::Temporary);
    TBinaryFile file;
    file.Rewrite(path, FileModeReadWrite | FileShareDenyWrite);
    file.BlockWrite(text.data(), text.size());
    file.Close();
}
