"""An installation that stops after it began writing leaves the machine as it was: an earlier
installation's files get their earlier bytes back (in the destination and in the Windows help
folder), the files of the run are gone, and the report names the file and says what happened.
Also the question that comes first when the product is running."""
import os
import random
import re
import subprocess

import pytest

from harness import IDCANCEL, IDOK, IDRETRY, IDYES, find_win_program
from stages_support import in_extraction, started_and_held
from steps import (CANCEL_CAPTION, ENTRY_KEY, MAIN_EXE, SMALL_PRODUCT, case_slug, dest_files, end_test_program,
                   expect_abort, finish_installation, help_dir, pack, product_bytes, start_test_program, start_to_stages)

IN_USE = re.compile(r"(.+) is in use by another program\.\r?\n\r?\nClose Glyphwork and press Retry, or press Cancel "
                    r"to end the installation\.")


def earlier_installation(env, dest, names, seed=77):
    """Files of an earlier installation under the product's names, with other bytes: the main
    executable, the named files in DEST, the help file in the Windows help folder. Returns
    (files in DEST, help files) as name -> bytes."""
    folder = env.to_unix(dest)
    folder.mkdir(parents=True, exist_ok=True)
    files = {}
    for i, name in enumerate([MAIN_EXE, *names]):
        files[name] = b"earlier " + product_bytes(3000 + 100 * i, seed + i)
        (folder / name).write_bytes(files[name])
    helps = {"GLYPH.HLP": b"earlier help " + product_bytes(1500, seed)}
    for name, data in helps.items():
        (help_dir(env) / name).write_bytes(data)
    return files, helps


def help_files(env):
    return {p.name: p.read_bytes() for p in help_dir(env).iterdir() if p.is_file()}


def error_report(driver, proc, mark):
    """Answers the error report; returns its lines after the first. The program ends with 1, and
    makes no window after the report (from the event log since MARK, taken before the start)."""
    box = driver.wait_message_box(caption="Application Error", timeout=120)
    driver.screenshot("application-error")
    first, *rest = box.text.split("\n")
    assert re.fullmatch(r"Exception EInOutError in module Setup\.exe at [0-9A-F]{8}\.", first)
    driver.answer_message_box(caption="Application Error", button=IDOK)
    assert driver.wait_exit(proc) == 1
    assert driver.created_after(mark, box.hwnd, "#32770") == [], "never the success question"
    return rest


def write_protect(path):
    """Read-only as Windows shows it; root writes past the mode bits, so it is made immutable too."""
    path.chmod(0o444)
    if os.geteuid() == 0:
        subprocess.run(["chattr", "+i", str(path)], check=True)


def unprotect(path):
    if os.geteuid() == 0 and path.is_file():
        subprocess.run(["chattr", "-i", str(path)], check=True)


def folder_in_the_way(path):
    path.unlink()
    path.mkdir()
    (path / "inside").write_bytes(b"the user's")


# What stands in the way of EMPTY.DAT, the fifth of the six entries, and the report's lines after
# "File access denied.".
BLOCKED_CASES = {
    "write-protected": (write_protect, []),
    "folder in the way": (folder_in_the_way, ["A folder of that name stands in the file's place."]),
}


@pytest.mark.parametrize("case", sorted(BLOCKED_CASES))
def test_a_file_that_cannot_be_written_in_the_split_takes_everything_back(wine_env, driver, case):
    block, more_lines = BLOCKED_CASES[case]
    slug = case_slug(case).upper()
    dist = pack(wine_env, "C:\\rollback\\blocked-" + slug.lower())
    dest = "C:\\ROLLBACK\\BLOCKED-" + slug
    before, helps = earlier_installation(wine_env, dest, ["UnInstal.Exe", "EMPTY.DAT", "README"])
    block(wine_env.to_unix(dest) / "EMPTY.DAT")
    before = dest_files(wine_env, dest)
    help_before = help_files(wine_env)
    entry_before = driver.reg_list("HKLM", ENTRY_KEY)
    try:
        mark = driver.watch()
        proc = start_to_stages(wine_env, driver, dist, dest)
        lines = error_report(driver, proc, mark)
        assert lines == ["File access denied.", dest + "\\EMPTY.DAT", *more_lines], lines
        # Everything as before: earlier bytes back, the run's new files (FONTS.LIB, Notes.dtp) and
        # the kept copies gone, the help folder as it was, no entry written.
        assert dest_files(wine_env, dest) == before
        assert help_files(wine_env) == help_before
        assert (help_dir(wine_env) / "GLYPH.HLP").read_bytes() == helps["GLYPH.HLP"]
        assert driver.reg_list("HKLM", ENTRY_KEY) == entry_before
        if case == "folder in the way":
            assert (wine_env.to_unix(dest) / "EMPTY.DAT" / "inside").read_bytes() == b"the user's"
    finally:
        unprotect(wine_env.to_unix(dest) / "EMPTY.DAT")
        (help_dir(wine_env) / "GLYPH.HLP").unlink(missing_ok=True)


