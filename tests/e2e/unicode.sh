#!/usr/bin/env bash
# Users and folders named in any script. Each row is a new prefix made for a
# user of its name, and an install into a destination typed into the folder
# chooser: the path field and the setup window showing it (for a folder named
# in a script whose faces lack the Latin letters, the name drawn in such a
# face), the files, the registry values, the shortcuts and what they start,
# the chooser showing the folder again, and the product's uninstaller; or, for
# a destination too long for the files it would hold, the refusal with
# nothing made. Then two folders whose names differ only in how an accent is
# written.
source "$(dirname "$0")/lib.sh"
chooser="Choose Folder"
rows_dir="$setup_build/unicode-prefixes"

# A Cyrillic path of over 200 characters, more than 260 bytes in UTF-8, in
# folders of 38 letters (a Unix file name has at most 255 bytes).
long_cyrillic='C:'
for ((i = 0; i < 5; i++)); do long_cyrillic+='\ПрограммыПрограммыПрограммыПрограммыДД'; done
long_cyrillic+="\\$product_name"

# "é" written as "e" and the combining accent U+0301, as some archives write it.
combining_acute=$'\xcc\x81'
cafe_decomposed="Cafe$combining_acute"
cafe_composed=$'Caf\xc3\xa9'

# Destinations at the system's path limit: three folders of a character that
# takes three bytes in UTF-8 (80 a folder, 240 bytes, within a Unix file
# name), 245 UTF-16 units, the longest whose files (13-unit names) keep
# within 259; and one more character.
cjk_folder=$(printf '山%.0s' {1..80})
at_limit="C:\\$cjk_folder\\$cjk_folder\\$cjk_folder"
past_limit="$at_limit山"

