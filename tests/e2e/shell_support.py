"""Support of the completion tests: a packed product installed through the setup's real pages up
to the completion question, the shortcuts it leaves, and a registry key made unusable."""
import re
import shutil

from harness import IDCANCEL, IDOK
from harness.paths import platform
from steps import DESTINATION_EDIT, GROUP_CAPTION, MAIN_CAPTION, NAME_EDIT, accept_licence, run_pack

# The product the tests install: the harness's small test program, which shows a dialog
# (steps.TEST_PROGRAM_WINDOW) when it runs, so a started product can be seen.
PRODUCT_PROGRAM = "testapp.exe"
UNINSTALLER_BYTES = bytes(range(256)) * 12


def pack_distribution(setup_exe, product_exe, work):
    """Packs the product onto two disks for Setup.exe (built for two); returns the folder holding
    Setup.exe and both volumes."""
    product = work / "product"
    product.mkdir(parents=True)
    shutil.copyfile(product_exe, product / "Glyphwork.Exe")
    (product / "UnInstal.Exe").write_bytes(UNINSTALLER_BYTES)

    names = ["Glyphwork.Exe", "UnInstal.Exe"]
    # One pack tells the archive's size; the second cuts it into two volumes.
    run_pack(setup_exe, work / "one", product, names)
    archive = (work / "one" / "Glyphwor.001").stat().st_size
    dist = work / "dist"
    run_pack(setup_exe, dist, product, names, archive // 2 + 1)
    assert sorted(p.name for p in dist.glob("Glyphwor.*")) == ["Glyphwor.001", "Glyphwor.002"]
    return dist


def install(env, driver, dist, dest, shortcut_name=None, accept_group=True):
    """Runs Setup.exe from a copy of Dist in C:\\DIST: types Dest on the destination page, agrees to
    the licence, answers the Program Group page (typing Shortcut_name when given; Cancel when
    Accept_group is false). Returns the setup's process and the window that follows the page."""
    folder = env.prefix.drive_c / "DIST"
    if not folder.exists():
        shutil.copytree(dist, folder)
    proc = env.run(env.to_windows(folder / "Setup.exe"))
    page = driver.wait_window(caption=MAIN_CAPTION, timeout=60)["hwnd"]
    driver.set_text(page, "", id=DESTINATION_EDIT)
    driver.type_text(page, dest, id=DESTINATION_EDIT)
    driver.click(page, IDOK)
    accept_licence(driver)
    group = driver.wait_window(caption=GROUP_CAPTION, timeout=120)["hwnd"]
    if shortcut_name is not None:
        driver.set_text(group, "", id=NAME_EDIT)
        if shortcut_name:
            driver.type_text(group, shortcut_name, id=NAME_EDIT)
    driver.click(group, IDOK if accept_group else IDCANCEL)
    return proc


def link_files(env, folder):
    """Names of the shortcut files in a Windows folder (none when it does not exist)."""
    path = env.to_unix(folder)
    return sorted(p.name for p in path.iterdir() if p.name.lower().endswith(".lnk")) if path.is_dir() else []


def join_path(folder, name):
    """The setup's own rule: no second backslash after a folder that ends in one."""
    return name if not folder else folder + name if folder.endswith("\\") else folder + "\\" + name


def machine_key_path(key):
    """Where HKLM\\KEY of the view of the build under test is stored: a 32-bit program's
    HKLM\\Software is Software\\Wow6432Node on 64-bit Windows."""
    if platform().registry_view == 32 and key.lower().startswith("software\\"):
        return "Software\\Wow6432Node\\" + key[len("software\\"):]
    return key


def make_self_link(prefix, key):
    """Turns the HKLM key Key (and all below it) into a registry link that points at itself, so
    that nothing can open or create it. Edits system.reg: the prefix's wineserver must be down."""
    key = machine_key_path(key)
    reg = prefix.path / "system.reg"
    text = reg.read_text(encoding="latin-1")
    blocks = re.split(r"\n(?=\[)", text)
    name = key.replace("\\", "\\\\").lower()
    kept = [b for b in blocks if not (b.lower().startswith(f"[{name}]") or b.lower().startswith(f"[{name}\\\\"))]
    target = ",".join(f"{b:02x}" for b in ("\\Registry\\Machine\\" + key).encode("utf-16-le"))
    kept.append(f"[{key.replace(chr(92), chr(92) * 2)}] 0\n#link\n\"SymbolicLinkValue\"=hex(6):{target}\n")
    reg.write_text("\n".join(kept), encoding="latin-1")
