/*
 * Implements the option pages and their shared helpers. COptionPage wraps up-down controls so that
 * each spin keeps a clamped 16-bit position within the range set by InitSpin. The pages pair each
 * spin with an edit: typing fires EN_CHANGE, which moves the spin, and clicking the spin fires
 * WM_VSCROLL, which rewrites the edit. Intervals are kept in milliseconds in the settings, in
 * tenths of a second on the spin and in seconds in the edit, converted by TenthsFromSecondsText
 * and FormatTenthsAsSeconds. Each page reads theApp in OnInitDialog and reads its controls back,
 * mostly from the spins, in Apply.
 */
#include "app/OptionSetPages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>

#include "WideFormat.h"
#include "app/MeasureApp.h"
#include "res/resource.h"
#include "mfc/MessageBoxFace.h"

namespace {
constexpr int kActionLines = 7;  // slide-show mouse actions: strings 3119..3125
constexpr int kTextChars = 64;

// Reads the edit as a signed integer. Text that is not a number, including an empty edit, gives 0,
// which SetSpinPos then cuts to the spin's lower bound.
int EditNumber(const CWnd& page, int id) {
    return static_cast<int>(page.GetDlgItemInt(id, nullptr, TRUE));
}
}  // namespace

// ---- shared --------------------------------------------------------------------------------

int TenthsFromSecondsText(const wchar_t* text) {
    // wcstod reads the leading number and gives 0 when there is none.
    const float seconds = static_cast<float>(std::wcstod(text, nullptr));
    const float ms = seconds * 1000.0f;
    // Seconds become milliseconds in float, truncated toward zero, and then whole tenths by
    // integer division. "2.5" gives 2500 and 25, "1.25" gives 1250 and 12, and "-0.5" gives -5,
    // which the spin then clamps.
    return static_cast<int>(ms) / 100;
}

void FormatTenthsAsSeconds(int tenths, wchar_t* out, size_t cap) {
    // 25 tenths give 2500 / 1000 = 2.5 and the text "2.5".
    const float seconds = static_cast<float>(tenths * 100) / 1000.0f;
    dv::FormatWide(out, cap, L"%.1f", static_cast<double>(seconds));
}

// UDM_SETRANGE packs the upper bound in the low word and the lower bound in the high word, so both
// must fit 16 bits. The starting position goes through SetSpinPos, so it is clamped to the new
// range.
void COptionPage::InitSpin(int spinId, int editId, int lower, int upper, int pos) {
    HWND spin = ::GetDlgItem(m_hWnd, spinId);
    ::SendMessageW(spin, UDM_SETRANGE, 0, MAKELPARAM(upper, lower));
    ::SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(::GetDlgItem(m_hWnd, editId)), 0);
    SetSpinPos(spinId, pos);
}

int COptionPage::SpinPos(int spinId) const {
    // UDM_GETPOS returns the position in the low word. Casting it to short keeps negative
    // positions negative.
    return static_cast<short>(LOWORD(::SendMessageW(::GetDlgItem(m_hWnd, spinId), UDM_GETPOS, 0, 0)));
}

