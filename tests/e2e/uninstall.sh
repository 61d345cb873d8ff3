#!/usr/bin/env bash
# The product's uninstaller started from its own folder and from another one,
# with the install folder recorded as the installer records it: relative, with
# a trailing separator, a drive's root; a copy of the product that the record
# does not name, which goes alone; with the files that a killed install
# leaves in the folder; and the round trips through setup.exe with such
# destinations.
source "$(dirname "$0")/lib.sh"
harness_start
drive_c="$WINEPREFIX/drive_c"
members=("${member_names[@]}")
uninstaller_name=${member_names[2]}
link_folders=("$(shell_folder Startup)" "$(shell_folder "Start Menu")" "$(shell_folder Desktop)")
uninstall_title="$product_name Uninstall"
# A drive R: whose root is a folder of drive C.
r_drive="$drive_c/r-drive"
scratch=("$drive_c/work" "$drive_c/tools" "$drive_c/Apps" "$r_drive")

# Removes the product and the scratch folders. The product is never started
# here: reset_product, which closes it, is needed once, at the start.
reset_all() {
  rm -rf "$install_dir" "${scratch[@]}"
  for folder in "${link_folders[@]}"; do rm -f "$folder/$link_name"; done
  reg_delete "$product_key"
  reg_delete "$uninstall_key"
  mkdir -p "${scratch[@]}" "$drive_c/tools/bin"
  ln -sfn "$r_drive" "$WINEPREFIX/dosdevices/r:"
}

# The product as the installer leaves it: the payload's files in the folder
# $1, InstallDir = $2, the uninstall entry and a shortcut to its main program
# in each folder.
place_product() {
  mkdir -p "$1"
  for i in 0 1 2; do cp "${payload_members[i]}" "$1/${members[i]}"; done
  reg_set "$product_key" InstallDir "$2"
  reg_set "$uninstall_key" DisplayName "$product_name"
  for folder in "${link_folders[@]}"; do make_link "$folder/$link_name" "$1/${members[0]}"; done
}

# place_decoys DIR [NAMES...]: the user's own files with the product's names
# (all three by default), in the folder DIR.
place_decoys() {
  local folder=$1 member
  shift
  mkdir -p "$folder"
  for member in "${@:-${members[@]}}"; do echo "the user's own $member" >"$folder/$member"; done
}

# decoys_intact DIR [NAMES...]
decoys_intact() {
  local folder=$1 member
  shift
  for member in "${@:-${members[@]}}"; do
    [ "$(cat "$folder/$member" 2>/dev/null)" == "the user's own $member" ] ||
      { echo "  $folder/$member was touched"; return 1; }
  done
}

# Whether the window titled $1 of the process $2 shows the text $3 in any of
# its controls.
shows_text() { window_dump "$1" "$2" | grep -Fq -- "$3"; }

# Starts the uninstaller ($1, a Unix path) in the folder $2 with /quiet and
# sets uninstall_status to its exit code.
run_uninstaller() {
  local uninstaller
  start_program uninstaller "$2" "$1" /quiet
  wait_for_exit "$uninstaller"
  uninstall_status=$exit_status
}

# $1: what was tried; $2: the install folder, which must be gone with the
# keys and the shortcuts.
expect_removed() {
  wait_until_absent "$2"
  expect "$1: the install folder is gone" absent "$2"
  expect_removed_record "$1"
}

reset_product

# $1: what was tried: the keys and the shortcuts are gone.
expect_removed_record() {
  expect "$1: the product key is gone" no_reg_key "$product_key"
  expect "$1: the uninstall entry is gone" no_reg_key "$uninstall_key"
  for folder in "${link_folders[@]}"; do
    expect "$1: no shortcut is left in $(basename "$folder")" absent "$folder/$link_name"
  done
}

