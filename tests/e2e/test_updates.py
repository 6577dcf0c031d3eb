"""Updates and removals as an administrator runs them under Wine: one installation of the product
(a re-run without /DIR updates it where it is, a /DIR naming another folder is refused with exit
code 3), an update that keeps the earlier version's unchanged files in its record so the quiet
removal takes them too, a removal with the product running that removes nothing, and a /DIR whose
missing levels are made (and taken back by a run that fails, or by the next start after a run
that was killed)."""
import re
import subprocess

import pytest

from harness import find_win_program
from harness.paths import platform
from harness.read_hold import ReadHold
from steps import ENTRY_KEY, MAIN_EXE, dest_files, end_test_program, help_dir, on_disk, pack, start_test_program
from test_stopped_runs import PRODUCT as STOPPED_PRODUCT
from test_stopped_runs import TAKEN_BACK, Machine, after_step, journal_left
from test_unattended import read_log

# Both levels missing on a clean machine; a blank and an accented letter, as administrators type them.
PARENT = "C:\\Apps Tallowbeck"
DEST = PARENT + "\\Glyph W\u00f6rk"
INSTALLED = DEST.upper().replace("\u00f6", "\u00d6")  # as the page's upper-case box holds it
HELP = "GLYPH.HLP"
QUIET_PREFIX = "Glyphwork Uninstall: "
# The release build runs the first case (the same code makes the levels, updates and refuses);
# under emulation the others would add minutes for nothing of its own.
SIXTY_FOUR_BIT_ONLY = pytest.mark.skipif(platform().bits == 32, reason="the release build runs the first case")


def version(number: int) -> dict:
    """The product of version NUMBER: the harness's program as its main executable, the real
    uninstaller, a help file; version 1 also has PREVIEW.BMP, which version 2 no longer ships."""
    files = {MAIN_EXE: find_win_program("testapp.exe").read_bytes(),
             "UnInstal.Exe": find_win_program("UnInstal.Exe").read_bytes(),
             HELP: b"help topics, version %d\r\n" % number * 100,
             "README": b"first steps, version %d\r\n" % number * 40}
    if number == 1:
        files["PREVIEW.BMP"] = b"BM preview sheet" * 500
    return files


@pytest.fixture(scope="module")
def dists(wine_env):
    return {n: pack(wine_env, f"C:\\updates\\dist-{n}", contents=version(n), variant="Setup.exe", disk_size=1457664)
            for n in (1, 2)}


def run_setup_exe(env, driver, dist, *args) -> int:
    return driver.wait_exit(env.run(dist.setup, list(args), cwd=env.to_unix("C:\\")), timeout=180)


def uninstall_quietly(env, driver, artifacts, name: str):
    """The entry's quiet command as a deployment tool runs it: (exit code, lines on standard error)."""
    command = driver.reg_get("HKLM", ENTRY_KEY, "QuietUninstallString")
    program = re.fullmatch(r'"([^"]+)" /SILENT', command).group(1)
    err_path = artifacts / f"{name}.stderr"
    with open(err_path, "wb") as err:
        code = driver.wait_exit(env.run(program, args=["/SILENT"], cwd=env.to_unix("C:\\"), stderr=err), timeout=180)
    lines = err_path.read_bytes().decode("cp1252").splitlines()
    assert all(line.startswith(QUIET_PREFIX) for line in lines), lines
    return code, [line[len(QUIET_PREFIX):] for line in lines]


def record_paths(env) -> list:
    text = (on_disk(env, INSTALLED) / "INSTALL.REC").read_bytes().decode("cp1252")
    return [line.split(" ", 2)[2] for line in text.split("\r\n") if line.startswith("file=")]


def assert_nothing_left(env, driver):
    """Nothing the runs installed: the product folder, the help file and the entry are gone; the
    level above the product folder that /DIR made stays, empty (the uninstaller removes the
    product's folder only)."""
    assert not on_disk(env, INSTALLED).exists()
    assert not (help_dir(env) / HELP).exists()
    assert driver.reg_list("HKLM", ENTRY_KEY) is None
    assert list(on_disk(env, PARENT).iterdir()) == []
    on_disk(env, PARENT).rmdir()


def test_one_installation_rerun_without_dir_updates_it_and_another_dir_is_refused(wine_env, driver, dists,
                                                                                  artifacts):
    env = wine_env
    assert not env.to_unix(PARENT).exists(), "a clean machine"
    log = "C:\\updates\\first.log"
    assert run_setup_exe(env, driver, dists[1], "/VERYSILENT", "/SUPPRESSMSGBOXES", f"/DIR={DEST}", f"/LOG={log}") == 0
    assert f"Destination folder {INSTALLED} (from /DIR)" in read_log(env, log)
    assert driver.reg_get("HKLM", ENTRY_KEY, "UnInstallString") == INSTALLED + "\\UnInstal.Exe"

    # Run again without /DIR (an upgrade by a deployment tool): the installed folder, not the registry's.
    log = "C:\\updates\\again.log"
    assert run_setup_exe(env, driver, dists[1], "/VERYSILENT", f"/LOG={log}") == 0
    lines = read_log(env, log)
    assert f"Destination folder {INSTALLED} (where Glyphwork is installed, as its uninstall entry and install " \
           "record say)" in lines, lines
    assert not env.to_unix("C:\\Program Files\\Glyphwork").exists()
    assert driver.reg_get("HKLM", ENTRY_KEY, "UnInstallString") == INSTALLED + "\\UnInstal.Exe"

    # /DIR naming another folder: refused before anything is written, naming where it is installed.
    before = dest_files(env, INSTALLED)
    log = "C:\\updates\\elsewhere.log"
    assert run_setup_exe(env, driver, dists[1], "/VERYSILENT", "/DIR=C:\\Elsewhere", f"/LOG={log}") == 3
    lines = read_log(env, log)
    error = next(line for line in lines if line.startswith("Error: "))
    assert f"The destination folder C:\\ELSEWHERE cannot be used: Glyphwork is installed in {INSTALLED}." in error
    assert lines[-2:] == ["Result: not installed; nothing was written", "Exit code: 3"]
    assert not env.to_unix("C:\\Elsewhere").exists()
    assert dest_files(env, INSTALLED) == before

    # Removable as one installation: everything goes.
    code, said = uninstall_quietly(env, driver, artifacts, "removal")
    assert code == 0, said
    assert_nothing_left(env, driver)