LARGE_PRODUCT = {"MAIN.EXE": 1200000, "UnInstal.Exe": 30000, "FONTS.LIB": 1700000, "GLYPHS.DAT": 1700000}


def test_cancel_during_the_decode_puts_the_earlier_installation_back(wine_env, driver):
    dist = pack(wine_env, "C:\\rollback\\large", sizes=LARGE_PRODUCT, disk_size=700000, variant="Setup-Disks4.exe")
    dest = "C:\\ROLLBACK\\CANCEL"
    before, _ = earlier_installation(wine_env, dest, ["UnInstal.Exe", "GLYPHS.DAT"])
    (help_dir(wine_env) / "GLYPH.HLP").unlink()
    folder = wine_env.to_unix(dest)
    # Held in a read of the archive once a million bytes are decoded: the earlier main
    # executable is far smaller, and the decode has most of its work before it.
    with started_and_held(wine_env, driver, dist, dest, in_extraction(folder, 1000000),
                          "the decode past a million bytes", folder) as (proc, stage):
        driver.click(stage, IDCANCEL)  # queued while the program stands in its read
    driver.answer_message_box(caption=CANCEL_CAPTION, button=IDYES, timeout=30)
    assert expect_abort(driver, proc) == 0
    assert dest_files(wine_env, dest) == before


# The stage the drive fills up in, the product (on a 128 KiB drive), and the file the report names.
FULL_DRIVE_CASES = {
    # Random bytes do not compress: the archive itself does not fit.
    "copy": ({"MAIN.EXE": random.Random(3).randbytes(200000), "UnInstal.Exe": bytes(2000)}, "Glyphwor._TB"),
    # Zeros pack into a few kilobytes, so the archive fits and the decoded 400 KB do not.
    "decode": ({"MAIN.EXE": bytes(400000), "UnInstal.Exe": bytes(20000)}, MAIN_EXE),
    # The decoded 80 KB fit; the main executable and its 70 KB entry beside it do not.
    "split": ({"MAIN.EXE": bytes(10000), "UnInstal.Exe": bytes(1000), "DATA.BIN": bytes(70000)}, "DATA.BIN"),
}


@pytest.mark.parametrize("stage", sorted(FULL_DRIVE_CASES))
def test_a_full_drive_puts_the_earlier_installation_back(wine_env, driver, small_drive, stage):
    contents, named = FULL_DRIVE_CASES[stage]
    dist = pack(wine_env, "C:\\rollback\\full-" + stage, contents=contents, variant="Setup-Disks1.exe",
                disk_size=1457664)
    folder = small_drive / "DEST"
    folder.mkdir()
    before = {MAIN_EXE: b"earlier " + product_bytes(4000, 5), "UnInstal.Exe": b"earlier uninstaller"}
    for name, data in before.items():
        (folder / name).write_bytes(data)
    mark = driver.watch()
    proc = start_to_stages(wine_env, driver, dist, "E:\\DEST")
    assert error_report(driver, proc, mark) == ["Disk full.", "E:\\DEST\\" + named]
    assert {p.name: p.read_bytes() for p in folder.iterdir()} == before


def test_everyday_failures_are_said_in_words(wine_env, driver):
    """Code 32 (in use), met for real, and the earlier files untouched afterwards. Codes 206 (path
    too long) and 123 (invalid name) have their words too (tests/unit/rtl), but an installation no
    longer meets them: the destination page refuses a folder too long for the product's files or
    holding a wildcard before anything is written."""
    program = find_win_program("testapp.exe").read_bytes()
    dist = pack(wine_env, "C:\\rollback\\words", contents={"MAIN.EXE": program, "TOOL.EXE": program,
                                                            "README": b"new readme"}, disk_size=120000)
    # In use: a program of the product that runs from the destination folder.
    dest = "C:\\ROLLBACK\\WORDS-IN-USE"
    folder = wine_env.to_unix(dest)
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "TOOL.EXE").write_bytes(program)
    (folder / "README").write_bytes(b"old readme")
    window = start_test_program(wine_env, driver, dest + "\\TOOL.EXE")
    try:
        before = dest_files(wine_env, dest)
        mark = driver.watch()
        proc = start_to_stages(wine_env, driver, dist, dest)
        assert error_report(driver, proc, mark) == [f"{dest}\\TOOL.EXE is in use by another program. Close it and run "
                                                    f"Setup again."]
        assert dest_files(wine_env, dest) == before
    finally:
        end_test_program(driver, window)


