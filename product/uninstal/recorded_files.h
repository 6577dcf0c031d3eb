// The files the setup program wrote, as its install record lists them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "journal/run_journal.h"  // ErrorReason
#include "records/install_record.h"
#include "removal_report.h"

// Reads the install record of Folder. False (and Problem says why) when it is missing, damaged
// or belongs to another folder: then nothing may be removed.
bool ReadInstallRecord(const std::string& folder, TInstallRecord& record, std::string& problem);
