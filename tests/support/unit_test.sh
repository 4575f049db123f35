#!/usr/bin/env bash
# Runs one test entry of CTest that shows no window: the test program under the build's Wine, its
# verdict judged as for window tests (tests/support/gtest_run.sh).
# Usage: unit_test.sh BUILD_DIR ENTRY_NAME COMMAND [ARGS...]
set -uo pipefail
build=$1 name=$2
shift 2
source "$(dirname "$0")/gtest_run.sh"
log=$(mktemp "${TMPDIR:-/tmp}/dravion-$name.XXXXXX")
trap 'rm -f "$log"' EXIT
run_gtest_entry "$@"
exit "$rc"
