#!/bin/bash
# Every program once on one game, for two builds, their outputs compared
# byte for byte: standard output, standard error, exit code and every file
# written (a database by its dump). For games too big for compare_builds.sh,
# which gives each command a fresh copy of all its inputs: here the inputs
# are made once and shared, so that the disk holds one game and one run's
# outputs at a time.
#
# usage: bench/compare_once.sh BIN_A BIN_B [TURNS:RACES:PLANETS:SHIP_TYPES]
#   (default 250:60:1500:60, the bench's largest game). Exits 1 and names
#   the commands whose outputs differ.
set -u
a=$(cd "$1" && pwd)
b=$(cd "$2" && pwd)
IFS=: read -r turns races planets ship_types <<< "${3:-250:60:1500:60}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$a/gengame" --quiet --turns "$turns" --races "$races" --planets "$planets" \
  --ship-types "$ship_types" g
mkdir t
"$a/comm2tbl" g/gcomm.his t/ > /dev/null
"$a/tbl2view" t/ gv.his > /dev/null
"$a/comm2rep" g/gcomm.his r.txt > /dev/null
commands=(
  "annals /Fgch /Ig/gcomm.his Terrans" "annals /Fdbf /It/ Terrans"
  "annals /Fbin /Ig/ Terrans" "annals /Fgvh /Igv.his Terrans"
  "annals /Ftxt /Ir.txt Terrans"
  "comm2tbl g/gcomm.his O/" "tbl2comm t/ O/x.his" "tbl2view t/ O/x.his"
  "view2tbl gv.his O/" "comm2rep g/gcomm.his O/r.txt" "view2rep gv.his O/r.txt"
  "anninfo g/gcomm.his" "anninfo --json t/" "anninfo gv.his" "anninfo r.txt"
  "annexport -t csv -o O/c g/gcomm.his" "annexport -t jsonl -o O/x.jsonl t/"
  "annexport -t tsv -o O/v gv.his" "annexport -t sqlite -o O/x.sqlite g/gcomm.his"
  "annatlas -o O/x.html g/gcomm.his" "annatlas -o O/y.html t/"
)
status=0
for command in "${commands[@]}"; do
  for side in a b; do
    bin=${!side}
    rm -rf O
    mkdir O
    # shellcheck disable=SC2086  # the command's words
    "$bin"/$command > "out-$side" 2> "err-$side"
    echo "exit $?" >> "out-$side"
    if [ -f O/x.sqlite ]; then
      sqlite3 O/x.sqlite .dump > O/x.dump
      rm O/x.sqlite
    fi
    rm -rf "res-$side"
    mv O "res-$side"
  done
  if cmp -s out-a out-b && cmp -s err-a err-b &&
     diff -r res-a res-b > /dev/null; then
    echo "same       $command"
  else
    echo "DIFFERENT  $command"
    status=1
  fi
done
exit $status
