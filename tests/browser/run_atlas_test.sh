#!/bin/sh
# The atlas_browser test as CTest runs it: installs the browser driver,
# puppeteer-core, with `npm ci` in tests/browser when it is missing and npm
# is there, then runs atlas.test.mjs. CTest shows the output of a skipped
# test only with -V, so why the test was skipped (and that npm ci ran) is
# also kept in NOTE, which CTest prints after its summary:
#   run_atlas_test.sh NODE BROWSER_DIR NOTE BIN_DIR FIXTURE_PROGRAM
#   run_atlas_test.sh --clear NOTE     (before the tests)
#   run_atlas_test.sh --print NOTE     (after them)
# Exit status as atlas.test.mjs: 0 passed, 1 failed, 77 skipped.
set -u
case $1 in
  --clear) rm -f "$2"; exit 0 ;;
  --print) if [ -f "$2" ]; then cat "$2"; fi; exit 0 ;;
esac
node=$1 dir=$2 note=$3
shift 3
skip=77
rm -f "$note"

if [ -z "$node" ] || ! command -v "$node" > /dev/null 2>&1; then
  echo "SKIPPED: node is missing (apt-get install nodejs npm chromium)"
  echo "atlas_browser skipped: node is missing" \
    "(apt-get install nodejs npm chromium)" > "$note"
  exit $skip
fi

# Why puppeteer-core is still missing after this, if it is.
why=
if [ ! -f "$dir/node_modules/puppeteer-core/package.json" ]; then
  if ! command -v npm > /dev/null 2>&1; then
    why="npm is not installed: apt-get install npm"
  else
    echo "puppeteer-core is missing: npm ci in tests/browser"
    log=$(mktemp) || exit 1
    # One run at a time in the folder (another build's tests may be at it);
    # no retries, so that a machine off the network says so at once.
    if (cd "$dir" && flock package.json sh -c \
      '[ -f node_modules/puppeteer-core/package.json ] ||
       timeout 300 npm ci --no-audit --no-fund --prefer-offline \
         --fetch-retries=0') > "$log" 2>&1; then
      cat "$log"
      echo "atlas_browser: puppeteer-core installed by npm ci in" \
        "tests/browser" > "$note"
    else
      cat "$log"
      error=$(grep -m 1 -E '^npm (error|ERR!) ' "$log" |
        sed -E 's/^npm (error|ERR!) //')
      why="npm ci there failed${error:+: $error}; offline?"
    fi
    rm -f "$log"
  fi
fi

out=$(mktemp) || exit 1
"$node" "$dir/atlas.test.mjs" "$@" > "$out" 2>&1
status=$?
cat "$out"
if [ "$status" -eq $skip ]; then
  line=$(grep -m 1 '^SKIPPED: ' "$out" | sed 's/^SKIPPED: //')
  echo "atlas_browser skipped: ${line:-no reason given}${why:+ ($why)}" \
    >> "$note"
elif [ -n "$why" ]; then
  echo "atlas_browser: $why" >> "$note"
fi
rm -f "$out"
exit "$status"
