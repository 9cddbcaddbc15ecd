#!/bin/sh
# Builds the DOS tools of this example into the directory named first:
# CLIPPER.COM and MASM.COM (a stand-in compiler) and PLINK86.COM (a stand-in
# linker), small DOS programs made from tests/dosbox/standins/ with gcc -m16.
set -e
out=$1
here=$(cd "$(dirname "$0")" && pwd)
"$here/../../tests/dosbox/standins/build.sh" "$out"
cp "$out/CLIPPER.COM" "$out/MASM.COM"
