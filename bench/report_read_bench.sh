#!/bin/sh
# Reads the turn reports of the bench's largest game whole with anninfo
# (every race, planet and ship type line split and checked) and prints its
# wall time and peak memory beside those of `cat` copying the same bytes,
# the median of REPS runs each, and their ratio; then the same for reports
# of a tenth of the turns, whose peak should be the same (nothing but the
# summary's own tables grows with the turns).
#
#   bench/report_read_bench.sh [BUILD_BIN_DIR]
set -eu
bin=$(realpath "${1:-build/bin}")
reps=${REPS:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. "$(dirname "$0")/timing.sh"

for turns in 25 250; do
  mkdir "$work/g$turns"
  "$bin/gengame" --quiet --turns "$turns" --races 60 --planets 1500 \
    --ship-types 60 "$work/g$turns" >/dev/null
  "$bin/comm2rep" "$work/g$turns/gcomm.his" "$work/r$turns.txt" >/dev/null
  size=$(wc -c <"$work/r$turns.txt")
  cat_s=$(median cat "$work/r$turns.txt")
  info_s=$(median "$bin/anninfo" -q "$work/r$turns.txt")
  info_kib=$(peak "$bin/anninfo" -q "$work/r$turns.txt")
  echo "$turns turns, $size bytes of reports:"
  echo "  cat      $cat_s s"
  echo "  anninfo  $info_s s  $info_kib KiB peak" \
    "  ratio $(echo "$info_s $cat_s" | awk '{ printf "%.1f", ($2 > 0 ? $1 / $2 : 0) }')"
done
