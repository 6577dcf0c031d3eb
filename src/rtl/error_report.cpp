/*
 * Builds the top-level error report and ends the process with it. The setters store a clean-up, an
 * ending and a last handle, which ReportErrorAndExit then uses in order: clean-up, report text,
 * Hear, message box, closing the handle, and exit. RunWithErrorReport routes any escaping error
 * there.
 */
#include "rtl/error_report.h"

#include <windows.h>

#include <cstdint>
#include <new>
#include <utility>

#include "rtl/bin_file.h"
#include "rtl/exception.h"
#include "rtl/number_text.h"

namespace {

struct ErrorFacts {
    std::string className;
    const void* address = nullptr;
    std::string message;
    std::string detail;
};

void (*ErrorCleanup)() noexcept = nullptr;
TErrorEnding Ending;
// Closed just before the process ends (CloseBeforeExit).
void* LastHandle = nullptr;

// Rethrows to learn the error's kind. Only Exception carries an address and a detail line.
ErrorFacts FactsOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return {e.ClassName(), e.Address(), e.Message(), e.Detail()};
    } catch (const std::bad_alloc&) {
        return {"EOutOfMemory", nullptr, "Out of memory", ""};
    } catch (const std::exception& e) {
        return {"Exception", nullptr, e.what(), ""};
    } catch (...) {
        return {"Exception", nullptr, "Unknown error", ""};
    }
}

}  // namespace

std::string FormatErrorReport(const std::string& className, const std::string& moduleName, const void* address,
                              const std::string& message, const std::string& detail) {
    // The address is shown with 8 hex digits; on 64-bit builds that is its low half.
    const std::string addressText = HexText(uint32_t(reinterpret_cast<uintptr_t>(address) & 0xFFFFFFFFu), 8);
    std::string text =
        "Exception " + className + " in module " + moduleName.substr(0, 63) + " at " + addressText + ".\n" + message;
    // An empty message gets no dot.
    if (!message.empty() && message.back() != '.') text += '.';
    if (!detail.empty()) text += "\n" + detail;
    return text;
}

void SetErrorCleanup(void (*cleanup)() noexcept) { ErrorCleanup = cleanup; }

void SetErrorEnding(const TErrorEnding& ending) { Ending = ending; }

void CloseBeforeExit(void* handle) { LastHandle = handle; }

void ReportErrorAndExit(std::exception_ptr error) {
    // Taken out before it is called, so the clean-up runs at most once, even if the report is
    // reached again.
    if (auto cleanup = std::exchange(ErrorCleanup, nullptr)) cleanup();
    ErrorFacts facts = FactsOf(error);
    // An error with no address is shown at this function's own address.
    if (!facts.address) facts.address = reinterpret_cast<const void*>(&ReportErrorAndExit);
    std::string text = FormatErrorReport(facts.className, ExtractFileName(ModuleFileName()), facts.address,
                                         facts.message, facts.detail);
    if (Ending.Hear) Ending.Hear(text, Ending.ExitCode);
    if (Ending.ShowBox) ::MessageBoxA(nullptr, text.c_str(), "Application Error", MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    // Closed after the box has been dismissed, just before the process ends.
    if (LastHandle) ::CloseHandle(LastHandle);
    ::ExitProcess(static_cast<UINT>(Ending.ExitCode));
}

int RunWithErrorReport(int (*body)()) {
    try {
        return body();
    } catch (...) {
        ReportErrorAndExit(std::current_exception());
    }
}