// A position outside the spin's range is cut to it (a typed 5000 on a 1..1000 spin gives 1000).
void COptionPage::SetSpinPos(int spinId, int pos) {
    HWND spin = ::GetDlgItem(m_hWnd, spinId);
    int lower = 0, upper = 0;
    ::SendMessageW(spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
    // The bounds are ordered first because std::clamp requires the lower bound not to exceed the
    // upper one.
    if (lower > upper) std::swap(lower, upper);
    ::SendMessageW(spin, UDM_SETPOS, 0, MAKELPARAM(static_cast<short>(std::clamp(pos, lower, upper)), 0));
}

bool COptionPage::IsControl(CScrollBar* bar, int id) const {
    // Compares window handles, so a scroll message is matched to its spin.
    return bar && bar->m_hWnd == ::GetDlgItem(m_hWnd, id);
}

// ---- thumbnail page ------------------------------------------------------------------------

COptionSetThumbnaiDlg::COptionSetThumbnaiDlg() : COptionPage(IDD_OPTION_THUMB) {}

BOOL COptionSetThumbnaiDlg::OnInitDialog() {
    COptionPage::OnInitDialog();
    const ThumbNailSettings& t = theApp.m_ThumbNail;
    // The thumbnail interval runs 1..10000 and the folder interval 100..10000 on the spins, and
    // each edit shows the stored value as an integer.
    InitSpin(IDC_THUMB_TIME_SPIN, IDC_THUMB_TIME_EDIT, 1, 10000, t.TNTime);
    SetDlgItemInt(IDC_THUMB_TIME_EDIT, static_cast<UINT>(t.TNTime), TRUE);
    InitSpin(IDC_THUMB_FOLDER_SPIN, IDC_THUMB_FOLDER_EDIT, 100, 10000, t.FolderTime);
    SetDlgItemInt(IDC_THUMB_FOLDER_EDIT, static_cast<UINT>(t.FolderTime), TRUE);
    CheckDlgButton(IDC_THUMB_SHOW, t.TNShow ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_THUMB_FOLDER_CHECK, t.FolderCheck ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

BOOL COptionSetThumbnaiDlg::OnCommand(WPARAM wp, LPARAM lp) {
    if (HIWORD(wp) == EN_CHANGE) {
        // Each edit change moves its spin, clamped to the spin's range. A typed 0 in the folder
        // edit leaves the spin at 100.
        if (LOWORD(wp) == IDC_THUMB_TIME_EDIT) SetSpinPos(IDC_THUMB_TIME_SPIN, EditNumber(*this, IDC_THUMB_TIME_EDIT));
        if (LOWORD(wp) == IDC_THUMB_FOLDER_EDIT)
            SetSpinPos(IDC_THUMB_FOLDER_SPIN, EditNumber(*this, IDC_THUMB_FOLDER_EDIT));
    }
    return COptionPage::OnCommand(wp, lp);
}

void COptionSetThumbnaiDlg::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    // A spin click rewrites its edit with the new position.
    if (IsControl(bar, IDC_THUMB_TIME_SPIN)) SetDlgItemInt(IDC_THUMB_TIME_EDIT, SpinPos(IDC_THUMB_TIME_SPIN), TRUE);
    if (IsControl(bar, IDC_THUMB_FOLDER_SPIN))
        SetDlgItemInt(IDC_THUMB_FOLDER_EDIT, SpinPos(IDC_THUMB_FOLDER_SPIN), TRUE);
    COptionPage::OnVScroll(code, pos, bar);
}

void COptionSetThumbnaiDlg::Apply() {
    ThumbNailSettings& t = theApp.m_ThumbNail;
    // Apply reads the spins rather than the edits, so the stored values lie within the spin ranges
    // and fit unsigned short.
    t.TNTime = static_cast<unsigned short>(SpinPos(IDC_THUMB_TIME_SPIN));
    t.FolderTime = static_cast<unsigned short>(SpinPos(IDC_THUMB_FOLDER_SPIN));
    t.TNShow = IsDlgButtonChecked(IDC_THUMB_SHOW) == BST_CHECKED;
    t.FolderCheck = IsDlgButtonChecked(IDC_THUMB_FOLDER_CHECK) == BST_CHECKED;
}

// ---- slide-show page -----------------------------------------------------------------------

namespace {
constexpr int kClickCombos[] = {IDC_SSHOW_CLICK0, IDC_SSHOW_CLICK1, IDC_SSHOW_CLICK2, IDC_SSHOW_CLICK3};
// i must be 0..3, matching kClickCombos; each index selects one of the four click settings.
int* ClickSetting(SlideShowSettings& s, int i) {
    int* clicks[] = {&s.Click0, &s.Click1, &s.Click2, &s.Click3};
    return clicks[i];
}
}  // namespace

COptionSetSShowDlg::COptionSetSShowDlg() : COptionPage(IDD_OPTION_SSHOW) {}

BOOL COptionSetSShowDlg::OnInitDialog() {
    COptionPage::OnInitDialog();
    SlideShowSettings& s = theApp.m_Show;
    // Timer is in milliseconds. A value of 2500 puts the spin at 25 and the edit at "2.5".
    InitSpin(IDC_SSHOW_TIMER_SPIN, IDC_SSHOW_TIMER_EDIT, 0, 10000, s.Timer / 100);
    wchar_t text[kTextChars];
    dv::FormatWide(text, L"%.1f", static_cast<double>(static_cast<float>(s.Timer) / 1000.0f));
    SetDlgItemText(IDC_SSHOW_TIMER_EDIT, text);
    InitSpin(IDC_SSHOW_SKIP_SPIN, IDC_SSHOW_SKIP_EDIT, 1, 1000, s.Skip);
    SetDlgItemInt(IDC_SSHOW_SKIP_EDIT, static_cast<UINT>(s.Skip), TRUE);
    CheckDlgButton(IDC_SSHOW_MEASURE, s.Measure ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_SSHOW_CONTROLLER, s.Controller ? BST_CHECKED : BST_UNCHECKED);
    // Each of the four combos receives the seven action strings in order, so a line index equals
    // the stored action number.
    for (int i = 0; i < 4; ++i) {
        HWND combo = ::GetDlgItem(m_hWnd, kClickCombos[i]);
        for (int line = 0; line < kActionLines; ++line) {
            CString action;
            action.LoadString(IDS_SSHOW_ACTION_0 + line);
            ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(action)));
        }
        ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(*ClickSetting(s, i)), 0);
    }
    return TRUE;
}

