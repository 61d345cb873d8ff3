# Sourced by the scripts that check setup.exe from outside: one line per check,
# a tally in $passed and $failed, and a picture of the screen for each failed
# check when the sourcing script keeps pictures ($screenshots, a folder). Every suite ends with
# the one result line that test.sh counts: "SUITE: N passed, N failed".
passed=0
failed=0
suite=${suite:-$(basename "$0" .sh)}

screenshot() { [ -z "${screenshots:-}" ] || import -window root "$screenshots/$1.png" 2>/dev/null; }

# expect DESCRIPTION COMMAND...: one check; a failing one leaves a screenshot
# and returns 1, so that a step can stop at the check it depends on.
expect() {
  local description=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok: $description"
  else
    failed=$((failed + 1))
    echo "FAILED: $description"
    screenshot "failed-$suite-$failed"
    return 1
  fi
}

equals() { [ "$1" == "$2" ] || { echo "  expected '$2', got '$1'"; return 1; }; }

same_file() { cmp -s "$1" "$2" || { echo "  $1 differs from $2"; return 1; }; }

absent() { [ ! -e "$1" ] || { echo "  $1 exists"; return 1; }; }

# The show command stored in a link file.
link_show_command() { od -An -t u4 -j 60 -N 4 "$1" | tr -d ' '; }

# Prints the suite's result line; fails when a check failed.
tally() {
  echo "$suite: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
