"""A signed distribution: mkdist pack signs the packed Setup.exe last (osslsigncode, with a
throw-away certificate made here), the signature verifies, mkdist verify passes, and the setup
program finds its catalogue in front of the signature's certificate table and installs byte for
byte. A certificate table that points past the file's end is refused before anything is written.

Attacked as a forger would: a signed Setup.exe changed after signing is refused by Setup, verify
and unpack (which writes nothing) and told by list; a signed Setup.exe whose checksum block is
CRC-32 only (signed later by its publisher, volumes forged to keep every CRC) is refused by Setup
before any window and by verify and unpack; a distribution re-signed by someone else installs,
but its log names the other signer, and /SIGNER= with the publisher's thumbprint refuses it."""
import base64
import hashlib
import re
import shutil
import struct
import subprocess
import zlib

import pytest

from catalogue_trailer import Packed
from harness import IDOK, find_win_program
from steps import (MAIN_EXE, ONE_DISK, assert_installed, case_slug, dest_files, forget_installation, install, mkdist,
                   pack, start_to_stages)
from tampering import TEXT_NAME, alter_last_volume, attack_product
from test_unattended import created_windows, fresh_parent, read_log, run_setup

HELP = "GLYPHWRK.HLP"


def make_signer(folder, name):
    """A self-signed code-signing certificate of subject CN=NAME and its key, made for one test."""
    folder.mkdir(parents=True, exist_ok=True)
    cert, key = folder / "cert.pem", folder / "key.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", str(key), "-out", str(cert),
                    "-days", "2", "-subj", f"/CN={name}", "-addext", "extendedKeyUsage=codeSigning"],
                   check=True, capture_output=True)
    return cert, key


@pytest.fixture
def signer(tmp_path):
    """The publisher's certificate and key, made for this test only."""
    return make_signer(tmp_path / "publisher", "Glyphwork Test Signer")


def thumbprint(cert) -> str:
    """The SHA-256 thumbprint of a PEM certificate, as Windows writes it: of its DER bytes."""
    pem = cert.read_text()
    der = base64.b64decode("".join(pem.split("-----")[2].split()))
    return hashlib.sha256(der).hexdigest().upper()


def unsigned(setup, to):
    """SETUP with its signature taken off (osslsigncode computes the PE checksum again)."""
    subprocess.run(["osslsigncode", "remove-signature", "-in", str(setup), "-out", str(to)], check=True,
                   capture_output=True)
    return to.read_bytes()


def sign_as(signer, data: bytes, setup, scratch):
    """Writes DATA to SETUP signed by SIGNER, as any Authenticode tool would sign a packed file."""
    scratch.write_bytes(data)
    setup.unlink()
    subprocess.run(["osslsigncode", "sign", "-h", "sha256", "-certs", str(signer[0]), "-key", str(signer[1]),
                    "-in", str(scratch), "-out", str(setup)], check=True, capture_output=True)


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


def sign_crc_only(signer, data: bytes, setup, scratch):
    """Writes to SETUP the unsigned packed file DATA as an earlier mkdist packed it (its checksum
    block of version 2, CRC-32 only), signed by SIGNER. The file is aligned to 8 bytes in front of
    the block, as mkdist aligns it, so the signing tool adds nothing behind the catalogue."""
    older = Packed(data).as_version(2)
    at = Packed(older).block_at
    sign_as(signer, older[:at] + bytes(-len(older) % 8) + older[at:], setup, scratch / "crc-only.exe")


def mkdist_run(*words):
    return subprocess.run([str(mkdist()), *map(str, words)], capture_output=True, text=True)


def renamed_with_block_rebuilt(data: bytes, table_at: int) -> bytes:
    """The signed file with its last catalogue entry renamed (same length) and the checksum
    block's CRC-32 and SHA-256 of the catalogue made to match again: only the signature can tell."""
    packed = Packed(data[:table_at])
    name = packed.entries[-1][0]
    packed.entries[-1][0] = name[:-1] + ("X" if name[-1] != "X" else "Y")
    at = packed.catalogue_crc_at
    packed.data[at:at + 4] = struct.pack("<I", zlib.crc32(packed.catalogue()))
    at = packed.catalogue_sha256_at
    packed.data[at:at + 32] = hashlib.sha256(packed.catalogue()).digest()
    packed.seal()
    return bytes(packed.data[:packed.records_at]) + packed.catalogue() + data[table_at:]


