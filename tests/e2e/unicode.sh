#!/usr/bin/env bash
# Users and folders named in any script. Each row is a new prefix made for a
# user of its name, and an install into a destination typed into the folder
# chooser: the files, the registry values, the shortcuts and what they start,
# the chooser showing the folder again, and the product's uninstaller.
source "$(dirname "$0")/lib.sh"
harness_start
chooser="Choose Folder"
rows_dir="$setup_build/unicode-prefixes"

# A Cyrillic path of over 200 characters, more than 260 bytes in UTF-8, in
# folders of 38 letters (a Unix file name has at most 255 bytes).
long_cyrillic='C:'
for ((i = 0; i < 5; i++)); do long_cyrillic+='\ПрограммыПрограммыПрограммыПрограммыДД'; done
long_cyrillic+="\\$product_name"

#     user|destination typed into the chooser
rows=(
  "Anna|C:\\Apps\\$product_name"
  "Łukasz|C:\\Apps\\$product_name"
  "山田|C:\\Apps\\$product_name"
  "Anna|C:\\Zürich\\$product_name"
  "Anna|C:\\Программы\\$product_name"
  "Łukasz|C:\\山田のアプリ\\$product_name"
  "Anna|$long_cyrillic"
)

# expect_link ROW FOLDER DEST: the shortcut in the shell folder FOLDER targets
# the installed main program and starts it.
expect_link() {
  local link product
  link="$(shell_folder "$2")/$link_name"
  expect "$1: the $2 shortcut targets the main program" equals "$(link_target "$link")" "$3\\${member_names[0]}" ||
    return
  open_link product "$link" && expect "$1: the $2 shortcut starts the product" wait_for_window "$product_name" "$product"
  stop_program "$product"
}

row_number=0
for row in "${rows[@]}"; do
  IFS='|' read -r user dest <<<"$row"
  row_number=$((row_number + 1))
  what="user $user, destination $dest"
  [ ${#dest} -le 60 ] || what="user $user, destination of ${#dest} characters"
  use_fresh_prefix "$rows_dir/$row_number" "$user"
  # The parent folder exists, so that the chooser shows it.
  parent=$(unix_path "${dest%\\*}")
  mkdir -p "$parent"
  start_setup
  expect "$what: the chooser takes the typed folder" choose_destination "$dest"
  expect "$what: the setup window shows it" equals "$(destination)" "$dest"
  # Browse again: the chooser opens on the folder, listed and drawn.
  press alt+b
  wait_for_window "$chooser"
  expect "$what: the chooser lists the folder" bash -c 'grep -Fxq -- "$1" <<<"$2"' _ "$(basename "$parent")" \
    "$(list_items "$chooser")"
  window_screenshot "unicode-$row_number-chooser" "$chooser"
  press Return
  wait_for_no_window "$chooser"
  expect "$what: OK keeps the folder" equals "$(destination)" "$dest"

  click_control "$setup_title" "Add icon to desktop"
  press Return
  expect "$what: installed" wait_until window_shows Setup "$report_text"
  window_screenshot "unicode-$row_number-setup" "$setup_title"
  press Return
  wait_for_setup_exit
  expect "$what: exit code 0" equals "$setup_status" 0
  close_product
  expect_installed_files "$(unix_path "$dest")"
  expect_recorded "$dest"
  for folder in Startup "Start Menu" Desktop; do expect_link "$what" "$folder" "$dest"; done

  uninstaller=$(unix_path "$dest")/${member_names[2]}
  start_program uninstall_pid "$(unix_path "$dest")" "$uninstaller" /quiet
  wait_for_exit "$uninstall_pid"
  expect "$what: the uninstaller ends with exit code 0" equals "$exit_status" 0
  wait_until_absent "$(unix_path "$dest")"
  expect "$what: the uninstaller leaves no product file" absent "$(unix_path "$dest")"
  expect "$what: the uninstaller leaves no product key" no_reg_key "$product_key"
  expect "$what: the uninstaller leaves no uninstall entry" no_reg_key "$uninstall_key"
  for folder in Startup "Start Menu" Desktop; do
    expect "$what: no shortcut is left in $folder" absent "$(shell_folder "$folder")/$link_name"
  done
done
finish
