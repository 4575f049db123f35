/*
 * Runs the modeless calibration dialog. Open registers the close and picture-size callbacks with
 * the main dialog. Initialisation builds the two tab pages and the entry list and fills both pages
 * from the current entry, and a timer then keeps the pages in step with the chain's current entry.
 * New and delete change the application's scale chain under the items' lock and then reselect
 * through OnSelectSet, so both pages and the status pane follow the chosen entry. Close stores the
 * selection, hides the reference cross and tells the main dialog.
 */
#include "measure/CalibSetDlg.h"

#include <cwchar>

#include "app/AppMessages.h"
#include "app/AppTexts.h"
#include "app/MainDlg.h"
#include "app/MeasureApp.h"
#include "app/SettingsMeasure.h"
#include "measure/MeasureItemsLock.h"
#include "measure/ModelessDialog.h"
#include "measure/PopupPlacement.h"
#include "res/ids_app.h"
#include "res/ids_tools.h"

namespace {

// The main window's status pane that receives the selected entry's name.
constexpr int kStatusPaneCalibration = 1;
// OnDeleteSet refuses to delete the entry with this name.
const wchar_t kDefaultName[] = L"Default";
// Tab captions by interface language.
const wchar_t* const kTabCaptions[2][2] = {{L"校正", L"スケール"}, {L"Calibration", L"Scale"}};

// The starting value of s_pfnMessageBox; tests replace the pointer to answer new and delete
// without a real box.
int DefaultMessageBox(const wchar_t* text, UINT type) { return AfxMessageBox(text, type); }

}  // namespace

int (*CCalibSetDlg::s_pfnMessageBox)(const wchar_t*, UINT) = DefaultMessageBox;

CCalibSetDlg::CCalibSetDlg(CWnd* parent) : CDialog(IDD, parent) {}

// The pages are child dialogs created in CreatePages and owned through raw pointers, so the
// dialog's window goes first and then both page objects are deleted.
CCalibSetDlg::~CCalibSetDlg() {
    if (m_hWnd) DestroyWindow();
    delete m_pCalibration;
    delete m_pScale;
}

// wasOpen is read before OpenModeless stores the dialog in the application object. A second Open
// only shows the dialog and returns, so the callbacks are registered and the size is asked for
// once per dialog.
bool CCalibSetDlg::Open(CWnd* mainDlg) {
    const bool wasOpen = theApp.m_pCalibSetDlg != nullptr;
    if (!OpenModeless(theApp.m_pCalibSetDlg, mainDlg)) return false;
    if (wasOpen) return true;
    CMainDlg::s_pfnCloseCalibSet = CloseAndDelete;
    CMainDlg::s_pfnCalibImageSize = SetImageSize;
    // The scale page needs the picture size for its presets; SetImageSize, registered just above,
    // is the entry point through which a size can reach the page.
    if (mainDlg && mainDlg->m_hWnd) mainDlg->SendMessage(WM_APP_CALIB_IMAGE_SIZE, 0, 0);
    return true;
}

void CCalibSetDlg::CloseAndDelete(CMeasureApp& app) { CloseModeless(app.m_pCalibSetDlg); }

void CCalibSetDlg::SetImageSize(CMeasureApp& app, int width, int height) {
    // Without an open dialog or a created scale page the size is dropped, not kept for later.
    if (!app.m_pCalibSetDlg || !app.m_pCalibSetDlg->m_pScale) return;
    app.m_pCalibSetDlg->m_pScale->m_nImageWidth = width;
    app.m_pCalibSetDlg->m_pScale->m_nImageHeight = height;
}

void CCalibSetDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_CALIB_SET_LIST, m_strSet);
}

BOOL CCalibSetDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    HINSTANCE module = AfxGetResourceHandle();
    // The icon comes from the resource module, or from the executable when that module has none.
    m_hIcon = ::LoadIconW(module, MAKEINTRESOURCEW(IDI_MAINFRAME));
    if (!m_hIcon) m_hIcon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_MAINFRAME));
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    PlacePopupBesideCursor(*this);
    // The pages must exist before FillSetList and the two Fill calls, which use m_pCalibration and
    // m_pScale.
    CreatePages();
    FillSetList();
    const SCALEPARAM* e = CurrentScaleEntry();
    m_pCalibration->Fill(e);
    m_pScale->Fill(e);
    // The flags are set only after both pages are filled; OnTimer does nothing while m_bInit is 0.
    m_bInit = m_pCalibration->m_bInit = m_pScale->m_bInit = 1;
    SetTimer(kCalibTimer, kCalibTimerMs);
    return TRUE;
}

