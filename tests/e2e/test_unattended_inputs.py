"""Every input an unattended run accepts, it can finish and undo; every other one it refuses before
anything is written. The destination has one spelling (the trailing backslashes dropped, a bare
drive its root), and ".", "..", names Windows would change or open as a device, wildcards, letters
outside the code page and folders too long for the product's files are refused (exit code 3); a
log that would overwrite the setup program or a volume, or lie in the destination, and a shortcut
name that is a device or too long for the Programs folder are refused (exit code 1). A failed run
takes back the folder it created; the product started during a stage is named when it stops the
run; a second installation keeps the kept files it may remove in its record; the uninstaller takes
Setup's quiet switches. Each accepted destination is installed and
removed again by the quiet uninstall: exit code 0, the folder gone, the entry gone, the maker's
registry key gone."""
import re

import pytest

from harness import IDOK, find_win_program
from harness.read_hold import ReadHold
from stages_support import in_assembly
from steps import (ENTRY_KEY, MAIN_EXE, ONE_DISK, dest_files, end_test_program, help_dir, install, pack,
                   start_test_program)
from test_unattended import created_windows, read_log, run_setup

INPUTS = "C:\\INPUTS"  # every folder of these tests lies below it, upper case as /DIR is taken
MAKER_KEY = "Software\\Tallowbeck"
HELP = "GLYPHWRK.HLP"
UNINSTALL_CAPTION = "Glyphwork Uninstall"


def product() -> dict:
    """The harness's test program as the product, the real uninstaller, a help file, a kept library
    and a kept document."""
    return {MAIN_EXE: find_win_program("testapp.exe").read_bytes(),
            "UnInstal.Exe": find_win_program("UnInstal.Exe").read_bytes(),
            HELP: b"help topics\r\n" * 200, "USER.LIB": b"starter glyphs " * 300,
            "STYLES.DTP": b"styles\r\n" * 100, "README": b"first steps\r\n" * 77}


@pytest.fixture(scope="module")
def dist(wine_env):
    return pack(wine_env, INPUTS + "\\DIST", contents=product(), variant="Setup-Disks1.exe", disk_size=ONE_DISK)


def long_folder(length: int) -> str:
    """A folder below INPUTS of exactly LENGTH characters, of names of 40 characters."""
    text = INPUTS
    while len(text) < length:
        text += "\\" + "L" * 40
    text = text[:length]
    return text if not text.endswith("\\") else text[:-1] + "M"


def snapshot(env, driver) -> dict:
    """What a refused run must leave as it was: the entries below INPUTS (but the logs), the
    entries of C:\\ and of the Windows folder, the uninstall entry and the maker's key."""
    def names(folder):
        return sorted(p.name for p in env.to_unix(folder).iterdir() if not p.name.endswith(".log"))
    return {"inputs": names(INPUTS), "c": names("C:\\"), "windows": names("C:\\windows"),
            "entry": driver.reg_list("HKLM", ENTRY_KEY), "maker": driver.reg_list("HKCU", MAKER_KEY)}


def verysilent(env, driver, dist, name: str, *switches) -> tuple:
    """Setup /VERYSILENT with SWITCHES and a log; returns the exit code and the log's lines (none
    when no log was written). No window may appear."""
    log = f"{INPUTS}\\{name}.log"
    proc, mark = run_setup(env, driver, dist.setup, "/VERYSILENT", f"/LOG={log}", *switches)
    code = driver.wait_exit(proc, timeout=120)
    assert created_windows(driver, mark) == []
    return code, (read_log(env, log) if env.to_unix(log).exists() else [])


def quiet_uninstall(env, driver, folder: str, *switches) -> tuple:
    """The uninstaller of FOLDER started as a deployment tool starts it; exit code and standard error."""
    err = env.prefix.path.parent / "uninstall-stderr.txt"
    with open(err, "wb") as stream:
        proc = env.run(folder.rstrip("\\") + "\\UnInstal.Exe", args=list(switches), cwd=env.to_unix("C:\\"),
                       stderr=stream)
        code = driver.wait_exit(proc, timeout=180)
    return code, err.read_bytes().decode("latin-1")


