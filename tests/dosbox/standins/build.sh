#!/bin/sh
# Builds the stand-in DOS programs into the directory named first (made if
# missing): TOOL.COM, SHOW.COM (the ways a DOS program shows text, waits
# for keys, computes), a compiler (CLIPPER.COM) and a linker (PLINK86.COM,
# also LINK.COM). Needs gcc (-m16) and binutils.
set -e
out=$1
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/standins-XXXXXX")
trap 'rm -rf "$work"' EXIT
for program in tool show compiler linker; do
  gcc -m16 -march=i386 -Os -ffreestanding -fno-pic -fno-pie -fno-stack-protector -fno-builtin \
    -fno-asynchronous-unwind-tables -fno-delete-null-pointer-checks -Wall \
    -c "$here/$program.c" -o "$work/$program.o"
  ld -m elf_i386 -nostdlib --no-warn-rwx-segments -T "$here/com.ld" -o "$work/$program.elf" "$work/$program.o"
  objcopy -O binary "$work/$program.elf" "$work/$program.com"
done
cp "$work/tool.com" "$out/TOOL.COM"
cp "$work/show.com" "$out/SHOW.COM"
cp "$work/compiler.com" "$out/CLIPPER.COM"
cp "$work/linker.com" "$out/PLINK86.COM"
cp "$work/linker.com" "$out/LINK.COM"
