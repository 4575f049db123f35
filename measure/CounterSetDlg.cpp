/*
 * Runs the modeless particle counter settings dialog. Initialisation fills the method list and the
 * four spin rows from the application's counter and sizes the preview. A timer repaints the
 * preview and the reference colour swatch. Run copies the method and spin positions back into the
 * counter, then asks the main window to count. A click on a swatch starts a colour pick in the
 * image window or changes the mark colour, and OnCancel destroys the window and tells the main
 * window.
 */
#include "measure/CounterSetDlg.h"

#include <commctrl.h>

#include "app/AppMessages.h"
#include "app/AppTexts.h"
#include "app/MainDlg.h"
#include "app/MeasureApp.h"
#include "measure/ColorSwatch.h"
#include "measure/MeasureItemsLock.h"
#include "measure/ModelessDialog.h"
#include "measure/PopupPlacement.h"
#include "res/ids_counter.h"

namespace {

constexpr COLORREF kSwatchOff = 0xC0C0C0;  // the reference colour's swatch outside colour mode
constexpr int kModeColourPick = 3;

// An up-down row and the counter setting it holds.
struct CounterSpin {
    // The spin control, its buddy edit, the allowed range and the counter member the row holds;
    // one table drives both InitSpin and Run.
    int spin, buddy, minimum, maximum;
    int CAutoCounter::*value;
};
constexpr CounterSpin kSpins[] = {
    {IDC_COUNTER_LEVEL_SPIN, IDC_COUNTER_LEVEL, 1, 255, &CAutoCounter::m_nLevel},
    {IDC_COUNTER_MIN_SPIN, IDC_COUNTER_MIN, 1, 10000, &CAutoCounter::m_nMin},
    {IDC_COUNTER_MAX_SPIN, IDC_COUNTER_MAX, 1, 1000000, &CAutoCounter::m_nMax},
    {IDC_COUNTER_ROWS_SPIN, IDC_COUNTER_ROWS, 1, 1000, &CAutoCounter::m_nListCount},
};

}  // namespace

CCounterSetDlg::CCounterSetDlg(CWnd* parent) : CDialog(IDD, parent) {}

CCounterSetDlg::~CCounterSetDlg() {
    if (m_hWnd) DestroyWindow();
}

bool CCounterSetDlg::Open(CWnd* mainDlg) {
    // Unlike the calibration dialog, the close callback is registered on every call.
    if (!OpenModeless(theApp.m_pCounterSetDlg, mainDlg)) return false;
    CMainDlg::s_pfnCloseCounterSet = CloseAndDelete;
    return true;
}

void CCounterSetDlg::CloseAndDelete(CMeasureApp& app) { CloseModeless(app.m_pCounterSetDlg); }

BOOL CCounterSetDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    PlacePopupBesideCursor(*this);
    const CAutoCounter& c = theApp.m_counter;
    for (UINT textId : {IDS_COUNTER_BY_COLOR, IDS_COUNTER_BY_BRIGHTNESS}) {
        wchar_t text[kTextMax];
        SendDlgItemMessage(IDC_COUNTER_METHOD, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadText(text, textId)));
    }
    // Any non-zero type selects the second entry, the brightness method.
    SendDlgItemMessage(IDC_COUNTER_METHOD, CB_SETCURSEL, c.m_nType != 0 ? 1 : 0);
    ShowMethod(c.m_nType);
    for (const CounterSpin& s : kSpins) InitSpin(s.spin, s.buddy, s.minimum, s.maximum, c.*s.value);
    const HWND frame = ::GetDlgItem(m_hWnd, IDC_COUNTER_PREVIEW);
    RECT r = {};
    ::GetWindowRect(frame, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    ::MoveWindow(frame, r.left, r.top, kCounterPreviewWidth, kCounterPreviewHeight, TRUE);
    m_imgPreview.Create(r.right - r.left, r.bottom - r.top, 32);
    SetTimer(kCounterTimer, kCounterTimerMs);
    // Set last; OnCommand ignores method changes while m_bInit is 0.
    m_bInit = 1;
    return TRUE;
}

void CCounterSetDlg::InitSpin(int spinId, int buddyId, int minimum, int maximum, int position) {
    // The buddy, range and position are set on the spin, and the buddy's text is set to the
    // position as a signed number.
    SendDlgItemMessage(spinId, UDM_SETBUDDY, reinterpret_cast<WPARAM>(::GetDlgItem(m_hWnd, buddyId)));
    SendDlgItemMessage(spinId, UDM_SETRANGE32, static_cast<WPARAM>(minimum), maximum);
    SendDlgItemMessage(spinId, UDM_SETPOS32, 0, position);
    SetDlgItemInt(buddyId, static_cast<UINT>(position), TRUE);
}

// The spin's current position, which Run copies into the counter.
int CCounterSetDlg::SpinPos(int spinId) const {
    BOOL error = FALSE;
    const int pos = static_cast<int>(::SendDlgItemMessageW(m_hWnd, spinId, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)));
    return pos;
}

