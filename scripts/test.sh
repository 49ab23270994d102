#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (windows on the offscreen platform);
# then the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer with leaks
# checked (scripts/sanitize.sh, in build-asan/), and each fuzz harness for 10 seconds
# (scripts/fuzz.sh). Any failure, sanitizer report or fuzz finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --sanitizers
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j 2 --timeout 300
scripts/sanitize.sh
scripts/fuzz.sh 10
