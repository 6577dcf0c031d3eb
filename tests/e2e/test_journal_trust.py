"""The journal's folder and what is in it are hostile input: the setup program and the uninstaller
run as administrator, and an ordinary user may have made the folder, planted a journal and kept
copies in it, made it a link, or bad luck may have damaged it. Each case plants its journal where
the next start finds it and checks that nothing outside the product is touched, that a damaged or
foreign journal is kept as it is with exit code 1, and that the log says why.
"""
import os
import shutil
from pathlib import Path

import pytest

from harness import find_win_program
from harness.paths import platform
from journal_file import (COMMITTED, CURRENT_USER, DESTINATION, FILE_REMOVED, INSTALLATION, LOCAL_MACHINE, REG_SZ,
                          REMOVAL, VALUE_SET, Entry, Value, begun, encode_entry, journal, slot, slot_offset, written)
from steps import MAIN_CAPTION, pack, start_setup
from test_unattended import read_log

FOLDER = "C:\\ProgramData\\Glyphwork Setup"
# The release build runs under emulation, four times slower: one case of each kind there.
RELEASE_BUILD = platform().bits == 32


not_on_release = pytest.mark.skipif(RELEASE_BUILD, reason="the test command's time: the 64-bit build runs it, and "
                                                            "the release build runs a case of each kind")


def cases(table, on_release):
    """The cases of TABLE to run: all of them, or on the release build only those named."""
    return [name for name in table if not RELEASE_BUILD or name in on_release]
LOG = "C:\\trust\\setup.log"
DEST = "C:\\TRUST\\DEST"
RUN_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Run"
RUN_ONCE_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce"
SYSTEM_DLL = "C:\\windows\\system32\\victim1.dll"
PAYLOAD = b"MZ the user's planted bytes\r\n" * 40
TAKEN_BACK = "Recovery: An installation of Glyphwork was interrupted; everything it had changed has been put back as it was before."


GUIDE = Path(__file__).resolve().parents[2] / "docs" / "deployment.md"


def documented(line: str):
    """The log line as docs/deployment.md quotes it: the guide shows what a real run writes."""
    assert line in GUIDE.read_text(encoding="utf-8").splitlines(), f"docs/deployment.md no longer quotes: {line}"


def journal_folder(env):
    return env.to_unix(FOLDER)


def clear_journal_folder(env):
    """No journal folder, no folder moved aside, as on a machine that never ran Setup."""
    folder = journal_folder(env)
    for path in list(folder.parent.glob(folder.name + "*")):
        if path.is_symlink() or path.is_file():
            path.unlink()
        else:
            shutil.rmtree(path)


def plant(env, data: bytes, copies: dict = None):
    """A journal folder as the administrators' own would be (no one else may write it), holding
    DATA as the journal and the given kept copies."""
    clear_journal_folder(env)
    folder = journal_folder(env)
    folder.mkdir(parents=True)
    os.chmod(folder, 0o750)
    (folder / "Journal.dat").write_bytes(data)
    for name, content in (copies or {}).items():
        (folder / name).write_bytes(content)


def kept(env) -> dict:
    folder = journal_folder(env)
    if not folder.is_dir():
        return {}
    return {p.name: p.read_bytes() if p.is_file() else "folder" for p in folder.iterdir() if p.name != "Run.lock"}


def start(env, driver, program, *args, timeout: float = 120) -> int:
    proc = env.run(program, args)
    return driver.wait_exit(proc, timeout=timeout)


def recover(env, driver, program=None) -> tuple:
    """Setup started for an installation: it puts right (or refuses) what it finds first. Its exit
    code and the log's recovery lines."""
    setup = program or find_win_program("Setup.exe")
    log = env.to_unix(LOG)
    log.parent.mkdir(parents=True, exist_ok=True)
    if log.exists():
        log.unlink()
    code = start(env, driver, setup, "/VERYSILENT", "/SUPPRESSMSGBOXES", f"/DIR={DEST}", f"/LOG={LOG}")
    lines = read_log(env, LOG)
    return code, [line for line in lines if line.startswith(("Recovery: ", "Journal folder: ", "Setup cannot start"))]


