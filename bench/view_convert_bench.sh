#!/bin/sh
# view2tbl and tbl2view over GalaxyView histories of growing length: wall
# time and peak memory of each run, beside the time of copying the source.
# view2tbl streams one record at a time, so its peak should stay flat.
# tbl2view keeps the name and planet tables of the file (at most 32767
# entries each) and one counter per turn; on tables in turn order it only
# reads them twice. The "reverse" runs start from a file whose turns come
# last first: the tables view2tbl makes from it are out of order, and
# tbl2view sorts them (in memory, or on disk when their records
# take more than 32 MiB) before its second pass. Every round trip
# must give back the file it started from, byte for byte, turns in
# increasing order.
#
#   bench/view_convert_bench.sh [BUILD_DIR]   (default: build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../build}" && pwd)/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {  # label, command...
  label=$1
  shift
  /usr/bin/time -f "%e s %M KiB" -o "$work/time" "$@" > "$work/out"
  printf '%-48s %s\n' "$label" "$(cat "$work/time")"
}

# Turns stay below 1000, the widest number of the tables' "Turn" column.
for size in "25 50 500" "250 50 500" "900 60 1500"; do
  set -- $size
  turns=$1 races=$2 planets=$3
  for order in forward reverse; do
    d="$work/t$turns$order"
    mkdir -p "$d"
    python3 "$here/make_gvh.py" "$d/in.his" $turns $races $planets $order
    python3 "$here/make_gvh.py" "$d/expected.his" $turns $races $planets
    records=$((turns * (races + planets)))
    run "cp $turns turns ($order)" cp "$d/in.his" "$d/copy.his"
    run "view2tbl $turns turns, $records records ($order)" \
      "$bin/view2tbl" "$d/in.his" "$d/"
    run "tbl2view $turns turns, $records records ($order)" \
      "$bin/tbl2view" "$d/" "$d/back.his"
    cmp -s "$d/back.his" "$d/expected.his" || {
      echo "round trip changed the file ($turns turns, $order)" >&2
      exit 1
    }
  done
done
