#!/usr/bin/env bash
# The AVI writer's recordings read by an independent reader: ffprobe's frame count, size and rate,
# and ffmpeg's decoding of the last frame, against what the writer was given. The recordings are
# written by the AviReaderFiles test of the view test executable.
# Usage: ffprobe_check.sh WINERUN TEST_VIEW_EXE SCRATCH_ROOT
set -uo pipefail
winerun=$1 exe=$2 root=$3
folder=avi_reader_check
dir=$root/$folder

if ! command -v ffprobe >/dev/null || ! command -v ffmpeg >/dev/null; then
  echo "SKIPPED: ffprobe and ffmpeg are not installed (scripts/setup installs Debian's ffmpeg package)"
  exit 77
fi

DRAVION_AVI_READER_DIR=$folder "$winerun" "$exe" --gtest_filter='AviReaderFiles.*' --gtest_brief=1 \
  || { echo "writing the recordings failed"; exit 1; }

fail=0
for name in single multi; do
  avi=$dir/$name.avi
  [ -f "$avi" ] || { echo "$name: no recording at $avi"; fail=1; continue; }
  want=$(cat "$dir/$name.expect")
  got=$(ffprobe -v error -select_streams v:0 -count_frames \
        -show_entries stream=width,height,r_frame_rate,nb_read_frames -of csv=p=0 "$avi")
  [ "$got" = "$want" ] || { echo "$name: ffprobe reads '$got' (width,height,rate,frames), written '$want'"; fail=1; }
  warnings=$(ffmpeg -v warning -i "$avi" -f null - 2>&1)
  [ -z "$warnings" ] || { echo "$name: ffmpeg complains: $warnings"; fail=1; }
  size=$(stat -c %s "$dir/$name.last.bgr")
  if ! ffmpeg -v error -i "$avi" -f rawvideo -pix_fmt bgr24 - | tail -c "$size" | cmp -s - "$dir/$name.last.bgr"; then
    echo "$name: the last frame ffmpeg decodes differs from the one written"
    fail=1
  fi
done
[ "$fail" = 0 ] && echo "ffprobe and ffmpeg read both recordings as they were written"
exit "$fail"
