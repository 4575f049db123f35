/*
 * Builds the image window's picture and a saved image's overlays with GDI. ComposeFrame scales the
 * frame into a 24-bit picture (the resize routine, BitBlt or StretchBlt by zoom), binarizes it
 * when asked, draws the overlays through an OverlayGeometry that maps frame pixels to picture
 * pixels, and puts the result on the device, widened to 32 bits when a screen buffer is given.
 * RenderOverlaysForSave draws on a copy of the frame at scale one, only with the overlays whose
 * save flags are set. Measurement items go through the inputs' painter under the items' lock, and
 * each overlay pass is bracketed by SaveDC and RestoreDC.
 */
#include "view/FrameOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "WideFormat.h"
#include "image/Binarize.h"
#include "image/PixelWiden.h"
#include "image/ResizeImage.h"

namespace dv::view {

namespace {

constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr int kTickPixels = 5;       // end ticks of the scale bar, image pixels
constexpr int kPitchFontHeight = 15;
// MakePen clamps every width to 1..100.
constexpr int kMaxPenWidth = 100;
// Sight circles and the cross line are drawn one pixel wide, whatever width the settings keep.
constexpr int kSightPenWidth = 1;

// A GDI object selected into a device context for one drawing step, deleted afterwards.
class Selected {
public:
    // A null object selects nothing; pass owned = false for stock objects and for fonts the caller
    // deletes itself.
    Selected(HDC dc, HGDIOBJ obj, bool owned = true) : m_dc(dc), m_obj(obj), m_owned(owned) {
        m_old = obj ? SelectObject(dc, obj) : nullptr;
    }
    // The old object goes back first, since an object still selected into a device context should
    // not be deleted.
    ~Selected() {
        if (m_old) SelectObject(m_dc, m_old);
        if (m_owned && m_obj) DeleteObject(m_obj);
    }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_obj;
    HGDIOBJ m_old = nullptr;
    bool m_owned;
};

// Styles outside PS_SOLID..PS_INSIDEFRAME fall back to solid, so a bad settings value still draws.
HPEN MakePen(int style, int width, COLORREF color) {
    if (style < PS_SOLID || style > PS_INSIDEFRAME) style = PS_SOLID;
    return CreatePen(style, std::clamp(width, 1, kMaxPenWidth), color);
}

// Leaves the current position at b.
void Line(HDC dc, POINT a, POINT b) {
    MoveToEx(dc, a.x, a.y, nullptr);
    LineTo(dc, b.x, b.y);
}

void Line(HDC dc, int x1, int y1, int x2, int y2) { Line(dc, POINT{x1, y1}, POINT{x2, y2}); }

// A font of the settings with its height scaled to the picture (a zero height stays the default).
HFONT ScaledFont(const LOGFONTW& font, double zy, int escapement = 0) {
    LOGFONTW lf = font;
    // E.g. a height of -20 at zy 0.5 becomes -10; zero stays zero.
    lf.lfHeight = static_cast<LONG>(lf.lfHeight * zy);
    // Tenths of a degree: 900 runs the text upward, as the scale bar's vertical label uses.
    if (escapement) lf.lfEscapement = lf.lfOrientation = escapement;
    return CreateFontIndirectW(&lf);
}

void Text(HDC dc, int x, int y, const wchar_t* text) {
    if (text && *text) TextOutW(dc, x, y, text, static_cast<int>(wcslen(text)));
}

// Also demands a positive value, so a zero or negative calibration turns off the scale bar and the
// pitch.
bool Finite(double v) { return std::isfinite(v) && v > 0.0; }

// Scale-bar unit name of a calibration unit.
const wchar_t* UnitText(const OverlayTexts& t, int unit) { return unit >= 0 && unit < 4 ? t.unit[unit] : L""; }

// Every item of the chain in chain order, without moving its cursor.
template <typename Fn>
void ForEachItem(const CMeasureChain& chain, Fn fn) {
    // Walks back from the cursor to the head through m_pPrev; a null cursor means an empty chain.
    CMeasureBase* first = chain.m_pCur;
    while (first && first->m_pPrev) first = first->m_pPrev;
    for (CMeasureBase* item = first; item; item = item->m_pNext) fn(*item);
}

void DrawLevelLine(HDC dc, const OverlayInputs& in, const OverlayGeometry& g) {
    // The composite's current pen: its style is ours to choose, and a picture's default is black.
    Line(dc, g.Map(in.levelPeakX, in.levelBottom), g.Map(in.levelPeakX, in.levelTop));
    Line(dc, g.Map(in.levelLeft, in.levelPeakY), g.Map(in.levelRight, in.levelPeakY));
}

void DrawProfiles(HDC dc, const OverlayInputs& in, const OverlayGeometry& g) {
    Selected pen(dc, MakePen(PS_SOLID, 1, kGreen));
    // The count is clamped, so a bad count never indexes past the profile array; lines still being
    // placed are skipped.
    const int n = std::clamp(in.profileCount, 0, kMaxProfileLines);
    for (int i = 0; i < n; ++i) {
        const ProfileLine& p = in.profiles[i];
        if (p.Placed()) Line(dc, g.Map(p.x1, p.y1), g.Map(p.x2, p.y2));
    }
}

// The face of the program's Japanese dialogs, which the Wine prefix maps to a Japanese font.
constexpr wchar_t kJapaneseFace[] = L"MS UI Gothic";

// Kana, CJK ideographs and full-width forms: U+3000 to U+9FFF and U+FF00 to U+FFEF.
bool HasJapanese(const wchar_t* text) {
    for (; *text; ++text)
        if ((*text >= 0x3000 && *text <= 0x9FFF) || (*text >= 0xFF00 && *text <= 0xFFEF)) return true;
    return false;
}

// The recording text's font: a fifth of the picture's height, smaller when the text would be wider
// than the picture (a long text in a narrow picture is shown whole, not cut at the edge). `ext`
// receives the text's size in the font returned.
HFONT RecordingFont(HDC dc, const wchar_t* text, const OverlayGeometry& g, SIZE& ext) {
    LOGFONTW lf{};
    // Start at a fifth of the picture's height, e.g. 80 for a 400-pixel picture.
    lf.lfHeight = g.height / 5;
    // A Japanese text is drawn in the Japanese dialogs' face and character set: without them no
    // font with its glyphs is chosen and every character becomes the missing-glyph box.
    if (HasJapanese(text)) {
        lf.lfCharSet = SHIFTJIS_CHARSET;
        lstrcpynW(lf.lfFaceName, kJapaneseFace, LF_FACESIZE);
    }
    const int length = static_cast<int>(wcslen(text));
    for (;;) {
        HFONT font = CreateFontIndirectW(&lf);
        ext = SIZE{};
        {
            // Not owned: measuring must not delete the font that may be returned.
            Selected measured(dc, font, false);
            GetTextExtentPoint32W(dc, text, length, &ext);
        }
        // The returned font belongs to the caller; DrawRecordingText's Selected deletes it.
        if (ext.cx <= g.width || lf.lfHeight <= 1) return font;
        DeleteObject(font);
        // Scaled to the width, then a step at a time: glyph widths do not scale exactly with height.
        const LONG scaled = static_cast<LONG>(static_cast<long long>(lf.lfHeight) * g.width / ext.cx);
        // At least one less each turn, so the loop ends by height 1 at the latest.
        lf.lfHeight = std::max<LONG>(1, std::min<LONG>(scaled, lf.lfHeight - 1));
    }
}

void DrawRecordingText(HDC dc, const OverlayInputs& in, const OverlayGeometry& g) {
    // The retiming text wins over the recording text.
    const wchar_t* text = in.retiming ? in.texts.retiming : in.texts.recording;
    if (!text || !*text) return;
    SIZE ext{};
    Selected font(dc, RecordingFont(dc, text, g, ext));
    // Position 1 is top-left, 2 top-right, 3 bottom-left, 4 bottom-right.
    const bool right = in.recTextPos == 2 || in.recTextPos == 4;
    const bool bottom = in.recTextPos == 3 || in.recTextPos == 4;
    SetTextColor(dc, kRed);
    SetBkMode(dc, TRANSPARENT);
    Text(dc, right ? g.width - ext.cx : 0, bottom ? g.height - ext.cy : 0, text);
}

void DrawGrid(HDC dc, const GridSettings& grid, const OverlayGeometry& g) {
    const GridLayout layout = LayoutGrid(grid, g.frameWidth, g.frameHeight);
    if (!layout.valid) return;
    Selected pen(dc, MakePen(PS_SOLID, grid.Width, static_cast<COLORREF>(grid.Color)));
    const int bottom = static_cast<int>(g.frameHeight * g.zy);
    const int right = static_cast<int>(g.frameWidth * g.zx);
    for (int i = 0; i <= layout.columns + 1; ++i) {
        const int x = g.Map(layout.LineX(i), 0).x;
        Line(dc, x, 0, x, bottom);
    }
    for (int i = 0; i <= layout.rows + 1; ++i) {
        const int y = g.Map(0, layout.LineY(i)).y;
        Line(dc, 0, y, right, y);
    }
}

void DrawPitchText(HDC dc, const TargetSettings& t, const OverlayGeometry& g) {
    static const wchar_t* const kPrefix[] = {L"u", L"m", L"c", L""};
    wchar_t unit[16] = L"Pixel";
    // Unit 4 stays "Pixel"; units 0..3 add a prefix before "m", e.g. 1 gives "mm".
    if (t.Unit != 4) dv::FormatWide(unit, L"%sm", t.Unit >= 0 && t.Unit < 4 ? kPrefix[t.Unit] : L"");
    wchar_t text[64];
    dv::FormatWide(text, L"Interval = %d %s", t.Interval, unit);
    LOGFONTW lf{};
    lf.lfHeight = kPitchFontHeight;
    wcscpy(lf.lfFaceName, L"MS UI Gothic");
    Selected font(dc, CreateFontIndirectW(&lf));
    SetTextColor(dc, kBlack);
    // Opaque so the text reads over the image, then transparent again for the overlays that
    // follow.
    SetBkMode(dc, OPAQUE);
    Text(dc, g.width - 150, g.height - 20, text);
    SetBkMode(dc, TRANSPARENT);
}

void DrawCrossLine(HDC dc, const TargetSettings& t, int cx, int cy, double px, double py, bool gap,
                   const OverlayGeometry& g) {
    Selected pen(dc, MakePen(t.LinePenStyle, kSightPenWidth, static_cast<COLORREF>(t.LineColor)));
    // A gap is left only when the centre is asked for and the pitch is known; then each arm stops
    // one pitch from the centre, e.g. 40 pixels.
    if (!t.DrawCenter || !gap) {
        Line(dc, cx, 0, cx, g.height);
        Line(dc, 0, cy, g.width, cy);
        return;
    }
    const int hx = static_cast<int>(px), hy = static_cast<int>(py);
    Line(dc, cx, 0, cx, cy - hy);
    Line(dc, cx, cy + hy, cx, g.height);
    Line(dc, 0, cy, cx - hx, cy);
    Line(dc, cx + hx, cy, g.width, cy);
}

// Whether an ellipse about c touches the picture: not when it lies beside it, nor when the whole
// picture lies inside it (then GDI would only spend time on a very large curve).
bool CircleVisible(POINT c, int rx, int ry, const OverlayGeometry& g) {
    if (rx <= 0 || ry <= 0) return false;
    // Entirely beside the picture: nothing to draw.
    if (c.x + rx < 0 || c.y + ry < 0 || c.x - rx > g.width || c.y - ry > g.height) return false;
    auto inside = [&](double x, double y) {
        const double u = (x - c.x) / rx, v = (y - c.y) / ry;
        return u * u + v * v < 0.98;
    };
    return !(inside(0, 0) && inside(g.width, 0) && inside(0, g.height) && inside(g.width, g.height));
}

void DrawSightOverlays(HDC dc, const TargetSettings& t, const SCALEPARAM& entry, const OverlayGeometry& g) {
    double px = 0.0, py = 0.0;
    // Without a known pitch no circles are drawn, and the cross line is drawn without its gap.
    const bool pitch = SightPitch(t, entry, g, &px, &py);
    const POINT c = g.Map(t.Pos.x, t.Pos.y);
    SetBkMode(dc, TRANSPARENT);
    if (t.ShowCircle && pitch) {
        Selected pen(dc, MakePen(t.CirclePenStyle, kSightPenWidth, static_cast<COLORREF>(t.CircleColor)));
        Selected brush(dc, GetStockObject(HOLLOW_BRUSH), false);
        for (int j = 1; j <= t.CircleNum; ++j) {
            // Circle j has radius j pitches, e.g. pitch 40 and three circles give radii 40, 80 and
            // 120.
            const int rx = static_cast<int>(j * px), ry = static_cast<int>(j * py);
            if (CircleVisible(c, rx, ry, g)) Ellipse(dc, c.x - rx, c.y - ry, c.x + rx, c.y + ry);
        }
    }
    if (t.ShowCircle && t.ShowPitch) DrawPitchText(dc, t, g);
    if (t.ShowText) {
        wchar_t text[64];
        dv::FormatWide(text, L"(%d , %d)", static_cast<int>(t.Pos.x), static_cast<int>(t.Pos.y));
        Selected font(dc, ScaledFont(t.Font, g.zy));
        SetTextColor(dc, static_cast<COLORREF>(t.TextColor));
        Text(dc, c.x + 5, c.y + 5, text);
    }
    if (t.ShowCrossLine) DrawCrossLine(dc, t, c.x, c.y, px, py, pitch, g);
}

void DrawCalibrationCross(HDC dc, const SCALEPARAM& e, const OverlayGeometry& g) {
    Selected pen(dc, MakePen(PS_SOLID, 1, kGreen));
    // Each arm's length comes from the matching side of Size, in frame pixels.
    Line(dc, g.Map(e.Pos.x - e.Size.left, e.Pos.y), g.Map(e.Pos.x + e.Size.right, e.Pos.y));
    Line(dc, g.Map(e.Pos.x, e.Pos.y - e.Size.top), g.Map(e.Pos.x, e.Pos.y + e.Size.bottom));
}

void DrawScaleBar(HDC dc, const SCALEPARAM& e, const OverlayTexts& texts, const OverlayGeometry& g) {
    const double upx = e.UnitsPerPixelX(), upy = e.UnitsPerPixelY();
    if (!Finite(upx) || !Finite(upy)) return;
    // Bar length in frame pixels: 100 units at 0.5 units per pixel give 200, ending at Pos.
    const double bx = e.Scale.Size.x / upx, by = e.Scale.Size.y / upy;
    const double x = e.Scale.Pos.x, y = e.Scale.Pos.y;
    Selected pen(dc, MakePen(PS_SOLID, e.Scale.Width, e.Scale.Color));
    Line(dc, g.Map(x - bx, y), g.Map(x, y));
    Line(dc, g.Map(x - bx, y - kTickPixels), g.Map(x - bx, y + kTickPixels));
    // Type 0 ticks both ends; type 1 ticks only the left here and adds a vertical bar below.
    if (e.Scale.Type == 0) Line(dc, g.Map(x, y - kTickPixels), g.Map(x, y + kTickPixels));
    SetTextColor(dc, e.Scale.TextColor);
    SetBkMode(dc, TRANSPARENT);
    wchar_t text[96];
    {
        dv::FormatWide(text, L"%.2f %s", e.Scale.Size.x, UnitText(texts, e.Unit));
        Selected font(dc, ScaledFont(e.Scale.Font, g.zy));
        const POINT at = g.Map(x - bx / 2 - 30, y + 15);
        Text(dc, at.x, at.y, text);
    }
    if (e.Scale.Type != 1) return;
    Line(dc, g.Map(x, y - by), g.Map(x, y));
    Line(dc, g.Map(x - kTickPixels, y - by), g.Map(x + kTickPixels, y - by));
    dv::FormatWide(text, L"%.2f %s", e.Scale.Size.y, UnitText(texts, e.Unit));
    Selected font(dc, ScaledFont(e.Scale.Font, g.zy, 900));
    const POINT at = g.Map(x + 15, y - by / 2 + 30);
    Text(dc, at.x, at.y, text);
}

// Items through the painter, under the items' lock: the item being drawn first when `withNew`,
// then the chain; `keep` filters the chain's items.
template <typename Keep>
void DrawItems(HDC dc, const OverlayInputs& in, const OverlayGeometry& g, bool withNew, Keep keep) {
    // Both the painter and the workspace are required.
    if (!in.painter || !in.workspace) return;
    ScopedMeasureItemsLock lock;
    const CMeasureWorkspace& ws = *in.workspace;
    // The item being placed exists only while a mode is active.
    if (withNew && ws.m_nMode != 0 && ws.m_pNew) in.painter->DrawItem(*ws.m_pNew, dc, g);
    ForEachItem(ws.m_chain, [&](CMeasureBase& item) {
        if (keep(item)) in.painter->DrawItem(item, dc, g);
    });
}

// Resizes the source rectangle `src` (top-down, may reach outside the frame) onto the whole
// picture; the part outside the frame stays black.
int ResizeRegion(CDibImage& picture, const CDibImage& frame, const RECT& src, int method) {
    const int w = picture.m_nWidth, h = picture.m_nHeight;
    // The source may reach outside the frame; only the overlap is resized.
    const RECT clip{std::max<LONG>(src.left, 0), std::max<LONG>(src.top, 0),
                    std::min<LONG>(src.right, frame.m_nWidth), std::min<LONG>(src.bottom, frame.m_nHeight)};
    const double sw = src.right - src.left, sh = src.bottom - src.top;
    if (sw <= 0 || sh <= 0 || clip.left >= clip.right || clip.top >= clip.bottom) {
        std::memset(picture.m_pBits, 0, picture.BufferSize());
        return 1;
    }
    // E.g. picture 400x300, frame 200x300, source (-100, 0, 300, 300): clip (0, 0, 200, 300),
    // scale 1, destination (100, 0, 300, 300), left part black.
    const double kx = w / sw, ky = h / sh;
    RECT dst{static_cast<LONG>((clip.left - src.left) * kx), static_cast<LONG>((clip.top - src.top) * ky),
             static_cast<LONG>((clip.right - src.left) * kx), static_cast<LONG>((clip.bottom - src.top) * ky)};
    // At least one pixel wide and high, never past the picture.
    dst.right = std::clamp<LONG>(dst.right, dst.left + 1, w);
    dst.bottom = std::clamp<LONG>(dst.bottom, dst.top + 1, h);
    if (dst.left >= w || dst.top >= h) return 1;
    // Clears only when the destination leaves a border uncovered.
    if (dst.left > 0 || dst.top > 0 || dst.right < w || dst.bottom < h)
        std::memset(picture.m_pBits, 0, picture.BufferSize());
    ResizeParams p{{sizeof(ResizeParams), PARAM_KIND_RESIZE, 0}, method, 100, 10, 1};
    // The resize takes its regions top-down.
    return picture.Process(ResizeImage, &frame, &p, &dst, &clip) == IMG_OK ? 1 : 0;
}

bool HasPixels(const CDibImage& img) { return !img.IsEmpty() && img.m_nWidth > 0 && img.m_nHeight > 0; }

}  // namespace

OverlayGeometry WindowGeometry(int zoomPercent, double zoom, int pictureWidth, int pictureHeight, int frameWidth,
                               int frameHeight, double scrollX, double scrollY) {
    // Fit mode scales each axis on its own; zoom mode uses one factor and the scroll offsets.
    OverlayGeometry g;
    g.width = pictureWidth;
    g.height = pictureHeight;
    g.frameWidth = frameWidth;
    g.frameHeight = frameHeight;
    if (zoomPercent == 0) {
        g.zx = frameWidth > 0 ? static_cast<double>(pictureWidth) / frameWidth : 1.0;
        g.zy = frameHeight > 0 ? static_cast<double>(pictureHeight) / frameHeight : 1.0;
        return g;  // fit mode draws from the origin
    }
    g.zx = g.zy = zoom;
    g.scrollX = scrollX;
    g.scrollY = scrollY;
    return g;
}

OverlayGeometry SaveGeometry(int frameWidth, int frameHeight) {
    OverlayGeometry g;
    // One frame pixel per picture pixel, no scroll.
    g.width = g.frameWidth = frameWidth;
    g.height = g.frameHeight = frameHeight;
    return g;
}

bool NeedsOverlays(const OverlayInputs& in) {
    // Cheap flags first, so the items' lock is taken only when no flag decides.
    if (in.profileCount > 0 || in.binaryFlg || (in.recTextPos != 0 && (in.recording || in.retiming)) ||
        in.falseColorMode != 0 || in.grid.ShowFlg || in.target.ShowCircle || in.target.ShowCrossLine ||
        in.scale.ShowCAL || in.scale.ShowScale || in.counterResults > 0)
        return true;
    const CMeasureWorkspace* ws = in.workspace;
    if (!ws) return false;
    ScopedMeasureItemsLock lock;  // the window's thread changes the mode, the new item and the chain
    return (ws->m_nMode != 0 && ws->m_pNew) || ws->m_chain.m_nCount > 0;
}

const SCALEPARAM* CalibrationAt(const CScaleChain& chain, int select) {
    const SCALEPARAM* e = chain.m_pCur;
    while (e && e->m_pPrev) e = e->m_pPrev;
    // A select past the end stays on the last entry; a negative one gives the head; an empty chain
    // gives null.
    for (int i = 0; e && i < select && e->m_pNext; ++i) e = e->m_pNext;
    return e;
}

GridLayout LayoutGrid(const GridSettings& grid, int frameWidth, int frameHeight) {
    GridLayout l;
    if (grid.Interval < 1) return l;
    l.valid = true;
    l.interval = grid.Interval;
    // Reduced only beyond one interval: interval 50 with offset 120 gives 20, -120 gives -20, 50
    // stays 50.
    l.offsetX = std::abs(grid.OffsetX) > l.interval ? grid.OffsetX % l.interval : grid.OffsetX;
    l.offsetY = std::abs(grid.OffsetY) > l.interval ? grid.OffsetY % l.interval : grid.OffsetY;
    l.columns = std::max(frameWidth, 0) / l.interval;
    l.rows = std::max(frameHeight, 0) / l.interval;
    return l;
}

double TargetUnitFactor(int calibrationUnit, int targetUnit) {
    // Metres per unit for units 0..3 (micro, milli, centi, metre).
    static constexpr double kMetres[] = {1e-6, 1e-3, 1e-2, 1.0};
    auto known = [](int u) { return u >= 0 && u < 4; };
    if (targetUnit == 4 || calibrationUnit == targetUnit || !known(targetUnit) || !known(calibrationUnit))
        return 1.0;
    // E.g. calibration in mm and target in micrometres: 1e-6 / 1e-3 = 0.001.
    return kMetres[targetUnit] / kMetres[calibrationUnit];
}

bool SightPitch(const TargetSettings& t, const SCALEPARAM& e, const OverlayGeometry& g, double* px, double* py) {
    // Unit 4 means pixels: the interval only scales with the zoom.
    if (t.Unit == 4) {
        *px = t.Interval * g.zx;
        *py = t.Interval * g.zy;
        return true;
    }
    const double upx = e.UnitsPerPixelX(), upy = e.UnitsPerPixelY();
    if (!Finite(upx) || !Finite(upy)) return false;
    const double f = TargetUnitFactor(e.Unit, t.Unit);
    *px = t.Interval / upx * g.zx * f;
    *py = t.Interval / upy * g.zy * f;
    return true;
}

int BinarizeMethod(int binaryType) {
    switch (binaryType) {
    case 1: return THRESHOLD_RED;
    case 2: return THRESHOLD_GREEN;
    case 3: return THRESHOLD_BLUE;
    case 4: return THRESHOLD_LOCAL_MEAN;
    // Unknown types fall back to brightness.
    default: return THRESHOLD_BRIGHTNESS;
    }
}

int BinarizePicture(CDibImage& picture, const OverlayInputs& in, CDibImage& work) {
    if (!HasPixels(picture)) return 0;
    int method = BinarizeMethod(in.binaryType);
    // A grey picture has no colour channels: its one level is the brightness.
    if (picture.m_nBpp == 8 && method < THRESHOLD_BRIGHTNESS) method = THRESHOLD_BRIGHTNESS;
    ThresholdParams p{{sizeof(ThresholdParams), PARAM_KIND_THRESHOLD, 0}, in.binary, method, 2};
    const CDibImage* src = &picture;
    // The local-mean method reads from a separate copy in `work`, recreated only when its size or
    // depth differs.
    if (method == THRESHOLD_LOCAL_MEAN) {
        if (work.m_nWidth != picture.m_nWidth || work.m_nHeight != picture.m_nHeight || work.m_nBpp != picture.m_nBpp) {
            if (work.CreateBuffer(picture.m_nWidth, picture.m_nHeight, picture.m_nBpp) != 1) return 0;
        }
        // Pending GDI drawing on the picture must reach its bits before they are copied.
        GdiFlush();
        std::memcpy(work.m_pBits, picture.m_pBits, picture.BufferSize());
        src = &work;
    }
    return picture.Process(BinarizeImage, src, &p) == IMG_OK ? 1 : 0;
}

void DrawWindowOverlays(HDC dc, const OverlayInputs& in, const OverlayGeometry& g) {
    // Drawing order is stacking order: the calibration cross and scale bar end up over the items.
    if (in.levelShow) DrawLevelLine(dc, in, g);
    if (in.profileCount > 0) DrawProfiles(dc, in, g);
    if (in.recTextPos >= 1 && in.recTextPos <= 4 && (in.recording || in.retiming)) DrawRecordingText(dc, in, g);
    if (in.grid.ShowFlg) DrawGrid(dc, in.grid, g);
    const SCALEPARAM* e = in.calibration;
    if (e && (in.target.ShowCircle || in.target.ShowCrossLine)) DrawSightOverlays(dc, in.target, *e, g);
    DrawItems(dc, in, g, true, [](const CMeasureBase&) { return true; });
    if (e && in.scale.ShowCAL) DrawCalibrationCross(dc, *e, g);
    if (e && in.scale.ShowScale) DrawScaleBar(dc, *e, in.texts, g);
}

RECT VisibleSource(const FrameView& v, int w, int h) {
    const int sx = static_cast<int>(v.scrollX), sy = static_cast<int>(v.scrollY);
    const double z = v.zoom > 0.0 ? v.zoom : 1.0;
    // Scroll offsets negate into the source start: scroll -50, zoom 2, width 400 give columns 50
    // to 250; a zoom of zero or less counts as 1.
    return RECT{-sx, -sy, static_cast<int>(w / z) - sx, static_cast<int>(h / z) - sy};
}

int DrawFrameInto(CDibImage& picture, const CDibImage& frame, const FrameView& view) {
    if (!HasPixels(picture) || !HasPixels(frame)) return 0;
    const int w = picture.m_nWidth, h = picture.m_nHeight;
    const int method = view.nearest ? RESIZE_NEAREST : RESIZE_AREA;
    if (view.zoomPercent == 0) return ResizeRegion(picture, frame, RECT{0, 0, frame.m_nWidth, frame.m_nHeight}, method);
    const RECT src = VisibleSource(view, w, h);
    // Below 100%, or above it when resizeAbove100 is set, the resize routine scales; otherwise
    // BitBlt or StretchBlt, which need both device contexts.
    if (view.zoomPercent < 100 || (view.zoomPercent > 100 && view.resizeAbove100))
        return ResizeRegion(picture, frame, src, method);
    if (!picture.m_hDC || !frame.m_hDC) return 0;
    // Cleared first because the source may reach past the frame, leaving those areas undrawn.
    std::memset(picture.m_pBits, 0, picture.BufferSize());
    if (view.zoomPercent == 100) return BitBlt(picture.m_hDC, 0, 0, w, h, frame.m_hDC, src.left, src.top, SRCCOPY) ? 1 : 0;
    SetStretchBltMode(picture.m_hDC, COLORONCOLOR);
    return StretchBlt(picture.m_hDC, 0, 0, w, h, frame.m_hDC, src.left, src.top, src.right - src.left,
                      src.bottom - src.top, SRCCOPY)
               ? 1
               : 0;
}

bool WidenForScreen(const CDibImage& picture, CDibImage& screen) {
    if (picture.m_nBpp != 24 || !HasPixels(picture)) return false;
    // KeepBuffer reuses the screen buffer between calls; only 24-bit pictures widen.
    if (screen.KeepBuffer(picture.m_nWidth, picture.m_nHeight, 32) != 1) return false;
    const WidenBgrToBgrxFn widen = ProcessorWidenBgrToBgrx();
    for (int y = 0; y < picture.m_nHeight; ++y) widen(picture.Row(y), screen.Row(y), picture.m_nWidth);
    return true;
}

namespace {

// A header for SetDIBitsToDevice with the 256-entry grey table 8-bit pictures need.
struct DibHeader {
    BITMAPINFOHEADER bmih;
    RGBQUAD table[256];
};

const BITMAPINFO* HeaderOf(const CDibImage& img, DibHeader& h) {
    img.GetHeader(&h.bmih);
    // The grey table is always filled, but only an 8-bit header declares its 256 entries.
    h.bmih.biClrUsed = img.m_nBpp == 8 ? 256 : 0;
    for (int i = 0; i < 256; ++i) h.table[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    return reinterpret_cast<const BITMAPINFO*>(&h);
}

// The whole of `picture` at (x, y) of `dc`.
bool SetWholeToDevice(HDC dc, int x, int y, const CDibImage& picture) {
    DibHeader header;
    return SetDIBitsToDevice(dc, x, y, picture.m_nWidth, picture.m_nHeight, 0, 0, 0, picture.m_nHeight,
                             picture.m_pBits, HeaderOf(picture, header), DIB_RGB_COLORS) > 0;
}

}  // namespace

bool PutPicture(HDC dc, int x, int y, const CDibImage& picture, CDibImage* screen) {
    if (!dc || !HasPixels(picture)) return false;
    // Without a screen buffer, or when widening fails, the picture goes out as it is.
    const bool widened = screen && WidenForScreen(picture, *screen);
    return SetWholeToDevice(dc, x, y, widened ? *screen : picture);
}

bool PutFramePart(HDC dc, int x, int y, const CDibImage& frame, const RECT& src, CDibImage& screen) {
    if (!dc || frame.m_nBpp != 24 || !HasPixels(frame)) return false;
    const RECT whole{0, 0, frame.m_nWidth, frame.m_nHeight};
    RECT part;
    // Only the part of the source inside the frame is widened and drawn.
    if (!IntersectRect(&part, &src, &whole)) return false;
    const int w = part.right - part.left, h = part.bottom - part.top;
    if (screen.KeepBuffer(w, h, 32) != 1) return false;
    const WidenBgrToBgrxFn widen = ProcessorWidenBgrToBgrx();
    // Rows are kept bottom-up: top-down row t of the part is row h - 1 - t of the buffer.
    for (int t = 0; t < h; ++t)
        widen(frame.Row(frame.m_nHeight - 1 - (part.top + t)) + part.left * 3, screen.Row(h - 1 - t), w);
    // Offset by how far the part starts inside the source, e.g. a source left of -20 draws at x +
    // 20.
    return SetWholeToDevice(dc, x + (part.left - src.left), y + (part.top - src.top), screen);
}

int ComposeFrame(HDC dc, const RECT& rect, const CDibImage& frame, const FrameView& view, const OverlayInputs& in,
                 CDibImage& picture, CDibImage& work, CDibImage* screen) {
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0) return 1;
    // Recreated only when the window's size changed or the picture is not a 24-bit DIB with a
    // device context; a failed creation still returns 1 without drawing.
    if (picture.m_nWidth != w || picture.m_nHeight != h || picture.m_nBpp != 24 || !picture.m_hDC) {
        if (picture.Create(w, h, 24) != 1) return 1;
    }
    DrawFrameInto(picture, frame, view);
    if (in.binaryFlg) BinarizePicture(picture, in, work);
    const OverlayGeometry g =
        WindowGeometry(view.zoomPercent, view.zoom, w, h, frame.m_nWidth, frame.m_nHeight, view.scrollX, view.scrollY);
    // Restored so the text colour, background mode and selections the overlays set do not outlive
    // this frame.
    const int saved = SaveDC(picture.m_hDC);
    DrawWindowOverlays(picture.m_hDC, in, g);
    RestoreDC(picture.m_hDC, saved);
    GdiFlush();
    PutPicture(dc, rect.left, rect.top, picture, screen);
    return 1;
}

int RenderOverlaysForSave(CDibImage& dest, const CDibImage& frame, const OverlayInputs& in) {
    if (!HasPixels(frame)) return 0;
    // The frame itself is never drawn on; the overlays go onto the copy.
    if (dest.Copy(&frame) != 1) return 0;
    if (in.binaryFlg) {
        CDibImage work;
        BinarizePicture(dest, in, work);
    }
    if (!dest.m_hDC) return 1;  // formats GDI cannot draw on keep the frame as it is
    const OverlayGeometry g = SaveGeometry(frame.m_nWidth, frame.m_nHeight);
    HDC dc = dest.m_hDC;
    const int saved = SaveDC(dc);
    if (in.grid.ShowFlg && in.grid.Save) DrawGrid(dc, in.grid, g);
    const SCALEPARAM* e = in.calibration;
    if (e && in.target.SaveFlg && (in.target.ShowCircle || in.target.ShowCrossLine))
        DrawSightOverlays(dc, in.target, *e, g);
    if (e && in.scale.ShowScale && e->Scale.Save) DrawScaleBar(dc, *e, in.texts, g);
    // Count-point items follow the counter's save flag, every other item the measurement's.
    DrawItems(dc, in, g, false, [&](const CMeasureBase& item) {
        return item.m_nKind == kKindCountPoints ? in.counterSaveFlg != 0 : in.measureSaveFlg != 0;
    });
    RestoreDC(dc, saved);
    GdiFlush();
    return 1;
}

}  // namespace dv::view
