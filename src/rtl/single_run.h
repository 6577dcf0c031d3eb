// One run at a time: the setup program and the uninstaller of a product both change the same
// folder, registry values and shortcut, so while one of them runs, any other start of either
// refuses before it writes anything.
//
// The lock is a named kernel object that exists as long as some process holds a handle to it:
// the first run creates it, a later run finds it already there. Its existence, not mutex
// ownership, is the lock, so a handle that a child inherits (the uninstaller's temporary copy)
// keeps the run locked after the process that created it has ended, and a run that dies
// leaves no lock behind (Windows closes its handles).
//
// Header-only, so that the uninstaller, which links none of the setup program's libraries, takes
// the very same lock.
#pragma once

#include <windows.h>

#include <string>

#include "rtl/win_handles.h"

// The name of the lock of a product's runs. In the Global namespace: the installation is the
// machine's, and a second user's session (fast user switching, a terminal server) must see it.
inline std::string SingleRunLockName(const std::string& product) {
    std::string name = "Global\\" + product + " Setup run";
    // A backslash would name a folder of the object namespace.
    for (size_t i = 7; i < name.size(); ++i)
        if (name[i] == '\\') name[i] = '_';
    return name;
}

// Holds the lock for the life of the process once Take succeeded.
class TSingleRunLock {
public:
    // True when this run may go on: it created the lock now, or held it already. False when
    // another run holds it, and also when the object could not be made at all: refusing is the
    // safe side then.
    bool Take(const std::string& product) {
        if (held_) return true;
        UniqueHandle handle(::CreateMutexA(nullptr, FALSE, SingleRunLockName(product).c_str()));
        const DWORD error = ::GetLastError();
        if (!handle || error == ERROR_ALREADY_EXISTS) return false;
        held_ = std::move(handle);
        return true;
    }

    bool Held() const noexcept { return held_.Valid(); }
    HANDLE Handle() const noexcept { return held_.Get(); }

    // Whether child processes started with inherited handles keep the lock (the uninstaller's
    // hand-over to its temporary copy); not set otherwise, so that a product that Setup starts
    // at the end does not hold it.
    bool PassToChildren(bool pass) noexcept {
        return held_ && ::SetHandleInformation(held_.Get(), HANDLE_FLAG_INHERIT, pass ? HANDLE_FLAG_INHERIT : 0);
    }

private:
    UniqueHandle held_;
};
