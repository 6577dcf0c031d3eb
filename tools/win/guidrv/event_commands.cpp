// Window events as they happen: a WinEvent hook out of context (no DLL, so it serves programs of
// either bitness) records when top-level windows are created, shown, hidden, focused and destroyed
// (Wine 8 reports the creation and the focus only). Tests
// wait for a window on this record instead of polling against a timer, and prove from it that a
// window never appeared instead of sampling the screen.
//
// The hook runs on a thread of its own with its own message loop; the system queues each event
// to that thread, so none is lost however short-lived the window. "watch.sync" returns once every
// event queued before it has been recorded.
#include <vector>

#include "commands.h"

namespace {

struct WindowEvent {
    int64_t seq;
    const char* kind;
    HWND hwnd;
    DWORD pid, tid;
    std::wstring cls, caption;
    HWND owner;
    DWORD time;  // the event's own tick count
};

struct Known {
    std::wstring cls, caption;
    DWORD pid, tid;
    HWND owner;
};

constexpr UINT SyncMessage = WM_APP + 1;

SRWLOCK lock = SRWLOCK_INIT;
CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
std::vector<WindowEvent> events;            // guarded by lock
std::vector<std::pair<HWND, Known>> known;  // top-level windows seen, for their destruction; hook thread only
int64_t synced = 0;                         // guarded by lock: the last sync request handled
DWORD hookThread = 0;

const char* KindName(DWORD event) {
    switch (event) {
    case EVENT_OBJECT_CREATE:
        return "create";
    case EVENT_OBJECT_DESTROY:
        return "destroy";
    case EVENT_OBJECT_SHOW:
        return "show";
    case EVENT_OBJECT_HIDE:
        return "hide";
    case EVENT_OBJECT_FOCUS:
        return "focus";
    default:
        return nullptr;
    }
}

Known* Find(HWND hwnd) {
    for (auto& entry : known) {
        if (entry.first == hwnd) return &entry.second;
    }
    return nullptr;
}

void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD time) {
    const char* kind = KindName(event);
    if (!kind || !hwnd || object != OBJID_WINDOW || child != CHILDID_SELF) return;
    Known* seen = Find(hwnd);
    Known now{};
    if (IsWindow(hwnd)) {
        // Only top-level windows: controls come and go with their dialogs.
        if (GetAncestor(hwnd, GA_PARENT) != GetDesktopWindow()) return;
        now.cls = WindowClass(hwnd);
        now.caption = StoredText(hwnd);
        now.tid = GetWindowThreadProcessId(hwnd, &now.pid);
        now.owner = GetWindow(hwnd, GW_OWNER);
        if (seen)
            *seen = now;
        else
            known.emplace_back(hwnd, now);
    } else if (seen) {
        now = *seen;  // gone already: as it was last seen
    } else if (event != EVENT_OBJECT_CREATE) {
        return;  // a control's end, or a window we never saw
    }
    // A window created and destroyed before its creation is handled here is recorded without
    // class and caption; its pid is then unknown too (0).
    AcquireSRWLockExclusive(&lock);
    events.push_back(WindowEvent{static_cast<int64_t>(events.size()), kind, hwnd, now.pid, now.tid, now.cls,
                                 now.caption, now.owner, time});
    ReleaseSRWLockExclusive(&lock);
    WakeAllConditionVariable(&changed);
}

DWORD WINAPI HookThread(LPVOID ready) {
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_FOCUS, nullptr, OnEvent, 0, 0,
                                         WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists from here on
    SetEvent(static_cast<HANDLE>(ready));
    if (!hook) return 1;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == SyncMessage) {
            // Events queued before this message have been delivered (sent messages come first).
            AcquireSRWLockExclusive(&lock);
            synced = static_cast<int64_t>(msg.wParam);
            ReleaseSRWLockExclusive(&lock);
            WakeAllConditionVariable(&changed);
            continue;
        }
        DispatchMessageW(&msg);
    }
    UnhookWinEvent(hook);
    return 0;
}

void Start() {
    if (hookThread) return;
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, HookThread, ready, 0, &hookThread);
    if (!thread) {
        CloseHandle(ready);
        throw CommandError("cannot start the event thread");
    }
    WaitForSingleObject(ready, 10000);
    CloseHandle(ready);
    CloseHandle(thread);  // runs until the driver ends
}