def assert_removed_completely(env, driver, folder: str):
    """The quiet uninstall of the installation in FOLDER: exit 0, every file and the folder gone
    (a drive's root stays), no entry, no maker's key."""
    code, err = quiet_uninstall(env, driver, folder, "/VERYSILENT")
    assert code == 0, err
    assert "Glyphwork has been removed from your computer." in err, err
    if len(folder) > 3:
        assert not env.to_unix(folder).exists()
    else:
        left = {p.name.upper() for p in env.to_unix(folder).iterdir()}
        assert not left & ({n.upper() for n in product()} | {"INSTALL.REC"})
    assert not (help_dir(env) / HELP).exists()
    assert driver.reg_list("HKLM", ENTRY_KEY) is None
    assert driver.reg_list("HKCU", MAKER_KEY) is None


# The destination -------------------------------------------------------------------------------

# case, /DIR as given, part of the reason in the log
REFUSED_DIRS = [
    ("parent-reference", INPUTS + "\\A\\..\\..\\WINDOWS", '"..'),
    ("current-reference", INPUTS + "\\.\\GW", '"."'),
    ("trailing-blank", INPUTS + "\\GW ", "ends in a dot or blank"),
    ("trailing-dots", INPUTS + "\\GW. . .", "ends in a dot or blank"),
    ("device", INPUTS + "\\AUX", "names a Windows device"),
    ("device-with-extension", INPUTS + "\\COM1.txt", "names a Windows device"),
    ("star", INPUTS + "\\GW*", "does not allow"),
    ("question-mark", INPUTS + "\\G?", "does not allow"),
    ("outside-the-code-page", INPUTS + "\\\u03a9MEGA", "not in the system's code page"),
    # The system's own conversion would make it "ARGER", another folder.
    ("look-alike-letter", INPUTS + "\\\u0100RGER", "not in the system's code page"),
    ("one-over-the-limit", long_folder(240), "at most 239"),
    ("254", long_folder(254), "at most 239"),
]


@pytest.mark.parametrize("entry, why", [r[1:] for r in REFUSED_DIRS], ids=[r[0] for r in REFUSED_DIRS])
def test_a_destination_that_cannot_be_installed_or_removed_is_refused_before_anything_is_written(
        wine_env, driver, dist, entry, why):
    env = wine_env
    # The parents a long folder needs, so that only its form can refuse it.
    if len(entry) > 200:
        env.to_unix(entry).parent.mkdir(parents=True, exist_ok=True)
    before = snapshot(env, driver)
    code, lines = verysilent(env, driver, dist, "refused-dir", f"/DIR={entry}")
    assert code == 3, lines
    error = next(line for line in lines if line.startswith("Error: "))
    assert "cannot be used: " in error and why in error, error
    assert lines[-2:] == ["Result: not installed; nothing was written", "Exit code: 3"]
    assert snapshot(env, driver) == before


# case, /DIR as given, the folder it names
ACCEPTED_DIRS = [
    # Trailing separators, doubled and written as slashes: one rule makes one spelling.
    ("slashes-and-trailing-separators", "C:/INPUTS/GW//", INPUTS + "\\GW"),
    ("bare-drive", "C:", "C:\\"),
]


@pytest.mark.parametrize("entry, folder", [r[1:] for r in ACCEPTED_DIRS], ids=[r[0] for r in ACCEPTED_DIRS])
def test_an_accepted_destination_is_installed_in_one_spelling_and_removed_completely(
        wine_env, driver, dist, entry, folder):
    env = wine_env
    env.to_unix(folder).parent.mkdir(parents=True, exist_ok=True)
    code, lines = verysilent(env, driver, dist, "accepted-dir", f"/DIR={entry}")
    assert code == 0, lines
    assert f"Destination folder: {folder}" in lines
    assert f'Registry value: UnInstallString = "{folder.rstrip(chr(92))}\\UnInstal.Exe"' in lines
    record = (env.to_unix(folder) / "INSTALL.REC").read_bytes().decode("cp1252")
    assert f"\r\nfolder={folder}\r\n" in record
    assert_removed_completely(env, driver, folder)


