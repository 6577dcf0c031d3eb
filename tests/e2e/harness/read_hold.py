"""Holding a program inside a read of a file, at a point the test chooses: fanotify permission
events make every read() of a file in the watched folders wait until this process answers it.
The reads are let through one by one until the one the test asked for, which is kept unanswered:
the program then stands inside that read (its windows as it last drew them, posted input
waiting in its queue) for as long as the test likes, and goes on when the read is let through.
Nothing depends on timing: the program cannot get past the chosen read on its own.

    with ReadHold(dist.unix) as reads:
        hold = reads.hold_at(read_of("Glyphwor.001", nth=2))   # before the program can get there
        proc = ...
        with hold.wait(alive=proc):                            # returns once the read is held
            driver.click(...)                                  # waits in the program's queue
        # let through here; all further reads pass

Reads by this test process itself always pass (and are not counted). Closing the watch lets every
read through, held or queued; the kernel does the same if this process ends.
"""
import ctypes
import ctypes.util
import os
import select
import struct
import threading
import time
from dataclasses import dataclass
from pathlib import Path
from typing import Callable, Optional

FAN_CLOEXEC, FAN_NONBLOCK, FAN_CLASS_CONTENT = 0x1, 0x2, 0x4
FAN_MARK_ADD = 0x1
FAN_ACCESS_PERM = 0x00020000
FAN_EVENT_ON_CHILD = 0x08000000
FAN_ALLOW = 0x01
FAN_NOFD = -1
AT_FDCWD = -100
_EVENT = struct.Struct("IBBHQii")  # struct fanotify_event_metadata
_RESPONSE = struct.Struct("iI")     # struct fanotify_response

_libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
_libc.fanotify_init.argtypes = [ctypes.c_uint, ctypes.c_uint]
_libc.fanotify_mark.argtypes = [ctypes.c_int, ctypes.c_uint, ctypes.c_uint64, ctypes.c_int, ctypes.c_char_p]


@dataclass(frozen=True)
class Read:
    """A read() the program is about to do: the file, the reading process, and how many reads of
    that file (this one included) processes other than the test's made since the watch began."""
    path: Path
    pid: int
    count: int


def file_size(path: Path) -> int:
    """The size of PATH, its name compared without regard to case as Windows does; -1 when it is
    not there. A stat, not a read: it never waits for the watch."""
    for p in Path(path).parent.iterdir():
        if p.name.lower() == Path(path).name.lower():
            try:
                return p.stat().st_size
            except FileNotFoundError:
                return -1
    return -1


def read_of(name: str, nth: int = 1, once: Optional[Callable[[], bool]] = None) -> Callable[[Read], bool]:
    """A condition for hold_at: a read of the file NAME (any case), its NTH or a later one, the
    first at which ONCE() holds (when given)."""
    def matches(read: Read) -> bool:
        return read.path.name.lower() == name.lower() and read.count >= nth and (once is None or once())
    return matches


def holds_at_least(path: Path, size: int) -> Callable[[], bool]:
    """For read_of's ONCE: the file PATH holds at least SIZE bytes."""
    return lambda: file_size(path) >= size


class Hold:
    """One planned hold: the first read (after the holds planned before it) for which WHEN(read)
    is true is kept waiting."""

    def __init__(self, watch: "ReadHold", when: Callable[[Read], bool], what: str):
        self._watch, self.when, self.what = watch, when, what
        self.read: Optional[Read] = None
        self.error: Optional[BaseException] = None
        self.fd = -1
        self.taken = threading.Event()   # the read is held (or WHEN failed)
        self.released = False

    def wait(self, timeout: float = 120.0, alive=None) -> "Hold":
        """Returns once the read is held (the hold is then the context manager that lets it go).
        ALIVE: the program's WinProcess; its end stops the wait."""
        deadline = time.monotonic() + timeout
        while not self.taken.wait(min(1.0, max(deadline - time.monotonic(), 0))):
            if alive is not None and alive.poll() is not None:
                raise AssertionError(f"the program ended (exit code {alive.poll()}) before {self.what}")
            if time.monotonic() > deadline:
                raise TimeoutError(f"no {self.what} within {timeout} s")
        if self.error is not None:
            raise self.error
        return self

    def release(self):
        """Lets the held read through (once; at once when it is not held yet, it never will be)."""
        self._watch._release(self)

    def __enter__(self):
        if not self.taken.is_set():
            self.wait()
        return self

    def __exit__(self, *exc):
        self.release()


