/*
 * Draws a histogram of the record's counts into a frame control and lets the user set a low..high
 * bin range for histogram correction. The range can be set by typing in the edits, by the Auto
 * button, by auto-follow, or by dragging two markers under the frame. A 50 ms timer invalidates
 * the frame and the marker strip, so OnPaint redraws. While correction is on, a 500 ms timer
 * refreshes the range edits during a drag or auto-follow. Bin arithmetic, drag and hover rules
 * live in dv::histogram; the dialog keeps the drag mode, the last x, the hover target and the
 * stats of the last draw.
 */
#include "settings/PartsHistogramDlg.h"

#include <algorithm>
#include <iterator>

#include "camera/CameraUnit.h"
#include "image/PictureFile.h"
#include "platform/WideFormat.h"
#include "res/ids_settings.h"

namespace h = dv::histogram;

namespace {
constexpr UINT kRedrawMs = 50;
constexpr UINT kRangeMs = 500;
// Picture colours, in order: the background; the correction band; the band while the whole range
// is hovered; and the whole picture when low exceeds high.
constexpr COLORREF kBackground = RGB(255, 255, 255);
constexpr COLORREF kBand = RGB(66, 170, 199);
constexpr COLORREF kBandHovered = RGB(127, 186, 0);
constexpr COLORREF kInverted = RGB(218, 98, 114);
constexpr int kTextRight = 60;
constexpr int kTextRows[3] = {5, 15, 25};
constexpr int kFontHeight = 10;
const int kRangeEdits[] = {IDC_PARTS_HIST_LOW, IDC_PARTS_HIST_HIGH};

// AlphaBlend takes premultiplied pixels.
void Premultiply(CDibImage& image) {
    // Each colour channel is scaled by alpha / 255. For example, 200 at alpha 128 becomes 200 *
    // 128 / 255 = 100.
    for (int y = 0; y < image.m_nHeight; ++y) {
        BYTE* p = image.Row(y);
        for (int x = 0; x < image.m_nWidth; ++x, p += 4)
            for (int c = 0; c < 3; ++c) p[c] = static_cast<BYTE>(p[c] * p[3] / 255);
    }
}

void CopyToDevice(HDC dc, const CDibImage& image, int x, int y) {
    // GdiFlush makes pending GDI drawing into the DIB finish before its bits are read. The header
    // is copied because SetDIBitsToDevice takes a non-const BITMAPINFO.
    GdiFlush();
    BITMAPINFOHEADER header = image.m_bmih;
    ::SetDIBitsToDevice(dc, x, y, image.m_nWidth, image.m_nHeight, 0, 0, 0, image.m_nHeight, image.m_pBits,
                        reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
}
}  // namespace

BEGIN_MESSAGE_MAP(CPartsHistogramDlg, CPartsBaseDlg)
    ON_BN_CLICKED(IDC_PARTS_HIST_CORRECTION, &CPartsHistogramDlg::OnCorrection)
    ON_BN_CLICKED(IDC_PARTS_HIST_AUTO, &CPartsHistogramDlg::OnAuto)
    ON_BN_CLICKED(IDC_PARTS_HIST_FOLLOW, &CPartsHistogramDlg::OnAutoFollow)
    ON_EN_CHANGE(IDC_PARTS_HIST_LOW, &CPartsHistogramDlg::OnLowChange)
    ON_EN_CHANGE(IDC_PARTS_HIST_HIGH, &CPartsHistogramDlg::OnHighChange)
END_MESSAGE_MAP()

CPartsHistogramDlg::CPartsHistogramDlg(CWnd* host) : CPartsBaseDlg(IDD, host) { LoadMarker(); }

void CPartsHistogramDlg::LoadMarker() {
    CDibImage loaded;
    // Only a 32-bit image is used. Otherwise the markers stay empty and DrawMarkers draws nothing.
    if (!LoadAppPngResource(loaded, IDB_PARTS_HIST_MARKER, L"PNG") || loaded.m_nBpp != 32) return;
    for (CDibImage& marker : m_Markers) {
        if (!marker.Create(loaded.m_nWidth, loaded.m_nHeight, 32)) continue;
        marker.SetBitsFrom(loaded, nullptr, 0, 0);
        Premultiply(marker);
    }
}

int CPartsHistogramDlg::GetBinCount() const {
    const CCameraUnit& camera = Camera();
    return h::BinCount(camera.m_Color, camera.GetBitDepth());
}

// The record's counts carry no length: whoever points the record at them keeps `binCount` of them
// there. Nothing in the program does while the host keeps this part hidden (it is never supported),
// so the part draws nothing then, as for a null pointer.
const uint32_t* CPartsHistogramDlg::Counts(int binCount) const {
    (void)binCount;
    return Camera().m_HistogramCounts;
}

bool CPartsHistogramDlg::FrameRect(RECT* rect) const {
    HWND frame = ::GetDlgItem(m_hWnd, IDC_PARTS_HIST_FRAME);
    if (!frame) return false;
    ::GetWindowRect(frame, rect);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(rect), 2);
    return true;
}

