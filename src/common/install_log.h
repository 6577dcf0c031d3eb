// The plain-text log of an installation (/LOG="file"): one line per step, written straight to
// the file, so that what was written before a fatal error is there whatever follows.
#pragma once

#include <string>

// Creates (or empties) the log file. False when it cannot be created; nothing is logged then.
bool OpenInstallLog(const std::string& path);

// Whether a log is being written.
bool InstallLogOpen() noexcept;

// Whether the log file Log would lie in the destination Folder: in it or below it, or for a
// drive's root, in the root itself. Such a log would keep a failed run from removing the folder
// it created, and the uninstaller from removing the folder.
bool LogLiesIn(const std::string& log, const std::string& folder);
// The same for this run's log; false without one.
bool InstallLogLiesIn(const std::string& folder);

// Appends Text and a line end, each line of a text with several lines indented after the
// first. Without a log, nothing happens. Never raises: a log that cannot be written must not
// end an installation.
void LogLine(const std::string& text) noexcept;
