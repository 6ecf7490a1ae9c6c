#!/bin/sh
# tbl2view and tbl2comm over tables whose rows are out of turn order, which
# they sort (in place) before converting: wall-clock time and peak resident
# memory of one run beside the same run over the tables in turn order; the
# difference is what the sort costs. A table whose records with their order
# take more than 32 MiB is sorted on disk (runs and a merge), so the peak
# must stay under 64 MiB at any table size: the script exits 1 when it
# does not.
#
# usage: bench/sort_bench.sh [BUILD_DIR]   (default: build; a release build)
#
# The games (SIZES, a list of TURNS:RACES:PLANETS[:COPIES]) come from
# gengame and comm2tbl; COPIES repeats every race row that many times (the
# default's last game has over a million race rows). Each table is reversed and
# shuffled by reorder_table.py; every run starts from a fresh copy.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../build}" && pwd)/bin
sizes=${SIZES:-250:60:1500 250:1000:9999 250:1000:1000:13}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
limit=$((64 * 1024))
failed=0

run() {  # tables program: prints "seconds KiB"
  rm -rf "$work/run"
  mkdir "$work/run"
  cp "$1"/*.dbf "$work/run/"
  if [ "$2" = tbl2view ]; then target=$work/run/gv.his; else target=$work/run/gcomm.his; fi
  /usr/bin/time -f "%e %M" -o "$work/time" "$bin/$2" "$work/run/" "$target" \
    > /dev/null
  cat "$work/time"
}

for size in $sizes; do
  IFS=: read -r turns races planets copies <<EOF2
$size
EOF2
  copies=${copies:-1}
  d=$work/game
  rm -rf "$d"
  mkdir -p "$d/game" "$d/forward"
  "$bin/gengame" --quiet --turns "$turns" --races "$races" \
    --planets "$planets" "$d/game/" > /dev/null
  "$bin/comm2tbl" "$d/game/gcomm.his" "$d/forward/" > /dev/null
  rm -f "$d/game/"*
  if [ "$copies" != 1 ]; then
    python3 "$here/reorder_table.py" "$d/forward/races.dbf" random "$copies"
    # Repeated rows in a shuffled table: put them back in turn order by
    # letting tbl2comm sort them once.
    "$bin/tbl2comm" "$d/forward/" "$d/game/gcomm.his" > /dev/null
    rm -f "$d/game/"*
  fi
  for order in reverse random; do
    mkdir -p "$d/$order"
    cp "$d"/forward/*.dbf "$d/$order/"
    for t in races planets; do
      python3 "$here/reorder_table.py" "$d/$order/$t.dbf" $order
    done
  done
  rows() { python3 -c 'import struct,sys; print(struct.unpack_from("<I", open(sys.argv[1],"rb").read(8), 4)[0])' "$1"; }
  echo "$turns turns x $races races x $planets planets:" \
    "$(rows "$d/forward/races.dbf") race rows ($(( $(wc -c < "$d/forward/races.dbf") / 1048576 )) MiB)," \
    "$(rows "$d/forward/planets.dbf") planet rows ($(( $(wc -c < "$d/forward/planets.dbf") / 1048576 )) MiB)"
  for program in tbl2view tbl2comm; do
    set -- $(run "$d/forward" $program)
    base_s=$1
    printf '  %-9s %-8s %7.2f s  %7.1f MiB\n' $program "in order" "$1" \
      "$(echo "$2" | awk '{ print $1 / 1024 }')"
    for order in reverse random; do
      set -- $(run "$d/$order" $program)
      verdict=ok
      [ "$2" -lt $limit ] || { verdict="MISSED (at most 64 MiB)"; failed=1; }
      printf '  %-9s %-8s %7.2f s  %7.1f MiB  sort %+6.2f s  %s\n' $program \
        $order "$1" "$(echo "$2" | awk '{ print $1 / 1024 }')" \
        "$(echo "$1 $base_s" | awk '{ print $1 - $2 }')" "$verdict"
    done
  done
  rm -rf "$d"
done
exit $failed
