#!/usr/bin/env python3
"""Compares mkdist's codec with gzip, xz and zstd on real files that every Debian system has
(programs and libraries, licence texts and Perl modules), then runs the install benchmark.
Prints the figures; asserts nothing.

    /usr/bin/python3 bench/codec/codec_bench.py [--runs N] [--install-runs N] [--no-install]

Times are whole processes (user + system CPU time of the finished child, as the kernel counts
it), each compared with mkdist's in pairs run in turn (mkdist, other, mkdist, other, ...); a
ratio is the median of the pairs' ratios, so a drift of the machine's speed cancels out. Below 1
mkdist takes less time. Every program runs as its own process, with no shell in front of it: a
tool that writes to its standard output gets the output file from this script, and the output of
the run before is removed before each run, so no program pays for removing another's file. Uses
mkdist from the native build (GLYPHWORK_MKDIST to choose another)."""
import argparse
import glob
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]

# Files of packages a Debian system cannot be without (bash, tar, dpkg, coreutils, grep, sed,
# findutils, libc6; base-files, perl-base, debconf), joined into one file per kind.
EXECUTABLES = ["/usr/bin/bash", "/usr/bin/tar", "/usr/bin/dpkg", "/usr/bin/ls", "/usr/bin/grep", "/usr/bin/sed",
               "/usr/bin/find", f"/usr/lib/{platform.machine()}-linux-gnu/libc.so.6"]
TEXTS = ["/usr/share/common-licenses/*", f"/usr/lib/{platform.machine()}-linux-gnu/perl-base/**/*.pm",
         "/usr/share/perl5/Debconf/**/*.pm"]

# Each tool at its usual levels: (label, compress command, decompress command, suffix). Each
# command reads the file named last and writes its standard output.
TOOLS = [
    ("gzip -6", ["gzip", "-6", "-c"], ["gzip", "-d", "-c"], ".gz"),
    ("gzip -9", ["gzip", "-9", "-c"], ["gzip", "-d", "-c"], ".gz"),
    ("xz -6", ["xz", "-6", "-T1", "-c"], ["xz", "-d", "-T1", "-c"], ".xz"),
    ("zstd -3", ["zstd", "-q", "-3", "-c"], ["zstd", "-q", "-d", "-c"], ".zst"),
    ("zstd -19", ["zstd", "-q", "-19", "-c"], ["zstd", "-q", "-d", "-c"], ".zst"),
]


def mkdist() -> str:
    return os.environ.get("GLYPHWORK_MKDIST") or str(ROOT / "build" / "native" / "bin" / "mkdist")


def gather(patterns, into: Path) -> int:
    """Joins the files matching PATTERNS, in sorted order, into INTO; returns how many."""
    paths = sorted({p for pattern in patterns for p in glob.glob(pattern, recursive=True)
                    if os.path.isfile(p) and not os.path.islink(p)})
    with open(into, "wb") as out:
        for path in paths:
            with open(path, "rb") as f:
                shutil.copyfileobj(f, out)
    return len(paths)


class Run:
    """A command and the file it produces: OUT is removed before each run; with STDOUT set, the
    command's standard output goes there, else OUT is written by the command itself."""

    def __init__(self, argv, out: Path, stdout: bool):
        self.argv, self.out, self.stdout = [str(a) for a in argv], out, stdout

    def cpu_seconds(self) -> float:
        """Runs the command to its end; returns its user + system CPU seconds."""
        self.out.unlink(missing_ok=True)
        with open(self.out if self.stdout else os.devnull, "wb") as sink:
            proc = subprocess.Popen(self.argv, stdout=sink, stderr=subprocess.DEVNULL)
            _, status, usage = os.wait4(proc.pid, 0)
        code = os.waitstatus_to_exitcode(status)
        if code != 0:
            raise RuntimeError(f"{self.argv} failed with {code}")
        return usage.ru_utime + usage.ru_stime


