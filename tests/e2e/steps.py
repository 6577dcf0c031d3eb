"""The steps every end-to-end test and the install benchmark take: the packager, a product packed
into a distribution, the setup program started and walked through its pages, the abort message,
and the product's uninstaller started as the list of installed programs starts it."""
import os
import random
import re
import shutil
import subprocess
from pathlib import Path

from harness import IDCANCEL, IDNO, IDOK, IDYES
from harness.paths import REPO_ROOT, find_win_program

# Windows, boxes and texts of the setup program and the uninstaller.
MAIN_CAPTION = "Destination Directory"
LICENSE_CAPTION = "License Agreement"
GROUP_CAPTION = "Program Group"
STAGE_CAPTION = "Please Stand By..."
BACKDROP_CAPTION, BACKDROP_CLASS = "Installation", "TBSetUp"
DESTINATION_EDIT = 104   # the destination page's folder box
NAME_EDIT = 102          # the group page's shortcut-name box
SETUP_BOX = "Glyphwork"  # caption of the setup's own message boxes
CANCEL_CAPTION = "Exit Glyphwork"
BOX_CAPTIONS = (SETUP_BOX, CANCEL_CAPTION)  # every message box of the setup program
CANCEL_PROMPT = "Do you really want to terminate the Setup program?"
ABORT_MESSAGE = "The Installation process has been terminated."
WRONG_DISK = "This is not the appropriate disk.\r\nPlease insert the correct disk and Press Enter"
SUCCESS_QUESTION = "Glyphwork has been successfully installed.\r\n\r\nDo you wish to run Glyphwork?"
UNINSTALL_CAPTION = "Glyphwork Uninstall"
UNINSTALL_QUESTION_START = "Do you want to remove Glyphwork"
INCOMPLETE_START = "Glyphwork could not be removed completely."
REMOVED = "Glyphwork has been removed from your computer."
NOTHING_REMOVED = "Nothing has been removed."

# Registry keys the setup writes or reads.
UNINSTALL_KEY = r"Software\microsoft\windows\currentversion\uninstall"
ENTRY_KEY = UNINSTALL_KEY + r"\Glyphwork"
SHELL_FOLDERS_KEY = r"Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders"

# Files of an installation.
ARCHIVE = "Glyphwor._TB"
MAIN_EXE = "Glyphwork.Exe"
ONE_DISK = 1457664  # a 1.44 MB disk: every small product fits on one


def case_slug(case: str) -> str:
    """A parametrised case's name as a piece of a folder or file name: every run of other
    characters than letters, digits and "_" becomes one "-"."""
    return re.sub(r"\W+", "-", case)


def product_identity() -> tuple:
    """Publisher and version text as product/product_identity.h states them."""
    text = (REPO_ROOT / "product" / "product_identity.h").read_text()
    return (re.search(r'#define GLYPHWORK_PUBLISHER "([^"]*)"', text).group(1),
            re.search(r'#define GLYPHWORK_VERSION_TEXT "([^"]*)"', text).group(1))


def mkdist() -> Path:
    """The packager: $GLYPHWORK_MKDIST, default the native build's."""
    path = Path(os.environ.get("GLYPHWORK_MKDIST") or REPO_ROOT / "build" / "native" / "bin" / "mkdist")
    if not path.is_file():
        raise FileNotFoundError(f"{path} was not built (cmake --build build/native --target mkdist, "
                                "or set GLYPHWORK_MKDIST)")
    return path


# Products and distributions ----------------------------------------------------------------------

def product_bytes(size: int, seed: int) -> bytes:
    """SIZE bytes that compress about as well as a program does: words from a small vocabulary,
    with random bytes mixed in. The same bytes for the same seed on every run."""
    rng = random.Random(seed)
    words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz_") for _ in range(rng.randint(2, 10)))
             for _ in range(400)]
    out = bytearray()
    while len(out) < size:
        out += rng.choice(words) + b" "
        if rng.random() < 0.4:
            out += rng.randbytes(rng.randint(1, 6))
    return bytes(out[:size])


# A small product: the main executable first, then one file of each kind of placement.
SMALL_PRODUCT = {
    "MAIN.EXE": 60000,
    "UnInstal.Exe": 9000,
    "GLYPH.HLP": 7000,      # goes to the Windows help folder
    "FONTS.LIB": 12000,     # kept when the user has it already
    "Notes.dtp": 2049,      # kept too; the extension test ignores case
    "EMPTY.DAT": 0,
    "README": 2048,         # no extension
}