void CCalibSetDlg::CreatePages() {
    HWND tab = ::GetDlgItem(m_hWnd, IDC_CALIB_TAB);
    // Language 1 takes the English row; any other value takes the first row.
    const auto& captions = kTabCaptions[theApp.m_nLanguage == 1 ? 1 : 0];
    for (int i = 0; i < 2; ++i) {
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t*>(captions[i]);
        ::SendMessageW(tab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    m_pCalibration = new CTabCalibrationDlg;
    m_pScale = new CTabCalibScaleDlg;
    m_pCalibration->Create(CTabCalibrationDlg::IDD, this);
    m_pScale->Create(CTabCalibScaleDlg::IDD, this);
    // The tab's rectangle is taken in screen coordinates and mapped to client ones. TCM_ADJUSTRECT
    // with FALSE then shrinks it to the display area below the tabs, where each page is laid.
    RECT area = {};
    ::GetWindowRect(tab, &area);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&area), 2);
    ::SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    for (CDialog* page : {static_cast<CDialog*>(m_pCalibration), static_cast<CDialog*>(m_pScale)}) {
        // A page whose Create failed has no window and is skipped here and in ShowPage.
        if (!page->m_hWnd) continue;
        ::SetWindowPos(page->m_hWnd, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                       SWP_NOACTIVATE);
    }
    // Tab 0 is current after the inserts, so the calibration page shows first.
    ShowPage(0);
}

void CCalibSetDlg::ShowPage(int page) {
    // Any page number other than 0 or 1 hides both pages.
    if (m_pCalibration->m_hWnd) m_pCalibration->ShowWindow(page == 0 ? SW_SHOW : SW_HIDE);
    if (m_pScale->m_hWnd) m_pScale->ShowWindow(page == 1 ? SW_SHOW : SW_HIDE);
}

void CCalibSetDlg::FillSetList() {
    // The list is rebuilt in chain order, so a list index equals a chain position. OnSelectSet,
    // OnNewSet and OnDeleteSet all rely on this.
    SendDlgItemMessage(IDC_CALIB_SET_LIST, CB_RESETCONTENT);
    {
        // The lock is held while the chain is walked because display threads read the current
        // entry under it.
        ScopedMeasureItemsLock lock;
        CScaleChain& chain = theApp.m_scaleChain;
        if (chain.ToFirst())
            for (const SCALEPARAM* e = chain.m_pCur; e; e = e->m_pNext)
                SendDlgItemMessage(IDC_CALIB_SET_LIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e->Name));
    }
    // An index beyond the list leaves the combo box with no selection.
    SendDlgItemMessage(IDC_CALIB_SET_LIST, CB_SETCURSEL, theApp.m_Scale.Select);
}

BOOL CCalibSetDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp);
    const UINT code = HIWORD(wp);
    // Handled commands return TRUE; every other command goes to CDialog.
    if (id == IDC_CALIB_SET_LIST && code == CBN_SELCHANGE) OnSelectSet();
    else if (id == IDC_CALIB_NEW && code == BN_CLICKED) OnNewSet();
    else if (id == IDC_CALIB_DELETE && code == BN_CLICKED) OnDeleteSet();
    else return CDialog::OnCommand(wp, lp);
    return TRUE;
}

BOOL CCalibSetDlg::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) {
    const NMHDR* n = reinterpret_cast<const NMHDR*>(lp);
    if (n && n->idFrom == IDC_CALIB_TAB && n->code == TCN_SELCHANGE) {
        // The page follows the tab that is now current.
        ShowPage(static_cast<int>(SendDlgItemMessage(IDC_CALIB_TAB, TCM_GETCURSEL)));
        return TRUE;
    }
    return CDialog::OnNotify(wp, lp, result);
}

void CCalibSetDlg::OnTimer(UINT_PTR id) {
    // Timers other than the dialog's own go to CDialog.
    if (id != kCalibTimer) {
        CDialog::OnTimer(id);
        return;
    }
    SCALEPARAM* e = CurrentScaleEntry();
    // Nothing happens before initialisation or while the chain is empty.
    if (!e || !m_bInit) return;
    // Drags of the reference cross in the image window reach the units per pixel here.
    m_pCalibration->UpdateCalibrationText(*e);
    m_pCalibration->ApplyCalibration(*e);
    m_pScale->UpdateUnitLabels(*e);
}

// Falls back to the application's main window when the dialog has no parent.
CWnd* CCalibSetDlg::MainWindow() const { return m_pParentWnd ? m_pParentWnd : AfxGetMainWnd(); }

HCURSOR CCalibSetDlg::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(m_hIcon); }

void CCalibSetDlg::OnSelectSet() {
    const int sel = static_cast<int>(SendDlgItemMessage(IDC_CALIB_SET_LIST, CB_GETCURSEL));
    // CB_GETCURSEL gives -1 without a selection, and then nothing changes.
    if (sel < 0) return;
    theApp.m_Scale.Select = sel;
    const SCALEPARAM* e = CurrentScaleEntry();
    m_pCalibration->Fill(e);
    m_pScale->Fill(e);
    CWnd* main = MainWindow();
    if (e && main && main->m_hWnd)
        main->SendMessage(WM_APP_SET_STATUS_TEXT, kStatusPaneCalibration, reinterpret_cast<LPARAM>(e->Name));
}