@pytest.fixture
def victims(wine_env, driver):
    """What an attacker wants changed: a system file, a system DLL (read-only), two autostart values.
    Gives what of them differs afterwards."""
    dll = wine_env.to_unix(SYSTEM_DLL)
    if dll.exists():
        os.chmod(dll, 0o644)
    dll.write_bytes(b"MZ the system's own library\r\n" * 40)
    os.chmod(dll, 0o444)
    for key in (RUN_KEY, RUN_ONCE_KEY):
        driver.reg_delete_value("HKLM", key, "evil")
    files = [wine_env.to_unix(p) for p in ("C:\\windows\\system.ini", "C:\\windows\\win.ini", SYSTEM_DLL)]
    before = {str(p): p.read_bytes() for p in files}
    public = wine_env.to_unix("C:\\users\\Public\\payload.bin")
    public.parent.mkdir(parents=True, exist_ok=True)
    public.write_bytes(PAYLOAD)

    def changed() -> list:
        now = {str(p): p.read_bytes() if p.exists() else None for p in files}
        values = [key for key in (RUN_KEY, RUN_ONCE_KEY) if driver.reg_get("HKLM", key, "evil") is not None]
        return [p for p in files if now[str(p)] != before[str(p)]] + values + \
            ([] if public.read_bytes() == PAYLOAD else [str(public)])

    yield changed
    clear_journal_folder(wine_env)


def value(name_key: str, data: str, root=LOCAL_MACHINE) -> Entry:
    return Entry(VALUE_SET, path=name_key, name="evil", root=root, new=Value(True, REG_SZ, data.encode() + b"\0"))


# Journals an ordinary user writes by hand, each planted in a folder only administrators could
# have written (so nothing but the checks of the entries stands in the way).
HOSTILE = {
    "a system file 'written' by the run (deleted on the way back)": (
        [[begun(), Entry(DESTINATION, path=DEST), written("C:\\windows\\system.ini")]], {}),
    "a system DLL 'overwritten' from a planted copy": (
        [[begun(), Entry(DESTINATION, path=DEST), written(SYSTEM_DLL, "gws1.tmp", len(PAYLOAD))]],
        {"gws1.tmp": PAYLOAD}),
    "a kept copy named with ..": (
        [[begun(), Entry(DESTINATION, path="C:\\windows\\system32"),
          written(SYSTEM_DLL, "..\\..\\users\\Public\\payload.bin", len(PAYLOAD))]], {}),
    "an autostart value set once the run is 'finished'": (
        [[begun(), value(RUN_KEY, "C:\\users\\Public\\payload.bin"), Entry(COMMITTED)]], {}),
    "a destination that is the system folder": (
        [[begun(), Entry(DESTINATION, path="C:\\windows\\..\\windows\\system32"), written(SYSTEM_DLL)]], {}),
}


@pytest.mark.parametrize("case", cases(HOSTILE, ["a system DLL 'overwritten' from a planted copy"]))
def test_a_journal_that_reaches_outside_the_product_is_not_obeyed(wine_env, driver, victims, case):
    batches, copies = HOSTILE[case]
    plant(wine_env, journal(*batches), copies)
    planted = kept(wine_env)
    code, said = recover(wine_env, driver)
    assert code == 1, said
    assert len(said) == 1 and said[0].startswith(
        f"Recovery: The journal {FOLDER}\\Journal.dat is not one this program can obey: it has an entry"), said
    assert said[0].endswith("Neither Setup nor the uninstaller of Glyphwork can run until an administrator has dealt "
                            "with it (see the deployment guide)."), said
    assert victims() == []
    assert kept(wine_env) == planted, "the journal and its copies are kept as they are"
    assert not wine_env.to_unix(DEST).exists(), "nothing was installed over it"


def test_a_removal_journal_planted_for_the_uninstaller_is_not_obeyed(wine_env, driver, victims):
    plant(wine_env, journal([begun(REMOVAL), Entry(DESTINATION, path=DEST),
                             Entry(FILE_REMOVED, path="C:\\windows\\win.ini"),
                             value(RUN_ONCE_KEY, "C:\\users\\Public\\payload.bin"), Entry(COMMITTED)]))
    planted = kept(wine_env)
    # Any copy of the uninstaller puts a stopped run right before it looks at its own installation.
    assert start(wine_env, driver, find_win_program("UnInstal.Exe"), "/VERYSILENT") == 1
    assert victims() == []
    assert kept(wine_env) == planted


# A journal a genuine update writes: six files of the destination replaced, their earlier bytes
# kept; the files hold the new bytes now.
NAMES = ["MAIN.EXE", "GLYPHS.DAT", "FONTS.LIB", "README", "NOTES.TXT", "UnInstal.Exe"]
EARLIER = {name: f"earlier {name}\r\n".encode() * (20 + i) for i, name in enumerate(NAMES)}
NEWER = {name: f"newer {name}\r\n".encode() * (30 + i) for i, name in enumerate(NAMES)}


