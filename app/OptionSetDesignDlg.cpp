/*
 * Fills two pages of the options dialog from the application object and writes their controls back
 * in Apply. The design page holds four check boxes, a language combo whose lines map to resource
 * modules through m_hLanguageModules, and a list of groups whose item data carry each category
 * number. Reordering that list reorders theApp.m_Category when Apply runs. The language choice and
 * the settings reset act at once instead of waiting for Apply. The two-camera page maps nine check
 * boxes onto theApp.m_TwoCamMode by index and keeps the filter flag off.
 */
#include "app/OptionSetDesignDlg.h"

#include "app/MeasureApp.h"
#include "app/SettingsReset.h"
#include "res/resource.h"
#include "mfc/MessageBoxFace.h"

namespace {
// Buffer size for a group's text in MoveSelected, terminator included. A line of this length or
// longer is not moved.
constexpr int kGroupTextChars = 128;

CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}
}  // namespace

// ---- design page ---------------------------------------------------------------------------

COptionSetDesignDlg::COptionSetDesignDlg() : COptionPage(IDD_OPTION_DESIGN) {}

BOOL COptionSetDesignDlg::OnInitDialog() {
    COptionPage::OnInitDialog();
    const DesignSettings& d = theApp.m_Design;
    CheckDlgButton(IDC_DESIGN_MENU_LEFT, d.MenuLR ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_DESIGN_TN_TOP, d.TNTB ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_DESIGN_TN_PRIORITY, d.TNPriority ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_DESIGN_LOGIN, d.Login ? BST_CHECKED : BST_UNCHECKED);

    HWND combo = ::GetDlgItem(m_hWnd, IDC_DESIGN_LANGUAGE);
    const struct {
        HINSTANCE module;
        UINT text;
        int select;
    } languages[] = {{theApp.m_hResExe, IDS_LANGUAGE_JAPANESE, 0}, {theApp.m_hResEnglish, IDS_LANGUAGE_ENGLISH, 1}};
    int line = 0;
    for (const auto& language : languages) {
        if (!language.module || line >= kLanguageSlots) continue;
        const CString text = LoadText(language.text);
        ::SendMessageW(combo, CB_INSERTSTRING, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(text)));
        m_hLanguageModules[line] = language.module;
        // The line is selected when the stored Select matches: 0 stands for m_hResExe and 1 for
        // m_hResEnglish. If nothing matches, the combo has no selection.
        if (d.Select == language.select) ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(line), 0);
        ++line;
    }

    HWND list = ::GetDlgItem(m_hWnd, IDC_DESIGN_GROUPS);
    // Line i shows the group name of category i, picked by its number as an offset from
    // IDS_GROUP_NAME_0, and keeps that number as item data. Apply reads the numbers back in list
    // order.
    for (int i = 0; i < kCategoryCount; ++i) {
        const int number = theApp.m_Category[i].number;
        const CString name = LoadText(IDS_GROUP_NAME_0 + number);
        // The item data is set at the index the list reports for the inserted line.
        const int at = static_cast<int>(::SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(i),
                                                       reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(name))));
        ::SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), number);
    }
    return TRUE;
}

BOOL COptionSetDesignDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp), code = HIWORD(wp);
    // Each handler runs first, and the base class still receives every command afterwards.
    if (id == IDC_DESIGN_LANGUAGE && code == CBN_SELCHANGE) OnLanguageChange();
    if (code == BN_CLICKED) {
        if (id == IDC_DESIGN_UP) OnMoveUp();
        if (id == IDC_DESIGN_DOWN) OnMoveDown();
        if (id == IDC_DESIGN_RESET) OnResetSettings();
    }
    return COptionPage::OnCommand(wp, lp);
}

void COptionSetDesignDlg::OnLanguageChange() {
    const int line = static_cast<int>(::SendMessageW(::GetDlgItem(m_hWnd, IDC_DESIGN_LANGUAGE), CB_GETCURSEL, 0, 0));
    // CB_GETCURSEL gives -1 when nothing is selected, which returns here.
    if (line < 0 || line >= kLanguageSlots) return;
    const HINSTANCE module = m_hLanguageModules[line];
    if (!module) return;
    // Select is taken from the module, not the line index, because a missing module shifts the
    // lines.
    if (module == theApp.m_hResExe) theApp.m_Design.Select = 0;
    else if (module == theApp.m_hResEnglish) theApp.m_Design.Select = 1;
}

void COptionSetDesignDlg::OnMoveUp() { MoveSelected(-1); }
void COptionSetDesignDlg::OnMoveDown() { MoveSelected(+1); }

