// The values a measurement record or a cross-line record may hold, past its lengths: what the
// program's own dialogs and drawing produce, with room to spare. A record outside them comes from a
// damaged or hostile file and is refused: drawn, a pen a million pixels wide, a font 40,000 pixels
// high or a point at 1e40 costs the drawing without limit.
#pragma once
#include <windows.h>

#include <cstdint>

struct DPOINT;

namespace dv::measure {

constexpr int kMaxPenWidth = 100;         // the settings file's and the style dialogs' largest pen
constexpr int kMaxFontHeight = 1000;      // the settings file's font height range, either sign
constexpr double kMaxCoordinate = 1e6;    // picture pixels, either sign: 50 times the largest sensor
constexpr int kUnitCount = 4;             // unit indices 0 "u" .. 3 none
// The most cross lines the measurement chain takes (placed by hand or read from a file): each is
// drawn across the whole picture at every paint, and the cross-line file holds as many.
constexpr int kMaxCrossLines = 1000;

bool RecordPointIsSound(const DPOINT& p);
bool RecordStyleIsSound(int32_t lineWidth, const LOGFONTW& font);

}  // namespace dv::measure
