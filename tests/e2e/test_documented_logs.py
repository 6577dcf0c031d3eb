"""Every log line that docs/deployment.md quotes comes from a real run: the runs the document
describes are made here with the sample product (an unattended installation from C:\\DIST, a
second Setup started while it runs, a signed Setup.exe given another /SIGNER, a distribution of
an earlier mkdist with a stray third volume and a damaged second one), and each quoted line must
be one of their log lines, the figures that differ from run to run aside: the time, numbers,
checksums, the user's folder. The logs are kept in the test's artifacts."""
import re
import shutil
import subprocess
from pathlib import Path

from catalogue_trailer import to_version
from harness import find_win_program
from harness.read_hold import ReadHold
from stages_support import in_assembly
from steps import Distribution, mkdist
from test_signed_distribution import make_signer, sign_crc_only, unsigned
from test_unattended import run_setup

ROOT = Path(__file__).resolve().parents[2]
DOCUMENT = ROOT / "docs" / "deployment.md"
TIME = re.compile(r"^\d\d:\d\d:\d\d ")


def quoted_log_lines(text: str) -> list:
    """The lines of the document's code blocks that are log lines: those that begin with a time,
    and the continuation lines (nine blanks) after them."""
    lines, in_block = [], False
    for line in text.splitlines():
        if line.startswith("```"):
            in_block = not in_block
        elif in_block and (TIME.match(line) or (lines and line.startswith(" " * 9) and line.strip())):
            lines.append(line)
    return lines


def shape(line: str) -> str:
    """A log line with what differs from run to run written as placeholders."""
    line = TIME.sub("", line)
    line = re.sub(r"C:\\users\\[^\\]+\\", r"C:\\users\\<user>\\", line)
    line = re.sub(r"\b[0-9a-fA-F]{64}\b", "<sha256>", line)
    line = re.sub(r"\b[0-9A-F]{8}\b", "<hex>", line)
    return re.sub(r"\d+", "<n>", line)


def unmatched(quoted: list, real: list) -> list:
    """The quoted lines that no real line has the shape of."""
    shapes = {shape(line) for line in real}
    return [line for line in quoted if shape(line) not in shapes]


def test_the_comparison_finds_a_line_no_run_wrote():
    real = ["07:03:10 Volume 1 read: C:\\DIST\\Glyphwor.001, 1457664 bytes, CRC-32 B73A690A, SHA-256 "
            "3d32f6088352c53c5206aa896c3377b6addfd24d07ad9b71e855efa32a3810c1, matches the checksum block"]
    same_but_figures = ["12:00:00 Volume 2 read: C:\\DIST\\Glyphwor.001, 99 bytes, CRC-32 0000FFFF, SHA-256 "
                        + "ab" * 32 + ", matches the checksum block"]
    other_words = [real[0].replace("matches the", "agrees with the")]
    assert unmatched(same_but_figures, real) == []
    assert unmatched(other_words, real) == other_words
    assert quoted_log_lines("```\n07:03:10 Error: x\n         y\nExit code: 0\n```\n07:03:10 outside\n") == [
        "07:03:10 Error: x", "         y"]


def pack_sample(env, folder: str, *options) -> Distribution:
    """The sample product packed as scripts/pack-sample.sh packs it, into FOLDER of the Wine drive."""
    unix = env.to_unix(folder)
    shutil.rmtree(unix, ignore_errors=True)
    bin_dir = find_win_program("Setup.exe").parent
    names = subprocess.run(["python3", str(ROOT / "product" / "manifest.py"), "names"], check=True,
                           capture_output=True, text=True).stdout.split()
    subprocess.run([str(mkdist()), "pack", "--setup", str(bin_dir / "Setup.exe"), "--out", str(unix), *options,
                    str(bin_dir / "Glyphwork"), *names], check=True, capture_output=True)
    files = {name: (bin_dir / "Glyphwork" / name).read_bytes() for name in names}
    return Distribution(env, folder, files, sorted(p.name for p in unix.glob("Glyphwor.0*")))


def log_text(env, log: str) -> str:
    return env.to_unix(log).read_bytes().decode("cp1252")


