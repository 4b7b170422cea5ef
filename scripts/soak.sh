#!/usr/bin/env bash
# The soak: the main window on the demonstration project and the simulated
# devices, offscreen, for MINUTES (default 10): the controller marked,
# visualisation of 50 variables, two graphs writing archives, the monitor on
# and bit errors at 1e-3 per bit on the simulated line. Built without the
# sanitizers (they would hide the program's own memory) in build-soak/.
# Prints each minute and at the end: the watch passes done, the errors the
# program counted, the answers the line spoilt and what caught each, the
# wrong answers accepted, and the process's memory.
#
#   scripts/soak.sh [MINUTES] [BIT_ERROR_RATE] [--monitor-off]
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-10}
rate=${2:-1e-3}
[[ "$minutes" =~ ^[0-9]+([.][0-9]+)?$ ]] || { echo "usage: scripts/soak.sh [MINUTES] [BIT_ERROR_RATE] [--monitor-off]" >&2; exit 2; }

source scripts/ensure-packages.sh
ensure_packages

build=build-soak
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVO_SANITIZE=OFF >/dev/null
cmake --build "$build" --target soak

export QT_QPA_PLATFORM=offscreen
exec "$build/bench/soak" "$minutes" "$rate" "${@:3}"
