# Shell functions for a test script that runs named checks (sourced, not run): each check's
# output is kept in "$scratch/last.log" and shown only when it fails; the script ends with
# `checks_summary`, which prints "N passed, N failed" and fails when any check did.
passed=0 failed=0
check() {  # check NAME COMMAND...
  local name=$1; shift
  if "$@" >"$scratch/last.log" 2>&1; then
    passed=$((passed + 1)); echo "PASS $name"
  else
    failed=$((failed + 1)); echo "FAIL $name"; sed 's/^/    /' "$scratch/last.log" | tail -n 20
  fi
}
checks_summary() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
