#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing; with
# --sanitizers also clang and its runtime libraries, which build the sanitizer suite and the fuzz
# harnesses (libFuzzer).
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev unzip zlib1g-dev
          libzip-dev libexpat1-dev libxlsxwriter-dev python3-openpyxl
          qt6-base-dev qt6-translations-l10n fonts-ipafont-gothic poppler-utils
          python3 unicode-data kanjidic-xml)
[ "${1:-}" != --sanitizers ] || packages+=(clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
