"""The setup program judges its catalogue by the same rules as mkdist before it writes anything,
and takes its disk count and archive size from the configuration block that mkdist pack writes
into the copy of Setup.exe, so any product packed with the stock build installs. A volume that
is not byte for byte the packed one is refused by its SHA-256, even when it was altered so that
its size and CRC-32 and the decoded stream's CRC-32 stay as packed."""
import hashlib
import re
import subprocess
import zlib

import pytest

from harness import IDCANCEL, IDOK
from catalogue_trailer import lower_count, rewrite_catalogue, to_version
from stages_support import bar_colours
from steps import (MAIN_EXE, STAGE_CAPTION, WRONG_DISK, assert_installed, case_slug, dest_files, disk_question,
                   expect_abort, finish_installation, forget_installation, help_dir, install, mkdist, pack,
                   start_to_stages)
from tampering import TEXT_NAME, alter_last_volume, attack_product, copy_distribution
from test_unattended import fresh_parent, read_log, run_setup


def names_swapped(records):
    # The layout stays sound; only the checksum block can tell.
    records[2][0], records[3][0] = records[3][0], records[2][0]


def config_block(setup) -> tuple:
    """DiskCount and AssemblyTotalBytes as the configuration block of SETUP holds them."""
    found = re.search(rb"GWSETUP-CONFIG:DiskCount=([-0-9]{11});AssemblyTotalBytes=([-0-9]{11});",
                      setup.read_bytes())
    assert found, "the configuration block"
    return int(found.group(1)), int(found.group(2))


def first_offset_zero(records):
    records[0][1] = 0


def two_sizes_swapped(records):
    # UnInstal.Exe and GLYPH.HLP: each keeps its offset but takes the other's size.
    records[0][2], records[1][2] = records[1][2], records[0][2]


def name_twice_in_other_case(records):
    assert records[4][0] == "EMPTY.DAT"
    records[4][0] = "glyph.hlp"


def catalogue_change(change, refresh=True):
    """Applies CHANGE to the catalogue entries; with REFRESH the checksum block is made to match
    them (so that only the catalogue's rules can find the fault), with "crc only" just its CRC-32."""
    return lambda setup: rewrite_catalogue(setup, change, refresh)


# How the catalogue is broken, and the second line of the error report.
CATALOG_CASES = {
    "first offset 0": (catalogue_change(first_offset_zero),
                       r"The file catalogue of the setup program is damaged: the first entry's offset is 0; "
                       r"it must be the main executable's length, above 0\."),
    "two sizes swapped": (catalogue_change(two_sizes_swapped),
                          r'The file catalogue of the setup program is damaged: entry 2 \("GLYPH\.HLP"\) starts '
                          r"at 69000 but the entry before it ends at 67000\."),
    "two names swapped": (catalogue_change(names_swapped, False),
                          r"The file catalogue of the setup program is damaged: the catalogue's CRC-32 is 0x[0-9A-F]{8}, "
                          r"but the checksum block records 0x[0-9A-F]{8}; the catalogue was changed after packing\."),
    # As if the bytes had been chosen to keep the CRC-32: only the digest can tell.
    "two names swapped, CRC-32 kept": (catalogue_change(names_swapped, "crc only"),
                                       r"The file catalogue of the setup program is damaged: the catalogue's SHA-256 "
                                       r"is [0-9a-f]{64}, but the checksum block records [0-9a-f]{64}; the catalogue "
                                       r"was changed after packing\."),
    "a name twice in other case": (catalogue_change(name_twice_in_other_case),
                                   r'The file catalogue of the setup program is damaged: entry 5 \("glyph\.hlp"\) '
                                   r"has the same name as entry 2\."),
    # The rest still makes a sound catalogue, but without the checksum block, which no longer
    # stands in front of it: the catalogue has to start where the executable image ends.
    "count byte lowered": (lower_count,
                           r"The file catalogue of the setup program is damaged: \d+ bytes lie between the executable "
                           r"image and the catalogue; its count byte may be damaged\."),
}


