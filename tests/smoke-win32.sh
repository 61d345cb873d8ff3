#!/usr/bin/env bash
# The 32-bit smoke run: the shipped build/win32/setup.exe on a 64-bit Wine, as
# a user's 64-bit Windows runs it, driven by the same harness as the
# end-to-end suites. Wine's i386 loader runs under qemu-user
# (tests/win32/loader.sh), in a prefix kept between runs
# (tests/win32/prefix.sh); the test tool is the win64 build's, which runs
# natively and reads the registry as 32-bit programs see it. Each new 32-bit
# process costs minutes of CPU, so the run starts as few as it can.
#
# Starts over an earlier release recorded in the 32-bit view, and checks that
# its folder and shortcuts are proposed. Types a destination whose parent is a
# file into the folder chooser and checks the error and that the window stays;
# then moves the product while the earlier release's main program (a 64-bit
# build) runs: installs with Enter into another folder, which holds an
# unrecorded earlier copy whose members the install replaces, answers Yes to
# close the running program, and checks the files byte for byte, the registry
# values, the default shortcuts, the exit code and the product's start, and
# that the earlier release is gone (its folder, key, entry and shortcuts)
# while the 64-bit view's records stay. The
# setup.exe it runs is a copy among libraries planted beside it, loaded
# native-first (tests/e2e/planted.sh): the session loads none of them, while
# the control program, started beside copies of them meanwhile, loads each. The
# logs and screenshots of the last run are in build/win32/smoke. Prints one
# line per check and the result line, and exits non-zero on any failure.
#
#   tests/smoke-win32.sh [--built]    --built: the caller has built setup.exe,
#                                     the planted library, the control program,
#                                     the test tool and the 64-bit product's
#                                     main program, and may be building
#                                     the rest in the same folders
set -uo pipefail
script=$(realpath "$0")
cd "$(dirname "$script")/.." || exit 1
build=$PWD/build/win32
logs=$build/smoke
suite=smoke-win32

# A step the checks depend on failed: counted as one failure.
give_up() {
  echo "FAILED: $1"
  echo "$suite: 0 passed, 1 failed"
  exit 1
}

# The windows and the keys stay on a virtual display of their own, never on
# the user's desktop.
if [ "${1:-}" != "--on-virtual-display" ]; then
  ./install-deps.sh || give_up "installing the packages"
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$script" --on-virtual-display "$@"
fi

source tests/win32/prefix.sh
source tests/win32/loader.sh
mkdir -p "$logs"
make_loader || give_up "making the loader tree"
# A server left by an interrupted run would keep its registry in memory and
# write it back over the clean one.
server_stop
prepare_prefix "$logs/prefix.log" || give_up "making the prefix"

