"""Unattended installation under Wine: /VERYSILENT with no window at all, /SILENT with the backdrop
and the stages' progress only, the log of every step, and each exit code provoked (a refused
switch, /?, a missing template, a refused /DIR or shortcut name, the product running, a missing
disk, a damaged volume, a cancel during either stage, a cancel on the first page of a run with
switches). Which windows appeared is read from guidrv's record of
window creations, not by sampling the screen."""
import hashlib
import re

import pytest

from harness import IDCANCEL, IDOK, IDYES, find_win_program
from harness.read_hold import ReadHold
from stages_support import in_assembly, in_extraction, stage_dialog
from steps import (CANCEL_CAPTION, DESTINATION_EDIT, ENTRY_KEY, GROUP_CAPTION, MAIN_CAPTION, MAIN_EXE,
                   NAME_EDIT, accept_licence, answer_completion, dest_files, end_test_program, expect_abort,
                   forget_installation, help_dir, pack, programs_path, start_test_program)

SETUP_CAPTION = "Glyphwork Setup"
# Large enough that the copy is caught well before its end.
SLOW_PRODUCT = {"MAIN.EXE": 900000, "UnInstal.Exe": 30000, "GLYPHS.DAT": 900000}


@pytest.fixture(autouse=True)
def nothing_installed(driver):
    """Each test installs into a folder of its own, as on a machine without the product: the
    module's earlier installation is none of its concern (see forget_installation)."""
    forget_installation(driver)


@pytest.fixture(scope="module")
def small_dist(wine_env):
    return pack(wine_env, "C:\\unattended\\dist")


def fresh_parent(env, dest: str):
    """Creates the parent folder of DEST (the setup creates only the last level); DEST must not exist."""
    folder = env.to_unix(dest)
    folder.parent.mkdir(parents=True, exist_ok=True)
    assert not folder.exists()
    return folder


def run_setup(env, driver, setup: str, *args):
    """Starts the setup with ARGS; returns (process, mark of the window events before its start)."""
    mark = driver.watch()
    driver.transcript.note(f"command line switches: {' '.join(args)}")
    return env.run(setup, args), mark


def created_windows(driver, mark) -> list:
    """Every top-level window created since MARK (after everything so far is recorded), but the
    hidden "Default IME" window that the system gives each thread with its first window."""
    driver.sync_events()
    return [(e["class"], e["caption_now"] or e["caption"]) for e in driver.events(mark, event="create")
            if e["class"] != "IME"]


def read_log(env, path: str) -> list:
    """The log's lines without their time stamps (continued lines joined to theirs)."""
    lines = []
    for line in env.to_unix(path).read_bytes().decode("cp1252").split("\r\n"):
        if not line:
            continue
        if line.startswith("         "):
            lines[-1] += "\n" + line.strip()
        else:
            assert re.match(r"\d\d:\d\d:\d\d ", line), line
            lines.append(line[9:])
    return lines


def product_files_exact(env, dist, dest: str):
    """The product's files in DEST with the packed bytes (the help file in the help folder)."""
    installed = dest_files(env, dest)
    assert installed.pop(MAIN_EXE) == dist.main_exe
    assert installed.pop("INSTALL.REC").startswith(b"Glyphwork install record")
    for name, data in dist.entries().items():
        if name.upper().endswith(".HLP"):
            assert (help_dir(env) / name).read_bytes() == data
        else:
            assert installed.pop(name) == data, name
    assert installed == {}, "nothing else is written"


