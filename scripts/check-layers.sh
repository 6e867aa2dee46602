#!/usr/bin/env bash
# Fails when a file includes a folder above its own layer.
#   vtlib: base -> recording -> dsp -> calibration -> engine -> results (each uses only those before it).
#   app:   a folder uses only folders of lower-numbered subsystems (the order in app/CMakeLists.txt);
#          windows may use all; anything else upward needs a line in scripts/layer-allow.txt.
# Usage: scripts/check-layers.sh [root]   (root defaults to the checkout)
set -euo pipefail
ROOT="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
ALLOW="$ROOT/scripts/layer-allow.txt"

VTLIB_ORDER="base recording dsp calibration engine results"
# The subsystem order is kept in one place: the folder list in app/CMakeLists.txt.
APP_ORDER="$(awk '/^set\(ORV_APP_FOLDERS/{on=1; sub(/^set\(ORV_APP_FOLDERS/, "")}
                  on{line=$0; sub(/\).*/, "", line); printf "%s ", line; if ($0 ~ /\)/) exit}' \
             "$ROOT/app/CMakeLists.txt")"
if [ -z "${APP_ORDER// /}" ]; then
  echo "check-layers: cannot read ORV_APP_FOLDERS from app/CMakeLists.txt" >&2
  exit 2
fi

# check <tree> <include prefix> <order> <top folder that may include all, or ->
check() {
  local tree="$1" prefix="$2" order="$3" top="$4"
  [ -d "$ROOT/$tree" ] || return 0
  (cd "$ROOT/$tree" && grep -rnE --include='*.h' --include='*.cpp' --include='*.hpp' \
      "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"${prefix}[A-Za-z0-9_]+/" . || true) |
  awk -v order="$order" -v prefix="$prefix" -v top="$top" -v tree="$tree" -v allowfile="$ALLOW" '
    BEGIN {
      n = split(order, o, " ")
      for (i = 1; i <= n; i++) rank[o[i]] = i
      # Allow-list lines: <file relative to app/> <include as written> <reason...>
      while (tree == "app" && (getline line < allowfile) > 0) {
        if (line ~ /^[[:space:]]*(#|$)/) continue
        split(line, f, /[[:space:]]+/)
        allowed[f[1] " " f[2]] = 1
      }
    }
    {
      split($0, parts, ":")
      file = substr(parts[1], 3)                      # drop "./"
      lineno = parts[2]
      from = file; sub(/\/.*/, "", from)
      if (!(from in rank) || from == top) next
      inc = $0; sub(/^[^"]*"/, "", inc); sub(/".*/, "", inc)
      to = substr(inc, length(prefix) + 1); sub(/\/.*/, "", to)
      if (!(to in rank) || rank[to] <= rank[from]) next
      if ((file " " inc) in allowed) next
      printf "%s/%s:%s: %s/ includes \"%s\", which is above it\n", tree, file, lineno, from, inc
      bad++
    }
    END { exit bad ? 1 : 0 }'
}

status=0
check vtlib "vtlib/" "$VTLIB_ORDER" - || status=1
check app "" "$APP_ORDER" windows || status=1

# Every allow-list line needs a reason.
if [ -f "$ALLOW" ]; then
  if awk '!/^[[:space:]]*(#|$)/ && NF < 3 { printf "scripts/layer-allow.txt:%d: a line needs a reason\n", NR; bad=1 }
          END { exit bad ? 1 : 0 }' "$ALLOW"; then :; else status=1; fi
fi

if [ $status -ne 0 ]; then
  echo "check-layers: includes point up the layers (see above)" >&2
fi
exit $status
