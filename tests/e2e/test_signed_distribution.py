"""A signed distribution: mkdist pack signs the packed Setup.exe last (osslsigncode, with a
throw-away certificate made here), the signature verifies, mkdist verify passes, and the setup
program finds its catalogue in front of the signature's certificate table and installs byte for
byte. A certificate table that points past the file's end is refused before anything is written."""
import re
import shutil
import struct
import subprocess

import pytest

from harness import IDOK, find_win_program
from steps import MAIN_EXE, ONE_DISK, assert_installed, case_slug, dest_files, install, mkdist, pack, start_to_stages

HELP = "GLYPHWRK.HLP"


@pytest.fixture
def signer(tmp_path):
    """A self-signed code-signing certificate and its key, made for this test only."""
    cert, key = tmp_path / "cert.pem", tmp_path / "key.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", str(key), "-out", str(cert),
                    "-days", "2", "-subj", "/CN=Glyphwork Test Signer", "-addext", "extendedKeyUsage=codeSigning"],
                   check=True, capture_output=True)
    return cert, key


def product():
    return {MAIN_EXE: find_win_program("testapp.exe").read_bytes(),
            "UnInstal.Exe": find_win_program("UnInstal.Exe").read_bytes(),
            HELP: b"help topics\r\n" * 300, "CHARMAP.TXT": bytes(range(256)) * 97, "README": b"first steps\r\n"}


def pack_signed(env, signer, dist_folder):
    """Packs the product for one disk into the Wine folder DIST_FOLDER and signs it; returns the
    distribution (mkdist's output in its pack_output)."""
    cert, key = signer
    dist = pack(env, dist_folder, contents=product(), variant="Setup-Disks1.exe", disk_size=ONE_DISK,
                options=("--sign-cert", cert, "--sign-key", key))
    assert dist.volumes == ["Glyphwor.001"]
    return dist


