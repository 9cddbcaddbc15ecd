#!/usr/bin/env bash
# Builds TRELK and runs it on a bundled example. Run it again and nothing is compiled.
#   tools/example.sh        a small C program whose command file compiles it with the
#                           host's cc through an EXT rule and links it through a
#                           LINK-style response file
#   tools/example.sh dos    a program whose compiler and linker are DOS programs, run
#                           in DOSBox (examples/dos-toolchain)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
if [ "${1:-}" = "dos" ]; then
  tools/install-deps.sh
else
  tools/install-deps.sh --build-only
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target trelk trelkcon >/dev/null
mkdir -p build/example

if [ "${1:-}" = "dos" ]; then
  tools_dir="$top/build/example/dos-tools"
  [ -f "$tools_dir/PLINK86.COM" ] || examples/dos-toolchain/make-tools.sh "$tools_dir"
  [ -d build/example/dos-toolchain ] || cp -r examples/dos-toolchain build/example/dos-toolchain
  cd build/example/dos-toolchain
  PATH="$tools_dir:$PATH" "$top/build/trelk" dosapp
  if [ -f DOSAPP.EXE ]; then
    echo
    echo "--- what the DOS linker wrote: DOSAPP.EXE ---"
    tr -d '\r' < DOSAPP.EXE
  fi
  exit 0
fi

[ -d build/example/hello-c ] || cp -r examples/hello-c build/example/hello-c
cd build/example/hello-c
"$top/build/trelk" hello
if [ -x ./hello ]; then
  echo
  echo "--- running the program TRELK built: ./hello ---"
  ./hello
fi
