#include "measure/MeasureBase.h"

#include <cstring>

namespace {
// Room every item's arrays get with its style.
constexpr int kStyleRoom = 10;
}  // namespace

CMeasureBase::CMeasureBase() = default;

CMeasureBase::CMeasureBase(const CMeasureBase& other)
    : m_nId(other.m_nId),
      m_nKind(other.m_nKind),
      m_nPoints(other.m_nPoints),
      m_points(other.m_points),
      m_nUnit(other.m_nUnit),
      m_nDecimals(other.m_nDecimals),
      m_dUnitX(other.m_dUnitX),
      m_dUnitY(other.m_dUnitY),
      m_nCamera(other.m_nCamera),
      m_nGrab(other.m_nGrab),
      m_bGrabLabel(other.m_bGrabLabel),
      m_labelMoved(other.m_labelMoved),
      m_hList(other.m_hList),
      m_selected(other.m_selected),
      m_rowNumbers(other.m_rowNumbers),
      m_values(other.m_values),
      m_crLine(other.m_crLine),
      m_nLineWidth(other.m_nLineWidth),
      m_font(other.m_font),
      m_crText(other.m_crText),
      m_labels(other.m_labels) {}

void CMeasureBase::CopyStyle(const CMeasureBase& proto) {
    m_points.Grow(m_points.m_nCount, kStyleRoom);
    m_labelMoved.Grow(m_labelMoved.m_nCount, kStyleRoom);
    m_selected.Grow(m_selected.m_nCount, kStyleRoom);
    m_rowNumbers.Grow(m_rowNumbers.m_nCount, kStyleRoom);
    m_values.Grow(m_values.m_nCount, kStyleRoom);
    m_labels.Grow(m_labels.m_nCount, kStyleRoom);
    m_nUnit = proto.m_nUnit;
    m_nDecimals = proto.m_nDecimals;
    m_dUnitX = proto.m_dUnitX;
    m_dUnitY = proto.m_dUnitY;
    m_crLine = proto.m_crLine;
    m_nLineWidth = proto.m_nLineWidth;
    m_font = proto.m_font;
    m_crText = proto.m_crText;
}

void CMeasureBase::DeleteItem() {
    m_points.Free();
    m_labelMoved.Free();
    m_selected.Free();
    m_rowNumbers.Free();
    m_values.Free();
    m_labels.Free();
    delete this;
}

int CDrawCrossLine::LoadCrossLineRecord(const CrossLineBody* body) {
    if (!body) return 0;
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
