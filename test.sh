#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
#   ./test.sh          build and run the tests
#   ./test.sh --bench  also build and run the benchmarks
#   ./test.sh --fuzz SECONDS
#                      only: build the fuzzing harnesses with clang and run each that long
set -euo pipefail
cd "$(dirname "$0")"
ROOT="$(pwd)"

BENCH=0
FUZZ_SECONDS=0
while [ $# -gt 0 ]; do
  case "$1" in
    --bench) BENCH=1 ;;
    --fuzz)
      shift
      FUZZ_SECONDS="${1:-}"
      [[ "$FUZZ_SECONDS" =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 --fuzz SECONDS" >&2; exit 2; } ;;
    *) echo "usage: $0 [--bench] [--fuzz SECONDS]" >&2; exit 2 ;;
  esac
  shift
done

./scripts/deps.sh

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
  CXX="${FUZZ_CXX:-clang++}" cmake -S . -B "$FUZZ_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORV_BUILD_APP=ON -DORV_BUILD_FUZZ=ON
  cmake --build "$FUZZ_BUILD" -j "$JOBS" --target orv_fuzz
  rm -rf "$FUZZ_BUILD/fuzz-seeds"
  "$FUZZ_BUILD/fuzz/fuzz_make_seeds" "$FUZZ_BUILD/fuzz-seeds"
  status=0
  for h in "$FUZZ_BUILD"/fuzz/fuzz_*; do
    name="$(basename "$h")"
    [ -x "$h" ] && [ "$name" != fuzz_make_seeds ] || continue
    corpus="$FUZZ_BUILD/fuzz-corpus/$name" findings="$FUZZ_BUILD/fuzz-findings/$name"
    mkdir -p "$corpus" "$findings" "$FUZZ_BUILD/fuzz-seeds/$name"
    echo "== $name ($FUZZ_SECONDS s)"
    if "$h" -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=1024 -timeout=10 -print_final_stats=1 \
         -artifact_prefix="$findings/" "$corpus" "$FUZZ_BUILD/fuzz-seeds/$name" >"$findings.log" 2>&1; then
      grep -E "^stat::number_of_executed_runs|^Done" "$findings.log" || true
    else
      tail -n 40 "$findings.log"
      status=1
    fi
  done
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
