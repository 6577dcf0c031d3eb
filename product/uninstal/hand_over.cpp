/*
 * Carries out the uninstaller's hand-over to a copy of itself in the temporary folder. The
 * original calls HandOverToTemporaryCopy, which copies the running file and starts the copy. Its
 * command line holds "/remove", an inheritable handle to the original process, the quiet switches
 * and the folder. The original then calls WaitForCopy to collect the exit code and delete the
 * copy's file. The copy reads that command line back with ParseHandOver, so the word order written
 * here and the order parsed there must match. ParseSwitches reads a run started by the user
 * instead.
 */
#include "hand_over.h"

#include "catalog/distribution_format.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "paths.h"

namespace {

constexpr const char* RemoveSwitch = "/remove";
constexpr const char* QuietSwitch = "/SILENT";
constexpr const char* NoBoxesSwitch = "/SUPPRESSMSGBOXES";

// A quoted program name ends after its closing quote, an unquoted one at the first blank. A quote
// that never closes leaves an empty rest.
const char* SkipProgramName(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '"') {
        p = std::strchr(p + 1, '"');
        return p ? p + 1 : "";
    }
    while (*p && *p != ' ' && *p != '\t') ++p;
    return p;
}

const char* SkipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

// An inheritable duplicate of a standard handle, so the copy writes where the original would.
UniqueHandle InheritableStdHandle(DWORD which) {
    // A process without a console may have no standard handle. An empty result then leaves that
    // stream to the child's default.
    const HANDLE handle = ::GetStdHandle(which);
    HANDLE duplicate = nullptr;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        !::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &duplicate, 0, TRUE,
                           DUPLICATE_SAME_ACCESS))
        return UniqueHandle();
    return UniqueHandle(duplicate);
}

// Case-insensitive whole-word match: the lengths must be equal, so "/SILENTLY" does not match
// "/SILENT".
bool SameWord(const char* p, size_t length, const char* word) {
    return std::strlen(word) == length &&
           ::CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, p, static_cast<int>(length), word,
                            static_cast<int>(length)) == CSTR_EQUAL;
}

size_t WordLength(const char* p) {
    size_t n = 0;
    while (p[n] && p[n] != ' ' && p[n] != '\t') ++n;
    return n;
}

}  // namespace

void RemoveStaleTemporaryCopies() {
    const std::string temp = TemporaryFolder();
    if (temp.empty()) return;
    WIN32_FIND_DATAA found;
    UniqueFindHandle search(
        ::FindFirstFileA(JoinPath(temp, std::string(UninstallerCopyPrefix) + "*.exe").c_str(), &found));
    if (!search) return;
    // One that still runs cannot be deleted, and is left; it goes when Windows restarts.
    do {
        ::DeleteFileA(JoinPath(temp, found.cFileName).c_str());
    } while (::FindNextFileA(search.Get(), &found));
}

TTemporaryCopy HandOverToTemporaryCopy(const std::string& folder, TQuietness quietness) {
    const std::string temp = TemporaryFolder();
    if (temp.empty()) return {};
    // Example: process id 4120 gives the prefix followed by "4120.exe". An existing file of that
    // name is overwritten.
    const std::string copy = JoinPath(temp, UninstallerCopyPrefix + std::to_string(::GetCurrentProcessId()) + ".exe");
    if (!::CopyFileA(ModuleFileName().c_str(), copy.c_str(), FALSE)) return {};

    // The copy learns which process waits for it by an inherited handle, which no later process
    // with a reused id can be mistaken for.
    HANDLE self = nullptr;
    // SYNCHRONIZE is the only access the copy needs to wait on this process. TRUE makes the
    // duplicate inheritable by the child.
    if (!::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(), &self, SYNCHRONIZE,
                           TRUE, 0)) {
        ::DeleteFileA(copy.c_str());
        return {};
    }
    char handle[32];
    // The handle travels as a decimal number: a handle value 0x1A4 is written "420", and
    // ParseHandOver turns it back with strtoull.
    std::snprintf(handle, sizeof handle, "%llu", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(self)));
    std::string commandLine = "\"" + copy + "\" " + RemoveSwitch + " " + handle + " " +
                              (quietness.Quiet ? std::string(QuietSwitch) + " " : std::string()) +
                              (quietness.NoBoxes ? std::string(NoBoxesSwitch) + " " : std::string()) + folder;

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // A quiet run reports on standard error; the copy must reach the caller's.
    const UniqueHandle input = InheritableStdHandle(STD_INPUT_HANDLE);
    const UniqueHandle output = InheritableStdHandle(STD_OUTPUT_HANDLE);
    const UniqueHandle error = InheritableStdHandle(STD_ERROR_HANDLE);
    // Standard handles are passed only when there is an output or error stream to pass; otherwise
    // the child keeps its defaults.
    if (output || error) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input.Get();
        startup.hStdOutput = output.Get();
        startup.hStdError = error.Get();
    }
    PROCESS_INFORMATION process{};
    // The copy works in the temporary folder: a process's current folder cannot be removed.
    const BOOL started = ::CreateProcessA(copy.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          temp.c_str(), &startup, &process);
    ::CloseHandle(self);
    // self is closed whether or not the start succeeded, because a started child holds its own
    // inherited copy.
    if (!started) {
        ::DeleteFileA(copy.c_str());
        return {};
    }
    ::CloseHandle(process.hThread);
    // The thread handle is closed; only the process handle is kept, for WaitForCopy.
    return {UniqueHandle(process.hProcess), copy};
}

