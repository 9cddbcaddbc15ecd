#!/usr/bin/env bash
# Builds TRELK and TRELKCON and runs every test.
#   tools/test.sh             Release build in build/
#   tools/test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
#   tools/test.sh --tsan      ThreadSanitizer build in build-tsan/, the threaded tests only
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

# The tests that run threads: the task pools, the stamps taken ahead (the
# planner's hand-over and the host's pool behind it), the host's directory
# watches and revalidation, the parallel compile steps in the interpreter and
# in whole runs of the built programs, and the contract, which takes stamps
# ahead on the host.
tsan_filter='TaskPool.*:StampPrefetch.*:HostPathsPrefetch.*:HostPathsWatch.*:HostPathsRevalidate.*'
tsan_filter+=':ParallelSteps.*:ParallelRun.*:*PlatformContract.*'

case "${1:-}" in
  --sanitize)
    dir=build-asan
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DTRELK_SANITIZE=ON
    ;;
  --tsan)
    dir=build-tsan
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELK_TSAN=ON
    ;;
  *)
    dir=build
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release
    ;;
esac
cmake --build "$dir" -j"$(nproc)"
if [ "${1:-}" = --tsan ]; then
  # A report fails the run (exit code 66), in the test program and in the
  # programs it starts alike.
  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
  (cd "$dir" && ./trelk_tests --gtest_filter="$tsan_filter" --gtest_brief=1)
else
  ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
fi
