#!/usr/bin/env bash
# The workbook figures on a made-up book of 100,000 records (or RECORDS): sorano-make-book writes
# it from the build's KEN_ALL.CSV, sorano-workbook-bench turns it into a workbook as a
# spreadsheet holds one (shared strings, postal codes as numbers shown through "000-0000").
# Prints: reading the book as CSV and as a workbook (best of five, and the ratio; the least
# processor time of the five as well, the steadier figure on a busy machine), the peak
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

read_figures() {  # prints "milliseconds lines processor-milliseconds peak-kilobytes"
  local out
  out=$(/usr/bin/time -f %M -o "$work/mem" "$bench" read "$1" 5)
  echo "$out $(cat "$work/mem")"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
read -r csv_ms csv_lines csv_cpu csv_kb <<< "$(read_figures "$work/book.csv")"
read -r xlsx_ms xlsx_lines xlsx_cpu xlsx_kb <<< "$(read_figures "$work/book.xlsx")"
[ "$csv_lines" = "$xlsx_lines" ] || { echo "FAILED: $csv_lines lines from CSV, $xlsx_lines from the workbook" >&2; exit 1; }
printf 'read CSV:        %8.1f ms  processor %6.1f ms  peak %6d MB\n' "$csv_ms" "$csv_cpu" \
  $((csv_kb / 1024))
printf 'read workbook:   %8.1f ms  processor %6.1f ms  peak %6d MB  (%s x CSV, processor %s x;' \
  "$xlsx_ms" "$xlsx_cpu" $((xlsx_kb / 1024)) "$(ratio "$xlsx_ms" "$csv_ms")" \
  "$(ratio "$xlsx_cpu" "$csv_cpu")"
printf ' at most 3 x, under 300 MB)\n'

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