# $1: what was tried; $2: a copy of the product that the record does not
# name, which must be gone with its shortcuts, while the record stays.
expect_copy_removed() {
  wait_until_absent "$2"
  expect "$1: the copy's folder is gone" absent "$2"
  expect "$1: the product key stays" reg_key_exists "$product_key"
  expect "$1: the uninstall entry stays" reg_key_exists "$uninstall_key"
  for folder in "${link_folders[@]}"; do
    expect "$1: the copy's shortcut in $(basename "$folder") is gone" absent "$folder/$link_name"
  done
}

# $1: what was tried; $2: the install folder, whose files must stay with the
# keys.
expect_kept() {
  for member in "${members[@]}"; do
    expect "$1: $member stays" test -f "$2/$member"
  done
  expect "$1: the product key stays" reg_key_exists "$product_key"
  expect "$1: the uninstall entry stays" reg_key_exists "$uninstall_key"
}

# --- A relative InstallDir names the folder the installer was started from
# joined with it: the uninstaller finds its installation where it runs, never
# in its current folder, whose files with the product's names are the user's.
# A relative InstallDir that names no folder of its own (".", "..") names no
# installation: the uninstaller in a copy of the product removes that copy
# alone (the record stays), and a copy of it beside the user's files removes
# nothing (exit code 1).
#     InstallDir|installed in|uninstaller in|started from|user's files with the product's names|exit code|removed
relative_cases=(
  'Orvantis|work/Orvantis|work/Orvantis|tools|tools/Orvantis|0|all'
  'Orvantis|work/Orvantis|work/Orvantis|work/Orvantis||0|all'
  '..\Apps|Apps|Apps|tools/bin|tools/Apps|0|all'
  '..\Apps|Apps|Apps|Apps||0|all'
  '..|work|work|tools/bin|tools|0|copy'
  '.|work/Orvantis|tools|tools|tools|1|none'
  '.\|work/Orvantis|tools|tools|tools|1|none'
  '..|work/Orvantis|tools|tools|tools|1|none'
  '..\..|work/Orvantis|tools|tools|tools|1|none'
)
for case in "${relative_cases[@]}"; do
  IFS='|' read -r value installed runs_in start decoys code removed <<<"$case"
  what="InstallDir '$value', uninstaller in C:\\${runs_in//\//\\} started from C:\\${start//\//\\}"
  reset_all
  place_product "$drive_c/$installed" "$value"
  user_files=("${members[@]}")
  # A copy of the uninstaller stands beside the user's other files.
  [ "$runs_in" == "$installed" ] || user_files=("${members[@]:0:2}")
  [ -z "$decoys" ] || place_decoys "$drive_c/$decoys" "${user_files[@]}"
  [ "$runs_in" == "$installed" ] || cp "$drive_c/$installed/$uninstaller_name" "$drive_c/$runs_in/"
  run_uninstaller "$drive_c/$runs_in/$uninstaller_name" "$drive_c/$start"
  expect "$what: exit code $code" equals "$uninstall_status" "$code"
  case $removed in
    all) expect_removed "$what" "$drive_c/$installed" ;;
    copy) expect_copy_removed "$what" "$drive_c/$installed" ;;
    none) expect_kept "$what" "$drive_c/$installed" ;;
  esac
  [ -z "$decoys" ] || expect "$what: the user's files survive" decoys_intact "$drive_c/$decoys" "${user_files[@]}"
done

# --- A copy of the product outside any folder that the relative InstallDir
# can name: its uninstaller asks about that copy, names the record that stays,
# and removes the copy alone.
reset_all
place_product "$drive_c/work/Elsewhere" Orvantis
place_decoys "$drive_c/tools/Orvantis"
start_program uninstaller "$drive_c/tools" "$drive_c/work/Elsewhere/$uninstaller_name"
expect "a copy elsewhere: the uninstaller asks" wait_for_window "$uninstall_title" "$uninstaller"
screenshot uninstall-copy-elsewhere
expect "a copy elsewhere: the copy is named" shows_text "$uninstall_title" "$uninstaller" \
  "Remove the copy of $product_name in \"C:\\work\\Elsewhere\" from this computer?"
expect "a copy elsewhere: the recorded installation stays" shows_text "$uninstall_title" "$uninstaller" \
  'The installation in "Orvantis" stays.'
