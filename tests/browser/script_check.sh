#!/bin/sh
# The atlas page's script read as what it is: valid JavaScript (node
# --check, where node is installed), and no way for a text of the history
# to become markup or code: no innerHTML and its kin, no eval, no Function,
# no string timers, no inline handlers written as attributes.
#   script_check.sh WEB_DIR
set -u
web=$1
fail=0
for script in "$web"/*.js; do
  if command -v node > /dev/null; then
    node --check "$script" || fail=1
  fi
  if grep -nE 'innerHTML|outerHTML|insertAdjacentHTML|document\.write|\beval\(|new Function|set(Timeout|Interval)\("|setAttribute\("on|createContextualFragment|DOMParser' "$script"; then
    echo "$script: a text could become markup or code (lines above)"
    fail=1
  fi
done
if [ "$fail" -eq 0 ]; then echo "the page's script is checked"; fi
exit "$fail"
