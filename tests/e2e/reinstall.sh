#!/usr/bin/env bash
# Installing again over a working installation when the install cannot end
# well: a damaged download, a member in use or read-only, a scanner holding
# the new files, a full disk, the installer killed half-way (and the
# uninstaller run after that). Each row starts from a complete previous
# installation with known contents, meets its fault as a user would, and then
# compares every file of the installation folder byte for byte with what it
# was.
source "$(dirname "$0")/lib.sh"
harness_start
work=$setup_build/e2e-reinstall
umount "$work/volume" 2>/dev/null
rm -rf "$work"
mkdir -p "$work"
win_install_dir="C:\\Program Files\\$product_name"

# ---- The previous installation ----------------------------------------------

# A first install with Enter, whose files then become an earlier version: a
# line of its own appended to each member, which keeps them runnable. The
# folder's files are saved to compare with.
reset_product
expect_install_with_enter
for member in "${member_names[@]}"; do echo "an earlier version" >>"$install_dir/$member"; done
previous=$work/previous
cp -a "$install_dir" "$previous"

# Puts the previous installation's files back into the folder DIR, and
# nothing else.
restore_previous() {
  rm -rf "$1"
  cp -a "$previous" "$1"
}

# as_before DIR: the folder holds the previous installation's files byte for
# byte, and no other file.
as_before() { diff -r "$previous" "$1" >/dev/null || { diff -r "$previous" "$1" | sed 's/^/  /' | head -5; return 1; }; }

# whole_member DIR I NEW: member I in DIR is whole, the previous one or NEW.
whole_member() {
  local file=$1/${member_names[$2]}
  cmp -s "$file" "$previous/${member_names[$2]}" || cmp -s "$file" "$3" ||
    { echo "  $file is neither the previous member nor the new one"; return 1; }
}

# only_members DIR: the folder holds the members and no other file.
only_members() {
  equals "$(ls -A "$1" | sort | tr '\n' ' ')" "$(printf '%s\n' "${member_names[@]}" | sort | tr '\n' ' ')"
}

# start_copy PROGRAM: starts another setup.exe, a copy of this build's with
# another payload, and waits for its window (start_setup starts the program
# that setup_exe names, here this function's).
start_copy() {
  local setup_exe=$1
  start_setup
}

# wait_for_file PATH: waits, looking often, until the file exists.
wait_for_file() {
  local deadline=$((SECONDS + patience))
  until [ -e "$1" ]; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.01
  done
}

# A payload stream with one byte changed at a fraction of its length.
damaged_stream() {
  python3 - "$setup_build/payload/SETUPFILES.bin" "$2" "$1" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
at = min(int(len(data) * float(sys.argv[3])), len(data) - 1)
data[at] ^= 0x55
open(sys.argv[2], "wb").write(data)
PY
}

# shows_one_of PATTERN: a message box titled Setup shows a text that the
# extended regular expression matches whole.
shows_one_of() { window_texts Setup | grep -Eqx -- "$1"; }

# setup_with_payload STREAM COPY: a copy of this build's setup.exe that
# carries STREAM as its payload.
setup_with_payload() { wt payload "$(windows_path "$setup_exe")" "$(windows_path "$1")" "$(windows_path "$2")"; }

# refused_install MESSAGE: Install in the open setup window shows MESSAGE;
# the window stays open after it.
refused_install() {
  press Return
  expect "the install stops with '$1'" wait_until window_shows Setup "$1"
  screenshot "refused-$failed-$passed"
  press Return
  expect "the setup window stays open" wait_for_window "$setup_title"
}

# ---- A damaged download -------------------------------------------------------

# The damage in the checksum at the end of the stream is found only after
# every member has been written; at 70 % of the stream, while one is written
# (as invalid data, or data that no longer fits its records).
damaged_stream 1 "$work/checksum.bin"
damaged_stream 0.7 "$work/seventy.bin"
for row in "checksum|the payload's checksum|error\." \
  "seventy|a byte at 70 % of the payload|error\.|Stream read error\.|Invalid size -?[0-9]+ of .*"; do
  IFS='|' read -r file what messages <<<"$row"
  echo "--- $what damaged"
  expect "a setup.exe with $what damaged is made" setup_with_payload "$work/$file.bin" "$work/setup-$file.exe"
  restore_previous "$install_dir"
  start_copy "$work/setup-$file.exe"
  press Return
  expect "the damage is reported as the damaged data's error" wait_until shows_one_of "$messages"
  press Return
  expect "the setup window stays open" wait_for_window "$setup_title"
  expect "the previous installation is as it was" as_before "$install_dir"
  stop_setup
done

# ---- A member in use or read-only ---------------------------------------------

echo "--- the hook library held open by another program"
restore_previous "$install_dir"
wt hold "$win_install_dir\\${member_names[1]}"
start_setup
refused_install "Cannot create file $win_install_dir\\${member_names[1]}."
wt release "$win_install_dir\\${member_names[1]}"
expect "the previous installation is as it was" as_before "$install_dir"
stop_setup

