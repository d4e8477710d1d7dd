#!/usr/bin/env bash
# Installs from Debian's packages everything the project needs to build and test.
# Quick when everything is there: apt runs only for what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libpcre2-dev
  libsqlite3-dev libsqlitecpp-dev postgresql libpq-dev
  libsimpleini-dev libicu-dev
  libopencc-dev libgraphicsmagick++1-dev
  libssl-dev zlib1g-dev libarchive-dev libpugixml-dev
  libcurl4-openssl-dev openssl nlohmann-json3-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libcpp-httplib-dev microsocks tinyproxy-bin
  python3 python3-pyftpdlib
  qt6-base-dev qt6-webengine-dev qt6-translations-l10n libgl-dev fonts-noto-cjk xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
