#!/usr/bin/env bash
# Builds the programs without the tests (and without GoogleTest), makes the
# Debian package with cpack, installs it and runs what it installed.
#   tools/package-test.sh            install with dpkg -i, check, remove again (CI)
#   tools/package-test.sh --extract  unpack with dpkg -x into a temporary prefix;
#                                    changes nothing outside the build directory
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
tools/install-deps.sh --package
dir=build-package
rm -rf "$dir"
mkdir -p "$dir"
log=$top/$dir/package.log
step() { "$@" >>"$log" 2>&1 || { cat "$log"; echo "package test: failed: $*" >&2; exit 1; }; }
# A REQUIRED GoogleTest cannot be disabled: configuring fails if the tests are built anyway.
step cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTRELK_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
step cmake --build "$dir" -j"$(nproc)"
(cd "$dir" && step cpack -G DEB)
deb=$(ls "$dir"/trelk_*.deb)
version=$(sed -n 's/^project(trelk VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Depends Recommends | sed "s/^/  /"

fail() { echo "package test: $*" >&2; exit 1; }
dpkg-deb --field "$deb" Recommends | grep -qw dosbox || fail "the package does not recommend dosbox"
# Lintian's errors fail the test; its warnings and notes are shown.
lintian_log=$top/$dir/lintian.log
lintian --tag-display-limit 0 "$deb" >"$lintian_log" 2>&1 || true
sed 's/^/  lintian: /' "$lintian_log" | grep -v 'running with root privileges' || true
if grep -q '^E: ' "$lintian_log"; then fail "lintian reports errors on $(basename "$deb")"; fi

scratch=$(mktemp -d)
installed=no
cleanup() {
  [ "$installed" = yes ] && dpkg -r trelk >/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 143' INT TERM

if [ "${1:-}" = "--extract" ]; then
  dpkg -x "$deb" "$scratch/root"
  prefix=$scratch/root/usr
else
  dpkg -i "$deb" >/dev/null
  installed=yes
  prefix=/usr
  dpkg -s trelk | grep -q '^Status: install ok installed'
fi

for f in bin/trelk bin/trelkcon share/man/man1/trelk.1.gz share/man/man1/trelkcon.1.gz \
         share/doc/trelk/README.md share/doc/trelk/interpreter.md share/doc/trelk/command-file.md \
         share/doc/trelk/copyright share/doc/trelk/changelog.Debian.gz share/doc/trelk/examples/hello-c/HELLO.TKL; do
  [ -e "$prefix/$f" ] || fail "not installed: $prefix/$f"
done
# The installed README is about what is installed: no source tree, no build directory.
if grep -nE '(^|[^.a-z])(tools|build|tests)/' "$prefix/share/doc/trelk/README.md"; then
  fail "the installed README names files that are not installed"
fi
[ ! -e "$prefix/share/doc/trelk/code-map.md" ] || fail "the map of the source code is installed without the code"

cd "$scratch"
"$prefix/bin/trelk" '/?' | grep -q -- '-- TRELK COMMAND LINE SYNTAX --' || fail "trelk '/?' shows no usage page"
[ "$("$prefix/bin/trelk" --version)" = "trelk $version" ] || fail "trelk --version"
[ "$("$prefix/bin/trelkcon" --version)" = "trelkcon $version" ] || fail "trelkcon --version"
man -l "$prefix/share/man/man1/trelk.1.gz" 2>/dev/null | grep -q '^EXIT STATUS' || fail "man -l trelk.1.gz"
man -l "$prefix/share/man/man1/trelkcon.1.gz" 2>/dev/null | grep -q '^EXIT STATUS' || fail "man -l trelkcon.1.gz"

# The installed example, built by the installed trelk with the host's cc.
cp -r "$prefix/share/doc/trelk/examples/hello-c" hello
cd hello
env -u COMSPEC "$prefix/bin/trelk" hello >build.log 2>&1 || { cat build.log; fail "the example did not build"; }
./hello >/dev/null || fail "the example's program did not run"
# A compile error is a failed build: exit status 2, and the old program stays.
find . -iname '*.obj' -exec touch -d '1 hour ago' {} +
echo 'int broken(' >> main.c
status=0
env -u COMSPEC "$prefix/bin/trelk" hello >build.log 2>&1 || status=$?
[ "$status" = 2 ] || { cat build.log; fail "a failed compile gave exit status $status, not 2"; }
echo "package test: $(basename "$deb") installs, runs, shows its manual pages and builds the example"
