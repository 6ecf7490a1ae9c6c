#!/bin/sh
# Streams `annals` over a history of two sizes in four forms (history
# tables, GalaxyView file, report text, binary history), printing wall time
# and peak memory of each run: the peak should stay flat while the history
# grows a hundredfold. Then lists one turn, twenty turns and every turn of
# a GalaxyView file with large turn blocks and counts the bytes read from it
# (strace): a narrow range should read the races of the blocks in range
# only, plus one buffer-load (64 KiB) after each block passed over; planets
# are never read.
#
#   bench/lister_bench.sh [build/bin/annals]
set -eu
annals=$(realpath "${1:-build/bin/annals}")
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {  # label, annals arguments...
  label=$1
  shift
  /usr/bin/time -f "%e s %M KiB" -o "$work/time" "$annals" "$@" >"$work/out"
  printf '  %-34s %8d lines  %s\n' "$label" "$(wc -l <"$work/out")" \
    "$(cat "$work/time")"
}

for size in "100 100" "1000 1000"; do
  set -- $size
  d="$work/h$1x$2"
  python3 "$here/make_lister_forms.py" "$d" "$1" "$2" 20
  echo "$1 turns x $2 races ($(($1 * $2)) race records):"
  echo "  races.dbf $(wc -c <"$d/races.dbf") bytes, gv.his" \
    "$(wc -c <"$d/gv.his") bytes, report.txt $(wc -c <"$d/report.txt")" \
    "bytes, races.bin $(wc -c <"$d/bin/races.bin") bytes"
  run "DBF" /Fdbf "/I$d/" Race7
  run "GVH" /Fgvh "/I$d/gv.his" Race7
  run "TXT" /Ftxt "/I$d/report.txt" Race7
  run "BIN" /Fbin "/I$d/bin/" Race7
done

reads() {  # label, annals arguments...
  label=$1
  shift
  strace -e trace=read,pread64 -o "$work/trace" "$annals" "$@" >"$work/out"
  # Bytes read from the history file's descriptor (not the loader's).
  bytes=$(awk -F'= ' '/(read|pread64)\(3,/ { n += $NF; c++ }
                      END { printf "%d bytes in %d calls", n, c }' \
    "$work/trace")
  /usr/bin/time -f "%e s %M KiB" -o "$work/time" "$annals" "$@" >/dev/null
  printf '  %-16s %5d lines  %s  %s\n' "$label" "$(wc -l <"$work/out")" \
    "$bytes" "$(cat "$work/time")"
}

# Turn blocks of 20000 races and 2000 or 20000 planets: about 706 KB or
# 1300 KB each, of which the races take 640 KB.
for planets in 2000 20000; do
  d="$work/big$planets"
  python3 "$here/make_lister_forms.py" "$d" 100 20000 "$planets" gvh
  echo "gv.his of 100 turns x (20000 races + $planets planets):" \
    "$(wc -c <"$d/gv.his") bytes"
  reads "turn 50 only" /Fgvh "/I$d/gv.his" Race7 50 50
  reads "turns 41 to 60" /Fgvh "/I$d/gv.his" Race7 41 60
  reads "every turn" /Fgvh "/I$d/gv.his" Race7
  rm -rf "$d"
done
