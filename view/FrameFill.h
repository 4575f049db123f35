// The steps that turn a camera transfer into a ring slot: the raw Bayer conversion, the cut of
// the output window out of a full-sensor frame, the repacking of packed rows, the defect-pixel
// repair of camera type 48 and the predicates that choose among them. Plain functions over the
// images and the settings they need, so the capture loops' fill table is testable without a camera.
#pragma once
#include <windows.h>

#include <utility>
#include <vector>

#include "image/DibImage.h"

namespace dv::view {

// Raw format of the raw Bayer cameras: 59 -> 5, 82 -> 1, 83 -> 2, 84 -> 3, 85 -> 4; 0 otherwise.
int RawBayerFormat(int type);

// The raw conversion from the raw slot into the whole target, with the vertical flip and the
// source rectangle (left, top, right, bottom) as the settings words hold them. 1 when converted,
// 0 for other camera types or missing images.
int ConvertBayerFrame(const CDibImage& raw, CDibImage& target, int type, int mirrorV, const RECT& source);

// First buffer row of the output window in a full-sensor frame: the window's y start, or, when
// the sensor's rows arrive upside down (no mirror asked and none in the camera; camera type 22
// always), maxHeight - height - y start.
int WideFrameStartRow(int type, int mirrorV, int hardwareMirror, int maxHeight, int sizeEV, int sizeEVS);

// Cuts the target's size out of the full-sensor raw frame from (startColumn, startRow), buffer
// rows. Copies stay inside the raw slot: rows and bytes past its end leave the target's as they
// were. 1, or 0 for a missing or identical image.
int ConvertWideFrame(const CDibImage& raw, CDibImage& target, int startColumn, int startRow);

// Packed rows spread to the stride layout (types 2 to 17 and 69 with an even pixel count), or the
// upside-down frames of types 91 to 95 flipped. Returns 1.
int RepackFrame(CDibImage& target, int type);

// Camera type 95: the last buffer row becomes a copy of the row two rows before it.
void PatchLastRowType95(CDibImage& target);

// The part of the sensor a slot of camera type 48 holds, in full-sensor coordinates: columns
// [left, right), rows [top, bottom); the slot's top row is `top`.
struct SensorWindow {
    int left = 0, top = 0, right = 0, bottom = 0;
};
SensorWindow DefectRepairWindow(int canSetOutputSize, int sizeEHS, int sizeEH, int sizeEVS, int sizeEV,
                                int maxWidth, int maxHeight);

// Each listed defect inside the window becomes the integer mean of its nearest unlisted
// neighbours to the left, right, above and below (up to four) inside the slot; without any it
// stays. 8- and 16-bit slots. 1, or 0 without pixels.
int RepairDefectPixels(CDibImage& target, const std::vector<std::pair<int, int>>& defects, const SensorWindow& window);

// Whether slot frames are cut out of a larger transfer (see CImageDlg::NeedsConversion).
int NeedsConversionFor(int type, int slotWidth, int slotHeight, int subSample, int canSetOutputSize, int maxWidth,
                       int maxHeight, int softwareSubsample);

}  // namespace dv::view
