#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
set -euo pipefail
packages=(cmake g++ make libgtest-dev)
# The differential tests run batch files under DOSBox with stand-in DOS programs assembled by GNU as;
# one test runs LOADLIN.EXE from Debian's loadlin package, a DOS program nobody here wrote.
[ "${1:-}" = "--build-only" ] || [ "${1:-}" = "--package" ] || [ "${1:-}" = "--fuzz" ] || packages+=(dosbox binutils loadlin)
# DOS programs run in DOSBox; the tests and the DOS example build their stand-ins with gcc -m16.
[ "${1:-}" = "--build-only" ] || [ "${1:-}" = "--package" ] || [ "${1:-}" = "--fuzz" ] || packages+=(gcc)
# The distcc recipe of examples/hello-c is built by its test through a distccd on 127.0.0.1.
[ "${1:-}" = "--build-only" ] || [ "${1:-}" = "--package" ] || [ "${1:-}" = "--fuzz" ] || packages+=(distcc)
# The Debian package: no GoogleTest; dpkg-shlibdeps and file find its dependencies; man reads its
# pages; lintian checks the package.
[ "${1:-}" = "--package" ] && packages=(cmake g++ make dpkg-dev file man-db lintian)
# The Windows cross build and its tests under Wine (tools/wine-test.sh); the GoogleTest sources come with libgtest-dev.
if [ "${1:-}" = "--windows" ]; then packages+=(g++-mingw-w64-x86-64-posix wine wine64); fi
# The fuzz targets (fuzz/run.sh) need clang and its libFuzzer and sanitizer runtimes.
if [ "${1:-}" = "--fuzz" ]; then packages+=(clang libclang-rt-14-dev); fi
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
