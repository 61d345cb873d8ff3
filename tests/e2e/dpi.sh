#!/usr/bin/env bash
# The windows on displays of 96, 120, 144 and 192 pixels per inch: a new
# prefix each, its DPI set before setup.exe first starts. Both windows scale
# from their definitions to it (the layout test, run at that DPI, checks every
# control, the texts and the directory list), and the install with Enter and
# the chooser's keys work as at 96.
source "$(dirname "$0")/lib.sh"
chooser="Choose Folder"
layout_test="$setup_build/tests/layout_test.exe"

# expect_client_area WHAT TITLE WIDTH HEIGHT DPI: the window's client area is
# the designed one scaled to the DPI, give or take a pixel.
expect_client_area() {
  local width height
  read -r width height <<<"$(wt client "$setup_pid" "$2")"
  expect "$1: client width" near "${width:-0}" $(($3 * $5 / 96))
  expect "$1: client height" near "${height:-0}" $(($4 * $5 / 96))
}

near() { [ $(($1 - $2)) -le 1 ] && [ $(($2 - $1)) -le 1 ] || { echo "  expected $2 (±1), got $1"; return 1; }; }

for dpi in 96 120 144 192; do
  use_fresh_prefix "$setup_build/dpi-prefixes/$dpi" Anna
  "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  expect "$dpi dpi: the layout test passes at this DPI" env LAYOUT_TEST_DPI="$dpi" "$WINE" "$layout_test" --gtest_brief=1

  start_setup
  expect_client_area "$dpi dpi: the setup window" "$setup_title" 310 271 "$dpi"
  window_screenshot "dpi-$dpi-setup" "$setup_title"
  expect "$dpi dpi: Alt+B opens the chooser" choose_destination 'C:\Apps\Orvantis'
  expect "$dpi dpi: the chooser's typed folder is taken" equals "$(destination)" 'C:\Apps\Orvantis'
  press alt+b
  wait_for_window "$chooser"
  expect_client_area "$dpi dpi: the chooser" "$chooser" 250 251 "$dpi"
  window_screenshot "dpi-$dpi-chooser" "$chooser"
  press Escape
  expect "$dpi dpi: Esc closes the chooser" wait_for_no_window "$chooser"
  press Return
  expect "$dpi dpi: Enter installs" wait_until window_shows Setup "$report_text"
  press Return
  wait_for_setup_exit
  expect "$dpi dpi: exit code 0" equals "$setup_status" 0
  expect "$dpi dpi: the files are where the user chose" \
    test -f "$WINEPREFIX/drive_c/Apps/Orvantis/${member_names[0]}"
  close_product
done
finish
