#!/bin/sh
# Builds the URL fuzz target with clang's libFuzzer (plus ASan and UBSan) outside the CMake
# build and runs it for a bounded time. Usage: bench/url/fuzz.sh [seconds] [jobs]
set -eu
seconds=${1:-120}
jobs=${2:-4}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
wpt="$root/tests/unit/url/wpt"
out=${LX_FUZZ_DIR:-/tmp/lx-url-fuzz}
cxx=${CXX_FUZZ:-clang++-14}
mkdir -p "$out/corpus"

"$cxx" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/lib" "$here/fuzz_url.cpp" "$root"/lib/url/*.cpp "$root/lib/sys/text.cpp" \
  $(pkg-config --cflags --libs icu-uc) -o "$out/fuzz_url"

# Seeds: the inputs and patterns of the web-platform-tests tables, one per mode.
if [ -d "$wpt" ] && [ -z "$(ls -A "$out/corpus")" ]; then
  python3 - "$wpt" "$out/corpus" <<'PY'
import json, os, sys
wpt, corpus = sys.argv[1], sys.argv[2]
def text(path):
    return open(os.path.join(wpt, path), encoding="utf-8", errors="surrogatepass").read()
seeds = []
for c in json.loads(text("urltestdata.json")):
    if isinstance(c, dict):
        seeds.append(b"\x00" + c["input"].encode("utf-8", "replace"))
        if c.get("base"):
            seeds.append(b"\x00" + c["base"].encode("utf-8", "replace") + b"\x00" + c["input"].encode("utf-8", "replace"))
for c in json.loads(text("toascii.json")):
    if isinstance(c, dict):
        seeds.append(b"\x01" + c["input"].encode("utf-8", "replace"))
for c in json.loads(text("urlpatterntestdata.json")):
    p = c.get("pattern") or []
    if p and isinstance(p[0], str):
        seeds.append(b"\x02" + p[0].encode("utf-8", "replace") + b"\x00" +
                     "".join(i for i in c.get("inputs", []) if isinstance(i, str))[:200].encode("utf-8", "replace"))
    elif p and isinstance(p[0], dict):
        keys = ["protocol", "username", "password", "hostname", "port", "pathname", "search", "hash"]
        seeds.append(b"\x03" + b"\x00".join(p[0].get(k, "").encode("utf-8", "replace") for k in keys))
for i, s in enumerate(seeds):
    open(os.path.join(corpus, "wpt-%04d" % i), "wb").write(s)
PY
fi

cd "$out"
"$out/fuzz_url" -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" -max_len=4096 -timeout=10 \
  -rss_limit_mb=2048 "$out/corpus" 2>&1 | tail -n 20
found=0
for f in "$out"/crash-* "$out"/timeout-* "$out"/oom-* "$out"/leak-*; do
  [ -e "$f" ] || continue
  echo "finding: $f"
  found=1
done
[ "$found" = 0 ] || { echo "fuzz: findings above (rerun one with $out/fuzz_url FILE)"; exit 1; }
echo "fuzz: no crash, no sanitizer report, parsing idempotent, test() agreeing with exec(), for ${seconds}s"
