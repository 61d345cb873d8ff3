#!/usr/bin/env bash
# Start-up benchmark: the time from the start of setup.exe until its window is
# visible, on a machine where the product is installed (so that the window
# looks for the installation before it shows), for the setup.exe of a base
# revision and that of the working tree, started in turn in one Wine session.
# Reports each side's median and best, and the median of the ratios of the
# paired starts (working tree / base).
#
#   bench/startup.sh BASE_REVISION        (BENCH_RUNS=N starts of each, default 21)
#
# Needs a display for Wine: run it under xvfb-run -a. Everything goes to
# build/bench-startup.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 1 ] || { echo "usage: $0 BASE_REVISION" >&2; exit 2; }
work=$root/build/bench-startup
runs=${BENCH_RUNS:-21}
mkdir -p "$work"

echo "== building setup.exe of $1 and of the working tree"
rm -rf "$work/base-src" && mkdir -p "$work/base-src"
git -C "$root" archive "$1" | tar -x -C "$work/base-src"
(cd "$work/base-src" && cmake --preset win64 -B "$work/base" -DSETUP_TESTS=OFF >/dev/null)
cmake --build "$work/base" -j2 --target setup >/dev/null
(cd "$root" && cmake --preset win64 -B "$work/current" -DSETUP_TESTS=OFF -DSETUP_BENCH=ON >/dev/null)
cmake --build "$work/current" -j2 --target setup startup_probe >/dev/null

source "$root/tests/wine-env.sh" "$work/current"
wine_start_own

windows() { echo "Z:${1//\//\\}"; }
echo "== $runs starts of each, in turn"
"$WINE" "$work/current/bench/startup_probe.exe" "$runs" 'C:\Apps\Orvantis' \
  "$(windows "$work/base/setup.exe")" "$(windows "$work/current/setup.exe")" | tr -d '\r' >"$work/results.txt"

python3 - "$work/results.txt" "$1" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1]) if line.strip()]
base = [float(ms) for side, ms in rows if side == "A"]
current = [float(ms) for side, ms in rows if side == "B"]
ratios = [c / b for b, c in zip(base, current)]
print(f"until the window is visible, {len(base)} starts each, the product installed:")
print(f"  base ({sys.argv[2]}): {statistics.median(base):7.1f} ms median, {min(base):7.1f} best")
print(f"  working tree:  {statistics.median(current):7.1f} ms median, {min(current):7.1f} best")
print(f"  working tree / base, paired starts: {statistics.median(ratios):.3f} median "
      f"({min(ratios):.3f} to {max(ratios):.3f})")
PY
