#!/usr/bin/env bash
# Times annchart on long listings: one race of 10,000 turns, then three
# races of 10,000 turns each, as annals prints them.
#   bench/annchart_bench.sh [build/bin]
set -euo pipefail
bin="${1:-build/bin}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

listing() {  # name turns
  awk -v name="$1" -v turns="$2" 'BEGIN {
    printf "Race %s History\r\n\r\nT D W S C P I # R V\r\n", name
    split("P W -", rel, " ")
    for (t = 1; t <= turns; t++)
      printf "%d %.2f %.2f %.2f %.2f %.2f %.2f %d %s %.2f\r\n", t,
             1 + t / 1000, 1 + t / 2000, 1 + t / 3000, 1 + t / 4000,
             100 + t * 12.5, 80 + t * 9.25, 1 + t % 40, rel[1 + int(t / 97) % 3],
             t / 100
    printf "\r\n"
  }'
}

listing Alpha 10000 > "$work/one.txt"
{ listing Alpha 10000; listing Beta 10000; listing Gamma 10000; } > "$work/three.txt"

run() {  # label input
  local start end
  start=$(date +%s.%N)
  "$bin/annchart" -o "$work/chart.svg" "$2"
  end=$(date +%s.%N)
  printf '%-34s %6.3f s  (%s bytes of SVG)\n' "$1" \
    "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" "$(stat -c %s "$work/chart.svg")"
}

run "1 race, 10,000 turns:" "$work/one.txt"
run "3 races, 10,000 turns each:" "$work/three.txt"