class ReadHold:
    """Permission events for every read of a file in the given folders (which must exist; files
    made in them later are covered too). A thread of this process answers them."""

    def __init__(self, *folders):
        self.folders = [Path(f) for f in folders]
        self._pid = os.getpid()
        self._lock = threading.Lock()
        self._plan: list = []      # holds in the order they are to be taken
        self._counts: dict = {}
        self._fd = -1
        self._thread = None

    def __enter__(self):
        if os.geteuid() != 0:
            raise PermissionError("fanotify permission events need root (CAP_SYS_ADMIN)")
        fd = _libc.fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, os.O_RDONLY | os.O_LARGEFILE)
        if fd < 0:
            raise OSError(ctypes.get_errno(), "fanotify_init")
        self._fd = fd
        try:
            for folder in self.folders:
                if _libc.fanotify_mark(fd, FAN_MARK_ADD, FAN_ACCESS_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD,
                                       str(folder).encode()) < 0:
                    raise OSError(ctypes.get_errno(), f"fanotify_mark {folder}")
            self._wake_r, self._wake_w = os.pipe2(os.O_CLOEXEC | os.O_NONBLOCK)
        except BaseException:
            os.close(fd)
            self._fd = -1
            raise
        self._stop = False
        self._thread = threading.Thread(target=self._serve, name="read-hold", daemon=True)
        self._thread.start()
        return self

    def hold_at(self, when: Callable[[Read], bool], what: str = "") -> Hold:
        """Plans a hold at the first read for which WHEN(read) is true, after the holds planned
        before it were taken. Plan it before the program can reach that read."""
        hold = Hold(self, when, what or "the read to hold")
        with self._lock:
            self._plan.append(hold)
        return hold

    def close(self):
        """Lets every read through and ends the watch."""
        if self._thread is not None:
            self._stop = True
            os.write(self._wake_w, b"x")
            self._thread.join()
            self._thread = None
            os.close(self._wake_r)
            os.close(self._wake_w)
        with self._lock:
            for hold in self._plan:
                self._let_go(hold)
            self._plan.clear()
        if self._fd >= 0:
            os.close(self._fd)  # the kernel lets through whatever is still queued
            self._fd = -1

    def __exit__(self, *exc):
        self.close()

    # The answering thread -------------------------------------------------------------------------

    def _answer(self, fd: int):
        try:
            os.write(self._fd, _RESPONSE.pack(fd, FAN_ALLOW))
        finally:
            os.close(fd)

    def _let_go(self, hold: Hold):
        hold.released = True
        if hold.fd >= 0:
            fd, hold.fd = hold.fd, -1
            self._answer(fd)

    def _release(self, hold: Hold):
        with self._lock:
            self._let_go(hold)

    def _serve(self):
        while not self._stop:
            ready, _, _ = select.select([self._fd, self._wake_r], [], [])
            if self._wake_r in ready or self._stop:
                continue
            try:
                data = os.read(self._fd, 64 * _EVENT.size)
            except BlockingIOError:
                continue
            at = 0
            while at + _EVENT.size <= len(data):
                length, _, _, _, mask, fd, pid = _EVENT.unpack_from(data, at)
                at += length
                if fd == FAN_NOFD:
                    continue
                try:
                    if not mask & FAN_ACCESS_PERM or not self._consider(fd, pid):
                        self._answer(fd)
                except OSError:
                    pass  # the reader is gone; the thread must go on answering the others

    def _consider(self, fd: int, pid: int) -> bool:
        """True when the read is now held (its answer kept back)."""
        if pid == self._pid:
            return False
        try:
            path = Path(os.readlink(f"/proc/self/fd/{fd}"))
        except OSError:
            return False
        with self._lock:
            count = self._counts[path] = self._counts.get(path, 0) + 1
            pending = [h for h in self._plan if not h.released]
            # One hold at a time: while one is held, the others wait their turn.
            if not pending or pending[0].fd >= 0 or pending[0].taken.is_set():
                return False
            hold = pending[0]
            read = Read(path, pid, count)
            try:
                matched = hold.when(read)
            except Exception as error:  # reported by wait(); the read goes on
                hold.error = error
                hold.taken.set()
                return False
            if not matched:
                return False
            hold.read, hold.fd = read, fd
            hold.taken.set()
            return True
