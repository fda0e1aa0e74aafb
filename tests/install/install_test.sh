#!/bin/sh
# `make install` into a scratch root and the Debian package unpacked into
# another (never onto this machine): the files are where they belong, the
# installed programs run and read the installed sample, the manual pages
# render without a warning and name every option that --help names, and
# lintian, Debian's checker, finds no error and no warning in the package
# (those judged harmless are overridden in it; the README says why).
# Usage: install_test.sh BUILD_DIR SOURCE_DIR.  Status 77: skipped.
set -eu
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmora-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# The installed tree under ROOT/PREFIX: files, programs, sample.
check_tree() {
  root=$1 prefix=$2
  for f in bin/velmora bin/velmora-mag share/man/man1/velmora.1.gz share/man/man1/velmora-mag.1.gz \
           share/velmora/sample/VELMORA.DAT share/doc/velmora/copyright share/doc/velmora/changelog.gz; do
    [ -f "$root$prefix/$f" ] || fail "$root$prefix/$f missing"
  done
  [ -x "$root$prefix/bin/velmora" ] || fail "velmora not executable"
  version=$("$root$prefix/bin/velmora" --version) || fail "velmora --version failed"
  [ "$version" = "velmora version 2.0b" ] || fail "velmora --version said '$version'"
  "$root$prefix/bin/velmora-mag" check "$root$prefix/share/velmora/sample/VELMORA.DAT" \
    >"$scratch/check.out" || fail "velmora-mag check of the sample: $(cat "$scratch/check.out")"
  # The reader finds the sample from anywhere, read-only; without a terminal
  # it then says so (status 1) instead of "non trouve" (status 2).
  chmod -R a-w "$root$prefix/share/velmora"
  status=0
  (cd / && setsid -w "$root$prefix/bin/velmora" "$root$prefix/share/velmora/sample" \
     </dev/null >"$scratch/run.out" 2>"$scratch/run.err") || status=$?
  chmod -R u+w "$root$prefix/share/velmora"
  [ "$status" = 1 ] || fail "velmora on the installed sample: status $status, $(cat "$scratch/run.out")"
  grep -q "no terminal" "$scratch/run.err" || fail "velmora on the installed sample: $(cat "$scratch/run.err")"
}

# make install: PREFIX and DESTDIR.
DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr/local >/dev/null
check_tree "$scratch/root" /usr/local
DESTDIR="$scratch/opt" cmake --install "$build" --prefix /opt/velmora >/dev/null
check_tree "$scratch/opt" /opt/velmora

# The manual pages: no warning, and every option of --help in them.
for page in velmora velmora-mag; do
  if command -v mandoc >/dev/null 2>&1; then
    out=$(mandoc -Tlint "$build/man/$page.1" 2>&1) || true
  else
    out=$(groff -man -Tutf8 -ww -z "$build/man/$page.1" 2>&1) || true
  fi
  [ -z "$out" ] || fail "$page.1: $out"
done
for option in $("$build/velmora" --help | grep -o -- '--[a-z-]*' | sort -u); do
  grep -q -- "$(echo "$option" | sed 's/-/\\\\-/g')" "$build/man/velmora.1" ||
    fail "velmora.1 does not name $option"
  grep -q -- "$option" "$src/README.md" || fail "README.md does not name $option"
done

# The Debian package.
if ! command -v cpack >/dev/null 2>&1 || ! command -v dpkg-deb >/dev/null 2>&1 ||
   ! command -v dpkg-shlibdeps >/dev/null 2>&1; then
  echo "no cpack, dpkg-deb or dpkg-shlibdeps: the package is not tested"
  exit 77
fi
(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pkg" >cpack.out 2>&1) ||
  fail "cpack: $(cat "$scratch/cpack.out")"
deb=$(ls "$scratch"/pkg/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "$depends" | grep -q libarchive || fail "Depends lacks libarchive: $depends"
echo "$depends" | grep -q libc6 || fail "Depends lacks libc6: $depends"
# A pre-release (2.0b) comes before its release (2.0) in Debian's order.
version=$(dpkg-deb -f "$deb" Version)
program_version=$("$build/velmora" --version | sed 's/.* //')
release=$(echo "$program_version" | sed 's/[a-z].*//')
if [ "$release" != "$program_version" ]; then
  dpkg --compare-versions "$version" lt "$release" || fail "version $version sorts after $release"
fi
dpkg --compare-versions "$version" eq "$(echo "$program_version" | sed 's/[a-z]/~&/')" ||
  fail "version $version is not the program's $program_version"
dpkg -x "$deb" "$scratch/deb"
check_tree "$scratch/deb" /usr
[ "$(zcat "$scratch/deb/usr/share/man/man1/velmora.1.gz" | head -1)" = \
  ".TH VELMORA 1 2026-12-12 \"velmora $program_version\" \"User Commands\"" ] ||
  fail "velmora.1's version is not the program's"
if ! command -v lintian >/dev/null 2>&1; then
  echo "no lintian: its verdict is not tested"
  exit 77
fi
# (As root it says on standard error that it would rather not be.)
lintian --fail-on error,warning "$deb" >"$scratch/lintian.out" 2>"$scratch/lintian.err" ||
  fail "lintian: $(cat "$scratch/lintian.out" "$scratch/lintian.err")"
echo "install and package: ok ($version; $depends; lintian passes)"
