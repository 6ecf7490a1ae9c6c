#!/bin/bash
# Counts the instructions every program takes on one game, for two builds
# side by side (valgrind's callgrind: the same count for the same binary
# and input, whatever else the machine is doing), and prints each count and
# the change from the first build to the second. For a change that must not
# make any program slower, where wall-clock times on a loaded machine are
# too noisy to tell a few per cent.
#
# usage: bench/instructions.sh BIN_A BIN_B   (folders of built programs)
#   SIZE=TURNS:RACES:PLANETS:SHIP_TYPES  the game (default 250:30:750:60)
#   LIMIT=PERCENT  exit 1 when a program takes more than this much more in
#                  BIN_B (default 5)
set -u
a=$(cd "$1" && pwd)
b=$(cd "$2" && pwd)
IFS=: read -r turns races planets ship_types <<< "${SIZE:-250:30:750:60}"
limit=${LIMIT:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$a/gengame" --quiet --turns "$turns" --races "$races" --planets "$planets" \
  --ship-types "$ship_types" g > /dev/null
mkdir t v
"$a/comm2tbl" g/gcomm.his t/ > /dev/null
"$a/tbl2view" t/ v/gv.his > /dev/null
"$a/comm2rep" g/gcomm.his r.txt > /dev/null
commands=(
  "annals /Fgch /Ig/gcomm.his Terrans"
  "annals /Fdbf /It/ Terrans"
  "annals /Fbin /Ig/ Terrans"
  "annals /Fgvh /Iv/gv.his Terrans"
  "annals /Ftxt /Ir.txt Terrans"
  "comm2tbl g/gcomm.his OUT/"
  "tbl2comm t/ OUT/x.his"
  "tbl2view t/ OUT/x.his"
  "view2tbl v/gv.his OUT/"
  "comm2rep g/gcomm.his OUT/r.txt"
  "view2rep v/gv.his OUT/r.txt"
  "anninfo g/gcomm.his"
  "anninfo t/"
  "anninfo v/gv.his"
  "annexport -t sqlite -o OUT/x.sqlite g/gcomm.his"
  "annexport -t csv -o OUT/c t/"
  "annexport -t jsonl -o OUT/x.jsonl v/gv.his"
  "annatlas -o OUT/x.html g/gcomm.his"
  "annatlas -o OUT/y.html t/"
)
# side index bin: one run under callgrind, its count into ir-SIDE-INDEX.
count() {
  local out="out-$1-$2"
  mkdir -p "$out/OUT"
  local command=${commands[$2]//OUT/$out/OUT}
  # shellcheck disable=SC2086  # the command's words
  valgrind --tool=callgrind --callgrind-out-file="$out/cg" "$3"/$command \
    > /dev/null 2> "$out/err"
  grep -o "Collected : [0-9]*" "$out/err" | awk '{print $3}' > "ir-$1-$2"
}
jobs=$(nproc)
running=0
for i in "${!commands[@]}"; do
  count a "$i" "$a" &
  count b "$i" "$b" &
  running=$((running + 2))
  if [ "$running" -ge "$jobs" ]; then wait; running=0; fi
done
wait
status=0
printf "%-48s %14s %14s %8s\n" "program" "instructions A" "instructions B" "change"
for i in "${!commands[@]}"; do
  ia=$(cat "ir-a-$i")
  ib=$(cat "ir-b-$i")
  change=$(awk -v a="$ia" -v b="$ib" 'BEGIN { printf "%+.2f", (b - a) * 100 / a }')
  printf "%-48s %14s %14s %7s%%\n" "${commands[$i]}" "$ia" "$ib" "$change"
  if awk -v c="$change" -v l="$limit" 'BEGIN { exit !(c > l) }'; then
    echo "  more than $limit% more"
    status=1
  fi
done
exit $status
