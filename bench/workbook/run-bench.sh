#!/usr/bin/env bash
# The workbook figures on a made-up book of 100,000 records (or RECORDS): sorano-make-book writes
# it from the build's KEN_ALL.CSV, sorano-workbook-bench turns it into a workbook as a
# spreadsheet holds one (shared strings, postal codes as numbers shown through "000-0000").
# Prints: reading the book as CSV and as a workbook (best of five, and the ratio), the peak
# memory of each, writing the results workbook of the whole book's export, and sorano-check
# writing CSV and a workbook end to end.
#
#   bench/workbook/run-bench.sh [BUILD_DIR] [RECORDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
records="${2:-100000}"
bench="$build/bench/workbook/sorano-workbook-bench"
make_book="$build/bench/check/sorano-make-book"
check="$build/sorano/sorano-check"
data="$build/sorano/data"
[ -x "$bench" ] && [ -x "$make_book" ] && [ -x "$check" ] || { echo "build first: cmake --build $build" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$make_book" "$data/KEN_ALL.CSV" "$records" > "$work/book.csv"
"$bench" convert "$work/book.csv" "$work/book.xlsx"
printf 'book: %d records, CSV %d bytes, workbook %d bytes\n' "$records" \
  "$(stat -c %s "$work/book.csv")" "$(stat -c %s "$work/book.xlsx")"

read_figures() {  # prints "milliseconds lines peak-kilobytes"
  local out
  out=$(/usr/bin/time -f %M -o "$work/mem" "$bench" read "$1" 5)
  echo "$out $(cat "$work/mem")"
}
read -r csv_ms csv_lines csv_kb <<< "$(read_figures "$work/book.csv")"
read -r xlsx_ms xlsx_lines xlsx_kb <<< "$(read_figures "$work/book.xlsx")"
[ "$csv_lines" = "$xlsx_lines" ] || { echo "FAILED: $csv_lines lines from CSV, $xlsx_lines from the workbook" >&2; exit 1; }
printf 'read CSV:        %8.1f ms  peak %6d MB\n' "$csv_ms" $((csv_kb / 1024))
printf 'read workbook:   %8.1f ms  peak %6d MB  (%.2f x CSV; at most 3 x, under 300 MB)\n' \
  "$xlsx_ms" $((xlsx_kb / 1024)) "$(awk -v a="$xlsx_ms" -v b="$csv_ms" 'BEGIN { print a / b }')"

options=(--name 1 --postal 2 --address 3 --address2 4 --header --match all --data "$data" --quiet)
"$check" "${options[@]}" "$work/book.csv" > "$work/export.csv"
read -r write_ms write_bytes <<< "$(/usr/bin/time -f %M -o "$work/mem" "$bench" write "$work/export.csv" 3)"
printf 'write workbook:  %8.1f ms  peak %6d MB  %d bytes  (under 2 s)\n' "$write_ms" \
  $(($(cat "$work/mem") / 1024)) "$write_bytes"

for kind in csv xlsx; do
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$work/mem" "$check" "${options[@]}" -o "$work/result.$kind" "$work/book.$kind"
  end=$(date +%s%N)
  printf 'sorano-check %-4s -> %-4s %6d ms  peak %6d MB\n' "$kind" "$kind" $(((end - start) / 1000000)) \
    $(($(cat "$work/mem") / 1024))
done
