#!/usr/bin/env bash
# Builds the codec's fuzzers with clang (ASan + UBSan + libFuzzer) and runs each for SECONDS:
# the decoder alone, pack/unpack round trips, and the fast decoder against the reference one.
# Usage: tests/fuzz/run-lzh-fuzz.sh [SECONDS]   (default 20)
set -euo pipefail

seconds="${1:-20}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build/fuzz"

cmake -S "$root" -B "$build" -G Ninja -DGLYPHWORK_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target lzh_fuzz_decode lzh_fuzz_round_trip lzh_fuzz_compare lzh_fuzz_seed -j2

bin="$build/tests/fuzz/lzh"
work="$build/lzh-corpus"
mkdir -p "$work/decode" "$work/round_trip" "$work/compare"

# Seeds: small streams with their byte counts, and a few plain inputs to pack.
printf '\x01\x00\x00\xe6\x80' >"$work/decode/seed-letter-a"
printf '\x08\x00\x00\xf6\xc8\x00\x00' >"$work/decode/seed-eight-a"
printf '\x14\x00\x05' >"$work/decode/seed-empty-source"
printf 'the setup program of the product' >"$work/round_trip/seed-text"
# Compare seeds: total (3 bytes), read and write size selectors, cancel, empty/throw requests,
# stream.
printf '\x08\x00\x00\x07\x05\x00\x00\xf6\xc8\x00\x00' >"$work/compare/seed-eight-a"
printf '\x00\x10\x00\x03\x02\x02\x21' >"$work/compare/seed-empty-source"
head -c 2000 "$root/src/lzh/lzh_format.h" | sed '1s/^/\x40\x1f\x00\x07\x05\x00\x00/' >"$work/compare/seed-text-as-stream"
# (head reads from a file, not a pipe: a writer cut off by head would fail the script under pipefail)
cat "$root"/src/lzh/*.h "$root"/src/lzh/*.cpp >"$work/codec-sources.txt"
{ printf '\x00\x00\x00\x07\x05\x80\x00'; head -c 60000 "$work/codec-sources.txt"; } >"$work/compare/seed-packed-text"
# Long streams packed from real files of the machine (texts and a program): past 32768 tokens the
# tree is rebuilt, and over so many tokens the nodes near the root move; short streams meet
# neither. Each is read and written in blocks of other sizes.
"$bin/lzh_fuzz_seed" "$work/compare/seed-long-texts" 262144 7 5 /usr/share/common-licenses/* "$work/codec-sources.txt"
"$bin/lzh_fuzz_seed" "$work/compare/seed-long-program" 262144 9 6 /usr/bin/bash
"$bin/lzh_fuzz_seed" "$work/compare/seed-long-sources" 262144 4 3 "$work/codec-sources.txt" /usr/bin/ls
head -c 3000 "$root/src/lzh/lzh_format.h" >"$work/round_trip/seed-source"

status=0
run() {
  local name="$1" corpus="$2" max_len="$3"
  echo "== $name for ${seconds}s"
  if ! (cd "$work" && "$bin/$name" -max_total_time="$seconds" -max_len="$max_len" \
         -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$corpus" 2>"$work/$name.log"); then
    status=1
    tail -40 "$work/$name.log"
  else
    grep -E 'stat::number_of_executed_units|Done' "$work/$name.log" | tail -2 || true
  fi
}
run lzh_fuzz_decode "$work/decode" 4096
run lzh_fuzz_round_trip "$work/round_trip" 65536
run lzh_fuzz_compare "$work/compare" 262144
exit "$status"
