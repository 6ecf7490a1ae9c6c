#!/bin/sh
# comm2tbl and tbl2comm over histories of growing length: wall time and
# peak memory of each run. The peak should stay flat as the history grows
# (both programs stream one record at a time; tbl2comm keeps one counter per
# turn that has rows). The tables come out in turn order, so tbl2comm reads
# them twice without sorting; the round trip must give back a file of the
# same size but for the names "Bench" and "Race 1", which become "Unknown"
# twice (3 bytes more).
#
#   bench/convert_bench.sh [BUILD_DIR]   (default: build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../build}" && pwd)/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {  # label, command...
  label=$1
  shift
  /usr/bin/time -f "%e s %M KiB" -o "$work/time" "$@" > "$work/out"
  printf '%-40s %s\n' "$label" "$(cat "$work/time")"
}

for turns in 10 100 900; do
  d="$work/t$turns"
  mkdir -p "$d"
  python3 "$here/make_gch.py" "$d/in.his" "$turns" 50 500
  records=$((turns * 550))
  run "comm2tbl $turns turns, $records records" \
    "$bin/comm2tbl" "$d/in.his" "$d/"
  run "tbl2comm $turns turns, $records records" \
    "$bin/tbl2comm" "$d/" "$d/back.his"
  in_size=$(wc -c < "$d/in.his")
  back_size=$(wc -c < "$d/back.his")
  [ $((in_size + 3)) -eq "$back_size" ] || {
    echo "round trip changed the size: $in_size -> $back_size" >&2
    exit 1
  }
done
