"""The setup program's spine under Wine: the page sequence with its missing-template rules, Cancel
and the abort path, the clean-up that deletes only what the run wrote, and the top-level error
report. Everything is driven through the real dialogs."""
import random
import re
import shutil

import pytest

from harness import IDCANCEL, IDNO, IDOK, IDYES
from harness.paths import find_win_program
from steps import (CANCEL_CAPTION, CANCEL_PROMPT, DESTINATION_EDIT, LICENSE_CAPTION, accept_destination, accept_licence,
                   backdrop, disk_question, expect_abort, pack, start_setup)

DISK_SIZE = 30000


def place_setup(env, folder: str, variant: str = "Setup.exe") -> str:
    """Copies a build of the setup program into FOLDER (a C:\\ path) as Setup.exe."""
    target = env.to_unix(folder)
    target.mkdir(parents=True, exist_ok=True)
    shutil.copy(find_win_program(variant), target / "Setup.exe")
    return folder + "\\Setup.exe"


def pack_distribution(env, folder: str, variant: str = "Setup.exe") -> str:
    """Packs a small product (two volumes) with the given setup build into FOLDER."""
    rng = random.Random(7)  # incompressible data, so the archive's size is known in advance
    sizes = {"Glyphwork.Exe": 24000, "UnInstal.Exe": 9000, "GLYPHS.DAT": 12000}
    files = {name: bytes(rng.getrandbits(8) for _ in range(size)) for name, size in sizes.items()}
    dist = pack(env, folder, contents=files, disk_size=DISK_SIZE, variant=variant)
    assert dist.volumes == ["Glyphwor.001", "Glyphwor.002"]
    return dist.setup


def expect_abort_over_backdrop(driver, proc) -> int:
    """The abort message, owned by the backdrop; returns the exit code."""
    return expect_abort(driver, proc, owner=backdrop(driver)["hwnd"])


def test_without_main_template_no_dialog_and_exit_code_0(wine_env, driver):
    mark = driver.watch()
    proc = wine_env.run(place_setup(wine_env, "C:\\spine\\nomain", "Setup-NoMAIN.exe"))
    assert driver.wait_exit(proc) == 0
    # Every window the program made, from the driver's event log: the backdrop (with which Wine
    # makes the thread's IME window), no dialog. The program ends at once, so a window can be gone
    # before the driver reads its class, which is then empty: the count says what a lost class
    # cannot, that there was no third window.
    driver.sync_events()
    made = driver.events(mark, event="create")
    assert len(made) == 2, made
    assert sorted(e["class"] for e in made if e["class"]) in (["IME", "TBSetUp"], ["IME"], ["TBSetUp"], []), made


CANCEL_GESTURES = {
    "cancel button": lambda driver, page: driver.click(page["hwnd"], IDCANCEL),
    "escape": lambda driver, page: driver.key(page["hwnd"], "escape"),
    "close box": lambda driver, page: driver.close_box(page["hwnd"]),
    "alt+f4": lambda driver, page: driver.key(page["hwnd"], "alt+f4"),
}


@pytest.mark.parametrize("gesture", sorted(CANCEL_GESTURES))
def test_cancel_on_destination_asks_no_keeps_yes_aborts(wine_env, driver, gesture):
    proc, page = start_setup(wine_env, driver, place_setup(wine_env, "C:\\spine\\cancel"))
    driver.set_text(page["hwnd"], "D:\\SOMEWHERE", id=DESTINATION_EDIT)

    CANCEL_GESTURES[gesture](driver, page)
    box = driver.answer_message_box(caption=CANCEL_CAPTION, button=IDNO)
    assert (box.text, box.owner) == (CANCEL_PROMPT, 0)
    assert driver.window(page["hwnd"]) is not None, "No must keep the page"
    assert driver.text(page["hwnd"], id=DESTINATION_EDIT) == "D:\\SOMEWHERE"

    CANCEL_GESTURES[gesture](driver, page)
    driver.screenshot("cancel-question")
    driver.answer_message_box(caption=CANCEL_CAPTION, button=IDYES)
    assert expect_abort_over_backdrop(driver, proc) == 0