# The faces that draw folder names in Devanagari and Thai here
# (fonts-noto-core) have no Latin letters. Wine's edit control draws a
# Devanagari name after a backslash in Uniscribe's fallback face for the script
# whatever face it is given (bench/uniscribe-fallback.sh shows it), so its
# row checks the setup window's drawing of the name, not the path field's.
#
#     user|destination typed into the chooser|installs or refused|the face
#     that draws the parent folder's name|the controls checked to draw it so:
#     "path" (the chooser's path field), "label" (the setup window's)
rows=(
  "Anna|C:\\Apps\\$product_name|installs"
  "Łukasz|C:\\Apps\\$product_name|installs"
  "山田|C:\\Apps\\$product_name|installs"
  "Anna|C:\\Zürich\\$product_name|installs"
  "Anna|C:\\Программы\\$product_name|installs"
  "Łukasz|C:\\山田のアプリ\\$product_name|installs"
  "Anna|$long_cyrillic|installs"
  "Anna|C:\\$cafe_decomposed\\$product_name|installs"
  "Anna|C:\\हिन्दी ऐप\\$product_name|installs|Noto Sans Devanagari|label"
  "Anna|C:\\โปรแกรม ไทย\\$product_name|installs|Noto Sans Thai|path label"
  "Anna|$at_limit|installs"
  "Anna|$past_limit|refused"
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
  IFS='|' read -r user dest outcome face drawn_in <<<"$row"
  row_number=$((row_number + 1))
  what="user $user, destination $dest"
  units=$(($(printf '%s' "$dest" | iconv -f UTF-8 -t UTF-16LE | wc -c) / 2))
  [ "$units" -le 60 ] || what="user $user, destination of $units UTF-16 units"
  use_fresh_prefix "$rows_dir/$row_number" "$user"
  # The parent folder exists, so that the chooser shows it.
  parent=$(unix_path "${dest%\\*}")
  name=$(basename "$parent")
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
  # Unfocused, the path field shows its text unselected; Enter presses OK.
  press Tab
  expect "$what: the path field shows the folder" shows_text "$chooser" "$dest"
  if [[ " $drawn_in " == *" path "* ]]; then
    expect "$what: the path field draws $name in $face" shows_drawn "$chooser" "$dest" "$face" "$name"
  fi
  press Return
  wait_for_no_window "$chooser"
  expect "$what: OK keeps the folder" equals "$(destination)" "$dest"
  expect "$what: the setup window shows the folder" shows_text "$setup_title" "$dest"
  if [[ " $drawn_in " == *" label "* ]]; then
    expect "$what: the setup window draws $name in $face" shows_drawn "$setup_title" "$dest" "$face" "$name"
  fi

  click_control "$setup_title" "Add icon to desktop"
  press Return
  if [ "$outcome" == refused ]; then
    expect "$what: refused" wait_until window_shows Setup "Invalid destination folder."
    window_screenshot "unicode-$row_number-refused" Setup
    press Return
    expect "$what: the setup window stays" wait_for_window "$setup_title"
    expect "$what: no folder is made" absent "$(unix_path "$dest")"
    expect "$what: no product key" no_reg_key "$product_key"
    expect "$what: no uninstall entry" no_reg_key "$uninstall_key"
    for folder in Startup "Start Menu" Desktop; do
      expect "$what: no shortcut in $folder" absent "$(shell_folder "$folder")/$link_name"
    done
    press Escape
    wait_for_setup_exit
    expect "$what: exit code 0" equals "$setup_status" 0
    continue
  fi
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
  if start_program uninstall_pid "$(unix_path "$dest")" "$uninstaller" /quiet; then
    wait_for_exit "$uninstall_pid"
  else
    exit_status="not started"
  fi
  expect "$what: the uninstaller ends with exit code 0" equals "$exit_status" 0
  wait_until_absent "$(unix_path "$dest")"
  expect "$what: the uninstaller leaves no product file" absent "$(unix_path "$dest")"
  expect "$what: the uninstaller leaves no product key" no_reg_key "$product_key"
  expect "$what: the uninstaller leaves no uninstall entry" no_reg_key "$uninstall_key"
  for folder in Startup "Start Menu" Desktop; do
    expect "$what: no shortcut is left in $folder" absent "$(shell_folder "$folder")/$link_name"
  done
done

# Twin folders whose names differ only in how "é" is written: the chooser,
# last on one, seeded with a path through the other, opens on the other, in
# both orders; an install goes into the one typed.
use_fresh_prefix "$rows_dir/twins" Anna
mkdir -p "$(unix_path "C:\\$cafe_composed")/composed inside" "$(unix_path "C:\\$cafe_decomposed")/decomposed inside"
start_setup
choose_destination "C:\\$cafe_composed"
for order in "composed decomposed" "decomposed composed"; do
  read -r first second <<<"$order"
  first_name=cafe_$first second_name=cafe_$second
  press alt+b
  wait_for_window "$chooser"
  expect "twins: the chooser is on the $first folder" bash -c 'grep -Fxq -- "$1" <<<"$2"' _ "$first inside" \
    "$(list_items "$chooser")"
  press End shift+Home BackSpace
  type_text "C:\\${!second_name}"
  press Return
  wait_for_no_window "$chooser"
  press alt+b
  wait_for_window "$chooser"
  items=$(list_items "$chooser")
  expect "twins: seeded with the $second folder after the $first, the chooser lists the $second folder's" \
    bash -c 'grep -Fxq -- "$1" <<<"$3" && ! grep -Fxq -- "$2" <<<"$3"' _ "$second inside" "$first inside" "$items"
  window_screenshot "unicode-twins-$second" "$chooser"
  press Escape
  wait_for_no_window "$chooser"
done
dest="C:\\$cafe_decomposed\\$product_name"
expect "twins: the chooser takes a folder in the decomposed one" choose_destination "$dest"
press Return
expect "twins: installed" wait_until window_shows Setup "$report_text"
press Return
wait_for_setup_exit
close_product
expect_installed_files "$(unix_path "$dest")"
expect "twins: nothing is installed into the composed one" equals "$(ls "$(unix_path "C:\\$cafe_composed")")" \
  "composed inside"
finish
