#!/usr/bin/env bash
# Builds everything and runs every test: the checks of the shipped file (its
# format, reproducible builds, its size, signing), the host tools' tests, the
# unit and end-to-end tests of the 64-bit build under Wine on a virtual
# display, and the smoke run of the shipped 32-bit setup.exe under 32-bit Wine
# (tests/smoke-win32.sh; --no-smoke leaves it out). Every suite ends with one
# result line "SUITE: N passed, N failed"; the last line adds them up, after
# the wall time of each step. Exits non-zero when anything fails.
#
# The suites that mostly wait on Windows (the smoke run, then the 64-bit
# tests) run in the background as soon as what they drive is built; the other
# builds and checks, which mostly compute, run beside them at the lowest
# priority and take the processor time that the suites leave.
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

# In the background, each in a process group of its own (its output in LOG),
# so that a failure that ends this script ends them with everything they
# started. Job control gives each job its group while they all stay in this
# session: the kernel weighs the processor between sessions first, so that
# priorities count only within one.
set -m
background=()
trap 'for job in "${background[@]}"; do kill -- -"$job" 2>/dev/null; done' EXIT
start_beside() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 &
  background+=($!)
}

# start_apart LOG COMMAND...: as start_beside, in a session of its own, which
# has its own share of the processor (without job control for the moment, so
# that the job is no group's leader and setsid makes it the session's without
# a process of its own).
start_apart() {
  local log=$1
  shift
  set +m
  setsid "$@" >"$log" 2>&1 &
  background+=($!)
  set -m
}

# finish_beside NAME PID LOG [ctest]: waits for a background suite, then counts
# its output as the suites run here are counted.
finish_beside() {
  timed "waiting for $1" wait "$2" || status=1
  if [ "${4:-}" == ctest ]; then
    ctest_suite "$1" cat "$3"
    sed -n 's/^Total Test time (real) = *\([0-9]*\).*/time: \1 s/p' "$3" | sed "s/^time: /time: $1: /" >>"$times"
  else
    suite "$1" cat "$3"
  fi
}

# The shipped setup.exe (with the 32-bit planted library and control
# program), the test tool and the 64-bit product's main program first: the
# smoke run drives them (setup.exe under qemu, which is slow) from then on.
# Its one 32-bit process at a time is a chain of steps as long as the 64-bit
# build and tests: in a session of its own, it keeps one processor's share
# whatever runs here.
for preset in win32 win64 host; do cmake --preset "$preset" >/dev/null; done
timed "build: what the smoke run drives" cmake --build --preset win32 -j"$(nproc)" --target setup planted plantcontrol
timed "build: the test tool" cmake --build --preset win64 -j"$(nproc)" --target wintool DemoMain
if $smoke; then
  start_apart build/smoke-win32.log tests/smoke-win32.sh --built
  smoke_run=$!
  echo "The smoke run runs in the background (build/smoke-win32.log)."
fi
timed "build: win64" cmake --build --preset win64 -j"$(nproc)"
start_beside build/win64-tests.log xvfb-run -a -s "-screen 0 1024x768x24" ctest --preset win64
win64_run=$!
echo "The 64-bit tests run in the background (build/win64-tests.log)."

timed "build: win32" nice -n 19 cmake --build --preset win32 -j"$(nproc)"
timed "build: host" nice -n 19 cmake --build --preset host -j"$(nproc)"
timed pe-check suite pe-check tests/check-pe.sh build/win32/setup.exe pei-i386
timed builds suite builds nice -n 19 tests/check-builds.sh
timed host-tests ctest_suite host-tests nice -n 19 ctest --preset host
finish_beside win64-tests "$win64_run" build/win64-tests.log ctest
if $smoke; then
  finish_beside smoke-win32 "$smoke_run" build/smoke-win32.log
fi
trap - EXIT

cat "$times"
grep -h "^time: " build/smoke-win32.log 2>/dev/null | sed 's/^time: \(smoke-win32: \)\?/time: smoke-win32: /' || true
grep -h "^time: " build/win64/Testing/Temporary/LastTest.log 2>/dev/null | sed 's/^time: /time: win64-tests: /' || true
awk '/^[a-z0-9-]+: [0-9]+ passed, [0-9]+ failed$/ { passed += $2; failed += $4 }
     END { printf "summary: %d passed, %d failed\n", passed, failed; exit failed > 0 }' "$results" || status=1
exit $status
