#!/usr/bin/env bash
# Writes a demo folder for a first start: synthetic receiver recordings of every kind with their
# calibration files ("receiver-data") and an empty project listed by Manage ("project").
#
#   scripts/demo-project.sh [folder]      (default: "$HOME/Orvanta Demo")
#
# Builds the small demo tool in run.sh's build folder (build-release), from the same synthetic
# writers the tests use, on the application run.sh has built there.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
FOLDER="${1:-$HOME/Orvanta Demo}"
if [ -e "$FOLDER/receiver-data" ] || [ -e "$FOLDER/project" ]; then
  echo "demo-project: \"$FOLDER\" already holds a demo; name a new folder." >&2
  exit 1
fi
./scripts/deps.sh
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
BUILD="$ROOT/build-release"
# The same configuration as run.sh's, so neither build undoes the other's.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target orvanta_demo
"$BUILD/tests/tools/orvanta_demo" "$FOLDER"
cat <<TEXT

Next: start ./run.sh, choose Manage and open the project "project" ($FOLDER/project).
File > Import Recordings: open $FOLDER/receiver-data and select every folder inside it
(the seven recordings and "calibration"). Then select MT01 in the library, press Process
and choose RR01 as the remote station on the wizard's reference page.
TEXT
