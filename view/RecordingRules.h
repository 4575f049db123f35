// Rules of the recording control as plain functions: the achieved rate, the grey expansion of
// 8-bit frames and the recording's file names.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace dv::view {

// The achieved frames per second x 100 of `frames` recorded in `elapsedMs`, in 64-bit arithmetic;
// 0 (the writer then keeps its open-time rate) when no frame was recorded or no time passed.
uint32_t AchievedRateX100(uint32_t frames, uint32_t elapsedMs);

// An 8-bit DIB (rows padded to 4) into a 24-bit one of the same size: every grey value becomes
// three equal bytes. `dst` holds DibStride(width, 24) x height bytes.
void ExpandGreyToRgb(const uint8_t* src, int width, int height, uint8_t* dst);

// The path of a new recording in `folder` (mode 1: "%s\\%s.avi" with the recording folder, else
// "%s%s.avi" with the still folder) with the local time as its name. A name whose file (or whose
// re-encoding's ".tmp") exists gets "_2", "_3", ... so a recording never overwrites another.
// 0 when the path does not fit.
int MakeRecordingPath(wchar_t* out, size_t size, int folderMode, const wchar_t* folder, const SYSTEMTIME& now);

// The ".tmp" path beside a recording's ".avi" path; 0 when it does not end in ".avi" or does not fit.
int RecordingTempPath(wchar_t* out, size_t size, const wchar_t* aviPath);

}  // namespace dv::view
