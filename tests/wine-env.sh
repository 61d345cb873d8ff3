# Sourced by the test and run scripts: an isolated Wine prefix and HOME inside
# a build folder ($1), and the 64-bit loader.
build_dir=$(cd "$1" && pwd)
export WINE=/usr/lib/wine/wine64
export WINESERVER=/usr/lib/wine/wineserver64
export WINEPREFIX="$build_dir/wineprefix"
export HOME="$build_dir/home"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$HOME"
source "$(dirname "${BASH_SOURCE[0]}")/prefix-fonts.sh"

# Starts this prefix's server, kept until wine_stop, with Wine's background
# services detached from the caller's output; makes the prefix first when it
# is new.
wine_start() {
  wine_server_start
  wine_boot
}

# Starts this prefix's server and Wine's services for the rest of the calling
# script, which stops them when it ends. A server that runs already (an
# earlier run still going, or killed before its end) is not this run's: the
# script ends with status 2, saying how to stop it.
wine_start_own() {
  if ! wine_server_start; then
    echo "A Wine server already runs in $WINEPREFIX: wait for the run that started it, or stop it with" >&2
    echo "  WINEPREFIX=$WINEPREFIX $WINESERVER -k" >&2
    exit 2
  fi
  trap wine_stop EXIT
  wine_boot
}

# Starts this prefix's persistent server; fails when one runs already.
wine_server_start() {
  mkdir -p "$WINEPREFIX"
  "$WINESERVER" -p >/dev/null 2>&1 </dev/null
}

# Starts this prefix's persistent server again after wine_stop, waiting while
# the old one may still hold the prefix, so that the new session has a server
# of its own that stays until wine_stop.
wine_server_restart() {
  local try
  for try in 1 2 3 4 5 6 7 8 9 10; do
    wine_server_start && return
    sleep 0.5
  done
  echo "Cannot start the Wine server of $WINEPREFIX again" >&2
  return 1
}

# Starts Wine's services in the prefix, making the prefix first when it is new.
wine_boot() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$WINE" wineboot -i >/dev/null 2>&1 </dev/null
    # No window manager runs here: let Wine place its windows itself instead
    # of waiting for a manager that never answers.
    "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 </dev/null
    install_prefix_fonts
    # The desktop that a new prefix's first boot starts does not offer its
    # shell to other programs (the shell windows object); a user's session,
    # and every later one here, does. Boot once more, as a session would.
    wine_stop
    wine_server_restart
  fi
  "$WINE" wineboot >/dev/null 2>&1 </dev/null
}

wine_stop() {
  "$WINESERVER" -k >/dev/null 2>&1 || true
  "$WINESERVER" -w >/dev/null 2>&1 || true
}
