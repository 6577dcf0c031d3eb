"""Another publisher's product, packed by the stock build: Inkling 2.1.4 by Quillmark Software,
with its own licence, main program, volume names, logo and colours, described in a product
description and signed. The stock Setup.exe and UnInstal.Exe serve it: installed through the real
pages (a screenshot of every page and box), updated, removed by its uninstaller interactively and
quietly, and installed and removed silently. No window text, caption, box, log line, registry key
or value, shortcut, folder or file name of any run names the sample product or its maker."""
import re
import shutil
import subprocess

import pytest
from PIL import Image

from harness import IDNO, IDOK, IDYES, find_win_program
from backdrop_pixels import stable_screenshot
from harness.paths import REPO_ROOT, platform
from steps import (DESTINATION_EDIT, GROUP_CAPTION, LICENSE_CAPTION, MAIN_CAPTION, NAME_EDIT, UNINSTALL_KEY, help_dir,
                   mkdist, on_disk, product_bytes, programs_folder, run_pack)
from test_mkdist_windows import MKDIST_EXE
from test_signed_distribution import make_signer, unsigned
from test_unattended import created_windows, read_log, run_setup

NAME, PUBLISHER, KEY_WORD, VERSION = "Inkling", "Quillmark Software", "Quillmark", "2.1.4"
MAIN, BASE, SHORTCUT, FOLDER = "Inkling.exe", "INKDISK", "Inkling Sketchpad", "Quillmark Inkling"
TITLE, NOTICE = "Inkling 2.1 Setup", "(c) 2026 Quillmark Software"
BACKGROUND = (0x1E, 0x5A, 0x32)  # GradientFrom = GradientTo: one flat fill
LICENCE = "INKLING END USER LICENCE\n\nQuillmark Software lets you sketch with Inkling on one computer.\n"
FORBIDDEN = re.compile("glyphwor|tallowbeck", re.IGNORECASE)
ENTRY_KEY = UNINSTALL_KEY + "\\" + NAME
DEST = "C:\\Program Files\\" + FOLDER
RELEASE_BUILD = platform().bits == 32
not_on_release = pytest.mark.skipif(RELEASE_BUILD, reason="the test command's time: the 64-bit build runs the "
                                                            "interactive route, the release build the silent one")


def logo() -> Image.Image:
    """Quillmark's logo: a quill-coloured band with a dark nib, 150 x 40 pixels."""
    image = Image.new("RGB", (150, 40), (250, 240, 200))
    for x in range(150):
        for y in range(40):
            if abs(y - 20) < x // 10:
                image.putpixel((x, y), (40, 20, 120))
    return image


# A 24-bit row of 150 pixels is 450 bytes, padded to 452; the headers take 54.
LOGO_BYTES = 54 + 452 * 40


# The test run's own folders, as the host and Wine spell them: the temporary one (the test command
# names it "glyphwork-e2e.XXXXXX") and the clone's. Their names are not the product's, so paths
# below them are judged without them.
HOST_TEMP = []


@pytest.fixture(autouse=True, scope="session")
def host_temp(tmp_path_factory):
    folders = [str(tmp_path_factory.getbasetemp()), str(REPO_ROOT)]
    HOST_TEMP[:] = folders + ["Z:" + folder.replace("/", "\\") for folder in folders]


def clean(text, what):
    judged = text or ""
    for folder in HOST_TEMP:
        judged = re.sub(re.escape(folder), "<temp>", judged, flags=re.IGNORECASE)
    assert not FORBIDDEN.search(judged), f"{what} names the sample product: {text!r}"


def write_description(folder):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "licence.txt").write_text(LICENCE)
    logo().save(folder / "quill.bmp")  # 24 bits a pixel, uncompressed, bottom-up
    colour = "#%02X%02X%02X" % BACKGROUND
    (folder / "inkling.product").write_text(
        f"# Inkling, as Quillmark ships it\nName = {NAME}\nPublisher = {PUBLISHER}\nPublisherKey = {KEY_WORD}\n"
        f"Version = {VERSION}\nMainExe = {MAIN}\nShortcut = {SHORTCUT}\nFolder = {FOLDER}\nVolumeBase = {BASE}\n"
        f"Title = {TITLE}\nNotice = {NOTICE}\nGradientFrom = {colour}\nGradientTo = {colour}\n"
        f"TitleColor = #FFFFFF\nLicence = licence.txt\nLogo = quill.bmp\n")
    return folder / "inkling.product"


