#!/bin/sh
# Every program of the suite on sample games of growing size, against the
# time of moving the same bytes: `cat SOURCE > /dev/null` for annals,
# `cp SOURCE TARGET` for a converter, both measured in this run on the same
# files from the page cache.
#
# usage: bench/bench.sh [BUILD_DIR]   (default: build; a release build)
#
# For each game size and program it prints the median of REPS wall-clock
# times, the peak resident memory of one run (/usr/bin/time -f %M), the
# ratio to the copy, the time per record (races and planets) and, for a
# converter that writes a history file or tables, the ratio to a copy synced
# to disk (`cp` then `sync FILE`): those files are synced before they replace
# the old ones, so that a crash never leaves a half-written history in their
# place (reports are written as they go, unsynced). Then it
# checks the targets:
#   - time per record at the largest game within 1.5x of that at a tenth;
#   - peak memory under 16 MiB everywhere (the tables are in turn order, so
#     tbl2comm and tbl2view do not sort);
#   - on the largest game annals over gch, gvh and bin within 3x of cat,
#     over txt within 4x, and every converter within 3x of its fair limit:
#     reading its source and writing (and, for a history file or tables,
#     syncing) the bytes it writes, measured with cat;
#   - tbl2view within 1.5x of comm2tbl on the largest game and on a huge
#     one (250 turns, 1000 races, 9999 planets; HUGE=0 leaves it out);
#   - tbl2view and tbl2comm over unordered tables (reversed and shuffled,
#     which they sort on disk) under 64 MiB (sort_bench.sh; SORT=all runs
#     its larger games too).
# Exits 1 when a target is missed. Set REPS (default 5) and SIZES (a list
# of TURNS:RACES:PLANETS) to vary. The default games all last 250 turns,
# with a tenth, a quarter, a half and all of 60 races and 1500 planets: the
# records grow tenfold while every game plays alike (the same share of the
# planets is settled at the same turn), so the time per record compares
# like with like. Over more turns a game gets richer (more planets owned,
# longer report lines), which is no growth of the time per record.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
bin=$build/bin
reps=${REPS:-5}
sizes=${SIZES:-250:6:150 250:15:375 250:30:750 250:60:1500}
race=Terrans
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
results=$work/results  # size records program seconds kib ratio

[ -f "$build/old_programs.txt" ] ||
  { echo "bench: $build/old_programs.txt is missing (configure the build)" >&2; exit 2; }
for program in $(cat "$build/old_programs.txt") gengame; do
  [ -x "$bin/$program" ] || { echo "bench: $bin/$program is missing" >&2; exit 2; }
done

now() { date +%s%N; }

