#!/bin/sh
# The progress line of a long run, on a pseudo-terminal made by script(1):
# a run whose input comes slowly (a pipe that pauses for 1.5 s) shows it on
# standard error once it has gone on for a second and erases it at its end;
# standard output stays as it is. It never shows when standard error is a
# pipe, with ANNALS_PROGRESS=0, or with --quiet. Checked for the lister over
# a report on standard input and over both history files, annchart, the
# converters that read a history file, anninfo and annexport.
#
# usage: progress_check.sh BIN_DIR
set -eu
bin=$1
command -v script >/dev/null 2>&1 || {
  echo "SKIPPED: script is not installed (Debian package bsdutils)"
  exit 77
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir game
"$bin/gengame" --turns 30 --races 8 --planets 40 game > /dev/null
"$bin/comm2rep" game/gcomm.his report.txt > /dev/null
"$bin/annals" /Ftxt /Ireport.txt Terrans > expected.txt
half=$(($(wc -c < report.txt) / 2))
head -c "$half" report.txt > first
tail -c +"$((half + 1))" report.txt > second
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

# run NAME COMMAND: COMMAND with the report coming slowly on its standard
# input, under a pseudo-terminal; its terminal output lands in NAME.tty.
run() {
  name=$1
  shift
  printf '(cat first; sleep 1.5; cat second) | %s\n' "$*" > "$name.sh"
  script -qec "sh $name.sh" "$name.tty" > /dev/null
}
# Shown, then erased as the last thing on the terminal; the listing on
# standard output is the one made without a terminal.
run shown "'$bin/annals' /Ftxt Terrans > shown.txt"
grep -q 'annals: reading standard input  0\.[0-9] MiB  [0-9.]* MiB/s' \
  shown.tty || fail "no progress line on the terminal: $(cat -v shown.tty)"
# After the last line: its own end, then the erasure.
after=$(tr -d '\n' < shown.tty)
after=${after##*MiB/s}
case $after in
  "$(printf '\033[K\r\033[K')"*) ;;
  *) fail "the line was not erased at the end: $(cat -v shown.tty)" ;;
esac
cmp -s shown.txt expected.txt || fail "the listing changed under a terminal"

# Standard output on the terminal as well: its bytes come after an erasure.
run both "'$bin/annals' /Ftxt Terrans"
tr -d '\r' < both.tty | grep -q 'Race Terrans History' \
  || fail "the listing is missing from the terminal"

# Never in a pipe: standard error then holds nothing.
(cat first; sleep 1.5; cat second) \
  | "$bin/annals" /Ftxt Terrans > piped.txt 2> piped.err
[ -s piped.err ] && fail "progress in a pipe: $(cat -v piped.err)"
cmp -s piped.txt expected.txt || fail "the listing changed in a pipe"

# Turned off.
run off "ANNALS_PROGRESS=0 '$bin/annals' /Ftxt Terrans > off.txt"
grep -q 'reading' off.tty && fail "ANNALS_PROGRESS=0 showed a line"
printf '(cat expected.txt; sleep 1.5; cat expected.txt) | %s\n' \
  "'$bin/annchart' --quiet -o quiet.svg" > quiet.sh
script -qec "sh quiet.sh" quiet.tty > /dev/null
grep -q 'reading' quiet.tty && fail "annchart --quiet showed a line"
printf '(cat expected.txt; sleep 1.5; cat expected.txt) | %s\n' \
  "'$bin/annchart' -o loud.svg" > loud.sh
script -qec "sh loud.sh" loud.tty > /dev/null
grep -q 'annchart: reading standard input' loud.tty \
  || fail "annchart showed no line: $(cat -v loud.tty)"
cmp -s quiet.svg loud.svg || fail "the chart changed with --quiet"

# The converters and the lister over histories, their source a named pipe
# that pauses halfway: the line on a terminal, nothing in a pipe, and the
# same output either way. All runs at once, so that the pauses overlap.
"$bin/comm2tbl" game/gcomm.his ./ > /dev/null
"$bin/tbl2view" ./ view.his > /dev/null
for f in game/gcomm.his view.his; do
  b=$(basename "$f" .his)
  n=$(($(wc -c < "$f") / 2))
  head -c "$n" "$f" > "$b.1"
  tail -c +"$((n + 1))" "$f" > "$b.2"