// The label of the level and whether the reference colour is used.
void CCounterSetDlg::ShowMethod(int method) {
    wchar_t text[kTextMax];
    SetDlgItemText(IDC_COUNTER_LEVEL_LABEL, LoadText(text, method != 0 ? IDS_COUNTER_BRIGHTNESS_LEVEL : IDS_COUNTER_TOLERANCE));
    // Only method 0 uses the reference colour; otherwise OnPaint greys its swatch and
    // OnLButtonDown ignores clicks on it.
    m_bColorMode = method == 0 ? 1 : 0;
}

BOOL CCounterSetDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp);
    const UINT code = HIWORD(wp);
    if (id == IDC_COUNTER_METHOD && code == CBN_SELCHANGE) {
        if (!m_bInit) return TRUE;
        const int sel = static_cast<int>(SendDlgItemMessage(IDC_COUNTER_METHOD, CB_GETCURSEL));
        if (sel < 0) return TRUE;
        // The method reaches the counter at once, and the repaint shows the swatch in colour or
        // grey.
        theApp.m_counter.m_nType = sel;
        ShowMethod(sel);
        Invalidate(FALSE);
        return TRUE;
    }
    if (id == IDC_COUNTER_TEST && code == BN_CLICKED) {
        // The test button runs with final 0.
        Run(0);
        return TRUE;
    }
    return CDialog::OnCommand(wp, lp);
}

void CCounterSetDlg::Run(int final) {
    CAutoCounter& c = theApp.m_counter;
    const int sel = static_cast<int>(SendDlgItemMessage(IDC_COUNTER_METHOD, CB_GETCURSEL));
    // The settings are read from the controls on every run, so the counter holds what the dialog
    // showed when counting started.
    if (sel >= 0) c.m_nType = sel;
    for (const CounterSpin& s : kSpins) c.*s.value = SpinPos(s.spin);
    CWnd* main = MainWindow();
    if (main && main->m_hWnd) main->SendMessage(WM_APP_RUN_COUNTER, static_cast<WPARAM>(final), 0);
}

void CCounterSetDlg::OnTimer(UINT_PTR id) {
    if (id != kCounterTimer) {
        CDialog::OnTimer(id);
        return;
    }
    // The preview's inside (its border kept) and the reference swatch are invalidated without
    // erasing. The reference colour can change through the pick in the image window.
    RECT preview = SwatchRect(*this, IDC_COUNTER_PREVIEW);
    ::InflateRect(&preview, -1, -1);
    ::InvalidateRect(m_hWnd, &preview, FALSE);
    const RECT swatch = SwatchRect(*this, IDC_COUNTER_COLOR);
    ::InvalidateRect(m_hWnd, &swatch, FALSE);
}

void CCounterSetDlg::OnPaint() {
    CPaintDC dc(this);
    const CAutoCounter& c = theApp.m_counter;
    // Outside colour mode the reference swatch is painted grey instead of the counter's colour.
    PaintSwatch(*this, dc.m_hDC, IDC_COUNTER_COLOR, m_bColorMode ? c.m_crColor : kSwatchOff);
    PaintSwatch(*this, dc.m_hDC, IDC_COUNTER_MARK_COLOR, c.m_proto.m_crLine);
    const HWND frame = ::GetDlgItem(m_hWnd, IDC_COUNTER_PREVIEW);
    // Without the preview frame or a preview image, only the swatches are painted.
    if (!frame || m_imgPreview.IsEmpty()) return;
    // The image is drawn at full size into the frame's own device context, starting at the frame's
    // origin.
    const HDC target = ::GetDC(frame);
    ::BitBlt(target, 0, 0, m_imgPreview.m_nWidth, m_imgPreview.m_nHeight, m_imgPreview.m_hDC, 0, 0, SRCCOPY);
    ::ReleaseDC(frame, target);
}

void CCounterSetDlg::OnLButtonDown(UINT flags, CPoint pt) {
    CDialog::OnLButtonDown(flags, pt);
    const POINT at{pt.x, pt.y};
    if (SwatchHit(*this, IDC_COUNTER_COLOR, at)) {
        // A click on the reference swatch outside colour mode is ignored.
        if (!m_bColorMode) return;
        // The pick happens in the image window: the next move shows, the next click takes the colour.
        // An item being drawn goes; one being edited belongs to the chain and stays there.
        CMeasureWorkspace& w = theApp.m_workspace;
        ScopedMeasureItemsLock lock;
        w.DiscardNewItem();
        w.m_nMode = kModeColourPick;
        return;
    }
    if (!SwatchHit(*this, IDC_COUNTER_MARK_COLOR, at)) return;
    COLORREF colour = theApp.m_counter.m_proto.m_crLine;
    // A cancelled pick leaves the mark colour unchanged.
    if (!g_pfnPickSwatchColour(this, &colour)) return;
    theApp.m_counter.m_proto.m_crLine = colour;
    Invalidate(TRUE);
}

CWnd* CCounterSetDlg::MainWindow() const { return m_pParentWnd ? m_pParentWnd : AfxGetMainWnd(); }

void CCounterSetDlg::OnCancel() {
    // The parent is taken before DestroyWindow, and the message is sent last. CloseAndDelete,
    // registered with the main dialog in Open, deletes this object.
    KillTimer(kCounterTimer);
    CWnd* parent = MainWindow();
    DestroyWindow();
    if (parent && parent->m_hWnd) parent->SendMessage(WM_APP_COUNTER_SET_CLOSED, 1, 0);
}