def paired(a, b, runs: int):
    """Median CPU seconds of A and of B, and the median of the ratios A/B of pairs run in turn."""
    a.cpu_seconds(), b.cpu_seconds()  # warm-up: files in the page cache, programs loaded
    times_a, times_b, ratios = [], [], []
    for _ in range(runs):
        ta, tb = a.cpu_seconds(), b.cpu_seconds()
        times_a.append(ta)
        times_b.append(tb)
        ratios.append(ta / tb if tb > 0 else float("inf"))
    return statistics.median(times_a), statistics.median(times_b), statistics.median(ratios)


def bench_set(name: str, data: Path, work: Path, runs: int):
    size = data.stat().st_size
    packed = work / (data.name + ".lzh")
    unpacked = work / (data.name + ".out")
    pack = Run([mkdist(), "compress", data, packed], packed, stdout=False)
    unpack = Run([mkdist(), "decompress", "--size", size, packed, unpacked], unpacked, stdout=False)
    pack.cpu_seconds()
    unpack.cpu_seconds()
    if unpacked.read_bytes() != data.read_bytes():
        raise RuntimeError(f"mkdist did not give back {data}")
    lzh_size = packed.stat().st_size
    print(f"\n{name}: {size} bytes")
    print(f"  {'tool':<10} {'size':>10} {'mkdist/size':>12} {'decode cpu':>11} {'mkdist/it':>10}"
          f" {'encode cpu':>11} {'mkdist/it':>10}")
    rows = []
    for label, compress, decompress, suffix in TOOLS:
        out = work / (data.name + suffix)
        back = work / (data.name + suffix + ".out")
        comp = Run(compress + [data], out, stdout=True)
        decomp = Run(decompress + [out], back, stdout=True)
        comp.cpu_seconds()
        decomp.cpu_seconds()
        if back.read_bytes() != data.read_bytes():
            raise RuntimeError(f"{label} did not give back {data}")
        ours_d, theirs_d, ratio_d = paired(unpack, decomp, runs)
        ours_c, theirs_c, ratio_c = paired(pack, comp, runs)
        rows.append((label, out.stat().st_size, theirs_d, ratio_d, theirs_c, ratio_c, ours_d, ours_c))
    print(f"  {'mkdist':<10} {lzh_size:>10} {1:>12.3f} {statistics.median(r[6] for r in rows) * 1000:>9.1f}ms"
          f" {'':>10} {statistics.median(r[7] for r in rows) * 1000:>9.1f}ms")
    for label, out_size, theirs_d, ratio_d, theirs_c, ratio_c, _, _ in rows:
        print(f"  {label:<10} {out_size:>10} {lzh_size / out_size:>12.3f} {theirs_d * 1000:>9.1f}ms {ratio_d:>10.2f}"
              f" {theirs_c * 1000:>9.1f}ms {ratio_c:>10.2f}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=7, help="pairs per comparison")
    parser.add_argument("--install-runs", type=int, default=5)
    parser.add_argument("--no-install", action="store_true", help="leave out the install benchmark")
    args = parser.parse_args()

    print("Whole-process CPU time, median of paired runs; mkdist/it = mkdist's time over the other's "
          "(below 1: mkdist is faster); mkdist/size = mkdist's packed size over the other's.")
    with tempfile.TemporaryDirectory(prefix="codec-bench-") as tmp:
        work = Path(tmp)
        sets = [("executables", EXECUTABLES, "executables.bin"), ("texts", TEXTS, "texts.txt")]
        for name, patterns, file_name in sets:
            data = work / file_name
            count = gather(patterns, data)
            bench_set(f"{name} ({count} files)", data, work, args.runs)
    if not args.no_install:
        print("\nInstallation (bench/install/install_bench.py):", flush=True)
        subprocess.run([sys.executable, str(ROOT / "bench" / "install" / "install_bench.py"), "--runs",
                        str(args.install_runs)], check=True)


if __name__ == "__main__":
    main()
