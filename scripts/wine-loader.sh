#!/usr/bin/env bash
# Makes a private Wine loader folder that runs 32-bit Windows programs on a machine whose kernel
# cannot execute 32-bit code: 64-bit programs start natively, 32-bit ones under user-mode
# emulation (qemu-i386). Prints the loader to start programs with (FOLDER/lib/wine/wine64).
#
#   scripts/wine-loader.sh FOLDER
#
# Wine starts a program of the other bitness with the loader found beside the running one, so
# FOLDER/lib/wine holds a real copy of wine64 (a link would make Wine look beside the link's
# target), a copy of the 32-bit preloader and a "wine" script that starts the 32-bit loader
# through the preloader under qemu-i386. Without the preloader a start takes some 40 s (the
# emulator reserves the address space itself); WINELOADERNOEXEC stops the loader from
# re-executing itself, which an emulated process cannot do. The rest are links to the system's
# Wine. Safe to run again. A prefix for 32-bit programs must be made by this wine64
# (wineboot -i) so that its syswow64 half is filled.
set -euo pipefail
folder=${1:?usage: wine-loader.sh FOLDER}

wine64=/usr/lib/wine/wine64
wine32=/usr/lib/wine/wine                       # package wine32:i386
preloader32=/usr/lib/wine/wine-preloader.static  # package wine32-preloader:i386
server=/usr/lib/wine/wineserver64
qemu=/usr/bin/qemu-i386                          # package qemu-user
for needed in "$wine64" "$wine32" "$preloader32" "$server" "$qemu"; do
  [[ -x $needed ]] || { echo "wine-loader.sh: $needed is missing (run scripts/install-deps.sh)" >&2; exit 1; }
done

lib="$folder/lib/wine"
mkdir -p "$lib" "$folder/share"
tmp=$(mktemp -d "$folder/.new.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cp "$wine64" "$tmp/wine64"
cp "$preloader32" "$tmp/wine-preloader"
cat > "$tmp/wine" <<SCRIPT
#!/bin/sh
# The 32-bit Wine loader under user-mode emulation, through its preloader.
WINELOADERNOEXEC=1 exec $qemu -L / "\$(dirname "\$0")/wine-preloader" $wine32 "\$@"
SCRIPT
chmod 755 "$tmp/wine64" "$tmp/wine-preloader" "$tmp/wine"
# Each file replaced in one step, so a loader already in use never sees half a file.
for name in wine64 wine-preloader wine; do
  cmp -s "$tmp/$name" "$lib/$name" 2>/dev/null || mv -f "$tmp/$name" "$lib/$name"
done

link() {  # target, link name
  [[ "$(readlink "$2" 2>/dev/null)" == "$1" ]] || ln -sfn "$1" "$2"
}
link "$server" "$lib/wineserver"
link /usr/share/wine "$folder/share/wine"
link /usr/lib/x86_64-linux-gnu "$folder/lib/x86_64-linux-gnu"
link /usr/lib/i386-linux-gnu "$folder/lib/i386-linux-gnu"
echo "$lib/wine64"