@pytest.mark.parametrize("case", sorted(CATALOG_CASES))
def test_a_broken_catalogue_is_refused_before_anything_is_written(wine_env, driver, case):
    damage, second_line = CATALOG_CASES[case]
    slug = case_slug(case)
    dist = pack(wine_env, "C:\\checks\\catalog-" + slug)
    damage(dist.unix / "Setup.exe")
    helps = help_dir(wine_env)
    help_before = sorted(p.name for p in helps.iterdir()) if helps else []
    dest = "C:\\CHECKS\\CATALOG-" + slug.upper()
    mark = driver.watch()
    proc = start_to_stages(wine_env, driver, dist, dest)
    box = driver.wait_message_box(caption="Application Error", timeout=60)
    driver.screenshot("application-error")
    first, second = box.text.split("\n")
    assert re.fullmatch(r"Exception EInOutError in module Setup\.exe at [0-9A-F]{8}\.", first)
    assert re.fullmatch(second_line, second), second
    driver.answer_message_box(caption="Application Error", button=IDOK)
    assert driver.wait_exit(proc) == 1
    assert dest_files(wine_env, dest) == {}, "not even the archive was begun"
    helps = help_dir(wine_env)
    assert (sorted(p.name for p in helps.iterdir()) if helps else []) == help_before
    assert driver.created_after(mark, box.hwnd, "#32770") == [], "never the success question"


# About 60 KB of product in an archive of one disk.
ONE_DISK_PRODUCT = {"MAIN.EXE": 50000, "UnInstal.Exe": 9000, "README": 4000}


def test_a_distribution_with_the_earlier_checksum_block_still_installs(wine_env, driver):
    dist = pack(wine_env, "C:\\checks\\version-1", sizes=ONE_DISK_PRODUCT)
    to_version(dist.unix / "Setup.exe", 1)
    dest = "C:\\CHECKS\\VERSION-1"
    install(wine_env, driver, dist, dest, shortcut=False)
    assert_installed(wine_env, dist, dest)


def test_one_disk_product_installs_with_the_stock_two_disk_setup(wine_env, driver):
    dist = pack(wine_env, "C:\\checks\\one-disk", sizes=ONE_DISK_PRODUCT)
    assert dist.volumes == ["Glyphwor.001"]
    archive = dist.volume(1).stat().st_size
    assert config_block(dist.unix / "Setup.exe") == (1, archive)
    dest = "C:\\CHECKS\\ONE-DISK"
    # The stock build asks for disk 2; this copy knows there is one disk: no question holds the
    # stage, and the next page comes by itself.
    install(wine_env, driver, dist, dest, shortcut=False)
    assert_installed(wine_env, dist, dest)