CHANGES_AFTER_SIGNING = {
    "a byte of the DOS stub": lambda data, table_at: changed_stub(data),
    "a name, with the checksum block made to match": renamed_with_block_rebuilt,
}


def changed_stub(data: bytes) -> bytes:
    changed = bytearray(data)
    changed[changed.index(b"This program cannot be run in DOS mode")] ^= 0x20
    return bytes(changed)


@pytest.mark.parametrize("change", sorted(CHANGES_AFTER_SIGNING))
def test_unpack_and_list_refuse_a_setup_program_changed_after_signing(wine_env, signer, tmp_path, change):
    dist = pack_signed(wine_env, signer, "C:\\signed\\unpack-" + case_slug(change))
    setup = dist.unix / "Setup.exe"
    data = setup.read_bytes()
    table_at, _ = security_directory(data)
    setup.write_bytes(CHANGES_AFTER_SIGNING[change](data, table_at))
    assert mkdist_run("verify", dist.unix).returncode == 1
    for options in ((), ("--ca-file", signer[0])):
        out = tmp_path / ("out" + "-ca" * bool(options))
        unpack = mkdist_run("unpack", *options, dist.unix, out)
        assert unpack.returncode == 1, unpack.stdout + unpack.stderr
        assert re.search(r"problem: \S*Setup\.exe: the signature no longer matches the file: it signed the digest "
                         r"[0-9A-F]{64}, the file's is [0-9A-F]{64}", unpack.stderr), unpack.stderr
        assert "nothing was written" in unpack.stderr
        assert not out.exists()
    listing = mkdist_run("list", setup)
    assert "  the signature does NOT match the file: it was changed after signing" in listing.stdout, listing.stdout
    assert "the signature no longer matches the file" in listing.stderr


def signed_crc_only(env, signer, folder, tmp_path):
    """The publisher's distribution as an earlier mkdist packed it (a CRC-32-only block of version
    2), signed afterwards by the publisher, its last volume then forged with every size and CRC-32
    kept: a valid signature over checksums that do not stand against a deliberate change."""
    dist = pack(env, folder, contents=attack_product(), disk_size=30000)
    assert dist.volumes == ["Glyphwor.001", "Glyphwor.002"]
    setup = dist.unix / "Setup.exe"
    sign_crc_only(signer, setup.read_bytes(), setup, tmp_path)
    assert osslsigncode_verify(setup, signer[0]).returncode == 0, "a valid signature"
    forged = alter_last_volume(env, dist, "Setup.exe", 30000)
    assert forged != dist.files[TEXT_NAME]
    return dist


def test_a_signed_crc_only_block_is_refused_by_verify_and_unpack(wine_env, signer, tmp_path):
    dist = signed_crc_only(wine_env, signer, "C:\\signed\\crc-only-mkdist", tmp_path)
    for command in ("verify", "unpack"):
        words = [command, "--ca-file", signer[0], dist.unix] + ([tmp_path / "out"] if command == "unpack" else [])
        run = mkdist_run(*words)
        assert run.returncode == 1, run.stdout + run.stderr
        assert re.search(r"problem: \S*Setup\.exe: signed, but its checksum block \(version 2\) has no SHA-256 "
                         r"digests, so the signature does not vouch for the volumes", run.stderr), run.stderr
    assert not (tmp_path / "out").exists()


