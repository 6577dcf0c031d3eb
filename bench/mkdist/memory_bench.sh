#!/usr/bin/env bash
# Peak memory and time of mkdist pack, verify and unpack on a product of SIZE_MB megabytes (default
# 300), made from this machine's own executables, libraries and documentation. The product, the
# distribution and the unpacked files live in a temporary folder that is removed at the end.
#
#   bench/mkdist/memory_bench.sh [SIZE_MB] [MKDIST]
#
# MKDIST defaults to build/native/bin/mkdist. The setup program packed is build/win64/bin/Setup.exe.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
size_mb=${1:-300}
mkdist=${2:-$root/build/native/bin/mkdist}
setup=${GLYPHWORK_WIN_BUILD:-$root/build/win64}/bin/Setup.exe
[[ -x "$mkdist" ]] || { echo "memory_bench: $mkdist is not built" >&2; exit 1; }
[[ -f "$setup" ]] || { echo "memory_bench: $setup is not built" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "memory_bench: /usr/bin/time is missing (scripts/install-deps.sh)" >&2; exit 1; }

work=$(mktemp -d /tmp/mkdist-memory.XXXXXX)
trap 'rm -rf "$work"' EXIT
product="$work/product"
mkdir -p "$product"

# Real files, not generated data: the bytes of the system's programs, libraries and documents.
bytes=$((size_mb * 1000000))
fill() {  # file, byte count, folders...
    local file=$1 count=$2
    shift 2
    find "$@" -maxdepth 1 -type f -print0 2>/dev/null | sort -z | xargs -0 cat 2>/dev/null | head -c "$count" \
        > "$product/$file" || true
}
fill Main.Exe $((bytes / 8)) /usr/bin
fill LIBS.BIN $((bytes / 2)) /usr/lib/x86_64-linux-gnu
fill DOCS.TXT $((bytes / 5)) /usr/share/doc/*/
fill MORE.LIB $((bytes - bytes / 8 - bytes / 2 - bytes / 5)) /usr/lib/x86_64-linux-gnu/*/ /usr/share/man/*/
printf 'uninstaller' > "$product/UnInstal.Exe"
total=$(du -cb "$product"/* | tail -1 | cut -f1)

measure() {  # label, command...
    local label=$1
    shift
    /usr/bin/time -f '%M %e' -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
    read -r kbytes seconds < "$work/time"
    awk -v l="$label" -v k="$kbytes" -v s="$seconds" 'BEGIN { printf "%-8s %10.1f MB peak %8.1f s\n", l, k / 1024, s }'
}

echo "mkdist memory: a product of $((total / 1000000)) MB ($mkdist)"
disk=$(((total + total / 8) / 4 + 1))  # four volumes hold even an archive a little larger than the product
measure pack "$mkdist" pack --setup "$setup" --out "$work/dist" --disk-size "$disk" "$product" \
    Main.Exe UnInstal.Exe LIBS.BIN DOCS.TXT MORE.LIB
measure verify "$mkdist" verify "$work/dist"
measure unpack "$mkdist" unpack "$work/dist" "$work/out"
