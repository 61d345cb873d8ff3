#!/usr/bin/env bash
# Checks the installer that users get. Builds setup.exe of the win32 and win64
# presets twice each, in two scratch folders one after the other, around a
# tiny payload (three empty members), and reports one line per check:
#   reproducible-PRESET  the two builds' setup.exe files are byte-identical, and
#                        so are the demo product's programs (no time stamp, no
#                        build folder in them)
#   stub-size            the 32-bit setup.exe, the stub that every download
#                        pays for, is at most 224 KiB
# Exits non-zero when a check fails.
set -uo pipefail
cd "$(dirname "$0")/.."
scratch=build/check
stub_limit=$((224 * 1024))
programs=(setup.exe demo/Orvantis.exe demo/OrvanHook.dll demo/Uninstall.exe)

rm -rf "$scratch"
mkdir -p "$scratch/members"
members=()
for name in main.exe hook.dll uninstall.exe; do
  : >"$scratch/members/$name"
  members+=("$PWD/$scratch/members/$name")
done
member_list=$(IFS=';' && echo "${members[*]}")

# build DIR PRESET: the installer and the demo programs, output in DIR/log.
build() {
  mkdir -p "$1"
  { cmake --preset "$2" -B "$1" -DSETUP_TESTS=OFF "-DSETUP_MEMBERS=$member_list" &&
    cmake --build "$1" -j2 --target setup Orvantis OrvanHook Uninstall; } >"$1/log" 2>&1
}

status=0
report() {  # report NAME passed|failed DETAILS
  echo "$1: $2: $3"
  [ "$2" = passed ] || status=1
}

for preset in win32 win64; do
  first=$scratch/first/$preset second=$scratch/second-build/$preset
  if ! build "$first" "$preset" || ! build "$second" "$preset"; then
    report "reproducible-$preset" failed "a build failed (logs in $scratch)"
    continue
  fi
  differing=()
  for program in "${programs[@]}"; do
    cmp -s "$first/$program" "$second/$program" || differing+=("$program")
  done
  if [ ${#differing[@]} -eq 0 ]; then
    report "reproducible-$preset" passed "two builds give identical ${programs[*]}"
  else
    report "reproducible-$preset" failed "the two builds differ in ${differing[*]}"
  fi
done

stub=$scratch/first/win32/setup.exe
if [ -f "$stub" ]; then
  size=$(stat -c %s "$stub")
  verdict=passed
  [ "$size" -le "$stub_limit" ] || verdict=failed
  report stub-size "$verdict" "$stub is $size bytes (limit $stub_limit)"
else
  report stub-size failed "no 32-bit setup.exe was built"
fi
exit $status
