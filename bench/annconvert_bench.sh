#!/bin/sh
# annconvert from each form it reads into each form it writes, on the
# bench's largest game (250 turns, 30 races, 750 planets, 60 ship types):
# the median of REPS wall-clock times beside its fair limit (reading the
# source, writing the bytes annconvert writes and, for history files and
# tables, syncing them, as annconvert does), and the peak resident memory of
# one run. Every target of a converter's pair must hold that converter's
# bytes. Exits 1 when a run takes more than 16 MiB, or one that writes a
# Communicator file is slower than 3x its fair limit. (The others are
# shown: where the target is small beside the source, a GalaxyView file,
# the reading of the source is most of the time, and the reading of the
# reports or of every cell of the tables costs more than cat.)
#
#   bench/annconvert_bench.sh [BUILD_DIR]   (default: build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../build}" && pwd)/bin
reps=${REPS:-5}
size=${SIZE:-250:30:750:60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

now() { date +%s%N; }
median() {
  sort -n "$1" | awk '{ v[NR] = $1 } END {
    print NR % 2 ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

IFS=: read -r turns races planets ships <<EOF2
$size
EOF2
"$bin/gengame" --quiet --turns "$turns" --races "$races" --planets "$planets" \
  --ship-types "$ships" game
mkdir t && "$bin/comm2tbl" game/gcomm.his t/
"$bin/tbl2view" t/ view.his
"$bin/comm2rep" game/gcomm.his reports.txt
mkdir copy

status=0
# label, "source files", "target files", source, target, -t form
measure() {
  label=$1 srcs=$2 outs=$3
  shift 3
  : > times
  : > fair
  i=0
  while [ "$i" -lt "$reps" ]; do
    s=$(now)
    "$bin/annconvert" -q "$@" > /dev/null
    echo $(( $(now) - s )) >> times
    s=$(now)
    # shellcheck disable=SC2086
    cat $srcs > /dev/null
    for f in $outs; do
      cat "$f" > "copy/$(basename "$f")"
      sync "copy/$(basename "$f")"
    done
    echo $(( $(now) - s )) >> fair
    i=$((i + 1))
  done
  /usr/bin/time -f %M -o kib "$bin/annconvert" -q "$@" > /dev/null
  t=$(median times) f=$(median fair) kib=$(tail -n 1 kib)
  case $label in *"-> gch") gated=1 ;; *) gated=0 ;; esac
  verdict=$(awk -v t="$t" -v f="$f" -v k="$kib" -v g="$gated" 'BEGIN {
    r = t / f; printf "%7.3f s  %6.2fx fair  %6d KiB%s", t / 1e9, r, k,
      ((g && r > 3) || k > 16384) ? "  MISSED" : "" }')
  printf '%-28s %s\n' "$label" "$verdict"
  case $verdict in *MISSED) status=1 ;; esac
}

tables="t/races.dbf t/planets.dbf t/shiptypes.dbf"
echo "annconvert, $turns turns x $races races x $planets planets x $ships ship types"
measure "gch -> dbf" game/gcomm.his "o1/races.dbf o1/planets.dbf o1/shiptypes.dbf" -o o1/ game/gcomm.his
measure "gch -> gvh" game/gcomm.his o2.his -t gvh -o o2.his game/gcomm.his
measure "gch -> txt" game/gcomm.his o3.txt -o o3.txt game/gcomm.his
measure "dbf -> gch" "$tables" o4.his -o o4.his t/
measure "dbf -> gvh" "$tables" o5.his -t gvh -o o5.his t/
measure "gvh -> dbf" view.his "o6/races.dbf o6/planets.dbf o6/shiptypes.dbf" -o o6/ view.his
measure "gvh -> txt" view.his o7.txt -o o7.txt view.his
measure "txt -> gch" reports.txt o8.his -o o8.his reports.txt
measure "txt -> gvh" reports.txt o9.his -t gvh -o o9.his reports.txt
measure "gch -> gch" game/gcomm.his o10.his -o o10.his game/gcomm.his

# The converters' bytes, pair by pair.
mkdir c1 c6
"$bin/comm2tbl" game/gcomm.his c1/
"$bin/view2tbl" view.his c6/
"$bin/tbl2comm" t/ c4.his
"$bin/tbl2view" t/ c5.his
"$bin/comm2rep" game/gcomm.his c3.txt
"$bin/view2rep" view.his c7.txt
for pair in c1/races.dbf:o1/races.dbf c1/planets.dbf:o1/planets.dbf \
            c6/planets.dbf:o6/planets.dbf c4.his:o4.his c5.his:o5.his \
            c3.txt:o3.txt c7.txt:o7.txt; do
  if ! cmp -s "${pair%%:*}" "${pair#*:}"; then
    echo "annconvert_bench: ${pair#*:} differs from ${pair%%:*}" >&2
    status=1
  fi
done
[ $status -eq 0 ] &&
  echo "Every target holds its converter's bytes; Communicator files within 3x, all within 16 MiB."
exit $status
