/*
 * Converts a cross-line item to and from its fixed 132-byte file record. LoadCrossLineRecord fills
 * an item from a record body, and MakeCrossLineRecord builds a record from any measurement item.
 */
#include "measure/DrawItems.h"

#include <cstring>

namespace {
// Room a loaded cross line gets in its point and value arrays.
constexpr int kStyleRoom = 10;
}  // namespace

int CDrawCrossLine::LoadCrossLineRecord(const CrossLineBody* body) {
    if (!body) return 0;
    // Both arrays are grown to at least kStyleRoom entries before point 0 is written. The check
    // below still returns 0 if the point array is left empty.
    if (m_points.m_nCount < kStyleRoom) m_points.Grow(m_points.m_nCount, kStyleRoom - m_points.m_nCount);
    if (m_values.m_nCount < kStyleRoom) m_values.Grow(m_values.m_nCount, kStyleRoom - m_values.m_nCount);
    if (m_points.m_nCount < 1) return 0;
    m_nPoints = 1;
    m_nKind = body->kind;
    m_points[0] = body->point;
    m_crLine = static_cast<COLORREF>(body->lineColor);
    m_nLineWidth = body->lineWidth;
    m_font = body->font;
    m_font.lfFaceName[LF_FACESIZE - 1] = 0;  // a face name from a file may lack its terminator
    m_crText = static_cast<COLORREF>(body->textColor);
    m_nCamera = body->camera;
    return 1;
}

CrossLineRecord MakeCrossLineRecord(const CMeasureBase& item) {
    CrossLineRecord rec;
    // The zero fill is what leaves the point at (0, 0) when the item has no points.
    std::memset(&rec, 0, sizeof(rec));
    rec.length = static_cast<int32_t>(sizeof(CrossLineBody));
    rec.body.kind = item.m_nKind;
    if (item.m_points.m_nCount > 0) rec.body.point = item.m_points[0];
    rec.body.lineColor = static_cast<int32_t>(item.m_crLine);
    rec.body.lineWidth = item.m_nLineWidth;
    rec.body.font = item.m_font;
    rec.body.textColor = static_cast<int32_t>(item.m_crText);
    rec.body.camera = item.m_nCamera;
    return rec;
}
