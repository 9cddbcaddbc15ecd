#!/usr/bin/env bash
# Cross-builds trelk.exe and trelkcon.exe for 64-bit Windows (mingw-w64, in
# build-win/) and runs the Windows unit tests and the end-to-end runs under
# Wine, in one fresh Wine prefix made in a temporary directory and removed,
# with its wineserver, at the end.
#   tools/wine-test.sh [-jN]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --windows
jobs=${1:--j"$(nproc)"}
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release
cmake --build build-win "$jobs"

export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINEPREFIX=$(mktemp -d)
work=$(mktemp -d)
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$work"
}
trap cleanup EXIT
wineboot -i >/dev/null 2>&1
# The unit tests run in a scratch directory of their own.
(cd "$work" && wine "$OLDPWD/build-win/trelk_tests.exe" --gtest_brief=1)
tests/windows/wine-e2e.sh build-win