def make_product(folder: Path, sizes: dict, seed: int = 11) -> dict:
    """Writes the product files into FOLDER and returns name -> bytes."""
    folder.mkdir(parents=True, exist_ok=True)
    files = {}
    for i, (name, size) in enumerate(sizes.items()):
        files[name] = product_bytes(size, seed * 1000 + i)
        (folder / name).write_bytes(files[name])
    return files


def write_product(folder: Path, contents: dict) -> dict:
    """Writes CONTENTS (name -> bytes) into FOLDER; returns them."""
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in contents.items():
        (folder / name).write_bytes(data)
    return dict(contents)


def run_pack(setup: Path, out: Path, product: Path, names, disk_size: int = None, *options):
    """mkdist pack of the files NAMES of the folder PRODUCT for the setup program SETUP into OUT;
    returns the finished process (text output)."""
    sizing = ["--disk-size", str(disk_size)] if disk_size is not None else []
    run = subprocess.run([str(mkdist()), "pack", "--setup", str(setup), "--out", str(out), *sizing, *options,
                          str(product), *names], capture_output=True, text=True, timeout=600)
    assert run.returncode == 0, run.stdout + run.stderr
    return run


class Distribution:
    """A packed product in a folder of the Wine drive: Setup.exe, the volumes, the product."""

    def __init__(self, env, folder: str, files: dict, volumes: list, pack_output: str = ""):
        self.folder, self.files, self.volumes = folder, files, volumes
        self.pack_output = pack_output  # what mkdist pack printed
        self.unix = env.to_unix(folder)

    @property
    def setup(self) -> str:
        return self.folder + "\\Setup.exe"

    @property
    def main_exe(self) -> bytes:
        return next(iter(self.files.values()))

    def entries(self) -> dict:
        """The catalogue entries: every file but the main executable."""
        return dict(list(self.files.items())[1:])

    def volume(self, number: int) -> Path:
        return self.unix / f"Glyphwor.{number:03d}"

    def take_out(self, number: int):
        """Volume NUMBER is not there (kept aside beside it) until put_back."""
        self.volume(number).rename(self.volume(number).with_name(f"out.{number:03d}"))

    def put_back(self, number: int):
        self.volume(number).with_name(f"out.{number:03d}").rename(self.volume(number))


def pack(env, folder: str, sizes: dict = None, disk_size: int = 40000, variant: str = "Setup.exe",
         seed: int = 11, contents: dict = None, options=()) -> Distribution:
    """Packs a product with the given setup build into the Wine folder FOLDER, its setup program
    named Setup.exe: files of the given SIZES made by product_bytes, or the given CONTENTS
    (name -> bytes). OPTIONS go to mkdist pack as they stand."""
    unix = env.to_unix(folder)
    if unix.exists():
        shutil.rmtree(unix)
    product = env.to_unix(folder + "-product")
    if contents is None:
        files = make_product(product, sizes or SMALL_PRODUCT, seed)
    else:
        files = write_product(product, contents)
    program = find_win_program(variant)
    run = run_pack(program, unix, product, files, disk_size, *map(str, options))
    built = unix / program.name
    if built.name != "Setup.exe":
        built.rename(built.with_name("Setup.exe"))
    volumes = sorted(p.name for p in unix.glob("Glyphwor.0*"))
    return Distribution(env, folder, files, volumes, run.stdout)


# The pages -------------------------------------------------------------------------------------

def start_setup(env, driver, program: str = "Setup.exe", timeout: float = 60):
    """Starts a setup program (a build output's name, or a C:\\ path in the prefix); returns the
    process and the destination page's window record. The wait ends when the page is there; its
    limit allows for a start on a loaded machine (the 32-bit route runs under emulation)."""
    exe = program if program[1:2] == ":" else find_win_program(program)
    proc = env.run(exe)
    page = driver.wait_window(caption=MAIN_CAPTION, class_="#32770", timeout=timeout)
    return proc, page


def accept_destination(driver, page, folder: str):
    """Puts FOLDER into the destination box and presses OK."""
    driver.set_text(page["hwnd"], folder, id=DESTINATION_EDIT)
    driver.click(page["hwnd"], IDOK)


def accept_licence(driver, timeout: float = 60):
    """I Agree on the licence page."""
    driver.click(driver.wait_window(caption=LICENSE_CAPTION, timeout=timeout)["hwnd"], IDOK)


