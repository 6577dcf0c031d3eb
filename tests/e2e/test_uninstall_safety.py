"""The uninstaller removes only what the setup program installed, and only for the installation
the list of installed programs registers: a stray copy deletes nothing, the user's files (a
library changed since, one kept from before) stay with their bytes, and a product that is still
running keeps its entry until a later uninstall can finish."""
import functools
import re
import shutil
import zlib

import pytest

import steps
from harness import find_win_program
from steps import (ENTRY_KEY, MAIN_EXE, NOTHING_REMOVED, REMOVED, dest_files, end_test_program, help_dir,
                   install_one_disk, shortcut, start_test_program)

DEST = "C:\\SAFETY\\GLYPHWORK"
HELP = "GLYPHWRK.HLP"


def product():
    """The harness's test program as the product (it shows "Harness Test"), the real uninstaller,
    a help file, a library, styles and a readme."""
    return {MAIN_EXE: find_win_program("testapp.exe").read_bytes(),
            "UnInstal.Exe": find_win_program("UnInstal.Exe").read_bytes(),
            HELP: b"help topics\r\n" * 200, "USER.LIB": b"starter glyphs " * 300,
            "STYLES.DTP": b"styles " * 100, "README": b"first steps\r\n"}


def install(env, driver):
    """Packs and installs the product into DEST with the shortcut; returns the product's files."""
    files = product()
    install_one_disk(env, driver, "C:\\safety\\dist", files, DEST)
    assert driver.reg_get("HKLM", ENTRY_KEY, "UnInstallString") == DEST + "\\UnInstal.Exe"
    return files


# Refusals and incomplete removals are among what these tests provoke.
uninstall = functools.partial(steps.uninstall, may_fall_short=True)


def installed_state(env, driver):
    return (dest_files(env, DEST), (help_dir(env) / HELP).read_bytes(), shortcut(env, driver).is_file(),
            driver.reg_list("HKLM", ENTRY_KEY))


def test_a_stray_copy_a_forged_hand_over_or_a_changed_record_deletes_nothing(env_driver):
    env, driver = env_driver
    install(env, driver)
    before = installed_state(env, driver)
    mine = env.to_unix("C:\\MINE")
    mine.mkdir()
    users = {"README": b"my readme", "LICENSE": b"my licence", "CHANGES": b"my changes", "STYLES.DTP": b"my styles"}
    for name, data in users.items():
        (mine / name).write_bytes(data)
    shutil.copyfile(find_win_program("UnInstal.Exe"), mine / "UnInstal.Exe")
    shutil.copyfile(find_win_program("UnInstal.Exe"), mine / "GlyphworkUninstall-7.exe")

    text = uninstall(env, driver, "C:\\MINE\\UnInstal.Exe")
    assert "does not belong to the installed Glyphwork" in text and text.endswith(NOTHING_REMOVED)
    text = uninstall(env, driver, "C:\\MINE\\GlyphworkUninstall-7.exe", ["/remove", "0", "C:\\MINE"])
    assert "was not started by the uninstaller of the installed Glyphwork" in text and text.endswith(NOTHING_REMOVED)
    text = uninstall(env, driver, "C:\\MINE\\GlyphworkUninstall-7.exe", ["/remove", "0", DEST])
    assert text.endswith(NOTHING_REMOVED), "a hand-over copy outside the temporary folder is refused too"

    # Its own uninstaller with a record that was changed: refused before the question.
    record = env.to_unix(DEST) / "INSTALL.REC"
    good = record.read_bytes()
    record.write_bytes(good.replace(b"README", b"READMF"))
    text = uninstall(env, driver)
    assert "INSTALL.REC is damaged" in text and text.endswith(NOTHING_REMOVED), text
    record.write_bytes(good)

    for name, data in users.items():
        assert (mine / name).read_bytes() == data
    assert installed_state(env, driver) == before


def change_library(env, files):
    (env.to_unix(DEST) / "USER.LIB").write_bytes(b"the user's own glyphs")
    return re.escape(DEST + "\\USER.LIB") + r" \(changed since the installation; kept\)"


def keep_library_from_before(env, files):
    return re.escape(DEST + "\\USER.LIB") + r" \(not installed by Glyphwork; kept\)"


# When the user's library comes in, and the line of the closing message that lists it.
LIBRARY_CASES = {"changed after the installation": (False, change_library),
                 "kept from before": (True, keep_library_from_before)}


@pytest.mark.parametrize("case", sorted(LIBRARY_CASES))
def test_the_users_library_stays(env_driver, case):
    env, driver = env_driver
    before_install, prepare = LIBRARY_CASES[case]
    if before_install:
        env.to_unix(DEST).mkdir(parents=True)
        (env.to_unix(DEST) / "USER.LIB").write_bytes(b"the user's own glyphs")
    files = install(env, driver)
    line = prepare(env, files)

    text = uninstall(env, driver)
    assert re.search("^" + line + "$", text, re.M), text
    assert dest_files(env, DEST) == {"USER.LIB": b"the user's own glyphs"}
    assert not (help_dir(env) / HELP).exists()
    assert not shortcut(env, driver).exists()
    assert driver.reg_list("HKLM", ENTRY_KEY) is None


def test_a_running_product_keeps_its_entry_until_it_can_be_removed(env_driver):
    env, driver = env_driver
    files = install(env, driver)
    window = start_test_program(env, driver, DEST + "\\" + MAIN_EXE)

    text = uninstall(env, driver)
    assert text.startswith("Glyphwork could not be removed completely."), text
    assert re.search("^" + re.escape(DEST + "\\" + MAIN_EXE) + r" \(in use by another program.*\)$", text, re.M), text
    # Still removable from the list of installed programs: entry, uninstaller, record, shortcut.
    assert driver.reg_get("HKLM", ENTRY_KEY, "UnInstallString") == DEST + "\\UnInstal.Exe"
    left = dest_files(env, DEST)
    assert left[MAIN_EXE] == files[MAIN_EXE] and left["UnInstal.Exe"] == files["UnInstal.Exe"]
    assert "INSTALL.REC" in left
    assert shortcut(env, driver).is_file()

    end_test_program(driver, window)
    assert uninstall(env, driver) == REMOVED
    assert not env.to_unix(DEST).exists()
    assert not shortcut(env, driver).exists()
    assert driver.reg_list("HKLM", ENTRY_KEY) is None


def test_a_record_that_names_a_file_elsewhere_does_not_remove_it(env_driver):
    """The record's own check is recomputed, as someone who edits it would: a file outside the
    product folder and the help folder, bytes matching, still stays."""
    env, driver = env_driver
    install(env, driver)
    notes = env.to_unix("C:\\MINE\\NOTES.TXT")
    notes.parent.mkdir()
    notes.write_bytes(b"the user's notes")
    record = env.to_unix(DEST) / "INSTALL.REC"
    head, shortcut_line = record.read_bytes().rsplit(b"check=", 1)[0].split(b"shortcut=")
    body = head + b"file=16 %08X C:\\MINE\\NOTES.TXT\r\n" % zlib.crc32(b"the user's notes") + b"shortcut=" + shortcut_line
    record.write_bytes(body + b"check=%08X\r\n" % zlib.crc32(body))

    text = uninstall(env, driver)
    assert "C:\\MINE\\NOTES.TXT (outside the product's folders; kept)" in text.split("\n"), text
    assert notes.read_bytes() == b"the user's notes"
    assert not env.to_unix(DEST).exists()
