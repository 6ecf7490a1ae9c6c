#!/bin/sh
# run_atlas_test.sh on a machine without npm, off the network and online:
# npm and node are stand-ins on a PATH of their own (node skips as
# atlas.test.mjs does while puppeteer-core is missing, and passes once it is
# there), so that the reason printed after CTest's summary is checked
# without a browser or a network.
#   run_atlas_test_check.sh RUN_ATLAS_TEST_SH
set -u
run=$1
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
fail=0
mkdir "$work/path" "$work/browser"
for tool in sh cat rm grep sed mktemp flock timeout mkdir dirname; do
  ln -s "$(command -v "$tool")" "$work/path/$tool" || exit 1
done
echo '{}' > "$work/browser/package.json"
cat > "$work/node" <<'EOF'
#!/bin/sh
[ -f "$(dirname "$1")/node_modules/puppeteer-core/package.json" ] && exit 0
echo 'SKIPPED: puppeteer-core is missing: run `npm ci` in tests/browser'
exit 77
EOF
chmod +x "$work/node"
note=$work/note

# check NAME EXPECTED_STATUS EXPECTED_NOTE: runs the test in $work/browser
check() {
  PATH=$work/path sh "$run" "$node" "$work/browser" "$note" bin fixtures \
    > "$work/out" 2>&1
  status=$?
  said=$(sh "$run" --print "$note")
  if [ "$status" != "$2" ] || [ "$said" != "$3" ]; then
    echo "$1: exit status $status, printed after the summary:"
    echo "  $said"
    echo "expected $2 and:"
    echo "  $3"
    echo "its output:"
    cat "$work/out"
    fail=1
  fi
}
missing='atlas_browser skipped: puppeteer-core is missing: run `npm ci` in tests/browser'

node=
check "no node" 77 \
  "atlas_browser skipped: node is missing (apt-get install nodejs npm chromium)"
node=$work/node
check "no npm" 77 "$missing (npm is not installed: apt-get install npm)"

cat > "$work/path/npm" <<'EOF'
#!/bin/sh
echo "npm error code ENOTFOUND" >&2
echo "npm error syscall getaddrinfo" >&2
exit 1
EOF
chmod +x "$work/path/npm"
check "offline" 77 "$missing (npm ci there failed: code ENOTFOUND; offline?)"

cat > "$work/path/npm" <<'EOF'
#!/bin/sh
[ "$1" = ci ] || exit 1
mkdir -p node_modules/puppeteer-core && echo '{}' > node_modules/puppeteer-core/package.json
EOF
check "online" 0 \
  "atlas_browser: puppeteer-core installed by npm ci in tests/browser"
# Once installed, npm is left alone and nothing is printed.
rm "$work/path/npm"
check "installed" 0 ""
# Before the tests the last run's note is removed.
echo "stale" > "$note"
sh "$run" --clear "$note"
if [ -e "$note" ]; then
  echo "--clear left the note"
  fail=1
fi
if [ "$fail" -eq 0 ]; then echo "every reason is printed"; fi
exit "$fail"
