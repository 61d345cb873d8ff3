#!/usr/bin/env bash
# Runs the Windows build's tests ($1, a build folder) under Wine, in the
# build's own prefix; expects a display (xvfb-run).
set -euo pipefail
source "$(dirname "$0")/wine-env.sh" "$1"
wine_start
shift
ctest --test-dir "$build_dir" --output-on-failure "$@"
