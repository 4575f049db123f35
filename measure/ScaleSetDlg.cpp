/*
 * Drives the zoom popup. The slider and the two step buttons both end in ApplyZoom, which stores
 * the zoom in the app's per-camera zoom values and then notifies the main window. The step buttons
 * move the slider first, so the slider always shows the applied zoom. Slider scrolls are applied
 * only once OnInitDialog has set m_bInit, which it does after setting the range, the tick and the
 * position.
 */
#include "measure/ScaleSetDlg.h"

#include <commctrl.h>

#include "app/AppMessages.h"
#include "app/MeasureApp.h"
#include "platform/WideFormat.h"
#include "res/ids_panel_popups.h"

namespace {

constexpr int kZoomTick = 100;
constexpr int kPaneZoomText = 10;
constexpr int kTwoCamScaleLink = 2;  // "Scale" of m_TwoCamMode
// Zoom steps of the buttons, in percent.
constexpr int kZoomSteps[] = {50, 100, 200, 400, 800, 1600};

}  // namespace

// Returns the first step above the position. For example, 150 gives 200 and 1000 gives 1600. Any
// position of 1600 or more stays at kZoomSliderMax.
int ZoomPopupStepUp(int a) {
    for (int step : kZoomSteps)
        if (a < step) return step;
    return kZoomSliderMax;
}

// Returns the largest step strictly below the position. For example, 100 gives 50, 30 gives 0
// (fit) and 1000 gives 800. Positions above 1600 fall out of the loop and also give 800.
int ZoomPopupStepDown(int a) {
    int below = 0;
    for (int step : kZoomSteps) {
        if (a <= step) return below;
        below = step;
    }
    return 800;
}

void ZoomText(wchar_t* text, size_t cap, int zoom) {
    if (zoom == 0) dv::FormatWide(text, cap, L"Fit");
    else dv::FormatWide(text, cap, L"%d%%", zoom);
}

CScaleSetDlg::CScaleSetDlg(CWnd* parent) : CToolPopupDlg(IDD, parent, kTolerance) {}

BOOL CScaleSetDlg::OnInitDialog() {
    CToolPopupDlg::OnInitDialog();  // placed at the cursor, timer 1224 started
    // Any camera value other than 1 maps to 0, so m_nZoom is only indexed with 0 or 1.
    m_nCamera = theApp.m_nCurCamera == 1 ? 1 : 0;
    SendDlgItemMessage(IDC_SCALESET_SLIDER, TBM_SETRANGEMIN, FALSE, 0);
    SendDlgItemMessage(IDC_SCALESET_SLIDER, TBM_SETRANGEMAX, FALSE, kZoomSliderMax);
    SendDlgItemMessage(IDC_SCALESET_SLIDER, TBM_CLEARTICS, FALSE, 0);
    SendDlgItemMessage(IDC_SCALESET_SLIDER, TBM_SETTIC, 0, kZoomTick);
    SendDlgItemMessage(IDC_SCALESET_SLIDER, TBM_SETPOS, TRUE, theApp.m_nZoom[m_nCamera]);
    m_bInit = 1;
    return TRUE;
}

void CScaleSetDlg::ApplyZoom(int zoom) {
    // When linked, both values are set, so the status text below shows the new zoom whichever
    // camera was current.
    if (theApp.m_bTwoCameras && theApp.m_TwoCamMode[kTwoCamScaleLink]) theApp.m_nZoom[0] = theApp.m_nZoom[1] = zoom;
    else theApp.m_nZoom[m_nCamera] = zoom;
    wchar_t text[32];
    ZoomText(text, 32, theApp.m_nZoom[m_nCamera]);
    CWnd* main = AfxGetMainWnd();
    // The zoom is already stored; only the notifications are skipped when there is no main window.
    if (!main || !main->m_hWnd) return;
    main->SendMessage(WM_APP_ZOOM_CHANGED, 0, 0);
    main->SendMessage(WM_APP_SET_STATUS_TEXT, kPaneZoomText, reinterpret_cast<LPARAM>(text));
}

BOOL CScaleSetDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp);
    if (HIWORD(wp) == BN_CLICKED && (id == IDC_SCALESET_UP || id == IDC_SCALESET_DOWN)) {
        Step(id == IDC_SCALESET_UP);
        return TRUE;
    }
    return CToolPopupDlg::OnCommand(wp, lp);
}

void CScaleSetDlg::Step(bool up) {
    // Steps from the slider's own position, not from the stored zoom, so a drag followed by a
    // click continues from where the slider sits.
    const int a = static_cast<int>(SendDlgItemMessage(IDC_SCALESET_SLIDER, TBM_GETPOS));
    const int zoom = up ? ZoomPopupStepUp(a) : ZoomPopupStepDown(a);
    SendDlgItemMessage(IDC_SCALESET_SLIDER, TBM_SETPOS, TRUE, zoom);
    ApplyZoom(zoom);
}

void CScaleSetDlg::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    const bool slider = bar && ::GetDlgCtrlID(bar->m_hWnd) == IDC_SCALESET_SLIDER;
    // Only scrolls of the zoom slider are applied, and only after initialisation; every scroll
    // still goes on to the base class.
    if (slider && m_bInit) ApplyZoom(static_cast<int>(::SendMessageW(bar->m_hWnd, TBM_GETPOS, 0, 0)));
    CToolPopupDlg::OnHScroll(code, pos, bar);
}