bool CPartsHistogramDlg::FrameVisible() const {
    HWND frame = ::GetDlgItem(m_hWnd, IDC_PARTS_HIST_FRAME);
    return frame && ::IsWindowVisible(frame);
}

bool CPartsHistogramDlg::Checked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED; }
void CPartsHistogramDlg::SetCheck(int id, bool on) { CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED); }

h::Range CPartsHistogramDlg::RecordRange() const { return {Camera().m_HistLow, Camera().m_HistHigh}; }

void CPartsHistogramDlg::StoreRange(const h::Range& range) {
    Camera().m_HistLow = range.low;
    Camera().m_HistHigh = range.high;
}

void CPartsHistogramDlg::ShowRange() {
    const int ready = m_bReady;
    m_bReady = 0;  // the edits' change notices are ours
    ::SetDlgItemInt(m_hWnd, IDC_PARTS_HIST_LOW, (UINT)Camera().m_HistLow, TRUE);
    ::SetDlgItemInt(m_hWnd, IDC_PARTS_HIST_HIGH, (UINT)Camera().m_HistHigh, TRUE);
    m_bReady = ready;
}

void CPartsHistogramDlg::EnableRangeEdits(BOOL enable) { EnableItems(kRangeEdits, (int)std::size(kRangeEdits), enable); }

BOOL CPartsHistogramDlg::OnInitDialog() {
    CPartsBaseDlg::OnInitDialog();
    CCameraUnit& camera = Camera();
    // The redraw timer always runs; the range timer runs only while correction is on.
    SetTimer(kRedrawTimer, kRedrawMs);
    SetCheck(IDC_PARTS_HIST_CORRECTION, camera.m_HistCorrection != 0);
    if (camera.m_HistCorrection) {
        if (camera.m_HistAutoFollow) EnableRangeEdits(FALSE);
        SetTimer(kRangeTimer, kRangeMs);
    } else {
        GetDlgItem(IDC_PARTS_HIST_AUTO)->EnableWindow(FALSE);
        GetDlgItem(IDC_PARTS_HIST_FOLLOW)->EnableWindow(FALSE);
    }
    // The stored range is put in order once at init, so that low <= high.
    if (camera.m_HistHigh < camera.m_HistLow) std::swap(camera.m_HistLow, camera.m_HistHigh);
    SetCheck(IDC_PARTS_HIST_FOLLOW, camera.m_HistAutoFollow != 0);
    ShowRange();
    m_bReady = 1;
    return TRUE;
}

BOOL CPartsHistogramDlg::Reload() {
    SetCheck(IDC_PARTS_HIST_CORRECTION, Camera().m_HistCorrection != 0);
    if (!Camera().m_HistCorrection) GetDlgItem(IDC_PARTS_HIST_AUTO)->EnableWindow(FALSE);
    SetCheck(IDC_PARTS_HIST_FOLLOW, Camera().m_HistAutoFollow != 0);
    return TRUE;
}

void CPartsHistogramDlg::SetDefault() {
    CCameraUnit& camera = Camera();
    camera.m_HistCorrection = 0;
    camera.m_HistAutoFollow = 0;
    // The default range covers all bins, 0..bin count.
    StoreRange({0, GetBinCount()});
    SetCheck(IDC_PARTS_HIST_CORRECTION, false);
    SetCheck(IDC_PARTS_HIST_FOLLOW, false);
    ShowRange();
    GetDlgItem(IDC_PARTS_HIST_AUTO)->EnableWindow(FALSE);
    GetDlgItem(IDC_PARTS_HIST_FOLLOW)->EnableWindow(FALSE);
    EnableRangeEdits(TRUE);
}

