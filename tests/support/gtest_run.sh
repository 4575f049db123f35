# Runs a GoogleTest program under Wine and judges how it ended (sourced by the test entries' scripts).
# The caller sets `name` (the entry) and `log` (a file for the output's copy), then calls
# run_gtest_entry COMMAND [ARGS...]; it sets `rc` (the entry's verdict), `code` (how the program
# ended), `started` and `ended`.

# Bound on waiting for the output's copy once the program has ended: a program the test left
# running keeps the pipe open, so the copy may never end by itself.
copy_wait_s=30

# GoogleTest's summary: printed once every selected test has run, also when a filter or a shard
# selects none ("[  PASSED  ] 0 tests.").
has_gtest_summary() { grep -q '^\[  PASSED  \]' "$log"; }

# Whether the output holds the end of every test run in it: a summary, and as many summaries as
# runs that said their first test. A test that starts this program again as a child (the same
# output) adds the child's first test and summary; the program's own summary comes after them.
gtest_runs_ended() {
  local summaries starts
  summaries=$(grep -c '^\[  PASSED  \]' "$log")
  starts=$(grep -c '^\[test main\] first test:' "$log")
  [ "$summaries" -gt 0 ] && [ "$summaries" -ge "$starts" ]
}

# Waits (bounded) until the copy of the output has ended, or holds the end of every run in it:
# every line the program wrote before its summary (the failures among them) is then in the log.
await_output_copy() {
  local copier=$1 deadline=$((SECONDS + copy_wait_s))
  while kill -0 "$copier" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
    gtest_runs_ended && return
    sleep 0.1
  done
}

# Why the output does not show every test run in it ended with every test passed; nothing when it
# does: GoogleTest's summary, one for every run that said its first test, and no failure.
gtest_output_fault() {
  if ! has_gtest_summary; then
    echo "printed no GoogleTest summary ('[  PASSED  ]' line): it did not run to the end of its tests"
  elif ! gtest_runs_ended; then
    echo "not every test run in its output printed GoogleTest's summary: it did not run to the end of its tests"
  elif grep -q '^\[  FAILED  \]' "$log"; then
    echo "GoogleTest reported a failure"
  fi
}

# The verdict from the program's end code and its output. Under Wine a program that crashed has
# ended with code 0 and no summary, and a test program that has run every test is now and then
# killed by the wineserver as it ends (SIGKILL, code 137, seen once in a few hundred runs on a loaded
# machine): either end passes only when the output shows every test run ended and passed. A parent
# killed after a child run's summary, before its own, has not.
judge_gtest_end() {
  rc=$code
  [ "$code" = 0 ] || [ "$code" = 137 ] || return
  local fault
  fault=$(gtest_output_fault)
  if [ "$code" = 0 ]; then
    [ -z "$fault" ] && return
    echo "[test entry] $name: the test program ended with code 0 but $fault"
    rc=1
    return
  fi
  [ -n "$fault" ] && return
  echo "[test entry] $name: killed (SIGKILL) at its end after GoogleTest reported every test passed"
  rc=0
}

# Runs the test program once; sets code and rc.
run_gtest_once() {
  started=$SECONDS
  # The output goes to ctest as it comes (a hung test still shows how far it got) and to the log read
  # below. Wine's own errors are kept (its debug output is otherwise off): a program that Wine ends
  # (a DLL that does not load, a broken display connection) then says why instead of ending in
  # silence.
  # The copy reads a named pipe and runs as a job of its own, so that its process is known for the
  # wait below (a process substitution does not set $! in every shell of this kind).
  local pipe copier
  pipe=$(mktemp -u "${TMPDIR:-/tmp}/dravion-out.XXXXXX")
  mkfifo "$pipe" || { echo "[test entry] $name: could not make the output's pipe"; code=1 rc=1; return; }
  tee "$log" <"$pipe" &
  copier=$!
  WINEDEBUG=-all,err+all "$@" >"$pipe" 2>&1
  code=$? ended=$SECONDS
  await_output_copy "$copier"
  rm -f "$pipe"
  judge_gtest_end
}

# Says how the program ended; the caller may add what it knows of the surroundings.
say_gtest_end() {
  echo "[test entry] $name: the test program ended with code $code after $((ended - started)) s$1"
  if declare -F say_surroundings >/dev/null; then say_surroundings; fi
}

run_gtest_entry() {
  run_gtest_once "$@"
  if [ "$rc" != 0 ] && ! grep -q '^\[test main\] first test:' "$log"; then
    # Ended before its first test: a start that failed under Wine, not a verdict of any test. Once
    # more, said in the output; a program that cannot start fails again.
    say_gtest_end " before its first test"
    echo "[test entry] $name: starting the test program once more"
    run_gtest_once "$@"
  fi
  if [ "$rc" != 0 ]; then say_gtest_end ""; fi
}
