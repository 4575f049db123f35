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
source "$(dirname "$0")/gtest_run.sh"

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
log=$dir/output.log
# What the surroundings looked like when the test program failed, for a failure seen once.
say_surroundings() {
  local alive=no
  kill -0 "$XVFB_PID" 2>/dev/null && xdpyinfo >/dev/null 2>&1 && alive=yes
  echo "[window test] $name: display $DISPLAY answering: $alive; wineboot ended with code $boot"
  [ "$boot" != 0 ] && tail -n 20 "$dir/wineboot.log"
}
run_gtest_entry "$@"
exit "$rc"
