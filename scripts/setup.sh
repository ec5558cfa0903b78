#!/usr/bin/env bash
# Installs what building and testing Rivuva needs on Debian 12, and nothing
# that is already there. Safe to run again.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config git
  libssl-dev openssl
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins libgl-dev
  clang libclang-rt-14-dev
  xvfb xauth x11vnc fonts-dejavu-core
  fonts-wqy-microhei
  coreutils time
  dpkg-dev file lintian man-db
  desktop-file-utils qt6-l10n-tools qt6-translations-l10n
  python3
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
