// Calibration rules on SCALEPARAM entries: units per pixel with the link of the two directions,
// the calibration texts, the scale bar's position presets and the entries the dialog creates.
#pragma once
#include <windows.h>

#include <cstddef>

#include "measure/ScaleParam.h"

constexpr int kScaleNameChars = 64;  // SCALEPARAM::Name, terminator included

// Units per pixel of an entry in both directions.
struct CalibrationUnits {
    double x = 0.0;
    double y = 0.0;
};

// Every arm of the reference cross at least 1 pixel: arms summing to 0 would leave the units per
// pixel of that direction undefined, and the settings file and the drags can deliver any arms.
void KeepArmsValid(SCALEPARAM& e);

// The calibration of an entry whose arms are kept valid. With X linked the vertical arms follow
// the horizontal ones and Y = X; else with Y linked the horizontal arms follow and X = Y.
CalibrationUnits LinkCalibration(SCALEPARAM& e, int linkX, int linkY);
// The same values without changing the entry (arms below 1 count as 1).
CalibrationUnits CalibrationOf(const SCALEPARAM& e, int linkX, int linkY);

// "X = 0.05 [mm/pixel]": `axis`, the value with 2 to 9 decimals by `decimals` (any other count 1)
// and the unit name.
void FormatCalibrationText(wchar_t* text, size_t cap, const wchar_t* axis, double value, const wchar_t* unit,
                           int decimals);

// Scale bar corner of a position preset (0 top left, 1 bottom left, 2 top right, 3 bottom right,
// 4 centre) on a picture of `width` x `height`; the entry's own corner for any other preset.
POINT ScaleBarPresetPos(const SCALEPARAM& e, int preset, int width, int height);

// A new entry of the calibration dialog: the defaults of "新規作成", the id and the name (cut to
// 63 characters).
SCALEPARAM NewScaleEntry(const wchar_t* name, int id);
// Entry id: the entries in the chain plus a random number times 65536.
int NewScaleId(const CScaleChain& chain);
// The name as the entry holds it: at most 63 characters.
void CutScaleName(const wchar_t* text, wchar_t (&name)[kScaleNameChars]);

// A real number as the dialogs read it ("%lf"); false for text that is no finite number.
bool ReadReal(const wchar_t* text, double* value);
// A real length of the reference cross: a finite number above 0 (a length of 0 or below would
// give no or negative units per pixel: not-a-number radii and negative areas).
bool ReadLength(const wchar_t* text, double* value);
