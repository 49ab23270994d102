#!/usr/bin/env bash
# Installs what is missing, builds, and opens the desktop program (which, without a display, says
# so itself and points to the command-line check).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
exec build/sorano/sorano "$@"
