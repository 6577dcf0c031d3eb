#!/usr/bin/env python3
"""Compares mkdist's codec with gzip, xz and zstd on real files that every Debian system has
(programs and libraries, licence texts and Perl modules), then runs the install benchmark.
Prints the figures; asserts nothing.

    /usr/bin/python3 bench/codec/codec_bench.py [--runs N] [--install-runs N] [--no-install]

Times are whole processes (user + system CPU time of the finished child, as the kernel counts
it), each compared with mkdist's in pairs run in turn (mkdist, other, mkdist, other, ...); a
ratio is the median of the pairs' ratios, so a drift of the machine's speed cancels out. Below 1
mkdist takes less time. Uses mkdist from the native build (GLYPHWORK_MKDIST to choose another)."""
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

# Each tool at its usual levels: (label, compress command, decompress command, suffix). The
# commands read IN and write OUT; {in} and {out} are filled in.
TOOLS = [
    ("gzip -6", ["sh", "-c", 'exec gzip -6 -c "$0" >"$1"'], ["sh", "-c", 'exec gzip -d -c "$0" >"$1"'], ".gz"),
    ("gzip -9", ["sh", "-c", 'exec gzip -9 -c "$0" >"$1"'], ["sh", "-c", 'exec gzip -d -c "$0" >"$1"'], ".gz"),
    ("xz -6", ["sh", "-c", 'exec xz -6 -T1 -c "$0" >"$1"'], ["sh", "-c", 'exec xz -d -T1 -c "$0" >"$1"'], ".xz"),
    ("zstd -3", ["sh", "-c", 'exec zstd -q -3 -c "$0" >"$1"'], ["sh", "-c", 'exec zstd -q -d -c "$0" >"$1"'], ".zst"),
    ("zstd -19", ["sh", "-c", 'exec zstd -q -19 -c "$0" >"$1"'], ["sh", "-c", 'exec zstd -q -d -c "$0" >"$1"'], ".zst"),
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


def cpu_seconds(argv) -> float:
    """Runs ARGV to its end with its output discarded; returns its user + system CPU seconds."""
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        raise RuntimeError(f"{argv} failed with {proc.returncode}")
    return usage.ru_utime + usage.ru_stime


def paired(a, b, runs: int):
    """Median CPU seconds of A and of B, and the median of the ratios A/B of pairs run in turn."""
    cpu_seconds(a), cpu_seconds(b)  # warm-up: files in the page cache, programs loaded
    times_a, times_b, ratios = [], [], []
    for _ in range(runs):
        ta, tb = cpu_seconds(a), cpu_seconds(b)
        times_a.append(ta)
        times_b.append(tb)
        ratios.append(ta / tb if tb > 0 else float("inf"))
    return statistics.median(times_a), statistics.median(times_b), statistics.median(ratios)


def bench_set(name: str, data: Path, work: Path, runs: int):
    size = data.stat().st_size
    packed = work / (data.name + ".lzh")
    unpacked = work / (data.name + ".out")
    # Through the same shell start as the other tools' commands, so that start costs the same.
    pack = ["sh", "-c", 'exec "$0" compress "$1" "$2"', mkdist(), str(data), str(packed)]
    unpack = ["sh", "-c", 'exec "$0" decompress --size "$1" "$2" "$3"', mkdist(), str(size), str(packed),
              str(unpacked)]
    subprocess.run(pack, check=True, capture_output=True)
    subprocess.run(unpack, check=True, capture_output=True)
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
        comp = compress + [str(data), str(out)]
        decomp = decompress + [str(out), str(back)]
        subprocess.run(comp, check=True)
        subprocess.run(decomp, check=True)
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