# start_previous_product: the previous installation's main program runs.
start_previous_product() {
  start_program running_product "$install_dir" "$install_dir/${member_names[0]}"
  expect "the previous version runs" wait_for_window "$product_name" 0
}

echo "--- the main program running, the user answers No"
restore_previous "$install_dir"
start_previous_product
start_setup
press Return
expect "Setup asks to close the product, naming it" wait_until setup_asks_to_close "$product_name"
screenshot question
press n
expect "the install stops, naming the file and the program" wait_until window_shows Setup \
  "Cannot create file $win_install_dir\\${member_names[0]}. It is in use by $product_name."
press Return
expect "the setup window stays open" wait_for_window "$setup_title"
expect "the product still runs" wait_for_window "$product_name" 0
expect "the previous installation is as it was" as_before "$install_dir"
stop_setup
close_product

echo "--- the main program running, the user answers Yes"
restore_previous "$install_dir"
start_previous_product
start_setup
press Return
expect "Setup asks to close the product, naming it" wait_until setup_asks_to_close "$product_name"
press Return
wait_for_exit "$running_product"
expect "the running product closes" equals "$exit_status" 0
accept_report
expect_installed_files "$install_dir"
expect "no staging or backup file is left" only_members "$install_dir"
expect "the product runs again" wait_for_window "$product_name" 0
expect "once, started by the desktop's shell" equals "$(wt parent "${member_names[0]}")" explorer.exe
close_product

echo "--- the product running, and a program that keeps the hook library loaded and refuses to close"
restore_previous "$install_dir"
start_previous_product
start_program holder "$work" "$wintool" stubborn "$win_install_dir\\${member_names[1]}" "Hook Holder"
expect "the program runs" wait_for_window "Hook Holder" "$holder"
start_setup
press Return
expect "Setup asks to close both, naming them" wait_until setup_asks_to_close "$product_name" "Hook Holder"
press Return
wait_for_exit "$running_product"
expect "the product closes" equals "$exit_status" 0
expect "after the wait the install stops, naming the hook library and the program that holds it" \
  wait_until window_shows Setup "Cannot create file $win_install_dir\\${member_names[1]}. It is in use by Hook Holder."
press Return
expect "the setup window stays open" wait_for_window "$setup_title"
expect "the program still runs" wait_for_window "Hook Holder" "$holder"
expect "the product runs again, as it was" wait_for_window "$product_name" 0
expect "started by the desktop's shell" equals "$(wt parent "${member_names[0]}")" explorer.exe
expect "the previous installation is as it was" as_before "$install_dir"
stop_program "$holder"
stop_setup
close_product

echo "--- a read-only uninstaller"
restore_previous "$install_dir"
chmod a-w "$install_dir/${member_names[2]}"
start_setup
refused_install "Cannot create file $win_install_dir\\${member_names[2]}."
chmod u+w "$install_dir/${member_names[2]}"
expect "the previous installation is as it was" as_before "$install_dir"
stop_setup

# ---- A scanner reading each new file ------------------------------------------

# start_scanner VAR LOG PATTERN MILLISECONDS: a program (its id in VAR) that
# opens each new file of the install folder whose name matches PATTERN as soon
# as the installer has closed it, as virus scanners and indexers do, and holds
# it that long. It writes the names it held into the file LOG of the work
# folder.
start_scanner() {
  : >"$work/$2"
  start_program "$1" "$work" "$wintool" scan "$win_install_dir" "$3" "$4" "$(windows_path "$work/$2")"
}

# A moment, as scanners take for small files: the installer waits for it.
for run in 1 2 3; do
  echo "--- a scanner holding each new file for 0.3 s, reinstall $run"
  restore_previous "$install_dir"
  start_scanner scanner scanned.txt "${staging_prefix}*.tmp" 300
  start_setup
  press Return
  expect "the install succeeds" wait_until window_shows Setup "$report_text"
  press Return
  wait_for_setup_exit
  stop_program "$scanner"
  echo "  the scanner held: $(tr '\n' ' ' <"$work/scanned.txt")"
  expect "the scanner held a new file before it took its name" test -s "$work/scanned.txt"
  expect_installed_files "$install_dir"
  expect "no staging or backup file is left" only_members "$install_dir"
  close_product
done

# Longer than the installer waits, the uninstaller's new file only, as the
# last move: the members moved before it are put back, and only the file
# still held stays until the next Install. Another scanner reads the main
# program's new file for a moment, so that the installer is still placing it
# when it has closed the uninstaller's: the uninstaller's scanner then has
# that moment to read it before its move, not the few milliseconds between
# its close and its move.
echo "--- a scanner holding the uninstaller's new file for 5 s"
restore_previous "$install_dir"
start_scanner scanner scanned.txt "${staging_prefix}2.tmp" 5000
start_scanner main_program_scanner main-scanned.txt "${staging_prefix}0.tmp" 300
start_setup
refused_install "Cannot create file $win_install_dir\\${member_names[2]}."
expect "the scanner held the uninstaller's new file" equals "$(cat "$work/scanned.txt")" "${staging_prefix}2.tmp"
for i in 0 1 2; do
  expect "${member_names[i]} is the previous one" same_file "$install_dir/${member_names[i]}" "$previous/${member_names[i]}"
