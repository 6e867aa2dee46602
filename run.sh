#!/usr/bin/env bash
# Installs what is missing, builds a Release and starts Orvanta.
set -euo pipefail
cd "$(dirname "$0")"
ROOT="$(pwd)"
./scripts/deps.sh
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
BUILD="$ROOT/build-release"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_BUILD_TESTS=OFF
cmake --build "$BUILD" -j "$(nproc)"
if [ ! -x "$BUILD/app/orvanta" ]; then
  echo "run: the application orvanta is not built yet." >&2
  exit 1
fi
exec "$BUILD/app/orvanta" "$@"
