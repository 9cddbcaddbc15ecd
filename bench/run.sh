#!/usr/bin/env bash
# Every benchmark figure, as ratios against ninja and GNU make, on projects
# from bench/gen-project.sh: one hyperfine run per size holds all the tools.
#   bench/run.sh [--cpus LIST] [section...]
# sections: plan (the no-op plan and the one-header plan at 2,000, 20,000 and
# 100,000 sources) and batch (bench/batch-runs.sh: per-compile overhead, clean
# builds serial and parallel, one-header rebuild); default both.
# The plan tables show the floor beside TRELK: bench/stat-floor.c, a program
# that only stats the files the plan stamps, on as many threads as TRELK
# uses, in the same hyperfine run.
# --cpus LIST runs every command under "taskset -c LIST" (e.g. 0,1: two cores).
# Needs build/trelk (Release; TRELK names another), hyperfine, ninja, make and cc. BENCH_RUNS sets
# the runs per command (default 10 here), BENCH_PLAN_SIZES the plan sizes.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
trelk=${TRELK:-$top/build/trelk}
cpus=""
if [ "${1:-}" = "--cpus" ]; then
  cpus=$2
  shift 2
fi
sections=${*:-plan batch}
runs=${BENCH_RUNS:-10}
sizes=${BENCH_PLAN_SIZES:-"2000 20000 100000"}
[ -x "$trelk" ] || { echo "run.sh: build TRELK first (build/trelk)" >&2; exit 1; }
for tool in hyperfine ninja make cc; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is needed" >&2; exit 1; }
done
pin=""
[ -n "$cpus" ] && pin="taskset -c $cpus "
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
ms() { awk -v a="$1" 'BEGIN { printf "%.0f", a * 1000 }'; }

# One hyperfine run in a project; prints each command's mean in seconds, in order.
measure() {  # dir command...
  local dir=$1; shift
  (cd "$dir" && PATH="$dir/bin:$PATH" hyperfine -N --style none --warmup 2 --runs "$runs" \
    --export-csv "$work/out.csv" "$@" >/dev/null 2>&1)
  # The mean, counted from the end: a command may hold commas (taskset -c 0,1).
  awk -F, 'NR > 1 { print $(NF - 6) }' "$work/out.csv"
}

# A project of N sources, built: ninja's objects by ninja (which keeps its
# log), TRELK's written in bulk after the sources, so that every plan is a
# no-op; make checks ninja's objects.
built_project() {
  local n=$1 dir="$work/p$1"
  "$top/bench/gen-project.sh" "$dir" "$n" >/dev/null
  (cd "$dir" && PATH="$dir/bin:$PATH" ninja -j6 >/dev/null)
  awk -v n="$n" -v dir="$dir" 'BEGIN { for (i = 0; i < n; i++) { f = dir "/obj/S" i ".OBJ"; printf "" > f; close(f) } }'
  echo "$dir"
}

plan() {
  [ -n "$cpus" ] && echo "(every command under taskset -c $cpus)"
  cc -O2 -pthread -o "$work/stat-floor" "$top/bench/stat-floor.c"
  local floor="$work/stat-floor"
  echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "== No-op plan: nothing out of date, nothing run (ms; ratio < 1: TRELK faster; floor: the stats alone)"
  printf '%8s %8s %8s %8s %8s %12s %12s %12s\n' sources trelk ninja make floor trelk/ninja trelk/make floor/ninja
  local results=()
  for n in $sizes; do
    dir=$(built_project "$n")
    mapfile -t t < <(measure "$dir" "${pin}$trelk /K-" "${pin}ninja" "${pin}make -rs" "${pin}$floor $n")
    printf '%8d %8s %8s %8s %8s %12s %12s %12s\n' "$n" "$(ms "${t[0]}")" "$(ms "${t[1]}")" "$(ms "${t[2]}")" \
      "$(ms "${t[3]}")" "$(ratio "${t[0]}" "${t[1]}")" "$(ratio "${t[0]}" "${t[2]}")" "$(ratio "${t[3]}" "${t[1]}")"
    # One header used by 1% of the sources, newer than every object. TRELK's
    # -n is --dry-run: the plan made and the batch file printed, nothing run,
    # as ninja -n and make -n print; "batch": the batch file instead handed to
    # a command interpreter that runs nothing (/bin/true), the error marker
    # watched as in a run.
    touch -d "@$(($(date +%s) + 4))" "$dir/inc/one.h"
    mapfile -t u < <(measure "$dir" "${pin}$trelk --dry-run /K-" "${pin}env COMSPEC=/bin/true $trelk /K-" \
      "${pin}ninja -n" "${pin}make -rns")
    results+=("$(printf '%8d %8s %8s %8s %8s %12s %12s %12s' "$n" "$(ms "${u[0]}")" "$(ms "${u[1]}")" "$(ms "${u[2]}")" \
      "$(ms "${u[3]}")" "$(ratio "${u[0]}" "${u[2]}")" "$(ratio "${u[0]}" "${u[3]}")" "$(ratio "${u[1]}" "${u[2]}")")")
    rm -rf "$dir"
  done
  echo "== One-header plan: 1% of the sources out of date, until the plan is printed or handed over (ms)"
  printf '%8s %8s %8s %8s %8s %12s %12s %12s\n' sources trelk-n batch ninja-n make-n trelk/ninja trelk/make batch/ninja
  printf '%s\n' "${results[@]}"
  echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
}

for section in $sections; do
  case $section in
    plan) plan ;;
    batch)
      if [ -n "$cpus" ]; then
        taskset -c "$cpus" "$top/bench/batch-runs.sh"
      else
        "$top/bench/batch-runs.sh"
      fi
      ;;
    *) echo "run.sh: unknown section $section" >&2; exit 1 ;;
  esac
done
