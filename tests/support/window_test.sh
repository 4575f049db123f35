#!/usr/bin/env bash
# Runs one window test entry of CTest in surroundings of its own, so that window tests run side by
# side, in one clone or in several: an Xvfb display on a number it picked, a copy of the build's Wine
# prefix (its own wineserver, registry and temporary folder) and its own scratch folder
# (DRAVION_SCRATCH_DIR, under which the tests make their user folders). Nothing is shared but the
# build. The display and the wineserver are ended, and the prefix copy removed, on every way out.
# Usage: window_test.sh BUILD_DIR ENTRY_NAME WINESERVER COMMAND [ARGS...]
set -uo pipefail
build=$1 name=$2 server=$3
shift 3
source "$(dirname "$0")/../../scripts/common.sh"

dir=$build/window-tests/$name
prefix=$dir/wineprefix
# The snapshot scripts/test and scripts/dev-test keep (nobody runs Wine in it, so a copy never
# catches the registry half-saved); the build's prefix itself when ctest is run by hand.
template=$build/wineprefix-template
[ -f "$template/.dravion-ready" ] || template=$build/wineprefix
if [ ! -f "$template/.dravion-ready" ]; then
  echo "no Wine prefix in $build: run scripts/test or scripts/dev-test once" >&2
  exit 1
fi

export WINEPREFIX=$prefix DRAVION_WINEPREFIX=$prefix WINESERVER=$server
finish() {
  "$server" -k >/dev/null 2>&1
  "$server" -w >/dev/null 2>&1
  stop_xvfb
  rm -rf "$prefix"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

rm -rf "$dir"
mkdir -p "$dir/scratch"
cp -a "$template" "$prefix" || { echo "could not copy the Wine prefix to $prefix" >&2; exit 1; }
# Display numbers from 200 up in random order: the scripts' shared displays take 91-120, and many
# entries start at once here and in other clones.
start_private_xvfb $(shuf -i 200-899) || exit 1
scratch=$dir/scratch
export DRAVION_SCRATCH_DIR="Z:${scratch//\//\\}"
# The server and Wine's services start detached from ctest's pipes (ctest would wait for them); the
# server outlives the last program by 30 s only, should this script be killed before it ends them.
"$server" -p30 </dev/null >/dev/null 2>&1
"$build/winerun" wineboot </dev/null >"$dir/wineboot.log" 2>&1
boot=$?
echo "[window test] $name on display $DISPLAY, Wine prefix $prefix"
# Wine's own errors are kept (its debug output is otherwise off): a program that Wine ends (a DLL
# that does not load, a broken display connection) then says why instead of ending in silence.
log=$dir/output.log

# Runs the test program once; sets rc.
run_tests() {
  started=$SECONDS
  # The output goes to ctest as it comes (a hung test still shows how far it got) and to a log read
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
    echo "[window test] $name: killed (SIGKILL) at its end after GoogleTest reported every test passed"
    rc=0
  fi
}

# What the surroundings looked like when the test program failed, for a failure seen once.
say_surroundings() {
  local alive=no
  kill -0 "$XVFB_PID" 2>/dev/null && xdpyinfo >/dev/null 2>&1 && alive=yes
  echo "[window test] $name: the test program ended with code $rc after $((ended - started)) s$1;" \
       "display $DISPLAY answering: $alive; wineboot ended with code $boot"
  [ "$boot" != 0 ] && tail -n 20 "$dir/wineboot.log"
}

run_tests "$@"
if [ "$rc" != 0 ] && ! grep -q '^\[test main\] first test:' "$log"; then
  # Ended before its first test: a start that failed under Wine, not a verdict of any test. Once
  # more, said in the output; a program that cannot start fails again.
  say_surroundings " before its first test"
  echo "[window test] $name: starting the test program once more"
  run_tests "$@"
fi
[ "$rc" != 0 ] && say_surroundings ""
exit "$rc"