def test_verysilent_installs_with_no_window_and_logs_every_step(wine_env, driver, small_dist):
    dest = "C:\\UNATTENDED\\Very Silent"  # upper-cased as the page's box would hold it
    written = "C:\\UNATTENDED\\VERY SILENT"
    fresh_parent(wine_env, written)
    log = "C:\\unattended\\verysilent.log"
    proc, mark = run_setup(wine_env, driver, small_dist.setup, "/VERYSILENT", f"/DIR={dest}", f"/LOG={log}",
                           "/norestart")
    assert driver.wait_exit(proc, timeout=120) == 0
    assert created_windows(driver, mark) == [], "no window at all, not even for a moment"

    product_files_exact(wine_env, small_dist, written)
    programs = programs_path(driver)
    shortcut = programs + "\\Glyphwork.LNK"
    assert driver.read_shortcut(shortcut)["target"].upper() == written + "\\" + MAIN_EXE.upper()
    assert driver.reg_get("HKLM", ENTRY_KEY, "UnInstallString") == written + "\\UnInstal.Exe"

    lines = read_log(wine_env, log)
    text = "\n".join(lines)
    assert re.search(r'^Command line: .*/VERYSILENT "/DIR=C:\\UNATTENDED\\Very Silent" /LOG=', text, re.M), text
    assert "Mode: very silent (/VERYSILENT): no window" in lines
    assert f"Destination folder {written} (from /DIR)" in lines
    assert "Licence agreement: accepted by the administrator who started the unattended installation" in lines
    assert (f"Catalogue read: {len(small_dist.entries())} files besides the main executable, "
            f"{len(small_dist.main_exe) + sum(map(len, small_dist.entries().values()))} bytes decoded, "
            "checksum block present, with SHA-256 digests") in lines
    for n in range(1, len(small_dist.volumes) + 1):
        data = small_dist.volume(n).read_bytes()
        volume = f"{small_dist.folder}\\Glyphwor.{n:03d}"
        assert (f"Volume {n} read: {volume}, {len(data)} bytes, SHA-256 {hashlib.sha256(data).hexdigest()}, "
                "matches the checksum block") in lines
    assert any(line.startswith("Archive decoded: ") and line.endswith("SHA-256 matches the checksum block")
               for line in lines)
    for name, data in small_dist.entries().items():
        folder = "C:\\windows\\Help" if name.upper().endswith(".HLP") else written
        assert f"File written: {folder}\\{name} ({len(data)} bytes)".lower() in text.lower(), name
    assert f"File written: {written}\\{MAIN_EXE} ({len(small_dist.main_exe)} bytes)" in lines
    assert f"Shortcut: {shortcut} -> {written}\\{MAIN_EXE}" in lines
    assert f"Install record: {written}\\INSTALL.REC" in lines
    assert 'Registry value: DisplayName = "Glyphwork"' in lines
    assert f'Registry value: UnInstallString = "{written}\\UnInstal.Exe"' in lines
    assert lines[-2:] == ["Result: installed", "Exit code: 0"]
    # In the order of the work.
    order = [next(i for i, line in enumerate(lines) if line.startswith(p)) for p in
             ["Command line", "Destination folder ", "Catalogue read", "Volume 1 read", "Archive decoded",
              "File written", "Shortcut", "Registry value", "Result"]]
    assert order == sorted(order)


def test_silent_shows_the_backdrop_and_the_two_stages_and_asks_nothing(wine_env, driver, small_dist):
    written = "C:\\UNATTENDED\\SILENT"
    fresh_parent(wine_env, written)
    proc, mark = run_setup(wine_env, driver, small_dist.setup, "/silent", f"/dir={written}",
                           "/GROUP=Silent Glyphs")
    assert driver.wait_exit(proc, timeout=120) == 0
    created = created_windows(driver, mark)
    # The backdrop and one dialog per stage; no page, no question, no completion box, no product.
    assert sorted(c for c, _ in created) == ["#32770", "#32770", "TBSetUp"], created
    product_files_exact(wine_env, small_dist, written)
    programs = programs_path(driver)
    assert driver.read_shortcut(programs + "\\Silent Glyphs.LNK")["target"].upper() == written + "\\" + MAIN_EXE.upper()
    assert MAIN_EXE.lower() not in {p["exe"].lower() for p in driver.processes()}, "the product is never started"


def test_noicons_makes_no_shortcut(wine_env, driver, small_dist):
    written = "C:\\UNATTENDED\\NOICONS"
    fresh_parent(wine_env, written)
    programs = programs_path(driver)
    link = wine_env.to_unix(programs) / "No Icons Here.LNK"
    log = "C:\\unattended\\noicons.log"
    proc, _ = run_setup(wine_env, driver, small_dist.setup, "/VERYSILENT", "/NOICONS", "/GROUP=No Icons Here",
                        f"/DIR={written}", f"/LOG={log}")
    assert driver.wait_exit(proc, timeout=120) == 0
    product_files_exact(wine_env, small_dist, written)
    assert not link.exists()
    assert "Shortcut: none (/NOICONS)" in read_log(wine_env, log)