void CPartsHistogramDlg::OnCorrection() {
    CCameraUnit& camera = Camera();
    const bool on = Checked(IDC_PARTS_HIST_CORRECTION);
    camera.m_HistCorrection = on ? 1 : 0;
    if (on) {
        h::Range range = RecordRange();
        // The range is stored and shown only when NormaliseForCorrection reports a change.
        if (h::NormaliseForCorrection(range, GetBinCount())) {
            StoreRange(range);
            ShowRange();
        }
        if (camera.m_HistAutoFollow) EnableRangeEdits(FALSE);
        SetTimer(kRangeTimer, kRangeMs);
    } else {
        // Turning correction off also clears auto-follow and stops the range timer.
        camera.m_HistAutoFollow = 0;
        SetCheck(IDC_PARTS_HIST_FOLLOW, false);
        KillTimer(kRangeTimer);
        ShowRange();
        EnableRangeEdits(TRUE);
    }
    GetDlgItem(IDC_PARTS_HIST_AUTO)->EnableWindow(on);
    GetDlgItem(IDC_PARTS_HIST_FOLLOW)->EnableWindow(on);
}

void CPartsHistogramDlg::OnAuto() {
    // Uses m_stats from the last DrawHistogram call.
    StoreRange(h::AutoRange(m_stats));
    Invalidate(FALSE);
    ShowRange();
}

void CPartsHistogramDlg::OnAutoFollow() {
    const bool follow = Checked(IDC_PARTS_HIST_FOLLOW);
    // The follow state is stored only while correction is on, but the edits follow the box in
    // either case.
    if (Camera().m_HistCorrection) {
        GetDlgItem(IDC_PARTS_HIST_AUTO)->EnableWindow(!follow);
        Camera().m_HistAutoFollow = follow ? 1 : 0;
        if (!follow) ShowRange();
    }
    EnableRangeEdits(!follow);
}

void CPartsHistogramDlg::OnLowChange() {
    // Ignored during the dialog's own writes and while auto-follow owns the range. Unreadable text
    // stores 0.
    if (!m_bReady || Camera().m_HistAutoFollow) return;
    Camera().m_HistLow = (int)::GetDlgItemInt(m_hWnd, IDC_PARTS_HIST_LOW, nullptr, TRUE);
}

void CPartsHistogramDlg::OnHighChange() {
    if (!m_bReady || Camera().m_HistAutoFollow) return;
    Camera().m_HistHigh = (int)::GetDlgItemInt(m_hWnd, IDC_PARTS_HIST_HIGH, nullptr, TRUE);
}

void CPartsHistogramDlg::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    DrawHistogram(dc);
    ::EndPaint(m_hWnd, &ps);
}

