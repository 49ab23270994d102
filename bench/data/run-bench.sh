#!/usr/bin/env bash
# The managed postal data's figures, in one run, against a build of the commit before it (BASE,
# by default the parent of the commit that brought the prepared form): sorano-check on an empty
# book and on a 100,000-record book (each the best of 9 runs, the two builds taking turns), the
# window's time until it is visible (best of 5, under a virtual X display), and the
# sorano-data-bench figures (install, diff, prepared form, rebuild).
#
#   bench/data/run-bench.sh [BASE]
# Needs Japan Post's files ($SORANO_KEN_ALL_ZIP, else ../shared/data/ken_all.zip, and
# ken_all-2025-03-24.zip beside it). The base is built once into build/bench-base-<commit>/.
# The machine is shared: figures are noisy, which is why each is the best of several runs.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build"
zip="${SORANO_KEN_ALL_ZIP:-$root/../shared/data/ken_all.zip}"
older="$(dirname "$zip")/ken_all-2025-03-24.zip"
[ -f "$zip" ] && [ -f "$older" ] || { echo "Japan Post's zips are not at $(dirname "$zip")" >&2; exit 1; }
first="$(git -C "$root" log --diff-filter=A --format=%H -- src/postal/PreparedDatabase.cpp | tail -1)"
base="$(git -C "$root" rev-parse "${1:-$first^}")"

cmake --build "$build" --target sorano-check sorano-data sorano-make-book sorano-data-bench sorano \
  sorano_help >/dev/null
basedir="$build/bench-base-${base:0:12}"
if [ ! -x "$basedir/build/sorano/sorano-check" ]; then
  echo "Building the base $base into $basedir (once)..."
  rm -rf "$basedir" && mkdir -p "$basedir/src"
  git -C "$root" archive "$base" | tar -x -C "$basedir/src"
  cmake -S "$basedir/src" -B "$basedir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DSORANO_BUILD_TESTS=OFF -DSORANO_KEN_ALL_ZIP="$zip" >/dev/null
  cmake --build "$basedir/build" --target sorano-check sorano sorano_help >/dev/null
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/base" "$work/new"
# Each build reads its postal data as it stages it: the base the unpacked file, this build an
# installed edition with its prepared form.
unzip -q -o -j "$zip" -d "$work/base"
"$build/sorano/sorano-data" install "$zip" --data "$work/new" 2>/dev/null
"$build/bench/check/sorano-make-book" "$work/new/KEN_ALL.CSV" 0 > "$work/book0.csv"
"$build/bench/check/sorano-make-book" "$work/new/KEN_ALL.CSV" 100000 > "$work/book.csv"

run_ms() {  # program data book -> tenths of milliseconds of one run, or "failed"
  local start end
  start=$(date +%s%N)
  if ! "$1" --name 1 --postal 2 --address 3 --address2 4 --header --match all --data "$2" \
    --quiet "$3" > /dev/null; then
    echo failed
    return
  fi
  end=$(date +%s%N)
  echo $(( (end - start) / 100000 ))
}

# The smaller of a best so far and a new figure; a failure stays a failure.
best_of() {
  if [ "$1" = failed ] || [ "$2" = failed ]; then echo failed
  elif [ "$2" -lt "$1" ]; then echo "$2"
  else echo "$1"
  fi
}

# A figure in tenths of milliseconds as milliseconds, or FAILED.
shown() { if [ "$1" = failed ]; then echo FAILED; else awk -v t="$1" 'BEGIN { printf "%.1f", t / 10 }'; fi; }

echo "sorano-check, best of 9 runs taking turns (ms)"
printf '%-22s %10s %10s %8s\n' book base new ratio
for book in book0 book; do
  bb=999999; bn=999999
  for _ in $(seq 9); do
    bb=$(best_of "$bb" "$(run_ms "$basedir/build/sorano/sorano-check" "$work/base" "$work/$book.csv")")
    bn=$(best_of "$bn" "$(run_ms "$build/sorano/sorano-check" "$work/new" "$work/$book.csv")")
  done
  ratio=FAILED
  [ "$bb" = failed ] || [ "$bn" = failed ] || ratio=$(awk -v b="$bb" -v c="$bn" 'BEGIN { printf "%.2f", c / b }')
  printf '%-22s %10s %10s %8s\n' "$([ "$book" = book0 ] && echo empty || echo "100,000 records")" \
    "$(shown "$bb")" "$(shown "$bn")" "$ratio"
done

# Tenths of milliseconds until the main window of $1 is visible, best of 5 starts, or "failed"
# when no start shows the window within ten seconds; run on an X display.
visible='
app="$1"; best=999999
for _ in 1 2 3 4 5; do
  rm -rf "$(dirname "$app")/work"
  start=$(date +%s%N)
  "$app" >/dev/null 2>&1 &
  pid=$!
  # Ten seconds at most: a message box instead of the window (another instance, a failure)
  # counts as no start.
  t=999999
  while kill -0 "$pid" 2>/dev/null && [ $(( $(date +%s%N) - start )) -lt 10000000000 ]; do
    if xdotool search --onlyvisible --name "^Sorano\$" >/dev/null 2>&1; then
      t=$(( ($(date +%s%N) - start) / 100000 ))
      break
    fi
    sleep 0.002
  done
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
  rm -rf "$(dirname "$app")/work"
  [ "$t" -lt "$best" ] && best=$t
done
[ "$best" -lt 999999 ] && echo "$best" || echo failed'
# The instance lock lives in /tmp and is one per user: where root may, the starts get a /tmp of
# their own, so that a Sorano of another session neither blocks them nor is disturbed.
private_tmp=()
unshare -m --propagation private true 2>/dev/null && private_tmp=(unshare -m --propagation private)
if command -v xvfb-run >/dev/null && command -v xdotool >/dev/null; then
  echo
  echo "window visible after start, best of 5 (ms; target < 400)"
  for which in base new; do
    app="$build/sorano/sorano"; [ "$which" = base ] && app="$basedir/build/sorano/sorano"
    best=$("${private_tmp[@]}" bash -c '
      [ -n "$2" ] && mount -t tmpfs none /tmp
      # A display number of its own: the X sockets are seen by every session of the machine.
      TMPDIR=/tmp XDG_RUNTIME_DIR= xvfb-run -a -n $((200 + RANDOM % 700)) \
        -s "-screen 0 1280x800x24" bash -c "$1" _ "$3"
    ' _ "$visible" "${private_tmp[*]}" "$app")
    printf '%-22s %10s\n' "$which" "$(shown "$best")"
  done
else
  echo "(no xvfb-run or xdotool: the window's start is not timed)"
fi

echo
"$build/bench/data/sorano-data-bench" "$zip" "$older"