def test_a_running_product_is_asked_to_close_first(wine_env, driver):
    program = find_win_program("testapp.exe").read_bytes()
    dist = pack(wine_env, "C:\\rollback\\running", contents={"MAIN.EXE": program, "README": b"new readme"},
                disk_size=60000)
    dest = "C:\\ROLLBACK\\RUNNING"
    folder = wine_env.to_unix(dest)
    folder.mkdir(parents=True, exist_ok=True)
    (folder / MAIN_EXE).write_bytes(program + b"earlier")
    (folder / "README").write_bytes(b"old readme")
    before = dest_files(wine_env, dest)

    # Cancel: the installation ends with the abort message, nothing written.
    window = start_test_program(wine_env, driver, dest + "\\" + MAIN_EXE)
    proc = start_to_stages(wine_env, driver, dist, dest)
    question = driver.wait_message_box(caption="Glyphwork", timeout=60)
    driver.screenshot("in-use-question")
    assert IN_USE.fullmatch(question.text).group(1) == dest + "\\" + MAIN_EXE
    assert sorted(question.buttons) == [IDCANCEL, IDRETRY]
    driver.click(question.hwnd, IDCANCEL)
    assert expect_abort(driver, proc) == 0
    assert dest_files(wine_env, dest) == before

    # Retry while it still runs asks again; Retry after it ended installs.
    proc = start_to_stages(wine_env, driver, dist, dest)
    question = driver.answer_message_box(caption="Glyphwork", button=IDRETRY, timeout=60)
    assert IN_USE.fullmatch(question.text)
    again = driver.wait_message_box(caption="Glyphwork", timeout=60)
    assert IN_USE.fullmatch(again.text)
    end_test_program(driver, window)
    driver.click(again.hwnd, IDRETRY)
    finish_installation(driver, proc)
    files = dest_files(wine_env, dest)
    assert files[MAIN_EXE] == program and files["README"] == b"new readme"
    # The copies of the earlier files were kept only until the run completed.
    assert sorted(files) == sorted([MAIN_EXE, "README", "INSTALL.REC"])


def test_a_failure_after_the_shortcut_puts_the_earlier_shortcut_and_entry_back(fresh_env, transcript):
    """The install record cannot be written (a folder of its name is in the way): the shortcut
    made a moment before is taken back to the earlier one of that name, the entry of an earlier
    installation stays as it was, and the product's files go."""
    env, driver = fresh_env, fresh_env.driver(transcript)
    programs = env.to_unix(driver.reg_get("HKCU", r"Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders",
                                          "programs"))
    programs.mkdir(parents=True, exist_ok=True)
    (programs / "Glyphwork.LNK").write_bytes(b"an earlier shortcut")
    driver.reg_set("HKLM", ENTRY_KEY, "DisplayName", "Glyphwork 0.9")
    driver.reg_set("HKLM", ENTRY_KEY, "UnInstallString", "C:\\OLD\\UnInstal.Exe")
    entry_before = driver.reg_list("HKLM", ENTRY_KEY)
    dist = pack(env, "C:\\rollback\\late", sizes=SMALL_PRODUCT)
    dest = "C:\\ROLLBACK\\LATE"
    (env.to_unix(dest) / "INSTALL.REC").mkdir(parents=True)

    mark = driver.watch()
    proc = start_to_stages(env, driver, dist, dest)
    group = driver.wait_window(caption="Program Group", class_="#32770", timeout=120)
    driver.click(group["hwnd"], IDOK)
    assert error_report(driver, proc, mark) == ["File access denied.", dest + "\\INSTALL.REC"]
    assert (programs / "Glyphwork.LNK").read_bytes() == b"an earlier shortcut"
    assert driver.reg_list("HKLM", ENTRY_KEY) == entry_before
    assert dest_files(env, dest) == {}
    assert not (help_dir(env) / "GLYPH.HLP").exists()
