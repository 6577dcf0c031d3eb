// The journal's folder, "<product> Setup" under the common application data, and the lock of
// the product's runs that lies in it. Both programs that act on the journal run as administrator,
// so what is in the folder must be the administrators' alone: the folder is made with a protected
// security descriptor (SYSTEM and Administrators, nothing inherited), and an existing one is used
// only when it is a plain folder (no link, no junction), owned by SYSTEM, Administrators or this
// process's own default owner, whose rights let nobody else write. Anything else in its place is
// moved aside by name, unread, and a new folder is made.
#pragma once

#include <windows.h>

#include <string>

#include "rtl/win_handles.h"

// A system error in words, for messages that name a file ("in use by another program").
std::string ErrorReason(DWORD error);

// The product whose runs are journalled (names the folder). Set once, before anything else.
// The folder lies under the common application data (the Windows folder when that is unknown).
void UseJournalOf(const std::string& product);
const std::string& JournalProduct();
std::string JournalFolder();

// Makes sure the journal's folder is one only administrators can write, and holds it open (so
// that it cannot be renamed or replaced) for the life of the process. Idempotent. False with
// Problem set when no such folder can be had.
bool SecureJournalFolder(std::string& problem) noexcept;
// What was found in the folder's place and moved aside, unread, when the folder was secured
// (completing "The folder ... "); empty when nothing was.
const std::string& JournalFolderNote();

// One run at a time: the setup program and the uninstaller change the same folder, values and
// shortcut, so while one of them runs any other start of either refuses before it writes
// anything. The lock is a file in the journal's folder held open without sharing (only
// administrators can make or open it there, so no ordinary user can hold it); Windows closes it
// when the process ends however it ends, and a child that inherits the handle (the uninstaller's
// temporary copy) keeps the run locked after its parent has gone.
class TRunLock {
public:
    // True when this run may go on. False when another run holds the lock (Problem empty) or
    // when the journal's folder cannot be had (Problem says why): refusing is the safe side.
    bool Take(std::string& problem) noexcept;
    HANDLE Handle() const noexcept { return held_.Get(); }
    // Whether child processes started with inherited handles keep the lock.
    bool PassToChildren(bool pass) noexcept;
    // Ends the lock, and removes the journal's folder when nothing is left in it (no journal kept
    // for a later start, no other run's lock): a machine the product has left holds no trace of it.
    void Release() noexcept;

private:
    UniqueFileHandle held_;
};

// Registers Path for deletion when Windows restarts, and flushes the registry key that list
// lives in, so that the registration is on the disk before the journal that relies on it goes.
bool DeleteWhenWindowsRestarts(const std::string& path) noexcept;
