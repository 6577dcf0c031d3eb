"""One run at a time under Wine: while a Setup is held inside its copy, or the uninstaller waits
at its question, a second Setup or uninstaller (interactive or unattended) refuses and writes
nothing; the log named by a refused run is its own, never the running run's."""
from harness import IDNO, IDOK, find_win_program
from harness.read_hold import ReadHold
from stages_support import in_assembly
from steps import (ENTRY_KEY, MAIN_EXE, UNINSTALL_CAPTION, UNINSTALL_QUESTION_START, install_one_disk, on_disk,
                   pack)
from test_unattended import SETUP_CAPTION, SLOW_PRODUCT, created_windows, fresh_parent, read_log, run_setup

ANOTHER_RUN = "Glyphwork Setup or the Glyphwork uninstaller is already running."


def test_a_second_setup_or_uninstaller_refuses_while_setup_runs(wine_env, driver):
    dist = pack(wine_env, "C:\\onerun\\dist", sizes=SLOW_PRODUCT, disk_size=400000)
    first_dest = "C:\\ONERUN\\FIRST"
    second_dest = "C:\\ONERUN\\SECOND"
    fresh_parent(wine_env, first_dest)
    second = fresh_parent(wine_env, second_dest)
    first_log, own_log = "C:\\onerun\\first.log", "C:\\onerun\\second.log"
    with ReadHold(dist.unix) as reads:
        hold = reads.hold_at(in_assembly(dist), "the copy of volume 1 under way")
        first, _ = run_setup(wine_env, driver, dist.setup, "/SILENT", f"/DIR={first_dest}", f"/LOG={first_log}")
        with hold.wait(alive=first):
            log_so_far = wine_env.to_unix(first_log).read_bytes()
            # Unattended, naming the running run's log: that log is left as it is.
            proc, mark = run_setup(wine_env, driver, dist.setup, "/VERYSILENT", f"/DIR={second_dest}",
                                   f"/LOG={first_log}")
            assert driver.wait_exit(proc) == 6
            assert created_windows(driver, mark) == []
            assert wine_env.to_unix(first_log).read_bytes() == log_so_far
            # Unattended with a log of its own: the reason, then the exit code.
            proc, _ = run_setup(wine_env, driver, dist.setup, "/VERYSILENT", f"/DIR={second_dest}", f"/LOG={own_log}")
            assert driver.wait_exit(proc) == 6
            lines = read_log(wine_env, own_log)
            assert any(line.startswith("Setup cannot start: " + ANOTHER_RUN) for line in lines), lines
            assert lines[-2:] == ["Result: not installed; nothing was written", "Exit code: 6"]
            # Interactive: a message box, and no page.
            proc, mark = run_setup(wine_env, driver, dist.setup)
            box = driver.answer_message_box(caption=SETUP_CAPTION, button=IDOK, timeout=30)
            assert box.text.startswith(ANOTHER_RUN)
            assert driver.wait_exit(proc) == 1
            assert [c for c, _ in created_windows(driver, mark)] == ["#32770"], "the box alone"
            # The uninstaller, started while Setup runs, refuses before it looks at anything.
            proc = wine_env.run(find_win_program("UnInstal.Exe"))
            box = driver.answer_message_box(caption=UNINSTALL_CAPTION, button=IDOK, timeout=30)
            assert box.text.startswith(ANOTHER_RUN)
            assert driver.wait_exit(proc) == 1
            assert not second.exists()
    # The first run goes on undisturbed, its log whole.
    assert driver.wait_exit(first, timeout=180) == 0
    lines = read_log(wine_env, first_log)
    assert lines[-1] == "Exit code: 0"
    assert not any(ANOTHER_RUN in line for line in lines)


def test_setup_refuses_while_the_uninstaller_asks_and_runs_again_after(wine_env, driver):
    dest = "C:\\ONERUN\\INSTALLED"
    # The real uninstaller in the product, the harness's program as its main executable.
    dist = install_one_disk(wine_env, driver, "C:\\onerun\\dist-installed", {
        MAIN_EXE: find_win_program("testapp.exe").read_bytes(),
        "UnInstal.Exe": find_win_program("UnInstal.Exe").read_bytes()}, dest)
    uninstaller = driver.reg_get("HKLM", ENTRY_KEY, "UnInstallString")
    running = wine_env.run(uninstaller, cwd=wine_env.start_folder(on_disk(wine_env, dest)))
    driver.wait_message_box(UNINSTALL_CAPTION, timeout=30)
    log = "C:\\onerun\\during-uninstall.log"
    proc, _ = run_setup(wine_env, driver, dist.setup, "/VERYSILENT", f"/DIR={dest}", f"/LOG={log}")
    assert driver.wait_exit(proc) == 6
    assert read_log(wine_env, log)[-1] == "Exit code: 6"
    box = driver.answer_message_box(UNINSTALL_CAPTION, IDNO)
    assert box.text.startswith(UNINSTALL_QUESTION_START)
    assert driver.wait_exit(running) == 0
    # The lock went with the uninstaller: Setup runs again.
    proc, _ = run_setup(wine_env, driver, dist.setup, "/VERYSILENT", f"/DIR={dest}", f"/LOG={log}")
    assert driver.wait_exit(proc, timeout=180) == 0
