#!/usr/bin/env bash
# What running a DOS program costs: TRELK runs a batch file of 20 do-nothing
# compile steps, once with a do-nothing DOS program (in DOSBox) and once with
# a do-nothing host program; the overhead per DOS program is the difference
# of the two medians divided by 20.
#   bench/dos-overhead.sh [runs]    (needs build/trelk, dosbox, gcc, binutils)
set -euo pipefail
runs=${1:-11}
steps=20
top=$(cd "$(dirname "$0")/.." && pwd)
trelk="$top/build/trelk"
[ -x "$trelk" ] || { echo "build TRELK first: $trelk is missing" >&2; exit 1; }
command -v dosbox >/dev/null || { echo "dosbox is not installed (tools/install-deps.sh)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/dos" "$work/host" "$work/project"
"$top/tests/dosbox/standins/build.sh" "$work/standins"
cp "$work/standins/TOOL.COM" "$work/dos/NOOP.COM"         # TOOL without arguments ends at once
printf 'int main(void) { return 0; }\n' > "$work/noop.c"
cc -O2 -o "$work/host/noop" "$work/noop.c"
cd "$work/project"
{
  printf 'EXT .PRG\r\nDOS NOOP $F$\r\nENDEXT\r\n'
  for ((i = 1; i <= steps; i++)); do printf 'FILE S%d\r\n' "$i"; : > "S$i.PRG"; done
} > BENCH.TKL

# One run's wall time in milliseconds; no object is ever made, so every run compiles all.
run_ms() {  # directory holding NOOP
  local start end
  start=$(date +%s%N)
  PATH="$1:/usr/bin:/bin" COMSPEC= "$trelk" bench /K- >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: > dos.times
: > host.times
run_ms "$work/dos" >/dev/null   # warm the caches
for ((r = 0; r < runs; r++)); do
  run_ms "$work/dos" >> dos.times
  run_ms "$work/host" >> host.times
done
dos=$(median < dos.times)
host=$(median < host.times)
awk -v d="$dos" -v h="$host" -v n="$steps" -v r="$runs" 'BEGIN {
  printf "batch of %d DOS programs:  %8.1f ms (median of %d)\n", n, d / 1000, r
  printf "batch of %d host programs: %8.1f ms (median of %d)\n", n, h / 1000, r
  printf "overhead per DOS program:  %8.1f ms\n", (d - h) / 1000 / n
}'
