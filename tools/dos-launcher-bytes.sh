#!/bin/sh
# Assembles platform/dosbox/DosLauncher.s and writes the byte array of
# platform/dosbox/DosLauncher.cpp from it (run after changing the source;
# a test checks that the two agree). Needs binutils.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/launcher-XXXXXX")
trap 'rm -rf "$work"' EXIT
as --32 -o "$work/l.o" "$top/platform/dosbox/DosLauncher.s"
ld -m elf_i386 -N --no-warn-rwx-segments -Ttext 0x100 -o "$work/l.elf" "$work/l.o"
objcopy -O binary -j .text -j .data "$work/l.elf" "$work/l.com"
{
  cat <<'HEAD'
#include "platform/dosbox/DosLauncher.h"

namespace platform::batch {

namespace {

// objcopy -O binary of DosLauncher.s, written by tools/dos-launcher-bytes.sh;
// a test assembles the source again and compares.
constexpr unsigned char LAUNCHER[] = {
HEAD
  od -An -v -tx1 "$work/l.com" | awk '{ line = "   "; for (i = 1; i <= NF; i++) line = line " 0x" $i ","; print line }'
  cat <<'TAIL'
};

}  // namespace

std::string_view dos_launcher() { return {reinterpret_cast<const char*>(LAUNCHER), sizeof LAUNCHER}; }

}  // namespace platform::batch
TAIL
} > "$top/platform/dosbox/DosLauncher.cpp"
