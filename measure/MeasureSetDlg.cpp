/*
 * Runs the settings dialog from opening to closing. Open creates it modeless through OpenModeless
 * and registers CloseAndDelete with the main dialog. OnInitDialog loads the icon, places the
 * window, sizes the 24-bit preview picture to the preview frame, creates the six pages inside the
 * tab control's display area and starts the timer. Each timer tick invalidates only the preview
 * frame, and OnPaint redraws the picture in the style of the shown tab, then copies it into the
 * frame. Closing stops the timer, ends the dialog and sends WM_APP_MEASURE_SET_CLOSED to the
 * parent.
 */
#include "measure/MeasureSetDlg.h"

#include <commctrl.h>

#include "app/AppMessages.h"
#include "app/MainDlg.h"
#include "app/MeasureApp.h"
#include "measure/ModelessDialog.h"
#include "measure/PopupPlacement.h"
#include "res/ids_app.h"
#include "res/ids_measure_set.h"

namespace {

// Tab captions by interface language (0 Japanese, 1 English); other languages get none.
const wchar_t* const kTabCaptions[2][kMeasureSetTabs] = {
    {L"計測", L"十字線", L"グリッド", L"スケール", L"サークル", L"カウンター"},
    {L"Measure", L"CrossLine", L"Grid", L"Scale", L"Circle", L"Counter"},
};

}  // namespace

CMeasureSetDlg::CMeasureSetDlg(CWnd* parent) : CDialog(IDD, parent) {}

// Destroys the window if it still exists, then deletes every page. CreatePages allocates all six
// pages before creating any window, so pages whose Create failed are deleted here too.
CMeasureSetDlg::~CMeasureSetDlg() {
    if (m_hWnd) DestroyWindow();
    for (CMeasureSetPage*& page : m_pages) {
        delete page;
        page = nullptr;
    }
}

bool CMeasureSetDlg::Open(CWnd* mainDlg) {
    // The close hook is set only after OpenModeless succeeds, so a failed open leaves the main
    // dialog's hook as it was.
    if (!OpenModeless(theApp.m_pMeasureSetDlg, mainDlg)) return false;
    CMainDlg::s_pfnCloseMeasureSet = CloseAndDelete;
    return true;
}

void CMeasureSetDlg::CloseAndDelete(CMeasureApp& app) { CloseModeless(app.m_pMeasureSetDlg); }

BOOL CMeasureSetDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_hIcon = ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_MAINFRAME));
    // Falls back to the executable's module when the resource module has no such icon.
    if (!m_hIcon) m_hIcon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_MAINFRAME));
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    PlacePopupBesideCursor(*this);
    // The picture is sized from the frame's rectangle in client coordinates: a frame from (10,20)
    // to (410,240) gives a 400 x 220 picture at 24 bits.
    const RECT frame = PreviewRect();
    m_preview.Create(frame.right - frame.left, frame.bottom - frame.top, 24);
    CreatePages();
    ShowPage(0);
    // Focus goes to page 0 only when its window was created; returning FALSE keeps the dialog
    // manager from moving it.
    if (m_pages[0] && m_pages[0]->m_hWnd) ::SetFocus(m_pages[0]->m_hWnd);
    SetTimer(kMeasureSetTimer, kMeasureSetTimerMs);
    return FALSE;  // the focus is on page 0
}

void CMeasureSetDlg::CreatePages() {
    const HWND tab = ::GetDlgItem(m_hWnd, IDC_MSET_TAB);
    // Captions are inserted only for languages 0 and 1. Any other language leaves the tab control
    // without items, so TCM_GETCURSEL gives -1 and CurrentTab falls back to page 0.
    if (theApp.m_nLanguage == 0 || theApp.m_nLanguage == 1) {
        for (int i = 0; i < kMeasureSetTabs; ++i) {
            TCITEMW item = {};
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<wchar_t*>(kTabCaptions[theApp.m_nLanguage][i]);
            ::SendMessageW(tab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
        }
    }
    m_pages[kTabMeasure] = new CTabResultDlg;
    m_pages[kTabCrossLine] = new CTabCrosslineDlg;
    m_pages[kTabGrid] = new CTabGridDlg;
    m_pages[kTabScale] = new CTabScaleDlg;
    m_pages[kTabCircle] = new CTabCircleDlg;
    m_pages[kTabCounter] = new CTabCounterDlg;
    // The page area is the tab control's window rectangle mapped into dialog client coordinates,
    // then shrunk by TCM_ADJUSTRECT (FALSE) to the display area below the captions.
    RECT area = {};
    ::GetWindowRect(tab, &area);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&area), 2);
    ::SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    // Listed in the same order as the captions and the pages above, so page i is created from
    // kTemplates[i].
    static constexpr UINT kTemplates[kMeasureSetTabs] = {CTabResultDlg::IDD, CTabCrosslineDlg::IDD, CTabGridDlg::IDD,
                                                         CTabScaleDlg::IDD,  CTabCircleDlg::IDD,    CTabCounterDlg::IDD};
    for (int i = 0; i < kMeasureSetTabs; ++i) {
        // A page whose Create fails keeps a null window; ShowPage and the focus step check m_hWnd
        // and skip it.
        if (!m_pages[i]->Create(kTemplates[i], this)) continue;
        ::SetWindowPos(m_pages[i]->m_hWnd, HWND_TOP, area.left, area.top, area.right - area.left,
                       area.bottom - area.top, SWP_NOACTIVATE);
    }
}

