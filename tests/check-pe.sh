#!/usr/bin/env bash
# Checks a built setup.exe ($1) against what a shipped installer must be: a PE
# GUI program of the expected format ($2), with ASLR and DEP, importing only
# Windows system DLLs.
set -uo pipefail
exe=$1 format=$2
headers=$(x86_64-w64-mingw32-objdump -p "$exe" 2>&1) ||
  { echo "FAILED: objdump cannot read $exe"; echo "pe-check: 0 passed, 1 failed"; exit 1; }
problems=()
grep -q "file format $format" <<<"$headers" || problems+=("not a $format file")
grep -qE '^Subsystem[[:space:]]+00000002' <<<"$headers" || problems+=("not a GUI program")
grep -qw DYNAMIC_BASE <<<"$headers" || problems+=("no ASLR (DYNAMIC_BASE)")
grep -qw NX_COMPAT <<<"$headers" || problems+=("no DEP (NX_COMPAT)")
system_dlls='^(ADVAPI32|GDI32|KERNEL32|msvcrt|ole32|SHELL32|USER32|COMCTL32|OLEAUT32)\.dll$'
while read -r dll; do
  grep -qiE "$system_dlls" <<<"$dll" || problems+=("imports $dll")
done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
size=$(stat -c %s "$exe")
if [ ${#problems[@]} -eq 0 ]; then
  echo "ok: $exe is a $format GUI program with ASLR and DEP, importing system DLLs only ($size bytes)"
  echo "pe-check: 1 passed, 0 failed"
else
  joined=$(printf '; %s' "${problems[@]}")
  echo "FAILED: $exe: ${joined#; }"
  echo "pe-check: 0 passed, 1 failed"
  exit 1
fi
