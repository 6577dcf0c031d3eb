#!/usr/bin/env python3
"""Times a whole installation of a product of about 4 MB under Wine, beside `mkdist unpack` and
`mkdist verify` of the same distribution and a plain copy of its volumes, in one run. Prints the
figures.

    /usr/bin/python3 bench/install/install_bench.py [--runs N] [--real MB [--peer]]

--real MB packs, instead of the made-up product, about MB megabytes of real files of this machine
(its shared libraries, in name order, none larger than 12 MB, at most 250) onto at most 4 volumes.
The stages are timed from the first stage dialog to the next page, so Wine's own start (which can
take seconds in a new prefix) is in none of the ratios.

--peer (with --real) times, instead, whole silent installations of the same files in paired rounds,
one program after the other in each round: the setup program with /VERYSILENT, NSIS installers of
the files (LZMA solid and zlib; makensis from bench/install/install-peer.sh) with /S, each into an
empty folder, and `mkdist unpack`. A do-nothing Windows program of the same bitness measures
Wine's start, which is taken off every Wine figure before the ratios.

--large MB packs, instead, a product of MB megabytes in two files (a main executable of 1,000,000
bytes and one large file), the machine's shared libraries laid end to end, onto one volume, and
times one silent installation (/VERYSILENT /NOICONS, with a log whose time stamps give the stages)
beside `mkdist verify` and `mkdist unpack`, each with its processor time. Meant for sizes like 2000:
it needs some 3 times MB of free disk and as much memory, and takes minutes.

Uses the Windows build in GLYPHWORK_WIN_BUILD (default build/win64) and mkdist from the native
build (GLYPHWORK_MKDIST to choose another). Not part of the tests: it asserts nothing."""
import argparse
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from harness import WineEnv, WinePrefix  # noqa: E402
from harness.paths import platform  # noqa: E402
from harness.xdisplay import XvfbDisplay  # noqa: E402
from steps import (GROUP_CAPTION, ONE_DISK, STAGE_CAPTION, finish_installation, mkdist, pack,  # noqa: E402
                   start_to_stages)

REAL_FILES = Path("/usr/lib/x86_64-linux-gnu")

# About 4 MB decoded, a little under 2 MB packed: two volumes of a 1.44 MB disk.
PRODUCT = {"GLYPHWRK.EXE": 1000000, "UnInstal.Exe": 30000, "GLYPHWRK.HLP": 400000, "FONTS.LIB": 1300000,
           "SAMPLES.DAT": 1400000}


def real_product(megabytes):
    """Name -> bytes: real shared libraries of this machine, about MEGABYTES in all."""
    limit = megabytes * 1000000
    found = sorted(p for p in REAL_FILES.glob("*.so*")
                   if p.is_file() and not p.is_symlink() and p.stat().st_size <= 12000000)
    contents, total = {}, 0
    for number, path in enumerate(found):
        if total >= limit or len(contents) >= 250:
            break
        data = path.read_bytes()
        contents["MAIN.EXE" if not contents else f"F{number:03d}.DLL"] = data
        total += len(data)
    return contents


def large_product(megabytes):
    """Name -> bytes: a main executable of 1,000,000 bytes and one file of the rest, MEGABYTES
    in all, made of this machine's shared libraries laid end to end (over again if they end)."""
    total = megabytes * 1000000
    found = sorted(p for p in REAL_FILES.rglob("*") if p.is_file() and not p.is_symlink())
    data = bytearray()
    while len(data) < total:
        for path in found:
            data += path.read_bytes()
            if len(data) >= total:
                break
    main = 1000000
    return {"MAIN.EXE": bytes(data[:main]), "LARGE.DAT": bytes(data[main:total])}


def child_cpu():
    """Processor seconds (user, system) of the children waited for so far."""
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime, usage.ru_stime


def timed(fn):
    """Runs FN; returns what it returned and (wall, user, system) seconds, the processor time of
    the children it waited for."""
    user, system = child_cpu()
    started = time.perf_counter()
    result = fn()
    wall = time.perf_counter() - started
    user_after, system_after = child_cpu()
    return result, (wall, user_after - user, system_after - system)


def packed_bytes(dist):
    return sum(dist.volume(n).stat().st_size for n in range(1, len(dist.volumes) + 1))


