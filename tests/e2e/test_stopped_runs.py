"""Runs stopped at any instant, as a power cut stops them: the setup program is held at a step (a
read inside the volume copy, the decode or the split, or right after one of the steps it
journals), then it and the Wine server are killed at once. The next start of Setup puts the machine
right before it does anything else: it is byte for byte as before the stopped run (files of the
destination and the help folder, the shortcut, the registry), or, past the commit point, as the
complete run leaves it; no kept copy and no journal are left; and a full installation then succeeds.

Each table runs on one prefix: the machine is put back into the scenario's state before each
point, from a snapshot of that state.
"""
import os
import signal

import pytest
from dataclasses import dataclass
from pathlib import Path
from typing import Callable, Optional

from harness import find_win_program
from harness.paths import platform
from harness.read_hold import ReadHold, holds_at_least, read_of
from stages_support import in_assembly
from steps import ARCHIVE, ENTRY_KEY, MAIN_EXE, help_dir, pack, product_bytes, programs_folder
from test_product import pending_deletions
from test_unattended import read_log

MAKER_KEY = r"Software\Tallowbeck"
JOURNAL_FOLDER = "C:\\ProgramData\\Glyphwork Setup"
LOG = "C:\\stopped\\setup.log"
# A product of every placement, large enough for two volumes and a decode of many blocks.
PRODUCT = {
    "MAIN.EXE": 160000,
    "UnInstal.Exe": 9000,
    "GLYPH.HLP": 7000,     # the Windows help folder
    "FONTS.LIB": 12000,    # kept when present
    "GLYPHS.DAT": 90000,
    "README": 2048,
}
HELP_NAMES = {"GLYPH.HLP"}
TAKEN_BACK = "was interrupted; everything it had changed has been put back as it was before."
FINISHED = "was interrupted after it was complete; it has been finished."


@dataclass(frozen=True)
class KillPoint:
    name: str
    where: Callable       # (dist, dest_unix) -> the condition of the read to hold
    committed: bool       # past the commit point: finished forward, not taken back
    said: bool = True     # the recovery tells of it (not when only the first page's preparations are taken back)


def after_step(step: str, nth: int = 1):
    """Right after the NTH journal entry of that step is on the disk, before the step is made
    (the test build reads STEP.hold then)."""
    return lambda dist, dest: read_of(f"{step}.hold", nth=nth)


def at_volume(number: int):
    return lambda dist, dest: read_of(dist.volume(number).name, nth=2)


def in_decode(fraction: float):
    """The decode with FRACTION of the main executable written."""
    size = int(PRODUCT["MAIN.EXE"] * fraction)
    return lambda dist, dest: read_of(ARCHIVE, once=holds_at_least(dest / MAIN_EXE, size))


def in_split(nth: int):
    return lambda dist, dest: read_of(MAIN_EXE, nth=nth)


FIRST_INSTALL = [
    KillPoint("the maker's key is about to be made", after_step("KeyCreated"), False, said=False),
    KillPoint("the destination folder is about to be made", after_step("FolderCreated"), False, said=False),
    KillPoint("the archive is about to be made", after_step("Temporary"), False),
    KillPoint("the decode is about to begin", after_step("ProductFile"), False),
    KillPoint("the split's files are journalled, none written yet", after_step("ProductFile", 3), False),
    KillPoint("the shortcut is about to be saved", after_step("Shortcut"), False),
    KillPoint("the entry's values are half journalled", after_step("ValueSet", 5), False),
    KillPoint("the install record is about to be written", after_step("Temporary", 2), False),
    KillPoint("the commit point is passed", after_step("Committed"), True),
    KillPoint("the entry is written, the journal not yet removed", after_step("Finished"), True),
]

UPDATE = [
    KillPoint("the copy of volume 1", at_volume(1), False),
    KillPoint("the copy of volume 2", at_volume(2), False),
    KillPoint("the decode, a third done", in_decode(1 / 3), False),
    KillPoint("the decode, nearly done", in_decode(0.9), False),
    KillPoint("the split, its first read", in_split(1), False),
    KillPoint("the split's files are journalled, the earlier ones kept aside", after_step("ProductFile", 4), False),
    KillPoint("the split, its last reads", in_split(40), False),
    KillPoint("the shortcut is about to be replaced", after_step("Shortcut"), False),
    KillPoint("the install record is about to be replaced", after_step("Temporary", 2), False),
    KillPoint("the entry's last value is journalled", after_step("ValueSet", 10), False),
    KillPoint("the commit point is passed", after_step("Committed"), True),
    KillPoint("the entry is rewritten, the journal not yet removed", after_step("Finished"), True),
]
# The release build runs under emulation, four times slower: an earlier file given back, and a
# run finished past its commit point.
UPDATE_32 = [UPDATE[5], UPDATE[10]]