def test_abort_before_a_folder_is_confirmed_keeps_files_beside_the_setup(wine_env, driver):
    setup = place_setup(wine_env, "C:\\spine\\own-folder")
    folder = wine_env.to_unix("C:\\spine\\own-folder")
    for name in ["Glyphwork.Exe", "Glyphwor._TB"]:
        (folder / name).write_bytes(b"not this run's")
    proc, page = start_setup(wine_env, driver, setup)
    driver.click(page["hwnd"], IDCANCEL)
    driver.answer_message_box(caption=CANCEL_CAPTION, button=IDYES)
    assert expect_abort_over_backdrop(driver, proc) == 0
    for name in ["Glyphwork.Exe", "Glyphwor._TB"]:
        assert (folder / name).read_bytes() == b"not this run's"


def test_missing_stage_template_aborts_and_keeps_an_earlier_installation(wine_env, driver):
    """Without the assembly template the run aborts after the licence; the files of an earlier
    installation in the confirmed folder were not written by this run and stay."""
    dest = wine_env.to_unix("C:\\spine\\earlier")
    dest.mkdir(parents=True, exist_ok=True)
    for name in ["Glyphwork.Exe", "Glyphwor._TB"]:
        (dest / name).write_bytes(b"earlier installation")
    proc, page = start_setup(wine_env, driver, place_setup(wine_env, "C:\\spine\\noiprogress", "Setup-NoIPROGRESS.exe"))
    accept_destination(driver, page, "C:\\SPINE\\EARLIER")
    accept_licence(driver)
    assert expect_abort_over_backdrop(driver, proc) == 0
    for name in ["Glyphwork.Exe", "Glyphwor._TB"]:
        assert (dest / name).read_bytes() == b"earlier installation"


@pytest.mark.parametrize("variant, written", [
    ("Setup-NoPROGRESS.exe", "Glyphwor._TB"),   # aborts after the assembly: its archive goes
    ("Setup-NoGROUP.exe", "Glyphwork.Exe"),     # aborts after the extraction: its main executable goes
])
def test_missing_later_template_aborts_and_removes_what_the_run_wrote(wine_env, driver, variant, written):
    setup = pack_distribution(wine_env, f"C:\\spine\\dist-{variant[:-4]}", variant)
    dest = f"C:\\SPINE\\DEST-{variant[:-4].upper()}"
    proc, page = start_setup(wine_env, driver, setup)
    accept_destination(driver, page, dest)
    accept_licence(driver)
    assert expect_abort_over_backdrop(driver, proc) == 0
    assert not (wine_env.to_unix(dest) / written).exists()
    assert not (wine_env.to_unix(dest) / "Glyphwor._TB").exists()


def test_without_license_template_the_assembly_stage_follows(wine_env, driver):
    setup = pack_distribution(wine_env, "C:\\spine\\dist-nolicense", "Setup-NoLICENSE.exe")
    (wine_env.to_unix("C:\\spine\\dist-nolicense") / "Glyphwor.002").unlink()
    mark = driver.watch()
    proc, page = start_setup(wine_env, driver, setup)
    accept_destination(driver, page, "C:\\SPINE\\DEST-NOLICENSE")
    # The next dialog is the assembly stage, asking for the missing second disk.
    prompt = disk_question(driver)
    assert prompt.owner_caption == "Please Stand By..."
    driver.sync_events()
    assert driver.events(mark, event="create", caption=LICENSE_CAPTION) == []
    driver.click(prompt.hwnd, IDCANCEL)
    assert expect_abort_over_backdrop(driver, proc) == 0
    assert not (wine_env.to_unix("C:\\SPINE\\DEST-NOLICENSE") / "Glyphwor._TB").exists()


def test_missing_first_volume_ends_with_the_error_report(wine_env, driver):
    setup = pack_distribution(wine_env, "C:\\spine\\dist-novolume")
    (wine_env.to_unix("C:\\spine\\dist-novolume") / "Glyphwor.001").unlink()
    proc, page = start_setup(wine_env, driver, setup)
    accept_destination(driver, page, "C:\\SPINE\\DEST-NOVOLUME")
    accept_licence(driver)
    box = driver.wait_message_box(caption="Application Error")
    driver.screenshot("application-error")
    first, second, path = box.text.split("\n")
    assert re.fullmatch(r"Exception EInOutError in module Setup\.exe at [0-9A-F]{8}\.", first)
    assert second == "File not found."
    assert path.lower() == "c:\\spine\\dist-novolume\\glyphwor.001"
    assert box.owner == 0
    driver.answer_message_box(caption="Application Error", button=IDOK)
    assert driver.wait_exit(proc) == 1
