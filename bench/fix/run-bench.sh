#!/usr/bin/env bash
# The time of saving a corrected copy of a made-up book of 100,000 records (or RECORDS), which
# sorano-make-book writes from the build's KEN_ALL.CSV; then sorano-check --fix end to end on it.
#
#   bench/fix/run-bench.sh [BUILD_DIR] [RECORDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
records="${2:-100000}"
bench="$build/bench/fix/sorano-fix-bench"
make_book="$build/bench/check/sorano-make-book"
check="$build/sorano/sorano-check"
data="$build/sorano/data"
[ -x "$bench" ] && [ -x "$make_book" ] && [ -x "$check" ] || { echo "build first: cmake --build $build" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$make_book" "$data/KEN_ALL.CSV" "$records" > "$work/book.csv"
"$bench" "$work/book.csv" 2 5

start=$(date +%s%N)
"$check" --name 1 --postal 2 --address 3 --address2 4 --header --match all --data "$data" \
  --fix "$work/fixed.csv" "$work/book.csv"
end=$(date +%s%N)
printf 'sorano-check --fix end to end: %d ms\n' $(((end - start) / 1000000))