def start_to_stages(env, driver, dist: Distribution, dest: str):
    """Starts the setup, confirms DEST (its parent must exist) and accepts the licence, so the
    assembly stage starts next. Returns the process."""
    if dest[:2].upper() == "C:":
        env.to_unix(dest).parent.mkdir(parents=True, exist_ok=True)
    proc, page = start_setup(env, driver, dist.setup)
    accept_destination(driver, page, dest)
    accept_licence(driver)
    return proc


def answer_group_page(driver, shortcut: bool = False, timeout: float = 120.0):
    """The group page that follows the stages: the shortcut skipped (made with SHORTCUT)."""
    group = driver.wait_window(caption=GROUP_CAPTION, class_="#32770", timeout=timeout)
    driver.click(group["hwnd"], IDOK if shortcut else IDCANCEL)


def answer_completion(driver, proc, answer: int = IDNO, screenshot: str = None, timeout: float = 60):
    """The completion question, checked (its text, no owner), photographed as SCREENSHOT when
    named and answered with ANSWER; the setup ends with 0."""
    box = driver.wait_message_box(SETUP_BOX, timeout=timeout)
    assert box.text == SUCCESS_QUESTION
    assert box.owner == 0
    if screenshot:
        driver.screenshot(screenshot)
    driver.answer_message_box(SETUP_BOX, answer)
    assert driver.wait_exit(proc) == 0


def finish_installation(driver, proc, shortcut: bool = False):
    """After the stages: the group page answered (see answer_group_page) and No to the completion
    question; the setup ends with 0."""
    answer_group_page(driver, shortcut)
    answer_completion(driver, proc)


def install(env, driver, dist: Distribution, dest: str, shortcut: bool = True):
    """A whole installation of DIST into DEST through the pages, the shortcut made (unless not
    SHORTCUT) and No to starting the product; the setup ends with 0."""
    finish_installation(driver, start_to_stages(env, driver, dist, dest), shortcut)


def forget_installation(driver):
    """The module's earlier installation is none of this test's concern: without its uninstall
    entry an unattended run installs where /DIR says (while the product is installed, Setup
    updates it where it is and refuses another /DIR). Its files stay where they are."""
    driver.reg_delete_tree("HKLM", ENTRY_KEY)


def install_one_disk(env, driver, folder: str, files: dict, dest: str) -> Distribution:
    """FILES (name -> bytes) packed for one disk into the Wine folder FOLDER and installed into
    DEST with the shortcut."""
    dist = pack(env, folder, contents=files, variant="Setup-Disks1.exe", disk_size=ONE_DISK)
    install(env, driver, dist, dest)
    return dist


def backdrop(driver) -> dict:
    return driver.wait_window(caption=BACKDROP_CAPTION, class_=BACKDROP_CLASS)


def expect_abort(driver, proc, owner: int = None, timeout: float = 60) -> int:
    """Answers the abort message (owned by the window OWNER, when given) and returns the exit code."""
    box = driver.answer_message_box(caption=SETUP_BOX, button=IDOK, timeout=timeout)
    assert box.text == ABORT_MESSAGE
    if owner is not None:
        assert box.owner == owner
    return driver.wait_exit(proc)


def leave_by_cancel(driver, page, proc):
    """Cancel, Yes to the question, OK to the abort message; the setup ends with 0."""
    driver.click(page["hwnd"], IDCANCEL)
    driver.answer_message_box(CANCEL_CAPTION, IDYES)
    assert expect_abort(driver, proc) == 0


def disk_question(driver, number: int = 2, timeout: float = 60):
    """The stage's question for disk NUMBER, waited for and checked; returns the box."""
    box = driver.wait_message_box(caption=SETUP_BOX, timeout=timeout)
    assert box.text == f"Please Insert Disk number {number}"
    return box


# The harness's test program, which the tests install as the product: started, it shows a dialog
# of this caption; a WM_COMMAND of END_COMMAND ends it.
TEST_PROGRAM_WINDOW = "Harness Test"
END_COMMAND = 106


def start_test_program(env, driver, path: str) -> dict:
    """Starts the test program from PATH (C:\\...) and waits for its window; returns the window."""
    env.run(path)
    return driver.wait_window(caption=TEST_PROGRAM_WINDOW, timeout=30)


def end_test_program(driver, window: dict):
    driver.command(window["hwnd"], END_COMMAND)
    driver.wait_gone(window["hwnd"], timeout=30)


# What an installation left -----------------------------------------------------------------------

