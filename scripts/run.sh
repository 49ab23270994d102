#!/usr/bin/env bash
# Installs what is missing, builds, and runs the engine demo on the bundled sample data.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
exec build/sorano/sorano-demo "$@"