DWORD WaitForCopy(const TTemporaryCopy& copy) {
    ::WaitForSingleObject(copy.Process.Get(), INFINITE);
    // An exit code that cannot be read is reported as 1.
    DWORD code = 1;
    if (!::GetExitCodeProcess(copy.Process.Get(), &code)) code = 1;
    // The system may hold the ended program's file for a moment.
    for (int attempt = 0; attempt < 20 && !::DeleteFileA(copy.File.c_str()); ++attempt) {
        // The deletion is tried up to 20 times, 100 ms apart, about two seconds in all. A file
        // that is already gone ends the loop early.
        if (::GetLastError() == ERROR_FILE_NOT_FOUND) break;
        ::Sleep(100);
    }
    return code;
}

bool ParseHandOver(const char* commandLine, THandOverArguments& arguments) {
    // The first word after the program name must be "/remove", in any case.
    const char* p = SkipBlanks(SkipProgramName(commandLine));
    const size_t switchLength = std::strlen(RemoveSwitch);
    if (::CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, p, static_cast<int>(switchLength), RemoveSwitch,
                         static_cast<int>(switchLength)) != CSTR_EQUAL)
        return false;
    p = SkipBlanks(p + switchLength);
    char* end = nullptr;
    const unsigned long long handle = std::strtoull(p, &end, 10);
    // No digits after the switch means there is no hand-over.
    if (end == p) return false;
    arguments.Original = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(handle));
    p = SkipBlanks(end);
    size_t length = WordLength(p);
    // The optional switches are recognized only in the order HandOverToTemporaryCopy writes them:
    // /SILENT first, then /SUPPRESSMSGBOXES.
    arguments.Quietness.Quiet = SameWord(p, length, QuietSwitch);
    if (arguments.Quietness.Quiet) p = SkipBlanks(p + length);
    length = WordLength(p);
    arguments.Quietness.NoBoxes = SameWord(p, length, NoBoxesSwitch);
    if (arguments.Quietness.NoBoxes) p = SkipBlanks(p + length);
    // Everything left is the folder, verbatim and including inner blanks. Only trailing blanks are
    // trimmed, and an empty folder makes the parse fail.
    arguments.Folder = p;
    while (!arguments.Folder.empty() && (arguments.Folder.back() == ' ' || arguments.Folder.back() == '\t'))
        arguments.Folder.pop_back();
    return !arguments.Folder.empty();
}

TSwitches ParseSwitches(const char* commandLine) {
    TSwitches switches;
    for (const char* p = SkipBlanks(SkipProgramName(commandLine)); *p; p = SkipBlanks(p)) {
        const size_t length = WordLength(p);
        // A word that is not one of the switches is kept only if it is the first such word; later
        // ones are dropped.
        if (SameWord(p, length, "/SILENT") || SameWord(p, length, "/VERYSILENT"))
            switches.Quietness.Quiet = true;
        else if (SameWord(p, length, NoBoxesSwitch))
            switches.Quietness.NoBoxes = true;
        else if (switches.Unknown.empty())
            switches.Unknown.assign(p, length);
        p += length;
    }
    return switches;
}