rm -f "$logs"/*.png "$logs"/wintool.log
tool_build=$PWD/build/win64
if [ "${2:-}" != --built ]; then
  { { [ -f "$build/CMakeCache.txt" ] || cmake --preset win32; } &&
      { [ -f "$tool_build/CMakeCache.txt" ] || cmake --preset win64; } &&
      cmake --build "$build" --target setup planted plantcontrol -j2 &&
      cmake --build "$tool_build" --target wintool DemoMain -j2; } >/dev/null ||
    give_up "building setup.exe and the planted library (win32), the test tool and the product (win64)"
fi
reset_prefix
run_started=$SECONDS
server_start

# Every 32-bit process takes a minute or more to show its window.
patience=1200 poll=1 SCREENSHOTS=$logs wintool=$tool_build/tests/wintool.exe
export WINTOOL_REGISTRY_VIEW=32
source tests/e2e/lib.sh "$build/setup.exe"
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$(planted_overrides)"
planted=$WINEPREFIX/drive_c/planted control_folder=$WINEPREFIX/drive_c/planted-control
rm -rf "$planted" "$control_folder"
{ plant_libraries "$planted" && cp "$setup_exe" "$planted/" &&
  plant_libraries "$control_folder" && cp "$build/tests/plantcontrol.exe" "$control_folder/"; } ||
  give_up "planting the libraries"
setup_exe=$planted/setup.exe
harness_start
trap 'harness_stop; server_stop' EXIT
reset_product

# An earlier release's installation, recorded in the 32-bit programs' view of
# the registry as its installer records it, with its shortcuts (of its own
# name) in the Startup, Start menu and Desktop folders; in the 64-bit
# programs' view,
# which a 32-bit installer must not see, records of that release and of this
# one naming another installation; and an earlier copy that no record names
# in the folder the product moves to, whose members the install replaces.
earlier_name="$product_family $((${product_version%.*} - 1)).9"
earlier_key="$maker_key\\$earlier_name" earlier_entry="${uninstall_key%\\*}\\$earlier_name"
found_destination="C:\\Apps32\\$earlier_name"
other_view_destination="C:\\Apps64\\$product_name"
moved_destination="C:\\Apps32\\Moved\\$product_name"
rm -rf "$(unix_path 'C:\Apps32')" "$(unix_path 'C:\Apps64')"
mkdir -p "$(unix_path "$found_destination")" "$(unix_path "$other_view_destination")" \
  "$(unix_path "$moved_destination")"
for i in 0 1 2; do
  echo "an earlier version's ${member_names[i]}" >"$(unix_path "$found_destination")/${member_names[i]}"
  echo "an earlier copy's ${member_names[i]}" >"$(unix_path "$moved_destination")/${member_names[i]}"
done
echo "another installation's ${member_names[0]}" >"$(unix_path "$other_view_destination")/${member_names[0]}"
# The earlier release's main program is a 64-bit build of the product, which
# runs while the product moves away from its folder: the 32-bit installer must
# find it across the bitness, ask to close it before anything is written, wait
# for it and start the new one from the new folder.
cp "$tool_build/demo/${member_names[0]}" "$(unix_path "$found_destination")/${member_names[0]}"
reg_set "$earlier_key" InstallDir "$found_destination"
reg_set "$earlier_entry" DisplayName "$earlier_name"
for key in "$product_key" "$earlier_key"; do
  reg_set "HKLM64\\${key#HKLM\\}" InstallDir "$other_view_destination"
done
reg_set "HKLM64\\${earlier_entry#HKLM\\}" DisplayName "$earlier_name"
for folder in Startup "Start Menu" Desktop; do
  make_link "$(shell_folder "$folder")/$earlier_name.lnk" "$(unix_path "$found_destination")/${member_names[0]}"
done

# One setup window, as each 32-bit process costs minutes: it proposes the
# earlier installation; then a destination whose parent is a file, typed into
# the folder chooser, refused; then another folder, typed in, installed with
# Enter: the product moves there.
step_started=$SECONDS
blocker_file="$WINEPREFIX/drive_c/smoke-blocker"
blocked_destination="C:\\smoke-blocker\\$product_name"
echo "a file, not a folder" >"$blocker_file"
moved_dir=$(unix_path "$moved_destination") found_dir=$(unix_path "$found_destination")
start_program running_product "$found_dir" "$found_dir/${member_names[0]}"
expect "the earlier release's product runs" wait_for_window "$product_name" "$running_product"
expect "the setup window opens" start_setup || { finish; exit 1; }
expect "the control program starts" start_control control_pid "$build" "$control_folder/plantcontrol.exe"
proposed_destination=$(destination)
expect "the earlier release recorded in the 32-bit view is proposed" equals "$proposed_destination" \
  "$found_destination"
expect "with the boxes of its shortcuts ticked" equals "$(setup_ticks)" "xxxx"
# The desktop box unticked, as the form has it, for the checks of an install
# with the proposed settings.
click_control "$setup_title" "Add icon to desktop"
if expect "the chooser takes the typed folder" choose_destination "$blocked_destination" &&
   expect "OK takes the typed folder" equals "$(destination)" "$blocked_destination"; then
  press Return
  expect "Install below a file shows the invalid destination" \
    wait_until window_shows Setup "Invalid destination folder."
  press Return
  wait_for_no_window Setup
  sleep 5
  expect "the setup window stays open" wt visible "$setup_pid" "$setup_title"
fi
rm -f "$blocker_file"
echo "time: error path checked in $((SECONDS - step_started)) s"

step_started=$SECONDS
if expect "the chooser takes another folder" choose_destination "$moved_destination"; then
  press Return
  expect "Setup asks to close the running product" wait_until setup_asks_to_close "$product_name"
  press Return
  wait_for_exit "$running_product"
  expect "the running product closes when asked" equals "$exit_status" 0
  expect_report_installs "$moved_destination"
fi
expect "the earlier release's installation is gone with its folder" absent "$(unix_path "$found_destination")"
expect "its key is gone" no_reg_key "$earlier_key"
expect "its entry is gone" no_reg_key "$earlier_entry"
for folder in Startup "Start Menu" Desktop; do
  expect "its $folder shortcut is gone" absent "$(shell_folder "$folder")/$earlier_name.lnk"
done
expect "the 64-bit view's installation stays" equals \
  "$(cat "$(unix_path "$other_view_destination")/${member_names[0]}")" "another installation's ${member_names[0]}"
for key in "$product_key" "$earlier_key"; do
  expect "the 64-bit view's record $key stays" equals "$(reg_value "HKLM64\\${key#HKLM\\}" InstallDir)" \
    "$other_view_destination"
done
expect "the 64-bit view's entry of the earlier release stays" reg_key_exists "HKLM64\\${earlier_entry#HKLM\\}"
echo "time: install checked in $((SECONDS - step_started)) s"
rm -rf "$(unix_path 'C:\Apps32')" "$(unix_path 'C:\Apps64')"
expect "setup.exe loads none of the libraries planted beside it" equals "$(planted_loads "$planted" setup.exe)" ""
[ -z "${control_pid:-}" ] || expect_control_loaded "beside it" "$control_folder" "$control_pid" plantcontrol.exe
echo "time: run took $((SECONDS - run_started)) s"
echo "time: in all $SECONDS s"
finish
