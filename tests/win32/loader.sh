# Sourced by the 32-bit smoke run: Wine's i386 loader, run under qemu-i386.
# This machine's kernel cannot start 32-bit Linux programs, so a private copy
# of the loader folder ($win32_loader, set by the caller) has a wine-preloader
# that hands every new 32-bit process to qemu-i386. Sets wine_command, the
# command that runs a Windows program through it.
i386_wine=/usr/lib/i386-linux-gnu/wine

# Wine starts every new 32-bit process as "<bin>/wine-preloader <bin>/wine
# ARGS": here that runs the loader under qemu-i386. A few programs that a
# session starts are of no use to the run, and each would cost a 32-bit
# process: they fail at once instead. Those are the desktop menu entries for
# the links made (winemenubuilder), the drivers' host (winedevice: mount
# manager, network, USB and HID buses), plug and play and the shared service
# host (the event log). Under qemu the drivers' host crashes in most sessions
# anyway, at a fault that Wine cannot handle there.
preloader_script() {
  cat <<'SCRIPT'
#!/bin/sh
# Called by Wine as: wine-preloader <bin>/wine ARGS...
shift
case "$1" in
  *\\winemenubuilder.exe | *\\winedevice.exe | *\\plugplay.exe | *\\svchost.exe) exit 1 ;;
esac
WINELOADERNOEXEC=1 exec /usr/bin/qemu-i386 -L / "$(dirname "$0")/wine" "$@"
SCRIPT
}

# Wine finds its dll, bin and data folders from the resolved paths of the
# loader and of ntdll.so, so both are real copies in the private tree; the
# rest are links to the installed Wine.
loader_is_current() {
  [ "$(cat "$win32_loader/lib/wine/wine-preloader" 2>/dev/null)" == "$(preloader_script)" ] &&
    cmp -s "$win32_loader/lib/wine/wine" /usr/lib/wine/wine &&
    cmp -s "$win32_loader/lib/i386-linux-gnu/wine/i386-unix/ntdll.so" "$i386_wine/i386-unix/ntdll.so"
}

make_loader() {
  loader_is_current && return 0
  local tree=$win32_loader.new
  rm -rf "$tree"
  mkdir -p "$tree/lib/wine" "$tree/lib/i386-linux-gnu/wine/i386-unix" "$tree/share" &&
    ln -s "$i386_wine"/i386-unix/* "$tree/lib/i386-linux-gnu/wine/i386-unix/" &&
    rm "$tree/lib/i386-linux-gnu/wine/i386-unix/ntdll.so" &&
    cp "$i386_wine/i386-unix/ntdll.so" "$tree/lib/i386-linux-gnu/wine/i386-unix/" &&
    ln -s "$i386_wine/i386-windows" "$tree/lib/i386-linux-gnu/wine/i386-windows" &&
    ln -s /usr/share/wine "$tree/share/wine" &&
    cp /usr/lib/wine/wine "$tree/lib/wine/wine" &&
    ln -s "$WINESERVER" "$tree/lib/wine/wineserver" &&
    preloader_script >"$tree/lib/wine/wine-preloader" &&
    chmod +x "$tree/lib/wine/wine-preloader" &&
    rm -rf "$win32_loader" && mv "$tree" "$win32_loader"
}

wine_command=("$win32_loader/lib/wine/wine-preloader" "$win32_loader/lib/wine/wine")
