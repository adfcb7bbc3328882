#!/usr/bin/env bash
# Installs the Debian packages the suite needs to build, run and test. Quiet and quick when
# everything is there; runs apt-get update only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang clang-format libclang-rt-14-dev
  libsdl2-dev libmpfr-dev libgmp-dev zlib1g-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libmpfrc++-dev libboost-dev
  xvfb xauth xdotool x11-utils x11-apps libx11-dev imagemagick giflib-tools libgif-dev netpbm python3-pil
  man-db groff-base dpkg-dev file lintian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
