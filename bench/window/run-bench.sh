#!/usr/bin/env bash
# Times the desktop program's main job against sorano-check on the same made-up book, built from
# Japan Post's real KEN_ALL.CSV in a temporary folder (removed afterwards).
#
#   bench/window/run-bench.sh [BUILD_DIR] [RECORDS]
# The zip is read from $SORANO_KEN_ALL_ZIP, else ../shared/data/ken_all.zip beside the checkout.
# Prints sorano-check's best wall time of five runs on the book, then the window's figures
# (sorano-window-bench): load and list after the path is typed, Continue until the result
# window is shown, and the window program's peak memory.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
records="${2:-100000}"
zip="${SORANO_KEN_ALL_ZIP:-$root/../shared/data/ken_all.zip}"
check="$build/sorano/sorano-check"
make_book="$build/bench/check/sorano-make-book"
window="$build/bench/window/sorano-window-bench"
[ -f "$zip" ] || { echo "no KEN_ALL zip at $zip" >&2; exit 1; }
for p in "$check" "$make_book" "$window"; do
  [ -x "$p" ] || { echo "build first: cmake --build $build" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/data"
# The zip holds one CSV, written under the name the program reads.
unzip -p "$zip" > "$work/data/KEN_ALL.CSV"
"$make_book" "$work/data/KEN_ALL.CSV" "$records" > "$work/book.csv"

best=""
for _ in 1 2 3 4 5; do
  start=$(date +%s%N)
  if ! "$check" --name 1 --postal 2 --address 3 --address2 4 --header --data "$work/data" \
    --quiet "$work/book.csv" > /dev/null; then
    best=FAILED
    break
  fi
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  [ -z "$best" ] || [ "$ms" -lt "$best" ] && best=$ms
done
echo "sorano-check, $records records (setting file read as the window does): best $best ms"
[ "$best" != FAILED ] || exit 1
"$window" "$work" "$work/book.csv" 5
