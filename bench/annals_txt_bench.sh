#!/bin/sh
# Streams `annals /Ftxt` over turn report texts of growing length, from a
# file and from a pipe on standard input, printing wall time and peak
# memory of each run beside the time `cat` takes to copy the same bytes.
# The peak should stay flat as the text grows (one line and its word list
# are held), and the time should grow linearly.
#
#   bench/annals_txt_bench.sh [build/bin/annals]
set -eu
annals=$(realpath "${1:-build/bin/annals}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_text() {  # file turns races-per-turn
  python3 - "$1" "$2" "$3" <<'PY'
import sys
path, turns, races = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
with open(path, "wb") as f:
    for t in range(turns):
        block = [b"", b"Me Report for Galaxy PLUS Game Turn %d" % t, b"",
                 b"Status of Players", b"", b"N D W S C P I # R V"]
        for r in range(races):
            block.append(b"Race%d 1.5 2 3.25 1 12345.5 6789 %d W 2.5"
                         % (r, r % 100))
        block += [b"", b"Race1 Planets", b"", b"# X Y N S P I R P $ M C"]
        for p in range(races):
            block.append(b"%d 10.5 20 P%d 1000 500 250 1 Capital 0 0 0"
                         % (p, p))
        f.write(b"\r\n".join(block) + b"\r\n")
PY
}

run() {  # label, command...
  label=$1
  shift
  /usr/bin/time -f "%e s %M KiB" -o "$work/time" "$@" >"$work/out"
  printf '%-44s %8d lines  %s\n' "$label" "$(wc -l <"$work/out")" \
    "$(cat "$work/time")"
}

for turns in 10 100 1000; do
  f="$work/t$turns.txt"
  make_text "$f" "$turns" 1000
  size=$(wc -c <"$f")
  echo "$turns turns, $size bytes:"
  run "  cat (copy of the bytes)" cat "$f"
  run "  annals /Ftxt /I<file> Race7" "$annals" /Ftxt "/I$f" Race7
  run "  cat <file> | annals /Ftxt Race7" sh -c \
    "cat '$f' | '$annals' /Ftxt Race7"
done

# The writer: TxtHistory printing the same amount of report text.
writer=$(dirname "$annals")/../bench/txt_write_bench
if [ -x "$writer" ]; then
  for turns in 100 1000; do
    run "write $turns turns with TxtHistory" "$writer" "$work/w.txt" "$turns"
    echo "  $(wc -c <"$work/w.txt") bytes written"
    run "  cp of the written bytes" cp "$work/w.txt" "$work/copy.txt"
  done
fi
