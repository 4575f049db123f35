#!/usr/bin/env bash
# The program's re-encoded recording read by an independent reader: the e2e test records with the
# test compressor "DVLS" chosen; ffprobe must find an AVI file with one video stream of that codec
# tag, the picture's size, every frame (as packets: ffprobe has no decoder for DVLS) and the rate.
# Usage: ffprobe_reencoded.sh WINERUN TEST_E2E_EXE BUILD_DIR
set -uo pipefail
winerun=$1 exe=$2 build=$3
# A folder of its own: a test_e2e entry running the same test meanwhile writes to artefacts/test_e2e.
dir=$build/artefacts/test_e2e_reencoded_ffprobe
mkdir -p "$dir"

if ! command -v ffprobe >/dev/null; then
  echo "SKIPPED: ffprobe is not installed (scripts/setup installs Debian's ffmpeg package)"
  exit 77
fi

rm -f "$dir/recording_dvls.avi" "$dir/recording_dvls.expect"
DRAVION_ARTEFACTS_DIR="Z:${dir//\//\\}" "$winerun" "$exe" --gtest_filter='ReencodedRecording.*' --gtest_brief=1 || { echo "the re-encoding test failed"; exit 1; }
[ -f "$dir/recording_dvls.avi" ] && [ -f "$dir/recording_dvls.expect" ] \
  || { echo "the re-encoding test left no recording"; exit 1; }

IFS=, read -r want_w want_h want_frames want_rate <"$dir/recording_dvls.expect"
format=$(ffprobe -v error -show_entries format=format_name -of csv=p=0 "$dir/recording_dvls.avi")
IFS=, read -r tag got_w got_h rate packets < <(ffprobe -v error -select_streams v:0 -count_packets \
  -show_entries stream=codec_tag_string,width,height,r_frame_rate,nb_read_packets -of csv=p=0 \
  "$dir/recording_dvls.avi")
echo "ffprobe: $format, tag $tag, ${got_w}x${got_h}, rate $rate, $packets packets;" \
     "expected ${want_w}x${want_h}, $want_frames frames, rate $want_rate"
fail=0
[ "$format" = avi ] || { echo "not read as an AVI file"; fail=1; }
[ "$tag" = DVLS ] || { echo "codec tag '$tag', not DVLS"; fail=1; }
[ "$got_w" = "$want_w" ] && [ "$got_h" = "$want_h" ] || { echo "size differs from the picture's"; fail=1; }
[ "$packets" = "$want_frames" ] || { echo "$packets packets, not $want_frames frames"; fail=1; }
if ! awk -v r="$rate" -v w="$want_rate" 'BEGIN {
    split(r, p, "/"); v = p[2] > 0 ? p[1] / p[2] : p[1];
    exit !(w > 0 && v > 0 && (v - w) <= w / 100 && (w - v) <= w / 100) }'; then
  echo "rate $rate is not the recording's $want_rate"
  fail=1
fi
[ "$fail" = 0 ] && echo "ffprobe reads the re-encoded recording: DVLS, the picture's size, every frame, its rate"
exit "$fail"
