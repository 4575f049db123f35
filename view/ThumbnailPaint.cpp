// Drawing of the thumbnail row: per entry a sunken edge, the thumbnail centred in its box on the
// light face colour, the file name, the position, "M" for pictures with measurement data and a
// red frame around marked entries. The list is held locked while the row is drawn.
#include "view/ThumbnailDlg.h"

#include "platform/Texts.h"
#include "view/ScopedCriticalSection.h"

namespace {

const wchar_t* FileNameOf(const wchar_t* path) {
    const wchar_t* name = path;
    for (const wchar_t* p = path; *p; ++p)
        if (*p == L'\\' || *p == L'/' || *p == L':') name = p + 1;
    return name;
}

void FillFace(HDC dc, int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    RECT r = {left, top, right, bottom};
    ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_3DLIGHT));
}

}  // namespace

void CThumbnailDlg::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    DrawThumbnails(dc);
    ::EndPaint(m_hWnd, &ps);
}

void CThumbnailDlg::DrawThumbnails(HDC dc) {
    CImageFileList& list = App().FileList();
    const int W = list.m_nThumbWidth, H = list.m_nThumbHeight, columns = Columns();
    const RECT& client = m_rcClient;
    const int top = client.top;
    const int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, client.left + 8, client.top, client.right - 8, client.bottom);
    if (m_hFont) ::SelectObject(dc, m_hFont);
    ::SetBkMode(dc, OPAQUE);
    ::SetBkColor(dc, RGB(255, 255, 255));
    TEXTMETRICW tm{};
    ::GetTextMetricsW(dc, &tm);
    const int textHeight = tm.tmHeight;
    HPEN red = ::CreatePen(PS_SOLID, 1, RGB(255, 0, 0));

    ScopedCriticalSection hold(list.Lock());
    const int count = list.Count();
    for (int k = 0; k < columns; ++k) {
        const int i = m_nRow * columns + k;
        if (i >= count) break;
        const ImageFileInfo* e = list.GetAt(i);
        if (!e) break;
        const int x = client.left + ScaleX(32) + k * (W + 8);
        RECT edge = {x - 2, top + 10, x + W + 2, top + H + 14};
        ::DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
        const CDibImage& thumb = e->m_thumb;
        if (!thumb.IsEmpty()) {
            const int w = thumb.m_nWidth, h = thumb.m_nHeight;
            const int dx = (W - w) / 2, dy = (H - h) / 2;
            FillFace(dc, x, top + 12, x + dx, top + 12 + H);
            FillFace(dc, x + dx + w, top + 12, x + W, top + 12 + H);
            FillFace(dc, x, top + 12, x + W, top + 12 + dy);
            FillFace(dc, x, top + 12 + dy + h, x + W, top + 12 + H);
            ::SetDIBitsToDevice(dc, x + dx, top + 12 + dy, w, h, 0, 0, 0, h, thumb.m_pBits,
                                reinterpret_cast<const BITMAPINFO*>(&thumb.m_bmih), DIB_RGB_COLORS);
        }
        wchar_t text[MAX_PATH];
        FormatText(text, L"%s", FileNameOf(e->m_szPath));
        SIZE extent{};
        ::GetTextExtentPoint32W(dc, text, lstrlenW(text), &extent);
        const int nameX = extent.cx < W ? x + (W - extent.cx) / 2 : x;
        ::TextOutW(dc, nameX, top + H - textHeight - 1, text, lstrlenW(text));
        FormatText(text, L"%d", i + 1);
        ::TextOutW(dc, x, top + 12, text, lstrlenW(text));
        if (e->m_bHasMeasure) ::TextOutW(dc, x, top + 12 + textHeight, L"M", 1);
        if (e->m_bMarked) {
            HGDIOBJ old = ::SelectObject(dc, red);
            const POINT frame[] = {{x, top + 12}, {x, top + H + 11}, {x + W - 1, top + H + 11}, {x + W - 1, top + 12},
                                   {x, top + 12}};
            ::Polyline(dc, frame, 5);
            ::SelectObject(dc, old);
        }
    }
    ::RestoreDC(dc, saved);
    ::DeleteObject(red);
}