void WriteEvent(JsonWriter& reply, const WindowEvent& e) {
    reply.BeginObject()
        .Field("seq", e.seq)
        .Field("event", e.kind)
        .Field("hwnd", HandleValue(e.hwnd))
        .Field("pid", static_cast<int64_t>(e.pid))
        .Field("tid", static_cast<int64_t>(e.tid))
        .Field("class", e.cls)
        .Field("caption", e.caption)
        .Field("caption_now", IsWindow(e.hwnd) ? StoredText(e.hwnd) : std::wstring())
        .Field("owner", HandleValue(e.owner))
        .Field("time", static_cast<int64_t>(e.time))
        .EndObject();
}

// A window may get its caption after its creation (a message box sets it while it starts), so a
// caption matches the recorded one or the window's present one.
bool Matches(const WindowEvent& e, const std::string& kind, const std::wstring& cls, const std::wstring& caption) {
    if (!(kind.empty() || kind == e.kind) || !(cls.empty() || cls == e.cls)) return false;
    return caption.empty() || caption == e.caption || (IsWindow(e.hwnd) && StoredText(e.hwnd) == caption);
}

// watch.start: starts recording (once); replies "next", the number the next event gets.
void WatchStart(const Args&, JsonWriter& reply) {
    Start();
    AcquireSRWLockShared(&lock);
    const int64_t next = static_cast<int64_t>(events.size());
    ReleaseSRWLockShared(&lock);
    reply.Field("next", next);
}

// watch.sync: waits until every event queued so far has been recorded; replies "next".
void WatchSync(const Args&, JsonWriter& reply) {
    Start();
    static int64_t requests = 0;
    const int64_t mine = ++requests;
    if (!PostThreadMessageW(hookThread, SyncMessage, static_cast<WPARAM>(mine), 0)) {
        throw CommandError("cannot reach the event thread");
    }
    AcquireSRWLockExclusive(&lock);
    while (synced < mine) {
        if (!SleepConditionVariableSRW(&changed, &lock, 10000, 0)) {
            ReleaseSRWLockExclusive(&lock);
            throw CommandError("the event thread does not answer");
        }
    }
    const int64_t next = static_cast<int64_t>(events.size());
    ReleaseSRWLockExclusive(&lock);
    reply.Field("next", next);
}

// watch.events FROM: the recorded events numbered FROM and up.
void WatchEvents(const Args& args, JsonWriter& reply) {
    const int64_t from = args.Has(1) ? args.Int(1) : 0;
    AcquireSRWLockShared(&lock);
    std::vector<WindowEvent> copy(events.begin() + std::min<int64_t>(from, events.size()), events.end());
    ReleaseSRWLockShared(&lock);
    reply.Key("events").BeginArray();
    for (const auto& e : copy) WriteEvent(reply, e);
    reply.EndArray();
}

// watch.wait FROM KIND CLASS CAPTION TIMEOUT_MS: the first event numbered FROM or up that
// matches (empty fields match anything), waiting for it as long as TIMEOUT_MS.
void WatchWait(const Args& args, JsonWriter& reply) {
    args.Need(5, "watch.wait FROM KIND CLASS CAPTION TIMEOUT_MS");
    Start();
    const int64_t from = args.Int(1);
    int64_t next = from;
    const std::string kind = args.Raw(2);
    const std::wstring cls = args.Text(3), caption = args.Text(4);
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(args.Int(5));
    AcquireSRWLockExclusive(&lock);
    for (;;) {
        for (; next < static_cast<int64_t>(events.size()); ++next) {
            if (Matches(events[next], kind, cls, caption)) {
                WindowEvent found = events[next];
                ReleaseSRWLockExclusive(&lock);
                if (!caption.empty()) found.caption = caption;
                reply.Key("found");
                WriteEvent(reply, found);
                return;
            }
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            ReleaseSRWLockExclusive(&lock);
            reply.Key("found").Null();
            return;
        }
        // A new event wakes us; a caption set after the creation does not, so the windows already
        // recorded are looked at again every 50 ms.
        const int64_t recheck_from = caption.empty() ? next : from;
        SleepConditionVariableSRW(&changed, &lock, static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 50)), 0);
        if (recheck_from < next) next = recheck_from;
    }
}

}  // namespace

void AddEventCommands(CommandTable& table) {
    table["watch.start"] = WatchStart;
    table["watch.sync"] = WatchSync;
    table["watch.events"] = WatchEvents;
    table["watch.wait"] = WatchWait;
}
