#!/usr/bin/env bash
# The one list of Debian packages Orvanta needs to build, test and run.
# Installs only what is missing; apt-get update runs only when something must be installed.
#   scripts/deps.sh           what the build, the tests and the program need
#   scripts/deps.sh --clang   also clang, for the sanitizer build
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qtbase5-dev libqt5svg5-dev qtpositioning5-dev libqcustomplot-dev
  libproj-dev proj-data libssl-dev libeigen3-dev nlohmann-json3-dev tzdata
  libmosquitto-dev mosquitto
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev
  poppler-utils fonts-dejavu-core
  xvfb xauth
  iproute2
  # the live tests make their own CA and broker certificates with the openssl command
  openssl
)
if [ "${1:-}" = "--clang" ]; then
  PACKAGES+=(clang)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg -s "$p" >/dev/null 2>&1; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
  else
    echo "deps: missing packages (${missing[*]}) and not root, and sudo is not available." >&2
    echo "deps: install them by hand: apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi

export DEBIAN_FRONTEND=noninteractive
if ! $SUDO apt-get update -qq; then
  echo "deps: apt-get update failed; cannot install ${missing[*]}" >&2
  exit 1
fi
if ! $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
  echo "deps: apt-get install failed for: ${missing[*]}" >&2
  exit 1
fi
