/*
 * Draws a fixed sample into the preview picture for the tab shown, using the live settings each
 * page writes. The samples are a measurement line with its length text, two cross lines with
 * coordinates, a grid, an L-shaped scale bar with horizontal and vertical text, sight circles on
 * cross hairs, or ten counting marks. DrawMeasurePreview clears the picture's bits to zero
 * (black), draws through the picture's DC and flushes GDI, so the caller can copy the result at
 * once. Every pen and font is created for one draw and deselected before it is destroyed.
 */
#include "measure/MeasureSetPreview.h"

#include <cstring>
#include <cwchar>

#include "app/MeasureApp.h"
#include "image/DibImage.h"
#include "measure/PenStyleList.h"
#include "measure/ScaleParam.h"

namespace {

const wchar_t kCoordinates[] = L"(120.0 , 80.0)";
const wchar_t kScaleText[] = L"10.00mm";
constexpr int kSightRadii[] = {20, 40, 60, 80};
constexpr POINT kCountMarks[] = {{310, 110}, {217, 60}, {340, 80}, {47, 192}, {120, 80},
                                 {260, 140}, {104, 55}, {69, 91},  {312, 200}, {210, 110}};
constexpr int kMarkArm = 2;
constexpr int kVertical = 900;  // escapement of the vertical scale text, tenths of a degree

void Line(HDC dc, int x1, int y1, int x2, int y2) {
    ::MoveToEx(dc, x1, y1, nullptr);
    ::LineTo(dc, x2, y2);
}

// Draws `text` at (x, y) in the font and colour with a transparent background.
void Text(HDC dc, int x, int y, const wchar_t* text, const LOGFONTW& font, COLORREF colour) {
    CFont face;
    face.CreateFontIndirect(&font);
    // When the font cannot be created, the stock GUI font is used so the text still appears.
    const HGDIOBJ old = ::SelectObject(dc, face.m_hObject ? face.m_hObject : ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, colour & 0xFFFFFF);
    ::TextOutW(dc, x, y, text, static_cast<int>(std::wcslen(text)));
    ::SelectObject(dc, old);
}

void DrawMeasureSample(HDC dc) {
    const CMeasureBase& proto = theApp.m_workspace.m_proto;
    CPen pen(PS_SOLID, proto.m_nLineWidth, proto.m_crLine);
    const HGDIOBJ old = ::SelectObject(dc, pen.m_hObject);
    Line(dc, 10, 100, 130, 30);
    ::SelectObject(dc, old);
    Text(dc, 40, 90, theApp.m_Measure.ShowFlg ? L"1: 1234.56789mm" : L"1234.56789mm", proto.m_font, proto.m_crText);
}

void DrawCrossLineSample(HDC dc, int w, int h) {
    const CMeasureBase& proto = theApp.m_workspace.m_protoCross;
    CPen pen(PS_SOLID, proto.m_nLineWidth, proto.m_crLine);
    const HGDIOBJ old = ::SelectObject(dc, pen.m_hObject);
    // Lines sit at a third of the width and height: for 400 x 220 the horizontal line is at y 73
    // and the vertical one at x 133.
    Line(dc, 0, h / 3, w, h / 3);
    Line(dc, w / 3, 0, w / 3, h);
    ::SelectObject(dc, old);
    if (theApp.m_workspace.m_bCrossShowPos) Text(dc, w / 3 + 2, h / 3 + 2, kCoordinates, proto.m_font, proto.m_crText);
}

void DrawGridSample(HDC dc, int w, int h) {
    const GridSettings& grid = theApp.m_Grid;
    CPen pen(PS_SOLID, grid.Width, static_cast<COLORREF>(grid.Color));
    const HGDIOBJ old = ::SelectObject(dc, pen.m_hObject);
    // Integer steps: for 400 x 220, w/6 is 66, giving five lines at x 66 to 330, and h/4 is 55,
    // giving three lines at y 55, 110 and 165.
    for (int k = 1; k <= 5; ++k) Line(dc, k * (w / 6), 0, k * (w / 6), h);
    for (int k = 1; k <= 3; ++k) Line(dc, 0, k * (h / 4), w, k * (h / 4));
    ::SelectObject(dc, old);
}

void DrawScaleSample(HDC dc, const SCALEPARAM& e) {
    CPen pen(PS_SOLID, e.Scale.Width, e.Scale.Color);
    const HGDIOBJ old = ::SelectObject(dc, pen.m_hObject);
    // Ticks end the bar: a short vertical one at its left end (90,150) and a short horizontal one
    // at its top end (190,50).
    Line(dc, 90, 145, 90, 155);
    Line(dc, 185, 50, 195, 50);
    const POINT bar[] = {{90, 150}, {190, 150}, {190, 50}};
    ::Polyline(dc, bar, 3);
    ::SelectObject(dc, old);
    Text(dc, 110, 155, kScaleText, e.Scale.Font, e.Scale.TextColor);
    LOGFONTW vertical = e.Scale.Font;
    // The second text is turned by 90 degrees, to run beside the vertical arm.
    vertical.lfEscapement = vertical.lfOrientation = kVertical;
    Text(dc, 195, 130, kScaleText, vertical, e.Scale.TextColor);
}

void DrawCircleSample(HDC dc, int w, int h) {
    const TargetSettings& t = theApp.m_Target;
    const int cx = w / 2, cy = h / 2;
    {
        CPen line(GdiPenStyle(t.LinePenStyle), t.LineWidth, static_cast<COLORREF>(t.LineColor));
        const HGDIOBJ old = ::SelectObject(dc, line.m_hObject);
        Line(dc, 0, cy, w, cy);
        Line(dc, cx, 0, cx, h);
        ::SelectObject(dc, old);
    }
    CPen circle(GdiPenStyle(t.CirclePenStyle), t.CircleWidth, static_cast<COLORREF>(t.CircleColor));
    const HGDIOBJ oldPen = ::SelectObject(dc, circle.m_hObject);
    // The hollow brush keeps each ellipse to its outline, so the inner circles of radius 20 to 80
    // stay visible around the centre.
    const HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(HOLLOW_BRUSH));
    for (int r : kSightRadii) ::Ellipse(dc, cx - r, cy - r, cx + r, cy + r);
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
    if (t.ShowText) Text(dc, cx + 2, cy + 2, kCoordinates, t.Font, static_cast<COLORREF>(t.TextColor));
}

