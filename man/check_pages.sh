#!/bin/sh
# Checks manual pages: man-db, groff and mandoc format each without a
# warning, each has the sections a player looks for in the order of
# man-pages(7), and every line that the program
# prints for /? stands in its page as printed.
# Usage: check_pages.sh BIN_DIR PAGE_DIR PROGRAM...
# With OWN_PROGRAMS=1 the programs are of today's conventions: --help exits
# with 0, and its lines need not stand in the page, whose footer names the
# version that --version prints; PAGE_DIR/PROGRAM.1 may then be
# PAGE_DIR/*/PROGRAM.1.
bin_dir=$1
page_dir=$2
shift 2
for tool in man groff col; do
  if ! command -v $tool >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (Debian packages man-db, groff-base, bsdextrautils)"
    exit 77
  fi
done
# Without mandoc the other checks still run, and the test is then shown as
# skipped.
mandoc=$(command -v mandoc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Every page has these sections, in this order, and no others.
order="NAME/SYNOPSIS/DESCRIPTION/OPTIONS/EXIT STATUS/DIAGNOSTICS/ENVIRONMENT/FILES/EXAMPLES/SEE ALSO/"
status=0
fail() {
  echo "FAIL $page: $*"
  status=1
}
for program in "$@"; do
  page=$page_dir/$program.1
  if [ "${OWN_PROGRAMS:-0}" = 1 ] && [ ! -f "$page" ]; then
    for found in "$page_dir"/*/"$program.1"; do page=$found; done
  fi
  if [ ! -f "$page" ]; then
    fail "no page"
    continue
  fi
  LC_ALL=C.UTF-8 MANWIDTH=200 man --warnings -l "$page" \
    >"$work/man.out" 2>"$work/man.err"
  [ -s "$work/man.err" ] && fail "man: $(cat "$work/man.err")"
  groff -ww -man -z "$page" 2>"$work/groff.err"
  [ -s "$work/groff.err" ] && fail "groff: $(cat "$work/groff.err")"
  if [ -n "$mandoc" ]; then
    mandoc -Tlint -W warning "$page" >"$work/mandoc.err" 2>&1
    [ -s "$work/mandoc.err" ] && fail "mandoc: $(cat "$work/mandoc.err")"
  fi
  LC_ALL=C MANWIDTH=200 man -l "$page" 2>/dev/null | col -bx >"$work/page.txt"
  sections=$(sed -n 's/^\.SH "*\([^"]*\)"*$/\1/p' "$page" | tr '\n' '/')
  [ "$sections" = "$order" ] ||
    fail "sections $sections, not in the order $order"
  grep -q "^ *$program - " "$work/page.txt" || fail "NAME does not name $program"
  if [ "${OWN_PROGRAMS:-0}" = 1 ]; then
    "$bin_dir/$program" --help >"$work/usage.out"
    code=$?
    [ $code -eq 0 ] || fail "$program --help ended with $code"
    [ -s "$work/usage.out" ] || fail "$program --help printed nothing"
    version=$("$bin_dir/$program" --version | sed -n '1s/.* //p')
    footer=$(sed -n '1s/^\.TH .*"Galaxy PLUS history tools \([^"]*\)".*/\1/p' "$page")
    [ -n "$version" ] && [ "$footer" = "$version" ] ||
      fail "footer version \"$footer\", $program --version \"$version\""
    continue
  fi
  "$bin_dir/$program" /? >"$work/usage.out"
  code=$?
  [ $code -eq 1 ] || fail "$program /? ended with $code"
  [ -s "$work/usage.out" ] || fail "$program /? printed nothing"
  tr -d '\r' <"$work/usage.out" | sed 's/^ *//' | while IFS= read -r line; do
    sed 's/^ *//' "$work/page.txt" | grep -qxF -- "$line" ||
      echo "FAIL $page: usage line not in the page: $line"
  done >"$work/missing"
  if [ -s "$work/missing" ]; then
    cat "$work/missing"
    status=1
  fi
done
if [ $status -eq 0 ] && [ -z "$mandoc" ]; then
  echo "SKIPPED: mandoc is not installed (Debian package mandoc); the other checks passed"
  exit 77
fi
[ $status -eq 0 ] && echo "OK: $*"
exit $status
