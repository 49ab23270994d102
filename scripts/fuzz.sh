#!/usr/bin/env bash
# Runs each libFuzzer harness for SECONDS seconds (30 by default), two at a time, from the
# committed seed corpora in fuzz/corpus/ (copied, so the seeds stay as committed). Brings
# build-asan/ up to date first (scripts/sanitize.sh builds the harnesses; nothing to do after it).
# Prints the executions of each harness; a crash or a broken property fails the run, and the
# input that shows it is kept in fuzz-findings/.
#
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
harnesses=(comma-text book-line book-text postal-code ken-all settings workbook prepared-form
  jigyosyo address-index edition-diff corrected-book)
SORANO_SANITIZE_BUILD_ONLY=1 scripts/sanitize.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p fuzz-findings
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run() {  # one harness; its log in $work/$1.log
  local h="$1"
  mkdir -p "$work/$h"
  cp fuzz/corpus/"$h"/* "$work/$h/"
  if "build-asan/fuzz/fuzz-$h" -max_total_time="$seconds" -print_final_stats=1 -max_len=8192 \
      -timeout=10 -rss_limit_mb=2048 -artifact_prefix="fuzz-findings/$h-" "$work/$h" \
      > "$work/$h.log" 2>&1; then
    echo ok > "$work/$h.status"
  else
    echo failed > "$work/$h.status"
  fi
}

for h in "${harnesses[@]}"; do
  run "$h" &
  # Two at a time: the next starts when one of the two ends.
  [ "$(jobs -rp | wc -l)" -lt 2 ] || wait -n
done
wait
failed=0
printf '%-14s %14s %8s\n' harness executions result
for h in "${harnesses[@]}"; do
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$h.log" | tail -1)
  status=$(cat "$work/$h.status" 2>/dev/null || echo failed)
  printf '%-14s %14s %8s\n' "$h" "${runs:-?}" "$status"
  if [ "$status" != ok ]; then
    failed=1
    tail -n 40 "$work/$h.log"
  fi
done
rmdir fuzz-findings 2>/dev/null || true
exit "$failed"
