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
  printf 'all:'
  for ((i = 0; i < n; i++)); do printf ' s%d.obj' "$i"; done
  printf '\n%%.obj: %%.prg a.h b.h c.h\n\ttouch $@\n'
} > Makefile
{
  printf 'rule cc\n  command = touch $out\n'
  for ((i = 0; i < n; i++)); do printf 'build s%d.obj: cc s%d.prg | a.h b.h c.h\n' "$i" "$i"; done
} > build.ninja
for ((i = 0; i < n; i++)); do : > "s$i.prg"; done
sleep 2
for ((i = 0; i < n; i++)); do : > "s$i.obj"; done
# ninja keeps its own log of what it built: let it build once, so the measured runs are no-ops
if command -v ninja >/dev/null; then ninja >/dev/null; ninja | grep -q 'no work to do'; fi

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
command -v make >/dev/null && measure make make -rs
command -v ninja >/dev/null && measure ninja ninja
