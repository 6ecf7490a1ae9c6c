#!/bin/sh
# Draws four races of the bundled sample game with annchart and renders the
# chart to docs/sample_chart.png with headless Chromium. Run after
# `cmake --workflow --preset demo`, from the top of the source tree.
set -eu
bin=build/bin
demo=build/demo
out=${1:-docs/sample_chart.png}
command -v chromium >/dev/null || { echo "chromium is not installed" >&2; exit 1; }
[ -f "$demo/game/gcomm.his" ] || { echo "run the demo first" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for race in "Terrans" "Red Giants" "Zorgons" "Krell"; do
  "$bin/annals" /Fgch "/I$demo/game/gcomm.his" "$race"
done > "$tmp/listings.txt"
"$bin/annchart" -o "$tmp/chart.svg" -t "Sample game: four races" "$tmp/listings.txt"
size=$(sed -n 's/.*<svg[^>]* width="\([0-9.]*\)" height="\([0-9.]*\)".*/\1 \2/p' "$tmp/chart.svg" | head -n 1)
width=$(printf '%s\n' "$size" | awk '{printf "%d", $1 + 0.999}')
height=$(printf '%s\n' "$size" | awk '{printf "%d", $2 + 0.999}')
sandbox=""
[ "$(id -u)" -eq 0 ] && sandbox="--no-sandbox"
chromium --headless --disable-gpu $sandbox --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --user-data-dir="$tmp/profile" --hide-scrollbars \
  --window-size="$width,$height" --screenshot="$tmp/chart.png" \
  "file://$tmp/chart.svg" >/dev/null 2>&1
cp "$tmp/chart.png" "$out"
echo "wrote $out"
