#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
#   ./test.sh          build and run the tests
#   ./test.sh --bench  also build and run the benchmarks
set -euo pipefail
cd "$(dirname "$0")"
ROOT="$(pwd)"

BENCH=0
for a in "$@"; do
  case "$a" in
    --bench) BENCH=1 ;;
    *) echo "usage: $0 [--bench]" >&2; exit 2 ;;
  esac
done

./scripts/deps.sh

# Includes must point down the layers (vtlib folders, app subsystems); cheap, so it runs first.
./scripts/check-layers.sh

export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
BUILD="${BUILD_DIR:-$ROOT/build}"
JOBS="${JOBS:-$(nproc)}"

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
