#!/bin/sh
# Runs every program of two builds on the same inputs and compares what
# they leave: standard output, standard error, exit code and every file
# written, byte for byte. For a change that must not alter any output.
#
# usage: bench/compare_builds.sh BIN_A BIN_B
#   BIN_A, BIN_B  folders of built programs (e.g. a copy of build/bin made
#                 before the change, and build/bin)
#
# The inputs are made once, by BIN_A: the sample game of the demo, games of
# the bench's sizes (set SIZES, a list of TURNS:RACES:PLANETS, to vary), and
# from each damaged and reordered variants. Each build then runs the same
# list of commands, each in a fresh copy of the inputs. Exits 1 and lists
# the differences when the two runs differ in any byte.
set -eu
a=$(cd "$1" && pwd)
b=$(cd "$2" && pwd)
sizes=${SIZES:-12:8:40:6 250:6:150:60 250:30:750:60}
work=$(mktemp -d)
[ -n "${KEEP:-}" ] && echo "results in $work" || trap 'rm -rf "$work"' EXIT
race=Terrans

# Cuts FILE to N bytes into TARGET.
cut_to() { head -c "$2" "$1" > "$3"; }

# Reverses the row order of a dBase table in place (header length at byte
# 8, record length at byte 10, row count at byte 4, all little-endian).
reverse_rows() {
  python3 - "$1" <<'EOF'
import struct, sys
path = sys.argv[1]
data = open(path, 'rb').read()
count, = struct.unpack_from('<I', data, 4)
header, size = struct.unpack_from('<HH', data, 8)
rows = [data[header + i * size:header + (i + 1) * size] for i in range(count)]
rest = data[header + count * size:]
open(path, 'wb').write(data[:header] + b''.join(reversed(rows)) + rest)
EOF
}

