// Program entry: the whole run under the top-level error report.
#include <windows.h>

#include <cstdlib>

#include "rtl/error_report.h"
#include "setup/config.h"
#include "setup/driver.h"

// What the C++ run-time calls when an error escapes everything (the top-level report catches
// every error the program raises, so this is a broken invariant): end at once. A GUI program has
// no console for the run-time's own handler to describe the error on, and that handler would
// link in a whole symbol demangler.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    SetBuiltInConfig();
    // Returning lets the run-time finish (static destructors) before the process exits.
    return RunWithErrorReport(SetupMain);
}
