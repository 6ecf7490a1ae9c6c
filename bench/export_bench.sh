#!/bin/sh
# anninfo and annexport on bench.sh's largest game and on the game of a
# tenth of its records, side by side in one run with the programs they are
# held against: comm2tbl (the same history to tables) and annals /Fgch
# (one pass over the same file).
#
# usage: bench/export_bench.sh [BUILD_DIR]   (default: build; a release build)
#
# For each game it prints the median of REPS wall-clock times and the peak
# resident memory of one run (/usr/bin/time -f %M) of comm2tbl, annals
# /Fgch, anninfo, annexport -t csv (the three files), -t jsonl and
# -t sqlite, with the ratios and the time per record (races and planets).
# Then it checks the targets and exits 1 when one is missed:
#   - on the largest game annexport -t csv within 2x of comm2tbl, -t sqlite
#     within 4x, anninfo within 2x of annals /Fgch;
#   - peak memory of anninfo and of annexport in every format under 16 MiB
#     (SQLite's page cache included);
#   - time per record of anninfo and annexport at the largest game within
#     1.5x of that at a tenth.
# Set REPS (default 5) and SIZES (two TURNS:RACES:PLANETS, the small game
# first) to vary.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
bin=$build/bin
reps=${REPS:-5}
sizes=${SIZES:-250:6:150 250:60:1500}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
results=$work/results  # game records program nanoseconds kib

for program in annals anninfo annexport comm2tbl gengame; do
  [ -x "$bin/$program" ] || { echo "bench: $bin/$program is missing" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "bench: needs /usr/bin/time (package time)" >&2; exit 2; }

now() { date +%s%N; }
best() {  # command...: the median of $reps wall-clock times, in nanoseconds
  i=0
  : > "$work/times"
  while [ "$i" -lt "$reps" ]; do
    s=$(now)
    "$@" > /dev/null
    echo $(( $(now) - s )) >> "$work/times"
    i=$((i + 1))
  done
  sort -n "$work/times" | awk '{ v[NR] = $1 } END {
    print NR % 2 ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}
peak() {  # command...: peak resident memory of one run, in KiB
  /usr/bin/time -f %M -o "$work/time" "$@" > /dev/null
  tail -n 1 "$work/time"
}

: > "$results"
game=0
for size in $sizes; do
  game=$((game + 1))
  IFS=: read -r turns races planets <<EOF2
$size
EOF2
  dir=$work/game$game
  mkdir -p "$dir/game" "$dir/tables" "$dir/csv"
  "$bin/gengame" --quiet --turns "$turns" --first-turn 3 --races "$races" \
    --planets "$planets" --ship-types 60 --seed 1 "$dir/game/"
  g=$dir/game/gcomm.his
  cat "$g" > /dev/null
  # The records: the rows of the races and planets tables.
  "$bin/annexport" -q -o "$dir/csv/" "$g"
  records=$(( $(wc -l < "$dir/csv/races.csv") +
              $(wc -l < "$dir/csv/planets.csv") - 2 ))
  echo "game $game: $turns turns x $races races x $planets planets," \
    "$records records, gcomm.his $(( $(wc -c < "$g") / 1024 )) KiB"
  measure() {  # name command...
    name=$1
    shift
    t=$(best "$@")
    k=$(peak "$@")
    echo "$game $records $name $t $k" >> "$results"
  }
  measure comm2tbl "$bin/comm2tbl" "$g" "$dir/tables/"
  measure annals "$bin/annals" /Fgch "/I$g" Terrans
  measure anninfo "$bin/anninfo" -q "$g"
  measure csv "$bin/annexport" -q -o "$dir/csv/" "$g"
  measure jsonl "$bin/annexport" -q -t jsonl -o "$dir/all.jsonl" "$g"
  measure sqlite "$bin/annexport" -q -t sqlite -o "$dir/game.sqlite" "$g"
done

awk -v last="$game" '
  { t[$1, $3] = $4; k[$1, $3] = $5; n[$1] = $2; names[$3] = 1 }
  END {
    fail = 0
    for (g = 1; g <= last; g++) {
      printf "game %d (%d records)\n", g, n[g]
      printf "  %-22s %9s %9s %9s %12s\n", "program", "time", "memory",
             "ratio", "per record"
      split("comm2tbl annals anninfo csv jsonl sqlite", order, " ")
      for (i = 1; i <= 6; i++) {
        p = order[i]
        label = "annexport -t " p
        if (p == "comm2tbl" || p == "anninfo") label = p
        if (p == "annals") label = "annals /Fgch"
        base = ""
        if (p == "anninfo") base = "annals"
        if (p == "csv" || p == "jsonl" || p == "sqlite") base = "comm2tbl"
        ratio = base == "" ? "" : sprintf("%.2fx", t[g, p] / t[g, base])
        printf "  %-22s %6.1f ms %5.1f MiB %9s %9.1f ns\n", label,
               t[g, p] / 1e6, k[g, p] / 1024, ratio, t[g, p] / n[g]
      }
    }
    printf "per record, game %d against game 1:", last
    split("anninfo csv jsonl sqlite", ours, " ")
    for (i = 1; i <= 4; i++) {
      p = ours[i]
      growth = (t[last, p] / n[last]) / (t[1, p] / n[1])
      printf " %s %.2fx", p, growth
      if (growth > 1.5) { print ""; print "bench: " p " per record grows over 1.5x" > "/dev/stderr"; fail = 1 }
      for (g = 1; g <= last; g++) {
        if (k[g, p] >= 16 * 1024) { print "bench: " p " over 16 MiB" > "/dev/stderr"; fail = 1 }
      }
    }
    print ""
    if (t[last, "csv"] > 2 * t[last, "comm2tbl"]) { print "bench: annexport -t csv over 2x comm2tbl" > "/dev/stderr"; fail = 1 }
    if (t[last, "sqlite"] > 4 * t[last, "comm2tbl"]) { print "bench: annexport -t sqlite over 4x comm2tbl" > "/dev/stderr"; fail = 1 }
    if (t[last, "anninfo"] > 2 * t[last, "annals"]) { print "bench: anninfo over 2x annals /Fgch" > "/dev/stderr"; fail = 1 }
    exit fail
  }' "$results" || { echo "bench: a target was missed" >&2; exit 1; }
echo "All targets met."
