#!/usr/bin/env bash
# Runs one fuzz target for a short time on a scratch copy of its seed
# corpus, so that the seeds in the repository stay as they are.
# Usage: run_short.sh TARGET CORPUS_DIR SECONDS ARTIFACT_DIR
# A crashing input is kept in ARTIFACT_DIR.
set -euo pipefail
target=$1 corpus=$2 seconds=$3 artifacts=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/fuzz-short.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$artifacts"
if [ -d "$corpus" ]; then cp -R "$corpus/." "$work/corpus/"; fi
cd "$work"
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$artifacts/" -print_final_stats=1 "$work/corpus"
