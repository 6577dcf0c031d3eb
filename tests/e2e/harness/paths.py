"""Where the harness finds the Windows build and puts its artefacts, and which platform view the
build under test sees."""
import os
import re
import struct
from dataclasses import dataclass
from pathlib import Path

REPO_ROOT = Path(__file__).resolve().parents[3]


def win_build_dir() -> Path:
    """The Windows build under test: $GLYPHWORK_WIN_BUILD, default <repo>/build/win64.
    <repo>/build/win32 is the 32-bit release build (run under Wine's 32-bit loader)."""
    return Path(os.environ.get("GLYPHWORK_WIN_BUILD", REPO_ROOT / "build" / "win64")).resolve()


def driver_build_dir() -> Path:
    """Where guidrv.exe comes from: $GLYPHWORK_DRIVER_BUILD, default <repo>/build/win64. The 64-bit
    driver serves both builds: it reads windows of 32-bit programs through window messages."""
    return Path(os.environ.get("GLYPHWORK_DRIVER_BUILD", REPO_ROOT / "build" / "win64")).resolve()


def _find_in(root: Path, name: str) -> Path:
    for candidate in (root / "bin" / name, root / name):
        if candidate.is_file():
            return candidate
    found = sorted(p for p in root.rglob(name) if p.is_file() and "CMakeFiles" not in p.parts)
    if found:
        return found[0]
    raise FileNotFoundError(f"{name} not found under {root} (set GLYPHWORK_WIN_BUILD)")


def find_win_program(name: str) -> Path:
    """Finds NAME (e.g. "Setup.exe", "testapp.exe") in the Windows build under test; guidrv.exe in
    the driver's build.

    Looks in bin/ first, then the folder itself, then anywhere below it.
    """
    if name.lower() == "guidrv.exe":
        return _find_in(driver_build_dir(), name)
    return _find_in(win_build_dir(), name)


def pe_bits(path) -> int:
    """32 or 64: the machine of a PE executable."""
    with open(path, "rb") as f:
        head = f.read(4096)
    at = struct.unpack_from("<I", head, 0x3C)[0]
    if head[at:at + 4] != b"PE\0\0":
        raise ValueError(f"{path} is not a PE executable")
    machine = struct.unpack_from("<H", head, at + 4)[0]
    return {0x14C: 32, 0x8664: 64}[machine]


@dataclass(frozen=True)
class Platform:
    """What a program of the build under test sees on 64-bit Windows."""
    bits: int               # 32: a 32-bit program under WOW64
    registry_view: int      # the HKLM\\Software view it reads and writes (32: Wow6432Node)
    program_files: str      # HKLM ProgramFilesDir as that view holds it


def platform() -> Platform:
    setup = find_win_program("Setup.exe")
    if setup not in _platforms:
        _platforms[setup] = _platform_of(pe_bits(setup))
    return _platforms[setup]


_platforms = {}


def _platform_of(bits: int) -> Platform:
    if bits == 32:
        return Platform(32, 32, "C:\\Program Files (x86)")
    return Platform(64, 64, "C:\\Program Files")


def artifacts_root() -> Path:
    """$GLYPHWORK_ARTIFACTS, default <repo>/artifacts."""
    return Path(os.environ.get("GLYPHWORK_ARTIFACTS", REPO_ROOT / "artifacts"))


def artifacts_dir(test_name: str) -> Path:
    """A folder of its own for one test's screenshots and transcript."""
    safe = re.sub(r"[^A-Za-z0-9_.-]+", "_", test_name).strip("_") or "test"
    path = artifacts_root() / safe
    path.mkdir(parents=True, exist_ok=True)
    return path
