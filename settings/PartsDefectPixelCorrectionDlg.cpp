/*
 * Switches the camera's defect pixel correction on or off and, where the camera reports level
 * support, sets its strength. InitControls reads the camera's state into m_DefectCorrection and
 * the check box, fills the High, Mid and Low list, and selects the entry for the current level.
 * The list and the edit both end in SetLevelIfInRange, which drops values outside the camera's
 * min..max before setting the level. EntryOfLevel and LevelOfEntry map between levels and entries
 * at 20 % and 60 % of the range.
 */
#include "settings/PartsDefectPixelCorrectionDlg.h"

#include <cwchar>
#include <iterator>

#include "camera/CameraUnit.h"
#include "camera/t2/TavrelU3T2Base.h"
#include "res/ids_settings.h"
#include "settings/PartsTable.h"
#include "platform/WideFormat.h"

namespace {
const int kLevelControls[] = {IDC_PARTS_DEFECT_LIST, IDC_PARTS_DEFECT_EDIT, IDC_PARTS_DEFECT_RANGE};
const wchar_t* const kStrengthTexts[] = {L"High", L"Mid", L"Low"};
}  // namespace

BEGIN_MESSAGE_MAP(CPartsDefectPixelCorrectionDlg, CPartsBaseDlg)
    ON_BN_CLICKED(IDC_PARTS_DEFECT_CHECK, &CPartsDefectPixelCorrectionDlg::OnCheck)
    ON_CBN_SELCHANGE(IDC_PARTS_DEFECT_LIST, &CPartsDefectPixelCorrectionDlg::OnListChange)
    ON_EN_CHANGE(IDC_PARTS_DEFECT_EDIT, &CPartsDefectPixelCorrectionDlg::OnEditChange)
END_MESSAGE_MAP()

CPartsDefectPixelCorrectionDlg::CPartsDefectPixelCorrectionDlg(CWnd* host) : CPartsBaseDlg(IDD, host) {}

BOOL CPartsDefectPixelCorrectionDlg::IsSupported() { return IsPartSupported(kPartDefectPixelCorrection, Camera()); }

// With min 0 and max 100: 20 gives High, 21 and 60 give Mid, and 61 gives Low.
int CPartsDefectPixelCorrectionDlg::EntryOfLevel(unsigned level, unsigned min, unsigned max) {
    const double span = (double)max - (double)min;
    if (level <= min + 0.2 * span) return kHigh;
    if (level <= min + 0.6 * span) return kMid;
    return kLow;
}

// With min 10 and max 110: High gives 30, Mid gives 70 and Low gives 110. Each result falls back
// into its own entry under EntryOfLevel.
unsigned CPartsDefectPixelCorrectionDlg::LevelOfEntry(int entry, unsigned min, unsigned max) {
    const double span = (double)max - (double)min;
    if (entry == kHigh) return (unsigned)(min + span * 20 / 100);
    if (entry == kMid) return (unsigned)(min + span * 60 / 100);
    return max;
}

BOOL CPartsDefectPixelCorrectionDlg::OnInitDialog() {
    CPartsBaseDlg::OnInitDialog();
    InitControls();
    m_bReady = 1;
    return TRUE;
}

bool CPartsDefectPixelCorrectionDlg::HasLevels() const {
    // Returns false when T2() is null, so callers can use it as the guard before calling through
    // T2().
    CTavrelU3T2Base* t2 = T2();
    return t2 && t2->IsDefectCorrectionLevelSupported();
}

void CPartsDefectPixelCorrectionDlg::EnableLevelControls(BOOL enable) {
    EnableItems(kLevelControls, (int)std::size(kLevelControls), enable);
}

