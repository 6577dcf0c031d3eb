"""The two installation stages under Wine: the volumes of a product packed with mkdist are joined,
decoded and split through the real stage dialogs, and the files are checked byte by byte."""
import re

import pytest

from harness import IDCANCEL, IDNO, IDOK, IDYES
from harness.read_hold import ReadHold
from catalogue_trailer import corrupt_decoded_checksum, rename_entry, strip_checksums, to_version
from stages_support import (bar_colours, in_assembly_once, in_extraction, made_dest, stage_dialog, stage_hold,
                            started_and_held)
from steps import (ARCHIVE, CANCEL_CAPTION, MAIN_EXE, STAGE_CAPTION, WRONG_DISK, assert_installed, case_slug,
                   dest_files, disk_question, expect_abort, finish_installation, help_dir, pack, start_to_stages)

# About 4.6 MB decoded from an archive a little under the assembly bar's 2,795,000 bytes, in
# four volumes: the stages take long enough to be caught mid-way, and the copy bar keeps a
# white part.
LARGE_PRODUCT = {"MAIN.EXE": 1200000, "UnInstal.Exe": 30000, "FONTS.LIB": 1700000, "GLYPHS.DAT": 1700000}
LARGE_DISK = 700000


@pytest.fixture
def help_folder(wine_env):
    """The Windows help folder (Wine's prefix has one)."""
    folder = help_dir(wine_env)
    assert folder is not None
    return folder


@pytest.fixture
def no_help_folder(wine_env):
    """The Windows help folder moved away for the test."""
    folder = help_dir(wine_env)
    aside = folder.with_name("help-aside")
    folder.rename(aside)
    yield
    aside.rename(folder)


def test_two_disk_product_installs_completely(wine_env, driver, help_folder):
    dist = pack(wine_env, "C:\\stages\\two-disks")
    assert dist.volumes == ["Glyphwor.001", "Glyphwor.002"]
    dest = "C:\\STAGES\\FULL"
    proc = start_to_stages(wine_env, driver, dist, dest)
    # Both volumes are there: no disk question holds the stage, the next page comes by itself.
    finish_installation(driver, proc)
    assert_installed(wine_env, dist, dest)


def test_help_files_go_to_the_destination_without_a_help_folder(wine_env, driver, no_help_folder):
    assert help_dir(wine_env) is None
    dist = pack(wine_env, "C:\\stages\\no-help")
    dest = "C:\\STAGES\\NOHELP"
    proc = start_to_stages(wine_env, driver, dist, dest)
    finish_installation(driver, proc)
    assert_installed(wine_env, dist, dest, help_in_dest=True)


def test_libraries_and_documents_the_user_has_are_kept(wine_env, driver, help_folder):
    dist = pack(wine_env, "C:\\stages\\keep")
    dest = "C:\\STAGES\\KEEP"
    folder = wine_env.to_unix(dest)
    folder.mkdir(parents=True, exist_ok=True)
    mine = {"FONTS.LIB": b"the user's library", "Notes.dtp": b"the user's document", "README": b"old readme"}
    for name, data in mine.items():
        (folder / name).write_bytes(data)
    proc = start_to_stages(wine_env, driver, dist, dest)
    finish_installation(driver, proc)
    files = dest_files(wine_env, dest)
    assert files["FONTS.LIB"] == mine["FONTS.LIB"]
    assert files["Notes.dtp"] == mine["Notes.dtp"]
    assert files["README"] == dist.files["README"], "other files are replaced"
    assert_installed(wine_env, dist, dest, kept=("FONTS.LIB", "Notes.dtp"))


