#!/bin/sh
# The unit tests of the atlas page's modules (WEB_DIR/*_test.mjs) under
# node's test runner; skipped (77) where node is not installed.
#   run_script_units.sh WEB_DIR
set -u
if ! command -v node > /dev/null; then
  echo "SKIPPED: node is missing (apt-get install nodejs)"
  exit 77
fi
exec node --test "$1"/*_test.mjs