def product_files():
    return {MAIN: find_win_program("testapp.exe").read_bytes(),
            "UnInstal.Exe": find_win_program("UnInstal.Exe").read_bytes(),
            "QUILL.HLP": b"brushes and nibs\r\n" * 200, "NIBS.DAT": product_bytes(150000, 7), "README.TXT": b"sketch\r\n"}


@pytest.fixture(scope="module")
def inkling(wine_env, tmp_path_factory):
    """The distribution, packed by the stock mkdist and Setup.exe in two volumes and signed; the
    Unix folder of the Wine folder C:\\INKLING."""
    work = tmp_path_factory.mktemp("inkling")
    description = write_description(work / "description")
    product = work / "product"
    product.mkdir()
    for name, data in product_files().items():
        (product / name).write_bytes(data)
    cert, key = make_signer(work / "signer", "Quillmark Software Signer")
    names = list(product_files())
    # The archive's size, so that the distribution takes exactly two volumes.
    probe = run_pack(find_win_program("Setup.exe"), work / "probe", product, names, None, "--product", str(description))
    archive = int(re.search(r"archive: (\d+) bytes", probe.stdout).group(1))
    dist = wine_env.to_unix("C:\\INKLING")
    packed = run_pack(find_win_program("Setup.exe"), dist, product, names, archive // 2 + 1, "--product",
                      str(description), "--sign-cert", str(cert), "--sign-key", str(key))
    assert sorted(p.name for p in dist.iterdir()) == ["INKDISK.001", "INKDISK.002", "Setup.exe"], packed.stdout
    clean(packed.stdout, "mkdist pack's report")
    return dist


def mkdist_run(*args):
    return subprocess.run([str(mkdist()), *map(str, args)], capture_output=True, text=True, timeout=300)


def test_list_verify_and_unpack_read_the_products_own_names(inkling, tmp_path):
    listing = mkdist_run("list", inkling / "Setup.exe")
    assert listing.returncode == 0, listing.stderr
    for line in (f"Name = {NAME}", f"Publisher = {PUBLISHER}", f"Version = {VERSION}", f"VolumeBase = {BASE}",
                 f"MainExe = {MAIN}", "GradientFrom = #1E5A32", f"Logo = {LOGO_BYTES} bytes"):
        assert line in listing.stdout, listing.stdout
    assert f"{BASE}.002" in listing.stdout and f"destination, as {MAIN}" in listing.stdout
    verify = mkdist_run("verify", inkling)
    assert verify.returncode == 0, verify.stdout + verify.stderr
    unpack = mkdist_run("unpack", inkling, tmp_path / "out")
    assert unpack.returncode == 0, unpack.stdout + unpack.stderr
    assert (tmp_path / "out" / MAIN).read_bytes() == product_files()[MAIN]
    for output in (listing.stdout, verify.stdout, unpack.stdout):
        clean(output, "mkdist's output")
    # The packed uninstaller carries the description at its end, inside the decoded stream's SHA-256.
    uninstaller = (tmp_path / "out" / "UnInstal.Exe").read_bytes()
    assert uninstaller.startswith(product_files()["UnInstal.Exe"]) and b"GWPROD01" in uninstaller[-40000:]


