# Runs a GoogleTest program under Wine and judges how it ended (sourced by the test entries' scripts).
# The caller sets `name` (the entry) and `log` (a file for the output's copy), then calls
# run_gtest_entry COMMAND [ARGS...]; it sets `rc` (the entry's verdict), `started` and `ended`.

# Runs the test program once; sets rc.
run_gtest_once() {
  started=$SECONDS
  # The output goes to ctest as it comes (a hung test still shows how far it got) and to the log read
  # below; the copy is not waited for (a program the test left running may hold the pipe). Wine's
  # own errors are kept (its debug output is otherwise off): a program that Wine ends (a DLL that
  # does not load, a broken display connection) then says why instead of ending in silence.
  WINEDEBUG=-all,err+all "$@" > >(tee "$log") 2>&1
  rc=$? ended=$SECONDS
  # Let the copy catch up with what the program wrote before the log is read.
  for _ in $(seq 50); do grep -q '^\[  PASSED  \]\|^\[test main\]' "$log" && break; sleep 0.1; done
  if [ "$rc" = 137 ] && grep -q '^\[  PASSED  \]' "$log" && ! grep -q '^\[  FAILED  \]' "$log"; then
    # Under Wine a test program that has reported every test passed and ended is now and then
    # killed by the wineserver as it ends (SIGKILL, seen once in a few hundred runs on a loaded
    # machine): the result is GoogleTest's own summary. Any failure, or no summary, still fails.
    echo "[test entry] $name: killed (SIGKILL) at its end after GoogleTest reported every test passed"
    rc=0
  fi
}

# Says how the program ended; the caller may add what it knows of the surroundings.
say_gtest_end() {
  echo "[test entry] $name: the test program ended with code $rc after $((ended - started)) s$1"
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
