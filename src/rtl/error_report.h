// The program's top-level error report: every error that nothing else handles ends the
// program through one "Application Error" message box and exit code 1.
#pragma once

#include <exception>
#include <string>

// The report's text: "Exception <class> in module <module> at <address>.\n<message><dot>",
// followed by "\n<detail>" when the error carries a detail line (the file it concerns).
std::string FormatErrorReport(const std::string& className, const std::string& moduleName, const void* address,
                              const std::string& message, const std::string& detail = "");

// Work that must run before the report ends the process: the setup program puts back what an
// interrupted installation changed. Runs once, before the message box is shown.
void SetErrorCleanup(void (*cleanup)() noexcept);

// A handle that the report closes last, just before it ends the process: the run's lock (see
// journal/journal_folder.h), so that a run started as soon as this one has ended finds it gone.
void CloseBeforeExit(void* handle);

// How the report ends the process. By default: the message box, then exit code 1. An unattended
// installation sets its own exit code, may leave the box out, and hears the report's text (for
// its log) after the clean-up and before the box.
struct TErrorEnding {
    int ExitCode = 1;
    bool ShowBox = true;
    void (*Hear)(const std::string& text, int exitCode) noexcept = nullptr;
};
void SetErrorEnding(const TErrorEnding& ending);

// Shows the report for Error and ends the process as SetErrorEnding says (exit code 1 unless set).
[[noreturn]] void ReportErrorAndExit(std::exception_ptr error);

// Runs Body; any error escaping it is reported as above. Returns Body's result.
int RunWithErrorReport(int (*body)());
