/*
 * The histogram popup: one window for the run, made on first use, shown beside the cursor and
 * repainted by its timer from the application's shared histogram tables. Close hides it and clears
 * the application's pointer and shown flag.
 */
#include "view/HistogramDlg.h"

#include "app/AppMessages.h"
#include "camera/CameraUnit.h"
#include "measure/PopupPlacement.h"
#include "measure/ToolPopupDlg.h"
#include "res/ids_view.h"

namespace {

constexpr int kWindowSize = 258;
constexpr int kPlotHeight = 256;
constexpr COLORREF kTableColours[4] = {RGB(0, 0, 0), RGB(0, 0, 255), RGB(0, 255, 0), RGB(255, 0, 0)};

}  // namespace

CHistogramDlg::CHistogramDlg() : CDialog(IDD_HISTOGRAM, nullptr) {}

CHistogramDlg& HistogramWindow(CWnd* owner) {
    // A function-local static, so later calls with another owner keep the first window and its
    // owner.
    static CHistogramDlg window;
    if (!window.m_hWnd) window.Create(IDD_HISTOGRAM, owner);
    return window;
}

void CHistogramDlg::ShowNearCursor() {
    if (!m_hWnd) return;
    SetWindowPos(nullptr, 0, 0, kWindowSize, kWindowSize, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PlacePopupAtCursor(*this);
    SetTimer(kPopupTimer, kPopupTimerMs);
    App().HistogramDlg() = this;
    App().HistogramShown() = 1;
    // Any camera index other than 1 maps to 0.
    const int camera = App().CurCamera() == 1 ? 1 : 0;
    ShowWindow(SW_SHOW);
    if (App().Camera(camera).m_DisplayMode != 1) {
        CWnd* main = App().MainWnd();
        if (main && main->m_hWnd) ::SendMessageW(main->m_hWnd, WM_APP_REDRAW_CAMERA, camera, 0);
    }
}

void CHistogramDlg::Close() {
    // Cleared before the handle check, so the application's state is reset even without a window.
    App().HistogramDlg() = nullptr;
    App().HistogramShown() = 0;
    if (!m_hWnd) return;
    KillTimer(kPopupTimer);
    ShowWindow(SW_HIDE);
}

void CHistogramDlg::OnTimer(UINT_PTR id) {
    // Invalidate(FALSE) skips the background erase, since OnPaint fills white itself.
    if (id == kPopupTimer) Invalidate(FALSE);
    CDialog::OnTimer(id);
}

void CHistogramDlg::OnRButtonDown(UINT, CPoint) { Close(); }

void CHistogramDlg::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    const auto& table = App().Histogram();
    // Table t holds entries t*256 to t*256+255, and a value v is drawn at y = 256 - v.
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 256; ++i) ::SetPixel(dc, i, kPlotHeight - table[t * 256 + i], kTableColours[t]);
    ::EndPaint(m_hWnd, &ps);
}