def test_unknown_switch_exit_code_1_with_a_message_naming_it(wine_env, driver, small_dist):
    proc, _ = run_setup(wine_env, driver, small_dist.setup, "/SILENT", "/BOGUS", "/DIR=", "/Log")
    box = driver.answer_message_box(caption=SETUP_CAPTION, button=IDOK, timeout=30)
    assert box.text.startswith("Unknown command-line switch: /BOGUS /DIR= /Log")
    assert driver.wait_exit(proc) == 1


def test_unknown_switch_without_message_boxes_goes_to_the_log(wine_env, driver, small_dist):
    log = "C:\\unattended\\unknown.log"
    proc, mark = run_setup(wine_env, driver, small_dist.setup, "/VERYSILENT", f"/LOG={log}", "/X=1")
    assert driver.wait_exit(proc) == 1
    assert created_windows(driver, mark) == []
    lines = read_log(wine_env, log)
    assert "Unknown command-line switch: /X=1\nSetup /? lists the switches." in lines
    assert lines[-1] == "Exit code: 1"


def test_a_shortcut_name_with_a_folder_in_it_is_refused(wine_env, driver, small_dist):
    log = "C:\\unattended\\group.log"
    proc, mark = run_setup(wine_env, driver, small_dist.setup, "/VERYSILENT", "/GROUP=..\\..\\Elsewhere",
                           f"/LOG={log}")
    assert driver.wait_exit(proc) == 1
    assert created_windows(driver, mark) == []
    lines = read_log(wine_env, log)
    assert lines[-2].startswith("The shortcut name ..\\..\\Elsewhere of /GROUP cannot be used: it holds a character")
    assert lines[-1] == "Exit code: 1"


def test_a_missing_stage_template_is_exit_code_1_before_anything_is_shown(wine_env, driver):
    """Without switches this build aborts after the licence page (exit code 0, see the spine tests);
    a run with switches finds out before it starts."""
    folder = wine_env.to_unix("C:\\unattended\\noiprogress")
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "Setup.exe").write_bytes(find_win_program("Setup-NoIPROGRESS.exe").read_bytes())
    log = "C:\\unattended\\noiprogress.log"
    proc, mark = run_setup(wine_env, driver, "C:\\unattended\\noiprogress\\Setup.exe", "/SILENT",
                           "/SUPPRESSMSGBOXES", f"/LOG={log}")
    assert driver.wait_exit(proc) == 1
    assert created_windows(driver, mark) == []
    lines = read_log(wine_env, log)
    assert lines[-2:] == ['Setup cannot start: its dialog template "IProgress" is missing.', "Exit code: 1"]


def test_help_lists_the_switches_and_installs_nothing(wine_env, driver, small_dist):
    for switch in ["/?", "/HELP"]:
        proc, _ = run_setup(wine_env, driver, small_dist.setup, switch)
        box = driver.answer_message_box(caption=SETUP_CAPTION, button=IDOK, timeout=30)
        for word in ["/SILENT", "/VERYSILENT", "/SUPPRESSMSGBOXES", '/DIR="folder"', '/GROUP="name"', "/NOICONS",
                     '/LOG="file"', "/NORESTART", "Exit codes: 0 installed"]:
            assert word in box.text, word
        assert driver.wait_exit(proc) == 0
        assert driver.find_windows(class_="TBSetUp") == []


@pytest.mark.parametrize("entry, why", [
    ("RELATIVE\\FOLDER", "it must begin with a drive letter and a colon"),
    ("C:RELATIVE", "it must begin with a drive letter and a colon"),
    ("C:\\UNATTENDED\\A FILE\\DEEPER", "it neither exists nor can be created"),
    ("C:\\" + "X" * 260, "it is 263 characters long; at most 239"),
], ids=["relative", "drive-relative", "a-file-in-its-way", "too-long"])
def test_an_unacceptable_dir_is_exit_code_3_before_anything_is_written(wine_env, driver, small_dist, entry, why):
    log = "C:\\unattended\\baddir.log"
    # A file where a level of the folder would be: the missing levels are made, but not over a file.
    wine_env.to_unix("C:\\UNATTENDED").mkdir(parents=True, exist_ok=True)
    wine_env.to_unix("C:\\UNATTENDED\\A FILE").write_bytes(b"a file of the user's")
    proc, mark = run_setup(wine_env, driver, small_dist.setup, "/VERYSILENT", f"/DIR={entry}", f"/LOG={log}")
    assert driver.wait_exit(proc) == 3
    assert created_windows(driver, mark) == []
    lines = read_log(wine_env, log)
    error = next(line for line in lines if line.startswith("Error: "))
    assert f"The destination folder {entry} cannot be used: {why}" in error
    assert lines[-2:] == ["Result: not installed; nothing was written", "Exit code: 3"]
    assert wine_env.to_unix("C:\\UNATTENDED\\A FILE").read_bytes() == b"a file of the user's"