@pytest.mark.parametrize("mode", ["interactive", "very silent"])
def test_a_signed_crc_only_block_does_not_start(wine_env, driver, signer, tmp_path, mode):
    dist = signed_crc_only(wine_env, signer, "C:\\signed\\crc-only-" + case_slug(mode), tmp_path)
    # Upper case, as Setup writes a folder: its parent made in that case, so the folder is looked for
    # where Setup would make it.
    log, dest = "C:\\signed\\crc-only.log", "C:\\SIGNED-RUNS\\CRCONLY-" + case_slug(mode).upper()
    fresh_parent(wine_env, dest)
    expected = (f"Setup cannot start: {dist.setup} is signed, but its checksums of the disks are CRC-32 only (a "
                "checksum block of version 2), so its signature does not vouch for what it would install. Its "
                f"signer is CN=Glyphwork Test Signer, certificate SHA-256 thumbprint {thumbprint(signer[0])}."
                "\r\n\r\nNothing was installed. Get the setup program again from its publisher.")
    if mode == "interactive":
        proc, mark = run_setup(wine_env, driver, dist.setup)
        box = driver.answer_message_box(caption="Glyphwork Setup", button=IDOK, timeout=60)
        assert box.text == expected
    else:
        proc, mark = run_setup(wine_env, driver, dist.setup, "/VERYSILENT", f"/DIR={dest}", f"/LOG={log}")
    assert driver.wait_exit(proc, timeout=60) == 1
    assert [c for c, _ in created_windows(driver, mark)] == (["#32770"] if mode == "interactive" else []), \
        "no backdrop, no page"
    assert not wine_env.to_unix(dest).exists()
    if mode == "very silent":
        lines = read_log(wine_env, log)
        assert expected.replace("\r\n\r\n", "\n") in lines, lines
        assert lines[-1] == "Exit code: 1"


def test_the_log_names_the_signer_and_signer_refuses_another(wine_env, driver, signer, tmp_path):
    publisher = thumbprint(signer[0])
    stranger = make_signer(tmp_path / "stranger", "Someone Else")
    genuine = pack_signed(wine_env, signer, "C:\\signed\\genuine")
    # The forger's copy: the same distribution, its signature replaced by one of their own.
    forged = pack_signed(wine_env, signer, "C:\\signed\\forged")
    setup = forged.unix / "Setup.exe"
    sign_as(stranger, unsigned(setup, tmp_path / "unsigned.exe"), setup, tmp_path / "resign.exe")
    # And an unsigned copy.
    plain = pack_signed(wine_env, signer, "C:\\signed\\plain")
    plain_setup = plain.unix / "Setup.exe"
    plain_setup.write_bytes(unsigned(plain_setup, tmp_path / "plain.exe"))

    def signature_line(cn, thumb):
        return (f"Signature: matches the file; signed by CN={cn}, certificate SHA-256 thumbprint {thumb}; "
                "the system trusts its certificate chain")

    cases = [  # distribution, /SIGNER given, exit code, the line about the signature, the refusal
        (genuine, True, 0, signature_line("Glyphwork Test Signer", publisher), None),
        (forged, False, 0, signature_line("Someone Else", thumbprint(stranger[0])), None),
        (forged, True, 1, signature_line("Someone Else", thumbprint(stranger[0])),
         f"is not signed by the certificate /SIGNER names (SHA-256 thumbprint {publisher}): its signer is "
         f"CN=Someone Else, certificate SHA-256 thumbprint {thumbprint(stranger[0])}."),
        (plain, True, 1, f"Signature: none; {plain.setup} is not signed, so nothing vouches for who made it",
         f"is not signed by the certificate /SIGNER names (SHA-256 thumbprint {publisher}): it has no signer here."),
    ]
    for number, (dist, require, code, line, refusal) in enumerate(cases):
        dest, log = f"C:\\SIGNED-RUNS\\RUN{number}", f"C:\\signed\\run{number}.log"
        fresh_parent(wine_env, dest)
        forget_installation(driver)
        args = ["/VERYSILENT", "/NOICONS", f"/DIR={dest}", f"/LOG={log}"] + (
            [f"/SIGNER={publisher.lower()}"] if require else [])
        proc, _ = run_setup(wine_env, driver, dist.setup, *args)
        assert driver.wait_exit(proc, timeout=300) == code, number
        lines = read_log(wine_env, log)
        assert line in lines, (number, lines)
        if refusal:
            assert any(line.startswith(f"Setup cannot start: {dist.setup} {refusal}\n") for line in lines), lines
            assert not wine_env.to_unix(dest).exists()
        else:
            assert lines[-1] == "Exit code: 0"
            assert ("Signer: the one /SIGNER names" in lines) == require
            assert_installed(wine_env, dist, dest)
