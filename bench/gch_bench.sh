#!/bin/sh
# annals over Communicator history files of two sizes: peak memory (from
# /usr/bin/time -v) and the best of five wall-clock times, against reading
# the same bytes with cat from the page cache.
#
# usage: bench/gch_bench.sh [BUILD_DIR]   (default: build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
annals=$(cd "${1:-$here/../build}" && pwd)/bin/annals
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

best() {  # command...: the best of five wall-clock times in seconds
  b=
  for _ in 1 2 3 4 5; do
    s=$(date +%s%N)
    "$@" > /dev/null
    e=$(( $(date +%s%N) - s ))
    if [ -z "$b" ] || [ "$e" -lt "$b" ]; then b=$e; fi
  done
  echo "scale=4; $b / 1000000000" | bc
}

run() {  # label, file, records
  size=$(wc -c < "$2")
  cat "$2" > /dev/null  # into the page cache
  /usr/bin/time -v "$annals" /Fgch "/I$2" "Race 7" > "$work/out" 2> "$work/time"
  lines=$(grep -c '^[0-9]' "$work/out" || true)
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time")
  t_annals=$(best "$annals" /Fgch "/I$2" "Race 7")
  t_cat=$(best cat "$2")
  ratio=$(echo "scale=1; $t_annals / $t_cat" | bc)
  printf '%-6s %10d bytes %8d records %4d lines  peak %5d KiB  annals %ss  cat %ss  ratio %s\n' \
    "$1" "$size" "$3" "$lines" "$rss" "$t_annals" "$t_cat" "$ratio"
}

# turns races planets
python3 "$here/make_gch.py" "$work/small.his" 100 30 500
python3 "$here/make_gch.py" "$work/large.his" 250 60 1500
run small "$work/small.his" $((100 * (30 + 500)))
run large "$work/large.his" $((250 * (60 + 1500)))