def check_installed(installed, contents, what):
    """Raises unless the folder INSTALLED holds every file of CONTENTS (the first one under the
    name the setup program gives it) with the same bytes."""
    names = list(contents)
    differing = [n for n in names if not (installed / (MAIN_EXE if n == names[0] else n)).is_file() or
                 (installed / (MAIN_EXE if n == names[0] else n)).read_bytes() != contents[n]]
    if differing:
        raise RuntimeError(f"{what} lacks or differs in {len(differing)} files, {differing[0]} first")


def log_seconds(lines, start, end):
    """Seconds between the time stamps of the first line that starts with START and the last
    that starts with END (the log's stamps are whole seconds)."""
    def stamp(line):
        h, m, s = map(int, line[:8].split(":"))
        return h * 3600 + m * 60 + s
    first = next(stamp(line) for line in lines if line[9:].startswith(start))
    last = [stamp(line) for line in lines if line[9:].startswith(end)][-1]
    return last - first


def large_run(env, tmp, dist):
    """One silent installation of a large product beside mkdist verify and unpack; prints them."""
    setup = dist.unix / "Setup.exe"
    log = "C:\\large.log"
    start_in = env.start_folder(dist.unix)
    packer = str(mkdist())
    args = ["/VERYSILENT", "/NOICONS", "/DIR=C:\\LARGE", f"/LOG={log}"]
    code, figures = timed(lambda: env.run(setup, args, cwd=start_in).wait(timeout=3600))
    if code != 0:
        raise RuntimeError(f"Setup.exe ended with exit code {code}")
    rows = [("Setup.exe /VERYSILENT, the whole run", figures)]
    lines = env.to_unix(log).read_text(errors="replace").splitlines()
    check_installed(env.to_unix("C:\\LARGE"), dist.files, "C:\\LARGE")
    for args in (["verify", str(dist.unix)], ["unpack", str(dist.unix), str(tmp / "unpack")]):
        _, figures = timed(lambda: subprocess.run([packer, *args], check=True, capture_output=True))
        rows.append((f"mkdist {args[0]} (native)", figures))
    decoded = sum(len(d) for d in dist.files.values())
    print(f"product: {decoded} bytes decoded in {len(dist.files)} files, {packed_bytes(dist)} bytes in "
          f"{len(dist.volumes)} volume(s)")
    for label, (wall, user, system) in rows:
        print(f"  {label:<40} wall {wall:7.1f} s   processor {user + system:7.1f} s ({user:.1f} user, {system:.1f} system)")
    stages = [("volumes copied into the archive, with their checksums", "Catalogue read", "Volume "),
              ("archive decoded, with the stream's checksum", "Volume ", "Archive decoded"),
              ("product files copied out of the decoded stream", "Archive decoded", "File written")]
    for label, start, end in stages:
        print(f"    of it, from the log: {label:<54} {log_seconds(lines, start, end):5d} s")


def seconds(fn):
    started = time.perf_counter()
    fn()
    return time.perf_counter() - started


def install_once(env, driver, dist, dest):
    """Returns (stages, whole): from the first stage dialog to the next page, and from the
    program's start to its exit with the dialogs answered by the driver."""
    started = time.perf_counter()
    proc = start_to_stages(env, driver, dist, dest)
    driver.wait_window(caption=STAGE_CAPTION, timeout=60, settle=0)
    stage_start = time.perf_counter()
    driver.wait_window(caption=GROUP_CAPTION, timeout=600, settle=0)
    stages = time.perf_counter() - stage_start
    finish_installation(driver, proc)
    return stages, time.perf_counter() - started


# A GUI program that loads what a setup program loads first and ends: Wine's start.
DO_NOTHING = """#include <windows.h>
int WINAPI WinMain(HINSTANCE a, HINSTANCE b, LPSTR c, int d) { return GetSystemMetrics(SM_CXSCREEN) < 0; }
"""


# The name the setup program gives the product's first file.
MAIN_EXE = "Glyphwork.Exe"


def nsis_installer(work, product, names, compressor, bits):
    """An NSIS installer of the product's files under the names the setup program gives them,
    silent, its folder given by /D=."""
    script = work / f"peer-{compressor.replace(' ', '-').replace('/', '')}.nsi"
    out = script.with_suffix(".exe")
    target = "amd64-unicode" if bits == 64 else "x86-unicode"
    files = "\n".join(f'  File "/oname={MAIN_EXE if n == 0 else name}" "{product / name}"'
                      for n, name in enumerate(names))
    script.write_text(f"""Unicode true
Target {target}
SetCompressor {compressor}
Name "Peer"
OutFile "{out}"
InstallDir "C:\\PeerDefault"
RequestExecutionLevel user
SilentInstall silent
Section
  SetOutPath "$INSTDIR"
{files}
SectionEnd
""")
    subprocess.run(["makensis", "-V1", str(script)], check=True)
    return out


