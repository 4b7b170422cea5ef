#!/usr/bin/env bash
# Every test of Kelvo: installs what is missing, builds a Debug build with
# AddressSanitizer and UndefinedBehaviorSanitizer, runs all tests offscreen.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ensure-packages.sh
ensure_packages

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELVO_SANITIZE=ON
cmake --build build-test

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build-test --output-on-failure -j 2
