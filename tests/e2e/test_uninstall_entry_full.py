"""The uninstall entry carries what the list of installed programs and deployment tools read
(version, publisher, icon, folder, size, quiet command, no modify/repair), and the quiet
uninstall it names removes everything without a question; whoever started it can wait for its
exit, which comes only after the removal, with an exit code that says how it went."""
import re
import shutil
import subprocess

import pytest

import steps
from harness import IDOK, find_win_program
from steps import (ENTRY_KEY, GROUP_CAPTION, MAIN_EXE, ONE_DISK, dest_files, end_test_program, help_dir,
                   install_one_disk, pack, product_identity, shortcut, start_test_program, start_to_stages)

# Typed into an upper-case entry field, so stored in capitals; a blank in the path.
DEST = "C:\\PROGRAM FILES\\TALLOWBECK\\GLYPHWORK"
HELP = "GLYPHWRK.HLP"


def product():
    """The harness's test program as the product, the real uninstaller, a help file and data."""
    return {MAIN_EXE: find_win_program("testapp.exe").read_bytes(),
            "UnInstal.Exe": find_win_program("UnInstal.Exe").read_bytes(),
            HELP: b"help topics\r\n" * 200, "USER.LIB": b"starter glyphs " * 300,
            "README": b"first steps\r\n" * 77}


def install(env, driver):
    """Installs into DEST (a folder with a blank in its path) with the shortcut."""
    files = product()
    install_one_disk(env, driver, "C:\\entry\\dist", files, DEST)
    return files


def test_an_earlier_entry_stays_whole_on_failure_and_keeps_other_values_on_success(env_driver):
    """An earlier installation's entry (all of its values, and one another program added) is
    left exactly as it was by an installation that fails near its end; a later one that completes
    sets every value of its own and keeps the other program's."""
    env, driver = env_driver
    earlier = {"DisplayName": "Glyphwork 0.9", "UnInstallString": "C:\\OLD\\UnInstal.Exe",
               "DisplayVersion": "0.9", "Publisher": "Someone Else", "DisplayIcon": "C:\\OLD\\Glyphwork.Exe,0",
               "InstallLocation": "C:\\OLD", "EstimatedSize": 77, "QuietUninstallString": "C:\\OLD\\UnInstal.Exe /S",
               "NoModify": 0, "NoRepair": 0, "Comments": "added by another program"}
    for name, value in earlier.items():
        driver.reg_set("HKLM", ENTRY_KEY, name, value)
    entry_before = driver.reg_list("HKLM", ENTRY_KEY)
    # The install record cannot be written (a folder of its name is in the way): the run fails
    # after the shortcut, right before the entry, and is taken back.
    blocker = env.to_unix(DEST) / "INSTALL.REC"
    blocker.mkdir(parents=True)
    files = product()
    dist = pack(env, "C:\\entry\\dist", contents=files, variant="Setup-Disks1.exe", disk_size=ONE_DISK)
    proc = start_to_stages(env, driver, dist, DEST)
    group = driver.wait_window(caption=GROUP_CAPTION, class_="#32770", timeout=120)
    driver.click(group["hwnd"], IDOK)
    driver.answer_message_box(caption="Application Error", button=IDOK, timeout=60)
    assert driver.wait_exit(proc) == 1
    assert driver.reg_list("HKLM", ENTRY_KEY) == entry_before

    blocker.rmdir()
    steps.install(env, driver, dist, DEST)
    values = driver.reg_list("HKLM", ENTRY_KEY)["values"]
    assert values["Comments"] == ("REG_SZ", "added by another program")
    assert values["Publisher"] == ("REG_SZ", product_identity()[0])
    assert values["NoModify"] == ("REG_DWORD", 1) and values["InstallLocation"] == ("REG_SZ", DEST)

    # The uninstaller removes its own values; the other program's keeps the key.
    code = driver.wait_exit(env.run(DEST + "\\UnInstal.Exe", args=["/SILENT"], cwd=env.to_unix("C:\\")),
                            timeout=180)
    assert code == 0
    assert driver.reg_list("HKLM", ENTRY_KEY)["values"] == {"Comments": ("REG_SZ", "added by another program")}


def run_quiet(env, driver, program, switch, artifacts):
    """Runs PROGRAM with SWITCH as a deployment tool does and waits for its exit; returns the exit
    code and what it wrote to standard error."""
    log = artifacts / f"stderr-{switch.strip('/').lower()}.txt"
    with open(log, "wb") as err:
        proc = env.run(program, args=[switch], cwd=env.to_unix("C:\\"), stderr=err)
        code = driver.wait_exit(proc, timeout=180)
    return code, log.read_bytes().decode("latin-1")


