// Windows cannot delete a running program's file, nor a folder that holds one. So the
// uninstaller started from the product folder copies itself to the temporary folder, starts
// that copy with the product folder, and waits for it, so that whoever started the uninstaller
// can wait for the removal to be done. The copy renames the waiting original out of the folder
// (a running program's file can be renamed, not deleted), removes everything else and ends with
// the exit code that the original then passes on.
#pragma once

#include <windows.h>

#include <string>

#include "journal/machine_places.h"  // TemporaryFolder
#include "rtl/win_handles.h"

// The started copy: its process and its file.
struct TTemporaryCopy {
    UniqueHandle Process;
    std::string File;
};

// How a run meets the user: Quiet (/SILENT, /VERYSILENT) asks nothing and shows no box; NoBoxes
// (/SUPPRESSMSGBOXES) shows no box but still asks its question. Without a box a message goes to
// standard error.
struct TQuietness {
    bool Quiet = false;
    bool NoBoxes = false;
};

// Starts the temporary copy for Folder, as quiet as this run, with this process's standard output
// and error. An empty Process when it could not be started (nothing to clean up then: a copy that
// did not start is deleted again).
TTemporaryCopy HandOverToTemporaryCopy(const std::string& folder, TQuietness quietness);

// Deletes the copies (and moved-out originals) that earlier removals left in the temporary folder:
// each is listed for deletion when Windows restarts, but a removal that was stopped (a crash, a
// kill) leaves it there until then.
void RemoveStaleTemporaryCopies();

// Waits for the copy to end, deletes its file (no longer running, it can go now; it has also
// listed itself for deletion at the next start of Windows, should this process not get so far)
// and returns its exit code.
DWORD WaitForCopy(const TTemporaryCopy& copy);

// The arguments the temporary copy gets: "/remove HANDLE [/SILENT] [/SUPPRESSMSGBOXES] FOLDER",
// the folder last and verbatim so that no quoting rule can change it.
struct THandOverArguments {
    HANDLE Original = nullptr;  // the waiting uninstaller's process, inherited
    TQuietness Quietness;
    std::string Folder;
};
// Reads them from the command line; false when it holds no hand-over.
bool ParseHandOver(const char* commandLine, THandOverArguments& arguments);

// The switches of a run started by the user or a deployment tool, as Setup takes them (any
// case): "/SILENT" or "/VERYSILENT" make it quiet, "/SUPPRESSMSGBOXES" shows no box; any other
// word is Unknown.
struct TSwitches {
    TQuietness Quietness;
    std::string Unknown;  // the first word that is no switch of ours
};
TSwitches ParseSwitches(const char* commandLine);
