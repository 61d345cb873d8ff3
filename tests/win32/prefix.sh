# Sourced by the 32-bit smoke run: a 64-bit prefix, which runs 32-bit programs
# as 64-bit Windows does, kept outside the source tree and keyed by the Wine
# version, so that later runs on the same machine reuse it: its 32-bit parts
# cost minutes under qemu. Every run starts from the registry it was made
# with. Its functions run Windows programs with wine_command, which
# tests/win32/loader.sh sets once this has set smoke_loader.
wine32_version=$(dpkg-query -W -f='${Version}' wine32:i386 2>/dev/null)
smoke_cache=${SETUP_WINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orvantis-setup}/wow64-wine-${wine32_version//[^A-Za-z0-9.+-]/_}
smoke_loader=$smoke_cache/loader
clean_registry=$smoke_cache/clean-registry
export WINEPREFIX=$smoke_cache/wineprefix
export HOME=$smoke_cache/home
export WINEARCH=win64
export WINESERVER=/usr/lib/wine/wineserver64
# Wine's own errors only, in the logs of the run.
export WINEDEBUG=-all,err+all
# Nothing the run needs: the .NET and HTML engines, and the debugger (a crash
# ends the process instead of waiting for one).
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
source "$(dirname "${BASH_SOURCE[0]}")/../prefix-fonts.sh"
# Making the prefix may take this long: a loaded machine doubles the minutes
# that each 32-bit process costs, but a hang ends as a failure.
prefix_limit=2700

server_start() { "$WINESERVER" -p </dev/null >/dev/null 2>&1; }

server_stop() {
  "$WINESERVER" -k >/dev/null 2>&1
  "$WINESERVER" -w >/dev/null 2>&1
  true
}

prefix_ready() { [ -f "$clean_registry/system.reg" ] && [ -f "$WINEPREFIX/system.reg" ]; }

# One try at a new prefix ($1: the log). The first process gives up waiting
# for the prefix's initialisation after a while, which goes on without it: the
# prefix is made when the server, started by that process and not kept, exits
# on its own. Complete means that the initialisation said so at its end and
# that the services it installs last are registered.
create_prefix_once() {
  rm -rf "$WINEPREFIX" "$clean_registry"
  mkdir -p "$HOME"
  timeout "$prefix_limit" "${wine_command[@]}" wineboot -i </dev/null >>"$1" 2>&1
  timeout "$prefix_limit" "$WINESERVER" -w || return 1
  grep -q 'has been updated' "$1" &&
    grep -q '^\[System\\\\CurrentControlSet\\\\Services\\\\RpcSs\]' "$WINEPREFIX/system.reg" || return 1
  mkdir -p "$clean_registry"
  cp "$WINEPREFIX"/*.reg "$clean_registry/"
}

# prepare_prefix LOG: the prefix, made unless a complete one is there. Making
# it is the one step worth a second try: it depends on nothing the run
# checks, and a half-made prefix is thrown away.
prepare_prefix() {
  prefix_ready && return 0
  local started=$SECONDS attempt
  for attempt in 1 2; do
    echo "Making the prefix in $smoke_cache (attempt $attempt; its 32-bit parts take minutes under qemu)"
    : >"$1"
    if create_prefix_once "$1"; then
      echo "time: prefix made in $((SECONDS - started)) s"
      return 0
    fi
    server_stop
    echo "the prefix could not be made; see $1"
  done
  return 1
}

# Puts the prefix's registry back as it was made, with the run's settings, and
# Wine's own fonts in. The server must not be running: it would write its own
# registry back over it.
reset_prefix() {
  install_prefix_fonts
  cp "$clean_registry"/*.reg "$WINEPREFIX/"
  # No window manager runs here: Wine places its windows itself.
  printf '\n[Software\\\\Wine\\\\X11 Driver] %s\n"Managed"="N"\n' "$(date +%s)" >>"$WINEPREFIX/user.reg"
}
