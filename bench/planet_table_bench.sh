#!/bin/sh
# tbl2view over tables whose planets all share one position and differ only
# in Size and Resources (tables that other programs wrote may hold no
# positions at all): every planet is a new entry of the GalaxyView planet
# table. Finding a planet's entry must stay close to constant time, so the
# time grows with the number of planets, not with its square: doubling the
# planets should about double the time.
#
#   bench/planet_table_bench.sh [BUILD_DIR]   (default: build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../build}" && pwd)/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for planets in 4000 8000 16000 32000; do
  d="$work/p$planets"
  mkdir -p "$d"
  python3 - "$d/gcomm.his" "$planets" <<'PY'
import struct, sys
HEADER = bytes([0xDE, 0xDA, 0xAD, 0x1B, 3, 0, 0, 0, 0, 0, 0, 0])
def ext(x):
    import math
    if x == 0:
        return b"\5" + bytes(10)
    m, e = math.frexp(abs(x))
    sign = 0x8000 if x < 0 else 0
    return b"\5" + struct.pack("<QH", int(m * 2**64), (e - 1 + 16383) | sign)
def integer(v):
    return b"\3" + struct.pack("<h", v)
def string(s):
    return b"\6" + bytes([len(s)]) + s.encode()
path, n = sys.argv[1], int(sys.argv[2])
out = bytearray(HEADER + string("Bench") + string("Me") + integer(1))
out += integer(1) + integer(n)
for p in range(n):
    out += b"".join((integer(p + 1), ext(10), ext(20), string("P%d" % p),
                     ext(1 + (p % 100) * 0.01), ext(1), ext(1),
                     ext(1 + (p // 100) * 0.01), string("Drive"), ext(0),
                     ext(0), ext(0), string("Uninhabited")))
out += integer(0) + integer(0)
open(path, "wb").write(out)
PY
  (cd "$d" && "$bin/comm2tbl" > /dev/null)
  /usr/bin/time -f "%e s %M KiB" -o "$work/time" \
    sh -c "cd '$d' && '$bin/tbl2view' > /dev/null"
  printf 'tbl2view, %5d planets at one position: %s\n' "$planets" \
    "$(cat "$work/time")"
done