def update_journal() -> tuple:
    first = [begun(), Entry(DESTINATION, path=DEST)]
    files = [written(f"{DEST}\\{name}", f"gws{i + 1:X}.tmp", len(EARLIER[name])) for i, name in enumerate(NAMES)]
    copies = {f"gws{i + 1:X}.tmp": EARLIER[name] for i, name in enumerate(NAMES)}
    return journal(first, files[:1], files[1:]), copies


def put_newer_files(env):
    dest = env.to_unix(DEST)
    dest.mkdir(parents=True, exist_ok=True)
    for name in NAMES:
        (dest / name).write_bytes(NEWER[name])


def dest_now(env) -> dict:
    return {p.name: p.read_bytes() for p in env.to_unix(DEST).iterdir()}


def flip(data: bytes, at: int) -> bytes:
    return data[:at] + bytes([data[at] ^ 0x10]) + data[at + 1:]


def damaged_cases() -> dict:
    data, copies = update_journal()
    second_entry = 32 + len(encode_entry(begun()))
    return {
        "cut to 0 bytes": (b"", copies),
        "cut to 5 bytes": (data[:5], copies),
        "cut to 8 bytes": (data[:8], copies),
        "cut in the middle": (data[:len(data) // 2], copies),
        "its magic changed": (b"GWJRNL01" + data[8:], copies),
        "a byte flipped early": (flip(data, second_entry + 20), copies),
        "a byte flipped late": (flip(data, len(data) - 10), copies),
        "a kept copy missing": (data, {k: v for k, v in copies.items() if k != "gws3.tmp"}),
        "a kept copy of the wrong size": (data, {**copies, "gws3.tmp": copies["gws3.tmp"] + b"x"}),
        "no acknowledgement": (data[:slot_offset(0)] + bytes(24) + data[32:], copies),
    }


def test_a_genuine_journal_is_taken_back(wine_env, driver):
    """The journal as the setup program writes it is obeyed: the earlier bytes come back."""
    put_newer_files(wine_env)
    data, copies = update_journal()
    plant(wine_env, data, copies)
    code, said = recover(wine_env, driver)
    assert said == [TAKEN_BACK]
    assert code == 4, "the recovery done, the run goes on (and fails here: this Setup has no distribution)"
    assert dest_now(wine_env) == EARLIER
    assert kept(wine_env) == {}


@pytest.mark.parametrize("case", cases(damaged_cases(), ["a byte flipped early", "cut in the middle"]))
def test_a_damaged_journal_is_kept_and_nothing_changes(wine_env, driver, case):
    data, copies = damaged_cases()[case]
    put_newer_files(wine_env)
    plant(wine_env, data, copies)
    planted = kept(wine_env)
    code, said = recover(wine_env, driver)
    assert code == 1, said
    assert len(said) == 1 and said[0].startswith(f"Recovery: The journal {FOLDER}\\Journal.dat is "), said
    assert ("is damaged: it " in said[0]) or ("names the kept copy" in said[0]), said
    assert f"it is kept as it is in {FOLDER}." in said[0], said
    assert dest_now(wine_env) == NEWER, "nothing was acted on in part"
    assert kept(wine_env) == planted, "every kept copy stays"
    if case == "cut in the middle":  # the line docs/deployment.md shows
        documented(said[0])
        assert said == [f"Recovery: The journal {FOLDER}\\Journal.dat is damaged: it is 371 bytes long, but 743 bytes "
                        f"of it were acknowledged. Nothing of it has been acted on, and it is kept as it is in {FOLDER}. "
                        "Neither Setup nor the uninstaller of Glyphwork can run until an administrator has dealt with "
                        "it (see the deployment guide)."], said


@not_on_release
def test_a_journal_that_cannot_be_read_is_kept_and_nothing_changes(wine_env, driver):
    put_newer_files(wine_env)
    data, copies = update_journal()
    plant(wine_env, data, copies)
    (journal_folder(wine_env) / "Journal.dat").unlink()
    (journal_folder(wine_env) / "Journal.dat").mkdir()
    code, said = recover(wine_env, driver)
    assert code == 1
    assert said[0].startswith(f"Recovery: The journal {FOLDER}\\Journal.dat cannot be read ("), said
    assert dest_now(wine_env) == NEWER and kept(wine_env) == {**copies, "Journal.dat": "folder"}


@not_on_release
def test_a_crash_inside_the_last_batch_is_a_stop_not_damage(wine_env, driver):
    """The last batch written but never acknowledged (none of its changes began): ignored, and the
    acknowledged part taken back."""
    put_newer_files(wine_env)
    data, copies = update_journal()
    # The third batch (five files) unacknowledged: its slot holds the first batch's again.
    unacknowledged = bytearray(data)
    unacknowledged[slot_offset(3):slot_offset(3) + 12] = slot(1, 32 + len(encode_entry(begun())) +
                                                              len(encode_entry(Entry(DESTINATION, path=DEST))))
    plant(wine_env, bytes(unacknowledged[:-7]), copies)
    code, said = recover(wine_env, driver)
    assert said == [TAKEN_BACK], said
    # Acknowledged: the second batch (MAIN.EXE); the rest was never begun, so it keeps its bytes.
    assert dest_now(wine_env) == {**NEWER, "MAIN.EXE": EARLIER["MAIN.EXE"]}
    assert kept(wine_env) == {}


def insecure(env, how: str):
    folder = journal_folder(env)
    if how == "writable by everyone":
        os.chmod(folder, 0o777)
    elif how == "owned by another user":
        os.chown(folder, 65534, 65534)


@pytest.mark.parametrize("how", cases(["writable by everyone", "owned by another user"], ["writable by everyone"]))
def test_a_folder_others_could_write_is_moved_aside_unread(wine_env, driver, how):
    """A journal that would be obeyed in the administrators' folder (it takes back an update) is not
    even read when others could have written it."""
    put_newer_files(wine_env)
    data, copies = update_journal()
    plant(wine_env, data, copies)
    planted = kept(wine_env)
    insecure(wine_env, how)
    code, said = recover(wine_env, driver)
    why = "lets S-1-1-0 write in it" if how == "writable by everyone" else "is owned by "
    if how == "writable by everyone":
        documented(said[0])
    assert len(said) == 1 and said[0].startswith(f"Journal folder: The folder {FOLDER} {why}"), said
    assert said[0].endswith(f"it was moved to {FOLDER} (untrusted 1), and nothing in it was read. A new one has "
                            "been made."), said
    assert code == 4, "it goes on to the installation (which fails here: this Setup has no distribution)"
    assert dest_now(wine_env) == NEWER
    aside = journal_folder(wine_env).parent / (journal_folder(wine_env).name + " (untrusted 1)")
    assert {p.name: p.read_bytes() for p in aside.iterdir()} == planted


@not_on_release
def test_a_folder_that_is_a_link_is_never_followed(wine_env, driver, tmp_path):
    """The link is not the administrators' folder: nothing behind it is read, moved or deleted. (On
    Windows the link itself is removed; Wine removes no link, so Setup refuses to start.)"""
    put_newer_files(wine_env)
    data, copies = update_journal()
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    for name, content in {**copies, "Journal.dat": data, "precious.txt": b"the user's own\r\n"}.items():
        (elsewhere / name).write_bytes(content)
    before = {p.name: p.read_bytes() for p in elsewhere.iterdir()}
    clear_journal_folder(wine_env)
    journal_folder(wine_env).symlink_to(elsewhere)
    code, said = recover(wine_env, driver)
    assert {p.name: p.read_bytes() for p in elsewhere.iterdir()} == before
    assert dest_now(wine_env) == NEWER
    if journal_folder(wine_env).is_symlink():
        assert code == 1
        assert said == [f"Setup cannot start: The folder {FOLDER} is a link to another place, and the link cannot be "
                        "removed (in use by another program or write-protected)."], said
    else:
        assert said[0].startswith(f"Journal folder: The folder {FOLDER} is a link to another place; the link was "
                                  "removed"), said


@not_on_release
def test_a_file_that_cannot_be_put_back_is_named_and_the_next_start_finishes(wine_env, driver):
    from steps import end_test_program, start_test_program
    program = find_win_program("testapp.exe").read_bytes()
    dest = wine_env.to_unix(DEST)
    put_newer_files(wine_env)
    (dest / "TOOL.EXE").write_bytes(program)
    data, copies = update_journal()
    # One more file the run "created": a program that now runs.
    data = journal(*[[begun(), Entry(DESTINATION, path=DEST)]],
                   [written(f"{DEST}\\{name}", f"gws{i + 1:X}.tmp", len(EARLIER[name])) for i, name in enumerate(NAMES)],
                   [written(f"{DEST}\\TOOL.EXE")])
    plant(wine_env, data, copies)
    window = start_test_program(wine_env, driver, f"{DEST}\\TOOL.EXE")
    try:
        code, said = recover(wine_env, driver)
        assert code == 1
        documented(said[0])
        assert said == [f"Recovery: An installation of Glyphwork was interrupted, and not everything it had changed "
                        f"can be put back now: {DEST}\\TOOL.EXE (in use by another program or write-protected). "
                        "Close the program that uses it and start Setup again; the journal is kept until then."], said
        assert "Journal.dat" in kept(wine_env)
    finally:
        end_test_program(driver, window)
    code, said = recover(wine_env, driver)
    assert said == [TAKEN_BACK]
    assert dest_now(wine_env) == EARLIER and kept(wine_env) == {}


def test_a_file_where_the_folder_goes_is_moved_aside_and_the_installation_goes_on(wine_env, driver):
    dist = pack(wine_env, "C:\\trust\\dist")
    driver.reg_delete_tree("HKCU", "Software\\Tallowbeck")
    clear_journal_folder(wine_env)
    journal_folder(wine_env).write_bytes(b"not a folder")
    code, said = recover(wine_env, driver, dist.setup)
    assert code == 0, read_log(wine_env, LOG)
    assert said == [f"Journal folder: The folder {FOLDER} is a file, not a folder; it was moved to {FOLDER} "
                    "(untrusted 1), and nothing in it was read. A new one has been made."]
    assert (journal_folder(wine_env).parent / (journal_folder(wine_env).name + " (untrusted 1)")).read_bytes() == \
        b"not a folder"
    assert kept(wine_env) == {}


@not_on_release
def test_setup_stopped_at_its_first_page_is_put_right_without_a_word(fresh_env, transcript):
    """On a first installation the page makes the maker's key (journalled): a Setup killed there
    changed nothing else, and the next start removes the key without telling anybody."""
    import signal
    drv = fresh_env.driver(transcript)
    assert drv.reg_list("HKCU", "Software\\Tallowbeck") is None
    proc, page = start_setup(fresh_env, drv)
    assert page["caption"] == MAIN_CAPTION
    assert drv.reg_list("HKCU", "Software\\Tallowbeck") is not None
    for pid in fresh_env.prefix.processes():
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    proc.popen.wait(30)
    fresh_env.prefix.wait_gone()
    drv.close(quiet=True)
    drv = fresh_env.driver(transcript)
    code, said = recover(fresh_env, drv)
    assert said == [], said
    # The key is gone again (this Setup, without a distribution, took its own run back as well).
    assert drv.reg_list("HKCU", "Software\\Tallowbeck") is None, "\n".join(read_log(fresh_env, LOG))
    assert kept(fresh_env) == {}


@not_on_release
def test_a_full_drive_under_the_journal_names_the_copy_that_could_not_be_written(wine_env, driver):
    """The journal's folder on a drive of 64 KiB (the common application data is one: Wine reads a
    mount point as a link, so the folder itself cannot be): the copy of a 200 KB file it is about to
    replace does not fit. The report names that copy (not the product's file), and nothing is
    changed."""
    import random
    import subprocess
    from steps import MAIN_EXE, forget_installation
    dist = pack(wine_env, "C:\\trust\\full", contents={"MAIN.EXE": bytes(1000), "UnInstal.Exe": bytes(500)},
                disk_size=1457664, variant="Setup-Disks1.exe")
    dest = wine_env.to_unix("C:\\TRUST\\FULL")
    dest.mkdir(parents=True, exist_ok=True)
    earlier = random.Random(9).randbytes(200000)
    (dest / MAIN_EXE).write_bytes(earlier)
    clear_journal_folder(wine_env)
    folder = journal_folder(wine_env).parent
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k,mode=0755", "tmpfs", str(folder)],
                             capture_output=True)
    if mounted.returncode != 0:
        pytest.skip(f"cannot mount a tmpfs here: {mounted.stderr.decode().strip()}")
    try:
        log = wine_env.to_unix(LOG)
        log.parent.mkdir(parents=True, exist_ok=True)
        forget_installation(driver)
        code = start(wine_env, driver, dist.setup, "/VERYSILENT", "/DIR=C:\\TRUST\\FULL", f"/LOG={LOG}")
        lines = read_log(wine_env, LOG)
        assert code == 4, lines
        errors = [line for line in lines if line.startswith("Error: ")]
        assert len(errors) == 1 and errors[0].split("\n")[1] == "Disk full.", errors
        named = errors[0].split("\n")[2]
        assert named.startswith(FOLDER + "\\gws") and named.lower().endswith(".tmp"), errors
        assert {p.name: p.read_bytes() for p in dest.iterdir()} == {MAIN_EXE: earlier}
    finally:
        subprocess.run(["umount", "-l", str(folder)], check=True)
        clear_journal_folder(wine_env)