def test_the_windows_mkdist_reads_the_products_own_names(wine_env, inkling):
    """mkdist.exe, as a publisher runs it on Windows: list shows the description, verify passes."""
    checks = ((["list", "Setup.exe"], f"VolumeBase = {BASE}"), (["verify", "."], "copies all 2 volume(s)"))
    for args, expect in checks:
        proc = wine_env.run(MKDIST_EXE, args, cwd=inkling, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        out, err = proc.popen.communicate(timeout=180)
        assert proc.popen.returncode == 0, (out + err).decode()
        assert expect in out.decode(), out.decode()
        clean(out.decode(), "mkdist.exe's output")


def drive_tree(env):
    return {str(p.relative_to(env.prefix.drive_c)) for p in env.prefix.drive_c.rglob("*")}


def registry_names(driver, root, key, depth=2):
    """Every subkey, value name and text value below KEY, as text, DEPTH levels deep."""
    listing = driver.reg_list(root, key)
    if not listing:
        return []
    found = []
    for sub in listing["subkeys"]:
        found.append(sub)
        if depth > 1:
            found += registry_names(driver, root, key + "\\" + sub, depth - 1)
    for name, (_, value) in listing["values"].items():
        found += [name, str(value)]
    return found


def check_machine_is_clean(env, driver, before):
    for path in drive_tree(env) - before:
        clean(path, "a file or folder")
    clean(" ".join(registry_names(driver, "HKLM", UNINSTALL_KEY)), "the list of installed programs")
    clean(" ".join(registry_names(driver, "HKCU", "Software", 1)), "HKCU\\Software")


def page_texts(driver, hwnd):
    return [driver.text(hwnd)] + [c["text"] for c in driver.controls(hwnd)]


def check_page(driver, hwnd, shot):
    for text in page_texts(driver, hwnd):
        clean(text, f"a text of {shot}")
    driver.screenshot(shot)


def insert(env, number):
    """Disk NUMBER of the distribution in C:\\DISK (disk 1 with the setup program)."""
    disk = env.prefix.drive_c / "DISK"
    disk.mkdir(exist_ok=True)
    for old in disk.glob(BASE + ".*"):
        old.unlink()
    dist = env.to_unix("C:\\INKLING")
    if number == 1:
        shutil.copyfile(dist / "Setup.exe", disk / "Setup.exe")
    shutil.copyfile(dist / f"{BASE}.{number:03d}", disk / f"{BASE}.{number:03d}")
    return "C:\\DISK\\Setup.exe"


def entry(driver):
    return {name: driver.reg_get("HKLM", ENTRY_KEY, name) for name in ("DisplayName", "Publisher", "DisplayVersion",
                                                                        "UnInstallString")}


def remove(env, driver, program, shots=True):
    """The uninstaller started as the list of installed programs starts it, Yes to its question."""
    proc = env.run(program, cwd=env.start_folder(on_disk(env, program.rsplit("\\", 1)[0])))
    box = driver.wait_message_box(f"{NAME} Uninstall", timeout=60)
    assert box.text.startswith(f"Do you want to remove {NAME} and all of its components"), box.text
    clean(box.text, "the uninstaller's question")
    if shots:
        driver.screenshot("uninstall-question")
    driver.answer_message_box(f"{NAME} Uninstall", IDYES)
    done = driver.wait_message_box(f"{NAME} Uninstall", timeout=120)
    assert done.text == f"{NAME} has been removed from your computer.", done.text
    if shots:
        driver.screenshot("uninstall-done")
    driver.answer_message_box(f"{NAME} Uninstall", IDOK)
    assert driver.wait_exit(proc, timeout=60) == 0


@not_on_release
def test_installed_through_the_pages_updated_and_removed(wine_env, driver, inkling):
    env = wine_env
    before = drive_tree(env)
    mark = driver.watch()
    proc = env.run(insert(env, 1))
    page = driver.wait_window(caption=MAIN_CAPTION, class_="#32770", timeout=60)
    # The backdrop: the description's colour and logo, once the page's message loop has painted it.
    shot = stable_screenshot(driver, "01-destination", lambda image: image.getpixel((5, 0)) == BACKGROUND)
    width, height = shot.image.size
    quill = logo()
    origin = (width // 2 - quill.width // 2, height - quill.height - 6)
    assert all(shot.image.getpixel((origin[0] + x, origin[1] + y)) == quill.getpixel((x, y))
               for x in range(0, quill.width, 3) for y in range(0, quill.height, 3))
    check_page(driver, page["hwnd"], "01-destination")
    assert driver.text(page["hwnd"], DESTINATION_EDIT).upper() == DEST.upper()
    assert any(f"would like {NAME} to be located" in t for t in page_texts(driver, page["hwnd"]))
    driver.click(page["hwnd"], IDOK)

    licence = driver.wait_window(caption=LICENSE_CAPTION, timeout=60)
    texts = page_texts(driver, licence["hwnd"])
    assert any("Quillmark Software lets you sketch" in t for t in texts), texts
    check_page(driver, licence["hwnd"], "02-licence")
    driver.click(licence["hwnd"], IDOK)

    box = driver.wait_message_box(caption=NAME, timeout=300)
    assert box.text == "Please Insert Disk number 2"
    driver.screenshot("03-insert-disk-2")
    insert(env, 2)
    driver.answer_message_box(NAME, IDOK)

    group = driver.wait_window(caption=GROUP_CAPTION, timeout=600)
    assert driver.text(group["hwnd"], NAME_EDIT) == SHORTCUT
    check_page(driver, group["hwnd"], "04-program-group")
    driver.click(group["hwnd"], IDOK)

    done = driver.wait_message_box(NAME, timeout=60)
    assert done.text == f"{NAME} has been successfully installed.\r\n\r\nDo you wish to run {NAME}?"
    driver.screenshot("05-completion")
    driver.answer_message_box(NAME, IDNO)
    assert driver.wait_exit(proc) == 0
    for window_class, caption in created_windows(driver, mark):
        clean(caption, f"the caption of a {window_class} window")

    folder = on_disk(env, DEST)
    assert sorted(p.name for p in folder.iterdir()) == sorted(["INSTALL.REC", MAIN, "NIBS.DAT", "README.TXT",
                                                               "UnInstal.Exe"])
    assert (folder / MAIN).read_bytes() == product_files()[MAIN]
    assert (help_dir(env) / "QUILL.HLP").is_file()
    assert (programs_folder(env, driver) / f"{SHORTCUT}.LNK").is_file()
    values = entry(driver)
    assert values.pop("UnInstallString").upper() == (DEST + "\\UnInstal.Exe").upper()  # the page upper-cases
    assert values == {"DisplayName": NAME, "Publisher": PUBLISHER, "DisplayVersion": VERSION}
    assert driver.reg_list("HKCU", "Software\\" + KEY_WORD) is not None
    check_machine_is_clean(env, driver, before)

    # Updated: the same distribution again, over the installation, unattended.
    log = "C:\\inkling-update.log"
    insert(env, 1)
    shutil.copyfile(inkling / f"{BASE}.002", env.prefix.drive_c / "DISK" / f"{BASE}.002")
    proc, _ = run_setup(env, driver, "C:\\DISK\\Setup.exe", "/VERYSILENT", "/SUPPRESSMSGBOXES",
                        f"/DIR={DEST}", f"/LOG={log}")
    assert driver.wait_exit(proc, timeout=600) == 0
    for line in read_log(env, log):
        clean(line, "a line of the log")
    assert entry(driver)["DisplayVersion"] == VERSION

    remove(env, driver, entry(driver)["UnInstallString"])
    assert not folder.exists()
    assert not (programs_folder(env, driver) / f"{SHORTCUT}.LNK").exists()
    assert driver.reg_list("HKLM", ENTRY_KEY) is None
    check_machine_is_clean(env, driver, before)


def test_installed_silently_and_removed_quietly(wine_env, driver, inkling):
    env = wine_env
    before = drive_tree(env)
    dest, log = "C:\\Quill\\Silent", "C:\\inkling-silent.log"
    env.to_unix("C:\\Quill").mkdir(exist_ok=True)
    proc, _ = run_setup(env, driver, env.to_windows(inkling / "Setup.exe"), "/VERYSILENT", "/SUPPRESSMSGBOXES",
                        f"/DIR={dest}", f"/LOG={log}")
    assert driver.wait_exit(proc, timeout=900) == 0
    lines = read_log(env, log)
    assert any(NAME in line for line in lines), lines
    for line in lines:
        clean(line, "a line of the log")
    assert entry(driver)["DisplayName"] == NAME and entry(driver)["Publisher"] == PUBLISHER
    assert (on_disk(env, dest) / MAIN).read_bytes() == product_files()[MAIN]
    check_machine_is_clean(env, driver, before)

    quiet = driver.reg_get("HKLM", ENTRY_KEY, "QuietUninstallString")
    program, args = quiet.split('" ', 1) if quiet.startswith('"') else quiet.split(" ", 1)
    proc = env.run(program.strip('"'), args=args.split(), cwd=env.start_folder(on_disk(env, dest)))
    assert driver.wait_exit(proc, timeout=300) == 0
    assert not on_disk(env, dest).exists()
    assert driver.reg_list("HKLM", ENTRY_KEY) is None
    check_machine_is_clean(env, driver, before)


def test_a_changed_byte_of_the_description_is_refused_as_damage(wine_env, driver, inkling):
    """The description in Setup.exe changed after packing (the signature taken off first, as a
    forger would): verify and the setup program refuse the distribution, and nothing is installed."""
    env = wine_env
    folder = env.to_unix("C:\\FORGED")
    folder.mkdir()
    for volume in (f"{BASE}.001", f"{BASE}.002"):
        shutil.copyfile(inkling / volume, folder / volume)
    unsigned(inkling / "Setup.exe", folder / "Setup.exe")
    data = bytearray((folder / "Setup.exe").read_bytes())
    at = data.index(b"lets you sketch")
    data[at] ^= 0x20  # "Lets you sketch"
    (folder / "Setup.exe").write_bytes(bytes(data))
    verify = mkdist_run("verify", folder)
    assert verify.returncode == 1 and "the product description's checksum does not match" in verify.stderr, (
        verify.stdout + verify.stderr)
    dest, log = "C:\\Quill\\Forged", "C:\\inkling-forged.log"
    env.to_unix("C:\\Quill").mkdir(exist_ok=True)
    proc, _ = run_setup(env, driver, "C:\\FORGED\\Setup.exe", "/VERYSILENT", "/SUPPRESSMSGBOXES", f"/DIR={dest}",
                        f"/LOG={log}")
    assert driver.wait_exit(proc, timeout=300) != 0
    assert any("the product description's checksum does not match" in line for line in read_log(env, log))
    assert not on_disk(env, dest).exists()
    assert driver.reg_list("HKLM", ENTRY_KEY) is None


# Each bad value of a description, and what pack says before it writes anything.
REFUSALS = {
    "a volume base too long for 8.3": ("VolumeBase = INKDISKS9", "VolumeBase \"INKDISKS9\" must be 1 to 8 characters"),
    "a main program that is no .exe": ("MainExe = Inkling.com", "MainExe \"Inkling.com\" must end in .exe"),
    "a device name": ("Folder = NUL", "names a Windows device"),
    "a version of words": ("Version = two", "Version \"two\" is not 1 to 4 numbers"),
    "a colour of words": ("TitleColor = white", "TitleColor \"white\" is no colour"),
    "a logo that is no bitmap": ("Logo = licence.txt", "Logo: not a BMP file"),
    "an unknown key": ("Colour = #000000", "unknown key \"Colour\""),
}


@pytest.mark.parametrize("case", list(REFUSALS))
def test_a_bad_value_is_refused_at_pack_time_and_nothing_is_written(tmp_path, case):
    line, says = REFUSALS[case]
    description = write_description(tmp_path / "description")
    key = line.split(" = ")[0]
    kept = [l for l in description.read_text().splitlines() if not l.startswith(key + " =")]
    description.write_text("\n".join(kept + [line]) + "\n")
    product = tmp_path / "product"
    product.mkdir()
    (product / MAIN).write_bytes(b"MZ" + bytes(500))
    (product / "UnInstal.Exe").write_bytes(b"MZ" + bytes(300))
    run = mkdist_run("pack", "--setup", find_win_program("Setup.exe"), "--out", tmp_path / "dist", "--product",
                     description, product, MAIN, "UnInstal.Exe")
    assert run.returncode == 1 and says in run.stderr, run.stderr
    assert not (tmp_path / "dist").exists()


def test_the_sample_description_names_glyphwork_as_the_built_in_values_do():
    """product/glyphwork.product gives what Setup.exe has built in: the product's identity, the
    names of the distribution format and the licence's text, so the two cannot drift apart."""
    lines = dict(line.split(" = ", 1) for line in (REPO_ROOT / "product" / "glyphwork.product").read_text().splitlines()
                 if line and not line.startswith("#"))
    identity = (REPO_ROOT / "product" / "product_identity.h").read_text()
    defined = dict(re.findall(r'#define (GLYPHWORK_\w+) "([^"]*)"', identity))
    names = (REPO_ROOT / "src" / "catalog" / "distribution_format.h").read_text()
    built_in = dict(re.findall(r'std::string (\w+) = "([^"]*)";', names))
    assert lines["Name"] == defined["GLYPHWORK_PRODUCT_NAME"] == built_in["Product"]
    assert lines["Publisher"] == defined["GLYPHWORK_PUBLISHER"]
    assert lines["Notice"] == defined["GLYPHWORK_COPYRIGHT"]
    assert lines["Version"] == defined["GLYPHWORK_VERSION_TEXT"]
    assert (lines["MainExe"], lines["VolumeBase"], lines["PublisherKey"]) == (
        built_in["MainExe"], built_in["VolumeBase"], built_in["MakerKeyWord"])
    source = (REPO_ROOT / "src" / "common" / "agreement_text.cpp").read_text()
    literal = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', source[source.index("LicenseAgreement ="):]))
    agreement = literal.encode().decode("unicode_escape")
    licence = (REPO_ROOT / "product" / lines["Licence"]).read_text()
    assert licence.replace("\n", "\r\n") == agreement
