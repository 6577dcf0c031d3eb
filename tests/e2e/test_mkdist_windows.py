"""mkdist.exe, the packager for publishers who pack on Windows, does under Wine what the Linux
mkdist does: it packs the sample product (with the setup program of the build under test) into
the very same bytes, verifies and lists it with the same words, unpacks it into the same files,
again over the files of an earlier unpack, and refuses a damaged volume as the Linux one does.
It cannot sign and says so before it packs anything; nor can it check a signature, and it does
not let that pass for a check.

Both run in folders of the same layout and are given relative paths, so their words differ only
where Windows spells a path with '\\' and ends a line with CR LF."""
import shutil
import subprocess

import pytest

from harness.paths import REPO_ROOT, driver_build_dir, find_win_program
from steps import mkdist

MKDIST_EXE = driver_build_dir() / "bin" / "mkdist.exe"  # 64-bit, beside the driver


def product_names():
    names = subprocess.run(["python3", str(REPO_ROOT / "product" / "manifest.py"), "names"], check=True,
                           capture_output=True, text=True).stdout.split()
    assert names[0] == "Glyphwork.Exe"
    return names


@pytest.fixture(scope="module")
def folders(wine_env, tmp_path_factory):
    """Two folders of the same layout, one for each mkdist: the setup program under test and
    the sample product (its programs and data files as the build made them)."""
    setup = find_win_program("Setup.exe")
    product = setup.parent / "Glyphwork"
    root = wine_env.to_unix("C:\\packing")
    made = {}
    for side in ("linux", "windows"):
        folder = root / side
        (folder / "product").mkdir(parents=True)
        shutil.copyfile(setup, folder / "Setup.exe")
        for name in product_names():
            shutil.copyfile(product / name, folder / "product" / name)
        made[side] = folder
    return made


