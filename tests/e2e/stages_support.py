"""What the installation-stage tests read from a running stage: its dialog, its bar's colours,
and the process held still while a stage is at work."""
import os
import signal

from harness.paths import platform
from steps import STAGE_CAPTION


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


class Frozen:
    """The setup process (with all that runs below the loader's process) stopped with SIGSTOP: it
    draws nothing and handles nothing, so the screen keeps what the stage last painted and posted
    input waits in its queue. Continues on exit."""

    def __init__(self, proc):
        self.proc = proc

    def __enter__(self):
        self.pids = self.proc.unix_pids()  # the program's own process, whichever bitness
        for pid in self.pids:
            os.kill(pid, signal.SIGSTOP)
        return self

    def __exit__(self, *exc):
        for pid in self.pids:
            try:
                os.kill(pid, signal.SIGCONT)
            except ProcessLookupError:
                pass


def freeze_when_written(watch, proc, name: str, at_least: int) -> Frozen:
    """Stops the process at the first file-system notification after which the file NAME of the
    watched folder holds AT_LEAST bytes: the stage writing it is then still at work (it writes
    more after that), and stays where it is until the caller continues it."""
    watch.wait_size(name, at_least, alive=lambda: proc.poll() is None)
    frozen = Frozen(proc).__enter__()
    if platform().bits == 32 and len(frozen.pids) < 2:
        frozen.__exit__()
        raise AssertionError("the 32-bit program's own process was not found: nothing was stopped")
    return frozen


def stage_dialog(driver) -> dict:
    """The one stage dialog there is (the assembly's has gone when the extraction's is up)."""
    found = driver.find_windows(caption=STAGE_CAPTION, class_="#32770")
    assert len(found) == 1, found
    return found[0]
