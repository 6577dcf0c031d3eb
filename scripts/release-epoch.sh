#!/usr/bin/env bash
# Prints the link time stamp of a Windows program (a release's Setup.exe, say) in seconds since
# 1970-01-01 UTC: the PE header's TimeDateStamp read as the number it is. Nothing here depends on
# the reader's time zone (objdump -p would print the stamp in the local zone).
#
#   scripts/release-epoch.sh SETUP_EXE
set -euo pipefail
(($# == 1)) || { echo "usage: $0 SETUP_EXE" >&2; exit 2; }
field() {  # offset: the unsigned 32-bit little-endian number there
    od -An -t u4 --endian=little -j "$1" -N 4 "$2" | tr -d ' '
}
pe=$(field 60 "$1")                    # e_lfanew: where the "PE\0\0" signature stands
[[ "$(od -An -c -j "$pe" -N 2 "$1" | tr -d ' ')" == PE ]] || { echo "$1: not a PE executable" >&2; exit 1; }
field $((pe + 8)) "$1"                 # the file header's TimeDateStamp