def test_the_entry_lists_version_publisher_icon_folder_size_and_the_quiet_command(env_driver):
    env, driver = env_driver
    files = install(env, driver)
    publisher, version = product_identity()
    uninstaller = DEST + "\\UnInstal.Exe"
    expected = {
        "DisplayName": ("REG_SZ", "Glyphwork"),
        "UnInstallString": ("REG_SZ", uninstaller),
        "DisplayVersion": ("REG_SZ", version),
        "Publisher": ("REG_SZ", publisher),
        "DisplayIcon": ("REG_SZ", DEST + "\\" + MAIN_EXE + ",0"),
        "InstallLocation": ("REG_SZ", DEST),
        # The catalogue's total: the main executable and every other file, in KB rounded up.
        "EstimatedSize": ("REG_DWORD", -(-sum(len(b) for b in files.values()) // 1024)),
        "QuietUninstallString": ("REG_SZ", f'"{uninstaller}" /SILENT'),
        "NoModify": ("REG_DWORD", 1),
        "NoRepair": ("REG_DWORD", 1),
    }
    for name, (type_, value) in expected.items():
        assert driver.reg_get_typed("HKLM", ENTRY_KEY, name) == (type_, value), name
    assert set(driver.reg_list("HKLM", ENTRY_KEY)["values"]) == set(expected)


@pytest.mark.parametrize("switch", ["/SILENT", "/verysilent"])
def test_a_quiet_uninstall_is_done_when_its_process_ends(env_driver, artifacts, switch):
    env, driver = env_driver
    install(env, driver)
    assert shortcut(env, driver).is_file()
    # The quiet command as the entry gives it, with its quoted path split off as a caller would.
    command = driver.reg_get("HKLM", ENTRY_KEY, "QuietUninstallString")
    program = re.fullmatch(r'"([^"]+)" /SILENT', command).group(1)
    code, err = run_quiet(env, driver, program, switch, artifacts)
    # Everything is gone the moment the started process has ended: no waiting, no polling.
    assert code == 0, err
    assert not env.to_unix(DEST).exists()
    assert not (help_dir(env) / HELP).exists()
    assert not shortcut(env, driver).exists()
    assert driver.reg_list("HKLM", ENTRY_KEY) is None
    assert "Glyphwork Uninstall: Glyphwork has been removed from your computer." in err
    # No question and no closing message was left waiting for an answer.
    assert not [w for w in driver.windows() if w["caption"] == "Glyphwork Uninstall"]


def test_a_quiet_uninstall_refused_or_incomplete_says_so_in_its_exit_code(env_driver, artifacts):
    env, driver = env_driver
    files = install(env, driver)
    before = dest_files(env, DEST)

    # A stray copy of the uninstaller in a user's folder: refused, nothing touched.
    stray = env.to_unix("C:\\MINE")
    stray.mkdir()
    shutil.copy(env.to_unix(DEST + "\\UnInstal.Exe"), stray / "UnInstal.Exe")
    code, err = run_quiet(env, driver, "C:\\MINE\\UnInstal.Exe", "/VERYSILENT", artifacts)
    assert code == 1, err
    assert "does not belong to the installed Glyphwork" in err and "Nothing has been removed." in err

    # A switch it does not know: refused as well.
    proc = env.run(DEST + "\\UnInstal.Exe", args=["/SILENT", "/NORESTARTX"], cwd=env.to_unix("C:\\"),
                   stderr=subprocess.DEVNULL)
    assert driver.wait_exit(proc, timeout=60) == 1
    assert dest_files(env, DEST) == before
    assert driver.reg_get("HKLM", ENTRY_KEY, "UnInstallString") == DEST + "\\UnInstal.Exe"

    # The product is running: its file cannot go, the entry stays, exit code 2.
    window = start_test_program(env, driver, DEST + "\\" + MAIN_EXE)
    code, err = run_quiet(env, driver, DEST + "\\UnInstal.Exe", "/SILENT", artifacts)
    assert code == 2, err
    assert "Glyphwork could not be removed completely." in err
    assert driver.reg_get("HKLM", ENTRY_KEY, "QuietUninstallString") == f'"{DEST}\\UnInstal.Exe" /SILENT'
    left = dest_files(env, DEST)
    assert left[MAIN_EXE] == files[MAIN_EXE] and left["UnInstal.Exe"] == files["UnInstal.Exe"]
    assert shortcut(env, driver).is_file()

    # Once it has ended, the same command removes everything.
    end_test_program(driver, window)
    code, err = run_quiet(env, driver, DEST + "\\UnInstal.Exe", "/SILENT", artifacts)
    assert code == 0, err
    assert not env.to_unix(DEST).exists()
    assert driver.reg_list("HKLM", ENTRY_KEY) is None