void DrawCounterSample(HDC dc) {
    CPen pen(PS_SOLID, 1, theApp.m_counter.m_proto.m_crLine);
    const HGDIOBJ old = ::SelectObject(dc, pen.m_hObject);
    for (const POINT& p : kCountMarks) {
        // Each mark is a plus with 2-pixel arms, drawn at fixed points that do not follow the
        // picture size.
        Line(dc, p.x + kMarkArm, p.y, p.x - kMarkArm, p.y);
        Line(dc, p.x, p.y + kMarkArm, p.x, p.y - kMarkArm);
    }
    ::SelectObject(dc, old);
}

}  // namespace

bool DrawMeasurePreview(CDibImage& picture, int tab, const SCALEPARAM* entry) {
    // The Scale tab draws nothing without an entry and returns false, so OnPaint keeps the
    // previous picture.
    if (tab == kTabScale && !entry) return false;
    if (picture.IsEmpty() || !picture.m_hDC) return false;
    ::GdiFlush();
    std::memset(picture.m_pBits, 0, picture.BufferSize());
    const HDC dc = picture.m_hDC;
    const int w = picture.m_nWidth, h = picture.m_nHeight;
    switch (tab) {
    case kTabMeasure: DrawMeasureSample(dc); break;
    case kTabCrossLine: DrawCrossLineSample(dc, w, h); break;
    case kTabGrid: DrawGridSample(dc, w, h); break;
    case kTabScale: DrawScaleSample(dc, *entry); break;
    case kTabCircle: DrawCircleSample(dc, w, h); break;
    case kTabCounter: DrawCounterSample(dc); break;
    // An unknown tab leaves the picture black and still returns true.
    default: break;
    }
    ::GdiFlush();
    return true;
}
