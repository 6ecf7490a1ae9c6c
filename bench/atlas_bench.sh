#!/bin/sh
# annatlas on the largest bench game against comm2tbl on the same file, and
# its page in headless Chromium.
#
# usage: bench/atlas_bench.sh [BUILD_DIR]   (default: build; a release build)
#
# Generates the game of bench.sh's largest size (250 turns, 60 races, 1,500
# planets, 60 ship types), then prints for comm2tbl and annatlas the best of
# REPS wall-clock times and the peak resident memory of one run, and the
# size of the page against the Communicator file. With chromium and
# tests/browser's node modules present (`npm ci` there) it loads the page
# and prints the time to the first map and the longest task and frame while
# stepping through 50 turns with the keyboard in the map, races, planets and
# events views. Checks the targets and exits 1 when one is missed:
#   - the page at most a quarter of the Communicator file;
#   - annatlas within 2x of comm2tbl, under 64 MiB of peak memory;
#   - the first map within 2 s of the start of loading, no task or frame
#     over 50 ms while stepping.
# Set REPS (default 5) and SIZE (TURNS:RACES:PLANETS) to vary.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
bin=$build/bin
reps=${REPS:-5}
size=${SIZE:-250:60:1500}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
IFS=: read -r turns races planets <<EOF2
$size
EOF2

for program in annatlas comm2tbl gengame; do
  [ -x "$bin/$program" ] || { echo "bench: $bin/$program is missing" >&2; exit 2; }
done

now() { date +%s%N; }
best() {  # command...: the best of $reps wall-clock times, in nanoseconds
  b=
  i=0
  while [ "$i" -lt "$reps" ]; do
    s=$(now)
    "$@" > /dev/null
    e=$(( $(now) - s ))
    if [ -z "$b" ] || [ "$e" -lt "$b" ]; then b=$e; fi
    i=$((i + 1))
  done
  echo "$b"
}
peak() {  # command...: peak resident memory of one run, in KiB
  /usr/bin/time -f %M -o "$work/time" "$@" > /dev/null
  tail -n 1 "$work/time"
}

mkdir -p "$work/game" "$work/tables"
"$bin/gengame" --turns "$turns" --first-turn 3 --races "$races" \
  --planets "$planets" --ship-types 60 --seed 1 "$work/game/" > /dev/null
g=$work/game/gcomm.his
page=$work/atlas.html
cat "$g" > /dev/null
echo "$turns turns x $races races x $planets planets:" \
  "gcomm.his $(( $(wc -c < "$g") / 1024 )) KiB"

t_comm=$(best "$bin/comm2tbl" "$g" "$work/tables/")
k_comm=$(peak "$bin/comm2tbl" "$g" "$work/tables/")
t_atlas=$(best "$bin/annatlas" -o "$page" "$g")
k_atlas=$(peak "$bin/annatlas" -o "$page" "$g")
s_his=$(wc -c < "$g")
s_page=$(wc -c < "$page")
fail=
awk -v tc="$t_comm" -v kc="$k_comm" -v ta="$t_atlas" -v ka="$k_atlas" \
  -v sh="$s_his" -v sp="$s_page" 'BEGIN {
    printf "  comm2tbl  %8.1f ms  %6.1f MiB\n", tc / 1e6, kc / 1024
    printf "  annatlas  %8.1f ms  %6.1f MiB  %5.2fx comm2tbl\n", ta / 1e6, ka / 1024, ta / tc
    printf "  page      %8.1f KiB  %5.3f of gcomm.his\n", sp / 1024, sp / sh
  }'
[ $((s_page * 4)) -le "$s_his" ] || { echo "bench: the page is over a quarter of the file" >&2; fail=1; }
[ "$t_atlas" -le $((2 * t_comm)) ] || { echo "bench: annatlas over 2x comm2tbl" >&2; fail=1; }
[ "$k_atlas" -lt $((64 * 1024)) ] || { echo "bench: annatlas over 64 MiB" >&2; fail=1; }

browser=$here/../tests/browser
if command -v chromium > /dev/null && command -v node > /dev/null &&
   [ -d "$browser/node_modules/puppeteer-core" ]; then
  node "$browser/atlas.test.mjs" --measure "$page" | sed 's/^/  /' || fail=1
else
  echo "  browser: skipped (needs chromium, node and npm ci in tests/browser)"
fi
if [ -n "$fail" ]; then
  echo "bench: a target was missed" >&2
  exit 1
fi
echo "All targets met."
