// Program entry: the whole run under the top-level error report.
#include <windows.h>

#include <cstdlib>

#include "rtl/error_report.h"
#include "setup/config.h"
#include "setup/driver.h"
#include "setup/packed_product.h"

// What the C++ run-time calls when an error escapes everything (the top-level report catches
// every error the program raises, so this is a broken invariant): end at once. A GUI program has
// no console for the run-time's own handler to describe the error on, and that handler would
// link in a whole symbol demangler.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

#ifdef GLYPHWORK_STEP_HOLDS
#include "journal/run_journal.h"
#include "rtl/bin_file.h"

namespace {

// The test build that is stopped at its steps: after each journal entry it reads the file
// "STEP.hold" beside the program, if there is one, so that a test can hold the read (and with it
// the run) right there.
void ReadStepFile(const char* step) {
    const std::string path = JoinPath(ExtractFilePath(ModuleFileName()), std::string(step) + ".hold");
    UniqueFileHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    char byte = 0;
    DWORD got = 0;
    if (file) ::ReadFile(file.Get(), &byte, 1, &got, nullptr);
}

}  // namespace
#endif

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    SetBuiltInConfig();
    ApplyPackedProduct();
#ifdef GLYPHWORK_STEP_HOLDS
    JournalStepHook = ReadStepFile;
#endif
    // Returning lets the run-time finish (static destructors) before the process exits.
    return RunWithErrorReport(SetupMain);
}