def run_both(wine_env, folders, *args):
    """Runs mkdist ARGS in each folder; returns {side: CompletedProcess}, the Windows one's text
    with its lines ended and its paths spelt as on Linux."""
    linux = subprocess.run([str(mkdist()), *args], cwd=folders["linux"], capture_output=True, timeout=120)
    proc = wine_env.run(MKDIST_EXE, args, cwd=folders["windows"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out, err = proc.popen.communicate(timeout=180)
    windows = subprocess.CompletedProcess(args, proc.popen.returncode, out, err)
    return {"linux": linux, "windows": windows}


def text(result, stream="stdout"):
    raw = getattr(result, stream).decode()
    return raw.replace("\r\n", "\n").replace("\\", "/")


def assert_same_words(results, stream="stdout"):
    assert text(results["windows"], stream) == text(results["linux"], stream)
    # Windows ends its lines as Windows does, and only there differs byte for byte.
    assert "\n" not in getattr(results["windows"], stream).decode().replace("\r\n", "")


def tree(folder):
    return {str(p.relative_to(folder)): p.read_bytes() for p in sorted(folder.rglob("*")) if p.is_file()}


def test_packs_the_same_bytes_and_verifies_and_lists_alike(wine_env, folders):
    assert MKDIST_EXE.is_file(), f"{MKDIST_EXE} was not built"
    names = product_names()
    packed = run_both(wine_env, folders, "pack", "--setup", "Setup.exe", "--out", "dist", "product", *names)
    for side, result in packed.items():
        assert result.returncode == 0, (side, result.stderr)
    assert_same_words(packed)

    dist = {side: tree(folders[side] / "dist") for side in folders}
    assert sorted(dist["linux"]) == ["Glyphwor.001", "Glyphwor.002", "Setup.exe"]
    assert dist["windows"] == dist["linux"]

    verified = run_both(wine_env, folders, "verify", "dist")
    for side, result in verified.items():
        assert result.returncode == 0, (side, result.stderr)
    assert text(verified["linux"]).endswith("verify: OK\n")
    assert_same_words(verified)

    listed = run_both(wine_env, folders, "list", "dist/Setup.exe")
    for side, result in listed.items():
        assert result.returncode == 0, (side, result.stderr)
    assert f"{len(names) - 1} entries" in text(listed["linux"])
    assert_same_words(listed)


def test_unpacks_the_same_files_over_older_ones(wine_env, folders):
    # The packed distribution of the test above, unpacked where files of the same names stand:
    # each is replaced, which a plain rename on Windows would refuse.
    assert (folders["windows"] / "dist" / "Setup.exe").is_file()
    for side in folders:
        (folders[side] / "out" / "Help").mkdir(parents=True)
        for name in ("Glyphwork.Exe", "README", "Help/GLYPHWRK.HLP"):
            (folders[side] / "out" / name).write_bytes(b"an older file\r\n")
    unpacked = run_both(wine_env, folders, "unpack", "dist", "out")
    for side, result in unpacked.items():
        assert result.returncode == 0, (side, result.stderr)
    assert_same_words(unpacked)
    out = {side: tree(folders[side] / "out") for side in folders}
    assert out["windows"] == out["linux"]
    product = folders["linux"] / "product"
    assert sorted(out["linux"]) == sorted("Help/" + n if n.endswith(".HLP") else n for n in product_names())
    for name in ("Glyphwork.Exe", "README", "Help/GLYPHWRK.HLP"):
        assert out["linux"][name] == (product / name.replace("Help/", "")).read_bytes()


def test_refuses_a_damaged_volume_alike(wine_env, folders):
    for side in folders:
        shutil.copytree(folders[side] / "dist", folders[side] / "damaged")
        volume = folders[side] / "damaged" / "Glyphwor.002"
        data = bytearray(volume.read_bytes())
        data[len(data) // 2] ^= 0x01
        volume.write_bytes(bytes(data))
    verified = run_both(wine_env, folders, "verify", "damaged")
    for side, result in verified.items():
        assert result.returncode == 1, (side, result.stdout, result.stderr)
    assert "Glyphwor.002: CRC-32" in text(verified["linux"], "stderr")
    assert_same_words(verified, "stderr")


def test_cannot_sign_nor_check_a_signature_and_says_so(wine_env, folders):
    folder = folders["windows"]
    names = product_names()
    proc = wine_env.run(MKDIST_EXE, ["pack", "--setup", "Setup.exe", "--out", "signed", "--sign-cert", "cert.pem",
                                     "--sign-key", "key.pem", "product", *names],
                        cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    _, err = proc.popen.communicate(timeout=120)
    assert proc.popen.returncode == 1
    assert "this mkdist cannot sign" in err.decode()
    assert not (folder / "signed").exists()
    # The help says so too (the same text in both builds).
    usage = subprocess.run([str(mkdist()), "--help"], capture_output=True, text=True, check=True).stdout
    assert "Only the Linux mkdist signs" in usage

    # A distribution the Linux mkdist signed: the Windows one says it did not check the signature,
    # and fails when a certificate chain check was asked for.
    cert, key = folder / "cert.pem", folder / "key.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", str(key), "-out", str(cert),
                    "-days", "2", "-subj", "/CN=Glyphwork Test Signer", "-addext", "extendedKeyUsage=codeSigning"],
                   check=True, capture_output=True)
    subprocess.run([str(mkdist()), "pack", "--setup", "Setup.exe", "--out", "signed", "--sign-cert", "cert.pem",
                    "--sign-key", "key.pem", "product", *names], cwd=folder, check=True, capture_output=True)
    proc = wine_env.run(MKDIST_EXE, ["verify", "--ca-file", "cert.pem", "signed"], cwd=folder,
                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out, err = proc.popen.communicate(timeout=120)
    assert proc.popen.returncode == 1, (out, err)
    assert "its Authenticode signature is not checked by this mkdist" in err.decode()
    assert "verify: OK" not in out.decode()
