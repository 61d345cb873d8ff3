#!/usr/bin/env bash
# Checks the installer that users get, against the normal build of the win32
# preset (build/win32, built before): the same preset is built once more in
# another folder, and then reconfigured there twice. One line per check:
#   reproducible  the rebuild's setup.exe and demo programs are byte-identical
#                 to the normal build's (no time stamp, no build folder in them)
#   stub size     with a tiny payload (three empty members), setup.exe, the
#                 stub that every download pays for, is at most 210 KiB
#   signing       the normal build is unsigned; with SETUP_SIGN_PFX (a
#                 throwaway self-signed certificate) setup.exe carries a
#                 SHA-256 signature that verifies
# Ends with the result line "builds: N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
suite=builds
source tests/checks.sh
normal=build/win32
rebuild=build/check/win32
scratch=build/check
stub_limit=$((210 * 1024))
source "$normal/product.sh"
programs=(setup.exe "${member_names[@]/#/demo/}")

rm -rf "$scratch"
mkdir -p "$scratch"

# configure_rebuild OPTIONS...: the rebuild's settings, output in its log.
configure_rebuild() { cmake --preset win32 -B "$rebuild" -DSETUP_TESTS=OFF "$@" >>"$scratch/log" 2>&1; }

build_rebuild() { cmake --build "$rebuild" -j2 --target "$@" >>"$scratch/log" 2>&1; }

same_programs() {
  local program differing=()
  for program in "${programs[@]}"; do
    cmp -s "$normal/$program" "$rebuild/$program" || differing+=("$program")
  done
  [ ${#differing[@]} -eq 0 ] || { echo "  the builds differ in ${differing[*]}"; return 1; }
}

at_most() {
  local size
  size=$(stat -c %s "$1") || return 1
  echo "  $1 is $size bytes (limit $2)"
  [ "$size" -le "$2" ]
}

# signed_by PROGRAM CERTIFICATE: osslsigncode verifies a SHA-256 signature
# made with the certificate.
signed_by() {
  local output
  output=$(osslsigncode verify -in "$1" -CAfile "$2" 2>&1) &&
    grep -q "Signature verification: ok" <<<"$output" &&
    grep -qE "Message digest algorithm *: SHA256" <<<"$output"
}

# The verifier finds no signature, rather than failing for another reason.
unsigned() { grep -q "^No signature found" <<<"$(osslsigncode verify -in "$1" 2>&1)"; }

# A throwaway certificate in a PKCS#12 file ($1/test.pfx, password $2).
make_certificate() {
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Orvantis test signer" \
    -keyout "$1/key.pem" -out "$1/cert.pem" >/dev/null 2>&1 &&
    openssl pkcs12 -export -inkey "$1/key.pem" -in "$1/cert.pem" -out "$1/test.pfx" \
      -passout "pass:$2" >/dev/null 2>&1
}

members=()
for name in main.exe hook.dll uninstall.exe; do
  : >"$scratch/$name"
  members+=("$PWD/$scratch/$name")
done
keys=$scratch/signing password=throwaway-$RANDOM
mkdir -p "$keys"

build_again() { configure_rebuild && build_rebuild setup DemoMain DemoHook DemoUninstaller; }

build_stub() { configure_rebuild "-DSETUP_MEMBERS=$(IFS=';' && echo "${members[*]}")" && build_rebuild setup; }

build_signed() {
  make_certificate "$keys" "$password" &&
    configure_rebuild "-DSETUP_SIGN_PFX=$PWD/$keys/test.pfx" &&
    SETUP_SIGN_PASSWORD=$password build_rebuild setup
}

echo "Building the win32 preset again in $rebuild (log in $scratch/log)"
expect "the win32 preset builds again in another folder" build_again &&
  expect "reproducible: the rebuild's ${programs[*]} equal the normal build's" same_programs
expect "the stub builds with a tiny payload" build_stub &&
  expect "stub size: setup.exe with a tiny payload is at most $stub_limit bytes" at_most "$rebuild/setup.exe" "$stub_limit"
expect "signing: the normal build's setup.exe is unsigned" unsigned "$normal/setup.exe"
expect "the stub builds signed with a throwaway certificate" build_signed &&
  expect "signing: setup.exe carries a SHA-256 signature that verifies" signed_by "$rebuild/setup.exe" "$keys/cert.pem"
tally
