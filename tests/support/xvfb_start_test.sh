#!/usr/bin/env bash
# The scripts' private display (scripts/common.sh, start_private_xvfb) in a script that stops at the
# first failing command, as scripts/test does: an Xvfb that ends at once on a number (another clone's
# took that number at the same moment) sends the start on to the next number, and the script goes on.
# The Xvfb on PATH here ends at once for the first number and is the real one for the others.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
real=$(command -v Xvfb) || { echo "no Xvfb on this machine"; exit 1; }
first=${XVFB_TEST_FIRST:-141}  # a number neither the scripts (91-120) nor the window entries (200 up) take
stand_in=$(mktemp -d)
trap 'rm -rf "$stand_in"' EXIT
cat >"$stand_in/Xvfb" <<STANDIN
#!/usr/bin/env bash
# STANDIN: the Xvfb that lost the first display number to another.
if [ "\$1" = ":$first" ]; then echo "\$1" >>"$stand_in/lost"; exit 1; fi
exec "$real" "\$@"
STANDIN
chmod +x "$stand_in/Xvfb"

out=$(PATH="$stand_in:$PATH" bash -c '
  set -euo pipefail
  source "$1/../../scripts/common.sh"
  start_private_xvfb $(seq "$2" $(($2 + 9)))
  echo "display $DISPLAY"
  stop_xvfb
' started "$here" "$first" 2>&1)
rc=$?
if [ "$rc" != 0 ] || ! grep -q "^display :" <<<"$out" || [ ! -s "$stand_in/lost" ]; then
  echo "FAILED: the start after a lost display number ended with $rc; output: $out; lost: $(cat "$stand_in/lost" 2>/dev/null)"
  exit 1
fi
echo "ok: display :$first lost, then $(grep '^display :' <<<"$out")"
