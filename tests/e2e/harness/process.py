"""A Windows program started with the Wine loader."""
import subprocess
from pathlib import Path


def _program_name(path: str) -> str:
    return path.replace("\\", "/").rsplit("/", 1)[-1].lower()


class WinProcess:
    """The loader's Unix process; its exit code is the Windows program's exit code."""

    def __init__(self, popen: subprocess.Popen, exe: str, args, prefix=None):
        self.popen = popen
        self.exe = exe
        self.args = list(args)
        self.prefix = prefix

    @property
    def pid(self) -> int:
        return self.popen.pid

    def unix_pids(self) -> list:
        """The loader's process and the processes of the prefix that run this program. A 32-bit
        program started by the private loader runs in a process of its own (qemu-i386, detached
        by Wine's double fork) while the loader's start.exe waits for it and passes its exit code
        on; a 64-bit one runs in the loader's process."""
        found = [self.popen.pid]
        if self.prefix is None:
            return found
        name = _program_name(self.exe)
        for pid in self.prefix.processes():
            try:
                argv = Path(f"/proc/{pid}/cmdline").read_bytes().split(b"\0")
            except OSError:
                continue
            if pid not in found and any(_program_name(a.decode(errors="replace")) == name for a in argv[1:] if a):
                found.append(pid)
        return found

    def wait(self, timeout: float = 30.0) -> int:
        """The exit code (raises subprocess.TimeoutExpired when still running)."""
        return self.popen.wait(timeout)

    def poll(self):
        return self.popen.poll()

    @property
    def returncode(self):
        return self.popen.returncode

    def kill(self):
        if self.popen.poll() is None:
            self.popen.kill()
            try:
                self.popen.wait(5)
            except subprocess.TimeoutExpired:
                pass