void CCalibSetDlg::OnNewSet() {
    UpdateData(TRUE);
    // An empty name text adds nothing.
    if (m_strSet.IsEmpty()) return;
    // The name as the entry will hold it, so that a cut name is tested for duplicates too.
    wchar_t name[kScaleNameChars];
    CutScaleName(m_strSet, name);
    const int count = static_cast<int>(SendDlgItemMessage(IDC_CALIB_SET_LIST, CB_GETCOUNT));
    // A list text of 128 or more characters is skipped, because it cannot equal a cut name of at
    // most 63.
    for (int i = 0; i < count; ++i) {
        wchar_t item[kScaleNameChars * 2] = {};
        if (SendDlgItemMessage(IDC_CALIB_SET_LIST, CB_GETLBTEXTLEN, i) >= kScaleNameChars * 2) continue;
        SendDlgItemMessage(IDC_CALIB_SET_LIST, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
        if (std::wcscmp(item, name) != 0) continue;
        wchar_t text[kTextMax];
        // A duplicate shows a message and adds nothing.
        s_pfnMessageBox(LoadText(text, IDS_CALIB_NAME_EXISTS), MB_OK);
        return;
    }
    int index = 0;
    {
        ScopedMeasureItemsLock lock;
        CScaleChain& chain = theApp.m_scaleChain;
        // No more entries than the settings file reads back.
        if (chain.m_nCount >= kMaxScaleEntries || !chain.AddCopy(NewScaleEntry(name, NewScaleId(chain)))) return;
        // The new entry is the chain's last one: with 3 entries before, the count becomes 4 and
        // the index is 3. The list's append must land at the same index to keep list and chain
        // aligned.
        index = chain.m_nCount - 1;
    }
    SendDlgItemMessage(IDC_CALIB_SET_LIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    theApp.m_Scale.Select = index;
    SendDlgItemMessage(IDC_CALIB_SET_LIST, CB_SETCURSEL, index);
    // OnSelectSet reads the new selection back, refills both pages and updates the status pane.
    OnSelectSet();
    // A new entry shows its reference cross, and the page's check box is set to match.
    theApp.m_Scale.ShowCAL = 1;
    m_pCalibration->CheckDlgButton(IDC_CALIB_SHOW_CROSS, BST_CHECKED);
}

void CCalibSetDlg::OnDeleteSet() {
    const int sel = static_cast<int>(SendDlgItemMessage(IDC_CALIB_SET_LIST, CB_GETCURSEL));
    if (sel < 0) return;
    // When the text would not fit, the name stays empty.
    wchar_t name[kScaleNameChars * 2] = {};
    if (SendDlgItemMessage(IDC_CALIB_SET_LIST, CB_GETLBTEXTLEN, sel) < kScaleNameChars * 2)
        SendDlgItemMessage(IDC_CALIB_SET_LIST, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(name));
    if (std::wcscmp(name, kDefaultName) == 0) return;
    wchar_t format[kTextMax], text[kTextMax];
    LoadText(format, IDS_CALIB_DELETE_ASK);
    if (s_pfnMessageBox(FormatText(text, format, name), MB_YESNO) != IDYES) return;
    SendDlgItemMessage(IDC_CALIB_SET_LIST, CB_DELETESTRING, sel);
    // The selection moves to the previous entry, or to the first one when the first was deleted:
    // deleting index 2 selects 1.
    SendDlgItemMessage(IDC_CALIB_SET_LIST, CB_SETCURSEL, sel > 0 ? sel - 1 : 0);
    {
        ScopedMeasureItemsLock lock;
        CScaleChain& chain = theApp.m_scaleChain;
        // The chain is moved to the same index as the list; when SetPos fails the chain is left
        // unchanged.
        if (chain.SetPos(sel)) chain.RemoveAt();
    }
    // When the list is now empty, the selection is -1 and OnSelectSet changes nothing.
    OnSelectSet();
}

void CCalibSetDlg::Close() {
    const int sel = static_cast<int>(SendDlgItemMessage(IDC_CALIB_SET_LIST, CB_GETCURSEL));
    // The list's selection becomes the application's current entry.
    if (sel >= 0) theApp.m_Scale.Select = sel;
    theApp.m_Scale.ShowCAL = 0;  // the reference cross shows only while the dialog is open
    KillTimer(kCalibTimer);
    EndDialog(IDCANCEL);
    CWnd* parent = MainWindow();
    // Sent after every use of members. CloseAndDelete, registered with the main dialog in Open,
    // deletes this object.
    if (parent && parent->m_hWnd) parent->SendMessage(WM_APP_CALIB_SET_CLOSED, 1, 0);
}
