"""Waiting for a file to grow, on the file system's own notifications (inotify): a test can stop
a program while it is writing, at a size it chooses, without polling against a timer."""
import ctypes
import ctypes.util
import os
import select
import struct
import time
from pathlib import Path

IN_MODIFY, IN_CREATE, IN_MOVED_TO = 0x2, 0x100, 0x80

_libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)


class FolderWatch:
    """inotify on one folder (which must exist) for files written, created or moved into it."""

    def __init__(self, folder):
        self.folder = Path(folder)
        self._fd = _libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self._fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        if _libc.inotify_add_watch(self._fd, str(self.folder).encode(), IN_MODIFY | IN_CREATE | IN_MOVED_TO) < 0:
            os.close(self._fd)
            raise OSError(ctypes.get_errno(), f"inotify_add_watch {self.folder}")

    def close(self):
        if self._fd >= 0:
            os.close(self._fd)
            self._fd = -1

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _names(self, timeout: float) -> set:
        """Names of the files touched, once at least one notification is in; empty after TIMEOUT."""
        ready, _, _ = select.select([self._fd], [], [], max(timeout, 0))
        if not ready:
            return set()
        data = os.read(self._fd, 1 << 16)
        names, at = set(), 0
        while at < len(data):
            _, _, _, length = struct.unpack_from("iIII", data, at)
            names.add(data[at + 16:at + 16 + length].rstrip(b"\0").decode())
            at += 16 + length
        return names

    def wait_size(self, name: str, at_least: int, timeout: float = 120.0, alive=None) -> int:
        """Returns at the first notification after which the file NAME holds AT_LEAST bytes (at
        once when it does already); its size then. Names compare without regard to case, as
        Windows does. ALIVE(): False ends the wait early (the program has ended)."""
        deadline = time.monotonic() + timeout
        while True:
            size = self._size(name)
            if size >= at_least:
                return size
            left = deadline - time.monotonic()
            if left <= 0 or (alive is not None and not alive()):
                raise TimeoutError(f"{name} in {self.folder} holds {size} bytes, not {at_least}")
            # A wake-up at least once a second to see whether the program is still there.
            self._names(min(left, 1.0))

    def _size(self, name: str) -> int:
        for p in self.folder.iterdir():
            if p.name.lower() == name.lower():
                try:
                    return p.stat().st_size
                except FileNotFoundError:
                    return -1
        return -1