@SIXTY_FOUR_BIT_ONLY
def test_an_update_without_a_file_and_a_removal_while_the_product_runs(wine_env, driver, dists, artifacts):
    env = wine_env
    assert run_setup_exe(env, driver, dists[1], "/VERYSILENT", f"/DIR={DEST}") == 0
    # Version 2 no longer has PREVIEW.BMP; the one version 1 left is unchanged, so it stays recorded.
    assert run_setup_exe(env, driver, dists[2], "/VERYSILENT") == 0
    preview = INSTALLED + "\\PREVIEW.BMP"
    assert preview in record_paths(env)
    assert dest_files(env, INSTALLED)["README"] == version(2)["README"]

    # The product running: the removal finds it before it removes anything, and says what to close.
    window = start_test_program(env, driver, INSTALLED + "\\" + MAIN_EXE)
    before = dest_files(env, INSTALLED)
    help_before = (help_dir(env) / HELP).read_bytes()
    try:
        code, said = uninstall_quietly(env, driver, artifacts, "removal-running")
        assert code == 2, said
        assert said[0] == "Glyphwork could not be removed completely. These files could not be removed:", said
        assert any(line.startswith(INSTALLED + "\\" + MAIN_EXE + " (in use") for line in said), said
        assert "Nothing has been removed: Glyphwork is still installed and works as before." in said
        assert f"Close Glyphwork ({INSTALLED}\\{MAIN_EXE}) and uninstall Glyphwork again." in said
        assert dest_files(env, INSTALLED) == before
        assert (help_dir(env) / HELP).read_bytes() == help_before
        assert driver.reg_get("HKLM", ENTRY_KEY, "UnInstallString") == INSTALLED + "\\UnInstal.Exe"
    finally:
        end_test_program(driver, window)
    # The installation still works: the product starts again.
    end_test_program(driver, start_test_program(env, driver, INSTALLED + "\\" + MAIN_EXE))

    # Once it has ended, the same command removes everything, the earlier version's file too.
    code, said = uninstall_quietly(env, driver, artifacts, "removal")
    assert code == 0, said
    assert said == ["Glyphwork has been removed from your computer."]
    assert_nothing_left(env, driver)


@SIXTY_FOUR_BIT_ONLY
def test_dir_levels_a_failed_run_made_are_taken_back(wine_env, driver, artifacts):
    env = wine_env
    dist = pack(env, "C:\\updates\\dist-missing", contents=version(1), variant="Setup.exe", disk_size=100000)
    assert len(dist.volumes) >= 2
    dist.take_out(2)
    deep = "C:\\Deep Level\\Tallowbeck\\Glyphwork"
    log = "C:\\updates\\levels.log"
    try:
        assert run_setup_exe(env, driver, dist, "/VERYSILENT", f"/DIR={deep}", f"/LOG={log}") == 4
    finally:
        dist.put_back(2)
    assert read_log(env, log)[-2:] == ["Result: not installed; what this run had written was taken back",
                                       "Exit code: 4"]
    assert not env.to_unix("C:\\Deep Level").exists(), "every level this run made is gone"
    assert driver.reg_list("HKLM", ENTRY_KEY) is None


@SIXTY_FOUR_BIT_ONLY
def test_levels_a_killed_run_made_are_taken_back_by_the_next_start(fresh_env, transcript):
    dist = pack(fresh_env, "C:\\killed\\dist", sizes=STOPPED_PRODUCT, disk_size=150000, variant="Setup-Holds.exe",
                seed=5)
    (dist.unix / "Temporary.hold").write_bytes(b"x")
    m = Machine(fresh_env, transcript, "C:\\KILLED LEVELS\\TALLOWBECK\\GLYPHWORK")
    before = m.state()
    # Held once every level is made and the archive is about to be: then the power goes.
    with ReadHold(dist.unix) as reads:
        hold = reads.hold_at(after_step("Temporary")(dist, m.dest_unix), "the archive is about to be made")
        proc = fresh_env.run(dist.setup, ["/VERYSILENT", f"/DIR={m.dest}"])
        hold.wait(alive=proc)
        assert fresh_env.to_unix("C:\\KILLED LEVELS\\TALLOWBECK").is_dir()
        m.power_cut(proc)
    m.restart()
    log = "C:\\killed\\recovery.log"
    assert m.run_setup(dist, "/VERYSILENT", f"/LOG={log}", "/NOSUCHSWITCH") == 1
    said = [line for line in read_log(fresh_env, log) if line.startswith("Recovery: ")]
    assert len(said) == 1 and said[0].endswith(TAKEN_BACK), said
    assert journal_left(fresh_env) == []
    assert not fresh_env.to_unix("C:\\KILLED LEVELS").exists(), "each level the run made is gone"
    assert m.state() == before
