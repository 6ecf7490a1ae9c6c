#!/bin/sh
# The atlas page's script read as what it is: each module and the script
# joined from them valid JavaScript (node --check, where node is
# installed), the modules linking (every name imported is exported), no
# `var`, and no way for a text of the history to become markup or code:
# no innerHTML and its kin, no eval, no Function, no string timers, no
# inline handlers written as attributes.
#   script_check.sh WEB_DIR JOINED_SCRIPT
set -u
web=$1 joined=$2
fail=0
have_node=false
if command -v node > /dev/null; then have_node=true; fi
for script in "$web"/*.mjs "$joined"; do
  if [ ! -f "$script" ]; then
    echo "$script: missing"
    fail=1
    continue
  fi
  if $have_node; then
    node --check "$script" || fail=1
  fi
  if grep -nE 'innerHTML|outerHTML|insertAdjacentHTML|document\.write|\beval\(|new Function|set(Timeout|Interval)\("|setAttribute\("on|createContextualFragment|DOMParser' "$script"; then
    echo "$script: a text could become markup or code (lines above)"
    fail=1
  fi
  if grep -nE '(^|[;{(]) *var ' "$script"; then
    echo "$script: a var declaration (lines above): const or let"
    fail=1
  fi
done
if $have_node && ! node --input-type=module \
    -e "await import(process.argv[1]);" "$web/main.mjs"; then
  echo "$web/main.mjs: the modules do not link"
  fail=1
fi
if [ "$fail" -eq 0 ]; then echo "the page's script is checked"; fi
exit "$fail"