def test_a_destination_typed_with_a_trailing_backslash_on_the_page_is_removed_completely(wine_env, driver, dist):
    env = wine_env
    install(env, driver, dist, INPUTS + "\\TBI\\")
    assert driver.reg_get("HKLM", ENTRY_KEY, "UnInstallString") == INPUTS + "\\TBI\\UnInstal.Exe"
    assert_removed_completely(env, driver, INPUTS + "\\TBI")


# The log and the shortcut name -----------------------------------------------------------------

# case, /LOG (a function of the distribution), what the message says
REFUSED_LOGS = [
    ("first-volume", lambda dist: dist.folder + "\\Glyphwor.001", "it is the distribution's volume"),
    ("setup-program", lambda dist: dist.folder + "\\SETUP.EXE", "it is the setup program itself"),
    ("another-spelling", lambda dist: "C:\\inputs\\dist\\.\\glyphwor.001", "it is the distribution's volume"),
    ("in-the-destination", lambda dist: INPUTS + "\\LOGDEST\\setup.log", "it lies in the destination folder"),
]


@pytest.mark.parametrize("log, why", [r[1:] for r in REFUSED_LOGS], ids=[r[0] for r in REFUSED_LOGS])
def test_a_log_that_would_overwrite_the_distribution_or_lie_in_the_destination_is_refused(
        wine_env, driver, dist, log, why):
    env = wine_env
    (env.to_unix(INPUTS) / "LOGDEST").mkdir(exist_ok=True)
    files = {p.name: p.read_bytes() for p in dist.unix.iterdir()}
    before = snapshot(env, driver)
    proc, _ = run_setup(env, driver, dist.setup, "/SILENT", f"/LOG={log(dist)}", f"/DIR={INPUTS}\\LOGDEST")
    box = driver.answer_message_box(caption="Glyphwork Setup", button=IDOK, timeout=60)
    assert box.text.startswith(f"The log file {log(dist)} cannot be used: {why}"), box.text
    assert driver.wait_exit(proc) == 1
    assert {p.name: p.read_bytes() for p in dist.unix.iterdir()} == files
    assert dest_files(env, INPUTS + "\\LOGDEST") == {}
    assert snapshot(env, driver) == before


# case, /GROUP, part of the message
REFUSED_GROUPS = [
    ("device", "CON", 'the file name "CON.LNK" names a Windows device, not a file'),
    ("too-long-for-the-programs-folder", "G" * 254, "at most 254 are possible"),
]


@pytest.mark.parametrize("group, why", [r[1:] for r in REFUSED_GROUPS], ids=[r[0] for r in REFUSED_GROUPS])
def test_a_shortcut_name_that_cannot_be_made_is_refused(wine_env, driver, dist, group, why):
    env = wine_env
    before = snapshot(env, driver)
    code, lines = verysilent(env, driver, dist, "refused-group", f"/GROUP={group}", f"/DIR={INPUTS}\\GROUP")
    assert code == 1
    assert lines[-2].startswith(f"The shortcut name {group} of /GROUP cannot be used: ") and why in lines[-2], lines
    assert lines[-1] == "Exit code: 1"
    assert snapshot(env, driver) == before


# Taking back, installing again, removing quietly ----------------------------------------------

