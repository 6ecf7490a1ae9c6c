#!/usr/bin/env bash
# Long fuzzing runs: every target in turn, at most JOBS at a time, each for
# RUNS executions or SECONDS of wall clock, whichever comes first, on a
# working corpus (seeded from fuzz/corpus) kept in WORK_DIR/TARGET.
# Usage: fuzz/run_long.sh [WORK_DIR [SECONDS [RUNS [JOBS]]]]
# Needs the fuzz build: cmake --preset fuzz && cmake --build --preset fuzz
# A summary line per target goes to WORK_DIR/summary.txt; crashing inputs
# are kept as WORK_DIR/TARGET-crash-*.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin="$here/../build-fuzz/fuzz"
work=${1:-/tmp/annals-fuzz-long}
seconds=${2:-600}
runs=${3:-10000000}
jobs=${4:-4}
mkdir -p "$work"
run_one() {
  local target=$1
  mkdir -p "$work/$target"
  cp -n "$here/corpus/$target/"* "$work/$target/" 2>/dev/null || true
  local start=$SECONDS
  "$bin/${target}_fuzz" -runs="$runs" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/$target-" "$work/$target" \
    >"$work/$target.log" 2>&1
  local status=$?
  local execs
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$work/$target.log" |
          grep -o '[0-9]*$')
  local crashes
  crashes=$(ls "$work/$target"-crash-* "$work/$target"-timeout-* \
              "$work/$target"-oom-* 2>/dev/null | wc -l)
  echo "$target executions=${execs:-?} seconds=$((SECONDS - start))" \
       "exit=$status findings=$crashes" >>"$work/summary.txt"
}
export -f run_one
export bin work seconds runs here
targets=$(ls "$bin" | sed -n 's/_fuzz$//p')
printf '%s\n' $targets | xargs -P "$jobs" -I{} bash -c 'run_one {}'
cat "$work/summary.txt"
