#!/usr/bin/env bash
# Builds TRELK and runs it on the bundled example: a small C program whose
# command file compiles it with the host's cc through an EXT rule and links it
# through a LINK-style response file. Run it again and nothing is compiled.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
tools/install-deps.sh --build-only
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target trelk trelkcon >/dev/null
mkdir -p build/example
[ -d build/example/hello-c ] || cp -r examples/hello-c build/example/hello-c
cd build/example/hello-c
"$top/build/trelk" hello
if [ -x ./hello ]; then
  echo
  echo "--- running the program TRELK built: ./hello ---"
  ./hello
fi