press Return
expect "a copy elsewhere: the uninstaller reports" \
  wait_until window_shows "$uninstall_title" "The copy of $product_name in \"C:\\work\\Elsewhere\" has been removed." "$uninstaller"
press Return
wait_for_exit "$uninstaller"
expect "a copy elsewhere: exit code 0" equals "$exit_status" 0
expect_copy_removed "a copy elsewhere" "$drive_c/work/Elsewhere"
expect "a copy elsewhere: the user's files survive" decoys_intact "$drive_c/tools/Orvantis"

# --- An uninstaller beside the user's files, outside any folder that the
# relative InstallDir can name, removes nothing and says where to start it
# from.
reset_all
place_product "$drive_c/work/Orvantis" Orvantis
place_decoys "$drive_c/tools" "${members[@]:0:2}"
cp "$drive_c/work/Orvantis/$uninstaller_name" "$drive_c/tools/"
start_program uninstaller "$drive_c/tools" "$drive_c/tools/$uninstaller_name"
expect "a foreign folder: the uninstaller explains" wait_for_window "$uninstall_title" "$uninstaller"
screenshot uninstall-foreign-folder
expect "a foreign folder: the recorded folder is named" shows_text "$uninstall_title" "$uninstaller" '"Orvantis"'
expect "a foreign folder: where to start it from" shows_text "$uninstall_title" "$uninstaller" \
  "Start the $uninstaller_name that is in the installation folder."
press Return
wait_for_exit "$uninstaller"
expect "a foreign folder: exit code 1" equals "$exit_status" 1
expect_kept "a foreign folder" "$drive_c/work/Orvantis"
expect "a foreign folder: the shortcuts stay" test -f "${link_folders[0]}/$link_name"
expect "a foreign folder: the user's files survive" decoys_intact "$drive_c/tools" "${members[@]:0:2}"

# --- A drive-relative InstallDir names a folder of its own drive only: the
# same folder names on another drive are not the installation, but a copy,
# which goes alone.
reset_all
place_product "$drive_c/Apps" 'C:Apps'
run_uninstaller "$drive_c/Apps/$uninstaller_name" "$drive_c/tools"
expect "InstallDir 'C:Apps' on drive C: exit code 0" equals "$uninstall_status" 0
expect_removed "InstallDir 'C:Apps' on drive C" "$drive_c/Apps"
reset_all
place_product "$r_drive/Apps" 'C:Apps'
run_uninstaller "$r_drive/Apps/$uninstaller_name" "$drive_c/tools"
expect "InstallDir 'C:Apps' on drive R: exit code 0" equals "$uninstall_status" 0
expect_copy_removed "InstallDir 'C:Apps' on drive R" "$r_drive/Apps"

# --- An InstallDir with a trailing separator: the installed uninstaller from
# its own folder and from another one; another copy of it, alone in a folder
# of its own, removes nothing.
program_files_dir="C:\\Program Files\\$product_name\\"
trailing_cases=(
  "installed|$install_dir"
  "installed|$drive_c/tools"
  "built|$drive_c/tools"
)
for case in "${trailing_cases[@]}"; do
  IFS='|' read -r which start <<<"$case"
  what="InstallDir '$program_files_dir', the $which uninstaller started from $(basename "$start")"
  reset_all
  place_product "$install_dir" "$program_files_dir"
  uninstaller="$install_dir/$uninstaller_name"
  if [ "$which" == built ]; then
    uninstaller=$drive_c/tools/bin/$uninstaller_name
    cp "${payload_members[2]}" "$uninstaller"
  fi
  run_uninstaller "$uninstaller" "$start"
  if [ "$which" == built ]; then
    expect "$what: exit code 1" equals "$uninstall_status" 1
    expect_kept "$what" "$install_dir"
  else
    expect "$what: exit code 0" equals "$uninstall_status" 0
    expect_removed "$what" "$install_dir"
  fi
done