make_inputs() {  # dir turns races planets ship_types
  d=$1
  mkdir -p "$d/game" "$d/tables" "$d/view" "$d/unordered" "$d/cut"
  "$a/gengame" --turns "$2" --first-turn 3 --races "$3" --planets "$4" \
    --ship-types "$5" --seed 1 "$d/game/" > /dev/null
  "$a/comm2tbl" "$d/game/gcomm.his" "$d/tables/" > /dev/null
  "$a/tbl2view" "$d/tables/" "$d/view/gv.his" > /dev/null
  "$a/comm2rep" "$d/game/gcomm.his" "$d/report.txt" > /dev/null
  cp "$d"/tables/*.dbf "$d/unordered/"
  reverse_rows "$d/unordered/races.dbf"
  reverse_rows "$d/unordered/planets.dbf"
  for f in game/gcomm.his view/gv.his report.txt tables/races.dbf \
      tables/planets.dbf game/races.bin game/names.txt; do
    n=$(wc -c < "$d/$f")
    base=$(echo "$f" | tr / _)
    cut_to "$d/$f" $((n / 2)) "$d/cut/half_$base"
    cut_to "$d/$f" $((n - 1)) "$d/cut/less1_$base"
  done
}

# The commands, one a line: a label and the command line, run with the
# build's folder as $bin in a copy of the inputs.
commands() {
  cat <<'EOF'
annals-gch      $bin/annals /Fgch /Igame/gcomm.his Terrans
annals-gch-rng  $bin/annals /Fgch /Igame/gcomm.his Terrans 5 9
annals-gch-def  $bin/annals /Fgch /Igame/ Terrans
annals-gvh      $bin/annals /Fgvh /Iview/gv.his Terrans
annals-gvh-rng  $bin/annals /Fgvh /Iview/gv.his Terrans 4 6
annals-dbf      $bin/annals /Fdbf /Itables/ Terrans
annals-dbf-un   $bin/annals /Fdbf /Iunordered/ Terrans
annals-bin      $bin/annals /Fbin /Igame/ Terrans
annals-txt      $bin/annals /Ftxt /Ireport.txt Terrans
annals-txt-in   sh -c "$bin/annals /Ftxt Terrans 3 7 < report.txt"
annals-none     $bin/annals /Fgch /Igame/gcomm.his Nobody
annals-help     $bin/annals /?
annals-bad      $bin/annals /Fxyz Terrans
annals-missing  $bin/annals /Fgch /Inothere.his Terrans
comm2tbl        $bin/comm2tbl game/gcomm.his out/
comm2tbl-help   $bin/comm2tbl /?
comm2tbl-miss   $bin/comm2tbl nothere.his out/
comm2tbl-nodir  $bin/comm2tbl game/gcomm.his nodir/x/
view2tbl        $bin/view2tbl view/gv.his out/
view2tbl-miss   $bin/view2tbl nothere.his out/
tbl2comm        $bin/tbl2comm tables/ out/gcomm.his
tbl2comm-un     $bin/tbl2comm unordered/ out/gcomm.his
tbl2comm-miss   $bin/tbl2comm nodir/ out/gcomm.his
tbl2view        $bin/tbl2view tables/ out/gv.his
tbl2view-un     $bin/tbl2view unordered/ out/gv.his
tbl2view-miss   $bin/tbl2view nodir/ out/gv.his
comm2rep        $bin/comm2rep game/gcomm.his out/report.txt
comm2rep-out    $bin/comm2rep game/gcomm.his
comm2rep-self   $bin/comm2rep game/gcomm.his game/gcomm.his
view2rep        $bin/view2rep view/gv.his out/view.txt
view2rep-out    $bin/view2rep view/gv.his
annchart        sh -c "$bin/annals /Fgch /Igame/gcomm.his Terrans > t.lst && $bin/annchart -o out/chart.svg t.lst"
annchart-in     sh -c "$bin/annals /Fgch /Igame/gcomm.his Terrans | $bin/annchart"
annchart-help   $bin/annchart --help
gengame         $bin/gengame --turns 7 --races 5 --planets 20 --ship-types 3 --seed 3 out/
gengame-help    $bin/gengame --help
gengame-size    $bin/gengame --turns $turns --first-turn 3 --races $races --planets $planets --ship-types $ship_types --seed 1 out/
EOF
  # Each damaged file into the program that reads it.
  for f in half less1; do
    cat <<EOF
cut-$f-gch-annals  \$bin/annals /Fgch /Icut/${f}_game_gcomm.his Terrans
cut-$f-gch-tbl     \$bin/comm2tbl cut/${f}_game_gcomm.his out/
cut-$f-gch-rep     \$bin/comm2rep cut/${f}_game_gcomm.his out/r.txt
cut-$f-gvh-annals  \$bin/annals /Fgvh /Icut/${f}_view_gv.his Terrans
cut-$f-gvh-tbl     \$bin/view2tbl cut/${f}_view_gv.his out/
cut-$f-gvh-rep     \$bin/view2rep cut/${f}_view_gv.his out/r.txt
cut-$f-txt-annals  \$bin/annals /Ftxt /Icut/${f}_report.txt Terrans
cut-$f-dbf         sh -c "mkdir t && cp tables/*.dbf t/ && cp cut/${f}_tables_races.dbf t/races.dbf && \$bin/annals /Fdbf /It/ Terrans; echo rc \$?; \$bin/tbl2comm t/ out/a.his; echo rc \$?; \$bin/tbl2view t/ out/b.his"
cut-$f-dbfp        sh -c "mkdir t && cp tables/*.dbf t/ && cp cut/${f}_tables_planets.dbf t/planets.dbf && \$bin/tbl2comm t/ out/a.his; echo rc \$?; \$bin/tbl2view t/ out/b.his"
cut-$f-bin         sh -c "mkdir t && cp game/*.bin game/names.txt t/ && cp cut/${f}_game_races.bin t/races.bin && \$bin/annals /Fbin /It/ Terrans"
cut-$f-names       sh -c "mkdir t && cp game/*.bin t/ && cp cut/${f}_game_names.txt t/names.txt && \$bin/annals /Fbin /It/ Terrans"
EOF
  done
}

run_build() {  # bin_dir inputs_dir results_dir
  bin=$1
  mkdir -p "$3"
  commands | while read -r label line; do
    r=$3/$label
    cp -a "$2" "$r"
    mkdir -p "$r/out"
    (cd "$r" && eval "$line" > stdout 2> stderr; echo $? > rc) || true
    # The paths of the builds differ; nothing else may.
    sed -i "s|$bin|BIN|g" "$r/stdout" "$r/stderr"
  done
}

status=0
for size in $sizes; do
  IFS=: read -r turns races planets ship_types <<EOF
$size
EOF
  echo "game $turns turns x $races races x $planets planets x $ship_types ship types"
  in=$work/in-$size
  make_inputs "$in" "$turns" "$races" "$planets" "$ship_types"
  run_build "$a" "$in" "$work/a-$size"
  run_build "$b" "$in" "$work/b-$size"
  if diff -r "$work/a-$size" "$work/b-$size" > "$work/diff"; then
    echo "  $(commands | wc -l) commands: identical"
  else
    echo "  DIFFERENT:"
    sed 's/^/    /' "$work/diff" | head -40
    status=1
  fi
done
exit $status