done
# case NAME SOURCE ARGUMENTS...: the program's arguments with @ for the pipe
# (named NAME.his, as the old programs add .his to a bare name).
slow_case() {
  name=$1 source=$2
  shift 2
  mkdir "$name.t" "$name.p"
  for where in t p; do
    mkfifo "$name.$where/in.his"
    args=$(echo "$*" | sed "s|@|$name.$where/in.his|g; s|%|$name.$where/|g")
    feed="(cat $source.1; sleep 1.5; cat $source.2) > $name.$where/in.his &"
    if [ $where = t ]; then
      printf '%s\n%s > %s\nwait\n' "$feed" "'$bin/'$args" \
        "$name.t/out" > "$name.t/run.sh"
      script -qec "sh $name.t/run.sh" "$name.t/tty" > /dev/null &
    else
      printf '%s\n%s > %s 2> %s\nwait\n' "$feed" "'$bin/'$args" \
        "$name.p/out" "$name.p/err" > "$name.p/run.sh"
      sh "$name.p/run.sh" &
    fi
  done
}
slow_case comm2rep gcomm comm2rep @ %report.txt
slow_case comm2tbl gcomm comm2tbl @ %
slow_case view2rep view view2rep @ %report.txt
slow_case view2tbl view view2tbl @ %
slow_case gch gcomm annals /Fgch /I@ Terrans
slow_case gvh view annals /Fgvh /I@ Terrans
wait
for name in comm2rep comm2tbl view2rep view2tbl gch gvh; do
  program=$name
  case $name in gch | gvh) program=annals ;; esac
  grep -q "$program: reading $name.t/in.his  0\.[0-9] MiB  [0-9.]* MiB/s" \
    "$name.t/tty" || fail "$name: no progress line: $(cat -v "$name.t/tty")"
  [ -s "$name.p/err" ] && fail "$name: progress in a pipe: $(cat -v "$name.p/err")"
  for f in "$name.p"/*; do
    case $f in */in.his | */run.sh | */err) continue ;; esac
    t=$name.t/${f#"$name.p/"}
    # The listings differ in nothing but the source's name.
    if [ "${f##*/}" = out ]; then
      sed "s|$name.p/|$name.t/|g" "$f" > "$f.named"
      f=$f.named
    fi
    cmp -s "$f" "$t" || fail "$name: ${t##*/} differs between terminal and pipe"
  done
done

# The programs that read a whole history, from a pipe in the file system
# that pauses: the line, and none with -q; the same results either way.
mkfifo slow
for program in anninfo annexport; do
  format=
  [ "$program" = annexport ] && format="-t jsonl"
  for q in "" -q; do
    printf '(cat first; sleep 1.5; cat second) > slow & %s\n' \
      "'$bin/$program' $q $format --form txt slow > $program$q.out" \
      > "$program$q.sh"
    script -qec "sh $program$q.sh" "$program$q.tty" > /dev/null
  done
  grep -q "$program: reading slow" "$program.tty" \
    || fail "$program showed no line: $(cat -v "$program.tty")"
  grep -q 'reading' "$program-q.tty" && fail "$program -q showed a line"
  cmp -s "$program.out" "$program-q.out" \
    || fail "$program wrote otherwise with -q"
done

# A history that comes steadily in small pieces, while the report is
# written: the line is drawn at most four times a second of the run (the
# run's own time bounds it, so a slow machine only loosens the bound).
"$bin/gengame" --quiet --turns 60 --races 20 --planets 300 steady > /dev/null
mkdir steady/chunks
split -b 32768 steady/gcomm.his steady/chunks/
mkfifo steady/in.his
cat > steady.sh << EOF
for c in steady/chunks/*; do cat "\$c"; sleep 0.03; done > steady/in.his &
'$bin/comm2rep' steady/in.his steady/report.txt
wait
EOF
started=$(date +%s%N)
script -qec "sh steady.sh" steady.tty > /dev/null
took=$((($(date +%s%N) - started) / 1000000))
lines=$(grep -o 'comm2rep: reading' steady.tty | wc -l)
[ "$lines" -ge 1 ] || fail "steady: no progress line: $(cat -v steady.tty)"
[ "$lines" -le $((took * 4 / 1000 + 1)) ] \
  || fail "steady: $lines lines drawn in $took ms"
"$bin/comm2rep" steady/gcomm.his steady/expected.txt > /dev/null
cmp -s steady/report.txt steady/expected.txt \
  || fail "steady: the report differs from one made without a terminal"
exit $failed
