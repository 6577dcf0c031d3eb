"""Edge cases of the two installation stages under Wine: the three- and six-disk builds, the disk
question answered in every way, keys and messages that reach a running stage, and volumes whose
sizes do not fit the built-in total. A running stage is held inside a read of the file it works
from (harness.read_hold), and what appeared on screen is read from the driver's event log."""
import random

import pytest

from harness import IDCANCEL, IDNO, IDOK, IDYES, find_win_program
from harness.read_hold import read_of
from catalogue_trailer import graft_trailer, strip_checksums
from stages_support import in_assembly, made_dest, stage_dialog, stage_hold, started_and_held
from steps import (ARCHIVE, CANCEL_CAPTION, BOX_CAPTIONS, assert_installed, dest_files, disk_question, expect_abort,
                   finish_installation, install, pack, product_bytes, start_to_stages)


# Large enough that a stage held at its second block has most of its work before it.
MEDIUM_PRODUCT = {"MAIN.EXE": 260000, "UnInstal.Exe": 9000, "FONTS.LIB": 180000, "GLYPH.HLP": 30000}
WM_QUIT = 0x12


def pack_onto(env, folder, disks, sizes=None, variant="Setup.exe", contents=None):
    """The product packed onto exactly DISKS volumes (the volume size follows from a first pack)."""
    probe = pack(env, folder, sizes=sizes or MEDIUM_PRODUCT, disk_size=1 << 30, variant=variant, contents=contents)
    archive = probe.volume(1).stat().st_size
    dist = pack(env, folder, sizes=sizes or MEDIUM_PRODUCT, disk_size=archive // disks + 1, variant=variant,
                contents=contents)
    assert len(dist.volumes) == disks, dist.volumes
    return dist


def answer_box(driver, hwnd, button):
    """Presses BUTTON of the message box HWND (one of several of the same caption)."""
    driver.request("click", driver.control(hwnd, button)["hwnd"])
    driver.wait_gone(hwnd)


# Disk counts built in ---------------------------------------------------------------------------

def test_three_disk_build_asks_for_disks_2_and_3(wine_env, driver):
    dist = pack_onto(wine_env, "C:\\edges\\three", 3, variant="Setup-Disks3.exe")
    for n in (2, 3):
        dist.take_out(n)
    dest = "C:\\EDGES\\THREE"
    proc = start_to_stages(wine_env, driver, dist, dest)
    for n in (2, 3):
        disk_question(driver, n)
        dist.put_back(n)
        driver.answer_message_box(caption="Glyphwork", button=IDOK)
    # No question for a fourth disk: the next page comes.
    finish_installation(driver, proc)
    assert_installed(wine_env, dist, dest)


def test_six_disk_build_copies_four_volumes_and_asks_for_no_more(wine_env, driver):
    variant = find_win_program("Setup-Disks6.exe")
    dist = pack_onto(wine_env, "C:\\edges\\six", 4, variant="Setup-Disks6.exe")
    graft_trailer(dist.unix / "Setup.exe", variant, variant)  # six disks built in, four packed
    dest = "C:\\EDGES\\SIX"
    mark = driver.watch()
    folder = made_dest(wine_env, dest)
    # Held at the extraction's first read of the archive: complete, and not yet deleted.
    with started_and_held(wine_env, driver, dist, dest, read_of(ARCHIVE), "the extraction's first read of the archive",
                          folder) as (proc, _):
        archive = (folder / ARCHIVE).read_bytes()  # the test's own reads pass
    assert archive == b"".join(dist.volume(n).read_bytes() for n in range(1, 5))
    finish_installation(driver, proc)
    assert_installed(wine_env, dist, dest)
    assert len(driver.message_boxes_since(mark, BOX_CAPTIONS)) == 1, "only the completion question, no disk question"


# The disk question ------------------------------------------------------------------------------

def test_cancel_on_the_disk_question_after_the_volume_appeared_copies_it(wine_env, driver):
    dist = pack_onto(wine_env, "C:\\edges\\late-cancel", 2)
    dist.take_out(2)
    dest = "C:\\EDGES\\LATECANCEL"
    proc = start_to_stages(wine_env, driver, dist, dest)
    disk_question(driver)
    dist.put_back(2)
    driver.answer_message_box(caption="Glyphwork", button=IDCANCEL)
    finish_installation(driver, proc)
    assert_installed(wine_env, dist, dest)


# Keys and messages during a running stage -----------------------------------------------------

@pytest.fixture(scope="module")
def medium_dist(wine_env):
    return pack_onto(wine_env, "C:\\edges\\medium", 2)


def test_escape_during_a_stage_does_nothing_while_the_close_box_asks(wine_env, driver, medium_dist):
    dest = "C:\\EDGES\\ESCAPE"
    mark = driver.watch()
    with started_and_held(wine_env, driver, medium_dist, dest, in_assembly(medium_dist),
                          "the assembly's second block") as (proc, stage):
        driver.key(stage, "escape")   # handled first: the work's own pump has no dialog keys
        driver.close_box(stage)       # then the close box: the question
    driver.answer_message_box(caption=CANCEL_CAPTION, button=IDNO, timeout=60)
    finish_installation(driver, proc)
    assert_installed(wine_env, medium_dist, dest)
    # The close box's question and the completion question; Escape asked nothing.
    assert len(driver.message_boxes_since(mark, BOX_CAPTIONS)) == 2