class Machine:
    """The prefix under test, its driver (a new one after each power cut) and its state."""

    def __init__(self, env, transcript, dest: str):
        self.env, self.transcript, self.dest = env, transcript, dest
        self.dest_unix = env.to_unix(dest)
        self.drv = env.driver(transcript)
        self.programs = programs_folder(env, self.drv)

    def run_setup(self, dist, *args) -> int:
        proc = self.env.run(dist.setup, args)
        self.transcript.note(f"Setup {' '.join(args)}")
        return self.drv.wait_exit(proc, timeout=300)

    def install(self, dist):
        assert self.run_setup(dist, "/VERYSILENT", f"/DIR={self.dest}", f"/LOG={LOG}") == 0, read_log(self.env, LOG)

    def state(self) -> dict:
        """Every place the setup program writes: the destination's files, the product's help files,
        the shortcut (whether it is there: its bytes hold the time the target was written), the
        uninstall entry and the maker's key."""
        files = {}
        if self.dest_unix.is_dir():
            files.update({f"dest/{p.name}": p.read_bytes() for p in self.dest_unix.iterdir() if p.is_file()})
        help_folder = help_dir(self.env)
        if help_folder is not None:
            files.update({f"help/{p.name}": p.read_bytes() for p in help_folder.iterdir() if p.name in HELP_NAMES})
        links = sorted(p.name for p in self.programs.iterdir() if p.suffix.lower() == ".lnk")
        return {"dest folder": self.dest_unix.is_dir(), "files": files, "links": links,
                "entry": self.drv.reg_list("HKLM", ENTRY_KEY), "maker": self.drv.reg_list("HKCU", MAKER_KEY)}

    def restore(self, state: dict):
        """Puts the machine into STATE (a shortcut that STATE has is restored from SHORTCUT)."""
        for folder, prefix in ((self.dest_unix, "dest/"), (help_dir(self.env), "help/")):
            if folder is None or not folder.is_dir():
                continue
            for p in folder.iterdir():
                if p.is_file() and (prefix == "dest/" or p.name in HELP_NAMES):
                    p.unlink()
        if state["dest folder"]:
            self.dest_unix.mkdir(parents=True, exist_ok=True)
        elif self.dest_unix.is_dir():
            self.dest_unix.rmdir()
        for name, data in state["files"].items():
            where, file = name.split("/", 1)
            ((self.dest_unix if where == "dest" else help_dir(self.env)) / file).write_bytes(data)
        for p in self.programs.iterdir():
            if p.suffix.lower() == ".lnk" and p.name not in state["links"]:
                p.unlink()
        for name in state["links"]:
            (self.programs / name).write_bytes(self.shortcut_bytes)
        for root, key, kept in (("HKLM", ENTRY_KEY, state["entry"]), ("HKCU", MAKER_KEY, state["maker"])):
            self.drv.reg_delete_tree(root, key)
            if kept is None:
                continue
            self.drv.reg_set(root, key, "probe", 0)
            self.drv.reg_delete_value(root, key, "probe")
            for name, (type_, value) in kept["values"].items():
                self.drv.reg_set(root, key, name, value, type_)
        assert self.state() == state
        self.settle()

    def settle(self):
        """Ends the Wine server in order, which writes its registry to the disk: the state is then
        the machine's lasting one, as on a machine that has run for a while (Wine keeps registry
        changes in memory and saves them every 30 s, so a power cut would lose them otherwise)."""
        self.drv.close(quiet=True)
        self.env.forget_driver(self.drv)
        self.env.prefix.kill_server(self.env.display.name)
        self.drv = self.env.driver(self.transcript)

    def power_cut(self, proc):
        """Setup and every process of the prefix, the Wine server among them, killed at once."""
        for pid in self.env.prefix.processes():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        proc.popen.wait(30)
        # The machine is off only once nothing of it runs: a driver started before the killed
        # server is gone would meet it on its way out.
        self.env.prefix.wait_gone()
        self.transcript.note("power cut: Setup and the Wine server killed")

    def restart(self):
        """The machine back on: a new Wine server, and a new driver in it."""
        self.drv.close(quiet=True)
        self.env.forget_driver(self.drv)
        self.drv = self.env.driver(self.transcript)


def journal_left(env) -> list:
    folder = env.to_unix(JOURNAL_FOLDER)
    return sorted(p.name for p in folder.iterdir()) if folder.exists() else []


