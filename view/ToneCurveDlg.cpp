/*
 * A dialog for editing a camera's tone curves with the mouse. The combo box picks one of the four
 * curves; a left click grabs or adds a point, dragging moves it, and dragging it off the graph
 * deletes it. The reset button restores every curve, and a right click closes the dialog. Each
 * edit writes the camera's point table directly, after which AfterEdit rebuilds that curve's
 * tables, repaints, and asks the main window to redraw the camera's picture. The graph is painted
 * into the place of a hidden plot control, one pixel per input level, with levels rising upward.
 */
#include "view/ToneCurveDlg.h"

#include <cmath>

#include "app/AppMessages.h"
#include "camera/CameraUnit.h"
#include "measure/PopupPlacement.h"
#include "res/ids_view.h"
#include "view/ToneCurve.h"

namespace {

// One pixel per input and output level.
constexpr int kGraph = 256;
constexpr int kPlotControl = kGraph + 2;  // the graph and a pixel on each side
// A click within 10 pixels, by straight-line distance, grabs an existing point.
constexpr double kGrabRadius = 10.0;
constexpr const wchar_t* kCurveNames[dv::view::kToneCurves] = {L"RGB", L"R", L"G", L"B"};

}  // namespace

CToneCurveDlg::CToneCurveDlg(CWnd* parent) : CDialog(IDD_TONE_CURVE, parent) {}

void CToneCurveDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_TONE_CURVE_BOX, m_box);
}

// Reads the current camera on every call; m_nCamera, by contrast, is fixed in OnInitDialog.
CCameraUnit& CToneCurveDlg::Camera() { return App().Camera(App().CurCamera() == 1 ? 1 : 0); }

BOOL CToneCurveDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The plot control takes the graph's exact size; the dialog grows or shrinks around it.
    HWND plot = ::GetDlgItem(m_hWnd, IDC_TONE_PLOT);
    RECT pr, client, window;
    ::GetWindowRect(plot, &pr);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&pr), 2);
    GetClientRect(&client);
    GetWindowRect(&window);
    ::MoveWindow(plot, pr.left, pr.top, kPlotControl, kPlotControl, FALSE);
    // Non-client width, plus the control's left offset on both sides, plus the control. Example:
    // 16 of frame and an offset of 10 give 16 + 20 + 258 = 294.
    const int width = (window.right - window.left) - client.right + pr.left * 2 + kPlotControl;
    // Below the control, the dialog keeps a margin equal to its left offset.
    const int height = (window.bottom - window.top) - client.bottom + pr.top + kPlotControl + pr.left;
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    // Placed after the resize, so the placement uses the final size.
    PlacePopupAtCursor(*this);
    m_nCamera = App().CurCamera() == 1 ? 1 : 0;
    m_nDragX = -1;
    for (const wchar_t* name : kCurveNames) m_box.AddString(name);
    m_box.SetCurSel(0);
    m_nCurve = 0;
    return TRUE;
}

BOOL CToneCurveDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp);
    if (id == IDC_TONE_CURVE_BOX && HIWORD(wp) == CBN_SELCHANGE) {
        OnCurve();
        return TRUE;
    }
    if (id == IDC_TONE_RESET && HIWORD(wp) == BN_CLICKED) {
        OnReset();
        return TRUE;
    }
    return CDialog::OnCommand(wp, lp);
}

