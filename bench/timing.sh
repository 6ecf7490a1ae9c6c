# Timing for the bench scripts, sourced by them after they set $reps (how
# many runs a median takes) and $work (their scratch folder).

median() {  # command...: the median wall time of $reps runs, in seconds
  i=0
  : >"$work/times"
  while [ "$i" -lt "$reps" ]; do
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $((end - start)) >>"$work/times"
    i=$((i + 1))
  done
  sort -n "$work/times" | sed -n "$(((reps + 1) / 2))p" |
    awk '{ printf "%.4f", $1 / 1e9 }'
}

peak() {  # command...: its peak resident memory in KiB
  /usr/bin/time -f "%M" -o "$work/t" "$@" >/dev/null
  cat "$work/t"
}
