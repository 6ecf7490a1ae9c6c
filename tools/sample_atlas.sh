#!/bin/sh
# Takes the screenshot of the sample game's atlas page for the README,
# docs/sample_atlas.png, with headless Chromium driven by the browser tests'
# script. Run after `cmake --workflow --preset demo` and `npm ci` in
# tests/browser, from the top of the source tree.
set -eu
page=build/demo/atlas.html
out=${1:-docs/sample_atlas.png}
[ -f "$page" ] || { echo "run the demo first" >&2; exit 1; }
node tests/browser/atlas.test.mjs --screenshot "$page" "$out" \
  "#turn=12&view=map&pin=25"
echo "wrote $out"