median() {  # file of numbers, one a line
  sort -n "$1" | awk '{ v[NR] = $1 } END {
    print NR % 2 ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

best() {  # command...: the median of $reps wall-clock times, in nanoseconds
  i=0
  : > "$work/times"
  while [ "$i" -lt "$reps" ]; do
    s=$(now)
    "$@" > /dev/null
    echo $(( $(now) - s )) >> "$work/times"
    i=$((i + 1))
  done
  median "$work/times"
}

peak() {  # command...: peak resident memory of one run, in KiB
  /usr/bin/time -f %M -o "$work/time" "$@" > /dev/null
  tail -n 1 "$work/time"
}

cat_files() { cat "$@" > /dev/null; }
copy_files() { cp "$@" "$work/copy/"; }
# A copy that is on the disk when it ends, as the converters' files are
# (they are synced before they replace the old ones).
durable_copy() {
  cp "$@" "$work/copy/"
  for f in "$@"; do sync "$work/copy/$(basename "$f")"; done
}

# The fair limit of a converter: reading its source and writing the bytes
# it writes, synced when it syncs them (history files and tables). The
# outputs are those of the converter's own run, from the page cache.
fair_copy() {  # sync(yes|no) "sources" outputs...
  sync_it=$1 srcs=$2
  shift 2
  # shellcheck disable=SC2086
  cat $srcs > /dev/null
  for f in "$@"; do
    cat "$f" > "$work/copy/$(basename "$f")"
    if [ "$sync_it" = yes ]; then sync "$work/copy/$(basename "$f")"; fi
  done
}

# The medians of $reps times of a converter and of its fair limit (fair_copy
# with $sync_outputs, $sources and $outputs), run by turns so that both
# meet the same load: "CONVERTER FAIR", in nanoseconds.
best_with_fair() {  # command...
  i=0
  : > "$work/times"
  : > "$work/fair_times"
  while [ "$i" -lt "$reps" ]; do
    s=$(now)
    "$@" > /dev/null
    echo $(( $(now) - s )) >> "$work/times"
    s=$(now)
    # shellcheck disable=SC2086
    fair_copy $sync_outputs "$sources" $outputs
    echo $(( $(now) - s )) >> "$work/fair_times"
    i=$((i + 1))
  done
  echo "$(median "$work/times") $(median "$work/fair_times")"
}

# measure label baseline(cat|cp|cp+sync) "sources" "outputs" command...
measure() {
  label=$1 base=$2 sources=$3 outputs=$4
  shift 4
  # shellcheck disable=SC2086
  t_durable=
  t_fair=
  if [ "$base" = cat ]; then
    t_base=$(best cat_files $sources)
  else
    t_base=$(best copy_files $sources)
    if [ "$base" = cp+sync ]; then t_durable=$(best durable_copy $sources); fi
  fi
  if [ -n "$outputs" ]; then
    sync_outputs=no
    [ "$base" = cp+sync ] && sync_outputs=yes
    pair=$(best_with_fair "$@")
    t=${pair% *}
    t_fair=${pair#* }
  else
    t=$(best "$@")
  fi
  kib=$(peak "$@")
  [ "$base" = cat ] || base=cp
  echo "$size $records $label $t $kib $t_base ${t_fair:-0}" >> "$results"
  awk -v t="$t" -v b="$t_base" -v k="$kib" -v n="$records" -v l="$label" \
    -v base="$base" -v d="$t_durable" -v f="$t_fair" 'BEGIN {
      printf "  %-12s %9.1f ms  %6.1f MiB  %5.2fx %-3s  %6.1f ns/record%s%s\n",
        l, t / 1e6, k / 1024, t / b, base, t / n,
        d == "" ? "" : sprintf("  %5.2fx cp+sync", t / d),
        f == "" ? "" : sprintf("  %5.2fx fair", t / f) }'
}

mkdir -p "$work/copy"
for size in $sizes; do
  IFS=: read -r turns races planets <<EOF
$size
EOF
  d=$work/g$turns-$races-$planets
  mkdir -p "$d/game" "$d/tables" "$d/view" "$d/out" "$d/vout"
  "$bin/gengame" --turns "$turns" --first-turn 3 --races $races \
    --planets $planets --ship-types 60 --seed 1 "$d/game/"
  # The other forms, made by the suite itself.
  "$bin/comm2tbl" "$d/game/gcomm.his" "$d/tables/" > /dev/null
  "$bin/tbl2view" "$d/tables/" "$d/view/gv.his" > /dev/null
  "$bin/comm2rep" "$d/game/gcomm.his" "$d/report.txt" > /dev/null
  race_records=$(( $(wc -c < "$d/game/races.bin") / 27 ))
  records=$((race_records + turns * planets))
  echo "$turns turns x $races races x $planets planets:" \
    "$records records, gcomm.his $(( $(wc -c < "$d/game/gcomm.his") / 1024 )) KiB"
  g=$d/game/gcomm.his
  v=$d/view/gv.his
  tables="$d/tables/races.dbf $d/tables/planets.dbf $d/tables/shiptypes.dbf"
  cat $g $v $tables "$d/report.txt" "$d"/game/*.bin > /dev/null

  measure annals-gch cat "$g" "" "$bin/annals" /Fgch "/I$g" $race
  measure annals-gvh cat "$v" "" "$bin/annals" /Fgvh "/I$v" $race
  measure annals-bin cat "$d/game/names.txt $d/game/races.bin" "" \
    "$bin/annals" /Fbin "/I$d/game/" $race
  measure annals-dbf cat "$d/tables/races.dbf" "" \
    "$bin/annals" /Fdbf "/I$d/tables/" $race
  measure annals-txt cat "$d/report.txt" "" \
    "$bin/annals" /Ftxt "/I$d/report.txt" $race
  out_tables="$d/out/races.dbf $d/out/planets.dbf $d/out/shiptypes.dbf"
  vout_tables="$d/vout/races.dbf $d/vout/planets.dbf $d/vout/shiptypes.dbf"
  measure comm2tbl cp+sync "$g" "$out_tables" "$bin/comm2tbl" "$g" "$d/out/"
  measure tbl2comm cp+sync "$tables" "$d/out/gcomm.his" \
    "$bin/tbl2comm" "$d/tables/" "$d/out/gcomm.his"
  measure tbl2view cp+sync "$tables" "$d/out/gv.his" \
    "$bin/tbl2view" "$d/tables/" "$d/out/gv.his"
  measure view2tbl cp+sync "$v" "$vout_tables" "$bin/view2tbl" "$v" "$d/vout/"
  measure comm2rep cp "$g" "$d/out/report.txt" \
    "$bin/comm2rep" "$g" "$d/out/report.txt"
  measure view2rep cp "$v" "$d/out/view.txt" \
    "$bin/view2rep" "$v" "$d/out/view.txt"
  # The converters' results are the forms they were measured on: tables
  # alike but for the date in their headers, the Communicator file alike
  # but for its two names ("Unknown" for "Andromeda" and "Terrans").
  for t in races planets shiptypes; do
    cmp -s -i 4 "$d/out/$t.dbf" "$d/tables/$t.dbf" || fail="$t.dbf"
  done
  cmp -s -i 32:30 "$g" "$d/out/gcomm.his" || fail="tbl2comm's gcomm.his"
  cmp -s "$v" "$d/out/gv.his" || fail="tbl2view's gv.his"
  cmp -s "$d/report.txt" "$d/out/report.txt" || fail="comm2rep's report"
  if [ -n "${fail:-}" ]; then
    echo "bench: $fail differs from the form it was made from" >&2
    exit 1
  fi
  rm -rf "$d"
done

# Targets. The first size whose records are closest to a tenth of the
# largest is the reference for linear growth.
awk -v sizes="$sizes" '
  { n[$1] = $2; t[$1, $3] = $4; k[$1, $3] = $5; b[$1, $3] = $6; f[$1, $3] = $7
    if (!($3 in seen)) { seen[$3] = 1; order[++programs] = $3 } }
  function verdict(ok) { if (!ok) failed = 1; return ok ? "ok" : "MISSED" }
  END {
    count = split(sizes, s, " ")
    large = s[count]
    ref = s[1]
    for (i = 1; i <= count; ++i)
      if ((n[s[i]] - n[large] / 10) ^ 2 < (n[ref] - n[large] / 10) ^ 2) ref = s[i]
    printf "\nTargets (largest game %s, %d records; reference %s, %d records):\n",
      large, n[large], ref, n[ref]
    failed = 0
    for (p = 1; p <= programs; ++p) {
      prog = order[p]
      growth = (t[large, prog] / n[large]) / (t[ref, prog] / n[ref])
      maxk = 0
      for (i = 1; i <= count; ++i) if (k[s[i], prog] > maxk) maxk = k[s[i], prog]
      converter = prog !~ /^annals/
      if (converter) {
        ratio = t[large, prog] / f[large, prog]
        limit = 3
        against = "the fair limit"
      } else {
        ratio = t[large, prog] / b[large, prog]
        limit = prog == "annals-txt" ? 4 : prog ~ /^annals-(gch|gvh|bin)$/ ? 3 : 0
        against = "cat"
      }
      ok = growth <= 1.5 && maxk < 16384 && (limit == 0 || ratio <= limit)
      printf "  %-12s per record %4.2fx the reference  peak %5.1f MiB  %5.2fx %s%s  %s\n",
        prog, growth, maxk / 1024, ratio, against,
        limit ? sprintf(" (at most %d)", limit) : "", verdict(ok)
    }
    ratio = t[large, "tbl2view"] / t[large, "comm2tbl"]
    printf "  tbl2view     %5.2fx comm2tbl (at most 1.5)  %s\n", ratio,
      verdict(ratio <= 1.5)
    exit failed
  }' "$results" || status=1

# The huge game: tbl2view against comm2tbl on a 346 MB Communicator file
# (turned off with HUGE=0; it takes about 700 MB of /tmp and half a minute).
if [ "${HUGE:-1}" != 0 ]; then
  h=$work/huge
  mkdir -p "$h/game" "$h/tables" "$h/out"
  "$bin/gengame" --quiet --turns 250 --races 1000 --planets 9999 "$h/game/" \
    > /dev/null
  rm -f "$h"/game/*.bin "$h/game/names.txt"
  "$bin/comm2tbl" "$h/game/gcomm.his" "$h/tables/" > /dev/null
  t_comm=$(best "$bin/comm2tbl" "$h/game/gcomm.his" "$h/out/")
  k_comm=$(peak "$bin/comm2tbl" "$h/game/gcomm.his" "$h/out/")
  rm -f "$h"/out/*
  t_view=$(best "$bin/tbl2view" "$h/tables/" "$h/out/gv.his")
  k_view=$(peak "$bin/tbl2view" "$h/tables/" "$h/out/gv.his")
  awk -v c="$t_comm" -v v="$t_view" -v kc="$k_comm" -v kv="$k_view" \
      -v mb="$(( $(wc -c < "$h/game/gcomm.his") / 1000000 ))" 'BEGIN {
    printf "\nHuge game (250 turns, 1000 races, 9999 planets; gcomm.his %d MB):\n", mb
    printf "  comm2tbl %8.1f ms  %5.1f MiB\n", c / 1e6, kc / 1024
    printf "  tbl2view %8.1f ms  %5.1f MiB\n", v / 1e6, kv / 1024
    ok = v / c <= 1.5 && kv < 16384
    printf "  tbl2view     %5.2fx comm2tbl (at most 1.5), peak under 16 MiB  %s\n",
      v / c, ok ? "ok" : "MISSED"
    exit !ok }' || status=1
  rm -rf "$h"
fi

# Unordered tables, which tbl2view and tbl2comm sort on disk above 32 MiB:
# peak memory under 64 MiB (sort_bench.sh; its larger games with SORT=all).
echo
echo "Unordered tables (bench/sort_bench.sh):"
if [ "${SORT:-}" = all ]; then
  "$here/sort_bench.sh" "$build" || status=1
else
  SIZES=${SORT_SIZES:-250:60:1500} "$here/sort_bench.sh" "$build" || status=1
fi
exit ${status:-0}
