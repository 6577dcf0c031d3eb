#!/usr/bin/env bash
# Builds everything: the native tools and tests (build/native), the 64-bit Windows programs
# (build/win64) and the 32-bit release build (build/win32), each with the setup program's test
# variants: the end-to-end tests run on both.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}

configure() {  # folder, extra cmake arguments...
    local dir=$1; shift
    # Warnings are errors here (and so in CI): the project's own code builds without any.
    cmake -S "$root" -B "$root/build/$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGLYPHWORK_WERROR=ON "$@" >/dev/null
}

echo "== native tools and tests"
configure native
cmake --build "$root/build/native" -j "$jobs"

echo "== Windows x86_64"
configure win64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64-w64-mingw32.cmake"
cmake --build "$root/build/win64" -j "$jobs"

echo "== Windows i686 (release build)"
configure win32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-w64-mingw32.cmake" -DGLYPHWORK_TEST_BUILDS=ON
cmake --build "$root/build/win32" -j "$jobs"
