#include "setup/install_record_file.h"

#include <string>

#include "catalog/distribution_format.h"
#include "catalog/install_record.h"
#include "common/globals.h"
#include "common/install_journal.h"
#include "rtl/bin_file.h"
#include "stages/product_split.h"

void WriteInstallRecord() {
    TInstallRecord record;
    record.Folder = DestDir;
    // Sizes and CRCs as the files were written, not read back: a place that was tried and kept a
    // file of someone else's is not ours to list.
    for (const std::string& path : InstalledProductFiles()) {
        if (const TFileCheck* written = WrittenProductFile(path))
            record.Files.push_back({path, written->Size(), written->Crc()});
    }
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