done
expect "besides, only the held file is left" equals "$(ls -A "$install_dir" | grep -vxF -f <(printf '%s\n' "${member_names[@]}"))" \
  "${staging_prefix}2.tmp"
stop_program "$scanner"
stop_program "$main_program_scanner"
echo "  the main program's scanner held: $(tr '\n' ' ' <"$work/main-scanned.txt")"
echo "--- Install again, the scanners gone"
press Return
expect "the install succeeds" wait_until window_shows Setup "$report_text"
press Return
wait_for_setup_exit
expect_installed_files "$install_dir"
expect "no staging or backup file is left" only_members "$install_dir"
close_product

# ---- A full disk ------------------------------------------------------------------

# A small volume of its own as drive T:, where the previous installation
# stands, filled up to a little less than the new members need.
volume=$work/volume
mkdir -p "$volume"
needed=$(cat "${payload_members[@]}" | wc -c)
if mount -t tmpfs -o size=$((3 * needed + (1 << 20))) tmpfs "$volume" 2>/dev/null; then
  echo "--- a full disk"
  ln -sfn "$volume" "$WINEPREFIX/dosdevices/t:"
  restore_previous "$volume/$product_name"
  free=$(($(stat -f -c '%a * %S' "$volume")))
  head -c $((free - needed + needed / 2)) /dev/zero >"$volume/filler" 2>/dev/null
  start_setup
  choose_destination "T:\\$product_name"
  refused_install "Stream write error."
  expect "the previous installation on the full disk is as it was" as_before "$volume/$product_name"
  stop_setup
  rm -f "$WINEPREFIX/dosdevices/t:"
  umount "$volume"
else
  echo "SKIPPED: a full disk needs a volume of its own, and this machine does not let the test mount one"
fi

# ---- The installer killed half-way --------------------------------------------

# A payload of tens of MiB, so that a kill can land while the members are
# written, flushed and moved.
python3 "$e2e_dir/../../bench/make_members.py" $((64 << 20)) "$work/large" >/dev/null
large_members=("$work"/large/{main.exe,hook.dll,uninstall.exe})
"$setup_build/host-tools/tools/packpayload" "${large_members[@]}" "$work/large.bin"
expect "a setup.exe with a payload of 64 MiB is made" setup_with_payload "$work/large.bin" "$work/setup-large.exe"

# Where a kill found the install: each member previous, new or neither, and
# the staging files it left.
kill_state() {
  local i state=""
  for i in 0 1 2; do
    if cmp -s "$install_dir/${member_names[i]}" "$previous/${member_names[i]}"; then
      state+="previous "
    elif cmp -s "$install_dir/${member_names[i]}" "${large_members[i]}"; then
      state+="new "
    else
      state+="neither "
    fi
  done
  echo "${state}staging: $(cd "$install_dir" && compgen -G "$staging_prefix*" | tr '\n' ' ')"
}

# The moments of the kills: when each staging file appears, and at delays
# after Install that reach past the end of the install.
mid_way=0
for moment in "${staging_prefix}0.tmp" "${staging_prefix}1.tmp" "${staging_prefix}2.tmp" 0.1 0.2 0.3 0.5 1.0; do
  restore_previous "$install_dir"
  start_copy "$work/setup-large.exe"
  follow_foreground
  xdotool key Return
  if [[ $moment == *.tmp ]]; then wait_for_file "$install_dir/$moment"; else sleep "$moment"; fi
  stop_setup
  echo "--- killed at $moment: $(kill_state)"
  for i in 0 1 2; do
    expect "${member_names[i]} is whole" whole_member "$install_dir" "$i" "${large_members[i]}"
  done
  if compgen -G "$install_dir/$staging_prefix*" >/dev/null; then mid_way=$((mid_way + 1)); fi
done
expect "a kill landed while the members were written (staging files left: $mid_way of 8)" test "$mid_way" -gt 0

echo "--- the next install after the kills"
start_copy "$work/setup-large.exe"
press Return
expect "the install succeeds" wait_until window_shows Setup "$report_text"
press Return
wait_for_setup_exit
expect "the installer ends with exit code 0" equals "$setup_status" 0
for i in 0 1 2; do
  expect "${member_names[i]} is the new one" same_file "$install_dir/${member_names[i]}" "${large_members[i]}"
done
expect "no staging or backup file is left" only_members "$install_dir"
close_product

# The product removed after a killed install: the uninstaller takes the
# staging files with the members, and so the folder.
echo "--- the uninstaller after an install killed half-way"
restore_previous "$install_dir"
start_copy "$work/setup-large.exe"
follow_foreground
xdotool key Return
wait_for_file "$install_dir/${staging_prefix}2.tmp"
stop_setup
echo "  left by the kill: $(kill_state)"
start_program uninstaller "$install_dir" "$install_dir/${member_names[2]}" /quiet
wait_for_exit "$uninstaller"
expect "the uninstaller ends with exit code 0" equals "$exit_status" 0
wait_until_absent "$install_dir"
expect "the install folder is gone" absent "$install_dir"
reset_product
rm -rf "$work"
finish
