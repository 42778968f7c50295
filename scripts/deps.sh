#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, only when missing.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev libgl-dev
  libqpdf-dev qpdf libpoppler-cpp-dev poppler-utils zlib1g-dev libdeflate-dev libxxhash-dev libjemalloc-dev
  libfreetype-dev libfontconfig-dev libharfbuzz-dev
  fonts-urw-base35 fonts-liberation2 fonts-dejavu-core fonts-dejavu-extra
  googletest libgtest-dev libgmock-dev
  ghostscript mupdf-tools groff clang-format
  xdg-utils time
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
