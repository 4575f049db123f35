#!/usr/bin/env bash
# The test entries' verdicts (tests/support/gtest_run.sh) on stand-in test programs: each row is a
# program's output and end code, the verdict the entry must give and a line its output must hold.
# A program that ends with code 0 passes only when GoogleTest's summary says every test passed.
set -uo pipefail
source "$(dirname "$0")/gtest_run.sh"

summary='[==========] 3 tests from 1 test suite ran. (12 ms total)
[  PASSED  ] 3 tests.'
none_selected='Note: Google Test filter = Nothing.Here
[==========] 0 tests from 0 test suites ran. (0 ms total)
[  PASSED  ] 0 tests.'
failed='[test main] first test: Suite.First
[  FAILED  ] Suite.Second (4 ms)
[==========] 3 tests from 1 test suite ran. (12 ms total)
[  PASSED  ] 2 tests.'
crashed='[test main] first test: Suite.First'
# A test that starts the program again as a child (same output): the child's run, then the program's
# own summary, or none when the program died after the child.
child='Note: Google Test filter = Child.*
[test main] first test: Child.Refused
[==========] 1 test from 1 test suite ran. (3 ms total)
[  PASSED  ] 1 test.'
with_child="$crashed
$child
$summary"
died_after_child="$crashed
$child"

# The stand-in programs, each a process of its own as a test program is. One prints its text, then
# ends with its code.
fake_program() { bash -c 'printf "%s\n" "$1"; exit "$2"' fake "$@"; }
# One that ends at once and leaves a process behind that writes the summary only once the program
# has ended: the copy of the output is behind the program's end.
late_summary_program() {
  bash -c 'parent=$$; (while kill -0 "$parent" 2>/dev/null; do sleep 0.05; done; printf "%s\n" "$1") & exit 0' \
    late "$summary"
}
# One that prints its text and ends with 0, leaving a process running that holds the output (the
# copy does not end by itself).
lingering_program() { bash -c 'printf "%s\n" "$1"; sleep 300 & echo $! >>"$2"; exit 0' lingering "$1" "$lingering"; }

failures=0
# check ROW EXPECTED_RC EXPECTED_LINE COMMAND...
check() {
  local row=$1 want=$2 line=$3
  shift 3
  local out
  out=$(mktemp)
  (
    name=$row log=$(mktemp)
    run_gtest_entry "$@"
    rm -f "$log"
    exit "$rc"
  ) >"$out" 2>&1
  local got=$?
  if [ "$got" != "$want" ] || ! grep -qF -- "$line" "$out"; then
    echo "FAILED: $row: verdict $got (wanted $want), output wanted to hold: $line"
    sed 's/^/    /' "$out"
    failures=$((failures + 1))
  else
    echo "ok: $row: verdict $got"
  fi
  rm -f "$out"
}

lingering=$(mktemp)
trap 'xargs -r kill <"$lingering" 2>/dev/null; rm -f "$lingering"' EXIT
copy_wait_s=2  # the rows whose copy never ends wait out this bound

check "ended with 0, no output" 1 "printed no GoogleTest summary" fake_program "" 0
check "ended with 0 after its first test, no summary" 1 "printed no GoogleTest summary" fake_program "$crashed" 0
check "summary, ended with 0" 0 "[  PASSED  ] 3 tests." fake_program "$summary" 0
check "a filter that selects no test" 0 "[  PASSED  ] 0 tests." fake_program "$none_selected" 0
check "a failure, ended with 0" 1 "GoogleTest reported a failure" fake_program "$failed" 0
check "a failure, ended with 1" 1 "ended with code 1" fake_program "$failed" 1
check "summary, killed at its end" 0 "killed (SIGKILL) at its end" fake_program "$summary" 137
check "killed without a summary" 137 "ended with code 137" fake_program "$crashed" 137
check "a child's summary only, killed" 137 "ended with code 137" fake_program "$died_after_child" 137
check "a failure and a summary, killed" 137 "ended with code 137" fake_program "$failed" 137
check "a child's run and the program's own summary" 0 "[  PASSED  ] 3 tests." fake_program "$with_child" 0
check "a child's summary only, ended with 0" 1 "not every test run" fake_program "$died_after_child" 0
check "the summary reaches the copy after the end" 0 "[  PASSED  ] 3 tests." late_summary_program
check "summary, a process left holding the output" 0 "[  PASSED  ] 3 tests." lingering_program "$summary"
check "no summary, a process left holding the output" 1 "printed no GoogleTest summary" lingering_program "$crashed"

[ "$failures" = 0 ] && echo "every verdict as wanted"
exit $((failures > 0))