def test_a_running_product_is_exit_code_7_instead_of_the_retry_question(wine_env, driver):
    program = find_win_program("testapp.exe").read_bytes()
    dist = pack(wine_env, "C:\\unattended\\dist-running", contents={"MAIN.EXE": program, "README": b"new"},
                disk_size=60000)
    written = "C:\\UNATTENDED\\RUNNING"
    folder = fresh_parent(wine_env, written)
    folder.mkdir()
    (folder / MAIN_EXE).write_bytes(program)
    (folder / "README").write_bytes(b"earlier")
    before = dest_files(wine_env, written)
    window = start_test_program(wine_env, driver, written + "\\" + MAIN_EXE)
    try:
        log = "C:\\unattended\\running.log"
        proc, _ = run_setup(wine_env, driver, dist.setup, "/VERYSILENT", f"/DIR={written}", f"/LOG={log}")
        assert driver.wait_exit(proc, timeout=60) == 7
        lines = read_log(wine_env, log)
        error = next(line for line in lines if line.startswith("Error: "))
        assert f"{written}\\{MAIN_EXE} is in use by another program." in error
        assert lines[-1] == "Exit code: 7"
        assert dest_files(wine_env, written) == before
    finally:
        end_test_program(driver, window)


def test_a_missing_disk_ends_a_silent_run_with_exit_code_4_and_takes_it_back(wine_env, driver):
    dist = pack(wine_env, "C:\\unattended\\dist-missing")
    assert len(dist.volumes) >= 2
    dist.volume(2).unlink()
    written = "C:\\UNATTENDED\\MISSING"
    fresh_parent(wine_env, written)
    log = "C:\\unattended\\missing.log"
    proc, mark = run_setup(wine_env, driver, dist.setup, "/SILENT", "/SUPPRESSMSGBOXES", f"/DIR={written}",
                           f"/LOG={log}")
    assert driver.wait_exit(proc, timeout=60) == 4
    # The backdrop and the assembly stage; no disk question, no error box.
    assert sorted(c for c, _ in created_windows(driver, mark)) == ["#32770", "TBSetUp"]
    assert dest_files(wine_env, written) == {}, "the archive begun is taken back"
    lines = read_log(wine_env, log)
    assert any(line.startswith("Volume 1 read: ") for line in lines)
    error = next(line for line in lines if line.startswith("Error: "))
    assert f"The next disk is missing: {dist.folder}\\Glyphwor.002 is not there" in error
    assert lines[-2:] == ["Result: not installed; what this run had written was taken back", "Exit code: 4"]


