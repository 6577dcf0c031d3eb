// The volume assembly stage: joins the distribution's volumes into the archive in the
// destination folder, asking for each further disk, with the percentage bar and a live Cancel.
#include <string>

#include "catalog/distribution_format.h"
#include "common/config.h"
#include "common/globals.h"
#include "common/install_log.h"
#include "journal/install_journal.h"
#include "rtl/bin_file.h"
#include "rtl/callback_guard.h"
#include "rtl/install_running.h"
#include "rtl/win_handles.h"
#include "stages/disk_prompt.h"
#include "stages/integrity_checks.h"
#include "stages/message_pump.h"
#include "stages/progress_meter.h"
#include "stages/read_catalog.h"
#include "stages/stage_dialog.h"
#include "stages/stages.h"

namespace {

constexpr size_t CopyBlockSize = TransferBlockSize;

// The first volume draws whenever the picture changes: its first block, and each block that
// moves the figure or the bar's boundary (a block that moves neither would paint the same
// picture again, and under Wine a draw costs more than copying the block). Later volumes draw
// only when the figure changes and is not above 100 (the bar's 100 % is a fixed byte count,
// not the volumes' real size).
enum class TDrawRule { WhenPictureChanges, WhenFigureChangesUpTo100 };

struct TAssembly {
    HWND Dialog;
    TBinaryFile Archive;
    int32_t Copied = 0;          // bytes appended over all volumes
    int32_t DrawnBoundary = -1;  // the boundary of the last draw; none yet
};

void LogCatalog() {
    if (!InstallLogOpen()) return;
    int files = 0;
    for (const TCatalogEntry* entry = CatalogHead.get(); entry; entry = entry->Next.get()) ++files;
    LogLine("Catalogue read: " + std::to_string(files) + " files besides the main executable, " +
            std::to_string(CatalogTotal) + " bytes decoded, " +
            (!CatalogChecks               ? "no checksum block: the volumes are not authenticated"
             : CatalogChecks->HasSha256() ? "checksum block present, with SHA-256 digests"
                                          : "checksum block present, CRC-32 only: the volumes are not authenticated"));
}

// Files beside Setup.exe named like volumes past the distribution's count: never opened, only
// said, as mkdist verify and unpack say them.
void LogUnusedVolumes(int copied) {
    WIN32_FIND_DATAA found{};
    const std::string pattern = JoinPath(SourceDir, std::string(VolumeBaseName()) + ".???");
    const UniqueFindHandle search(::FindFirstFileA(pattern.c_str(), &found));
    if (!search) return;
    do {
        const std::string name = found.cFileName;
        const size_t dot = name.find('.');
        if (dot != std::string(VolumeBaseName()).size() || name.size() != dot + 4 ||
            (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            continue;
        int number = 0;
        for (size_t i = dot + 1; i < name.size() && number >= 0; ++i)
            number = name[i] >= '0' && name[i] <= '9' ? number * 10 + (name[i] - '0') : -1;
        if (number > copied) {
            LogLine("Volume " + std::to_string(number) + " not read: " + JoinPath(SourceDir, name) +
                    " is not part of this distribution, which has " + std::to_string(copied) + " volume(s)");
        }
    } while (::FindNextFileA(search.Get(), &found));
}

TBinaryFile OpenVolume(const std::string& path) {
    TBinaryFile volume;
    volume.Reset(path, FileModeRead | FileShareDenyWrite);
    return volume;
}

// Appends the volume to the archive block by block until its end or a cancel, closes it, and
// tells whether what was copied is the volume the distribution was packed with.
bool CopyVolume(TAssembly& work, int disk, TBinaryFile& volume, TDrawRule rule) {
    TVolumeCheck check(disk);
    uint8_t buffer[CopyBlockSize];
    // The volume is open deny-write, so its length cannot change while it is copied: it is asked
    // for once, not before every block (under Wine each such question is several system calls).
    int64_t left = volume.FileSize();
    while (left > 0 && InstallRunning) {
        const size_t got = volume.BlockRead(buffer, sizeof buffer);
        if (got == 0) break;  // shorter than its length said: the check below refuses it
        left -= int64_t(got);
        work.Archive.BlockWrite(buffer, got);
        check.Add(buffer, got);
        work.Copied += static_cast<int32_t>(got);
        const TMeterPosition at = MeterPosition(work.Copied, Config.AssemblyTotalBytes);
        const bool figureChanged = at.Percent != LastPercent;
        if (rule == TDrawRule::WhenPictureChanges ? figureChanged || at.Boundary != work.DrawnBoundary
                                                  : figureChanged && at.Percent <= 100) {
            DrawProgressMeter(at);
            work.DrawnBoundary = at.Boundary;
            // A window system may show what was drawn only once the thread looks at its queue.
            PumpMessages();
        } else {
            // Cancel and the dialog's painting are answered within the pump's throttle time.
            PumpMessagesWhenDue();
        }
    }
    volume.Close();
    // A cancelled copy is thrown away by the abort path; there is nothing to judge.
    if (!InstallRunning) {
        LogLine("Volume " + std::to_string(disk) + " " + volume.Path() + ": cancelled after " + check.Describe());
        return true;
    }
    LogLine("Volume " + std::to_string(disk) + " read: " + volume.Path() + ", " + check.Describe());
    return check.Matches();
}

// Disk 2, 3 or 4: asks for it while its volume is missing and copies it. A volume that turns
// out not to be the packed one is taken back out of the archive and the disk is asked for again.
void AddFurtherVolume(TAssembly& work, int disk) {
    const std::string prompt = Config.DiskPrompt + std::to_string(disk);
    Config.VolumeName = ChangeFileExt(Config.VolumeName, VolumeExtension(disk));
    const std::string path = JoinPath(SourceDir, Config.VolumeName);
    bool refused = false;
    for (;;) {
        WaitForDisk(work.Dialog, prompt, path, refused);
        if (!InstallRunning) return;
        const int64_t start = work.Archive.FilePos();
        const int32_t copiedBefore = work.Copied;
        TBinaryFile volume = OpenVolume(path);
        if (CopyVolume(work, disk, volume, TDrawRule::WhenFigureChangesUpTo100)) return;
        work.Archive.Seek(start);
        work.Archive.Truncate();
        work.Copied = copiedBefore;
        ShowWrongDisk(work.Dialog);
        refused = true;
    }
}

void AssembleArchive(HWND dialog) {
    MeterScope meter(dialog);
    ReadCatalog();
    LogCatalog();
    LogUnusedVolumes(VolumesCopiedFor(Config.DiskCount));
    TBinaryFile firstVolume = OpenVolume(JoinPath(SourceDir, Config.VolumeName));
    TAssembly work{dialog, {}, 0, -1};
    const std::string archive = JoinPath(DestDir, Config.ArchiveName);
    JournalFileWrite(archive, TWriteKind::Temporary);
    work.Archive.Rewrite(archive, FileModeReadWrite | FileShareDenyWrite);
    // There is no question for disk 1: a first volume that is not the packed one ends the setup.
    if (!CopyVolume(work, 1, firstVolume, TDrawRule::WhenPictureChanges)) RaiseDamagedVolume(Config.VolumeName);
    for (int disk = 2; disk <= VolumesCopiedFor(Config.DiskCount) && InstallRunning; ++disk) {
        AddFurtherVolume(work, disk);
    }
    work.Archive.Close();
}

}  // namespace

INT_PTR CALLBACK IProgressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    return GuardDialogProc(dialog, [&] { return HandleStageMessage(dialog, message, wParam, AssembleArchive); });
}