void COptionSetDesignDlg::MoveSelected(int step) {
    HWND list = ::GetDlgItem(m_hWnd, IDC_DESIGN_GROUPS);
    const int count = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0));
    const int sel = static_cast<int>(::SendMessageW(list, LB_GETCURSEL, 0, 0));
    // There is nothing to move with fewer than two lines or with no selection.
    if (count < 2 || sel < 0) return;
    const int target = sel + step;
    if (target < 0 || target >= count) return;
    wchar_t text[kGroupTextChars] = {};
    // Text that would not fit the buffer with its terminator leaves the list untouched.
    if (::SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(sel), 0) >= kGroupTextChars) return;
    ::SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(text));
    const LRESULT data = ::SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(sel), 0);
    ::SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(sel), 0);
    // Deleting and then inserting at target moves the line by one. With A B C and A selected,
    // moving down deletes A (leaving B C) and inserts at 1 (giving B A C). The deletion drops the
    // item data, so it is set again, and the selection follows the line so the buttons can be
    // pressed again.
    const int at = static_cast<int>(::SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(target), reinterpret_cast<LPARAM>(text)));
    ::SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), data);
    ::SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

void COptionSetDesignDlg::Apply() {
    DesignSettings& d = theApp.m_Design;
    d.MenuLR = IsDlgButtonChecked(IDC_DESIGN_MENU_LEFT) == BST_CHECKED;
    d.TNTB = IsDlgButtonChecked(IDC_DESIGN_TN_TOP) == BST_CHECKED;
    d.TNPriority = IsDlgButtonChecked(IDC_DESIGN_TN_PRIORITY) == BST_CHECKED;
    d.Login = IsDlgButtonChecked(IDC_DESIGN_LOGIN) == BST_CHECKED;
    HWND list = ::GetDlgItem(m_hWnd, IDC_DESIGN_GROUPS);
    // Category i takes the number of the group now on line i. Moving lines never changes their
    // count, so the list order becomes the category order.
    for (int i = 0; i < kCategoryCount; ++i)
        theApp.m_Category[i].number = static_cast<int>(::SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
}

// Returns the message box's result; OnResetSettings goes on only for IDYES.
int COptionSetDesignDlg::AskReset(const wchar_t* question) {
    return AfxShowMessageBox(m_hWnd, question, theApp.m_szTitle, MB_YESNO);
}

void COptionSetDesignDlg::ShowResetMessage(const wchar_t* text) { AfxShowMessageBox(m_hWnd, text, theApp.m_szTitle, MB_OK); }

// The local time of the reset, passed on to ResetApplicationSettings.
SYSTEMTIME COptionSetDesignDlg::ResetTime() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return now;
}

void COptionSetDesignDlg::OnResetSettings() {
    const SYSTEMTIME now = ResetTime();
    CString question = LoadText(IDS_RESET_QUESTION);
    question += LoadText(IDS_RESET_CALIBRATION);
    if (AskReset(question) != IDYES) return;
    const bool reset = ResetApplicationSettings(theApp, now);
    // Once a reset has succeeded the flag stays true, even if a later one fails.
    // COptionSetDlg::OnOK reads it and skips applying.
    m_bSettingsReset = m_bSettingsReset || reset;
    ShowResetMessage(LoadText(reset ? IDS_RESET_DONE : IDS_RESET_FAILED));
    if (!reset) return;
    // The parent is looked up as a permanent MFC window. If it is not a CDialog, nothing is
    // closed.
    if (auto* host = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd)))) host->EndDialog(IDCANCEL);
}

// ---- two-camera page -----------------------------------------------------------------------

namespace {
// Check boxes of the nine flags of "2CamMode", in the flags' order: Run, Camera, Scale, Save,
// CamSet, Filter, Binary, AI, Measure.
constexpr int kTwoCamBoxes[9] = {IDC_2CAM_RUN,    IDC_2CAM_CAMERA, IDC_2CAM_SCALE, IDC_2CAM_SAVE,   IDC_2CAM_CAMSET,
                                 IDC_2CAM_FILTER, IDC_2CAM_BINARY, IDC_2CAM_AI,    IDC_2CAM_MEASURE};
// Index of the filter box in kTwoCamBoxes and of its flag in m_TwoCamMode.
constexpr int kFilterFlag = 5;
}  // namespace

COptionSet2CamDlg::COptionSet2CamDlg() : COptionPage(IDD_OPTION_2CAM) {}

BOOL COptionSet2CamDlg::OnInitDialog() {
    COptionPage::OnInitDialog();
    for (int i = 0; i < 9; ++i) {
        if (i == kFilterFlag) continue;  // never offered: unchecked and disabled whatever it holds
        CheckDlgButton(kTwoCamBoxes[i], theApp.m_TwoCamMode[i] ? BST_CHECKED : BST_UNCHECKED);
    }
    CheckDlgButton(IDC_2CAM_FILTER, BST_UNCHECKED);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_2CAM_FILTER), FALSE);
    return TRUE;
}

void COptionSet2CamDlg::Apply() {
    // The loop includes the filter box, which stays unchecked and disabled, so the filter flag is
    // always written false.
    for (int i = 0; i < 9; ++i) theApp.m_TwoCamMode[i] = IsDlgButtonChecked(kTwoCamBoxes[i]) == BST_CHECKED;
}
