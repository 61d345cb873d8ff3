#!/usr/bin/env bash
# Builds everything and runs every test: the checks of the shipped file (its
# size, reproducible builds), the host tools' tests, the unit tests under Wine
# and the end-to-end tests of setup.exe on a virtual display. With --win32,
# also the slow smoke run of the shipped 32-bit setup.exe under 32-bit Wine
# (tests/smoke-win32.sh). Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")"
win32_smoke=false
case "${1:-}" in
  "") ;;
  --win32) win32_smoke=true ;;
  *) echo "usage: $0 [--win32]" >&2; exit 2 ;;
esac
./install-deps.sh

for preset in host win32 win64; do
  cmake --preset "$preset" >/dev/null
  cmake --build "build/$preset" -j"$(nproc)"
done

log=build/test-results.log
: >"$log"
status=0
tests/check-pe.sh build/win32/setup.exe pei-i386 2>&1 | tee -a "$log" || status=1
tests/check-builds.sh 2>&1 | tee -a "$log" || status=1
ctest --test-dir build/host --output-on-failure 2>&1 | tee -a "$log" || status=1
xvfb-run -a -s "-screen 0 1024x768x24" tests/run-wine-tests.sh build/win64 2>&1 | tee -a "$log" || status=1
if $win32_smoke; then
  if ! tests/smoke-win32.sh 2>&1 | tee -a "$log"; then
    status=1
    # A run that died before its tally still counts as a failure.
    grep -q '^win32 smoke: ' "$log" || echo "win32-smoke: failed (no tally)" | tee -a "$log"
  fi
fi

# One closing line over every suite above.
awk '/tests passed, [0-9]+ tests? failed out of/ { failed += $4; total += $NF }
     /^[a-z0-9-]+: (passed|failed)/ { total++; if ($2 ~ /^failed/) failed++ }
     /^win32 smoke: [0-9]+ passed, [0-9]+ failed/ { total += $3 + $5; failed += $5 }
     END { printf "summary: %d passed, %d failed\n", total - failed, failed }' "$log"
exit $status