def security_directory(data: bytes):
    """(file offset, size) of the PE file's certificate table, from data directory 4."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    return struct.unpack_from("<II", data, optional + (112 if magic == 0x20B else 96) + 4 * 8)


def osslsigncode_verify(path, cert):
    # The certificate is self-signed, so it is given as its own trust anchor (-CAfile): then
    # the chain verifies and what remains to check is the signature over the file's digest.
    return subprocess.run(["osslsigncode", "verify", "-in", str(path), "-CAfile", str(cert)],
                          capture_output=True, text=True)


def mkdist_verify(folder, *options):
    return subprocess.run([str(mkdist()), "verify", *map(str, options), str(folder)], capture_output=True, text=True)


def digests(output: str):
    current = re.search(r"Current message digest\s*:\s*([0-9A-F]+)", output).group(1)
    calculated = re.search(r"Calculated message digest\s*:\s*([0-9A-F]+)", output).group(1)
    return current, calculated


def test_a_signed_distribution_verifies_and_installs_byte_for_byte(wine_env, driver, signer, tmp_path):
    dist = pack_signed(wine_env, signer, "C:\\signed\\dist")
    setup = dist.unix / "Setup.exe"
    data = setup.read_bytes()

    # The signature is the last thing in the file, right after the catalogue.
    table_at, table_size = security_directory(data)
    assert table_size > 0 and table_at + table_size == len(data) and table_at % 8 == 0
    assert re.search(r"\+ signature \d+ bytes\)", dist.pack_output), dist.pack_output

    checked = osslsigncode_verify(setup, signer[0])
    assert checked.returncode == 0, checked.stdout + checked.stderr
    assert "Signature verification: ok" in checked.stdout
    current, calculated = digests(checked.stdout)
    assert current == calculated

    # One changed byte of the catalogue breaks the signature: the check can fail.
    damaged = bytearray(data)
    damaged[table_at - 3] ^= 0x01
    (tmp_path / "damaged.exe").write_bytes(bytes(damaged))
    refused = osslsigncode_verify(tmp_path / "damaged.exe", signer[0])
    assert refused.returncode != 0
    current, calculated = digests(refused.stdout)
    assert current != calculated

    # mkdist verify checks the signature too, and names the signer; the throw-away certificate
    # is trusted only when it is given as the issuer.
    verify = mkdist_verify(dist.unix, "--ca-file", signer[0])
    assert verify.returncode == 0, verify.stdout + verify.stderr
    assert re.search(r"ok: the setup program's Authenticode signature matches its bytes \(digest [0-9A-F]{64}\), "
                     r"signed by /CN=Glyphwork Test Signer; the certificate chain verifies against ", verify.stdout), \
        verify.stdout
    untrusted = mkdist_verify(dist.unix)
    assert untrusted.returncode == 0, untrusted.stdout + untrusted.stderr
    assert "signed by /CN=Glyphwork Test Signer" in untrusted.stdout
    assert "certificate chain does not lead to a certificate this system trusts" in untrusted.stderr
    # One byte of the catalogue changed after signing: refused, whatever the checksums say.
    broken = tmp_path / "broken"
    shutil.copytree(dist.unix, broken)
    (broken / "Setup.exe").write_bytes(bytes(damaged))
    refused = mkdist_verify(broken, "--ca-file", signer[0])
    assert refused.returncode == 1, refused.stdout + refused.stderr
    assert re.search(r"problem: \S*Setup\.exe: the signature no longer matches the file: it signed the digest "
                     r"[0-9A-F]{64}, the file's is [0-9A-F]{64}; the setup program was changed after it was signed",
                     refused.stderr), refused.stderr
    assert "signature matches" not in refused.stdout and "verify: OK" not in refused.stdout
    listing = subprocess.run([str(mkdist()), "list", str(setup)], capture_output=True, text=True)
    assert f"signed: a certificate table of {table_size} bytes at {table_at}" in listing.stdout

    dest = "C:\\SIGNED\\GLYPHWORK"
    install(wine_env, driver, dist, dest, shortcut=False)
    assert_installed(wine_env, dist, dest)  # the help file in the Windows help folder
    assert setup.read_bytes() == data, "the setup program is only read"


def test_a_certificate_table_past_the_end_is_refused_before_anything_is_written(wine_env, driver, signer):
    dist = pack_signed(wine_env, signer, "C:\\signed\\cut")
    setup = dist.unix / "Setup.exe"
    data = setup.read_bytes()
    setup.write_bytes(data[:-8])  # the table now reaches 8 bytes past the end
    dest = "C:\\SIGNED\\CUT"
    proc = start_to_stages(wine_env, driver, dist, dest)
    box = driver.wait_message_box(caption="Application Error", timeout=60)
    first, second = box.text.split("\n")
    assert re.fullmatch(r"Exception EInOutError in module Setup\.exe at [0-9A-F]{8}\.", first)
    assert re.fullmatch(r"The file catalogue of the setup program is damaged: the certificate table "
                        r"\(\d+ bytes at \d+\) reaches past the end of the file \(\d+ bytes\)\.", second), second
    driver.answer_message_box(caption="Application Error", button=IDOK)
    assert driver.wait_exit(proc) == 1
    assert dest_files(wine_env, dest) == {}


def changed_after_signing(setup):
    """One byte of the DOS stub's text changed: the program runs as before, but its bytes no
    longer match the signature."""
    data = bytearray(setup.read_bytes())
    at = data.index(b"This program cannot be run in DOS mode")
    data[at] ^= 0x20
    setup.write_bytes(bytes(data))


@pytest.mark.parametrize("mode", ["interactive", "very silent"])
def test_a_setup_program_changed_after_signing_does_not_start(wine_env, driver, signer, mode):
    dist = pack_signed(wine_env, signer, "C:\\signed\\changed-" + case_slug(mode))
    setup = dist.unix / "Setup.exe"
    changed_after_signing(setup)
    assert osslsigncode_verify(setup, signer[0]).returncode != 0, "the signature is broken"
    log = "C:\\signed\\changed.log"
    dest = "C:\\SIGNED\\CHANGED"
    mark = driver.watch()
    if mode == "interactive":
        proc = wine_env.run(dist.setup)
        box = driver.wait_message_box(caption="Glyphwork Setup", timeout=60)
        driver.screenshot("refused")
    else:
        proc = wine_env.run(dist.setup, ("/VERYSILENT", f"/DIR={dest}", f"/LOG={log}"))
    expected = (f"Setup cannot start: {dist.setup} was changed after it was signed: its bytes no longer match its "
                "signature (WinVerifyTrust 0x80096010).\r\n\r\nNothing was installed. Get the setup program again "
                "from its publisher.")
    if mode == "interactive":
        assert box.text == expected
        driver.answer_message_box(caption="Glyphwork Setup", button=IDOK)
    assert driver.wait_exit(proc, timeout=60) == 1
    driver.sync_events()
    created = [e["class"] for e in driver.events(mark, event="create") if e["class"] != "IME"]
    assert created == (["#32770"] if mode == "interactive" else []), "no backdrop, no page: only the message"
    assert dest_files(wine_env, dest) == {}
    if mode == "very silent":
        text = wine_env.to_unix(log).read_bytes().decode("cp1252")
        assert expected.split("\r\n")[0] in text
        assert text.rstrip().endswith("Exit code: 1")
