#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs each for a bounded time from its
# corpus (fuzz/corpus/<target>, copied: the committed inputs stay as they are).
# A crash or a broken invariant fails, with the reproducer printed.
#   fuzz/run.sh [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
tools/install-deps.sh --fuzz
dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O1 \
  -DTRELK_SANITIZE=ON -DTRELK_FUZZ=ON >/dev/null
cmake --build "$dir" -j"$(nproc)" --target fuzz_run fuzz_batch fuzz_converter
status=0
for target in run batch converter; do
  work=$(mktemp -d)
  mkdir "$work/corpus"
  cp fuzz/corpus/"$target"/* "$work/corpus/"
  echo "--- fuzz_$target: ${seconds}s"
  if ! (cd "$work" && TMPDIR="$work" "$OLDPWD/$dir/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
          -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" >log 2>&1); then
    status=1
    echo "fuzz_$target FAILED; the end of its log:"
    tail -n 80 "$work/log"
    for reproducer in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
      [ -e "$reproducer" ] || continue
      echo "reproducer $(basename "$reproducer") (run: $dir/fuzz_$target FILE), base64:"
      base64 -w 0 "$reproducer"
      echo
      od -c "$reproducer" | head -n 40
    done
  else
    grep -E "^(Done|stat::number_of_executed_units)" "$work/log" || true
  fi
  rm -rf "$work"
done
exit $status
