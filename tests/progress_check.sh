#!/bin/sh
# The progress line of a long run, on a pseudo-terminal made by script(1):
# a run whose input comes slowly (a pipe that pauses for 1.5 s) shows it on
# standard error once it has gone on for a second and erases it at its end;
# standard output stays as it is. It never shows when standard error is a
# pipe, with ANNALS_PROGRESS=0, or with --quiet.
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
exit $failed
