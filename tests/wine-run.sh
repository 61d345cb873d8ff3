#!/usr/bin/env bash
# Runs a Windows program of a build ($1, the build folder) under the 64-bit
# Wine, in the build's prefix: the unit tests' emulator.
source "$(dirname "$0")/wine-env.sh" "$1"
shift
exec "$WINE" "$@"
