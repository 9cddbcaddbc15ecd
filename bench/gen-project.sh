#!/usr/bin/env bash
# Writes a generated project into a directory, the same build for TRELK, GNU
# make and ninja: N sources S<i>.PRG, N/10 headers H<j>.H (at least 3), each
# source including 3 of them; a stand-in compiler bin/clipper that writes the
# object; TRELK.TKL, Makefile and build.ninja. Sources and headers are dated
# 2020, so that objects written later are up to date.
#   bench/gen-project.sh DIR N
set -euo pipefail
dir=$1
n=$2
headers=$((n / 10 < 4 ? 4 : n / 10))
mkdir -p "$dir/bin"
cd "$dir"

# The stand-in compiler: "clipper NAME -m [-oDIR]" as TRELK's batch line, make
# and ninja call it; writes NAME.OBJ (in DIR when given).
cat > bin/clipper <<'EOF'
#!/bin/sh
name=$1; out=.
for a in "$@"; do case $a in -o*) out=${a#-o};; esac; done
: > "$out/${name##*[\\/]}.OBJ"
EOF
chmod +x bin/clipper

# Every 100th source includes H0 (touching it puts 1% of the sources out of
# date); the three headers of a source are distinct and spread over H1 and up.
awk -v n="$n" -v h="$headers" '
function pick(x) { return 1 + x % (h - 1) }
function incs(i,   a, b, c) {
  a = i % 100 == 0 ? 0 : pick(i); b = pick(i * 7 + 1); c = pick(i * 13 + 2)
  if (b == a) b = pick(b)
  while (c == a || c == b) c = pick(c)
  return a " " b " " c
}
BEGIN {
  tkl = "TRELK.TKL"; mk = "Makefile"; nj = "build.ninja"
  printf "LINKER LINK\r\n" > tkl
  printf "all:" > mk
  for (i = 0; i < n; i++) printf " S%d.OBJ", i > mk
  printf "\n\n" > mk
  printf "rule cc\n  command = bin/clipper $name -m\n\n" > nj
  for (i = 0; i < n; i++) {
    split(incs(i), x, " ")
    printf "{FILE S%d\r\nINC H%d,H%d,H%d\r\n}\r\n", i, x[1], x[2], x[3] > tkl
    printf "S%d.OBJ: S%d.PRG H%d.H H%d.H H%d.H\n\tbin/clipper S%d -m\n", i, i, x[1], x[2], x[3], i > mk
    printf "build S%d.OBJ: cc S%d.PRG | H%d.H H%d.H H%d.H\n  name = S%d\n", i, i, x[1], x[2], x[3], i > nj
  }
}'
# The files themselves, in bulk: a fork per file would dominate at 100,000.
awk -v n="$n" 'BEGIN { for (i = 0; i < n; i++) { f = "S" i ".PRG"; printf "" > f; close(f) } }'
awk -v h="$headers" 'BEGIN { for (j = 0; j < h; j++) { f = "H" j ".H"; printf "" > f; close(f) } }'
find . -maxdepth 1 \( -name 'S*.PRG' -o -name 'H*.H' \) -print0 | xargs -0 touch -d '2020-01-01 00:00:00'
