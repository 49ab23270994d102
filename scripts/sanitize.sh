#!/usr/bin/env bash
# Builds everything with clang under AddressSanitizer and UndefinedBehaviorSanitizer (leaks
# checked) into build-asan/, the libFuzzer harnesses included, and runs the whole test suite
# there. Any sanitizer report fails the run. Extra arguments go to ctest; with
# SORANO_SANITIZE_BUILD_ONLY set it only builds.
set -euo pipefail
cd "$(dirname "$0")/.."
# fuzzer-no-link only adds the coverage the harnesses need; the tests run as usual with it.
# -O1 and line tables alone keep the build short and the reports readable; the benchmark
# programs, which no test runs, are left out.
flags="-O1 -gline-tables-only -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all"
flags+=" -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Sanitize \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DSORANO_BUILD_FUZZERS=ON -DSORANO_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan
[ -z "${SORANO_SANITIZE_BUILD_ONLY:-}" ] || exit 0
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# No leak is suppressed: Qt on the offscreen platform reports none of its own here.
ctest --test-dir build-asan --output-on-failure -j 2 --timeout 600 "$@"
