#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need. Idempotent:
# quick when everything is there already. Runs as root (or through sudo).
set -euo pipefail

packages=(
  cmake make g++ zlib1g-dev googletest python3
  g++-mingw-w64-x86-64-win32 g++-mingw-w64-i686-win32 binutils-mingw-w64 libz-mingw-w64-dev
  wine64 fonts-wine fonts-wqy-microhei xvfb xauth xdotool imagemagick x11-utils
  osslsigncode openssl
)
# The 32-bit smoke run: Wine's i386 loader, run under qemu-user. Installed
# without the packages they recommend, once the i386 architecture is added.
i386_packages=(wine32:i386 qemu-user)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# install [apt-get options] -- PACKAGES...: the packages not yet installed.
install() {
  local options=() missing=() package
  while [ "$1" != -- ]; do options+=("$1"); shift; done
  shift
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${options[@]}" "${missing[@]}" >/dev/null
}

install -- "${packages[@]}"
dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
install --no-install-recommends -- "${i386_packages[@]}"
