#!/bin/sh
# A league of 50 generated games in one database, and the questions players
# ask of it.
#
# usage: bench/league_bench.sh [BUILD_DIR]   (default: build; a release build)
#
# Games 1 to 49 have 20 to 250 turns (8 to 20 races, 40 to 424 planets);
# game 50 is the largest, 250 turns of 60 races and 2000 planets. It
# prints and checks, exiting 1 when a target is missed:
#   - annexport -t sqlite --games of the 50 games within 1.2x of the sum of
#     the 50 exports of one game each;
#   - annexport -t sqlite --append of one more game (250 turns, 60 races,
#     2000 planets, another course) to the 50-game database within 1.5x of
#     the export of that game alone;
#   - each question of annexport(1) on game 50 of the league within 50 ms
#     (the median of REPS runs in the sqlite3 program, .timer):
#       lost      when did I lose planet X
#       held      who held planet X when
#       top5      the top five races by industry each turn
#       mine      my planets each turn
#       wonlost   how many planets each race won and lost
# Set REPS (default 5). Needs about 700 MB in $TMPDIR, removed at the end.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
bin=$build/bin
reps=${REPS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for program in annexport gengame; do
  [ -x "$bin/$program" ] || { echo "bench: $bin/$program is missing" >&2; exit 2; }
done
command -v sqlite3 > /dev/null || { echo "bench: needs the sqlite3 program" >&2; exit 2; }

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END {
  print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ms() { awk -v n="$1" 'BEGIN { printf "%.1f", n / 1e6 }'; }

i=1
while [ "$i" -le 51 ]; do
  if [ "$i" -ge 50 ]; then
    turns=250 races=60 planets=2000
  else
    turns=$((20 + 230 * (i - 1) / 48))
    races=$((8 + (i - 1) % 13))
    planets=$((40 + 8 * (i - 1)))
  fi
  "$bin/gengame" --quiet --game "Game $i" --seed "$i" --turns "$turns" \
    --races "$races" --planets "$planets" "$work/g$i"
  cat "$work/g$i/gcomm.his" > /dev/null
  i=$((i + 1))
done
games=""
i=1
while [ "$i" -le 50 ]; do games="$games $work/g$i/gcomm.his"; i=$((i + 1)); done

# The 50 exports of one game each, and the one run of them all.
single=0
i=1
while [ "$i" -le 50 ]; do
  s=$(now)
  "$bin/annexport" -q -t sqlite -o "$work/single.sqlite" "$work/g$i/gcomm.his"
  single=$((single + $(now) - s))
  rm -f "$work/single.sqlite"
  i=$((i + 1))
done
s=$(now)
# shellcheck disable=SC2086
"$bin/annexport" -q -t sqlite -o "$work/league.sqlite" --games $games
league=$(($(now) - s))
echo "50 games: $(sqlite3 "$work/league.sqlite" 'SELECT count(*) FROM races') races rows," \
  "$(sqlite3 "$work/league.sqlite" 'SELECT count(*) FROM planets') planets rows," \
  "$(( $(wc -c < "$work/league.sqlite") / 1048576 )) MiB"
echo "  50 single exports  $(ms $single) ms"
echo "  --games            $(ms $league) ms  ($(awk -v a=$league -v b=$single 'BEGIN { printf "%.2f", a / b }')x)"

# One more game, alone and appended to the league (a copy each time).
: > "$work/alone"
: > "$work/append"
r=0
while [ "$r" -lt "$reps" ]; do
  rm -f "$work/alone.sqlite"
  s=$(now)
  "$bin/annexport" -q -t sqlite -o "$work/alone.sqlite" "$work/g51/gcomm.his"
  echo $(($(now) - s)) >> "$work/alone"
  cp "$work/league.sqlite" "$work/copy.sqlite"
  sync
  s=$(now)
  "$bin/annexport" -q -t sqlite --append -o "$work/copy.sqlite" "$work/g51/gcomm.his"
  echo $(($(now) - s)) >> "$work/append"
  r=$((r + 1))
done
alone=$(median < "$work/alone")
append=$(median < "$work/append")
echo "  game 51 alone      $(ms "$alone") ms"
echo "  --append to the 50 $(ms "$append") ms  ($(awk -v a="$append" -v b="$alone" 'BEGIN { printf "%.2f", a / b }')x)"
rm -f "$work/copy.sqlite" "$work/alone.sqlite"

# The questions, on game 50 of the league. X: a planet the player lost.
db=$work/league.sqlite
player=$(sqlite3 "$db" "SELECT race FROM games WHERE id = 50")
x=$(sqlite3 "$db" "SELECT id FROM owner_changes WHERE game = 50 AND old_owner = '$player' ORDER BY turn LIMIT 1")
[ -n "$x" ] || x=1
question() {  # name sql: prints the median time in ms
  : > "$work/q"
  r=0
  while [ "$r" -lt "$reps" ]; do
    printf '.timer on\n%s;\n' "$2" | sqlite3 "$db" | grep '^Run Time' |
      awk '{ print $4 * 1000 }' >> "$work/q"
    r=$((r + 1))
  done
  t=$(median < "$work/q")
  printf '  %-8s %6.1f ms\n' "$1" "$t"
  echo "$1 $t" >> "$work/questions"
}
: > "$work/questions"
echo "questions on game 50 (player $player, planet $x):"
question lost "SELECT turn, new_owner FROM owner_changes WHERE game = 50 AND id = $x AND old_owner = '$player'"
question held "SELECT turn, owner FROM planets WHERE game = 50 AND id = $x ORDER BY turn"
question top5 "SELECT turn, name, industry FROM (SELECT turn, name, industry, row_number() OVER (PARTITION BY turn ORDER BY industry DESC) AS place FROM races WHERE game = 50) WHERE place <= 5 ORDER BY turn, place"
question mine "SELECT turn, count(*), sum(population) FROM planets WHERE game = 50 AND owner = '$player' GROUP BY turn"
question wonlost "SELECT race, sum(won), sum(lost) FROM (SELECT new_owner AS race, 1 AS won, 0 AS lost FROM owner_changes WHERE game = 50 AND new_owner IS NOT NULL UNION ALL SELECT old_owner, 0, 1 FROM owner_changes WHERE game = 50 AND old_owner IS NOT NULL) GROUP BY race ORDER BY race"

fail=0
awk -v a=$league -v b=$single 'BEGIN { exit !(a > 1.2 * b) }' &&
  { echo "bench: --games over 1.2x of the single exports" >&2; fail=1; }
awk -v a="$append" -v b="$alone" 'BEGIN { exit !(a > 1.5 * b) }' &&
  { echo "bench: --append over 1.5x of the export alone" >&2; fail=1; }
while read -r name t; do
  awk -v t="$t" 'BEGIN { exit !(t > 50) }' &&
    { echo "bench: question $name over 50 ms" >&2; fail=1; }
done < "$work/questions"
[ "$fail" -eq 0 ] || { echo "bench: a target was missed" >&2; exit 1; }
echo "All targets met."
