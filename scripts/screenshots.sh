#!/usr/bin/env bash
# Builds, starts the desktop program under a virtual X display and saves a picture of each of
# its five windows into docs/screenshots/ (or the folder given as the first argument).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
missing=()
for p in xvfb xauth; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
scripts/build.sh
out="$(realpath -m "${1:-docs/screenshots}")"
mkdir -p "$out"
# sorano-screenshots builds the five windows on a temporary copy of build/sorano's data/ and
# help/, without the instance lock or the update check, so a sorano running from this build is
# not disturbed.
SORANO_SCREENSHOTS="$out" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x800x24" build/sorano/sorano-screenshots
ls "$out"