def test_disk_question_wrong_disk_and_the_volume_appearing(wine_env, driver, help_folder):
    dist = pack(wine_env, "C:\\stages\\disk-question")
    dist.take_out(2)
    dest = "C:\\STAGES\\QUESTION"
    proc = start_to_stages(wine_env, driver, dist, dest)

    stage = driver.wait_window(caption=STAGE_CAPTION)
    question = disk_question(driver)
    assert (question.owner, question.owner_caption) == (stage["hwnd"], STAGE_CAPTION)
    driver.screenshot("disk-question")

    driver.click(question.hwnd, IDOK)  # still missing: the wrong-disk message, then the question
    wrong = driver.answer_message_box(caption="", button=IDOK)
    assert wrong.text == WRONG_DISK
    assert wrong.owner == stage["hwnd"]
    again = disk_question(driver)

    dist.put_back(2)
    driver.click(again.hwnd, IDOK)
    finish_installation(driver, proc)
    assert_installed(wine_env, dist, dest)


def test_cancel_on_the_disk_question_removes_only_this_runs_archive(wine_env, driver):
    dist = pack(wine_env, "C:\\stages\\disk-cancel")
    dist.volume(2).unlink()
    dest = "C:\\STAGES\\DISKCANCEL"
    folder = wine_env.to_unix(dest)
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "FONTS.LIB").write_bytes(b"the user's library")
    (folder / "OTHER.TXT").write_bytes(b"something else")
    proc = start_to_stages(wine_env, driver, dist, dest)
    question = driver.wait_message_box(caption="Glyphwork")
    assert (folder / ARCHIVE).exists(), "volume 1 was copied before the question"
    driver.click(question.hwnd, IDCANCEL)
    assert expect_abort(driver, proc) == 0
    assert dest_files(wine_env, dest) == {"FONTS.LIB": b"the user's library", "OTHER.TXT": b"something else"}


@pytest.fixture(scope="module")
def large_dist(wine_env):
    return pack(wine_env, "C:\\stages\\large", sizes=LARGE_PRODUCT, disk_size=LARGE_DISK, variant="Setup-Disks4.exe")


# Which stage is cancelled, the answer to the question, and what the run leaves in the folder.
CANCEL_CASES = [
    ("assembly", IDYES, "aborted"),
    ("decode", IDYES, "aborted"),
    ("assembly", IDNO, "installed"),
    ("decode", IDNO, "installed"),
]


@pytest.mark.parametrize("stage, answer, outcome", CANCEL_CASES)
def test_cancel_during_a_stage(wine_env, driver, help_folder, large_dist, stage, answer, outcome):
    dest = f"C:\\STAGES\\CANCEL-{stage.upper()}-{answer}"
    folder = made_dest(wine_env, dest)
    with started_and_held(wine_env, driver, large_dist, dest, stage_hold(large_dist, folder, stage),
                          f"the {stage} under way", folder) as (proc, stage_window):
        driver.click(stage_window, IDCANCEL)  # queued while the program stands in its read
    box = driver.answer_message_box(caption=CANCEL_CAPTION, button=answer, timeout=30)
    assert box.owner == 0
    if outcome == "aborted":
        assert expect_abort(driver, proc) == 0
        files = dest_files(wine_env, dest)
        assert ARCHIVE not in files and MAIN_EXE not in files
        assert files == {}, "nothing else was written"
    else:
        finish_installation(driver, proc)
        assert_installed(wine_env, large_dist, dest)


def test_cancel_deep_in_a_long_decode_is_answered_before_the_decode_goes_much_further(wine_env, driver, help_folder,
                                                                                       large_dist):
    dest = "C:\\STAGES\\CANCEL-DEEP"
    folder = made_dest(wine_env, dest)
    decoded = len(large_dist.main_exe) + sum(len(d) for d in large_dist.entries().values())
    held_at = decoded // 2
    with started_and_held(wine_env, driver, large_dist, dest, in_extraction(folder, held_at),
                          "half the stream decoded", folder) as (proc, stage_window):
        driver.click(stage_window, IDCANCEL)  # queued while the program stands in its read
    box = driver.wait_message_box(caption=CANCEL_CAPTION, timeout=30)
    # While the question is up the decode waits inside its look at the queue. The queue is looked
    # at whenever the bar's figure changes (every 1 % of the stream) besides the clock's turns, so
    # the click is taken within a few percent, never after the rest of the stream.
    written = (folder / MAIN_EXE).stat().st_size
    driver.transcript.note(f"main executable at the question: {written} of {decoded} bytes, held at {held_at}")
    assert held_at <= written < held_at + (decoded - held_at) // 2
    driver.click(box.hwnd, IDYES)
    assert expect_abort(driver, proc) == 0
    assert dest_files(wine_env, dest) == {}