def stop_and_recover(m: Machine, dist, point: KillPoint, before: dict, after: dict):
    folders = [dist.unix] + ([m.dest_unix] if m.dest_unix.is_dir() else [])
    with ReadHold(*folders) as reads:
        hold = reads.hold_at(point.where(dist, m.dest_unix), point.name)
        proc = m.env.run(dist.setup, ["/VERYSILENT", f"/DIR={m.dest}", f"/LOG={LOG}"])
        hold.wait(alive=proc)
        m.power_cut(proc)
    m.restart()
    # The next start puts the machine right first, even when it then refuses its arguments.
    recovery_log = "C:\\stopped\\recovery.log"
    assert m.run_setup(dist, "/VERYSILENT", f"/LOG={recovery_log}", "/NOSUCHSWITCH") == 1
    said = [line for line in read_log(m.env, recovery_log) if line.startswith("Recovery: ")]
    if point.said:
        assert len(said) == 1 and said[0].endswith(FINISHED if point.committed else TAKEN_BACK), (point.name, said)
    else:
        assert said == [], (point.name, said)
    assert journal_left(m.env) == [], point.name
    now = m.state()
    expected = after if point.committed else before
    changed = sorted(k for k in set(now["files"]) | set(expected["files"])
                     if now["files"].get(k) != expected["files"].get(k))
    assert changed == [] and now == expected, (point.name, changed,
                                               {k: (now[k], expected[k]) for k in now if now[k] != expected[k]})
    # And a full installation then succeeds.
    m.install(dist)
    assert m.state()["files"]["dest/" + MAIN_EXE] == dist.main_exe
    assert journal_left(m.env) == []


def run_table(m: Machine, dist, points, before: dict, prepare: Optional[Callable] = None):
    # The complete run from the scenario's state, once: what a run past its commit point must give.
    m.install(dist)
    after = m.state()
    m.shortcut_bytes = (m.programs / after["links"][0]).read_bytes()
    for point in points:
        m.transcript.note(f"== kill point: {point.name}")
        m.restore(before)
        stop_and_recover(m, dist, point, before, after)


def test_a_first_installation_stopped_at_any_step_is_taken_back_or_finished(fresh_env, transcript):
    if platform().bits == 32:
        pytest.skip("the release build runs the update's table, whose steps are the same")
    dist = pack(fresh_env, "C:\\stopped\\dist-b", sizes=PRODUCT, disk_size=150000, variant="Setup-Holds.exe", seed=5)
    assert len(dist.volumes) >= 2
    for step in ("KeyCreated", "FolderCreated", "Temporary", "ProductFile", "Shortcut", "ValueSet", "Committed",
                 "Finished"):
        (dist.unix / f"{step}.hold").write_bytes(b"x")
    fresh_env.to_unix("C:\\STOPPED\\INSTALL").parent.mkdir(parents=True, exist_ok=True)
    m = Machine(fresh_env, transcript, "C:\\STOPPED\\INSTALL")
    before = m.state()
    assert not before["dest folder"] and before["entry"] is None and before["maker"] is None
    m.shortcut_bytes = b""
    run_table(m, dist, FIRST_INSTALL, before)


def test_an_update_stopped_at_any_step_gives_back_the_earlier_installation_and_the_users_bytes(fresh_env,
                                                                                                transcript):
    earlier = pack(fresh_env, "C:\\stopped\\dist-a", sizes=PRODUCT, disk_size=150000, seed=3)
    dist = pack(fresh_env, "C:\\stopped\\dist-b", sizes=PRODUCT, disk_size=150000, variant="Setup-Holds.exe", seed=5)
    for step in ("ProductFile", "Shortcut", "Temporary", "ValueSet", "Committed", "Finished"):
        (dist.unix / f"{step}.hold").write_bytes(b"x")
    fresh_env.to_unix("C:\\STOPPED\\INSTALL").parent.mkdir(parents=True, exist_ok=True)
    m = Machine(fresh_env, transcript, "C:\\STOPPED\\INSTALL")
    m.install(earlier)
    # The user changed a file of the product and added one of their own.
    (m.dest_unix / "GLYPHS.DAT").write_bytes(b"the user's own glyphs\r\n" * 100)
    (m.dest_unix / "MyNotes.txt").write_bytes(b"notes the user keeps beside the product\r\n")
    before = m.state()
    assert before["entry"] is not None and len(before["links"]) == 1
    m.shortcut_bytes = (m.programs / before["links"][0]).read_bytes()
    run_table(m, dist, UPDATE if platform().bits == 64 else UPDATE_32, before)
    # The user's own file was never touched.
    assert (m.dest_unix / "MyNotes.txt").read_bytes() == b"notes the user keeps beside the product\r\n"


