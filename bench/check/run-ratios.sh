#!/usr/bin/env bash
# sorano-check as a user runs it, against itself and against the floor, in ratios that a busy
# machine changes less than it changes times: on made-up books built from Japan Post's real
# KEN_ALL.CSV, in a temporary installation (the program, the installed postal data with its
# prepared form and a stored setting; removed afterwards), each round runs
#   default   the command as the README writes it (no --match: the stored setting is read)
#   match     the same with --match all
#   floor     sorano-check-floor: only reads the book and the prepared form on two threads and
#             writes as many bytes as the default's output
#   utf8      the default with --encoding utf-8
#   explain   the default with --explain
# in an order that turns each round, every output going to /dev/null. Printed per book: the
# medians of the rounds' times, the medians of the rounds' ratios, the time per record above the
# empty book's and the default's peak resident memory; and the load average before and after.
#
#   bench/check/run-ratios.sh [BUILD_DIR] [RECORD_COUNTS...]     (default 100000 1000000)
# $SORANO_KEN_ALL_ZIP (else ../shared/data/ken_all.zip beside the checkout) and
# $SORANO_JIGYOSYO_ZIP (else jigyosyo.zip beside it) are installed; $SORANO_BENCH_ROUNDS sets
# the rounds (default 9, 5 from 1,000,000 records, 3 from 5,000,000). Books go to $TMPDIR.
# $SORANO_CHECK names another sorano-check to time (an earlier commit's build, say); the books,
# the data and the floor still come from BUILD_DIR.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(100000 1000000)
zip="${SORANO_KEN_ALL_ZIP:-$root/../shared/data/ken_all.zip}"
jigyosyo="${SORANO_JIGYOSYO_ZIP:-$(dirname "$zip")/jigyosyo.zip}"
check="${SORANO_CHECK:-$build/sorano/sorano-check}"
data_tool="$build/sorano/sorano-data"
make_book="$build/bench/check/sorano-make-book"
floor="$build/bench/check/sorano-check-floor"
[ -f "$zip" ] || { echo "no KEN_ALL zip at $zip" >&2; exit 1; }
for p in "$check" "$data_tool" "$make_book" "$floor"; do
  [ -x "$p" ] || { echo "build first: cmake --build $build" >&2; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/sorano-ratios.XXXXXX")"
trap 'rm -rf "$work"' EXIT
app="$work/app"
mkdir -p "$app/data"
cp "$check" "$app/sorano-check"
"$data_tool" install "$zip" --data "$app/data" > /dev/null 2>&1
[ ! -f "$jigyosyo" ] || "$data_tool" install "$jigyosyo" --data "$app/data" > /dev/null 2>&1
# The setting the window writes for strict matching.
printf '住所照合チェック処理：すべての照合を行う\r\n' | iconv -f UTF-8 -t CP932 > "$app/data/setup.dat"
columns=(--name 1 --postal 2 --address 3 --address2 4 --header)

# One run of a variant on a book: prints "milliseconds kilobytes", or "failed 0".
run_once() {
  local variant="$1" book="$2" start end
  local -a command
  case "$variant" in
    default) command=("$app/sorano-check" "${columns[@]}" "$book") ;;
    match) command=("$app/sorano-check" "${columns[@]}" --match all "$book") ;;
    floor) command=("$floor" "$book" "$app/data/KEN_ALL.prepared" "$output_bytes") ;;
    utf8) command=("$app/sorano-check" "${columns[@]}" --encoding utf-8 "$book") ;;
    explain) command=("$app/sorano-check" "${columns[@]}" --explain "$book") ;;
  esac
  start=$(date +%s%N)
  if ! /usr/bin/time -f %M -o "$work/mem" "${command[@]}" > /dev/null 2> "$work/err"; then
    echo "failed 0"
    return
  fi
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 )) $(tail -1 "$work/mem")"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

variants=(default match floor utf8 explain)
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%9s %9s %9s %9s %9s %9s | %8s %8s %8s %8s | %9s %8s\n' records default_ms match_ms \
  floor_ms utf8_ms explain_ms def/mat def/flo utf8/def expl/def us/record peak_MB
empty_us=""
for n in 0 "${counts[@]}"; do
  "$make_book" "$app/data/KEN_ALL.CSV" "$n" > "$work/book.csv"
  "$app/sorano-check" "${columns[@]}" --quiet "$work/book.csv" > "$work/out.csv"
  output_bytes=$(stat -c %s "$work/out.csv")
  rm -f "$work/out.csv"
  rounds="${SORANO_BENCH_ROUNDS:-}"
  if [ -z "$rounds" ]; then
    rounds=9
    [ "$n" -ge 1000000 ] && rounds=5
    [ "$n" -ge 5000000 ] && rounds=3
  fi
  : > "$work/times"
  for r in $(seq 0 $((rounds - 1))); do
    line="$r"
    # The round's order starts one variant later each time.
    for k in 0 1 2 3 4; do
      v="${variants[$(( (r + k) % 5 ))]}"
      read -r us kb < <(run_once "$v" "$work/book.csv")
      if [ "$us" = failed ]; then
        echo "the $v run failed on $n records:" >&2
        cat "$work/err" >&2
        exit 1
      fi
      line="$line $v $us $kb"
    done
    echo "$line" >> "$work/times"
  done
  # A variant's microseconds (or kilobytes, field 2) in each round.
  field() { awk -v v="$1" -v f="$2" '{ for (i = 2; i <= NF; i += 3) if ($i == v) print $(i + f) }' "$work/times"; }
  ratio() { awk -v a="$1" -v b="$2" '{ for (i = 2; i <= NF; i += 3) { if ($i == a) x = $(i + 1); if ($i == b) y = $(i + 1) } printf "%.3f\n", x / y }' "$work/times" | median; }
  ms() { field "$1" 1 | median | awk '{ printf "%.1f", $1 / 1000 }'; }
  default_us=$(field default 1 | median)
  if [ "$n" -eq 0 ]; then
    empty_us=$default_us
    per="-"
  else
    per=$(awk -v t="$default_us" -v e="$empty_us" -v n="$n" 'BEGIN { printf "%.3f", (t - e) / n }')
  fi
  peak=$(field default 2 | sort -n | tail -1)
  printf '%9s %9s %9s %9s %9s %9s | %8s %8s %8s %8s | %9s %8s\n' "$n" "$(ms default)" \
    "$(ms match)" "$(ms floor)" "$(ms utf8)" "$(ms explain)" "$(ratio default match)" \
    "$(ratio default floor)" "$(ratio utf8 default)" "$(ratio explain default)" "$per" \
    "$(( peak / 1024 ))"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg) (on $(nproc) processors; rounds: ${SORANO_BENCH_ROUNDS:-9, 5 from 1,000,000, 3 from 5,000,000})"
