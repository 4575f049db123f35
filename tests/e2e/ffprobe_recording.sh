#!/usr/bin/env bash
# The program's own recording read by an independent reader: the e2e recording test records the
# live picture of a simulated type-67 camera between two recording commands; ffprobe must find the
# camera slot's size, the frames and the rate the file's headers give, and a rate within the bounds
# of the achieved rate (the frames over the time between the commands, as the test measured it).
# Usage: ffprobe_recording.sh WINERUN TEST_E2E_EXE BUILD_DIR
set -uo pipefail
winerun=$1 exe=$2 build=$3
# A folder of its own: a test_e2e entry running the same test meanwhile writes to artefacts/test_e2e.
dir=$build/artefacts/test_e2e_recording_ffprobe
mkdir -p "$dir"

if ! command -v ffprobe >/dev/null; then
  echo "SKIPPED: ffprobe is not installed (scripts/setup installs Debian's ffmpeg package)"
  exit 77
fi

rm -f "$dir/recording.avi" "$dir/recording.expect"
DRAVION_ARTEFACTS_DIR="Z:${dir//\//\\}" "$winerun" "$exe" --gtest_filter='LivePicture.TwoRecordingCommandsRecordTheLivePicture' --gtest_brief=1 \
  || { echo "the recording test failed"; exit 1; }
[ -f "$dir/recording.avi" ] && [ -f "$dir/recording.expect" ] \
  || { echo "SKIPPED: the recording test made no recording (the simulated camera did not open)"; exit 77; }

IFS=, read -r want_w want_h want_frames header_rate lowest highest <"$dir/recording.expect"
IFS=, read -r got_w got_h rate frames < <(ffprobe -v error -select_streams v:0 -count_frames \
  -show_entries stream=width,height,r_frame_rate,nb_read_frames -of csv=p=0 "$dir/recording.avi")
echo "ffprobe: ${got_w}x${got_h}, rate $rate, $frames frames; file headers: ${want_w}x${want_h}," \
  "$want_frames frames at $header_rate; achieved rate between $lowest and $highest"
fail=0
[ "$got_w" = "$want_w" ] && [ "$got_h" = "$want_h" ] || { echo "size differs from the slot's"; fail=1; }
[ "${frames:-0}" -gt 5 ] 2>/dev/null || { echo "too few frames: '$frames'"; fail=1; }
[ "$frames" = "$want_frames" ] || { echo "ffprobe read $frames frames, the headers count $want_frames"; fail=1; }
# The rate ffprobe reads is the headers' (to a thousandth) and lies within the achieved rate's bounds.
if ! awk -v r="$rate" -v h="$header_rate" -v lo="$lowest" -v hi="$highest" 'BEGIN {
    split(r, p, "/"); v = p[2] > 0 ? p[1] / p[2] : p[1];
    exit !(v > 0 && (v - h) <= h / 1000 && (h - v) <= h / 1000 && v >= lo && v <= hi) }'; then
  echo "rate $rate is not the headers' $header_rate within the achieved rate's bounds $lowest to $highest"
  fail=1
fi
[ "$fail" = 0 ] && echo "ffprobe reads the recording with the slot's size, the headers' frames and the achieved rate"
exit "$fail"
