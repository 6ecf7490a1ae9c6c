#!/bin/sh
# comm2rep and view2rep over histories of two sizes each: peak memory (from
# /usr/bin/time -v) and the best of three wall-clock times, printing into a
# report file, beside the time cp takes to copy the report's bytes into the
# same directory (and cat, which moves the bytes through user space as the
# converters do). The peak should stay flat as the history grows (one
# record of each kind is held), and the time should stay within a small
# factor of the copy.
#
#   bench/report_bench.sh [BUILD_DIR]   (default: build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../build}" && pwd)/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

best() {  # command...: the best of three wall-clock times in seconds
  b=
  for _ in 1 2 3; do
    s=$(date +%s%N)
    "$@" > /dev/null
    e=$(( $(date +%s%N) - s ))
    if [ -z "$b" ] || [ "$e" -lt "$b" ]; then b=$e; fi
  done
  echo "scale=3; $b / 1000000000" | bc
}

run() {  # label, program, history, records
  cat "$3" > /dev/null  # into the page cache
  /usr/bin/time -v "$bin/$2" "$3" "$work/report.txt" > "$work/out" \
    2> "$work/time"
  [ ! -s "$work/out" ] || { cat "$work/out" >&2; exit 1; }
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time")
  in_size=$(wc -c < "$3")
  out_size=$(wc -c < "$work/report.txt")
  t_run=$(best "$bin/$2" "$3" "$work/report.txt")
  t_cp=$(best cp "$work/report.txt" "$work/copy.txt")
  t_cat=$(best sh -c "cat '$work/report.txt' > '$work/copy.txt'")
  ratio=$(echo "scale=1; $t_run / $t_cp" | bc)
  ratio_cat=$(echo "scale=1; $t_run / $t_cat" | bc)
  printf '%-16s %7d records %9d bytes in %9d bytes out  peak %5d KiB  %6ss  cp %6ss (x%s)  cat %6ss (x%s)\n' \
    "$1" "$4" "$in_size" "$out_size" "$rss" "$t_run" "$t_cp" "$ratio" \
    "$t_cat" "$ratio_cat"
  # Standard output is written in the same blocks.
  t_stdout=$(best "$bin/$2" "$3")
  printf '%-16s %9s on standard output (to /dev/null) %6ss\n' "" "" "$t_stdout"
}

# turns races planets
python3 "$here/make_gch.py" "$work/small.his" 40 30 500
python3 "$here/make_gch.py" "$work/large.his" 400 30 500
run "comm2rep small" comm2rep "$work/small.his" $((40 * 530))
run "comm2rep large" comm2rep "$work/large.his" $((400 * 530))
python3 "$here/make_gvh.py" "$work/small.gvh" 100 30 500
python3 "$here/make_gvh.py" "$work/large.gvh" 1000 30 500
run "view2rep small" view2rep "$work/small.gvh" $((100 * 530))
run "view2rep large" view2rep "$work/large.gvh" $((1000 * 530))
