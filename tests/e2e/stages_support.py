"""What the installation-stage tests read from a running stage: its dialog and its bar's colours,
and the reads at which a stage at work is held (harness.read_hold)."""
import contextlib
from pathlib import Path

from harness.read_hold import ReadHold, holds_at_least, read_of
from steps import ARCHIVE, MAIN_EXE, STAGE_CAPTION, Distribution, start_to_stages


def bar_colours(shot, frame_rect) -> dict:
    """Counts of red and white pixels over the bar's frame control (screen rectangle)."""
    left, top, right, bottom = frame_rect
    counts = {"red": 0, "white": 0}
    for n, colour in shot.image.crop((left, top, right, bottom)).getcolors(maxcolors=1 << 20):
        if colour == (255, 0, 0):
            counts["red"] += n
        elif colour == (255, 255, 255):
            counts["white"] += n
    return counts


def in_assembly(dist: Distribution, nth: int = 2):
    """The assembly stage at its NTH read of volume 1. Each read fetches one block, which is then
    appended, drawn (the first block always is) and followed by a look at the queue: at the
    second read the bar is on the screen and the stage has most of its work before it."""
    return read_of(dist.volume(1).name, nth=nth)


def in_assembly_once(dist: Distribution, dest_unix: Path, archive_bytes: int):
    """The assembly stage at a read of any volume, the first once the archive in DEST_UNIX holds
    ARCHIVE_BYTES bytes."""
    volumes = {dist.volume(n).name.lower() for n in range(1, len(dist.volumes) + 1)}
    archive = holds_at_least(dest_unix / ARCHIVE, archive_bytes)
    folder = dist.unix.resolve()
    return lambda read: read.path.parent == folder and read.path.name.lower() in volumes and archive()


def in_extraction(dest_unix: Path, main_exe_bytes: int = 1):
    """The extraction stage at a read of the archive in DEST_UNIX, the first once the main
    executable holds MAIN_EXE_BYTES bytes (the bar is drawn, and the queue looked at, after each
    written block that changes its figure)."""
    return read_of(ARCHIVE, once=holds_at_least(dest_unix / MAIN_EXE, main_exe_bytes))


def stage_hold(dist: Distribution, dest_unix: Path, stage: str):
    """Where a stage is held with most of its work before it: the assembly at its second block
    read, the decode at its first read of the archive after a block was written."""
    return in_assembly(dist) if stage == "assembly" else in_extraction(dest_unix)


def made_dest(env, dest: str) -> Path:
    """The destination folder, made beforehand (the page takes an existing folder) so that the
    reads of its files can be held from the start."""
    folder = env.to_unix(dest)
    folder.mkdir(parents=True, exist_ok=True)
    return folder


@contextlib.contextmanager
def started_and_held(env, driver, dist: Distribution, dest: str, where, what: str, *folders):
    """Starts the setup into DEST through the pages and holds it at the read WHERE picks (in DIST's
    folder and FOLDERS); yields the process and the stage dialog's handle, and lets it go on exit."""
    with ReadHold(dist.unix, *folders) as reads:
        hold = reads.hold_at(where, what)
        proc = start_to_stages(env, driver, dist, dest)
        with hold.wait(alive=proc):
            yield proc, stage_dialog(driver)["hwnd"]


def stage_dialog(driver) -> dict:
    """The one stage dialog there is (the assembly's has gone when the extraction's is up)."""
    found = driver.find_windows(caption=STAGE_CAPTION, class_="#32770")
    assert len(found) == 1, found
    return found[0]
