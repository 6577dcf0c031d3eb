"""The end of a packed Setup.exe as mkdist writes it, read and written back by the tests that
damage a distribution on purpose:

    [checksum block][record]*count [count: u8][archive total: i32]

a record being the name's length (u8), the name (19 bytes), its offset and size (i32 each); the
checksum block "GWSUMS0v", the volume count (u8), per volume its size and CRC-32 (u32 each) and
from version 3 its SHA-256 (32 bytes), from version 2 the catalogue's CRC-32 (and from version 3
its SHA-256), the decoded stream's length and CRC-32 (and from version 3 its SHA-256), the
block's own CRC-32 (over all before it), and the block's length (u32, all of it)."""
import hashlib
import struct
import zlib
from pathlib import Path

RECORD = struct.Struct("<B19sii")
TAIL = struct.Struct("<Bi")
U32 = struct.Struct("<I")
MAGICS = (b"GWSUMS01", b"GWSUMS02", b"GWSUMS03")
DIGEST = 32


class Packed:
    """A packed Setup.exe's bytes, with where each part of its end stands."""

    def __init__(self, data: bytes):
        self.data = bytearray(data)
        count, self.total = TAIL.unpack_from(self.data, len(self.data) - TAIL.size)
        self.records_at = len(self.data) - TAIL.size - RECORD.size * count
        self.entries = []  # [name, offset, size]
        for i in range(count):
            length, name, offset, size = RECORD.unpack_from(self.data, self.records_at + RECORD.size * i)
            self.entries.append([name[:length].decode("latin-1"), offset, size])

    @classmethod
    def read(cls, path: Path) -> "Packed":
        return cls(path.read_bytes())

    def catalogue(self) -> bytes:
        """The records and the tail as the entries now stand."""
        records = b"".join(RECORD.pack(len(n), n.encode("latin-1"), o, s) for n, o, s in self.entries)
        return records + TAIL.pack(len(self.entries), self.total)

    def write(self, path: Path):
        """Writes the file back with the catalogue of the entries as they now stand."""
        path.write_bytes(bytes(self.data[:self.records_at]) + self.catalogue())

    # The checksum block in front of the records.

    @property
    def block_at(self) -> int:
        start = self.records_at - U32.unpack_from(self.data, self.records_at - 4)[0]
        assert bytes(self.data[start:start + 8]) in MAGICS, "the checksum block"
        return start

    @property
    def block_version(self) -> int:
        return self.data[self.block_at + 7] - ord("0")

    @property
    def digests(self) -> bool:
        return self.block_version >= 3

    @property
    def catalogue_crc_at(self) -> int:
        """Where a version 2 or 3 block keeps the catalogue's CRC: after the volumes."""
        assert self.block_version >= 2
        return self.block_at + 9 + (8 + DIGEST * self.digests) * self.data[self.block_at + 8]

    @property
    def catalogue_sha256_at(self) -> int:
        assert self.digests
        return self.catalogue_crc_at + 4

    @property
    def decoded_crc_at(self) -> int:
        return self.records_at - 12 - DIGEST * self.digests

    @property
    def decoded_sha256_at(self) -> int:
        assert self.digests
        return self.records_at - 8 - DIGEST

    def seal(self):
        """Makes the block's own CRC match its bytes again."""
        at = self.records_at - 8
        self.data[at:at + 4] = U32.pack(zlib.crc32(bytes(self.data[self.block_at:at])))

    def without_block(self) -> bytes:
        """The file as packed without a checksum block."""
        return bytes(self.data[:self.block_at] + self.data[self.records_at:])

    def as_version(self, version: int) -> bytes:
        """The file with the block as an earlier mkdist wrote it: version 2 (CRC-32 only) or
        version 1 (no catalogue CRC either)."""
        assert self.digests and version in (1, 2)
        block, count = self.block_at, self.data[self.block_at + 8]
        at = block + 9
        body = b"GWSUMS0%d" % version + bytes([count])
        for _ in range(count):
            body += self.data[at:at + 8]
            at += 8 + DIGEST
        if version == 2:
            body += self.data[at:at + 4]
        at += 4 + DIGEST
        body += self.data[at:at + 8]
        rebuilt = body + struct.pack("<II", zlib.crc32(body), len(body) + 8)
        return bytes(self.data[:block] + rebuilt + self.data[self.records_at:])


def strip_checksums(setup: Path):
    """Removes the checksum block in front of the catalogue, as in a setup packed without one."""
    setup.write_bytes(Packed.read(setup).without_block())


def rename_entry(setup: Path, old: str, new: str):
    """Changes the name of a catalogue record in place (same length), bypassing the packager."""
    assert len(old) == len(new)
    packed = Packed.read(setup)
    entry = next((e for e in packed.entries if e[0] == old), None)
    if entry is None:
        raise KeyError(old)
    entry[0] = new
    packed.write(setup)


def rewrite_catalogue(setup: Path, change, refresh_checksum=True):
    """Applies CHANGE to the catalogue entries of SETUP (a list of [name, offset, size]) and
    writes them back; with REFRESH_CHECKSUM the checksum block is made to match them again, so
    that only the catalogue's own rules can tell what is wrong; with "crc only" just its CRC-32,
    as an attacker who chose bytes to keep it would."""
    packed = Packed.read(setup)
    assert packed.block_version == 3
    change(packed.entries)
    if refresh_checksum:
        at = packed.catalogue_crc_at
        packed.data[at:at + 4] = U32.pack(zlib.crc32(packed.catalogue()))
        if refresh_checksum != "crc only":
            at = packed.catalogue_sha256_at
            packed.data[at:at + DIGEST] = hashlib.sha256(packed.catalogue()).digest()
        packed.seal()
    packed.write(setup)


def lower_count(setup: Path):
    """Lowers the catalogue's count byte by one and leaves every other byte as it is: the first
    record and the checksum block are then no part of the catalogue as read from the end."""
    packed = Packed.read(setup)
    packed.data[len(packed.data) - TAIL.size] -= 1
    setup.write_bytes(bytes(packed.data))


def to_version(setup: Path, version: int):
    """Rewrites the checksum block of SETUP as an earlier mkdist wrote it (version 1 or 2)."""
    setup.write_bytes(Packed.read(setup).as_version(version))


def corrupt_decoded_checksum(setup: Path, which: str = "crc"):
    """Changes the decoded stream's CRC-32 ("crc") or SHA-256 ("sha256") in the checksum block
    (and the block's own CRC to match), as if the volumes, each intact, decoded to other bytes
    than were packed."""
    packed = Packed.read(setup)
    packed.data[packed.decoded_crc_at if which == "crc" else packed.decoded_sha256_at] ^= 0x01
    packed.seal()
    packed.write(setup)


def graft_trailer(packed: Path, packed_from: Path, variant: Path):
    """Makes PACKED the setup build VARIANT with the catalogue trailer (and checksum block) that
    the packer appended to PACKED_FROM: the variant keeps its own built-in disk count and total,
    whatever the packer writes into the program it packs."""
    trailer = packed.read_bytes()[packed_from.stat().st_size:]
    packed.write_bytes(variant.read_bytes() + trailer)
