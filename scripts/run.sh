#!/usr/bin/env bash
# Installs what is missing, builds, and opens the desktop program. Without a display it says so
# and points to the command-line check.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): the desktop program cannot open."
  echo "To check an address book without a display, use the command-line check:"
  echo "    build/sorano/sorano-check --help"
  exit 0
fi
exec build/sorano/sorano "$@"