def test_every_log_line_the_deployment_guide_quotes_comes_from_a_real_run(wine_env, driver, artifacts, tmp_path):
    quoted = quoted_log_lines(DOCUMENT.read_text(encoding="utf-8"))
    assert len(quoted) > 40, "the guide quotes whole logs"
    logs = {}

    # The installation the guide shows (on a clean machine: /DIR makes C:\\Apps too), and a second
    # Setup started while it copies.
    dist = pack_sample(wine_env, "C:\\DIST")
    assert not wine_env.to_unix("C:\\Apps").exists()
    with ReadHold(dist.unix) as reads:
        hold = reads.hold_at(in_assembly(dist), "the copy of volume 1 under way")
        first, _ = run_setup(wine_env, driver, dist.setup, "/VERYSILENT", "/SUPPRESSMSGBOXES",
                             "/DIR=C:\\Apps\\Glyphwork", "/LOG=C:\\glyphwork-setup.log")
        with hold.wait(alive=first):
            second, _ = run_setup(wine_env, driver, dist.setup, "/VERYSILENT", "/LOG=C:\\second.log")
            assert driver.wait_exit(second, timeout=120) == 6
    assert driver.wait_exit(first, timeout=600) == 0
    logs["installation"] = log_text(wine_env, "C:\\glyphwork-setup.log")
    logs["second run"] = log_text(wine_env, "C:\\second.log")
    # Another folder while the product is installed: refused.
    proc, _ = run_setup(wine_env, driver, dist.setup, "/VERYSILENT", "/DIR=C:\\Apps\\Other",
                        "/LOG=C:\\other-folder.log")
    assert driver.wait_exit(proc, timeout=120) == 3
    logs["another folder"] = log_text(wine_env, "C:\\other-folder.log")

    # A signed Setup.exe that /SIGNER asks to be another's.
    publisher = make_signer(tmp_path / "publisher", "Tallowbeck Type Foundry")
    signed = pack_sample(wine_env, "C:\\SIGNED", "--sign-cert", publisher[0], "--sign-key", publisher[1])
    proc, _ = run_setup(wine_env, driver, signed.setup, "/VERYSILENT", "/SIGNER=" + "0" * 64,
                        "/LOG=C:\\signed-setup.log")
    assert driver.wait_exit(proc, timeout=120) == 1
    logs["other signer"] = log_text(wine_env, "C:\\signed-setup.log")
    # The same as an earlier mkdist packed it (CRC-32 only), signed by its publisher: refused.
    setup = signed.unix / "Setup.exe"
    sign_crc_only(publisher, unsigned(setup, tmp_path / "unsigned.exe"), setup, tmp_path)
    proc, _ = run_setup(wine_env, driver, signed.setup, "/VERYSILENT", "/LOG=C:\\crc-only-setup.log")
    assert driver.wait_exit(proc, timeout=120) == 1
    logs["signed crc only"] = log_text(wine_env, "C:\\crc-only-setup.log")

    # An earlier mkdist's distribution (CRC-32 only), a stray third volume, a damaged second one.
    older = pack_sample(wine_env, "C:\\OLDER")
    to_version(older.unix / "Setup.exe", 2)
    (older.unix / "Glyphwor.003").write_bytes(b"left over from another distribution")
    damaged = bytearray(older.volume(2).read_bytes())
    damaged[len(damaged) // 2] ^= 0x10
    older.volume(2).write_bytes(bytes(damaged))
    # Without /DIR: an update of the installation above, where it is.
    proc, _ = run_setup(wine_env, driver, older.setup, "/VERYSILENT", "/SUPPRESSMSGBOXES",
                        "/LOG=C:\\older-setup.log")
    assert driver.wait_exit(proc, timeout=600) == 4
    logs["earlier mkdist, damaged"] = log_text(wine_env, "C:\\older-setup.log")

    real = []
    for name, text in logs.items():
        (artifacts / (name.replace(" ", "-").replace(",", "") + ".log")).write_text(text, encoding="utf-8")
        real += text.split("\r\n")
    missing = unmatched(quoted, real)
    assert missing == [], "quoted in docs/deployment.md but written by no run:\n" + "\n".join(missing)
