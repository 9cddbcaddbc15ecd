#!/usr/bin/env bash
# No-op build of N up-to-date sources with three shared headers each, on disk:
# TRELK against GNU make and ninja doing the same up-to-date check.
#   bench/compare.sh [N] [runs]     (needs build/trelk; ninja and make if present)
set -euo pipefail
n=${1:-20000}
runs=${2:-5}
top=$(cd "$(dirname "$0")/.." && pwd)
trelk="$top/build/trelk"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
: > a.h; : > b.h; : > c.h
{
  echo "LINKER LINK"
  for ((i = 0; i < n; i++)); do printf '{FILE s%d\nINC A,B,C\n}\n' "$i"; done
} > TRELK.TKL
{
  echo "all:"
  for ((i = 0; i < n; i++)); do printf 'all: s%d.obj\ns%d.obj: s%d.prg a.h b.h c.h\n\ttouch $@\n' "$i" "$i" "$i"; done
} > Makefile
{
  printf 'rule cc\n  command = touch $out\n'
  for ((i = 0; i < n; i++)); do printf 'build s%d.obj: cc s%d.prg | a.h b.h c.h\n' "$i" "$i"; done
} > build.ninja
for ((i = 0; i < n; i++)); do : > "s$i.prg"; done
sleep 2
for ((i = 0; i < n; i++)); do : > "s$i.obj"; done
command -v ninja >/dev/null && ninja -d quiet >/dev/null 2>&1 || true   # ninja records its log once

measure() {  # name, command...
  local name=$1; shift
  local start end
  start=$(date +%s.%N)
  for ((r = 0; r < runs; r++)); do "$@" >/dev/null 2>&1 || true; done
  end=$(date +%s.%N)
  printf '%-8s %8.1f ms per no-op run (%d sources, %d runs)\n' "$name" \
    "$(echo "($end - $start) * 1000 / $runs" | bc -l)" "$n" "$runs"
}
measure trelk "$trelk" /K-
command -v make >/dev/null && measure make make -s
command -v ninja >/dev/null && measure ninja ninja