BOOL COptionSetSShowDlg::OnCommand(WPARAM wp, LPARAM lp) {
    if (HIWORD(wp) == EN_CHANGE) {
        if (LOWORD(wp) == IDC_SSHOW_TIMER_EDIT) {
            wchar_t text[kTextChars] = {};
            GetDlgItemText(IDC_SSHOW_TIMER_EDIT, text, kTextChars);
            // The edit's seconds become tenths for the spin, so typing "3" sets position 30.
            SetSpinPos(IDC_SSHOW_TIMER_SPIN, TenthsFromSecondsText(text));
        }
        if (LOWORD(wp) == IDC_SSHOW_SKIP_EDIT) SetSpinPos(IDC_SSHOW_SKIP_SPIN, EditNumber(*this, IDC_SSHOW_SKIP_EDIT));
    }
    return COptionPage::OnCommand(wp, lp);
}

void COptionSetSShowDlg::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    if (IsControl(bar, IDC_SSHOW_TIMER_SPIN)) {
        wchar_t text[kTextChars];
        FormatTenthsAsSeconds(SpinPos(IDC_SSHOW_TIMER_SPIN), text, kTextChars);
        SetDlgItemText(IDC_SSHOW_TIMER_EDIT, text);
    }
    if (IsControl(bar, IDC_SSHOW_SKIP_SPIN)) SetDlgItemInt(IDC_SSHOW_SKIP_EDIT, SpinPos(IDC_SSHOW_SKIP_SPIN), TRUE);
    COptionPage::OnVScroll(code, pos, bar);
}

void COptionSetSShowDlg::Apply() {
    SlideShowSettings& s = theApp.m_Show;
    // Tenths go back to milliseconds: position 25 stores 2500, and a typed 1.25 is stored as 1200.
    s.Timer = SpinPos(IDC_SSHOW_TIMER_SPIN) * 100;
    s.Skip = SpinPos(IDC_SSHOW_SKIP_SPIN);
    s.Measure = IsDlgButtonChecked(IDC_SSHOW_MEASURE) == BST_CHECKED;
    s.Controller = IsDlgButtonChecked(IDC_SSHOW_CONTROLLER) == BST_CHECKED;
    for (int i = 0; i < 4; ++i)
        *ClickSetting(s, i) = static_cast<int>(::SendMessageW(::GetDlgItem(m_hWnd, kClickCombos[i]), CB_GETCURSEL, 0, 0));
}

// ---- file-save page ------------------------------------------------------------------------

namespace {
// The 1-based type numbers used below follow this line order, so line + 1 is 3 for TIFF and 4 for
// PNG.
const wchar_t* const kFileTypes[] = {L"BMP", L"JPEG", L"TIFF", L"PNG"};
constexpr int kFileTypeTiff = 3, kFileTypePng = 4;
}  // namespace

COptionSetSaveDlg::COptionSetSaveDlg() : COptionPage(IDD_OPTION_SAVE) {}

