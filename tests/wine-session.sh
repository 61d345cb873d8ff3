#!/usr/bin/env bash
# The Wine session of a build's tests ($2, the build folder): "start" makes the
# build's prefix when it is new and starts its server for the tests that
# follow; "stop" ends the server and every Windows program of the prefix.
# Windows need a display: "start" fails without one.
set -uo pipefail
source "$(dirname "$0")/wine-env.sh" "$2"
case $1 in
  start)
    [ -n "${DISPLAY:-}" ] || { echo "No display for the Windows tests: run them under xvfb-run -a."; exit 1; }
    wine_start ;;
  stop) wine_stop ;;
  *) echo "usage: $0 start|stop BUILD_DIR" >&2; exit 2 ;;
esac