def test_the_copy_bar_runs_to_the_archive_size_written_by_pack(wine_env, driver):
    """Two disks, the second missing at first: while the stage waits for it, the bar shows the
    first volume's share of the archive size pack wrote into Setup.exe. The second volume is a
    few bytes only, so that share rounds to 100 %, and the whole bar is red up to its right end;
    with the build's 2,795,000 bytes it would stand at about 1 %."""
    sizes = dict(ONE_DISK_PRODUCT)
    probe = pack(wine_env, "C:\\checks\\bar-probe", sizes=sizes)
    archive = probe.volume(1).stat().st_size
    dist = pack(wine_env, "C:\\checks\\bar", sizes=sizes, disk_size=archive - 8)
    assert dist.volumes == ["Glyphwor.001", "Glyphwor.002"]
    assert config_block(dist.unix / "Setup.exe") == (2, archive)
    dist.take_out(2)
    dest = "C:\\CHECKS\\BAR"
    proc = start_to_stages(wine_env, driver, dist, dest)
    stage = driver.wait_window(caption=STAGE_CAPTION)
    question = disk_question(driver)
    frame = driver.control(stage["hwnd"], 101)["rect"]
    shot = driver.screenshot("bar-at-the-question")
    left, top, right, bottom = frame
    # The bar inside the frame's border, but for the columns the question box (centred on the
    # screen) covers: every pixel of it that shows is red.
    box_left, _, box_right, _ = driver.window(question.hwnd)["rect"]
    inside = (left + 4, top + 4, right - 6, bottom - 6)
    parts = [(inside[0], inside[1], min(inside[2], box_left), inside[3]),
             (max(inside[0], box_right), inside[1], inside[2], inside[3])]
    shown = [bar_colours(shot, part) for part in parts if part[2] - part[0] >= 3]
    driver.transcript.note(f"bar {shown} of frame {frame} beside the question at {box_left}..{box_right}")
    assert shown, "some of the bar shows beside the question"
    assert all(part["red"] > 0 and part["white"] == 0 for part in shown), shown
    dist.put_back(2)
    driver.click(question.hwnd, IDOK)
    finish_installation(driver, proc)
    assert dest_files(wine_env, dest)[MAIN_EXE] == dist.main_exe


# The attack: a product whose last file, a text file, lies in the second of two volumes.
ATTACK_DISK = 30000


def attacked(env, folder: str):
    """The product packed into FOLDER, its text file then overwritten inside the last volume with
    every CRC-32 and size kept (see tampering.py); returns the distribution and the new text."""
    dist = pack(env, folder, contents=attack_product(), disk_size=ATTACK_DISK)
    assert dist.volumes == ["Glyphwor.001", "Glyphwor.002"]
    return dist, alter_last_volume(env, dist, "Setup.exe", ATTACK_DISK)


def run_mkdist(*words):
    return subprocess.run([str(mkdist()), *map(str, words)], capture_output=True, text=True)


def test_a_change_that_keeps_every_crc_is_refused_by_mkdist(wine_env, tmp_path):
    dist, text = attacked(wine_env, "C:\\checks\\attack-mkdist")
    # The attack is real: with the checksums an earlier mkdist recorded (CRC-32 only), verify
    # finds nothing and unpack writes the altered text.
    crc_only = copy_distribution(dist, tmp_path / "crc-only")
    to_version(crc_only / "Setup.exe", 2)
    fooled = run_mkdist("verify", crc_only)
    assert fooled.returncode == 0 and "verify: OK" in fooled.stdout, fooled.stdout + fooled.stderr
    assert run_mkdist("unpack", crc_only, tmp_path / "fooled").returncode == 0
    assert (tmp_path / "fooled" / TEXT_NAME).read_bytes() == text != dist.files[TEXT_NAME]

    verify = run_mkdist("verify", dist.unix)
    assert verify.returncode == 1
    assert re.search(r"problem: \S*Glyphwor\.002: SHA-256 [0-9a-f]{64}, but the checksum block records "
                     r"[0-9a-f]{64}; the volume was changed or belongs to another distribution", verify.stderr), \
        verify.stderr
    assert "verify: OK" not in verify.stdout
    unpack = run_mkdist("unpack", dist.unix, tmp_path / "out")
    assert unpack.returncode == 1 and "nothing was written" in unpack.stderr, unpack.stderr
    assert not (tmp_path / "out").exists()
    # list shows what the setup program holds: the packed volume's digest, not the altered one's.
    listing = run_mkdist("list", dist.unix / "Setup.exe").stdout
    first = dist.volume(1).read_bytes()
    assert (f"Glyphwor.001  {len(first)} bytes  CRC-32 0x{zlib.crc32(first):08X}  "
            f"SHA-256 {hashlib.sha256(first).hexdigest()}") in listing, listing
    assert hashlib.sha256(dist.volume(2).read_bytes()).hexdigest() not in listing


