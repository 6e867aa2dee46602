#!/usr/bin/env bash
# The demo tool is built in run.sh's build folder, configured exactly as run.sh configures it, so a
# first start compiles the application once: the folder offers the tool as a target of its own and
# leaves it out of run.sh's build of everything.
#   demo_builds_in_release_folder.sh <source folder>
set -euo pipefail
SRC="$1"
fail() { echo "FAIL: $*" >&2; exit 1; }

configure_of() { grep -E '^(BUILD=|cmake -S )' "$1" | sed -e 's| *>/dev/null$||'; }
[ "$(configure_of "$SRC/run.sh")" = "$(configure_of "$SRC/scripts/demo-project.sh")" ] ||
  fail "run.sh and demo-project.sh configure different build folders:
$(configure_of "$SRC/run.sh")
---
$(configure_of "$SRC/scripts/demo-project.sh")"
grep -q -- '--target orvanta_demo' "$SRC/scripts/demo-project.sh" || fail "demo-project.sh builds more than the demo tool"

TMP="$(mktemp -d "${TMPDIR:-/tmp}/orv-demo-build.XXXXXX")"
trap 'rm -rf "$TMP"' EXIT
args="$(grep -E '^cmake -S ' "$SRC/run.sh" | sed -e 's/^cmake -S \. -B "\$BUILD" //')"
# shellcheck disable=SC2086
cmake -S "$SRC" -B "$TMP" $args >/dev/null
# Read whole before searching: grep -q stops at the first match, and with pipefail ninja's broken
# pipe would fail the check.
targets="$(ninja -C "$TMP" -t targets all)"
everything="$(ninja -C "$TMP" -t query all)"
grep -q '^orvanta_demo:' <<<"$targets" || fail "the release folder has no orvanta_demo target"
grep -q 'orvanta_demo' <<<"$everything" && fail "orvanta_demo is part of run.sh's build of everything"
grep -q 'test_app_' <<<"$everything" && fail "the release folder builds tests"
echo "ok"
