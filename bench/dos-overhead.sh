#!/usr/bin/env bash
# What running DOS programs costs, in one run:
#  1. the overhead per DOS program: TRELK runs a batch file of 20 do-nothing
#     compile steps, once with a do-nothing DOS program (in DOSBox) and once
#     with a do-nothing host program; the difference of the two medians / 20;
#  2. the CPU-bound ratio: a DOS program of LOOP instructions run by TRELK
#     against the same program in DOSBox run directly with core=dynamic and
#     cycles=fixed 1000000, each less its run with no loop (the start);
#  3. the side-by-side ratio: eight compile steps of CPU-bound DOS work with
#     TRELK_JOBS=8 against the same one at a time.
#   bench/dos-overhead.sh [runs]    (needs build/trelk, dosbox, gcc, binutils)
set -euo pipefail
runs=${1:-11}
steps=20
loops=3000        # SHOW cpu N: N * 65536 LOOP instructions
top=$(cd "$(dirname "$0")/.." && pwd)
trelk="$top/build/trelk"
[ -x "$trelk" ] || { echo "build TRELK first: $trelk is missing" >&2; exit 1; }
command -v dosbox >/dev/null || { echo "dosbox is not installed (tools/install-deps.sh)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/dos" "$work/host" "$work/project" "$work/cpu" "$work/jobs"
"$top/tests/dosbox/standins/build.sh" "$work/standins"
cp "$work/standins/TOOL.COM" "$work/dos/NOOP.COM"         # TOOL without arguments ends at once
cp "$work/standins/SHOW.COM" "$work/dos/SHOW.COM"
printf 'int main(void) { return 0; }\n' > "$work/noop.c"
cc -O2 -o "$work/host/noop" "$work/noop.c"
cd "$work/project"
{
  printf 'EXT .PRG\r\nDOS NOOP $F$\r\nENDEXT\r\n'
  for ((i = 1; i <= steps; i++)); do printf 'FILE S%d\r\n' "$i"; : > "S$i.PRG"; done
} > BENCH.TKL

now_us() { echo $(($(date +%s%N) / 1000)); }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One run's wall time in microseconds; no object is ever made, so every run compiles all.
run_us() {  # directory holding NOOP
  local start
  cd "$work/project"
  start=$(now_us)
  PATH="$1:/usr/bin:/bin" COMSPEC= "$trelk" bench /K- >/dev/null 2>&1
  echo $(($(now_us) - start))
}

# SHOW cpu N as one DOS line of TRELK's interpreter, and in DOSBox run directly.
trelk_cpu_us() {  # N
  local start
  cd "$work/cpu"
  printf 'SHOW cpu %s\r\n' "$1" > CPU.BAT
  start=$(now_us)
  PATH="$work/dos:/usr/bin:/bin" COMSPEC= "$work/runbat" CPU >/dev/null 2>&1
  echo $(($(now_us) - start))
}
direct_cpu_us() {  # N
  local start
  cat > "$work/direct.conf" <<CONF
[sdl]
output=surface
[cpu]
core=dynamic
cycles=fixed 1000000
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c "$work/dos" >NUL
c:\\SHOW.COM cpu $1
exit
CONF
  start=$(now_us)
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME="$work" dosbox -conf "$work/direct.conf" >/dev/null 2>&1
  echo $(($(now_us) - start))
}

# Eight steps of DOS work, serial or with TRELK_JOBS=8.
cd "$work/jobs"
{
  printf 'EXT .PRG\r\nDOS SHOW cpu %s\r\nENDEXT\r\n' "$loops"
  for ((i = 1; i <= 8; i++)); do printf 'FILE J%d\r\n' "$i"; : > "J$i.PRG"; done
} > JOBS.TKL
jobs_us() {  # TRELK_JOBS
  local start
  cd "$work/jobs"
  start=$(now_us)
  TRELK_JOBS=$1 PATH="$work/dos:/usr/bin:/bin" COMSPEC= "$trelk" jobs /K- >/dev/null 2>&1
  echo $(($(now_us) - start))
}

# A batch file of one line, run by TRELK's interpreter: TRELK runs TRELKPER.BAT
# for a command file; a rule of one DOS line does the same for one program.
cat > "$work/runbat" <<SH
#!/bin/sh
printf 'EXT .PRG\r\nDOS SHOW cpu %s\r\nENDEXT\r\nFILE ONE\r\n' "\$(sed -n 's/^SHOW cpu \([0-9]*\).*/\1/p' CPU.BAT)" > ONE.TKL
: > ONE.PRG
exec "$trelk" one /K-
SH
chmod +x "$work/runbat"

cd "$work/project"
: > dos.times; : > host.times
run_us "$work/dos" >/dev/null   # warm the caches
for ((r = 0; r < runs; r++)); do
  run_us "$work/dos" >> dos.times
  run_us "$work/host" >> host.times
done
cpu_runs=$(( runs < 5 ? runs : 5 ))
: > t0.times; : > tn.times; : > d0.times; : > dn.times; : > j1.times; : > j8.times
for ((r = 0; r < cpu_runs; r++)); do
  trelk_cpu_us 1 >> "$work/project/t0.times"
  trelk_cpu_us "$loops" >> "$work/project/tn.times"
  direct_cpu_us 1 >> "$work/project/d0.times"
  direct_cpu_us "$loops" >> "$work/project/dn.times"
  jobs_us 1 >> "$work/project/j1.times"
  jobs_us 8 >> "$work/project/j8.times"
done
cd "$work/project"
dos=$(median < dos.times); host=$(median < host.times)
t0=$(median < t0.times); tn=$(median < tn.times); d0=$(median < d0.times); dn=$(median < dn.times)
j1=$(median < j1.times); j8=$(median < j8.times)
awk -v d="$dos" -v h="$host" -v n="$steps" -v r="$runs" -v cr="$cpu_runs" -v t0="$t0" -v tn="$tn" -v d0="$d0" -v dn="$dn" \
    -v j1="$j1" -v j8="$j8" -v loops="$loops" 'BEGIN {
  printf "batch of %d DOS programs:  %8.1f ms (median of %d)\n", n, d / 1000, r
  printf "batch of %d host programs: %8.1f ms (median of %d)\n", n, h / 1000, r
  printf "overhead per DOS program:  %8.1f ms\n", (d - h) / 1000 / n
  printf "CPU-bound (%d x 65536 LOOPs, medians of %d): TRELK %.0f ms (start %.0f ms), DOSBox directly %.0f ms (start %.0f ms)\n", loops, cr, tn / 1000, t0 / 1000, dn / 1000, d0 / 1000
  printf "CPU-bound ratio, TRELK / DOSBox directly (starts taken off): %.2f\n", (tn - t0) / (dn - d0)
  printf "eight CPU-bound DOS steps: serial %.0f ms, TRELK_JOBS=8 %.0f ms, ratio %.2f\n", j1 / 1000, j8 / 1000, j8 / j1
}'