def flip_byte(dist, number):
    data = bytearray(dist.volume(number).read_bytes())
    data[len(data) // 3] ^= 0x20
    dist.volume(number).write_bytes(bytes(data))


def swap_in_volume_1_of_another(env, dist):
    """Volume 1 of the same product packed with one byte of it changed: every volume 1 holds
    exactly the disk size, so the sizes match."""
    contents = attack_product()
    main = bytearray(contents["MAIN.EXE"])
    main[100] ^= 0xFF
    contents["MAIN.EXE"] = bytes(main)
    other = pack(env, dist.folder + "-other", contents=contents, disk_size=ATTACK_DISK)
    assert other.volume(1).stat().st_size == dist.volume(1).stat().st_size
    assert other.volume(1).read_bytes() != dist.volume(1).read_bytes()
    dist.volume(1).write_bytes(other.volume(1).read_bytes())


# How the distribution is changed, and the volume the setup program must name.
CHANGED_VOLUMES = {
    "text altered in the last volume, every CRC-32 kept": (lambda env, dist: alter_last_volume(
        env, dist, "Setup.exe", ATTACK_DISK), 2),
    "a byte flipped in volume 1": (lambda env, dist: flip_byte(dist, 1), 1),
    "a byte flipped in volume 2": (lambda env, dist: flip_byte(dist, 2), 2),
    "volume 1 of another distribution": (swap_in_volume_1_of_another, 1),
}


@pytest.mark.parametrize("case", sorted(CHANGED_VOLUMES))
def test_a_changed_volume_ends_a_silent_install_with_exit_code_4_and_nothing_installed(wine_env, driver, case):
    change, number = CHANGED_VOLUMES[case]
    slug = case_slug(case)
    dist = pack(wine_env, "C:\\checks\\silent-" + slug, contents=attack_product(), disk_size=ATTACK_DISK)
    change(wine_env, dist)
    helps = help_dir(wine_env)
    help_before = sorted(p.name for p in helps.iterdir()) if helps else []
    dest = "C:\\CHECKS\\SILENT-" + slug.upper()
    fresh_parent(wine_env, dest)
    forget_installation(driver)
    log = "C:\\checks\\silent-" + slug + ".log"
    proc, _ = run_setup(wine_env, driver, dist.setup, "/VERYSILENT", f"/DIR={dest}", f"/LOG={log}")
    assert driver.wait_exit(proc, timeout=120) == 4
    lines = read_log(wine_env, log)
    volume = f"Glyphwor.{number:03d}"
    assert any(line.startswith(f"Volume {number} read: {dist.folder}\\{volume}, ") and
               line.endswith(", does not match the checksum block") for line in lines), lines
    error = next(line for line in lines if line.startswith("Error: "))
    assert f"The file {volume} is damaged or belongs to another distribution." in error
    assert not any(line.startswith("Archive decoded") for line in lines)
    assert lines[-1] == "Exit code: 4"
    assert dest_files(wine_env, dest) == {}
    helps = help_dir(wine_env)
    assert (sorted(p.name for p in helps.iterdir()) if helps else []) == help_before


def test_a_change_that_keeps_every_crc_is_refused_like_a_wrong_disk(wine_env, driver):
    dist, _ = attacked(wine_env, "C:\\checks\\attack-interactive")
    dest = "C:\\CHECKS\\ATTACK"
    proc = start_to_stages(wine_env, driver, dist, dest)
    stage = driver.wait_window(caption=STAGE_CAPTION)
    wrong = driver.answer_message_box(caption="", button=IDOK, timeout=60)
    driver.screenshot("wrong-disk")
    assert (wrong.text, wrong.owner) == (WRONG_DISK, stage["hwnd"])
    question = disk_question(driver)
    driver.click(question.hwnd, IDCANCEL)
    assert expect_abort(driver, proc) == 0
    assert dest_files(wine_env, dest) == {}, "the archive begun is taken back"
