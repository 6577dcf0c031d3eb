#!/usr/bin/env python3
"""Prints the sizes of the built programs as the table docs/benchmarks.md shows, with the commit
and the date it measured, so the page is kept current by pasting its output.

    /usr/bin/python3 bench/size/size_report.py      (after scripts/build.sh)
"""
import datetime
import subprocess
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
PROGRAMS = [
    ("`Setup.exe`", "bin/Setup.exe"),
    ("`UnInstal.Exe`", "bin/Glyphwork/UnInstal.Exe"),
    ("`Glyphwork.Exe` (the sample product)", "bin/Glyphwork/Glyphwork.Exe"),
]


def size(build, path):
    file = ROOT / "build" / build / path
    return f"{file.stat().st_size:,}" if file.exists() else "not built"


def main():
    commit = subprocess.run(["git", "-C", str(ROOT), "log", "-1", "--format=%h"], capture_output=True,
                            text=True).stdout.strip()
    print(f"Sizes in bytes at commit {commit}, {datetime.date.today().isoformat()} "
          "(`/usr/bin/python3 bench/size/size_report.py` after `scripts/build.sh`):")
    print()
    print("| program | 32-bit (release) | 64-bit |")
    print("|---|---|---|")
    for name, path in PROGRAMS:
        print(f"| {name} | {size('win32', path)} | {size('win64', path)} |")
    print(f"| `mkdist.exe` (the packager on Windows) | | {size('win64', 'bin/mkdist.exe')} |")


if __name__ == "__main__":
    main()