// The graph area: the plot control's rectangle in client coordinates, inset by the one-pixel
// frame. It is empty while there is no window or control.
RECT CToneCurveDlg::PlotRect() {
    RECT r = {};
    HWND plot = m_hWnd ? ::GetDlgItem(m_hWnd, IDC_TONE_PLOT) : nullptr;
    if (!plot) return r;
    ::GetWindowRect(plot, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    ::InflateRect(&r, -1, -1);
    return r;
}

void CToneCurveDlg::OnCurve() {
    const int sel = m_box.GetCurSel();
    // When nothing is selected (−1), curve 0 is used.
    m_nCurve = sel >= 0 && sel < dv::view::kToneCurves ? sel : 0;
    Invalidate(FALSE);
}

void CToneCurveDlg::OnReset() {
    dv::view::ResetToneCurves(Camera());
    AfterEdit();
}

void CToneCurveDlg::AfterEdit() {
    dv::view::UpdateCurve(Camera(), m_nCurve);
    Invalidate(FALSE);
    Rerender();
}

void CToneCurveDlg::Rerender() {
    if (App().Camera(m_nCamera).m_DisplayMode == 1) return;  // a live camera shows the tables itself
    CWnd* main = App().MainWnd();
    if (main && main->m_hWnd) ::SendMessageW(main->m_hWnd, WM_APP_REDRAW_CAMERA, m_nCamera, 0);
}

void CToneCurveDlg::OnLButtonDown(UINT, CPoint pt) {
    const RECT plot = PlotRect();
    if (!::PtInRect(&plot, pt)) return;
    // Flips y so that levels rise upward: the top row gives 256, which is clamped to 255 below.
    const int x = pt.x - plot.left, y = plot.top - pt.y + kGraph;
    int* points = Camera().m_TonePoints[m_nCurve];
    m_nDragX = -1;
    // The first point in column order within the radius wins.
    for (int px = 0; px < kGraph && m_nDragX < 0; ++px) {
        if (points[px] < 0) continue;
        const double dx = x - px, dy = y - points[px];
        if (std::sqrt(dx * dx + dy * dy) < kGrabRadius) m_nDragX = px;
    }
    if (m_nDragX < 0 && x >= 0 && x < kGraph) {
        // The point count grows only when the column was empty; otherwise the column's point just
        // takes the new level.
        if (points[x] < 0) ++Camera().m_ToneCurveType[m_nCurve];
        points[x] = y < 0 ? 0 : y > 255 ? 255 : y;
        m_nDragX = x;
    }
    SetCapture();  // a drag out of the window still reaches us: it deletes the point
    AfterEdit();
}

void CToneCurveDlg::OnMouseMove(UINT, CPoint pt) {
    if (m_nDragX < 0) return;
    const RECT plot = PlotRect();
    int* points = Camera().m_TonePoints[m_nCurve];
    if (::PtInRect(&plot, pt)) {
        const int x = pt.x - plot.left;
        // The dragged point never moves onto another point's column, so no two points merge and
        // the columns stay in order.
        if (x == m_nDragX || points[x] >= 0) return;  // the same column, or one that holds a point
        points[m_nDragX] = -1;
        const int y = plot.top - pt.y + kGraph;
        points[x] = y < 0 ? 0 : y > 255 ? 255 : y;
        m_nDragX = x;
    } else {
        // Off the graph, the point is deleted unless the curve has only its two minimum points.
        // After a deletion, the drag ends until the next click.
        if (Camera().m_ToneCurveType[m_nCurve] <= 2) return;
        points[m_nDragX] = -1;
        --Camera().m_ToneCurveType[m_nCurve];
        m_nDragX = -1;
    }
    AfterEdit();
}

void CToneCurveDlg::OnLButtonUp(UINT, CPoint) {
    m_nDragX = -1;
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
}

// Edits already reach the camera as they are made, so closing has nothing left to apply.
void CToneCurveDlg::OnRButtonDown(UINT, CPoint) { EndDialog(IDOK); }

void CToneCurveDlg::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    // The plot control only gives the place (it stays hidden): its frame and the graph are drawn here.
    const RECT plot = PlotRect();
    RECT frame = plot;
    ::InflateRect(&frame, 1, 1);
    ::FrameRect(dc, &frame, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    ::FillRect(dc, &plot, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    const CCameraUnit& cam = Camera();
    // For curves 1 to 3 this table may be a copy of the RGB curve's table.
    const uint8_t* table = cam.m_ToneLut8[m_nCurve];
    const int* points = cam.m_TonePoints[m_nCurve];
    const COLORREF black = RGB(0, 0, 0);
    for (int x = 0; x < kGraph; ++x) {
        const int px = plot.left + x, py = plot.top + kGraph - table[x];
        ::SetPixel(dc, px, py, black);
        if (points[x] < 0) continue;
        // Each control point is marked by four pixels around its level.
        const int my = plot.top + kGraph - points[x];
        ::SetPixel(dc, px - 1, my, black);
        ::SetPixel(dc, px + 1, my, black);
        ::SetPixel(dc, px, my - 1, black);
        ::SetPixel(dc, px, my + 1, black);
    }
    ::EndPaint(m_hWnd, &ps);
}