def bar_on_screen(driver, name):
    """A screenshot of the stage dialog standing still; the pixel counts over its bar's frame."""
    dialog = stage_dialog(driver)
    frame = driver.control(dialog["hwnd"], 101)["rect"]
    shot = driver.screenshot(f"{name}-stage")
    left, top, right, bottom = frame
    counts = bar_colours(shot, frame)
    # The percentage: black text inside the frame's black border.
    counts["text"] = sum(n for n, c in shot.image.crop((left + 2, top + 2, right - 2, bottom - 2))
                         .getcolors(maxcolors=1 << 20) if c == (0, 0, 0))
    driver.transcript.note(f"{name} bar: {counts} over {frame}")
    return dialog, frame, shot, counts


def test_screenshots_of_both_stages_show_the_bar(wine_env, driver, help_folder, large_dist):
    dest = "C:\\STAGES\\SCREENSHOTS"
    archive = sum(large_dist.volume(n).stat().st_size for n in range(1, len(large_dist.volumes) + 1))
    decoded = len(large_dist.main_exe) + sum(len(d) for d in large_dist.entries().values())
    folder = made_dest(wine_env, dest)
    with ReadHold(large_dist.unix, folder) as reads:
        # Held at the first read after two fifths of each stage's file were written: the bar was
        # last drawn (and shown, the queue looked at) after a block that moved its figure past 0,
        # so both parts of the bar and the figure show.
        in_copy = reads.hold_at(in_assembly_once(large_dist, folder, archive * 2 // 5), "two fifths copied")
        in_decode = reads.hold_at(in_extraction(folder, decoded * 2 // 5), "two fifths decoded")
        proc = start_to_stages(wine_env, driver, large_dist, dest)
        with in_copy.wait(alive=proc):
            assembly, _, _, counts = bar_on_screen(driver, "assembly")
        assert counts["red"] and counts["white"] and counts["text"], counts
        with in_decode.wait(alive=proc):
            extraction, _, _, counts = bar_on_screen(driver, "extraction")
        assert counts["red"] and counts["white"] and counts["text"], counts
    assert extraction["hwnd"] != assembly["hwnd"]
    finish_installation(driver, proc)


def test_a_damaged_volume_is_refused_like_a_wrong_disk(wine_env, driver, help_folder):
    dist = pack(wine_env, "C:\\stages\\damaged-volume")
    good = dist.volume(2).read_bytes()
    damaged = bytearray(good)
    damaged[len(damaged) // 2] ^= 0x01
    dist.volume(2).write_bytes(bytes(damaged))
    dest = "C:\\STAGES\\DAMAGED"
    proc = start_to_stages(wine_env, driver, dist, dest)
    stage = driver.wait_window(caption=STAGE_CAPTION)
    wrong = driver.answer_message_box(caption="", button=IDOK)
    assert (wrong.text, wrong.owner) == (WRONG_DISK, stage["hwnd"])
    question = disk_question(driver)
    dist.volume(2).write_bytes(good)
    driver.click(question.hwnd, IDOK)
    finish_installation(driver, proc)
    assert_installed(wine_env, dist, dest)


def flip_byte(dist, number):
    data = bytearray(dist.volume(number).read_bytes())
    data[100] ^= 0x80
    dist.volume(number).write_bytes(bytes(data))


def truncate_without_checksums(dist):
    """An archive that ends too early, in a setup that has no checksums to notice it by."""
    strip_checksums(dist.unix / "Setup.exe")
    data = dist.volume(2).read_bytes()
    dist.volume(2).write_bytes(data[:len(data) // 2])


def crc_only(dist, damage):
    """DAMAGE done to a setup program whose checksum block an earlier mkdist wrote (CRC-32, no
    SHA-256), the checks of which the setup program still makes."""
    to_version(dist.unix / "Setup.exe", 2)
    damage(dist.unix / "Setup.exe")


# How the distribution is damaged, the report's second line, and the file it names on a line of its own
# (None: the message says it all).
ERROR_CASES = {
    "missing first volume": (lambda d: d.volume(1).unlink(), r"File not found\.", "Glyphwor.001"),
    "damaged first volume": (lambda d: flip_byte(d, 1),
                             r"The file Glyphwor\.001 is damaged or belongs to another distribution\.", None),
    "unsafe name": (lambda d: rename_entry(d.unix / "Setup.exe", "README", "..\\RME"),
                    r'The file catalogue of the setup program is damaged: entry 6: "\.\.\\RME" holds a folder separator.*',
                    None),
    "decoded stream damaged": (lambda d: crc_only(d, corrupt_decoded_checksum),
                               r"The decoded product files are damaged: the archive Glyphwor\._TB does not hold "
                               r"the packed data\.", None),
    "decoded stream's digest damaged": (lambda d: corrupt_decoded_checksum(d.unix / "Setup.exe", "sha256"),
                                        r"The decoded product files are damaged: the archive Glyphwor\._TB does not "
                                        r"hold the packed data\.", None),
    "archive ends early": (truncate_without_checksums,
                           r"Read beyond end of file: the archive Glyphwor\._TB ends before the product "
                           r"files are complete\.", None),
}


@pytest.mark.parametrize("case", sorted(ERROR_CASES))
def test_a_broken_distribution_ends_with_the_error_report(wine_env, driver, case):
    damage, second_line, named_file = ERROR_CASES[case]
    folder = "C:\\stages\\broken-" + case_slug(case)
    dist = pack(wine_env, folder)
    damage(dist)
    dest = "C:\\STAGES\\BROKEN-" + case_slug(case).upper()
    proc = start_to_stages(wine_env, driver, dist, dest)
    box = driver.wait_message_box(caption="Application Error", timeout=60)
    driver.screenshot("application-error")
    first, second, *detail = box.text.split("\n")
    assert re.fullmatch(r"Exception EInOutError in module Setup\.exe at [0-9A-F]{8}\.", first)
    assert re.fullmatch(second_line, second), second
    assert detail == ([dist.folder + "\\" + named_file] if named_file else []), detail
    driver.answer_message_box(caption="Application Error", button=IDOK)
    assert driver.wait_exit(proc) == 1
    # Before the report ends the program, what the stages had written is taken back.
    assert dest_files(wine_env, dest) == {}


def test_a_nearly_full_drive_ends_with_the_error_report(wine_env, driver, small_drive):
    # Zeros pack into a few kilobytes, so the archive fits and the decoded 400 KB do not.
    dist = pack(wine_env, "C:\\stages\\full-drive", contents={"MAIN.EXE": bytes(400000), "UnInstal.Exe": bytes(20000)},
                variant="Setup-Disks1.exe")
    mark = driver.watch()
    proc = start_to_stages(wine_env, driver, dist, "E:\\DEST")
    box = driver.wait_message_box(caption="Application Error", timeout=60)
    driver.screenshot("disk-full")
    assert box.text.split("\n")[1] == "Disk full."
    driver.answer_message_box(caption="Application Error", button=IDOK)
    assert driver.wait_exit(proc) == 1
    assert driver.created_after(mark, box.hwnd, "#32770") == [], "never the success question"