# --- A drive's root keeps its separator: the copy that finishes the removal
# gets "R:\" as one argument and deletes the uninstaller.
reset_all
place_product "$r_drive" 'R:\'
run_uninstaller "$r_drive/$uninstaller_name" "$r_drive"
expect "InstallDir 'R:\\': exit code 0" equals "$uninstall_status" 0
wait_until_absent "$r_drive/$uninstaller_name"
for member in "${members[@]}"; do
  expect "InstallDir 'R:\\': $member is gone" absent "$r_drive/$member"
done
expect "InstallDir 'R:\\': the product key is gone" no_reg_key "$product_key"

# --- A folder that holds the user's own files stays, with those files.
reset_all
place_product "$install_dir" "$program_files_dir"
echo "notes" >"$install_dir/notes.txt"
run_uninstaller "$install_dir/$uninstaller_name" "$install_dir"
expect "a folder with the user's files: exit code 0" equals "$uninstall_status" 0
wait_until_absent "$install_dir/$uninstaller_name"
sleep 1
for member in "${members[@]}"; do
  expect "a folder with the user's files: $member is gone" absent "$install_dir/$member"
done
expect "a folder with the user's files: the user's file stays" test -f "$install_dir/notes.txt"

# --- What an install killed half-way leaves beside the product: its staging
# files, and the backups of the members it was replacing, one of them a
# second name of the uninstaller's own file. The uninstaller removes exactly
# those names: the user's files with names like them stay, and the folder
# with them.
killed_install_files=("$staging_prefix"{0,1,2}.tmp "$staging_prefix"{0,1,2}.bak)
like_them=("${staging_prefix}3.tmp" "${staging_prefix}0.txt" "$staging_prefix.bak" "my${staging_prefix}0.tmp")
for users_files in none "some with names like them"; do
  what="the files of a killed install, the user's files: $users_files"
  reset_all
  place_product "$install_dir" "C:\\Program Files\\$product_name"
  for name in "${killed_install_files[@]:0:5}"; do echo "left by a killed install" >"$install_dir/$name"; done
  ln "$install_dir/$uninstaller_name" "$install_dir/${killed_install_files[5]}"
  [ "$users_files" == none ] || place_decoys "$install_dir" "${like_them[@]}"
  run_uninstaller "$install_dir/$uninstaller_name" "$install_dir"
  expect "$what: exit code 0" equals "$uninstall_status" 0
  if [ "$users_files" == none ]; then
    expect_removed "$what" "$install_dir"
  else
    wait_until_absent "$install_dir/${killed_install_files[5]}"
    for name in "${members[@]}" "${killed_install_files[@]}"; do
      expect "$what: $name is gone" absent "$install_dir/$name"
    done
    expect "$what: the user's files stay" decoys_intact "$install_dir" "${like_them[@]}"
  fi
done

# --- Names planted in the install folder as symbolic links to files and
# folders outside it: the killed install's six names, then the hook library's
# name. The uninstaller acts on none of them: every file outside stays byte
# for byte, and a planted member keeps the record, so nothing is left that
# cannot be removed.
outside="$drive_c/outside"
# plant_link NAME TARGET_KIND: the install folder's NAME links to a file or a
# folder outside, whose file outside_files maps to its content.
declare -A outside_files
plant_link() {
  local target=$outside/$2-$1 file
  file=$target
  [ "$2" == folder ] && file=$target/inside.txt
  mkdir -p "$(dirname "$file")"
  outside_files[$file]="outside, behind $1"
  echo "${outside_files[$file]}" >"$file"
  ln -s "$target" "$install_dir/$1"
}
# outside_intact: every file outside is there and holds what it was given.
outside_intact() {
  local file
  for file in "${!outside_files[@]}"; do
    [ "$(cat "$file" 2>/dev/null)" == "${outside_files[$file]}" ] || { echo "  $file is missing or changed"; return 1; }
  done
}
for planted in "killed install's names" "hook library's name"; do
  what="links planted as the $planted"
  reset_all
  rm -rf "$outside"
  outside_files=()
  place_product "$install_dir" "C:\\Program Files\\$product_name"
  if [ "$planted" == "hook library's name" ]; then
    rm "$install_dir/${members[1]}"
    plant_link "${members[1]}" file
  else
    kinds=(file folder file folder file folder)
    for i in "${!killed_install_files[@]}"; do plant_link "${killed_install_files[i]}" "${kinds[i]}"; done
  fi
  run_uninstaller "$install_dir/$uninstaller_name" "$drive_c/tools"
  if [ "$planted" == "hook library's name" ]; then
    expect "$what: exit code 1" equals "$uninstall_status" 1
    expect "$what: the link stays" test -L "$install_dir/${members[1]}"
    expect "$what: the product key stays" reg_key_exists "$product_key"
    expect "$what: the uninstall entry stays" reg_key_exists "$uninstall_key"
  else
    expect "$what: exit code 0" equals "$uninstall_status" 0
    wait_until_absent "$install_dir/$uninstaller_name"
    for name in "${members[@]}"; do expect "$what: $name is gone" absent "$install_dir/$name"; done
    for name in "${killed_install_files[@]}"; do expect "$what: the link $name stays" test -L "$install_dir/$name"; done
    expect_removed_record "$what"
  fi
  expect "$what: every file outside stays as it was" outside_intact
