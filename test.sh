#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
#   ./test.sh          build and run the tests
#   ./test.sh --bench  also build and run the benchmarks
#   ./test.sh --fuzz SECONDS
#                      only: build the fuzzing harnesses with clang and run each that long
#   ./test.sh --sanitize
#                      only: build the application and its tests with clang under AddressSanitizer
#                      and UndefinedBehaviorSanitizer (build-sanitize/) and run every test; any
#                      sanitizer report fails the run
set -euo pipefail
cd "$(dirname "$0")"
ROOT="$(pwd)"

BENCH=0
FUZZ_SECONDS=0
SANITIZE=0
while [ $# -gt 0 ]; do
  case "$1" in
    --bench) BENCH=1 ;;
    --fuzz)
      shift
      FUZZ_SECONDS="${1:-}"
      [[ "$FUZZ_SECONDS" =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 --fuzz SECONDS" >&2; exit 2; } ;;
    --sanitize) SANITIZE=1 ;;
    *) echo "usage: $0 [--bench] [--fuzz SECONDS] [--sanitize]" >&2; exit 2 ;;
  esac
  shift
done

if [ "$SANITIZE" -eq 1 ]; then
  ./scripts/deps.sh --clang
else
  ./scripts/deps.sh
fi

# Includes must point down the layers (vtlib folders, app subsystems); cheap, so it runs first.
./scripts/check-layers.sh

export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
BUILD="${BUILD_DIR:-$ROOT/build}"
JOBS="${JOBS:-$(nproc)}"

if [ "$FUZZ_SECONDS" -gt 0 ]; then
  # Coverage-guided fuzzing of every reader of outside files, the library's and the
  # application's (whose harnesses link its libraries but open no window); not part of the
  # default run (which keeps running the damaged-file corpus of the tests). Findings are left
  # in fuzz-findings/<harness>/ to become fixtures of that corpus.
  FUZZ_BUILD="${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
  # The seed writer and the harnesses run under the sanitizers too: the same third-party leaks apply.
  export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan-suppressions.txt:print_suppressions=0"
  # Qt's libraries keep no frame pointers: only the full unwinder sees which of them allocated.
  export ASAN_OPTIONS="fast_unwind_on_malloc=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
  CXX="${FUZZ_CXX:-clang++}" cmake -S . -B "$FUZZ_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORV_BUILD_APP=ON -DORV_BUILD_FUZZ=ON
  cmake --build "$FUZZ_BUILD" -j "$JOBS" --target orv_fuzz
  rm -rf "$FUZZ_BUILD/fuzz-seeds"
  "$FUZZ_BUILD/fuzz/fuzz_make_seeds" "$FUZZ_BUILD/fuzz-seeds"
  # One harness per job slot, each for the whole time: the run takes SECONDS times the number of
  # harnesses divided by the jobs.
  fuzz_one() {
    local h="$1" name corpus findings
    name="$(basename "$h")"
    corpus="$FUZZ_BUILD/fuzz-corpus/$name" findings="$FUZZ_BUILD/fuzz-findings/$name"
    mkdir -p "$corpus" "$findings" "$FUZZ_BUILD/fuzz-seeds/$name"
    if "$h" -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=1024 -timeout=10 -print_final_stats=1 \
         -artifact_prefix="$findings/" "$corpus" "$FUZZ_BUILD/fuzz-seeds/$name" >"$findings.log" 2>&1; then
      echo "== $name ($FUZZ_SECONDS s): $(grep -E "^stat::number_of_executed_runs" "$findings.log" || echo done)"
    else
      echo "== $name FAILED"
      tail -n 40 "$findings.log"
      return 1
    fi
  }
  export -f fuzz_one
  export FUZZ_BUILD FUZZ_SECONDS
  status=0
  for h in "$FUZZ_BUILD"/fuzz/fuzz_*; do
    [ -x "$h" ] && [ "$(basename "$h")" != fuzz_make_seeds ] && echo "$h"
  done | xargs -P "$JOBS" -I{} bash -c 'fuzz_one "$1"' _ {} || status=1
  exit $status
fi

if [ "$SANITIZE" -eq 1 ]; then
  # Slow (a second full build, tests several times slower), so not part of the default run.
  SAN_BUILD="${SANITIZE_BUILD_DIR:-$ROOT/build-sanitize}"
  REPORTS="$SAN_BUILD/sanitizer-reports"
  rm -rf "$REPORTS"
  mkdir -p "$REPORTS"
  # Every report also goes to a file, so one from a child process or a test that swallows
  # its output still fails the run. The build runs test programs too (test discovery).
  export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:log_path=$REPORTS/asan"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$REPORTS/ubsan"
  export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan-suppressions.txt:print_suppressions=0"
  CXX="${SANITIZE_CXX:-clang++}" cmake -S . -B "$SAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORV_SANITIZE=address,undefined -DORV_BUILD_BENCH=OFF
  status=0
  cmake --build "$SAN_BUILD" -j "$JOBS" || status=$?
  if [ "$status" -eq 0 ]; then
    export QT_QPA_PLATFORM=offscreen
    (cd "$SAN_BUILD" && ctest --output-on-failure -j "$JOBS" --timeout 1800) || status=$?
  fi
  if [ -n "$(ls -A "$REPORTS")" ]; then
    for r in "$REPORTS"/*; do
      echo "== sanitizer report $(basename "$r")"
      cat "$r"
    done
    status=1
  fi
  exit $status
fi

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_BUILD_BENCH=ON
cmake --build "$BUILD" -j "$JOBS"

export QT_QPA_PLATFORM=offscreen
status=0
(cd "$BUILD" && ctest --output-on-failure -j "$JOBS" --timeout 600) || status=$?

if [ "$BENCH" -eq 1 ]; then
  for b in "$BUILD"/bench/bench_*; do
    [ -f "$b" ] && [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" || status=1
  done
fi
exit $status
