#!/bin/sh
# How the atlas page's modules are joined into its one script
# (programs/atlas/embed.cmake): a good set joins, in the order given, with
# imports left out and exports made plain; each fault of a set stops the
# build with a message naming the module and what is wrong.
#   atlas_embed_check.sh CMAKE EMBED_CMAKE
set -u
cmake=$1 embed=$2
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
fail=0
printf 'p\n' > "$dir/page.html"
printf 'body{}\n' > "$dir/atlas.css"

# Writes the modules named in $1 ("name:text|name:text"), runs the join
# with the list $2 and prints what it said.
join() {
  rm -f "$dir"/*.mjs "$dir/out.cc" "$dir/joined.js"
  printf '%s\n' "$1" | tr '|' '\n' | while IFS=: read -r name text; do
    printf '%b' "$text" > "$dir/$name"
  done
  "$cmake" -DWEB="$dir" "-DMODULES=$2" -DOUTPUT="$dir/out.cc" \
    -DJOINED="$dir/joined.js" -P "$embed" 2>&1
}
expect() {  # expect WHAT MESSAGE MODULES LIST
  out=$(join "$3" "$4")
  case $out in
    *"$2"*) echo "ok   $1" ;;
    *) echo "FAIL $1: wanted \"$2\", got: $out"; fail=1 ;;
  esac
}

join 'a.mjs:// a\nexport const A = 1;\nexport function f() { return A; }\n|b.mjs:// b\nimport { A, f } from "./a.mjs";\nexport function startAtlas() { return f() + A; }\n' 'a.mjs;b.mjs' > /dev/null
want='"use strict";
(() => {
// ---- a.mjs
// a
const A = 1;
function f() { return A; }
// ---- b.mjs
// b
function startAtlas() { return f() + A; }

startAtlas();
})();'
if [ "$(cat "$dir/joined.js")" = "$want" ] && grep -q 'startAtlas' "$dir/out.cc"; then
  echo "ok   modules joined"
else
  echo "FAIL modules joined:"; cat "$dir/joined.js"; fail=1
fi

expect "a module imported before it comes" "b.mjs imports a.mjs, which comes later" \
  'a.mjs:export const A = 1;\n|b.mjs:import { A } from "./a.mjs";\n' 'b.mjs;a.mjs'
expect "a name declared twice" "b.mjs declares f again" \
  'a.mjs:export function f() {}\n|b.mjs:function f() {}\n' 'a.mjs;b.mjs'
expect "a renamed import" "b.mjs: a name imported under another name" \
  'a.mjs:export const A = 1;\n|b.mjs:import { A as B } from "./a.mjs";\n' 'a.mjs;b.mjs'
expect "an import from elsewhere" "a.mjs: an import not of a module of the page" \
  'a.mjs:import fs from "node:fs";\n' 'a.mjs'
expect "an export of another form" "a.mjs: an import or export of a form not joined" \
  'a.mjs:const A = 1;\nexport { A };\n' 'a.mjs'
expect "a module left out of the list" "c.mjs is not in the atlas's list of modules" \
  'a.mjs:const A = 1;\n|c.mjs:const C = 1;\n|c_test.mjs:x\n' 'a.mjs'
expect "a module that ends its element" "a.mjs holds \"</script\"" \
  'a.mjs:const A = "</SCRIPT>";\n' 'a.mjs'
exit $fail