done
rm -rf "$outside"

# --- Programs that use the product's files while it is removed: the
# product itself, which closes when asked, and a program that keeps the hook
# library loaded and refuses to close. Asked interactively (Yes, No) and
# with /quiet (no question): either the whole product is gone or the whole
# product and its entry stay.
win_install_dir=$(windows_path "$install_dir")

# The uninstaller's question to close the programs NAME..., each on a line.
asks_to_close() {
  asks_naming "$uninstall_title" "$uninstaller" \
    "Th(is program uses|ese programs use) files of $product_name and must be closed first:" "$@"
}

# start_holder KIND: the product (KIND product) or the stubborn holder of
# its hook library runs; holder is its process id, holder_title its window.
start_holder() {
  if [ "$1" == product ]; then
    holder_title=$product_name
    start_program holder "$install_dir" "$install_dir/${members[0]}"
  else
    holder_title="Hook Holder"
    start_program holder "$drive_c/tools" "$wintool" stubborn "$win_install_dir\\${members[1]}" "$holder_title"
  fi
  expect "$what: $holder_title runs" wait_for_window "$holder_title" "$holder"
}

#     what runs|how the uninstaller is started|answer to the question to close|exit code
running_cases=(
  'product|asking|Yes|0'
  'product|asking|No|2'
  'holder|asking|Yes|1'
  'product|quiet||0'
  'holder|quiet||1'
)
for case in "${running_cases[@]}"; do
  IFS='|' read -r runs how answer code <<<"$case"
  what="the uninstaller while the $runs runs, $how${answer:+, $answer}"
  reset_all
  place_product "$install_dir" "C:\\Program Files\\$product_name"
  start_holder "$runs"
  if [ "$how" == quiet ]; then
    run_uninstaller "$install_dir/$uninstaller_name" "$drive_c/tools"
  else
    start_program uninstaller "$drive_c/tools" "$install_dir/$uninstaller_name"
    expect "$what: it asks to remove" wait_for_window "$uninstall_title" "$uninstaller"
    # The program just started may still have the keyboard: a person answers
    # once the question is the active window.
    wait_until is_active "$uninstall_title" "$uninstaller"
    press Return
    expect "$what: it asks to close $holder_title" wait_until asks_to_close "$holder_title"
    if [ "$answer" == Yes ]; then press Return; else press n; fi
    if [ "$code" == 0 ]; then
      expect "$what: it reports" wait_until window_shows "$uninstall_title" "$product_name has been removed." "$uninstaller"
      press Return
    elif [ "$code" == 1 ]; then
      expect "$what: after the wait it names the program still running" wait_until window_shows "$uninstall_title" \
        "$product_name has not been removed, because this program is still running:" "$uninstaller"
      expect "$what: $holder_title is named" shows_text "$uninstall_title" "$uninstaller" "$holder_title"
      press Return
    fi
    wait_for_exit "$uninstaller"
    uninstall_status=$exit_status
    # One that a failed check left waiting would hold the next rows' files.
    [ "$uninstall_status" != running ] || stop_program "$uninstaller"
  fi
  expect "$what: exit code $code" equals "$uninstall_status" "$code"
  if [ "$code" == 0 ]; then
    wait_for_exit "$holder"
    expect "$what: $holder_title has closed" equals "$exit_status" 0
    expect_removed "$what" "$install_dir"
  else
    expect "$what: $holder_title still runs" wait_for_window "$holder_title" "$holder"
    expect_kept "$what" "$install_dir"
    expect "$what: the shortcuts stay" test -f "${link_folders[0]}/$link_name"
    stop_program "$holder"
  fi
