#!/bin/sh
# Installs the build into a scratch prefix and packs it with cpack, and
# checks that the programs and their manual pages land where they belong:
# bin/ and share/man/man1/ under the prefix, usr/ in the Debian package.
# Usage: install_check.sh CMAKE CPACK BUILD_DIR PROGRAM...
cmake=$1
cpack=$2
build=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() {
  echo "FAIL: $*"
  status=1
}
"$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install"; }
for program in "$@"; do
  [ -x "$work/prefix/bin/$program" ] || fail "no bin/$program"
  [ -f "$work/prefix/share/man/man1/$program.1" ] ||
    fail "no share/man/man1/$program.1"
done
# Only the deliverables go to bin/ (no tests, benchmarks or tools).
for file in "$work/prefix/bin"/*; do
  name=${file##*/}
  case " $* " in
    *" $name "*) ;;
    *) fail "bin/$name is not a program of the suite" ;;
  esac
done
# The installed programs run from the prefix.
"$work/prefix/bin/annals" /? >"$work/usage" 2>&1
[ $? -eq 1 ] && grep -q "^Annalist  Version 1.00" "$work/usage" ||
  fail "installed annals /? printed: $(cat "$work/usage")"
(cd "$work" && "$work/prefix/bin/tbl2comm" >"$work/tbl2comm.out" 2>&1)
[ $? -eq 2 ] || fail "installed tbl2comm without tables: $(cat "$work/tbl2comm.out")"

(cd "$build" && "$cpack" -G "TGZ;DEB" -B "$work/packages") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
tarball=$(ls "$work"/packages/*.tar.gz 2>/dev/null | head -n 1)
deb=$(ls "$work"/packages/*.deb 2>/dev/null | head -n 1)
[ -n "$tarball" ] || fail "cpack made no tarball"
[ -n "$deb" ] || fail "cpack made no Debian package"
if [ -n "$tarball" ]; then
  tar -tzf "$tarball" >"$work/tar.list"
  for program in "$@"; do
    grep -q "/bin/$program\$" "$work/tar.list" || fail "tarball lacks bin/$program"
    grep -q "/share/man/man1/$program.1\$" "$work/tar.list" ||
      fail "tarball lacks share/man/man1/$program.1"
  done
fi
if [ -n "$deb" ]; then
  if command -v dpkg-deb >/dev/null 2>&1; then
    dpkg-deb -c "$deb" >"$work/deb.list"
    for program in "$@"; do
      grep -q " \./usr/bin/$program\$" "$work/deb.list" ||
        fail "package lacks /usr/bin/$program"
      grep -q " \./usr/share/man/man1/$program.1\$" "$work/deb.list" ||
        fail "package lacks /usr/share/man/man1/$program.1"
    done
    dpkg-deb -f "$deb" Package | grep -qx galaxy-annals ||
      fail "package name: $(dpkg-deb -f "$deb" Package)"
  else
    echo "dpkg-deb is not installed: the package's contents are not listed"
  fi
fi
[ $status -eq 0 ] && echo "OK: installed and packed $*"
exit $status
