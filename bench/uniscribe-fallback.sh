#!/usr/bin/env bash
# Builds and runs bench/UniscribeFallback.cpp (a fault of Wine's Uniscribe
# that the edit control meets; see the program) under the 64-bit Wine, in a
# prefix of its own in build/uniscribe-fallback. Arguments: a face and a run
# of its script, by default Noto Sans Devanagari and a Hindi word (Debian's
# fonts-noto-core). Needs a display: run it under xvfb-run -a.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$root/build/uniscribe-fallback
mkdir -p "$work"
x86_64-w64-mingw32-g++-win32 -std=c++17 -municode -O2 -Wall -Wextra -Werror -static \
  "$root/bench/UniscribeFallback.cpp" -lusp10 -lgdi32 -o "$work/UniscribeFallback.exe"
source "$root/tests/wine-env.sh" "$work"
wine_start
status=0
"$WINE" "$work/UniscribeFallback.exe" "$@" || status=$?
wine_stop
exit $status
