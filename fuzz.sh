#!/usr/bin/env bash
# Fuzzes everything that reads state from outside (JSON, programs and banks,
# the host's stored state, bank files) with libFuzzer under AddressSanitizer
# and UndefinedBehaviorSanitizer, each harness for SECONDS (default 60), one
# after another. The committed corpus seeds a work copy, so the corpus in the
# repository is not flooded. A finding is copied to
# tests/fuzz/regressions/<harness>/, which the tests replay; the script then
# exits non-zero.
#
# Usage: ./fuzz.sh [SECONDS] [HARNESS...]
set -euo pipefail
cd "$(dirname "$0")"

SECONDS_PER_HARNESS=${1:-60}
shift || true
HARNESSES=("$@")
if [ ${#HARNESSES[@]} -eq 0 ]; then
  HARNESSES=(json programs state bank_file)
fi
case "$SECONDS_PER_HARNESS" in
  ''|*[!0-9]*) echo "usage: $0 [SECONDS] [HARNESS...]" >&2; exit 2 ;;
esac

./scripts/install-deps.sh

BUILD_DIR=${TARVEX_FUZZ_BUILD_DIR:-build/fuzz}
JOBS=${JOBS:-$(nproc)}

cmake -S . -B "$BUILD_DIR" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEX_FUZZ=ON -DTARVEX_SANITIZE=OFF \
  -DTARVEX_TESTS=OFF -DTARVEX_BENCHMARKS=OFF >/dev/null
targets=()
for h in "${HARNESSES[@]}"; do
  targets+=("tarvex_fuzz_$h")
done
cmake --build "$BUILD_DIR" -j "$JOBS" --target "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
# The bank-file harness writes a file for every input: in memory it runs
# several times faster. Each run gets its own folder, removed afterwards,
# since libFuzzer may end a run without the harness's own clean-up.
temp_base=${TMPDIR:-/tmp}
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  temp_base=/dev/shm
fi
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

findings=0
summary=()
for h in "${HARNESSES[@]}"; do
  work="$BUILD_DIR/fuzz-work/$h"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  for seeds in "tests/fuzz/corpus/$h" "tests/fuzz/regressions/$h"; do
    if [ -d "$seeds" ]; then
      find "$seeds" -maxdepth 1 -type f ! -name '.*' -exec cp {} "$work/corpus/" \;
    fi
  done
  # Banks of several programs run to a few kilobytes; JSON needs less.
  max_len=8192
  [ "$h" = json ] && max_len=4096

  echo "== $h: fuzzing for ${SECONDS_PER_HARNESS}s"
  start=$(date +%s)
  rc=0
  run_temp=$(mktemp -d "$temp_base/tarvex-fuzz-run.XXXXXX")
  TMPDIR="$run_temp" "$BUILD_DIR/tests/fuzz/tarvex_fuzz_$h" "$work/corpus" \
    -max_total_time="$SECONDS_PER_HARNESS" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/artifacts/" -print_final_stats=1 >"$work/log" 2>&1 || rc=$?
  rm -rf "$run_temp"
  took=$(( $(date +%s) - start ))
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
  execs=${execs:-?}

  artifacts=$(find "$work/artifacts" -maxdepth 1 -type f | sort)
  if [ "$rc" -ne 0 ] || [ -n "$artifacts" ]; then
    findings=$((findings + 1))
    mkdir -p "tests/fuzz/regressions/$h"
    for a in $artifacts; do
      cp "$a" "tests/fuzz/regressions/$h/"
    done
    grep -m 1 -E 'ERROR|fuzz property violated|runtime error' "$work/log" || true
    summary+=("$h: FINDING after $execs executions in ${took}s (exit $rc); inputs copied to tests/fuzz/regressions/$h/, log $work/log")
  else
    summary+=("$h: $execs executions in ${took}s, no finding")
  fi
done

echo
echo "Fuzzing summary:"
for line in "${summary[@]}"; do
  echo "  $line"
done
[ "$findings" -eq 0 ]