// Returns 0 only when there are no counts; every other exit returns 1.
int CPartsHistogramDlg::DrawHistogram(HDC dc) {
    const int n = GetBinCount();
    const uint32_t* counts = Counts(n);
    if (!counts) return 0;
    if (!FrameVisible()) return 1;
    HWND frame = ::GetDlgItem(m_hWnd, IDC_PARTS_HIST_FRAME);
    RECT r;
    FrameRect(&r);
    // The frame may be narrowed to the width NarrowedFrameWidth picks for the bin count, so its
    // rect is read again afterwards.
    const int narrowed = h::NarrowedFrameWidth(n, r.right - r.left);
    if (narrowed != r.right - r.left) {
        ::SetWindowPos(frame, nullptr, 0, 0, narrowed, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        FrameRect(&r);
    }
    // The picture fills the frame inside a one-pixel border, hence the -2 here and the +1 offsets
    // when copying.
    const int w = r.right - r.left - 2, height = r.bottom - r.top - 2;
    if (w <= 0 || height <= 0) return 1;
    // With a null dc, as from a direct call, the dialog's own DC is taken and released at the end.
    HDC own = dc ? nullptr : ::GetDC(m_hWnd);
    if (own) dc = own;
    if (m_picture.m_nWidth != w || m_picture.m_nHeight != height || m_picture.m_nBpp != 24)
        m_picture.Create(w, height, 24);
    const CCameraUnit& camera = Camera();
    int xLow = 0, xHigh = w;
    m_picture.FillColor(nullptr, kBackground);
    if (camera.m_HistCorrection) {
        // Bins map to pixels as bin * w / n. For example, with 256 bins in 200 pixels, low bin 64
        // falls at x 50.
        xLow = camera.m_HistLow * w / n;
        xHigh = w * camera.m_HistHigh / n;
        // An inverted range tints the whole picture instead of drawing a band.
        if (camera.m_HistLow > camera.m_HistHigh) {
            m_picture.FillColor(nullptr, kInverted);
        } else {
            RECT band = {xLow, 0, xHigh, height};
            m_picture.FillColor(&band, m_nHover == h::kWholeRange ? kBandHovered : kBand);
        }
    }
    // The markers are blended straight onto dc below the frame, not into the picture.
    DrawMarkers(dc, xLow, xHigh);
    // Accumulate folds n bins into w columns and computes the stats that the Auto button uses.
    h::Accumulate(counts, n, w, m_columns);
    m_stats = m_columns.stats;
    HDC pic = m_picture.m_hDC;
    HGDIOBJ oldPen = ::SelectObject(pic, ::GetStockObject(BLACK_PEN));
    // Draws one black vertical line per column, from the bottom up to ColumnTop.
    for (int k = 0; k < w; ++k) {
        ::MoveToEx(pic, k, height, nullptr);
        ::LineTo(pic, k, h::ColumnTop(m_columns, k, height));
    }
    ::SelectObject(pic, oldPen);
    // The font is created for each draw and deleted once the three stats are written.
    HFONT font = ::CreateFontW(kFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"ＭＳ ゴシック");
    HGDIOBJ oldFont = ::SelectObject(pic, font);
    const wchar_t* formats[3] = {L"Avg:%d", L"Max:%d", L"Min:%d"};
    const int values[3] = {(int)m_stats.average, m_stats.highest, m_stats.lowest};
    for (int i = 0; i < 3; ++i) {
        wchar_t text[32];
        // A negative length from a failed format draws no text.
        const int length = dv::FormatWide(text, std::size(text), formats[i], values[i]);
        ::TextOutW(pic, w - kTextRight, kTextRows[i], text, std::max(length, 0));
    }
    ::SelectObject(pic, oldFont);
    ::DeleteObject(font);
    CopyToDevice(dc, m_picture, r.left + 1, r.top + 1);
    if (own) ::ReleaseDC(m_hWnd, own);
    return 1;
}

void CPartsHistogramDlg::DrawMarkers(HDC dc, int xLow, int xHigh) {
    RECT r;
    // Needs the frame and a loaded first marker.
    if (!FrameRect(&r) || m_Markers[0].IsEmpty()) return;
    const int mw = m_Markers[0].m_nWidth, mh = m_Markers[0].m_nHeight;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // The strip spans the client width at marker height. It is filled with the button-face colour
    // under the frame to erase the old markers.
    if (m_strip.m_nWidth != client.right || m_strip.m_nHeight != mh) m_strip.Create(client.right, mh, 24);
    m_strip.FillColor(nullptr, ::GetSysColor(COLOR_BTNFACE));
    CopyToDevice(dc, m_strip, 0, r.bottom);
    // Centres each marker on its x: the frame's left edge minus half the marker width, plus xLow
    // or xHigh.
    const int base = r.left - mw / 2;
    const int xs[2] = {xLow, xHigh};
    // AC_SRC_ALPHA with constant alpha 255 blends by per-pixel alpha, which is why the markers
    // were premultiplied.
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    for (int i = 0; i < 2; ++i) {
        // The rects are kept for hit tests in the mouse handlers, even when an image is empty.
        m_MarkerRects[i] = {base + xs[i], r.bottom, base + xs[i] + mw, r.bottom + mh};
        if (m_Markers[i].IsEmpty()) continue;
        GdiFlush();
        ::AlphaBlend(dc, m_MarkerRects[i].left, r.bottom, mw, mh, m_Markers[i].m_hDC, 0, 0, mw, mh, blend);
    }
}

void CPartsHistogramDlg::OnTimer(UINT_PTR id) {
    RECT r;
    if (id == kRedrawTimer && FrameRect(&r)) {
        // The area reaches a marker width right of the frame and a marker height below it, so the
        // markers are redrawn too.
        RECT area = {0, r.top, r.right + m_Markers[0].m_nWidth, r.bottom + m_Markers[0].m_nHeight};
        InvalidateRect(&area, FALSE);
        return;
    }
    // The edits are refreshed only while dragging or auto-following, when the range changes
    // without typing.
    if (id == kRangeTimer && (m_nDragMode != h::kNothing || Camera().m_HistAutoFollow)) ShowRange();
}

void CPartsHistogramDlg::OnLButtonDown(UINT flags, CPoint pt) {
    RECT r;
    // Clicks made while there is no frame, correction is off, or the frame is hidden go to the
    // base class.
    if (!FrameRect(&r) || !Camera().m_HistCorrection || !FrameVisible()) return CPartsBaseDlg::OnLButtonDown(flags, pt);
    const int w = r.right - r.left;
    // The hot area runs from the frame's top down to the lower of the frame's bottom and the
    // markers' bottom.
    const RECT hot = {r.left, r.top, r.right, std::max(r.bottom, m_MarkerRects[0].bottom)};
    // The low marker wins where both marker rects contain the point.
    const h::Target marker = ::PtInRect(&m_MarkerRects[0], pt) ? h::kLowEnd
                             : ::PtInRect(&m_MarkerRects[1], pt) ? h::kHighEnd : h::kNothing;
    h::Drag drag{m_nDragMode, m_nDragX};
    h::Press(drag, RecordRange(), h::PointerAt(pt.x, r.left, w, GetBinCount()), pt.x, ::PtInRect(&hot, pt) != FALSE,
             marker);
    m_nDragMode = drag.mode;
    m_nDragX = drag.lastX;
}

void CPartsHistogramDlg::OnLButtonUp(UINT flags, CPoint pt) {
    m_nDragMode = h::kNothing;
    CPartsBaseDlg::OnLButtonUp(flags, pt);
}

void CPartsHistogramDlg::OnMouseMove(UINT flags, CPoint pt) {
    RECT r;
    CCameraUnit& camera = Camera();
    // Nothing moves while correction is off or auto-follow owns the range.
    if (!FrameRect(&r) || !camera.m_HistCorrection || camera.m_HistAutoFollow) return;
    const int n = GetBinCount(), w = r.right - r.left;
    const h::Pointer pointer = h::PointerAt(pt.x, r.left, w, n);
    h::Range range = RecordRange();
    // While dragging, DragTo moves the range with the pointer. The new range is stored, and the
    // edits catch up on the range timer.
    if (m_nDragMode != h::kNothing) {
        h::Drag drag{m_nDragMode, m_nDragX};
        h::DragTo(drag, range, pt.x, pointer.bin, camera.m_Color, n, w);
        m_nDragMode = drag.mode;
        m_nDragX = drag.lastX;
        StoreRange(range);
    } else if (h::Normalise(range, n)) {
        StoreRange(range);
        ShowRange();
    }
    const RECT hot = {r.left, r.top, r.right, std::max(r.bottom, m_MarkerRects[0].bottom)};
    const h::Target marker = ::PtInRect(&m_MarkerRects[0], pt) ? h::kLowEnd
                             : ::PtInRect(&m_MarkerRects[1], pt) ? h::kHighEnd : h::kNothing;
    if (::PtInRect(&hot, pt) || marker != h::kNothing) {
        m_nHover = h::HoverAt(RecordRange(), pointer, marker);
        InvalidateRect(&r, FALSE);
        return;
    }
    // Outside the hot area with no drag, the hover is cleared and the cursor returns to the
    // default.
    if (m_nDragMode == h::kNothing) {
        m_nHover = h::kNothing;
        return;
    }
    RECT box;
    ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_PARTS_HIST_CORRECTION), &box);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&box), 2);
    // A drag ends when the pointer leaves the frame sideways or reaches the top of the correction
    // checkbox.
    if (pt.x < r.left || pt.x > r.right || pt.y >= box.top) m_nDragMode = h::kNothing;
}

BOOL CPartsHistogramDlg::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    // The west-east size cursor shows while anything is hovered.
    if (m_nHover == h::kNothing) return CPartsBaseDlg::OnSetCursor(wnd, hitTest, message);
    ::SetCursor(::LoadCursorW(nullptr, IDC_SIZEWE));
    return TRUE;
}

void CPartsHistogramDlg::OnDestroy() {
    KillTimer(kRedrawTimer);
    CPartsBaseDlg::OnDestroy();
}

// The frame keeps what the part drew into it: it paints no background of its own while there
// are counts to draw.
HBRUSH CPartsHistogramDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    if (wnd && ::GetDlgCtrlID(wnd->m_hWnd) == IDC_PARTS_HIST_FRAME && Camera().m_HistogramCounts)
        return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    return CPartsBaseDlg::OnCtlColor(dc, wnd, ctlColor);
}
