#!/usr/bin/env bash
# Refreshes screenshots/: every window of Kelvo on its simulated devices,
# offscreen, with a fresh demonstration (its settings in a temporary folder).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ensure-packages.sh
ensure_packages

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build-release --target kelvo

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
KELVO_HOME="$home" QT_QPA_PLATFORM=offscreen build-release/bin/kelvo --demo --screenshots screenshots 2>/dev/null
