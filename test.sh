#!/usr/bin/env bash
# Installs what is missing, builds every test with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs them through CTest.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

BUILD_DIR=${TARVEX_TEST_BUILD_DIR:-build/asan}
JOBS=${JOBS:-$(nproc)}

# The benchmarks are built by ./run.sh's release configuration, where their
# figures mean something; this one builds what the tests run.
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEX_SANITIZE=ON -DTARVEX_BENCHMARKS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# For the programs the tests start (tarvex, tarvex-render), which have no
# suppressions of their own compiled in.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan-suppressions.txt:print_suppressions=0}
# The races and the live runs at their quick length; TARVEX_TEST_LENGTH=full
# runs them as long as they run outside this script.
export TARVEX_TEST_LENGTH=${TARVEX_TEST_LENGTH:-quick}
# The ThreadSanitizer build of the product's libraries and the race tests is
# built beside the tests, at the lowest priority: while the tests run, one
# core is idle about half the time (JACK servers one at a time, X servers
# starting), and the tests barely notice a build that only takes what they
# leave.
TSAN_BUILD_DIR=${TARVEX_TSAN_BUILD_DIR:-build/tsan}
mkdir -p "$TSAN_BUILD_DIR"
TSAN_LOG="$TSAN_BUILD_DIR/build.log"
setsid nice -n 19 bash -c '
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEX_TSAN=ON -DTARVEX_BENCHMARKS=OFF &&
  cmake --build "$1" --target tarvex_tsan_tests tarvex_tsan_host_tests -j "$2"' tsan-build "$TSAN_BUILD_DIR" "$JOBS" \
  >"$TSAN_LOG" 2>&1 &
TSAN_BUILD=$!
trap 'kill -- -$TSAN_BUILD 2>/dev/null || true' EXIT

ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS"

# The thread-race tests; any report fails the run.
if ! wait "$TSAN_BUILD"; then
  cat "$TSAN_LOG"
  echo "test.sh: the ThreadSanitizer build failed (above)" >&2
  exit 1
fi
trap - EXIT
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
"$TSAN_BUILD_DIR/tests/tsan/tarvex_tsan_tests"
"$TSAN_BUILD_DIR/tests/tsan/tarvex_tsan_host_tests"
