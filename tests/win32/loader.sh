# Sourced by the 32-bit smoke run: Wine's loaders in a private tree
# ($smoke_loader, set by the caller). The run is a 64-bit Windows that runs the
# shipped 32-bit setup.exe, as most users' is: the 64-bit programs (Wine's own
# services, the test tool) run natively, and every 32-bit one under qemu-i386,
# as this machine's kernel cannot start 32-bit Linux programs. The tree's
# wine-preloader hands each new 32-bit process to qemu-i386. Sets
# wine_command, the command that runs a Windows program through the tree.
i386_wine=/usr/lib/i386-linux-gnu/wine
amd64_wine=/usr/lib/x86_64-linux-gnu/wine

# Wine starts every new 32-bit process as "<bin>/wine-preloader <bin>/wine
# ARGS": here that runs the loader under qemu-i386. A few 32-bit programs that
# a session may start are of no use to the run, and each would cost minutes:
# they fail at once instead. Those are the desktop menu entries for the links
# made (winemenubuilder), the drivers' host (winedevice), plug and play and
# the shared service host.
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
# loaders and of their ntdll.so, so these are real copies in the private tree;
# the rest are links to the installed Wine.
loader_is_current() {
  [ "$(cat "$smoke_loader/lib/wine/wine-preloader" 2>/dev/null)" == "$(preloader_script)" ] &&
    cmp -s "$smoke_loader/lib/wine/wine" /usr/lib/wine/wine &&
    cmp -s "$smoke_loader/lib/wine/wine64" /usr/lib/wine/wine64 &&
    cmp -s "$smoke_loader/lib/i386-linux-gnu/wine/i386-unix/ntdll.so" "$i386_wine/i386-unix/ntdll.so" &&
    cmp -s "$smoke_loader/lib/x86_64-linux-gnu/wine/x86_64-unix/ntdll.so" "$amd64_wine/x86_64-unix/ntdll.so"
}

# add_arch TREE ARCH-DIR UNIX WINDOWS: one architecture's unix libraries (its
# ntdll.so copied) and its Windows libraries.
add_arch() {
  mkdir -p "$1/lib/$2/wine/$3" &&
    ln -s "/usr/lib/$2/wine/$3"/* "$1/lib/$2/wine/$3/" &&
    rm "$1/lib/$2/wine/$3/ntdll.so" &&
    cp "/usr/lib/$2/wine/$3/ntdll.so" "$1/lib/$2/wine/$3/" &&
    ln -s "/usr/lib/$2/wine/$4" "$1/lib/$2/wine/$4"
}

make_loader() {
  loader_is_current && return 0
  local tree=$smoke_loader.new
  rm -rf "$tree"
  mkdir -p "$tree/lib/wine" "$tree/share" &&
    add_arch "$tree" i386-linux-gnu i386-unix i386-windows &&
    add_arch "$tree" x86_64-linux-gnu x86_64-unix x86_64-windows &&
    ln -s /usr/share/wine "$tree/share/wine" &&
    cp /usr/lib/wine/wine /usr/lib/wine/wine64 "$tree/lib/wine/" &&
    ln -s "$WINESERVER" "$tree/lib/wine/wineserver" &&
    preloader_script >"$tree/lib/wine/wine-preloader" &&
    chmod +x "$tree/lib/wine/wine-preloader" &&
    rm -rf "$smoke_loader" && mv "$tree" "$smoke_loader"
}

wine_command=("$smoke_loader/lib/wine/wine64")
