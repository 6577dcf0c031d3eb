#!/usr/bin/env bash
# Builds the catalogue trailer fuzzer with clang (libFuzzer, ASan, UBSan) in build/fuzz-catalog
# and runs it for SECONDS seconds (default 60). A crash leaves its input in the build folder.
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$root/build/fuzz-catalog"
sanitizers="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"

cmake -S "$root" -B "$build" -G Ninja -DGLYPHWORK_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$sanitizers" -DCMAKE_CXX_FLAGS="$sanitizers" >/dev/null
cmake --build "$build" -j2 --target catalog_trailer_fuzz

corpus="$build/corpus-catalog"
mkdir -p "$corpus"
# Seeds: an empty catalogue, and one entry right after a 64-byte "image".
printf '\0\x10\0\0\0' > "$corpus/seed-empty"
{ head -c 64 /dev/zero; printf '\x08SETUP.EX\0\0\0\0\0\0\0\0\0\0\0\x40\0\0\0\x10\0\0\0\x01\x50\0\0\0'; } \
  > "$corpus/seed-one-entry"
# The same with a checksum block of one volume in front of the record.
python3 - "$corpus/seed-with-checksums" <<'PY'
import struct, sys, zlib
body = b"GWSUMS01" + bytes([1]) + struct.pack("<IIII", 100, 0x12345678, 0x50, 0x9ABCDEF0)
block = body + struct.pack("<II", zlib.crc32(body), len(body) + 8)
record = bytes([8]) + b"SETUP.EX" + bytes(11) + struct.pack("<ii", 0x40, 0x10)
open(sys.argv[1], "wb").write(bytes(64) + block + record + bytes([1]) + struct.pack("<i", 0x50))
PY
# Version 2 of the block, which covers the catalogue, and a configuration block in the "image".
python3 - "$corpus/seed-with-checksums-v2" <<'PY'
import struct, sys, zlib
record = bytes([8]) + b"SETUP.EX" + bytes(11) + struct.pack("<ii", 0x40, 0x10)
trailer = record + bytes([1]) + struct.pack("<i", 0x50)
body = b"GWSUMS02" + bytes([1]) + struct.pack("<IIIII", 100, 0x12345678, zlib.crc32(trailer), 0x50, 0x9ABCDEF0)
block = body + struct.pack("<II", zlib.crc32(body), len(body) + 8)
image = b"GWSETUP-CONFIG:DiskCount=00000000002;AssemblyTotalBytes=00002795000;".ljust(96, b"\0")
open(sys.argv[1], "wb").write(image + block + trailer)
PY
# Version 3, which adds the SHA-256 digests; and the same with a product description in front of
# it (the key-value block that pack --product writes).
python3 - "$corpus/seed-with-checksums-v3" "$corpus/seed-with-product" <<'PY'
import hashlib, struct, sys, zlib
record = bytes([8]) + b"SETUP.EX" + bytes(11) + struct.pack("<ii", 0x40, 0x10)
trailer = record + bytes([1]) + struct.pack("<i", 0x50)
body = (b"GWSUMS03" + bytes([1]) + struct.pack("<II", 100, 0x12345678) + hashlib.sha256(b"volume").digest()
        + struct.pack("<I", zlib.crc32(trailer)) + hashlib.sha256(trailer).digest()
        + struct.pack("<II", 0x50, 0x9ABCDEF0) + hashlib.sha256(b"stream").digest())
block = body + struct.pack("<II", zlib.crc32(body), len(body) + 8)
fields = [("Name", b"Inkling"), ("Publisher", b"Q"), ("PublisherKey", b"Q"), ("Version", b"2.1"),
          ("MainExe", b"Inkling.exe"), ("Shortcut", b"Inkling"), ("Folder", b"Inkling"), ("VolumeBase", b"INK"),
          ("Title", b"Inkling"), ("Notice", b"Q"), ("GradientFrom", b"#000000"), ("GradientTo", b"#000000"),
          ("TitleColor", b"#FFFFFF"), ("Licence", b"Text\r\n"), ("Logo", b"")]
product = b"GWPROD01" + struct.pack("<H", len(fields))
for key, value in fields:
    product += bytes([len(key)]) + key.encode() + struct.pack("<I", len(value)) + value
product += struct.pack("<I", zlib.crc32(product))
product += struct.pack("<I", len(product) + 4)
open(sys.argv[1], "wb").write(bytes(96) + block + trailer)
open(sys.argv[2], "wb").write(bytes(96) + product + block + trailer)
PY
# A signed file: PE headers whose security directory names a certificate table after the
# trailer (the catalogue ends where the table begins).
python3 - "$corpus/seed-signed" <<'PY'
import struct, sys
head = bytearray(0x200)
head[0:2] = b"MZ"; struct.pack_into("<I", head, 0x3C, 0x40); head[0x40:0x44] = b"PE\0\0"
struct.pack_into("<H", head, 0x44 + 16, 224); struct.pack_into("<H", head, 0x58, 0x10B)
struct.pack_into("<I", head, 0x58 + 92, 16)
record = bytes([8]) + b"SETUP.EX" + bytes(11) + struct.pack("<ii", 0x200, 0x10)
body = bytes(head) + bytes(7) + record + bytes([1]) + struct.pack("<i", 0x210)
struct.pack_into("<II", head, 0x58 + 96 + 32, len(body), 16)
open(sys.argv[1], "wb").write(bytes(head) + body[0x200:] + struct.pack("<IHH", 16, 0x200, 2) + bytes(8))
PY

cd "$build"
# The fuzzer's running commentary goes to a log; a failure shows its end.
log="$build/catalog_trailer_fuzz.log"
if ! "$build/bin/catalog_trailer_fuzz" -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 "$corpus" \
    2>"$log"; then
  tail -40 "$log"
  exit 1
fi
grep -E 'stat::number_of_executed_units|Done' "$log" | tail -2 || true
