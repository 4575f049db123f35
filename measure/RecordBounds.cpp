/*
 * Checks a record's points, pen width and font size against the limits in RecordBounds.h:
 * coordinates finite and within kMaxCoordinate, pen 0..kMaxPenWidth, font height and width within
 * kMaxFontHeight of zero.
 */
#include "measure/RecordBounds.h"

#include <cmath>

#include "measure/TArray.h"

namespace dv::measure {

namespace {
bool Coordinate(double v) { return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate; }
bool FontSide(LONG v) { return v >= -kMaxFontHeight && v <= kMaxFontHeight; }
}  // namespace

bool RecordPointIsSound(const DPOINT& p) { return Coordinate(p.x) && Coordinate(p.y); }

bool RecordStyleIsSound(int32_t lineWidth, const LOGFONTW& font) {
    return lineWidth >= 0 && lineWidth <= kMaxPenWidth && FontSide(font.lfHeight) && FontSide(font.lfWidth);
}

}  // namespace dv::measure
