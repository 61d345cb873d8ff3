#!/usr/bin/env bash
# Builds setup.exe (64-bit, with the default payload) when needed and runs it
# under Wine, in a prefix of its own in out/.
#
# On a display, the installer opens there for you to use. Without one, it runs
# on a virtual display where Install is pressed with the proposed settings, the
# started product is closed again, and what was installed is reported;
# screenshots of the window and of the report are saved in out/.
#
#   ./run.sh                   at 96 pixels per inch (100 %)
#   SETUP_DPI=144 ./run.sh     at another DPI: 144 is 150 %, 192 is 200 %
set -euo pipefail
cd "$(dirname "$0")"

if [ "${1:-}" != "--on-virtual-display" ]; then
  ./install-deps.sh
  cmake --preset win64 >/dev/null
  cmake --build build/win64 -j"$(nproc)" --target setup wintool >/dev/null
  mkdir -p out
  if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --on-virtual-display
  fi
fi

export WINE_DIR=out SCREENSHOTS=out
source tests/e2e/lib.sh build/win64/setup.exe
set +e
wine_start
# The display's DPI, read by each program as it starts.
"$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "${SETUP_DPI:-96}" /f >/dev/null 2>&1
harness_start
trap 'harness_stop; wine_stop' EXIT
# The last run's product would start with the prefix from its Startup shortcut.
reset_product

if [ "${1:-}" == "--on-virtual-display" ]; then
  start_setup
  window_screenshot setup-window "$setup_title"
  press alt+b
  if wait_for_window "Choose Folder"; then
    window_screenshot folder-chooser "Choose Folder"
    press Escape
    wait_for_no_window "Choose Folder"
  fi
  echo "The setup window is open; pressing Install."
  press Return
  if wait_for_window Setup; then
    screenshot report
    echo "Reported: $(window_texts Setup | head -1)"
    press Return
  fi
  wait_for_setup_exit
  echo "Installer exit code: $setup_status"
  if wait_for_window "$product_name" 0; then
    screenshot product
    echo "The product started; closing it."
    close_product
  fi
else
  start_program setup_pid "$PWD" build/win64/setup.exe
  patience=86400 wait_for_setup_exit
  echo "Installer exit code: $setup_status"
fi

echo
echo "Installed files in $install_dir:"
ls -l "$install_dir" 2>/dev/null | tail -n +2 || echo "  (none)"
echo "Registry:"
echo "  $product_key\\InstallDir = $(reg_value "$product_key" InstallDir)"
for name in DisplayName UninstallString DisplayVersion Publisher DisplayIcon InstallLocation InstallDate; do
  echo "  $uninstall_key\\$name = $(reg_value "$uninstall_key" "$name")"
done
for name in EstimatedSize NoModify NoRepair; do
  echo "  $uninstall_key\\$name = $(reg_number "$uninstall_key" "$name") (REG_DWORD)"
done
echo "Shortcuts:"
for folder in Startup "Start Menu" Desktop; do
  link="$(shell_folder "$folder")/$link_name"
  [ -f "$link" ] && echo "  $link (show command $(link_show_command "$link"))"
done
echo "Screenshots: $(ls out/*.png 2>/dev/null | tr '\n' ' ')"