def do_nothing_program(work, bits):
    source = work / "nothing.c"
    source.write_text(DO_NOTHING)
    out = work / "nothing.exe"
    compiler = "x86_64-w64-mingw32-gcc" if bits == 64 else "i686-w64-mingw32-gcc"
    subprocess.run([compiler, "-O2", "-mwindows", "-o", str(out), str(source)], check=True)
    return out


def peer_rounds(env, tmp, dist, contents, runs):
    """Whole silent installations, paired round by round; prints medians and ratios."""
    bits = platform().bits
    product = env.to_unix(dist.folder + "-product")
    names = list(contents)
    nothing = do_nothing_program(tmp, bits)
    lzma = nsis_installer(tmp, product, names, "/SOLID lzma", bits)
    zlib = nsis_installer(tmp, product, names, "zlib", bits)
    setup = dist.unix / "Setup.exe"
    packer = str(mkdist())
    start_in = env.start_folder(dist.unix)
    env.to_unix("C:\\PEER").mkdir(exist_ok=True)  # the setup program makes only the last level

    def wine(exe, *args):
        started = time.perf_counter()
        code = env.run(exe, args, cwd=start_in).wait(timeout=1200)
        took = time.perf_counter() - started
        if code != 0:
            raise RuntimeError(f"{exe.name} {' '.join(args)} ended with exit code {code}")
        return took

    figures = {key: [] for key in ("nothing", "setup", "lzma", "zlib", "unpack")}
    for run in range(runs + 1):  # the first round warms the prefix and the page cache up
        got = {"nothing": wine(nothing),
               "setup": wine(setup, "/VERYSILENT", f"/DIR=C:\\PEER\\SETUP{run}"),
               "lzma": wine(lzma, "/S", f"/D=C:\\PEER\\LZMA{run}"),
               "zlib": wine(zlib, "/S", f"/D=C:\\PEER\\ZLIB{run}")}
        out = tmp / f"unpack{run}"
        got["unpack"] = seconds(lambda: subprocess.run([packer, "unpack", str(dist.unix), str(out)], check=True,
                                                       capture_output=True))
        for folder in ("SETUP", "LZMA", "ZLIB"):
            installed = env.to_unix(f"C:\\PEER\\{folder}{run}")
            check_installed(installed, contents, f"{folder}{run}")
            shutil.rmtree(installed)
        shutil.rmtree(out)
        if run:
            for key, value in got.items():
                figures[key].append(value)

    sizes = {"Setup.exe + volumes": sum(f.stat().st_size for f in dist.unix.iterdir()),
             "NSIS LZMA solid": lzma.stat().st_size, "NSIS zlib": zlib.stat().st_size}
    print(f"{bits}-bit route; packed: " + ", ".join(f"{k} {v} bytes" for k, v in sizes.items()))
    print(f"Wall seconds, median of {runs} paired rounds; Wine's start (the do-nothing program) is taken off "
          "every Wine figure before the ratios.")
    start = statistics.median(figures["nothing"])
    print(f"  {'do nothing (Wine start)':<34} {start:7.2f} s")
    rows = [("setup", "Setup.exe /VERYSILENT"), ("lzma", "NSIS LZMA solid /S"), ("zlib", "NSIS zlib /S"),
            ("unpack", "mkdist unpack (native)")]
    for key, label in rows:
        values = figures[key]
        net = "" if key == "unpack" else f"   without the start {statistics.median(values) - start:6.2f} s"
        print(f"  {label:<34} {statistics.median(values):7.2f} s{net}   (runs: {', '.join(f'{v:.2f}' for v in values)})")

    def ratio(a, b, label, a_wine=True, b_wine=True):
        pairs = [((x - n if a_wine else x) / (y - n if b_wine else y))
                 for x, y, n in zip(figures[a], figures[b], figures["nothing"])]
        print(f"  {label:<44} median {statistics.median(pairs):5.2f}   (rounds: {', '.join(f'{r:.2f}' for r in pairs)})")
    ratio("setup", "lzma", "Setup / NSIS LZMA, round by round")
    ratio("setup", "zlib", "Setup / NSIS zlib, round by round")
    ratio("setup", "unpack", "Setup / mkdist unpack, round by round", b_wine=False)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--real", type=int, metavar="MB", help="real files of this machine, about MB megabytes")
    parser.add_argument("--peer", action="store_true", help="whole silent installations beside NSIS (with --real)")
    parser.add_argument("--large", type=int, metavar="MB", help="one silent installation of MB megabytes in two files")
    args = parser.parse_args()
    if args.peer and not (args.real and shutil.which("makensis")):
        parser.error("--peer needs --real MB and makensis (bench/install/install-peer.sh)")

    with tempfile.TemporaryDirectory(prefix="install-bench-") as tmp:
        tmp = Path(tmp)
        template = WinePrefix(tmp / "template")
        display = XvfbDisplay(800, 600, log_path=tmp / "xvfb.log").start()
        try:
            template.create(display.name)
        finally:
            template.kill_server(display.name)
            display.stop()

        with WineEnv(tmp / "env", 800, 600, template=template) as env:
            driver = env.driver()
            if args.large:
                contents = large_product(args.large)
                dist, (wall, user, system) = timed(lambda: pack(env, "C:\\bench\\dist", contents=contents,
                                                                disk_size=args.large * 1000000))
                print(f"mkdist pack: processor {user + system:.1f} s (the files written first, wall {wall:.1f} s)")
                large_run(env, tmp, dist)
                return
            if args.real:
                contents = real_product(args.real)
                total = sum(len(d) for d in contents.values())
                dist = pack(env, "C:\\bench\\dist", contents=contents, disk_size=total // 4 + 1)
            else:
                dist = pack(env, "C:\\bench\\dist", sizes=PRODUCT, disk_size=ONE_DISK)
            if args.peer:
                peer_rounds(env, tmp, dist, contents, args.runs)
                return
            decoded = sum(len(d) for d in dist.files.values())
            packed = packed_bytes(dist)

            packer = str(mkdist())  # looked up once, outside the timed runs
            stage_times, whole_times, unpack_times, verify_times, copy_times = [], [], [], [], []
            for run in range(args.runs):
                dest = f"C:\\BENCH\\RUN{run}"
                stages, whole = install_once(env, driver, dist, dest)
                stage_times.append(stages)
                whole_times.append(whole)

                out = tmp / f"unpack{run}"
                unpack_times.append(seconds(lambda: subprocess.run(
                    [packer, "unpack", str(dist.unix), str(out)], check=True, capture_output=True)))

                verify_times.append(seconds(lambda: subprocess.run(
                    [packer, "verify", str(dist.unix)], check=True, capture_output=True)))

                copy_to = tmp / f"copy{run}"
                copy_to.mkdir()

                def copy_volumes():
                    for name in dist.volumes:
                        shutil.copyfile(dist.unix / name, copy_to / name)
                copy_times.append(seconds(copy_volumes))
                shutil.rmtree(out)
                shutil.rmtree(copy_to)
            driver.close(quiet=True)

    def line(label, values):
        print(f"  {label:<44} median {statistics.median(values) * 1000:8.1f} ms   "
              f"(runs: {', '.join(f'{v * 1000:.1f}' for v in values)})")

    print(f"product: {decoded} bytes decoded, {packed} bytes in {len(dist.volumes)} volumes; {args.runs} runs")
    line("setup under Wine, both stages", stage_times)
    line("setup under Wine, start to exit (driven)", whole_times)
    line("mkdist unpack (native)", unpack_times)
    line("mkdist verify (native)", verify_times)
    line("plain copy of the volumes (native)", copy_times)
    ratios = [s / u for s, u in zip(stage_times, unpack_times)]
    print(f"  both stages / mkdist unpack, run by run: median {statistics.median(ratios):.2f}   "
          f"(runs: {', '.join(f'{r:.2f}' for r in ratios)})")
    ratios = [s / v for s, v in zip(stage_times, verify_times)]
    print(f"  both stages / mkdist verify, run by run: median {statistics.median(ratios):.2f}   "
          f"(runs: {', '.join(f'{r:.2f}' for r in ratios)})")
    print(f"  stages throughput: {decoded / statistics.median(stage_times) / 1e6:.1f} MB/s decoded")


if __name__ == "__main__":
    main()
