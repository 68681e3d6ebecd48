#!/bin/sh
# Builds the JSON reader's differential fuzz target with clang's libFuzzer (plus ASan and UBSan)
# outside the CMake build and runs it for a bounded time. Usage: bench/json/fuzz.sh [seconds] [jobs]
set -eu
seconds=${1:-60}
jobs=${2:-4}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${LX_FUZZ_DIR:-/tmp/lx-json-fuzz}
cxx=${CXX_FUZZ:-clang++-14}
mkdir -p "$out/corpus"

"$cxx" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/lib" -I"$root/tests/unit/json" "$here/fuzz_json.cpp" "$root/lib/json/fast_parse.cpp" \
  -o "$out/fuzz_json"

# Seeds: small texts reaching each corner of the grammar.
if [ -z "$(ls -A "$out/corpus")" ]; then
  i=0
  for s in 'null' 'true' 'false' '0' '-0' '-0.0' '1.5e-3' '18446744073709551616' '-9223372036854775809' \
           '1e309' '1e-400' '"a\"\\\/\b\f\n\r\t"' '"\u00e9\uD83D\uDE00"' '"\ud800"' '"é€😀"' \
           '[1,[2,{"a":3}]]' '{"a":1,"a":{"b":[]}}' ' [ ] ' '{"":""}'; do
    printf '%s' "$s" > "$out/corpus/seed-$i"
    i=$((i + 1))
  done
  printf '\357\273\277{}' > "$out/corpus/seed-bom"
  printf '"\355\240\200\300\200"' > "$out/corpus/seed-bad-utf8"
fi

cd "$out"
"$out/fuzz_json" -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" -max_len=4096 -timeout=10 \
  -rss_limit_mb=2048 "$out/corpus" 2>&1 | tail -n 20
found=0
for f in "$out"/crash-* "$out"/timeout-* "$out"/oom-* "$out"/leak-*; do
  [ -e "$f" ] || continue
  echo "finding: $f"
  found=1
done
[ "$found" = 0 ] || { echo "fuzz: findings above (rerun one with $out/fuzz_json FILE)"; exit 1; }
echo "fuzz: no crash, no sanitizer report, parse_json agreeing with nlohmann, for ${seconds}s"