def test_a_failed_run_removes_the_folder_it_created(wine_env, driver):
    env = wine_env
    damaged = pack(env, INPUTS + "\\DAMAGED-DIST", contents=product(), variant="Setup-Disks1.exe",
                   disk_size=ONE_DISK)
    data = bytearray(damaged.volume(1).read_bytes())
    data[len(data) // 2] ^= 0x10
    damaged.volume(1).write_bytes(bytes(data))
    before = snapshot(env, driver)
    code, lines = verysilent(env, driver, damaged, "damaged", f"/DIR={INPUTS}\\DAMAGED")
    assert code == 4, "\n".join(lines)
    assert "Destination folder: C:\\INPUTS\\DAMAGED" in lines
    assert lines[-2:] == ["Result: not installed; what this run had written was taken back", "Exit code: 4"]
    assert snapshot(env, driver) == before


def test_the_longest_names_installed_twice_keep_the_unchanged_kept_files_in_the_record(wine_env, driver, dist):
    """The longest folder and the longest shortcut name that can be taken, installed twice: the
    second record keeps the kept files that are still the first installation's, so the quiet
    uninstall removes everything."""
    env = wine_env
    folder = long_folder(239)
    env.to_unix(folder).parent.mkdir(parents=True, exist_ok=True)
    programs = driver.reg_get("HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                              "Programs")
    name = "G" * (254 - len(programs) - len("\\.LNK"))
    for run in ("first", "second"):
        code, lines = verysilent(env, driver, dist, f"twice-{run}", f"/DIR={folder}", f"/GROUP={name}")
        assert code == 0, lines
    assert f"Shortcut: {programs}\\{name}.LNK -> {folder}\\{MAIN_EXE}" in lines
    assert f"File kept: {folder}\\USER.LIB was there before and is not replaced" in lines
    record = (env.to_unix(folder) / "INSTALL.REC").read_bytes().decode("cp1252")
    for name in ("USER.LIB", "STYLES.DTP"):
        assert re.search(rf"\r\nfile=\d+ [0-9A-F]{{8}} {re.escape(folder)}\\{name}\r\n", record), name

    # The uninstaller's switches, as Setup takes them: an unknown one with a quiet switch ends
    # at once, without any window, and removes nothing.
    for switches, unknown in ((["/S", "/SUPPRESSMSGBOXES"], "/S"), (["/QUIET", "/SILENT"], "/QUIET"),
                              (["/verysilent", "/X"], "/X")):
        mark = driver.watch()
        code, err = quiet_uninstall(env, driver, folder, *switches)
        assert code == 1, switches
        assert f"Unknown switch {unknown}." in err, err
        assert created_windows(driver, mark) == [], switches
        assert (env.to_unix(folder) / "USER.LIB").is_file()
    mark = driver.watch()
    code, err = quiet_uninstall(env, driver, folder, "/SUPPRESSMSGBOXES", "/VERYSILENT")
    assert code == 0, err
    assert created_windows(driver, mark) == []
    assert not env.to_unix(folder).exists(), "the kept files were the installation's own, unchanged"
    assert not (env.to_unix(programs) / f"{name}.LNK").exists()
    assert driver.reg_list("HKLM", ENTRY_KEY) is None
    assert driver.reg_list("HKCU", MAKER_KEY) is None


def test_the_product_started_during_a_stage_is_named_when_it_stops_the_run(wine_env, driver):
    env = wine_env
    program = find_win_program("testapp.exe").read_bytes()
    started = pack(env, INPUTS + "\\STARTED-DIST", contents={"MAIN.EXE": program, "README": b"new"},
                   disk_size=60000)
    folder = INPUTS + "\\STARTED"
    env.to_unix(folder).mkdir()
    (env.to_unix(folder) / MAIN_EXE).write_bytes(program)
    (env.to_unix(folder) / "README").write_bytes(b"earlier")
    before = dest_files(env, folder)
    log = INPUTS + "\\started.log"
    with ReadHold(started.unix, env.to_unix(folder)) as reads:
        # Not running when the run looks for it before the stages; started while the first is held.
        hold = reads.hold_at(in_assembly(started), "the assembly under way")
        proc, _ = run_setup(env, driver, started.setup, "/VERYSILENT", f"/DIR={folder}", f"/LOG={log}")
        with hold.wait(alive=proc):
            window = start_test_program(env, driver, folder + "\\" + MAIN_EXE)
    try:
        assert driver.wait_exit(proc, timeout=120) == 4
        lines = read_log(env, log)
        error = next(line for line in lines if line.startswith("Error: "))
        assert f"{folder}\\{MAIN_EXE}" in error, error
        assert lines[-2:] == ["Result: not installed; what this run had written was taken back", "Exit code: 4"]
        assert dest_files(env, folder) == before
    finally:
        end_test_program(driver, window)