BOOL COptionSetSaveDlg::OnInitDialog() {
    COptionPage::OnInitDialog();
    const SaveSettingsBlock& s = theApp.m_Save;
    CheckDlgButton(IDC_SAVE_AUTO, s.Auto ? BST_CHECKED : BST_UNCHECKED);
    if (!s.Auto) {  // the base-name edit stays usable
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SAVE_BY_TIME), FALSE);
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SAVE_BY_NUMBER), FALSE);
    }
    // Only modes 0 and 1 check a radio. Any other value leaves both unchecked, and Apply then
    // keeps AutoMode unchanged.
    if (s.AutoMode == 0) CheckDlgButton(IDC_SAVE_BY_TIME, BST_CHECKED);
    if (s.AutoMode == 1) CheckDlgButton(IDC_SAVE_BY_NUMBER, BST_CHECKED);
    ::SendMessageW(::GetDlgItem(m_hWnd, IDC_SAVE_BASE), EM_SETLIMITTEXT, kPathChars - 1, 0);
    SetDlgItemText(IDC_SAVE_BASE, s.Base);

    CheckDlgButton(IDC_SAVE_MEASURE, s.Measure ? BST_CHECKED : BST_UNCHECKED);
    if (!s.Measure) {
        for (int id : {IDC_SAVE_MEASURE_DRAW, IDC_SAVE_MEASURE_EMBED, IDC_SAVE_MEASURE_APART})
            ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
    }
    const int modes[] = {IDC_SAVE_MEASURE_DRAW, IDC_SAVE_MEASURE_EMBED, IDC_SAVE_MEASURE_APART};
    // A MeasureMode outside 0..2 checks nothing, and Apply then keeps it unchanged.
    if (s.MeasureMode >= 0 && s.MeasureMode <= 2) CheckDlgButton(modes[s.MeasureMode], BST_CHECKED);

    HWND types = ::GetDlgItem(m_hWnd, IDC_SAVE_FILE_TYPE);
    for (const wchar_t* type : kFileTypes) ::SendMessageW(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(type));
    ::SendMessageW(types, CB_SETCURSEL, static_cast<WPARAM>(s.FilterIndex - 1), 0);

    HWND slider = ::GetDlgItem(m_hWnd, IDC_SAVE_JPEG_SLIDER);
    ::SendMessageW(slider, TBM_SETRANGE, TRUE, MAKELPARAM(1, 100));
    ::SendMessageW(slider, TBM_SETTICFREQ, 10, 0);
    ::SendMessageW(slider, TBM_SETPOS, TRUE, s.JpegRate);
    SetDlgItemInt(IDC_SAVE_JPEG_EDIT, static_cast<UINT>(s.JpegRate), TRUE);

    CheckDlgButton(IDC_SAVE_AUTO_SAVE, theApp.m_bAutoSaveRunning.load() ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_SAVE_REDRAW, theApp.m_AutoSave.ReDraw ? BST_CHECKED : BST_UNCHECKED);
    // The interval-save timer uses the same millisecond-to-tenths split as the slide-show timer.
    InitSpin(IDC_SAVE_TIMER_SPIN, IDC_SAVE_TIMER_EDIT, 0, 10000, theApp.m_AutoSave.Timer / 100);
    wchar_t text[kTextChars];
    dv::FormatWide(text, L"%.1f", static_cast<double>(static_cast<float>(theApp.m_AutoSave.Timer) / 1000.0f));
    SetDlgItemText(IDC_SAVE_TIMER_EDIT, text);
    return TRUE;
}

void COptionSetSaveDlg::EnableNaming() {
    const BOOL on = IsDlgButtonChecked(IDC_SAVE_AUTO) == BST_CHECKED;
    // Unchecking Auto disables the base-name edit as well as the two radios.
    for (int id : {IDC_SAVE_BY_TIME, IDC_SAVE_BY_NUMBER, IDC_SAVE_BASE}) ::EnableWindow(::GetDlgItem(m_hWnd, id), on);
}

void COptionSetSaveDlg::EnableMeasureModes() {
    const BOOL on = IsDlgButtonChecked(IDC_SAVE_MEASURE) == BST_CHECKED;
    for (int id : {IDC_SAVE_MEASURE_DRAW, IDC_SAVE_MEASURE_EMBED, IDC_SAVE_MEASURE_APART})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), on);
}

BOOL COptionSetSaveDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp), code = HIWORD(wp);
    if (code == BN_CLICKED && id == IDC_SAVE_AUTO) EnableNaming();
    if (code == BN_CLICKED && id == IDC_SAVE_MEASURE) EnableMeasureModes();
    if (code == EN_CHANGE && id == IDC_SAVE_TIMER_EDIT) {
        wchar_t text[kTextChars] = {};
        GetDlgItemText(IDC_SAVE_TIMER_EDIT, text, kTextChars);
        SetSpinPos(IDC_SAVE_TIMER_SPIN, TenthsFromSecondsText(text));
    }
    if (code == EN_CHANGE && id == IDC_SAVE_JPEG_EDIT) {
        ::SendMessageW(::GetDlgItem(m_hWnd, IDC_SAVE_JPEG_SLIDER), TBM_SETPOS, TRUE,
                       EditNumber(*this, IDC_SAVE_JPEG_EDIT));
    }
    return COptionPage::OnCommand(wp, lp);
}