void CPartsDefectPixelCorrectionDlg::InitControls() {
    // An unsupported part leaves the controls as the template has them.
    if (!IsSupported()) return;
    CTavrelU3T2Base* t2 = T2();
    CCameraUnit& camera = Camera();
    camera.m_DefectCorrection = t2->GetDefectCorrection();
    CheckDlgButton(IDC_PARTS_DEFECT_CHECK, camera.m_DefectCorrection ? BST_CHECKED : BST_UNCHECKED);
    if (HasLevels()) {
        // The strength controls are usable only while correction is on.
        EnableLevelControls(camera.m_DefectCorrection != 0);
        int level = 0;
        // A failed read shows and selects level 0.
        if (!t2->GetDefectCorrectionLevel(&level)) level = 0;
        ::SetDlgItemInt(m_hWnd, IDC_PARTS_DEFECT_EDIT, (UINT)level, FALSE);
        HWND list = ::GetDlgItem(m_hWnd, IDC_PARTS_DEFECT_LIST);
        for (const wchar_t* text : kStrengthTexts) ::SendMessageW(list, CB_ADDSTRING, 0, (LPARAM)text);
        const unsigned min = (unsigned)t2->GetDefectCorrectionLevelMin();
        const unsigned max = (unsigned)t2->GetDefectCorrectionLevelMax();
        wchar_t range[64];
        dv::FormatWide(range, std::size(range), L"(%d - %d)", (int)min, (int)max);
        ::SetDlgItemTextW(m_hWnd, IDC_PARTS_DEFECT_RANGE, range);
        ::SendMessageW(list, CB_SETCURSEL, EntryOfLevel((unsigned)level, min, max), 0);
    } else {
        for (int id : kLevelControls) ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
    }
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_PARTS_DEFECT_RANGE), SW_HIDE);
    HideAndShrinkBy(IDC_PARTS_DEFECT_EDIT);
}

BOOL CPartsDefectPixelCorrectionDlg::Reload() {
    CheckDlgButton(IDC_PARTS_DEFECT_CHECK, Camera().m_DefectCorrection ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void CPartsDefectPixelCorrectionDlg::OnCheck() {
    if (!m_bReady) return;
    const int on = IsDlgButtonChecked(IDC_PARTS_DEFECT_CHECK) == BST_CHECKED ? 1 : 0;
    // The record follows the box even when T2() is null and nothing is sent.
    Camera().m_DefectCorrection = on;
    CTavrelU3T2Base* t2 = T2();
    if (!t2) return;
    t2->SetDefectCorrection(on);
    if (t2->IsDefectCorrectionLevelSupported()) EnableLevelControls(on);
}

void CPartsDefectPixelCorrectionDlg::SetLevelIfInRange(double level) {
    CTavrelU3T2Base* t2 = T2();
    const double min = (unsigned)t2->GetDefectCorrectionLevelMin();
    const double max = (unsigned)t2->GetDefectCorrectionLevelMax();
    // Out-of-range values are dropped, e.g. 150 with a range of 0..100.
    if (level < min || level > max) return;
    // A fractional value is truncated, so 12.7 sets 12.
    Camera().SetDefectCorrectionLevel((int)(unsigned)level);
}

void CPartsDefectPixelCorrectionDlg::OnListChange() {
    if (!m_bReady || !HasLevels()) return;
    CTavrelU3T2Base* t2 = T2();
    // With no selection CB_GETCURSEL gives -1, which LevelOfEntry treats like Low and maps to max.
    const int entry = (int)::SendDlgItemMessageW(m_hWnd, IDC_PARTS_DEFECT_LIST, CB_GETCURSEL, 0, 0);
    SetLevelIfInRange(LevelOfEntry(entry, (unsigned)t2->GetDefectCorrectionLevelMin(),
                                   (unsigned)t2->GetDefectCorrectionLevelMax()));
}

void CPartsDefectPixelCorrectionDlg::OnEditChange() {
    if (!m_bReady || !HasLevels()) return;
    wchar_t text[64] = {};
    ::GetDlgItemTextW(m_hWnd, IDC_PARTS_DEFECT_EDIT, text, (int)std::size(text));
    wchar_t* end = nullptr;
    const double value = std::wcstod(text, &end);
    // Text with no leading number is ignored; characters after a number are not checked, so "12x"
    // sets 12.
    if (end == text) return;
    SetLevelIfInRange(value);
}