# The uninstaller's removal, held while it checks a file's bytes (it reads each file it removes).
REMOVAL = [
    # Before its plan is journalled: nothing has gone, the installation stays whole and removable.
    KillPoint("the record is read", lambda dist, dest: read_of("INSTALL.REC", nth=2), False),
    KillPoint("the main executable is checked", lambda dist, dest: read_of(MAIN_EXE, nth=1), True),
    KillPoint("a later file is checked", lambda dist, dest: read_of("GLYPHS.DAT", nth=1), True),
    # Its file is read by the loader and for the temporary copy too: the check comes after the files.
    KillPoint("the uninstaller itself is checked",
              lambda dist, dest: read_of("UnInstal.Exe", once=lambda: not (dest / "GLYPHS.DAT").exists()), True),
]


def temporary_copies(env) -> list:
    users = env.to_unix("C:\\users")
    return sorted(users.glob("*/AppData/Local/Temp/GlyphworkUninstall-*")) + sorted(users.glob("*/Temp/GlyphworkUninstall-*"))


def test_a_removal_stopped_at_any_step_is_finished_by_the_next_start(fresh_env, transcript):
    if platform().bits == 32:
        pytest.skip("the test command's time: the release build runs the update's table, whose recovery is the same")
    # The product's own uninstaller, so that the removal is the real one.
    contents = {name: product_bytes(size, 7000 + i) for i, (name, size) in enumerate(PRODUCT.items())}
    contents["UnInstal.Exe"] = find_win_program("UnInstal.Exe").read_bytes()
    dist = pack(fresh_env, "C:\\stopped\\dist-u", disk_size=150000, contents=contents)
    fresh_env.to_unix("C:\\STOPPED\\INSTALL").parent.mkdir(parents=True, exist_ok=True)
    m = Machine(fresh_env, transcript, "C:\\STOPPED\\INSTALL")
    empty = m.state()
    m.shortcut_bytes = b""
    installed = None
    for number, point in enumerate(REMOVAL):
        m.transcript.note(f"== kill point: {point.name}")
        m.restore(empty)
        m.install(dist)
        # The user changed a file of the product: the removal keeps it.
        (m.dest_unix / "README").write_bytes(b"the user's own words\r\n")
        if installed is None:
            installed = m.state()
            m.shortcut_bytes = (m.programs / installed["links"][0]).read_bytes()
        m.settle()
        assert installed["entry"] is not None
        command = installed["entry"]["values"]["UnInstallString"][1]
        with ReadHold(m.dest_unix) as reads:
            hold = reads.hold_at(point.where(dist, m.dest_unix), point.name)
            proc = m.env.run(command, ["/VERYSILENT"], cwd=m.env.start_folder(m.dest_unix))
            hold.wait(alive=proc)
            m.power_cut(proc)
        m.restart()
        if not point.committed:
            # Nothing was removed: the installation is whole, and its uninstaller removes it.
            assert m.state() == installed, point.name
            assert m.run_setup(dist, "/VERYSILENT", "/LOG=C:\\stopped\\recovery.log", "/NOSUCHSWITCH") == 1
            assert not any(line.startswith("Recovery: ") for line in read_log(m.env, "C:\\stopped\\recovery.log"))
        elif number % 2:
            # The next start of Setup finishes the removal.
            assert m.run_setup(dist, "/VERYSILENT", "/LOG=C:\\stopped\\recovery.log", "/NOSUCHSWITCH") == 1
            said = [line for line in read_log(m.env, "C:\\stopped\\recovery.log") if line.startswith("Recovery: ")]
            assert said == ["Recovery: A removal of Glyphwork was interrupted; it has been finished."], said
        else:
            # The next start of the uninstaller finishes it, as long as its file is still there.
            proc = m.env.run(command, ["/VERYSILENT"], cwd=m.env.start_folder(m.dest_unix.parent))
            assert m.drv.wait_exit(proc, timeout=120) == 0
            # The stopped removal's temporary copy is gone. What is left is the uninstaller that
            # finished it: it ran from the product folder, so it was moved out and goes when Windows
            # restarts.
            left = temporary_copies(m.env)
            assert all(p.name.endswith("-original.exe") for p in left), left
            pending = pending_deletions(m.drv)
            assert all(m.env.to_windows(p).lower() in pending for p in left), (left, pending)
        assert journal_left(m.env) == [], point.name
        if point.committed:
            now = m.state()
            # Removed, but for the file the user changed.
            assert now["files"] == {"dest/README": b"the user's own words\r\n"}, (point.name, sorted(now["files"]))
            assert now["entry"] is None and now["maker"] is None and now["links"] == [], point.name
        else:
            assert m.run_setup(dist, "/VERYSILENT", f"/DIR={m.dest}", f"/LOG={LOG}") == 0