def test_a_second_cancel_while_the_question_is_up_asks_again(wine_env, driver, medium_dist):
    dest = "C:\\EDGES\\TWICE"
    mark = driver.watch()
    with started_and_held(wine_env, driver, medium_dist, dest, in_assembly(medium_dist),
                          "the assembly's second block") as (proc, stage):
        driver.click(stage, IDCANCEL)
    first = driver.wait_event(mark, "create", "#32770", CANCEL_CAPTION, timeout=60)
    driver.wait_window(caption=CANCEL_CAPTION)
    # The question has no owner: the stage dialog stays enabled and takes a second Cancel.
    assert driver.window(stage)["enabled"]
    driver.click(stage, IDCANCEL)
    second = driver.wait_event(first["seq"] + 1, "create", "#32770", CANCEL_CAPTION, timeout=60)
    assert second["hwnd"] != first["hwnd"]
    driver.wait_until(lambda: driver.window(second["hwnd"]) and driver.window(second["hwnd"])["visible"])
    assert driver.window(first["hwnd"])["visible"], "both questions are up"
    answer_box(driver, second["hwnd"], IDNO)
    answer_box(driver, first["hwnd"], IDYES)
    assert expect_abort(driver, proc) == 0
    assert dest_files(wine_env, dest) == {}


@pytest.mark.parametrize("stage", ["assembly", "decode"])
def test_wm_quit_during_a_stage_is_consumed(wine_env, driver, medium_dist, stage):
    dest = f"C:\\EDGES\\QUIT-{stage.upper()}"
    folder = made_dest(wine_env, dest)
    with started_and_held(wine_env, driver, medium_dist, dest, stage_hold(medium_dist, folder, stage), stage,
                          folder) as (proc, dialog):
        driver.post(dialog, WM_QUIT)
    # Left in the queue, it would end the next page's modal loop at once.
    finish_installation(driver, proc)
    assert_installed(wine_env, medium_dist, dest)


# Volumes that do not fit the built-in total -------------------------------------------------------

ASSEMBLY_TOTAL = 2795000


def test_a_first_volume_larger_than_the_total_draws_past_the_frame(wine_env, driver):
    # Random bytes do not compress: the first volume holds more than the bar's 100 %.
    contents = {"MAIN.EXE": product_bytes(1000, 5) + random.Random(5).randbytes(3300000),
                "UnInstal.Exe": product_bytes(9000, 6)}
    packer = find_win_program("Setup-Disks4.exe")
    dist = pack(wine_env, "C:\\edges\\big-first", disk_size=3250000, variant="Setup-Disks4.exe", contents=contents)
    assert dist.volumes == ["Glyphwor.001", "Glyphwor.002"]
    graft_trailer(dist.unix / "Setup.exe", packer, find_win_program("Setup.exe"))  # two disks, 2,795,000 bytes
    # Disk 2 is not there yet: the program holds at its question with the whole first volume
    # (3,250,000 of 2,795,000 bytes: 116 %) drawn.
    dist.take_out(2)
    dest = "C:\\EDGES\\BIGFIRST"
    proc = start_to_stages(wine_env, driver, dist, dest)
    question = disk_question(driver)
    dialog = stage_dialog(driver)
    left, top, right, bottom = driver.control(dialog["hwnd"], 101)["rect"]
    box_left, box_top, box_right, box_bottom = driver.window(question.hwnd)["rect"]
    shot = driver.screenshot("past-the-frame")
    row = (top + bottom) // 2
    background = shot.pixel(left - 4, row)
    columns = [x for x in range(right + 1, right + 20) if not (box_left <= x < box_right and box_top <= row < box_bottom)]
    beyond = [shot.pixel(x, row) for x in columns]
    driver.transcript.note(f"background {background}, right of the frame {beyond}")
    assert columns, "the question covers the place right of the frame"
    assert all(colour != background for colour in beyond), "the bar runs past its frame"
    dist.put_back(2)
    driver.click(question.hwnd, IDOK)
    finish_installation(driver, proc)
    assert_installed(wine_env, dist, dest)


def test_a_first_volume_of_0_bytes_leaves_the_archive_to_the_later_one(wine_env, driver):
    dist = pack_onto(wine_env, "C:\\edges\\empty-first", 2)
    strip_checksums(dist.unix / "Setup.exe")  # the sizes no longer match what was packed
    whole = dist.volume(1).read_bytes() + dist.volume(2).read_bytes()
    dist.volume(1).write_bytes(b"")
    dist.volume(2).write_bytes(whole)
    dest = "C:\\EDGES\\EMPTYFIRST"
    install(wine_env, driver, dist, dest, shortcut=False)
    assert_installed(wine_env, dist, dest)
