#!/bin/sh
# The atlas page in headless Chromium as a player uses it, on games of
# three sizes: the time to the first map, a step in each view, opening
# Races and Events, a change of the Events filter, Play at 10 turns a
# second, and the tab's memory (bench/atlas_browser_bench.mjs).
#
# usage: bench/atlas_browser_bench.sh [BUILD_DIR]   (default: build)
#
# SIZES (default "12:8:40 250:60:2000 250:1000:9999", each
# TURNS:RACES:PLANETS) sets the games, made by gengame; the last is held
# to the targets (first map in 1 s, every step within 50 ms and no task
# over 50 ms, Races in 300 ms, Events in 500 ms, a filter change in
# 100 ms, 9 turns a second of 10, a JavaScript heap under 300 MB) and the
# script exits 1 where one is missed. CPU=N slows the processor N times.
# Needs chromium, node and the node modules of tests/browser (npm ci).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
bin=$build/bin
sizes=${SIZES:-12:8:40 250:60:2000 250:1000:9999}
cpu=${CPU:-1}
for program in annatlas gengame; do
  [ -x "$bin/$program" ] || { echo "bench: $bin/$program is missing" >&2; exit 2; }
done
if ! command -v chromium > /dev/null || ! command -v node > /dev/null ||
   [ ! -d "$here/../tests/browser/node_modules/puppeteer-core" ]; then
  echo "bench: needs chromium, node and npm ci in tests/browser" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
last=
for size in $sizes; do last=$size; done
fail=0
for size in $sizes; do
  IFS=: read -r turns races planets <<EOF2
$size
EOF2
  rm -rf "$work/game" "$work/atlas.html"
  "$bin/gengame" --quiet --turns "$turns" --races "$races" \
    --planets "$planets" "$work/game"
  "$bin/annatlas" -o "$work/atlas.html" "$work/game/gcomm.his"
  rm -rf "$work/game"
  check=
  if [ "$size" = "$last" ]; then check=--check; fi
  node "$here/atlas_browser_bench.mjs" "$work/atlas.html" $check \
    --cpu "$cpu" || fail=1
done
if [ "$fail" -ne 0 ]; then
  echo "bench: a target was missed" >&2
  exit 1
fi
echo "All targets met."
