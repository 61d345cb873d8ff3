#!/usr/bin/env bash
# Signs a program in place with osslsigncode (Authenticode, SHA-256); the
# build runs it after linking setup.exe:
#   sign.sh OSSLSIGNCODE PROGRAM PFX_FILE DESCRIPTION [TIMESTAMP_URL]
# The PFX file's password is read from the environment variable
# SETUP_SIGN_PASSWORD (none when unset) and never appears on a command line.
# The signing time is SOURCE_DATE_EPOCH when that is set. A timestamp server
# is asked only when a URL is given. When signing fails the program is
# removed, so that the next build links and signs it again.
set -uo pipefail
osslsigncode=$1 program=$2 pfx=$3 description=$4 timestamp_url=${5:-}

options=(-h sha256 -pkcs12 "$pfx" -n "$description")
[ -n "${SOURCE_DATE_EPOCH:-}" ] && options+=(-time "$SOURCE_DATE_EPOCH")
[ -n "$timestamp_url" ] && options+=(-ts "$timestamp_url")

if "$osslsigncode" sign "${options[@]}" -readpass <(printf '%s' "${SETUP_SIGN_PASSWORD:-}") \
    -in "$program" -out "$program.signed" >/dev/null; then
  mv -f "$program.signed" "$program"
else
  rm -f "$program" "$program.signed"
  echo "Signing $program failed" >&2
  exit 1
fi
