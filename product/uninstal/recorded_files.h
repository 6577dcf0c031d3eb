// The files the setup program wrote, as its install record lists them.
#pragma once

#include <string>
#include <vector>

#include "catalog/install_record.h"
#include "removal_report.h"

// Reads the install record of Folder. False (and Problem says why) when it is missing, damaged
// or belongs to another folder: then nothing may be removed.
bool ReadInstallRecord(const std::string& folder, TInstallRecord& record, std::string& problem);

// What became of one recorded file.
enum class TFileOutcome { Removed, Absent, Changed, Failed };

// Removes the recorded file when its bytes are still the recorded ones. A changed file is kept
// and noted in Report.NotRemoved; one that cannot be removed is noted in Report.Blocking with
// the reason.
TFileOutcome RemoveRecordedFile(const TRecordedFile& file, TRemovalReport& report);

// The same for the uninstaller the user started, whose process is still running (it waits for
// the hand-over copy): a running program's file cannot be deleted, but it can be renamed. So it
// is moved to the first of Asides that takes it (a name on the same drive) and that name is
// deleted when Windows restarts.
TFileOutcome RemoveRunningRecordedFile(const TRecordedFile& file, const std::vector<std::string>& asides,
                                       TRemovalReport& report);
