#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need. Idempotent.
set -euo pipefail

PACKAGES=(
  cmake g++ make pkg-config ninja-build lld
  qt6-base-dev qt6-base-dev-tools
  libsqlcipher-dev nettle-dev libcurl4-openssl-dev libcups2-dev libpcsclite-dev libvncserver-dev
  libgtest-dev libasio-dev clang libclang-rt-14-dev mdbtools-dev
  xvfb xauth x11vnc fonts-dejavu-core libx11-dev
  python3-aiosmtpd python3-pycryptodome
  pcscd vsmartcard-vpcd cups-daemon cups-client mdbtools
  poppler-utils cups iproute2 util-linux openbox qt6-translations-l10n
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  echo "Installing ${missing[*]}..."
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
