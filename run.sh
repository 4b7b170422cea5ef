#!/usr/bin/env bash
# Kelvo on its built-in simulated devices: installs what is missing, makes a
# Release build and starts it with --demo.
# Without a display it runs offscreen and saves a picture of the main window.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ensure-packages.sh
ensure_packages

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build-release --target kelvo kelvo-cli

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display available: running Kelvo offscreen and saving its main window to screenshots/main-window.png"
  QT_QPA_PLATFORM=offscreen exec build-release/bin/kelvo --demo --screenshot screenshots/main-window.png "$@"
fi
exec build-release/bin/kelvo --demo "$@"
