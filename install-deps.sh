#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need. Idempotent:
# quick when everything is there already. Runs as root (or through sudo).
set -euo pipefail

packages=(
  cmake make g++ zlib1g-dev googletest python3
  g++-mingw-w64-x86-64-win32 g++-mingw-w64-i686-win32 binutils-mingw-w64 libz-mingw-w64-dev
  wine64 fonts-wine xvfb xauth xdotool imagemagick x11-utils
  osslsigncode openssl
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
