// CMeasureBase: the base of every measurement and drawing item (15 kinds), and the cross-line
// item CDrawCrossLine with its 132-byte record of "Ombrevane.dat".
#pragma once
#include <windows.h>

#include <cstdint>

#include "measure/TArray.h"

// Item kinds.
enum MeasureKind : int {
    kKindLengthLine = 0,
    kKindLengthCircle = 1,
    kKindLengthVertical = 2,
    kKindLengthContLine = 3,
    kKindLengthTwoCircle = 4,
    kKindAreaLine = 5,
    kKindAreaCircle = 6,
    kKindAreaRect = 7,
    kKindAreaRhombus = 8,
    kKindAngleTrigone = 9,
    kKindAngleTwoLine = 10,
    kKindCrossLine = 11,
    kKindScale = 12,
    kKindText = 13,
    kKindCountPoints = 14,
};
constexpr int kMeasureKindCount = 15;

class CMeasureBase {
public:
    CMeasureBase();
    // Deep copy of every array; the copy is not linked to any chain.
    CMeasureBase(const CMeasureBase& other);
    CMeasureBase& operator=(const CMeasureBase&) = delete;
    // Virtual, so that an item deleted through the base (the chain, DeleteItem) is destroyed whole.
    virtual ~CMeasureBase() = default;

    // Grows each of the six arrays by ten zeroed elements, then copies unit, decimals, units per
    // pixel, line colour and width, font and text colour from the prototype.
    void CopyStyle(const CMeasureBase& proto);
    // Frees the arrays and deletes the item (one that is not in a chain).
    void DeleteItem();

    int m_nId = 0;                    // 0 while the item is being drawn
    CMeasureBase* m_pPrev = nullptr;  // chain links
    CMeasureBase* m_pNext = nullptr;
    int m_nKind = 0;
    int m_nPoints = 0;                // points the user has placed
    CTArray<DPOINT> m_points;
    int m_nUnit = 0;                  // 0 "u", 1 "m", 2 "c", 3 none
    int m_nDecimals = 0;              // 2..9; any other value means 1
    double m_dUnitX = 0.0;            // units per pixel
    double m_dUnitY = 0.0;
    int m_nCamera = 0;                // camera index 0 or 1
    int m_nGrab = 0;
    int m_bGrabLabel = 0;
    CTArray<int> m_labelMoved;
    HWND m_hList = nullptr;
    CTArray<int> m_selected;
    CTArray<int> m_rowNumbers;
    CTArray<double> m_values;
    COLORREF m_crLine = 0;
    int m_nLineWidth = 0;
    LOGFONTW m_font = {};
    COLORREF m_crText = 0;
    CTArray<DPOINT> m_labels;
};

// The chain and the workspace destroy items this way.
inline void DeleteChainNode(CMeasureBase* item) {
    if (item) item->DeleteItem();
}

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

class CDrawCrossLine : public CMeasureBase {
public:
    CDrawCrossLine() = default;
    // Fills the item from a record body: room for points and values, one point, the kind, the
    // point, line colour and width, font, text colour and camera. 0 for a null record.
    int LoadCrossLineRecord(const CrossLineBody* body);
};

// The cross-line record of an item: length 128, then kind, first point, line colour and width,
// font, text colour and camera. An item without a point writes the point (0, 0).
CrossLineRecord MakeCrossLineRecord(const CMeasureBase& item);