int CMeasureSetDlg::CurrentTab() const {
    const int sel = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_MSET_TAB, TCM_GETCURSEL, 0, 0));
    // A selection of -1 (no item) or one out of range is treated as tab 0.
    return sel >= 0 && sel < kMeasureSetTabs ? sel : 0;
}

void CMeasureSetDlg::ShowPage(int tab) {
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so ShowPage can be called from OnNotify as well as
    // from OnInitDialog without running twice.
    if (::SendDlgItemMessageW(m_hWnd, IDC_MSET_TAB, TCM_GETCURSEL, 0, 0) != tab)
        SendDlgItemMessage(IDC_MSET_TAB, TCM_SETCURSEL, static_cast<WPARAM>(tab));
    for (int i = 0; i < kMeasureSetTabs; ++i)
        if (m_pages[i] && m_pages[i]->m_hWnd) m_pages[i]->ShowWindow(i == tab ? SW_SHOW : SW_HIDE);
}

BOOL CMeasureSetDlg::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) {
    const NMHDR* n = reinterpret_cast<const NMHDR*>(lp);
    if (n && n->idFrom == IDC_MSET_TAB && n->code == TCN_SELCHANGE) {
        ShowPage(CurrentTab());
        return TRUE;
    }
    return CDialog::OnNotify(wp, lp, result);
}

// The preview frame's rectangle in the dialog's client coordinates.
RECT CMeasureSetDlg::PreviewRect() const {
    RECT r = {};
    const HWND frame = ::GetDlgItem(m_hWnd, IDC_MSET_PREVIEW);
    // Without the frame control the rectangle stays empty, so the timer then invalidates nothing.
    if (!frame) return r;
    ::GetWindowRect(frame, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void CMeasureSetDlg::OnTimer(UINT_PTR id) {
    if (id != kMeasureSetTimer) {
        CDialog::OnTimer(id);
        return;
    }
    // Only the frame's area is invalidated, without erasing the background first.
    const RECT r = PreviewRect();
    ::InvalidateRect(m_hWnd, &r, FALSE);
}

void CMeasureSetDlg::OnPaint() {
    CPaintDC dc(this);
    const int tab = CurrentTab();
    // Only the Scale page supplies an entry; without one, DrawMeasurePreview refuses to draw for
    // that tab.
    const SCALEPARAM* entry =
        tab == kTabScale && m_pages[kTabScale] ? static_cast<CTabScaleDlg*>(m_pages[kTabScale])->Entry() : nullptr;
    if (!DrawMeasurePreview(m_preview, tab, entry)) return;  // the previous drawing stays
    const HWND frame = ::GetDlgItem(m_hWnd, IDC_MSET_PREVIEW);
    // The picture is copied to the frame's own DC at its client origin, not through the dialog's
    // paint DC.
    const HDC target = frame ? ::GetDC(frame) : nullptr;
    if (!target) return;
    ::BitBlt(target, 0, 0, m_preview.m_nWidth, m_preview.m_nHeight, m_preview.m_hDC, 0, 0, SRCCOPY);
    ::ReleaseDC(frame, target);
}

HCURSOR CMeasureSetDlg::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(m_hIcon); }

void CMeasureSetDlg::Close() {
    // The timer is killed first so no tick invalidates the preview after the dialog has ended.
    // When no parent was given, the main window is notified instead.
    KillTimer(kMeasureSetTimer);
    ::Sleep(kMeasureSetTimerMs);  // a paint the timer asked for has been served
    EndDialog(IDCANCEL);
    CWnd* parent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    if (parent && parent->m_hWnd) parent->SendMessage(WM_APP_MEASURE_SET_CLOSED, 1, 0);
}