def test_a_damaged_volume_is_exit_code_4_after_its_error_message(wine_env, driver):
    dist = pack(wine_env, "C:\\unattended\\dist-damaged")
    data = bytearray(dist.volume(2).read_bytes())
    data[len(data) // 2] ^= 0x10
    dist.volume(2).write_bytes(bytes(data))
    written = "C:\\UNATTENDED\\DAMAGED"
    fresh_parent(wine_env, written)
    proc, _ = run_setup(wine_env, driver, dist.setup, "/SILENT", f"/DIR={written}")
    # /SILENT without /SUPPRESSMSGBOXES still shows an error (it asks nothing).
    box = driver.answer_message_box(caption="Application Error", button=IDOK, timeout=60)
    assert "The file Glyphwor.002 is damaged or belongs to another distribution." in box.text
    assert driver.wait_exit(proc) == 4
    assert dest_files(wine_env, written) == {}


# Where each stage is held (the assembly at its second block read, the extraction at a read of
# the archive once a block is written), and an earlier installation's files that the stage's
# cancel must leave as they were (the extraction's main executable must start empty to be held
# after its first block).
CANCEL_STAGES = {
    "assembly": (lambda dist, folder: in_assembly(dist),
                 {MAIN_EXE: b"an earlier installation's program", "GLYPHS.DAT": b"earlier glyphs"}),
    "extraction": (lambda dist, folder: in_extraction(folder),
                   {"GLYPHS.DAT": b"earlier glyphs", "README": b"the user's notes"}),
}


@pytest.mark.parametrize("stage", sorted(CANCEL_STAGES))
def test_cancel_during_a_silent_stage_is_exit_code_5_without_a_question(wine_env, driver, stage):
    dist = pack(wine_env, f"C:\\unattended\\dist-slow-{stage}", sizes=SLOW_PRODUCT, disk_size=400000)
    written = f"C:\\UNATTENDED\\CANCELLED-{stage.upper()}"
    folder = fresh_parent(wine_env, written)
    folder.mkdir()
    where, earlier = CANCEL_STAGES[stage]
    for name, data in earlier.items():
        (folder / name).write_bytes(data)
    log = f"C:\\unattended\\cancel-{stage}.log"
    with ReadHold(dist.unix, folder) as reads:
        # Held early, the stage has most of its work before it.
        hold = reads.hold_at(where(dist, folder), f"the {stage} under way")
        proc, mark = run_setup(wine_env, driver, dist.setup, "/SILENT", f"/DIR={written}", f"/LOG={log}")
        with hold.wait(alive=proc):
            driver.click(stage_dialog(driver)["hwnd"], IDCANCEL)
    # The abort notice is shown (no /SUPPRESSMSGBOXES), after the installation was taken back.
    assert expect_abort(driver, proc) == 5
    created = [c for c, _ in created_windows(driver, mark)]
    stages = 1 if stage == "assembly" else 2
    assert created.count("#32770") == stages + 1, "the stages and the abort notice; no Cancel question"
    assert dest_files(wine_env, written) == earlier
    lines = read_log(wine_env, log)
    if stage == "assembly":
        assert any(re.match(r"Volume 1 .*: cancelled after \d+ bytes", line) for line in lines), lines
    else:
        assert any(line.startswith("Volume 1 read: ") for line in lines)
        assert not any(line.startswith("Archive decoded") for line in lines)
    assert lines[-2:] == ["Result: cancelled during the installation; what this run had written was taken back",
                          "Exit code: 5"]


def test_switches_give_exit_code_2_for_a_cancel_on_the_first_page(wine_env, driver, small_dist):
    """With any argument the unattended exit codes apply to the interactive pages too; without
    arguments the same cancel ends with 0, as the spine tests show."""
    log = "C:\\unattended\\wizard.log"
    proc = wine_env.run(small_dist.setup, [f"/LOG={log}", "/DIR=C:\\UNATTENDED\\PROPOSED"])
    page = driver.wait_window(caption=MAIN_CAPTION, class_="#32770", timeout=30)
    assert driver.text(page["hwnd"], id=DESTINATION_EDIT) == "C:\\UNATTENDED\\PROPOSED", "/DIR is proposed on the page"
    driver.click(page["hwnd"], IDCANCEL)
    driver.answer_message_box(caption=CANCEL_CAPTION, button=IDYES)
    assert expect_abort(driver, proc) == 2
    lines = read_log(wine_env, log)
    assert lines[-2:] == ["Result: cancelled before the installation began; nothing was written", "Exit code: 2"]


def test_switches_with_the_pages_propose_their_values_and_end_with_exit_code_0(wine_env, driver, small_dist):
    written = "C:\\UNATTENDED\\WIZARD"
    fresh_parent(wine_env, written)
    log = "C:\\unattended\\wizard-done.log"
    proc = wine_env.run(small_dist.setup, [f"/DIR={written}", "/GROUP=From The Switch", f"/LOG={log}"])
    page = driver.wait_window(caption=MAIN_CAPTION, class_="#32770", timeout=30)
    assert driver.text(page["hwnd"], id=DESTINATION_EDIT) == written
    driver.click(page["hwnd"], IDOK)
    accept_licence(driver)
    group = driver.wait_window(caption=GROUP_CAPTION, class_="#32770", timeout=120)
    assert driver.text(group["hwnd"], id=NAME_EDIT) == "From The Switch"
    driver.click(group["hwnd"], IDOK)
    answer_completion(driver, proc)  # No: nothing started
    product_files_exact(wine_env, small_dist, written)
    programs = programs_path(driver)
    assert wine_env.to_unix(programs + "\\From The Switch.LNK").exists()
    lines = read_log(wine_env, log)
    assert "Mode: interactive: the pages ask as without switches" in lines
    assert f"Destination folder: {written}" in lines
    assert lines[-2:] == ["Result: installed", "Exit code: 0"]
