#!/usr/bin/env bash
# Builds everything and runs every test: the checks of the shipped file (its
# format, reproducible builds, its size, signing), the host tools' tests, the
# unit and end-to-end tests of the 64-bit build under Wine on a virtual
# display, and the smoke run of the shipped 32-bit setup.exe under 32-bit Wine
# (tests/smoke-win32.sh; --no-smoke leaves it out). Every suite ends with one
# result line "SUITE: N passed, N failed"; the last line adds them up. Exits
# non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")"
smoke=true
case "${1:-}" in
  "") ;;
  --no-smoke) smoke=false ;;
  *) echo "usage: $0 [--no-smoke]" >&2; exit 2 ;;
esac
./install-deps.sh
mkdir -p build
# The wall time of each step, listed at the end.
times=build/test-times.log
: >"$times"
timed() {
  local name=$1 began=$SECONDS status=0
  shift
  "$@" || status=$?
  echo "time: $name: $((SECONDS - began)) s" >>"$times"
  return $status
}

# The shipped setup.exe (with the 32-bit planted library and control program),
# the test tool and the 64-bit product's main program first: the smoke run drives them
# (setup.exe under qemu, which is slow) while the rest builds and runs beside
# it.
cmake --preset win32 >/dev/null
cmake --preset win64 >/dev/null
timed "build: what the smoke run drives" cmake --build --preset win32 -j"$(nproc)" --target setup planted plantcontrol
timed "build: the test tool" cmake --build --preset win64 -j"$(nproc)" --target wintool DemoMain
if $smoke; then
  # In a process group of its own, so that a build that fails ends this script
  # and the smoke run with everything it started.
  setsid tests/smoke-win32.sh --built >build/smoke-win32.log 2>&1 &
  smoke_run=$!
  trap 'kill -- -"$smoke_run" 2>/dev/null' EXIT
fi
for preset in win32 host win64; do
  cmake --preset "$preset" >/dev/null
  timed "build: $preset" cmake --build --preset "$preset" -j"$(nproc)"
done

# The result lines of the suites, and nothing else.
results=build/test-results.log
: >"$results"
status=0

# suite NAME COMMAND...: runs a suite that ends with its own result line; one
# that dies before it counts as a failure.
suite() {
  local name=$1 output
  shift
  output=$(mktemp)
  "$@" 2>&1 | tee "$output" || status=1
  grep -m1 "^$name: [0-9]* passed, [0-9]* failed\$" "$output" >>"$results" ||
    echo "$name: 0 passed, 1 failed" | tee -a "$results"
  rm -f "$output"
}

# ctest_suite NAME COMMAND...: a ctest run, whose summary becomes the result
# line; no summary counts as a failure.
ctest_suite() {
  local name=$1 output
  shift
  output=$(mktemp)
  "$@" 2>&1 | tee "$output" || status=1
  awk -v name="$name" '/tests passed, [0-9]+ tests? failed out of/ { p = $NF - $4; f = $4; seen = 1 }
    END { if (!seen) f = 1; printf "%s: %d passed, %d failed\n", name, p, f }' "$output" | tee -a "$results"
  rm -f "$output"
}

timed pe-check suite pe-check tests/check-pe.sh build/win32/setup.exe pei-i386
timed builds suite builds tests/check-builds.sh
timed host-tests ctest_suite host-tests ctest --preset host
timed win64-tests ctest_suite win64-tests xvfb-run -a -s "-screen 0 1024x768x24" ctest --preset win64
if $smoke; then
  # Its output, once it has ended; its result line counts as the others do.
  timed "waiting for the smoke run" wait "$smoke_run" || true
  trap - EXIT
  suite smoke-win32 cat build/smoke-win32.log
fi

cat "$times"
grep -h "^time: " build/smoke-win32.log 2>/dev/null | sed 's/^time: /time: smoke-win32: /' || true
awk '/^[a-z0-9-]+: [0-9]+ passed, [0-9]+ failed$/ { passed += $2; failed += $4 }
     END { printf "summary: %d passed, %d failed\n", passed, failed; exit failed > 0 }' "$results" || status=1
exit $status
