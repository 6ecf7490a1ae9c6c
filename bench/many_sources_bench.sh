#!/bin/sh
# Reads the bench's largest game (250 turns, 60 races, 1,500 planets) as
# the 250 turn reports a player receives, one file a turn (gengame
# --reports), given as a folder: anninfo and annexport (-t jsonl to a
# file) against `cat` of the same files, the median wall time of REPS runs
# each and the ratio; then the peak memory of each, once with the files in
# turn order and once shuffled (the folder's names in a random order, so
# that the turns come back to front). Targets: reading within 3x of cat;
# peak memory under 16 MiB in turn order and 64 MiB shuffled (exit 1 when
# a memory target is missed; the times are printed only).
#
#   bench/many_sources_bench.sh [BUILD_BIN_DIR]
set -eu
bin=$(realpath "${1:-build/bin}")
reps=${REPS:-7}
size=${SIZE:-250:60:1500}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. "$(dirname "$0")/timing.sh"

ratio() { echo "$1 $2" | awk '{ printf "%.1f", ($2 > 0 ? $1 / $2 : 0) }'; }

turns=${size%%:*}
rest=${size#*:}
races=${rest%%:*}
planets=${rest#*:}
"$bin/gengame" --quiet --turns "$turns" --races "$races" \
  --planets "$planets" --ship-types 60 --reports "$work/rep" "$work/g" \
  >/dev/null
# The same files under names in a random order.
mkdir "$work/shuffled"
n=0
for f in "$work"/rep/*; do
  n=$((n + 1))
  key=$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')
  cp "$f" "$work/shuffled/$key-$n.txt"
done
files=$(ls "$work/rep" | wc -l)
bytes=$(cat "$work"/rep/* | wc -c)

catall() { cat "$work"/rep/*; }
cat_s=$(median catall)
info_s=$(median "$bin/anninfo" -q "$work/rep")
export_s=$(median "$bin/annexport" -q -t jsonl -o "$work/out.jsonl" \
  "$work/rep")
# For scale: the same export of the game's Communicator file, one source
# read straight, writing the same rows.
gch_s=$(median "$bin/annexport" -q -t jsonl -o "$work/gch.jsonl" \
  "$work/g/gcomm.his")
echo "$files report files, $bytes bytes ($turns turns, $races races," \
  "$planets planets):"
echo "  cat        $cat_s s"
echo "  anninfo    $info_s s  ratio $(ratio "$info_s" "$cat_s")"
echo "  annexport  $export_s s  ratio $(ratio "$export_s" "$cat_s")" \
  "(-t jsonl, $(wc -c <"$work/out.jsonl") bytes written)"
echo "  annexport of the Communicator file  $gch_s s" \
  "ratio $(ratio "$gch_s" "$cat_s")"

failed=0
for order in rep shuffled; do
  limit=16384
  [ "$order" = shuffled ] && limit=65536
  info_kib=$(peak "$bin/anninfo" -q "$work/$order")
  export_kib=$(peak "$bin/annexport" -q -t jsonl -o "$work/out.jsonl" \
    "$work/$order")
  echo "  peak, $order: anninfo $info_kib KiB, annexport $export_kib KiB" \
    "(target under $limit KiB)"
  for kib in "$info_kib" "$export_kib"; do
    [ "$kib" -lt "$limit" ] || failed=1
  done
done
# The folder and the shuffled one are one history.
"$bin/annexport" -q -t jsonl -o "$work/a.jsonl" "$work/rep"
"$bin/annexport" -q -t jsonl -o "$work/b.jsonl" "$work/shuffled"
cmp -s "$work/a.jsonl" "$work/b.jsonl" || {
  echo "the shuffled folder gave another history" >&2
  failed=1
}
exit $failed
