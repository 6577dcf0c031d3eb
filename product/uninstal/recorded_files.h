// The files the setup program wrote, as its install record lists them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "journal/installed_product.h"  // ReadInstallRecord
#include "journal/run_journal.h"        // ErrorReason
#include "records/install_record.h"
#include "removal_report.h"
