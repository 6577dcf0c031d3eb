#!/usr/bin/env bash
# Checks that the release builds to the same bytes in another folder: copies the sources into a
# fresh temporary folder, builds the release programs there without any compiler cache (every
# object compiled anew under other absolute paths, every program linked anew), compares them
# byte for byte with the trees scripts/build.sh made, then packs the sample product with each
# build's programs and compares the two distributions, and packs it a second time to show that
# packing the same product twice gives the same bytes.
#
#   scripts/check-reproducible.sh [KEEP_FOLDER]
#
# The link time stamp is the one the first build used, as a third party would set
# SOURCE_DATE_EPOCH to the release's: for the native and 64-bit programs from the first build's
# CMake cache; for the release build from its Setup.exe's own header by the README's command
# (scripts/release-epoch.sh), run in another time zone (America/New_York) than the first build's,
# as is the whole release rebuild: the zone must change neither the stamp nor any byte. KEEP_FOLDER, when given, receives the
# rebuild and is kept; otherwise it goes to a temporary folder that is removed afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}

if (($# > 0)); then
    work=$1
    rm -rf "$work"
    mkdir -p "$work"
else
    work=$(mktemp -d /tmp/glyphwork-rebuild.XXXXXX)
    trap 'rm -rf "$work"' EXIT
fi
# Another depth and other names than the first build's, so a leaked path changes lengths too.
source="$work/elsewhere/glyphwork-source"
mkdir -p "$source"

# The sources as they stand (committed or not), without build trees or other ignored files.
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [[ -e "$f" ]] && printf '%s\0' "$f"; done |
    tar -c --null -T - -f -) | tar -x -C "$source"

# A rebuild without a compiler cache: a cached object would come from the first build's folder.
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
export CCACHE_DISABLE=1

epoch_of() {  # build tree: the link time stamp it was configured with
    sed -n 's/^GLYPHWORK_BUILD_EPOCH:INTERNAL=//p' "$root/build/$1/CMakeCache.txt"
}

rebuild() {  # tree, targets, extra cmake arguments...; $EPOCH, when set, is the time stamp to use
    local tree=$1 targets=$2; shift 2
    [[ -f "$root/build/$tree/CMakeCache.txt" ]] || { echo "build/$tree is not configured (run scripts/build.sh)" >&2; exit 1; }
    local epoch
    epoch=${EPOCH:-$(epoch_of "$tree")}
    echo "== rebuilding $targets of build/$tree (SOURCE_DATE_EPOCH=${epoch:-none})"
    if [[ -n "$epoch" ]]; then export SOURCE_DATE_EPOCH=$epoch; else unset SOURCE_DATE_EPOCH; fi
    cmake -S "$source" -B "$work/b/$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGLYPHWORK_WERROR=ON "$@" >/dev/null
    # shellcheck disable=SC2086
    cmake --build "$work/b/$tree" -j "$jobs" --target $targets >/dev/null
}

rebuild native mkdist
rebuild win64 "mkdist" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/toolchain-x86_64-w64-mingw32.cmake" -DGLYPHWORK_TEST_BUILDS=OFF
release_epoch=$(TZ=America/New_York "$root/scripts/release-epoch.sh" "$root/build/win32/bin/Setup.exe")
if [[ "$release_epoch" != "$(epoch_of win32)" ]]; then
    echo "DIFFERENT: the time stamp read from Setup.exe in New York's zone is $release_epoch, the build's $(epoch_of win32)"
    exit 1
fi
TZ=America/New_York EPOCH=$release_epoch rebuild win32 "Setup glyphwork uninstal glyphwork_data" \
    -DCMAKE_TOOLCHAIN_FILE="$source/cmake/toolchain-i686-w64-mingw32.cmake" -DGLYPHWORK_TEST_BUILDS=OFF

different=0
same() {  # first, second: compared byte for byte; a difference is shown where it begins
    if cmp -s "$1" "$2"; then
        echo "same: ${1#"$root"/}"
    else
        echo "DIFFERENT: ${1#"$root"/} and ${2#"$work"/}"
        cmp "$1" "$2" || true
        cmp -l "$1" "$2" 2>/dev/null | head -8 || true
        different=1
    fi
}

same "$root/build/native/bin/mkdist" "$work/b/native/bin/mkdist"
same "$root/build/win64/bin/mkdist.exe" "$work/b/win64/bin/mkdist.exe"
for program in Setup.exe UnInstal.Exe Glyphwork.Exe; do
    same "$root/build/win32/bin/$program" "$work/b/win32/bin/$program"
done

# The release distribution: the sample product packed by each build's own programs.
echo "== packing the sample product with each build"
"$root/scripts/pack-sample.sh" "$root/build/win32/bin" "$root/build/native/bin/mkdist" "$work/dist-first" >/dev/null
"$root/scripts/pack-sample.sh" "$work/b/win32/bin" "$work/b/native/bin/mkdist" "$work/dist-rebuilt" >/dev/null
"$root/scripts/pack-sample.sh" "$root/build/win32/bin" "$root/build/native/bin/mkdist" "$work/dist-again" >/dev/null
for file in "$work/dist-first"/*; do
    name=${file##*/}
    for other in dist-rebuilt dist-again; do
        if cmp -s "$file" "$work/$other/$name"; then
            echo "same: $name of dist-first and $other"
        else
            echo "DIFFERENT: $name of dist-first and $other"
            different=1
        fi
    done
done
if [[ "$(ls "$work/dist-first")" != "$(ls "$work/dist-rebuilt")" ]]; then
    echo "DIFFERENT: the distributions hold other files"
    different=1
fi

if ((different)); then
    echo "the rebuild differs from build/ (see above)"
    exit 1
fi
echo "reproducible: the rebuild in $work gave the same programs and the same distribution"
