// The program's top-level error report: every error that nothing else handles ends the
// program through one "Application Error" message box and exit code 1.
#pragma once

#include <exception>
#include <string>

// The report's text: "Exception <class> in module <module> at <address>.\n<message><dot>",
// followed by "\n<detail>" when the error carries a detail line (the file it concerns).
std::string FormatErrorReport(const std::string& className, const std::string& moduleName,
                              const void* address, const std::string& message, const std::string& detail = "");

// Work that must run before the report ends the process: the setup program puts back what an
// interrupted installation changed. Runs once, before the message box is shown.
void SetErrorCleanup(void (*cleanup)() noexcept);

// Shows the report for Error and ends the process with exit code 1.
[[noreturn]] void ReportErrorAndExit(std::exception_ptr error);

// Runs Body; any error escaping it is reported as above. Returns Body's result.
int RunWithErrorReport(int (*body)());
