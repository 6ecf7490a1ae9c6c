#!/bin/sh
# Streams `annals /Fbin` over binary histories of growing length and over a
# full name list, printing wall time and peak memory of each run. The peak
# should stay flat as races.bin grows, and loading 16379 names should take
# milliseconds (the name list is hashed, not searched front to back).
#
#   bench/annals_bin_bench.sh [build/bin/annals]
set -eu
annals=$(realpath "${1:-build/bin/annals}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_history() {  # dir records names
  mkdir -p "$1"
  python3 - "$1" "$2" "$3" <<'PY'
import struct, sys
d, records, names = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
with open(d + "/names.txt", "wb") as f:
    for k in range(1, names + 1):
        f.write(b"Race%d\r\n" % k)
rec = b"".join(
    struct.pack("<BhhhhhiihBib", t % 256, 1 + t % names, 350, -250, 0, 1,
                123456, 7890, 5, t % 3, 42, 0)
    for t in range(1000))
with open(d + "/races.bin", "wb") as f:
    for _ in range(records // 1000):
        f.write(rec)
open(d + "/planets.bin", "wb").close()
open(d + "/shiptype.bin", "wb").close()
PY
}

run() {  # label dir race
  /usr/bin/time -f "%e s %M KiB" -o "$work/time" \
    "$annals" /Fbin "/I$2/" "$3" >"$work/out"
  printf '%-32s %8d lines  %s\n' "$1" "$(wc -l <"$work/out")" \
    "$(cat "$work/time")"
}

for n in 10000 1000000 10000000; do
  make_history "$work/h$n" "$n" 100
  run "races.bin $n records" "$work/h$n" Race1
done
make_history "$work/names" 1000 16379
run "names.txt 16379 names" "$work/names" Race16379
