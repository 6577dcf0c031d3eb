// The extraction stage: decodes the archive into the main executable with the bar following
// the bytes written, deletes the archive, splits the product's files out of the decoded stream
// and cuts the main executable back to its own length.
#include <string>

#include "common/config.h"
#include "common/globals.h"
#include "common/install_log.h"
#include "common/run_mode.h"
#include "journal/install_journal.h"
#include "lzh/lzh_block_unpack.h"
#include "rtl/bin_file.h"
#include "rtl/callback_guard.h"
#include "rtl/install_running.h"
#include "stages/integrity_checks.h"
#include "stages/product_split.h"
#include "stages/progress_meter.h"
#include "stages/read_catalog.h"
#include "stages/stage_dialog.h"
#include "stages/stages.h"
#include "stages/stream_adapters.h"

namespace {

// Closes the adapters' files on every way out of the decode, an error included.
class AdapterFilesScope {
public:
    AdapterFilesScope() = default;
    AdapterFilesScope(const AdapterFilesScope&) = delete;
    AdapterFilesScope& operator=(const AdapterFilesScope&) = delete;
    ~AdapterFilesScope() {
        ArchiveFile = TBinaryFile();
        MainExeFile = TBinaryFile();
    }
};

// Creates the main executable, or opens an existing one that cannot be recreated (write only,
// shared) without truncating it. False when neither works. An earlier installation's main
// executable is kept aside first, for the way back. Gives the system's error code, 0 when open.
DWORD OpenMainExe(const std::string& path) {
    JournalFileWrite(path, TWriteKind::ProductFile);
    const DWORD error = MainExeFile.TryRewrite(path, FileModeReadWrite | FileShareCompat);
    if (error == 0 || MainExeFile.TryReset(path, FileModeWrite | FileShareDenyNone) == 0) return 0;
    return error;
}

// Decodes the archive into the main executable and deletes the archive, cancelled or not.
// False when the main executable could not be opened.
bool DecodeArchive() {
    AdapterFilesScope files;
    const std::string archive = JoinPath(DestDir, Config.ArchiveName);
    // The archive first: when it cannot be opened the setup ends with nothing new written.
    ArchiveFile.Reset(archive, FileModeRead | FileShareCompat);
    const std::string mainExe = JoinPath(DestDir, Config.MainExeName);
    if (const DWORD error = OpenMainExe(mainExe)) {
        ArchiveFile.Close();
        // A run with switches says which file stopped it (the product, started meanwhile, say).
        if (Options.AnyArgument) RaiseFileError(static_cast<int>(error), mainExe);
        return false;
    }
    ResetStreamAdapters();
    // Whole blocks both ways: one archive read and one message pump per request, one disk
    // write and at most one bar redraw per block handed over.
    LzhUnpackBlocks(CatalogTotal, UnpackReadProc, AdapterBlockSize, UnpackWriteProc, AdapterBlockSize);
    if (InstallRunning) {
        uint16_t unused = 0;
        UnpackWriteProc(OutBuffer.get(), 0, unused);
    }
    ArchiveFile.Close();
    ::DeleteFileA(archive.c_str());
    MainExeFile.Close();
    return true;
}

void ExtractProduct(HWND dialog) {
    MeterScope meter(dialog);
    if (!DecodeArchive()) {
        InstallRunning = 0;
        return;
    }
    if (!InstallRunning) return;
    DecodedStream.Verify();
    LogLine("Archive decoded: " + std::to_string(CatalogTotal) + " bytes" +
            (!CatalogChecks               ? ", no checksum recorded"
             : CatalogChecks->HasSha256() ? ", SHA-256 matches the checksum block"
                                          : ", CRC-32 matches the checksum block"));
    SplitProduct();
    ReleaseCatalog();
}

}  // namespace

INT_PTR CALLBACK ProgressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    return GuardDialogProc(dialog, [&] { return HandleStageMessage(dialog, message, wParam, ExtractProduct); });
}
