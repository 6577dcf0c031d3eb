/*
 * Defines the stages' continue flag, which is 0 until a stage starts.
 */
#include "rtl/install_running.h"

int32_t InstallRunning = 0;
