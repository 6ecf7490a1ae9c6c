#!/bin/sh
# The suite on a bundled sample game: generates the game, moves it through
# all six converters, lists one race from all five forms, checks that the
# five listings agree, makes the reports of each turn a Communicator file
# again, writes the game's atlas page and that of the reports, tells what
# the game holds and exports it as an SQLite database; beside it the same
# game with the player's race named in CP866.
#
# usage: tools/demo.sh BIN_DIR OUT_DIR
#   BIN_DIR  the built programs (annals, the six converters, annconvert,
#            annatlas, anninfo, annexport, gengame)
#   OUT_DIR  emptied and filled with the results
set -eu
bin=$(cd "$1" && pwd)
out=$2
race=Terrans

rm -rf "$out"
mkdir -p "$out/game" "$out/tables" "$out/view" "$out/view-tables" \
  "$out/back" "$out/reports" "$out/listings"
cd "$out"

step() {  # program, source, target: one conversion
  printf '  %-8s  %-18s -> %s\n' "$1" "$2" "$3"
  if ! "$bin/$1" "$2" "$3" > "$1.log"; then
    cat "$1.log"
    echo "demo: $1 failed (its output is in $out/$1.log)" >&2
    exit 1
  fi
  rm -f "$1.log"
}

logged() {  # program, arguments...: its messages kept only when it fails
  program=$1
  shift
  if ! "$bin/$program" "$@" 2> "$program.log"; then
    cat "$program.log" >&2
    echo "demo: $program failed (its messages are in $out/$program.log)" >&2
    exit 1
  fi
  rm -f "$program.log"
}

echo "Sample game: 12 turns (3 to 14), 8 races, 40 planets, 6 ship types"
"$bin/gengame" --turns 12 --first-turn 3 --races 8 --planets 40 \
  --ship-types 6 --reports turns/ game/
echo "  gengame   game/gcomm.his, game/names.txt, races.bin, planets.bin, shiptype.bin"
echo "            turns/turn003.txt to turn014.txt, the player's report of each turn"
echo "Conversions:"
step comm2tbl game/gcomm.his tables/
step tbl2comm tables/ back/gcomm.his
step tbl2view tables/ view/gv.his
step view2tbl view/gv.his view-tables/
step comm2rep game/gcomm.his reports/comm.txt
step view2rep view/gv.his reports/view.txt

echo "Listings of $race:"
for form in gch bin dbf gvh txt; do
  case $form in
    gch) path=game/gcomm.his ;;
    bin) path=game/ ;;
    dbf) path=tables/ ;;
    gvh) path=view/gv.his ;;
    txt) path=reports/comm.txt ;;
  esac
  listing=listings/$race.$form.txt
  "$bin/annals" "/F$form" "/I$path" "$race" > "$listing"
  printf '  annals /F%s /I%-16s -> %s\n' "$form" "$path" "$listing"
done
for form in bin dbf gvh txt; do
  if ! cmp -s "listings/$race.gch.txt" "listings/$race.$form.txt"; then
    echo "demo: the $form listing differs from the gch listing" >&2
    diff "listings/$race.gch.txt" "listings/$race.$form.txt" >&2 || true
    exit 1
  fi
done
echo "All five listings agree."
echo "The reports of each turn as a Communicator file again:"
printf '  %-10s %-16s -> %s\n' annconvert turns/ reports.his
logged annconvert -q -o reports.his turns/
"$bin/annals" /Fgch /Ireports.his "$race" > "listings/$race.reports.txt"
if ! cmp -s "listings/$race.txt.txt" "listings/$race.reports.txt"; then
  echo "demo: the listing of reports.his differs from the reports'" >&2
  exit 1
fi
echo "  annals lists $race from it as from the reports."
echo "The game as one page:"
printf '  %-8s  %-18s -> %s\n' annatlas game/gcomm.his atlas.html
logged annatlas -o atlas.html game/gcomm.his
printf '  %-8s  %-18s -> %s\n' annatlas turns/ turns.html
logged annatlas -o turns.html turns/
echo "The game as a database:"
printf '  %-9s %-18s -> %s\n' annexport game/gcomm.his game.sqlite
logged annexport -q -t sqlite -o game.sqlite game/gcomm.his
# The same game as a Russian client stores it, for trying code pages: the
# player's race named "Терране" in CP866 (as many bytes as "Terrans").
mkdir russian
terrane=$(printf '\222\245\340\340\240\255\245')
LC_ALL=C sed "s/$race/$terrane/g" game/gcomm.his > russian/gcomm.his
LC_ALL=C sed "s/$race/$terrane/g" view/gv.his > russian/gv.his
echo
echo "Results are in $out"
echo "Open $out/atlas.html in a browser to replay the game."
echo
tr -d '\r' < "listings/$race.gch.txt"
echo "What the game holds (anninfo game/gcomm.his):"
echo
logged anninfo -q game/gcomm.his > info.txt
cat info.txt
echo
cat <<EOF
Next, in $out (with build/bin on the PATH):
  annals /Fgch /Igame/gcomm.his 'Red Giants'
  annexport --table races game/gcomm.his | column -s, -t | less -S
  sqlite3 game.sqlite 'select name, max(population) from races group by name'
EOF
