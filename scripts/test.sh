#!/usr/bin/env bash
# Runs every test: installs what is missing, builds, then the native unit tests, a short fuzzing
# run, and the end-to-end tests of the real programs under Wine, once on the 32-bit release build
# (build/win32, under Wine's 32-bit loader) and once on the 64-bit build (build/win64); the GUI
# driver is the 64-bit one in both. Exits non-zero on any failure.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
fuzz_seconds=${FUZZ_SECONDS:-15}

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

passed=0
failed=0
step() {  # name, command...
    local name=$1; shift
    echo
    echo "=== $name"
    local started=$SECONDS
    if "$@"; then passed=$((passed + 1)); else echo "*** $name failed"; failed=$((failed + 1)); fi
    echo "=== $name: $((SECONDS - started)) s"
}

# Both end-to-end suites run side by side, each with its own prefixes and displays: the 32-bit one
# spends its time emulating, the 64-bit one mostly waiting for Wine.
e2e_start() {  # build folder
    mkdir -p "$root/artifacts/$1"
    GLYPHWORK_WIN_BUILD="$root/build/$1" GLYPHWORK_ARTIFACTS="$root/artifacts/$1" \
        /usr/bin/python3 -m pytest -q -p no:cacheprovider --basetemp="$e2e_temp/$1" tests/e2e \
        > "$root/artifacts/$1/pytest.log" 2>&1 &
    e2e_pid[$1]=$!
    e2e_started[$1]=$SECONDS
}
e2e_result() {  # build folder: its output, and its exit code as the step's
    wait "${e2e_pid[$1]}"
    local code=$?
    cat "$root/artifacts/$1/pytest.log"
    echo "(the suite took $((SECONDS - e2e_started[$1])) s)"
    return $code
}
declare -A e2e_pid e2e_started

as_root "$root/scripts/install-deps.sh" || exit 1
"$root/scripts/build.sh" || { echo "build failed"; exit 1; }

step "unit tests" ctest --test-dir build/native --output-on-failure -j 2
# The release programs built again in another folder without a compiler cache must be the same
# bytes, and so must the sample product's distribution packed with them.
step "reproducible build" "$root/scripts/check-reproducible.sh"
# The C++ stays laid out as .clang-format says; the check names the files that are not.
step "layout of the C++ sources" sh -c 'git ls-files -z "*.cpp" "*.h" | xargs -0 clang-format --dry-run -Werror'
# The architecture page's pictures are drawn from the build's links: they must show the current ones.
step "pictures of the architecture" python3 "$root/scripts/draw-architecture.py" --check
for fuzz in tests/fuzz/run-*-fuzz.sh; do
    [ -x "$fuzz" ] && step "fuzzing $(basename "$fuzz" .sh) for ${fuzz_seconds}s" "$fuzz" "$fuzz_seconds"
done
# The private Wine loader folder, made once before the two suites share it.
export GLYPHWORK_WINE_LOADER="$root/build/wine-loader"
"$root/scripts/wine-loader.sh" "$GLYPHWORK_WINE_LOADER" >/dev/null || exit 1
e2e_temp=$(mktemp -d /tmp/glyphwork-e2e.XXXXXX)
e2e_start win32
e2e_start win64
step "end-to-end tests under Wine, 32-bit release build" e2e_result win32
step "end-to-end tests under Wine, 64-bit build" e2e_result win64
rm -rf "$e2e_temp"

echo
echo "($SECONDS s in all)"
echo "suites: $passed passed, $failed failed"
[ "$failed" = 0 ]