done

# --- The round trips through setup.exe: a relative destination and one with
# a trailing separator, typed in the folder chooser; every shortcut ticked,
# the product not started. The chooser's folder list makes C:\Program Files
# the installer's current folder, against which "..\Apps" is C:\Apps.
# The uninstaller is started from C:\tools\bin, where "..\Apps" names
# C:\tools\Apps.
#     typed destination|InstallDir|installed in|user's files with the product's names
round_trips=(
  '..\Apps|..\Apps|Apps|tools/Apps'
  "C:\\Program Files\\$product_name\\\\|C:\\Program Files\\$product_name\\|Program Files/$product_name|"
)
for case in "${round_trips[@]}"; do
  IFS='|' read -r typed value installed decoys <<<"$case"
  what="the round trip through '$value'"
  reset_all
  # The install makes the folder, which then goes with the product.
  rm -rf "${drive_c:?}/$installed"
  [ -z "$decoys" ] || place_decoys "$drive_c/$decoys"
  start_setup
  choose_destination "$typed"
  click_control "$setup_title" "Add icon to desktop"
  click_control "$setup_title" "Launch the application"
  click_control "$setup_title" Install
  wait_for_window Setup
  expect "$what: installed" window_shows Setup "$report_text"
  press Return
  wait_for_setup_exit
  expect "$what: InstallDir" equals "$(reg_value "$product_key" InstallDir)" "$value"
  for folder in "${link_folders[@]}"; do
    expect "$what: a shortcut in $(basename "$folder")" test -f "$folder/$link_name"
  done
  if [ -z "$decoys" ]; then
    # A copy of the installation's folder beside it: its uninstaller removes
    # that copy alone; the installation, its record and shortcuts stay.
    copy="$drive_c/$installed copy"
    cp -a "$drive_c/$installed" "$copy"
    for folder in "${link_folders[@]}"; do cp "$folder/$link_name" "$drive_c/tools/$(basename "$folder").lnk"; done
    run_uninstaller "$copy/$uninstaller_name" "$drive_c/tools/bin"
    expect "$what, a copy beside it: exit code 0" equals "$uninstall_status" 0
    wait_until_absent "$copy"
    expect "$what, a copy beside it: the copy is gone" absent "$copy"
    expect_installed_files "$drive_c/$installed"
    expect "$what, a copy beside it: InstallDir stays" equals "$(reg_value "$product_key" InstallDir)" "$value"
    expect "$what, a copy beside it: the entry stays" reg_key_exists "$uninstall_key"
    for folder in "${link_folders[@]}"; do
      expect "$what, a copy beside it: the shortcut in $(basename "$folder") stays" \
        same_file "$folder/$link_name" "$drive_c/tools/$(basename "$folder").lnk"
    done
  fi
  run_uninstaller "$drive_c/$installed/$uninstaller_name" "$drive_c/tools/bin"
  expect "$what: exit code 0" equals "$uninstall_status" 0
  expect_removed "$what" "$drive_c/$installed"
  [ -z "$decoys" ] || expect "$what: the user's files survive" decoys_intact "$drive_c/$decoys"
done

reset_all
rm -rf "${scratch[@]}" "$WINEPREFIX/dosdevices/r:"
finish
