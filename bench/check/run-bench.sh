#!/usr/bin/env bash
# Times sorano-check against Japan Post's real KEN_ALL.CSV on made-up books of 0 to 1,000,000
# records (written by sorano-make-book into a temporary folder, removed afterwards).
#
#   bench/check/run-bench.sh [BUILD_DIR] [RECORD_COUNTS...]
# The zip is read from $SORANO_KEN_ALL_ZIP, else ../shared/data/ken_all.zip beside the checkout.
# $SORANO_CHECK_EXTRA holds more options for every run (e.g. "--explain"); JIGYOSYO.CSV is unpacked
# beside KEN_ALL.CSV from $SORANO_JIGYOSYO_ZIP, else ../shared/data/jigyosyo.zip, when it exists.
# Prints, per book: the best wall time of several runs, the time per record above the empty
# book's (the database build and start-up), and the peak memory; then the phases of the
# 100,000-record run, each timed on its own.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(0 1000 10000 100000 1000000)
zip="${SORANO_KEN_ALL_ZIP:-$root/../shared/data/ken_all.zip}"
jigyosyo="${SORANO_JIGYOSYO_ZIP:-$root/../shared/data/jigyosyo.zip}"
read -r -a extra <<< "${SORANO_CHECK_EXTRA:-}"
check="$build/sorano/sorano-check"
make_book="$build/bench/check/sorano-make-book"
[ -f "$zip" ] || { echo "no KEN_ALL zip at $zip" >&2; exit 1; }
[ -x "$check" ] && [ -x "$make_book" ] || { echo "build first: cmake --build $build" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/data"
# Each zip holds one CSV, written under the name the program reads.
unzip -p "$zip" > "$work/data/KEN_ALL.CSV"
[ ! -f "$jigyosyo" ] || unzip -p "$jigyosyo" > "$work/data/JIGYOSYO.CSV"

run_once() {  # prints "milliseconds kilobytes", or "failed 0" when the check failed
  local start end
  start=$(date +%s%N)
  if ! /usr/bin/time -f %M -o "$work/mem" "$check" --name 1 --postal 2 --address 3 --address2 4 \
    --header --match all --data "$work/data" --quiet ${extra[@]+"${extra[@]}"} "$1" > /dev/null; then
    echo "failed 0"
    return
  fi
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 )) $(tail -1 "$work/mem")"
}

printf '%10s %10s %14s %10s\n' records best_ms us_per_record peak_MB
base=""
for n in "${counts[@]}"; do
  "$make_book" "$work/data/KEN_ALL.CSV" "$n" > "$work/book.csv"
  runs=7; [ "$n" -ge 1000000 ] && runs=3
  best=""; peak=0
  for _ in $(seq "$runs"); do
    read -r ms kb < <(run_once "$work/book.csv")
    if [ "$ms" = failed ]; then best=FAILED; break; fi
    { [ -z "$best" ] || [ "$ms" -lt "$best" ]; } && best=$ms
    [ "$kb" -gt "$peak" ] && peak=$kb
  done
  [ -z "$base" ] && base=$best
  per="-"
  if [ "$best" = FAILED ] || [ "$base" = FAILED ]; then
    per=FAILED
  elif [ "$n" -gt 0 ]; then
    # Below the empty book's time is noise, not a negative cost.
    per=$(awk -v t="$best" -v b="$base" -v n="$n" 'BEGIN { d = t - b; if (d < 0) d = 0; printf "%.2f", d * 1000 / n }')
  fi
  printf '%10s %10s %14s %10s\n' "$n" "$best" "$per" "$([ "$best" = FAILED ] && echo - || echo $(( peak / 1024 )))"
done

echo
"$make_book" "$work/data/KEN_ALL.CSV" 100000 > "$work/book.csv"
"$build/bench/check/sorano-check-phases" "$work/book.csv" "$work/data/KEN_ALL.CSV" \
  $([ -f "$work/data/JIGYOSYO.CSV" ] && echo "$work/data/JIGYOSYO.CSV")
