#!/usr/bin/env bash
# Peak memory of sorano-check on a book of one very wide line: a postal code followed by
# MEGABYTES million commas (50 by default), checked against the bundled sample KEN_ALL.CSV.
#
#   bench/check/wide-line.sh [BUILD_DIR] [MEGABYTES]
# Prints the line's size, the peak memory (best of three runs) and the output's last line.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
megabytes="${2:-50}"
check="$build/sorano/sorano-check"
[ -x "$check" ] || { echo "build first: cmake --build $build" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
{ printf '1000001'; head -c "$((megabytes * 1000000))" /dev/zero | tr '\0' ','; printf '\r\n'; } \
  > "$work/wide.csv"
peak=""
for _ in 1 2 3; do
  /usr/bin/time -f %M -o "$work/mem" "$check" --postal 1 --address 3 --match all \
    --data "$root/data/sample" --quiet "$work/wide.csv" > "$work/out.csv"
  kb=$(cat "$work/mem")
  { [ -z "$peak" ] || [ "$kb" -lt "$peak" ]; } && peak=$kb
done
printf 'line: %s bytes\npeak: %s MB\nlast output line: ' "$(stat -c %s "$work/wide.csv")" \
  "$((peak / 1024))"
tail -n 1 "$work/out.csv" | iconv -f CP932 -t UTF-8
