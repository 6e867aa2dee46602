#!/usr/bin/env bash
# Times a cold ./test.sh the way CI meets it: a fresh clone in a temporary folder, no compiler
# cache, two cores (taskset, -j2). Prints the minutes, and the load average before and after:
# on a machine shared with other builds the figure comes out higher than on an idle one.
#   scripts/cold-build-time.sh [revision]      (default HEAD; only committed code is built)
#   COLD_CPUS=2,3 scripts/cold-build-time.sh   (other cores; default 0,1)
#   COLD_KEEP=1 ...                            (keep the temporary folder and its logs)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
REV="${1:-HEAD}"
CPUS="${COLD_CPUS:-0,1}"

TMP="$(mktemp -d "${TMPDIR:-/tmp}/orv-cold.XXXXXX")"
if [ "${COLD_KEEP:-0}" != 1 ]; then
  trap 'rm -rf "$TMP"' EXIT
fi

git clone -q --no-local "$ROOT" "$TMP/src"
git -C "$TMP/src" checkout -q "$REV"

load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "cold build of $(git -C "$TMP/src" rev-parse --short HEAD) on cores $CPUS, -j2, no ccache"
echo "load average before: $(load) (machine: $(nproc) cores)"

export CCACHE_DISABLE=1
start=$(date +%s)
status=0
( cd "$TMP/src" && JOBS=2 BUILD_DIR="$TMP/build" taskset -c "$CPUS" ./test.sh ) >"$TMP/test.log" 2>&1 || status=$?
end=$(date +%s)

echo "load average after:  $(load)"
tail -n 3 "$TMP/test.log"
awk -v s=$((end - start)) 'BEGIN { printf "cold ./test.sh: %.1f minutes\n", s / 60 }'
if [ $status -ne 0 ]; then
  echo "test.sh failed (status $status); log: $TMP/test.log" >&2
  trap - EXIT
fi
exit $status