def on_disk(env, win_path: str) -> Path:
    """The Unix path of WIN_PATH (C:\\...) in the prefix, each part matched without regard to case
    as Windows does (the destination page upper-cases what it shows)."""
    path = env.prefix.drive_c
    for part in win_path.split("\\")[1:]:
        if not part:
            continue
        if (path / part).exists():  # the name as written wins over another of other case
            path = path / part
            continue
        matches = [p for p in path.iterdir() if p.name.lower() == part.lower()] if path.is_dir() else []
        path = matches[0] if matches else path / part
    return path


def help_dir(env):
    """The Windows help folder as Wine finds it (names match without regard to case), or None."""
    windows = env.to_unix("C:\\windows")
    return next((p for p in windows.iterdir() if p.name.lower() == "help" and p.is_dir()), None)


def dest_files(env, dest: str) -> dict:
    folder = env.to_unix(dest)
    return {p.name: p.read_bytes() for p in folder.iterdir() if p.is_file()} if folder.exists() else {}


def assert_installed(env, dist: Distribution, dest: str, help_in_dest: bool = False, kept=()):
    """Every file of the product where it belongs, byte for byte (help files in the Windows help
    folder unless HELP_IN_DEST; KEPT left out); no archive left."""
    files = dest_files(env, dest)
    for name, data in dist.entries().items():
        if name in kept:
            continue
        if name.upper().endswith(".HLP") and not help_in_dest:
            assert (help_dir(env) / name).read_bytes() == data, name
        else:
            assert files.get(name) == data, name
    assert files[MAIN_EXE] == dist.main_exe, "the main executable is cut to the first entry's offset"
    assert ARCHIVE not in files


def programs_path(driver) -> str:
    """The user's Programs menu folder (C:\\...), as the shortcut code finds it in the registry."""
    return driver.reg_get("HKCU", SHELL_FOLDERS_KEY, "Programs")


def programs_folder(env, driver) -> Path:
    """The Unix path of the user's Programs menu folder."""
    return on_disk(env, programs_path(driver))


def shortcut(env, driver, name: str = "Glyphwork") -> Path:
    """The Programs-menu shortcut of that name."""
    return programs_folder(env, driver) / f"{name}.LNK"


# The uninstaller ---------------------------------------------------------------------------------

def uninstall(env, driver, program: str = None, args=(), answer: int = IDYES, may_fall_short: bool = False,
              shot=None):
    """Starts PROGRAM (default: the uninstall entry's command) in its own folder, as the list of
    installed programs does, answers its question with ANSWER and returns the closing message
    (lines joined by \\n), None after No. With MAY_FALL_SHORT a refusal in place of the question
    is answered and returned, after checking exit code 1, and a closing message that says the
    removal is incomplete goes with exit code 2; else the exit code must be 0. SHOT(name), when
    given, photographs the question ("uninstall-question") and the closing message
    ("uninstall-done") in place of the driver's own picture of the report."""
    program = program or driver.reg_get("HKLM", ENTRY_KEY, "UnInstallString")
    assert program
    # Started in its own folder, which must not keep that folder from being removed.
    proc = env.run(program, args=list(args), cwd=env.start_folder(on_disk(env, program.rsplit("\\", 1)[0])))
    box = driver.wait_message_box(UNINSTALL_CAPTION, timeout=30)
    if not box.text.startswith(UNINSTALL_QUESTION_START):
        assert may_fall_short, box.text
        driver.screenshot("uninstall-refused")
        driver.answer_message_box(UNINSTALL_CAPTION, IDOK)
        assert driver.wait_exit(proc) == 1
        return box.text
    if shot:
        shot("uninstall-question")
    driver.answer_message_box(UNINSTALL_CAPTION, answer)
    if answer != IDYES:
        assert driver.wait_exit(proc) == 0
        return None
    # The work goes on in the temporary copy, which reports when it is done; the uninstaller that
    # was started waits for it and ends only then, passing its exit code on.
    closing = driver.wait_message_box(UNINSTALL_CAPTION, timeout=120)
    if shot:
        shot("uninstall-done")
    else:
        driver.screenshot("uninstall-report")
    driver.answer_message_box(UNINSTALL_CAPTION, IDOK)
    incomplete = may_fall_short and closing.text.startswith(INCOMPLETE_START)
    assert driver.wait_exit(proc, timeout=60) == (2 if incomplete else 0)
    driver.wait_until(lambda: not [p for p in driver.processes() if "uninstall" in p["exe"].lower()], timeout=30)
    return closing.text.replace("\r\n", "\n")
