#!/usr/bin/env bash
# Checks the installer that users get. Builds setup.exe of the win32 and win64
# presets twice each, in two scratch folders one after the other, around a
# tiny payload (three empty members), and reports one line per check:
#   reproducible-PRESET  the two builds' setup.exe files are byte-identical, and
#                        so are the demo product's programs (no time stamp, no
#                        build folder in them)
#   stub-size            the 32-bit setup.exe, the stub that every download
#                        pays for, is at most 224 KiB
#   signing              setup.exe is unsigned by default; built again with
#                        SETUP_SIGN_PFX (a throwaway self-signed certificate)
#                        it carries a SHA-256 signature that verifies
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
# signed_by PROGRAM CERTIFICATE: osslsigncode verifies a SHA-256 signature
# made with the certificate.
signed_by() {
  local output
  output=$(osslsigncode verify -in "$1" -CAfile "$2" 2>&1) &&
    grep -q "Signature verification: ok" <<<"$output" &&
    grep -qE "Message digest algorithm *: SHA256" <<<"$output"
}

unsigned=$scratch/first/win32/setup.exe signed_dir=$scratch/second-build/win32
keys=$scratch/signing
mkdir -p "$keys"
password=throwaway-$RANDOM
if ! openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Orvantis test signer" \
       -keyout "$keys/key.pem" -out "$keys/cert.pem" >/dev/null 2>&1 ||
   ! openssl pkcs12 -export -inkey "$keys/key.pem" -in "$keys/cert.pem" -out "$keys/test.pfx" \
       -passout "pass:$password" >/dev/null 2>&1; then
  report signing failed "openssl could not make a test certificate"
elif [ ! -f "$unsigned" ] || osslsigncode verify -in "$unsigned" >/dev/null 2>&1; then
  report signing failed "the default build's $unsigned is not an unsigned program"
elif ! { cmake "$signed_dir" "-DSETUP_SIGN_PFX=$PWD/$keys/test.pfx" &&
         SETUP_SIGN_PASSWORD=$password cmake --build "$signed_dir" -j2 --target setup; } >"$keys/log" 2>&1; then
  report signing failed "the signed build failed (log in $keys/log)"
elif ! signed_by "$signed_dir/setup.exe" "$keys/cert.pem"; then
  report signing failed "$signed_dir/setup.exe carries no SHA-256 signature that verifies"
else
  report signing passed "unsigned by default; signed with SETUP_SIGN_PFX, the signature verifies"
fi
exit $status
