#!/bin/sh
# The table module over large tables: appends a million planet rows, reads
# them back, and sorts a table of 200,000 planet rows by turn, descending.
# Prints wall-clock time and peak memory of each step (/usr/bin/time -v).
#
# usage: bench/dbase_bench.sh [BUILD_DIR]   (default: build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bench=$(cd "${1:-$here/../build}" && pwd)/bench/dbf_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/big" "$work/sort"

step() {  # label, dbf_bench arguments...
  label=$1
  shift
  /usr/bin/time -v "$bench" "$@" > "$work/out" 2> "$work/time"
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time")
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time")
  printf '%-28s %10s  peak %6d KiB  %s\n' "$label" "$wall" "$rss" "$(cat "$work/out")"
}

step "append 1,000,000 planets" write "$work/big" 1000000
echo "planets.dbf: $(wc -c < "$work/big/planets.dbf") bytes"
step "read 1,000,000 planets" read "$work/big"
step "append 200,000 planets" write "$work/sort" 200000
step "sort 200,000 by turn desc" sort "$work/sort"
step "read sorted 200,000" read "$work/sort"
step "append 200,000 planets" write "$work/sort" 200000
step "on-disk sort 200,000 desc" disksort "$work/sort"
step "read sorted 200,000" read "$work/sort"
