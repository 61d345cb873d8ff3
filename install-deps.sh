#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need. Idempotent:
# quick when everything is there already. Runs as root (or through sudo).
set -euo pipefail

packages=(
  cmake make g++ zlib1g-dev googletest python3 dpkg-dev
  g++-mingw-w64-x86-64-win32 g++-mingw-w64-i686-win32 binutils-mingw-w64
  wine64 fonts-wine fonts-wqy-microhei fonts-noto-core xvfb xauth xdotool imagemagick x11-utils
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

# zlib's source, from Debian's own source package: the Windows builds compile
# zlib's inflating half from it (cmake/Zlib.cmake). Fetched from the main
# archive of the system's package sources (with deb-src in place of deb) in an
# apt state of its own, and checked against the archive's signed index.
# Delete /usr/src/zlib to fetch it again.
zlib_source=/usr/src/zlib

# The system's main archive as a source of source packages: the first entry of
# the deb822 sources file, or the first deb line of the one-line format.
main_archive_sources() {
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    awk '/^$/ { exit } { sub(/^Types: deb$/, "Types: deb-src"); print }' /etc/apt/sources.list.d/debian.sources
  else
    grep -m1 '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /'
  fi
}

fetch_zlib_source() {
  [ -f "$zlib_source/inflate.c" ] && return 0
  local work status=0
  work=$(mktemp -d)
  mkdir -p "$work/sources" "$work/lists/partial" "$work/cache"
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    main_archive_sources >"$work/sources/main-src.sources"
    : >"$work/sources.list"
  else
    main_archive_sources >"$work/sources.list"
  fi
  local apt=(apt-get -qq -o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=$work/sources"
    -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache")
  echo "Fetching zlib's source package"
  chmod 755 "$work"
  $sudo "${apt[@]}" update &&
    (cd "$work" && $sudo "${apt[@]}" source zlib >"$work/log" 2>&1) &&
    $sudo mv "$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'zlib-*')" "$zlib_source" ||
    { status=1; cat "$work/log" >&2 2>/dev/null; echo "Cannot fetch zlib's source package" >&2; }
  $sudo rm -rf "$work"
  return $status
}

install -- "${packages[@]}"
fetch_zlib_source
dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
install --no-install-recommends -- "${i386_packages[@]}"