void COptionSetSaveDlg::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    if (IsControl(bar, IDC_SAVE_TIMER_SPIN)) {
        wchar_t text[kTextChars];
        FormatTenthsAsSeconds(SpinPos(IDC_SAVE_TIMER_SPIN), text, kTextChars);
        SetDlgItemText(IDC_SAVE_TIMER_EDIT, text);
    }
    COptionPage::OnVScroll(code, pos, bar);
}

void COptionSetSaveDlg::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    if (IsControl(bar, IDC_SAVE_JPEG_SLIDER)) {
        // The slider's position is read directly, because the pos argument carries a value only
        // for thumb-drag codes.
        const int value = static_cast<int>(::SendMessageW(bar->m_hWnd, TBM_GETPOS, 0, 0));
        SetDlgItemInt(IDC_SAVE_JPEG_EDIT, static_cast<UINT>(value), TRUE);
    }
    COptionPage::OnHScroll(code, pos, bar);
}

bool COptionSetSaveDlg::IsPlainFileName(const wchar_t* text) {
    return std::wcspbrk(text, L"\\/:*?\"<>|") == nullptr;
}

bool COptionSetSaveDlg::Validate() {
    wchar_t base[kPathChars] = {};
    GetDlgItemText(IDC_SAVE_BASE, base, kPathChars);
    if (IsPlainFileName(base)) return true;
    CString text;
    text.LoadString(IDS_SAVE_BASE_INVALID);
    AfxShowMessageBox(m_hWnd, text, theApp.m_szTitle, MB_OK | MB_ICONWARNING);
    return false;
}

void COptionSetSaveDlg::Apply() {
    SaveSettingsBlock& s = theApp.m_Save;
    s.Auto = IsDlgButtonChecked(IDC_SAVE_AUTO) == BST_CHECKED;
    // By-number wins if both radios were checked; with neither checked, AutoMode keeps its value.
    if (IsDlgButtonChecked(IDC_SAVE_BY_NUMBER) == BST_CHECKED) s.AutoMode = 1;
    else if (IsDlgButtonChecked(IDC_SAVE_BY_TIME) == BST_CHECKED) s.AutoMode = 0;
    GetDlgItemText(IDC_SAVE_BASE, s.Base, kPathChars);

    s.Measure = IsDlgButtonChecked(IDC_SAVE_MEASURE) == BST_CHECKED;
    const int modes[] = {IDC_SAVE_MEASURE_DRAW, IDC_SAVE_MEASURE_EMBED, IDC_SAVE_MEASURE_APART};
    // The last checked mode wins; with none checked, MeasureMode keeps its value.
    for (int m = 0; m < 3; ++m)
        if (IsDlgButtonChecked(modes[m]) == BST_CHECKED) s.MeasureMode = m;

    const int line = static_cast<int>(::SendMessageW(::GetDlgItem(m_hWnd, IDC_SAVE_FILE_TYPE), CB_GETCURSEL, 0, 0));
    // CB_GETCURSEL gives -1 when no line is selected, which leaves FileType alone.
    if (line >= 0) {
        s.FileType[0] = line + 1;
        // FileType[1] changes only for TIFF or PNG; picking BMP or JPEG keeps its previous value.
        if (line + 1 == kFileTypeTiff || line + 1 == kFileTypePng) s.FileType[1] = line + 1;
    }
    // The quality the page shows: the edit kept to the slider's range.
    s.JpegRate = std::clamp(EditNumber(*this, IDC_SAVE_JPEG_EDIT), 1, 100);

    // The atomic flag is written as 1 or 0 from the box.
    theApp.m_bAutoSaveRunning = IsDlgButtonChecked(IDC_SAVE_AUTO_SAVE) == BST_CHECKED ? 1 : 0;
    theApp.m_AutoSave.ReDraw = IsDlgButtonChecked(IDC_SAVE_REDRAW) == BST_CHECKED;
    // Tenths go back to milliseconds, as on the slide-show page: position 25 stores 2500.
    theApp.m_AutoSave.Timer = SpinPos(IDC_SAVE_TIMER_SPIN) * 100;
}
