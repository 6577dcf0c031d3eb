"""The run journal's file, written as the setup program writes it (src/records/journal_records.h):
for tests that plant a journal, genuine, damaged or hostile, where the next start will find it."""
import struct
import zlib
from dataclasses import dataclass, field

MAGIC = b"GWJRNL02"
SLOT_SIZE = 12
HEADER_SIZE = len(MAGIC) + 2 * SLOT_SIZE

BEGUN, FILE_WRITTEN, FOLDER_CREATED, KEY_CREATED, VALUE_SET, COMMITTED, FILE_REMOVED, VALUE_REMOVED, \
    KEY_REMOVED_IF_EMPTY, FOLDER_REMOVED_IF_EMPTY, STOP_IF_BLOCKED, DESTINATION = range(1, 13)
INSTALLATION, REMOVAL = 1, 2
TEMPORARY, PRODUCT_FILE, SHORTCUT = 0, 1, 2
CURRENT_USER, LOCAL_MACHINE = 1, 2
REG_SZ = 1


@dataclass
class Value:
    exists: bool = False
    type: int = 0
    data: bytes = b""


@dataclass
class Entry:
    kind: int
    path: str = ""
    copy: str = ""
    name: str = ""
    root: int = 0
    flags: int = 0
    number: int = 0
    key_existed: bool = False
    old: Value = field(default_factory=Value)
    new: Value = field(default_factory=Value)
    size: int = 0
    crc: int = 0


def _text(data: bytes) -> bytes:
    return struct.pack("<I", len(data)) + data


def _value(value: Value) -> bytes:
    return bytes([1 if value.exists else 0]) + struct.pack("<I", value.type) + _text(value.data)


def encode_entry(e: Entry) -> bytes:
    payload = (bytes([e.kind]) + struct.pack("<III", e.root, e.flags, e.number) +
               _text(e.path.encode("cp1252")) + _text(e.copy.encode("cp1252")) + _text(e.name.encode("cp1252")) +
               bytes([1 if e.key_existed else 0]) + _value(e.old) + _value(e.new) +
               struct.pack("<III", e.size & 0xFFFFFFFF, e.size >> 32, e.crc))
    return struct.pack("<I", len(payload)) + payload + struct.pack("<I", zlib.crc32(payload))


def slot(sequence: int, length: int) -> bytes:
    head = struct.pack("<II", sequence, length)
    return head + struct.pack("<I", zlib.crc32(head))


def slot_offset(sequence: int) -> int:
    return len(MAGIC) + (sequence % 2) * SLOT_SIZE


def journal(*batches) -> bytes:
    """The journal of batches of entries, each acknowledged (the first one starts with the run's
    start entry, as the program writes it)."""
    data = bytearray(MAGIC + bytes(2 * SLOT_SIZE))
    for sequence, batch in enumerate(batches, start=1):
        data += b"".join(encode_entry(e) for e in batch)
        data[slot_offset(sequence):slot_offset(sequence) + SLOT_SIZE] = slot(sequence, len(data))
    return bytes(data)


def begun(run: int = INSTALLATION) -> Entry:
    return Entry(BEGUN, flags=run)


def written(path: str, copy: str = "", size: int = 0, what: int = PRODUCT_FILE, attributes: int = 0x80) -> Entry:
    return Entry(FILE_WRITTEN, path=path, copy=copy, size=size, number=what, flags=attributes if copy else 0)
