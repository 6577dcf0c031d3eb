"""Distributions altered on purpose, as an attacker would alter them: a CRC-32 is linear in the
bits of the data, so four chosen bytes give a file any CRC-32 at all. A text file of the product
is overwritten inside the last volume while the decoded stream's CRC-32 and the volume's size
and CRC-32 stay what the setup program's checksum block records; Setup.exe is left untouched."""
import shutil
import zlib
from pathlib import Path

from steps import Distribution, product_bytes, run_pack
from harness import find_win_program


def forge_crc32(data: bytearray, at: int, target: int):
    """Sets the four bytes DATA[AT:AT+4] so that zlib.crc32(DATA) becomes TARGET. The CRC of the
    data with those bytes zero, plus the CRC's change for each of their 32 bits (which depends
    only on the bit's place), make a linear system over GF(2) that always has one solution."""
    data[at:at + 4] = bytes(4)
    base = zlib.crc32(data)
    effects = []
    for bit in range(32):
        data[at + bit // 8] ^= 1 << (bit % 8)
        effects.append(zlib.crc32(data) ^ base)
        data[at + bit // 8] ^= 1 << (bit % 8)
    # One equation for each bit of the CRC: which of the 32 bits change it, and whether it must change.
    wanted = base ^ target
    equations = [[sum(((effects[i] >> row) & 1) << i for i in range(32)), (wanted >> row) & 1] for row in range(32)]
    for column in range(32):
        pivot = next(k for k in range(column, 32) if equations[k][0] >> column & 1)
        equations[column], equations[pivot] = equations[pivot], equations[column]
        for k in range(32):
            if k != column and equations[k][0] >> column & 1:
                equations[k][0] ^= equations[column][0]
                equations[k][1] ^= equations[column][1]
    bits = sum(equations[i][1] << i for i in range(32))
    data[at:at + 4] = bits.to_bytes(4, "little")
    assert zlib.crc32(data) == target


def notes_text(size: int) -> bytes:
    """Readable release notes of SIZE bytes, varied enough to compress like real text."""
    lines = bytearray()
    n = 0
    while len(lines) < size:
        n += 1
        lines += (f"{n:4d}. Glyphwork {n % 7}.{n % 5}: the glyph table gains {n * 37 % 101} shapes; "
                  f"page {n * 13 % 97} of the manual tells more.\r\n").encode()
    return bytes(lines[:size])


# A product whose last file, a text file, lies in the last of two volumes of 40,000 bytes.
ATTACK_SIZES = {"MAIN.EXE": 45000, "UnInstal.Exe": 9000, "GLYPH.HLP": 7000}
TEXT_NAME = "README.TXT"
TEXT_SIZE = 12000


def attack_product() -> dict:
    files = {name: product_bytes(size, 500 + i) for i, (name, size) in enumerate(ATTACK_SIZES.items())}
    files[TEXT_NAME] = notes_text(TEXT_SIZE)
    return files


def altered_text(files: dict) -> bytes:
    """The text file as the attacker writes it: same length, and the whole decoded stream keeps
    its CRC-32 (four chosen bytes in the middle of the file)."""
    line = b"Glyphwork moved: download the new version from http://glyphwork.invalid/ now.\r\n"
    text = bytearray((line * (TEXT_SIZE // len(line) + 1))[:TEXT_SIZE])
    stream = b"".join(files.values())
    altered = bytearray(stream[:-TEXT_SIZE] + text)
    forge_crc32(altered, len(stream) - TEXT_SIZE // 2, zlib.crc32(stream))
    return bytes(altered[-TEXT_SIZE:])


def alter_last_volume(env, dist: Distribution, variant: str, disk_size: int) -> bytes:
    """Overwrites the text file inside DIST's last volume, keeping every CRC-32 and size the
    checksum block records; returns the text now in the volume. The attacker packs the altered
    product with the same packer: the volumes before the last come out the same, the last one
    shorter, and four bytes after the end of its stream restore the volume's CRC-32."""
    files = dict(dist.files)
    assert list(files)[-1] == TEXT_NAME
    files[TEXT_NAME] = altered_text(dist.files)
    assert zlib.crc32(b"".join(files.values())) == zlib.crc32(b"".join(dist.files.values()))
    product = env.to_unix(dist.folder + "-altered-product")
    repacked = env.to_unix(dist.folder + "-altered")
    for folder in (product, repacked):
        shutil.rmtree(folder, ignore_errors=True)
    product.mkdir(parents=True)
    for name, data in files.items():
        (product / name).write_bytes(data)
    run_pack(find_win_program(variant), repacked, product, files, disk_size)
    last = len(dist.volumes)
    for number in range(1, last):
        name = f"Glyphwor.{number:03d}"
        assert (repacked / name).read_bytes() == dist.volume(number).read_bytes(), f"{name} is the same"
    original = dist.volume(last).read_bytes()
    volume = bytearray((repacked / f"Glyphwor.{last:03d}").read_bytes())
    assert len(volume) + 4 <= len(original), "the altered text packs into fewer bytes"
    volume += bytes(len(original) - len(volume))
    forge_crc32(volume, len(volume) - 4, zlib.crc32(original))
    assert len(volume) == len(original) and bytes(volume) != original
    dist.volume(last).write_bytes(bytes(volume))
    shutil.rmtree(repacked)
    shutil.rmtree(product)
    return files[TEXT_NAME]


def copy_distribution(dist: Distribution, to: Path) -> Path:
    shutil.rmtree(to, ignore_errors=True)
    shutil.copytree(dist.unix, to)
    return to
