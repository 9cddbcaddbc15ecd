#!/usr/bin/env bash
# The batch run's speed: TRELK's built-in interpreter running the compile
# steps it wrote, against ninja and GNU make running the same compiler on the
# same generated project (bench/gen-project.sh), each set in one hyperfine run.
#   bench/batch-runs.sh [section...]    sections: overhead clean rebuild parallel (default: all)
# overhead  clean serial builds at 500..100,000 sources: wall time per compile
#           line, TRELK against ninja -j1
# clean     clean serial builds of 2,000 and 8,000 sources: TRELK, ninja -j1, make
# rebuild   one header used by 1% of 20,000 sources touched: TRELK, ninja -j1
# parallel  clean build of 2,000 sources, a 20 ms compiler: TRELK_JOBS=15 against
#           ninja -j15 and make -j15
# Needs build/trelk (Release), hyperfine, ninja and make. BENCH_RUNS sets the
# runs per command (default 3); BENCH_SIZES the overhead sizes.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
trelk="$top/build/trelk"
runs=${BENCH_RUNS:-3}
sizes=${BENCH_SIZES:-"500 2000 8000 20000 100000"}
[ -x "$trelk" ] || { echo "batch-runs.sh: build TRELK first (build/trelk)" >&2; exit 1; }
for tool in hyperfine ninja make; do
  command -v "$tool" >/dev/null || { echo "batch-runs.sh: $tool is needed" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sections=${*:-overhead clean rebuild parallel}

# A project of N sources in $work/pN, made once.
project() {
  local dir="$work/p$1"
  [ -d "$dir" ] || "$top/bench/gen-project.sh" "$dir" "$1" >/dev/null
  echo "$dir"
}

# Runs hyperfine in the project directory; prints "mean_seconds" per command, in order.
measure() {  # dir prepare command...
  local dir=$1 prepare=$2; shift 2
  if ! (cd "$dir" && PATH="$dir/bin:$PATH" hyperfine --style none --runs "$runs" --prepare "$prepare" \
    --export-csv "$work/out.csv" "$@" >"$work/hyperfine.log" 2>&1); then
    echo "batch-runs.sh: hyperfine failed in $dir:" >&2
    cat "$work/hyperfine.log" >&2
    return 1
  fi
  awk -F, 'NR > 1 { print $2 }' "$work/out.csv"
}

clean_prep='rm -rf obj prog PROG TRELK.OUT && mkdir obj'
t_trelk="$trelk TRELK /K"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
ms() { awk -v a="$1" 'BEGIN { printf "%.0f", a * 1000 }'; }
per() { awk -v a="$1" -v n="$2" 'BEGIN { printf "%.3f", a * 1000 / n }'; }

for section in $sections; do
  case $section in
  overhead)
    echo "== Per compile line, clean serial build, do-nothing compiler (ms per source)"
    printf '%8s %10s %10s %8s\n' sources trelk ninja-j1 ratio
    first=""
    for n in $sizes; do
      dir=$(project "$n")
      mapfile -t t < <(measure "$dir" "$clean_prep" "$t_trelk" "ninja -j1")
      printf '%8d %10s %10s %8s\n' "$n" "$(per "${t[0]}" "$n")" "$(per "${t[1]}" "$n")" "$(ratio "${t[0]}" "${t[1]}")"
    done
    ;;
  clean)
    echo "== Clean serial build, do-nothing compiler (ms)"
    printf '%8s %10s %10s %10s %10s %10s\n' sources trelk ninja-j1 make ratio-ninja ratio-make
    for n in 2000 8000; do
      dir=$(project "$n")
      mapfile -t t < <(measure "$dir" "$clean_prep" "$t_trelk" "ninja -j1" "make -j1 -s")
      printf '%8d %10s %10s %10s %10s %10s\n' "$n" "$(ms "${t[0]}")" "$(ms "${t[1]}")" "$(ms "${t[2]}")" \
        "$(ratio "${t[0]}" "${t[1]}")" "$(ratio "${t[0]}" "${t[2]}")"
    done
    ;;
  rebuild)
    echo "== One header used by 1% of the sources touched, rebuild, do-nothing compiler (ms)"
    printf '%8s %10s %10s %10s\n' sources trelk ninja-j1 ratio
    n=20000
    dir=$(project "$n")
    (cd "$dir" && PATH="$dir/bin:$PATH" && $t_trelk >/dev/null && ninja -j1 >/dev/null) ||
      { echo "batch-runs.sh: the first build of $dir failed" >&2; exit 1; }
    # A stamp a few seconds ahead: newer than every object, also in DOS's two-second steps.
    touch_prep='touch -d @$(( $(date +%s) + 4 )) inc/one.h'
    mapfile -t t < <(measure "$dir" "$touch_prep" "$t_trelk" "ninja -j1")
    printf '%8d %10s %10s %10s\n' "$n" "$(ms "${t[0]}")" "$(ms "${t[1]}")" "$(ratio "${t[0]}" "${t[1]}")"
    ;;
  parallel)
    echo "== Clean build, 2,000 sources, 20 ms compiler, 15 jobs (ms)"
    printf '%8s %14s %10s %10s %10s\n' sources trelk-jobs15 ninja-j15 make-j15 ratio-ninja
    n=2000
    dir=$(project "$n")
    export TKTOUCH_MS=20
    mapfile -t t < <(measure "$dir" "$clean_prep" "env TRELK_JOBS=15 $t_trelk" "ninja -j15" "make -j15 -s")
    unset TKTOUCH_MS
    printf '%8d %14s %10s %10s %10s\n' "$n" "$(ms "${t[0]}")" "$(ms "${t[1]}")" "$(ms "${t[2]}")" \
      "$(ratio "${t[0]}" "${t[1]}")"
    ;;
  *) echo "batch-runs.sh: unknown section $section" >&2; exit 1 ;;
  esac
done
