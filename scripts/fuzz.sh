#!/usr/bin/env bash
# Fuzzes every reader with libFuzzer: builds the harnesses of tests/fuzz with
# clang, AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/, then
# runs each for SECONDS (default 60) and prints, per harness, executions per
# second, executions and coverage.
#
#   scripts/fuzz.sh [SECONDS] [HARNESS...]     e.g. scripts/fuzz.sh 20 ardax json
#
# Inputs that found new paths collect in build-fuzz/corpus/NAME (kept between
# runs); a crash, a sanitizer report, a broken promise of the harness, an
# input that runs over 10 s or allocates over 512 MB is written to
# build-fuzz/crashes/ and the script ends with status 1. Fix the reader, then
# keep the input: copy it into tests/fuzz/corpus/NAME/ so ./test.sh runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "usage: scripts/fuzz.sh [SECONDS] [HARNESS...]" >&2; exit 2; }

source scripts/ensure-packages.sh
# libFuzzer comes with the compiler's runtime package, which apt leaves out
# when recommends are off.
KELVO_PACKAGES+=(clang libclang-rt-14-dev)
ensure_packages

build=build-fuzz
flags="-O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELVO_FUZZ=ON -DKELVO_SANITIZE=OFF \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" --target fuzzers

export QT_QPA_PLATFORM=offscreen
# Without stacks of every allocation the readers run twice as fast; for the
# whole report of a crash run its input again with malloc_context_size=30:
#   ASAN_OPTIONS=malloc_context_size=30 build-fuzz/fuzz/fuzz_NAME FILE
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:malloc_context_size=0"
# A named zone: with TZ unset the C library looks at /etc/localtime at every local time.
export TZ="${TZ:-:/etc/localtime}"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for f in "$build"/fuzz/fuzz_*; do harnesses+=("$(basename "${f#"$build"/fuzz/fuzz_}")"); done
fi

mkdir -p "$build/crashes" "$build/logs"
failed=()
printf '%-14s %10s %12s %8s %8s %8s  %s\n' harness "exec/s" executions cov ft corpus result
for name in "${harnesses[@]}"; do
  bin="$build/fuzz/fuzz_$name"
  [ -x "$bin" ] || { echo "no harness $name" >&2; exit 2; }
  mkdir -p "$build/corpus/$name"
  log="$build/logs/$name.log"
  result=ok
  "$bin" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 \
         -artifact_prefix="$build/crashes/$name-" "$build/corpus/$name" "tests/fuzz/corpus/$name" >"$log" 2>&1 \
    || { result="FAILED (see $log)"; failed+=("$name"); }
  stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -1; }
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corpus=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
  printf '%-14s %10s %12s %8s %8s %8s  %s\n' "$name" "$(stat average_exec_per_sec)" "$(stat number_of_executed_units)" \
         "${cov:--}" "${ft:--}" "${corpus:--}" "$result"
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "Failed: ${failed[*]}; the inputs are in $build/crashes/" >&2
  exit 1
fi
