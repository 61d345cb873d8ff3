# Sourced by the 32-bit smoke run: a pure win32 prefix served by the native
# 64-bit wineserver, kept outside the source tree and keyed by the Wine
# version, so that later runs on the same machine reuse it: making it costs
# many minutes under qemu. Every run starts from the registry it was made
# with. Its functions run Windows programs with wine_command, which
# tests/win32/loader.sh sets once this has set win32_loader.
wine32_version=$(dpkg-query -W -f='${Version}' wine32:i386 2>/dev/null)
win32_cache=${SETUP_WINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orvantis-setup}/win32-wine-${wine32_version//[^A-Za-z0-9.+-]/_}
win32_loader=$win32_cache/loader
clean_registry=$win32_cache/clean-registry
export WINEPREFIX=$win32_cache/wineprefix
export HOME=$win32_cache/home
export WINEARCH=win32
export WINESERVER=/usr/lib/wine/wineserver64
# Wine's own errors only, in the logs of the run.
export WINEDEBUG=-all,err+all
# Nothing the run needs: the .NET and HTML engines, and the debugger (a crash
# ends the process instead of waiting for one).
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
source "$(dirname "${BASH_SOURCE[0]}")/../prefix-fonts.sh"
# Making the prefix may take this long: a loaded machine doubles the minute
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
    echo "Making the win32 prefix in $win32_cache (attempt $attempt; takes many minutes under qemu)"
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
