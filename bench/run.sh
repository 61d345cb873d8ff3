#!/usr/bin/env bash
# Extraction benchmark. For a payload that inflates to 256 MiB of mixed data
# and for one of 1 MiB: packs the members with the packer, builds a Windows
# program that carries the stream as its SETUPFILES resource and times
# ExtractSetupFiles under Wine, with the members written through to the disk
# before they take their names (wine) and without (wine-noflush), and times
# the same stream inflated natively with the machine's zlib into the same
# three files, not written through (native). Reports throughputs, their
# ratios, and the peak private (anonymous) memory of each extraction.
#
#   bench/run.sh            (BENCH_RUNS=N runs of each, default 7)
#
# Needs a display for Wine: run it under xvfb-run -a. Takes a few minutes;
# everything goes to build/bench.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$root/build/bench
runs=${BENCH_RUNS:-7}
mkdir -p "$work"

echo "== building the packer, the native extractor and the Windows program"
cmake --preset host -B "$work/host" -DSETUP_HOST_TESTS=OFF >/dev/null
cmake --build "$work/host" -j2 --target packpayload >/dev/null
g++ -O2 -std=c++17 -Wall -Wextra -Werror "$root/bench/NativeExtract.cpp" -lz -o "$work/native_extract"

declare -A total=([large]=$((256 << 20)) [small]=$((1 << 20)))
for name in small large; do
  python3 "$root/bench/make_members.py" "${total[$name]}" "$work/members-$name"
  members=("$work/members-$name"/{main.exe,hook.dll,uninstall.exe})
  "$work/host/tools/packpayload" "${members[@]}" "$work/$name.bin"
  cmake --preset win64 -B "$work/win64" -DSETUP_TESTS=OFF -DSETUP_BENCH=ON \
    -DSETUP_PAYLOAD="$work/$name.bin" >/dev/null
  cmake --build "$work/win64" -j2 --target extract_bench >/dev/null
  cp "$work/win64/bench/extract_bench.exe" "$work/extract_bench-$name.exe"
done

source "$root/tests/wine-env.sh" "$work/win64"
wine_start_own

results=$work/results.txt
: >"$results"
# run NAME SIDE COMMAND...: one extraction into a fresh folder, checked
# against the members, recorded as "NAME SIDE BYTES SECONDS PEAK_KIB".
run() {
  local name=$1 side=$2 out=$work/out-$2
  shift 2
  rm -rf "$out" && mkdir -p "$out"
  local output
  output=$(python3 "$root/bench/peak_memory.py" "$@" "$(out_arg "$side" "$out")" | tr -d '\r')
  [ -n "$output" ] || { echo "$side: the extraction failed" >&2; return 1; }
  cmp -s "$out/Orvantis.exe" "$work/members-$name/main.exe"
  cmp -s "$out/OrvanHook.dll" "$work/members-$name/hook.dll"
  cmp -s "$out/Uninstall.exe" "$work/members-$name/uninstall.exe"
  echo "$name $side $(head -1 <<<"$output") $(sed -n 's/^peak_rss_anon_kib //p' <<<"$output")" >>"$results"
}
out_arg() { if [ "$1" = native ]; then echo "$2"; else echo "Z:${2//\//\\}"; fi; }

for name in small large; do
  echo "== $name payload: $runs runs on each side"
  for _ in $(seq "$runs"); do
    run "$name" wine "$WINE" "$work/extract_bench-$name.exe"
    run "$name" wine-noflush "$WINE" "$work/extract_bench-$name.exe" --no-flush
    run "$name" native "$work/native_extract" "$work/$name.bin"
  done
done

python3 - "$results" "$work" <<'PY'
import os, statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
def pick(name, side):
    r = [(int(b), float(s), int(k)) for n, sd, b, s, k in rows if n == name and sd == side]
    rates = [b / s / (1 << 20) for b, s, _ in r]
    return statistics.median(rates), max(rates), max(k for *_, k in r), r[0][0]
peaks = {}
for name in ("large", "small"):
    native_median, native_best, native_peak, size = pick(name, "native")
    stream = os.path.getsize(f"{sys.argv[2]}/{name}.bin")
    print(f"{name}: {size / (1 << 20):.1f} MiB inflated from {stream / (1 << 20):.1f} MiB")
    print(f"  native        {native_median:7.1f} MiB/s median, {native_best:7.1f} best; peak RssAnon {native_peak} KiB")
    for side, label in (("wine-noflush", "not flushed"), ("wine", "flushed")):
        median, best, peak, _ = pick(name, side)
        peaks[name, side] = peak
        print(f"  Wine, {label:11} {median:7.1f} MiB/s median, {best:7.1f} best; peak RssAnon {peak} KiB; "
              f"ratio to native {median / native_median:.2f} (medians), {best / native_best:.2f} (bests)")
difference = (peaks["large", "wine"] - peaks["small", "wine"]) / 1024
print(f"peak private memory, large minus small payload: {difference:.2f} MiB")
PY
