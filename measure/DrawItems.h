// The drawing items, which have no result rows: cross line (kind 11) with its 132-byte record of
// "Ombrevane.dat", scale bar (kind 12) and text (kind 13).
#pragma once
#include <windows.h>

#include <cstdint>

#include "measure/MeasureBase.h"

#pragma pack(push, 4)
// A cross-line record of "Ombrevane.dat" after its length field (little-endian, 128 bytes).
struct CrossLineBody {
    int32_t kind;        // 11
    DPOINT point;        // the crossing point, picture pixels
    int32_t lineColor;   // COLORREF
    int32_t lineWidth;
    LOGFONTW font;       // face name in UTF-16
    int32_t textColor;   // COLORREF
    int32_t camera;      // 0 or 1
};
// One whole record: the length of the rest (128), then the body.
struct CrossLineRecord {
    int32_t length;
    CrossLineBody body;
};
#pragma pack(pop)
static_assert(sizeof(LOGFONTW) == 92);
static_assert(sizeof(CrossLineBody) == 128);
static_assert(sizeof(CrossLineRecord) == 132, "a cross-line record is 132 bytes");

class CDrawCrossLine : public CMeasureItem<CDrawCrossLine> {
public:
    // Fills the item from a record body: room for points and values, one point, the kind, the
    // point, line colour and width, font, text colour and camera. 0 for a null record.
    int LoadCrossLineRecord(const CrossLineBody* body);
};

// The cross-line record of an item: length 128, then kind, first point, line colour and width,
// font, text colour and camera. An item without a point writes the point (0, 0).
CrossLineRecord MakeCrossLineRecord(const CMeasureBase& item);

class CDrawScale : public CMeasureItem<CDrawScale> {};

constexpr int kDrawTextLength = 1024;

class CDrawText : public CMeasureItem<CDrawText> {
public:
    wchar_t m_szText[kDrawTextLength] = {};  // zero-terminated
};
