/*
 * Computes calibration values from SCALEPARAM entries. Every arm of the reference cross is kept at
 * 1 pixel or more, and the link flags copy one direction's arms and units per pixel onto the
 * other. The units feed the calibration text and the scale bar presets. The file also builds new
 * entries with their defaults, ids and cut names, and reads real numbers and lengths from dialog
 * text.
 */
#include "measure/Calibration.h"

#include <cmath>
#include <cstdlib>
#include <cwchar>

#include "platform/Texts.h"

namespace {

// There is one format per decimal count, indexed by the count; indexes 0 and 1 both show one
// decimal.
constexpr const wchar_t* kTextFormats[] = {
    L"%s = %.1f [%s/pixel]", L"%s = %.1f [%s/pixel]", L"%s = %.2f [%s/pixel]", L"%s = %.3f [%s/pixel]",
    L"%s = %.4f [%s/pixel]", L"%s = %.5f [%s/pixel]", L"%s = %.6f [%s/pixel]", L"%s = %.7f [%s/pixel]",
    L"%s = %.8f [%s/pixel]", L"%s = %.9f [%s/pixel]",
};
// The distance of the preset corners from the picture's edges.
constexpr int kPresetMargin = 50;

LONG AtLeastOne(LONG v) { return v < 1 ? 1 : v; }

// Bar length in pixels: the real length over the units per pixel, 0 where that is undefined.
int BarPixels(double realLength, double unitsPerPixel) {
    // A units per pixel value of zero or below, NaN (which fails the > test) or infinity gives a
    // bar of 0 pixels.
    if (!(unitsPerPixel > 0.0) || !std::isfinite(unitsPerPixel)) return 0;
    const double pixels = realLength / unitsPerPixel;
    // More than 1e9 pixels also gives 0, so the int cast stays in range.
    if (!std::isfinite(pixels) || std::fabs(pixels) > 1e9) return 0;
    // The cast truncates toward zero: 10 units at 3 units per pixel is 3.33 pixels, so 3.
    return static_cast<int>(pixels);
}

}  // namespace

// For example, a left arm of 0 and a right arm of -5 both become 1.
void KeepArmsValid(SCALEPARAM& e) {
    e.Size.left = AtLeastOne(e.Size.left);
    e.Size.top = AtLeastOne(e.Size.top);
    e.Size.right = AtLeastOne(e.Size.right);
    e.Size.bottom = AtLeastOne(e.Size.bottom);
}

CalibrationUnits LinkCalibration(SCALEPARAM& e, int linkX, int linkY) {
    KeepArmsValid(e);
    // When both flags are set X wins: bottom copies right and top copies left.
    if (linkX) {
        e.Size.bottom = e.Size.right;
        e.Size.top = e.Size.left;
    } else if (linkY) {
        e.Size.right = e.Size.bottom;
        e.Size.left = e.Size.top;
    }
    return CalibrationOf(e, linkX, linkY);
}

CalibrationUnits CalibrationOf(const SCALEPARAM& e, int linkX, int linkY) {
    CalibrationUnits u;
    u.x = e.UnitsPerPixelX();
    // The early return makes X win when both flags are set, as LinkCalibration does.
    if (linkX) {
        u.y = u.x;
        return u;
    }
    u.y = e.UnitsPerPixelY();
    if (linkY) u.x = u.y;
    return u;
}

void FormatCalibrationText(wchar_t* text, size_t cap, const wchar_t* axis, double value, const wchar_t* unit,
                           int decimals) {
    // Decimals of 3 select "%.3f"; decimals of 0, 1 or 12 all give one decimal.
    const int index = decimals >= 2 && decimals <= 9 ? decimals : 1;
    FormatText(text, cap, kTextFormats[index], axis, value, unit);
}

POINT ScaleBarPresetPos(const SCALEPARAM& e, int preset, int width, int height) {
    const CalibrationUnits u = CalibrationOf(e, 0, 0);
    // Bar lengths in pixels. A 100-unit bar at 0.5 units per pixel gives lx = 200, so preset 0
    // puts x at 250.
    const int lx = BarPixels(e.Scale.Size.x, u.x);
    const int ly = BarPixels(e.Scale.Size.y, u.y);
    switch (preset) {
    case 0: return POINT{lx + kPresetMargin, ly + kPresetMargin};
    // The bottom presets are measured from the height: a height of 480 puts y at 430.
    case 1: return POINT{lx + kPresetMargin, height - kPresetMargin};
    case 2: return POINT{width - kPresetMargin, ly + kPresetMargin};
    case 3: return POINT{width - kPresetMargin, height - kPresetMargin};
    case 4: return POINT{width / 2, height / 2};
    // Any other preset keeps the entry's stored position.
    default: return e.Scale.Pos;
    }
}

SCALEPARAM NewScaleEntry(const wchar_t* name, int id) {
    SCALEPARAM e;
    e.m_nId = id;
    CutScaleName(name, e.Name);
    e.x = e.y = 10.0;
    e.Unit = 0;
    e.Da = 1;
    e.Pos = POINT{300, 300};
    e.Size = RECT{100, 100, 100, 100};
    e.Scale.Type = 0;
    e.Scale.Pos = POINT{150, 150};
    e.Scale.Size.x = e.Scale.Size.y = 100.0;
    e.Scale.Color = 0x00FF00;
    e.Scale.Width = 1;
    e.Scale.Save = 0;
    e.Scale.TextColor = 0x0000FF;
    e.Scale.Font = LOGFONTW{};
    e.Scale.Font.lfHeight = 16;
    e.Scale.Font.lfCharSet = 1;
    wcscpy_s(e.Scale.Font.lfFaceName, L"MS UI Gothic");
    return e;
}

int NewScaleId(const CScaleChain& chain) {
    // The random part is shifted up 16 bits and the chain count is added: a random value of 3 with
    // 2 entries gives 196610.
    return static_cast<int>(static_cast<unsigned>(std::rand()) << 16) + chain.m_nCount;
}

void CutScaleName(const wchar_t* text, wchar_t (&name)[kScaleNameChars]) {
    size_t n = 0;
    // Copies at most 63 characters and always ends the name with a terminator; null text gives an
    // empty name.
    for (; text && text[n] && n + 1 < kScaleNameChars; ++n) name[n] = text[n];
    name[n] = 0;
}

bool ReadReal(const wchar_t* text, double* value) {
    double v = 0.0;
    // Null text, text that does not start with a number, infinity and NaN are refused. *value is
    // written only on success.
    if (!text || std::swscanf(text, L"%lf", &v) != 1 || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

bool ReadLength(const wchar_t* text, double* value) {
    double v = 0.0;
    // Zero, negative values and NaN are refused as lengths.
    if (!ReadReal(text, &v) || !(v > 0.0)) return false;
    *value = v;
    return true;
}
