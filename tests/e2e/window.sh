#!/usr/bin/env bash
# The setup window as a user first sees it, and the three ways to leave it.
source "$(dirname "$0")/lib.sh"
harness_start

for way in Escape Cancel alt+F4; do
  reset_product
  start_setup
  if [ "$way" == Escape ]; then
    screenshot setup-window
    expect "the window shows the product" equals "$(window_texts "$setup_title" | head -1)" \
      "This program will install $product_name to your computer."
    expect "Install has the focus" equals "$(focused_control "$setup_title")" "Install"
    expect "the destination is proposed" window_shows "$setup_title" "C:\\Program Files\\$product_name"
  fi
  case $way in
    Cancel) click_control "$setup_title" Cancel ;;
    *) press "$way" ;;
  esac
  wait_for_setup_exit
  expect "$way ends the program with exit code 0" equals "$setup_status" 0
  expect "$way writes nothing" absent "$install_dir"
  expect "$way leaves the registry alone" no_reg_key "$product_key"
done
finish
