"""The setup program judges its catalogue by the same rules as mkdist before it writes anything,
and takes its disk count and archive size from the configuration block that mkdist pack writes
into the copy of Setup.exe, so any product packed with the stock build installs."""
import re

import pytest

from harness import IDOK
from catalogue_trailer import rewrite_catalogue, to_version_1
from stages_support import bar_colours
from steps import (MAIN_EXE, STAGE_CAPTION, assert_installed, dest_files, disk_question, finish_installation, help_dir,
                   install, pack, start_to_stages)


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


# How the catalogue is broken, whether the checksum block is made to match it (so that only the
# catalogue's rules can find the fault), and the second line of the error report.
CATALOG_CASES = {
    "first offset 0": (first_offset_zero, True,
                       r"The file catalogue of the setup program is damaged: the first entry's offset is 0; "
                       r"it must be the main executable's length, above 0\."),
    "two sizes swapped": (two_sizes_swapped, True,
                          r'The file catalogue of the setup program is damaged: entry 2 \("GLYPH\.HLP"\) starts '
                          r"at 69000 but the entry before it ends at 67000\."),
    "two names swapped": (names_swapped, False,
                          r"The file catalogue of the setup program is damaged: the catalogue's CRC-32 is 0x[0-9A-F]{8}, "
                          r"but the checksum block records 0x[0-9A-F]{8}; the catalogue was changed after packing\."),
    "a name twice in other case": (name_twice_in_other_case, True,
                                   r'The file catalogue of the setup program is damaged: entry 5 \("glyph\.hlp"\) '
                                   r"has the same name as entry 2\."),
}


@pytest.mark.parametrize("case", sorted(CATALOG_CASES))
def test_a_broken_catalogue_is_refused_before_anything_is_written(wine_env, driver, case):
    change, refresh, second_line = CATALOG_CASES[case]
    slug = re.sub(r"\W", "-", case)
    dist = pack(wine_env, "C:\\checks\\catalog-" + slug)
    rewrite_catalogue(dist.unix / "Setup.exe", change, refresh)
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
    to_version_1(dist.unix / "Setup.exe")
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
