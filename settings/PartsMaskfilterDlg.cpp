/*
 * Keeps the RAW, shading and in-camera defect correction boxes and the reference buttons in step:
 * the current enable states are read back from the controls as a dv::shading::Enables, the shading
 * rules compute the next states from a click, and Apply writes them back to the controls. The
 * reference buttons only store request codes in the camera record, while the in-camera box and its
 * level go to the T2 head when there is one. The level list shows three entries, mapped to the
 * head's level range by the defect pixel part's functions.
 */
#include "settings/PartsMaskfilterDlg.h"

#include <cwchar>
#include <iterator>

#include "camera/CameraUnit.h"
#include "camera/t2/TavrelU3T2Base.h"
#include "platform/WideFormat.h"
#include "res/ids_settings.h"
#include "settings/PartsDefectPixelCorrectionDlg.h"
#include "settings/PartsTable.h"

namespace {
const int kButtons[] = {IDC_PARTS_MASK_DARK, IDC_PARTS_MASK_BRIGHT, IDC_PARTS_MASK_SAVE, IDC_PARTS_MASK_LOAD};
const int kLevelControls[] = {IDC_PARTS_MASK_LEVEL_LIST, IDC_PARTS_MASK_LEVEL_EDIT, IDC_PARTS_MASK_LEVEL_RANGE};
constexpr int kPartNumber = 19;
// The level list's entries, added in this order; the entry-to-level mapping belongs to the defect
// pixel part.
const wchar_t* const kLevelTexts[] = {L"High", L"Mid", L"Low"};
using Levels = CPartsDefectPixelCorrectionDlg;
}  // namespace

BEGIN_MESSAGE_MAP(CPartsMaskfilterDlg, CPartsBaseDlg)
    ON_BN_CLICKED(IDC_PARTS_MASK_RAW, &CPartsMaskfilterDlg::OnRaw)
    ON_BN_CLICKED(IDC_PARTS_MASK_SHADING, &CPartsMaskfilterDlg::OnShading)
    ON_BN_CLICKED(IDC_PARTS_MASK_DEFECT, &CPartsMaskfilterDlg::OnInCamera)
    ON_BN_CLICKED(IDC_PARTS_MASK_DARK, &CPartsMaskfilterDlg::OnDark)
    ON_BN_CLICKED(IDC_PARTS_MASK_BRIGHT, &CPartsMaskfilterDlg::OnBright)
    ON_BN_CLICKED(IDC_PARTS_MASK_SAVE, &CPartsMaskfilterDlg::OnSave)
    ON_BN_CLICKED(IDC_PARTS_MASK_LOAD, &CPartsMaskfilterDlg::OnLoad)
    ON_CBN_SELCHANGE(IDC_PARTS_MASK_LEVEL_LIST, &CPartsMaskfilterDlg::OnLevelList)
    ON_EN_CHANGE(IDC_PARTS_MASK_LEVEL_EDIT, &CPartsMaskfilterDlg::OnLevelEdit)
END_MESSAGE_MAP()

CPartsMaskfilterDlg::CPartsMaskfilterDlg(CWnd* host) : CPartsBaseDlg(IDD, host) {}

BOOL CPartsMaskfilterDlg::IsSupported() { return IsPartSupported(kPartNumber, Camera()); }

bool CPartsMaskfilterDlg::InCameraSupported() const {
    CTavrelU3T2Base* t2 = T2();
    return t2 && t2->IsDefectCorrectionSupported();
}

bool CPartsMaskfilterDlg::LevelsAdjustable() const {
    CTavrelU3T2Base* t2 = T2();
    return t2 && t2->IsDefectCorrectionLevelSupported();
}

bool CPartsMaskfilterDlg::IsChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED; }

dv::shading::Enables CPartsMaskfilterDlg::CurrentEnables() const {
    // A control counts as on when its window is enabled; the list stands for all three level
    // controls.
    auto enabled = [this](int id) { return ::IsWindowEnabled(::GetDlgItem(m_hWnd, id)) != FALSE; };
    return {enabled(IDC_PARTS_MASK_SHADING), enabled(IDC_PARTS_MASK_DARK), enabled(IDC_PARTS_MASK_DEFECT),
            enabled(IDC_PARTS_MASK_LEVEL_LIST)};
}

void CPartsMaskfilterDlg::Apply(const dv::shading::Enables& e) {
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PARTS_MASK_SHADING), e.shadingBox);
    // The buttons flag covers all four reference buttons; the levels flag covers the list, the
    // edit and the range label.
    EnableItems(kButtons, (int)std::size(kButtons), e.buttons);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PARTS_MASK_DEFECT), e.inCameraBox);
    EnableItems(kLevelControls, (int)std::size(kLevelControls), e.levels);
}

BOOL CPartsMaskfilterDlg::OnInitDialog() {
    CPartsBaseDlg::OnInitDialog();
    CheckDlgButton(IDC_PARTS_MASK_RAW, Camera().m_RawImage ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_PARTS_MASK_SHADING, Camera().m_ShadingCorrection ? BST_CHECKED : BST_UNCHECKED);
    ArrangeControls();
    m_bReady = 1;
    return TRUE;
}

void CPartsMaskfilterDlg::FillLevelControls() {
    CTavrelU3T2Base* t2 = T2();
    int level = 0;
    // A failed read shows level 0.
    if (!t2->GetDefectCorrectionLevel(&level)) level = 0;
    ::SetDlgItemInt(m_hWnd, IDC_PARTS_MASK_LEVEL_EDIT, (UINT)level, FALSE);
    HWND list = ::GetDlgItem(m_hWnd, IDC_PARTS_MASK_LEVEL_LIST);
    for (const wchar_t* text : kLevelTexts) ::SendMessageW(list, CB_ADDSTRING, 0, (LPARAM)text);
    const unsigned min = (unsigned)t2->GetDefectCorrectionLevelMin();
    const unsigned max = (unsigned)t2->GetDefectCorrectionLevelMax();
    wchar_t range[64];
    dv::FormatWide(range, std::size(range), L"(%d - %d)", (int)min, (int)max);
    ::SetDlgItemTextW(m_hWnd, IDC_PARTS_MASK_LEVEL_RANGE, range);
    ::SendMessageW(list, CB_SETCURSEL, Levels::EntryOfLevel((unsigned)level, min, max), 0);
}

void CPartsMaskfilterDlg::ArrangeControls() {
    // Nothing is arranged for a camera without the part, so the controls stay as the template made
    // them.
    if (!IsSupported()) return;
    CCameraUnit& camera = Camera();
    bool levelsEnabled = false;
    if (InCameraSupported()) {
        // The record takes the head's current defect correction, so the camera's state replaces
        // the stored one.
        camera.m_DefectCorrection = T2()->GetDefectCorrection();
        CheckDlgButton(IDC_PARTS_MASK_DEFECT, camera.m_DefectCorrection ? BST_CHECKED : BST_UNCHECKED);
        if (LevelsAdjustable()) {
            // The level controls start enabled only while defect correction is on.
            levelsEnabled = camera.m_DefectCorrection != 0;
            FillLevelControls();
        } else {
            for (int id : kLevelControls) ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
        }
    } else {
        for (int id : kLevelControls) ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
        HideAndShrinkBy(IDC_PARTS_MASK_DEFECT);
    }
    Apply(dv::shading::Arranged(camera.m_RawImage == 1, camera.m_ShadingCorrection == 1, levelsEnabled));
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_PARTS_MASK_LEVEL_RANGE), SW_HIDE);
    HideAndShrinkBy(IDC_PARTS_MASK_LEVEL_EDIT);
}

BOOL CPartsMaskfilterDlg::Reload() {
    CCameraUnit& camera = Camera();
    CheckDlgButton(IDC_PARTS_MASK_RAW, camera.m_RawImage ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_PARTS_MASK_SHADING, camera.m_ShadingCorrection ? BST_CHECKED : BST_UNCHECKED);
    if (InCameraSupported())
        CheckDlgButton(IDC_PARTS_MASK_DEFECT, camera.m_DefectCorrection ? BST_CHECKED : BST_UNCHECKED);
    // Only disabling is done here; enabled states stay as they were. RAW on disables shading, and
    // RAW or shading on disables the defect box and the reference buttons.
    if (camera.m_RawImage == 1) ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PARTS_MASK_SHADING), FALSE);
    if (camera.m_RawImage == 1 || camera.m_ShadingCorrection == 1) {
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PARTS_MASK_DEFECT), FALSE);
        EnableItems(kButtons, (int)std::size(kButtons), FALSE);
    }
    return TRUE;
}

void CPartsMaskfilterDlg::SetDefault() {
    // The default is RAW off, applied through the same path as a click.
    CheckDlgButton(IDC_PARTS_MASK_RAW, BST_UNCHECKED);
    OnRaw();
}

void CPartsMaskfilterDlg::OnShading() {
    const bool on = IsChecked(IDC_PARTS_MASK_SHADING);
    Camera().m_ShadingCorrection = on ? 1 : 0;
    Apply(dv::shading::AfterShadingClick(CurrentEnables(), on, IsChecked(IDC_PARTS_MASK_DEFECT)));
}

void CPartsMaskfilterDlg::OnRaw() {
    const bool on = IsChecked(IDC_PARTS_MASK_RAW);
    // RAW on forces shading off in both the box and the record before the new enable states are
    // computed; the record's RAW flag is written only after Apply.
    if (on) {
        CheckDlgButton(IDC_PARTS_MASK_SHADING, BST_UNCHECKED);
        Camera().m_ShadingCorrection = 0;
    }
    Apply(dv::shading::AfterRawClick(CurrentEnables(), on, InCameraSupported(), IsChecked(IDC_PARTS_MASK_DEFECT)));
    Camera().m_RawImage = on ? 1 : 0;
}

void CPartsMaskfilterDlg::OnInCamera() {
    const int on = IsChecked(IDC_PARTS_MASK_DEFECT) ? 1 : 0;
    // The record follows the box even without a T2 head; the head and the level controls change
    // only when there is one.
    Camera().m_DefectCorrection = on;
    CTavrelU3T2Base* t2 = T2();
    if (!t2) return;
    t2->SetDefectCorrection(on);
    if (t2->IsDefectCorrectionLevelSupported()) EnableItems(kLevelControls, (int)std::size(kLevelControls), on);
}

void CPartsMaskfilterDlg::Request(dv::shading::Request request) {
    CCameraUnit& camera = Camera();
    const dv::shading::RequestRecord after =
        dv::shading::AfterRequest({camera.m_ShadingRequest, camera.m_ShadingRegistered}, request);
    camera.m_ShadingRequest = after.request;
    camera.m_ShadingRegistered = after.registered;
}

void CPartsMaskfilterDlg::SetLevelIfInRange(double level) {
    CTavrelU3T2Base* t2 = T2();
    // The bounds pass through unsigned before becoming double, so a negative level is always
    // dropped; a level outside them is ignored, for example 150 with a range of 0..100 sets
    // nothing.
    const double min = (unsigned)t2->GetDefectCorrectionLevelMin();
    const double max = (unsigned)t2->GetDefectCorrectionLevelMax();
    if (level < min || level > max) return;
    Camera().SetDefectCorrectionLevel((int)(unsigned)level);
}

void CPartsMaskfilterDlg::OnLevelList() {
    // m_bReady keeps change notifications raised during setup, such as the one from SetDlgItemInt
    // in FillLevelControls, from writing a level.
    if (!m_bReady || !LevelsAdjustable()) return;
    CTavrelU3T2Base* t2 = T2();
    const int entry = (int)::SendDlgItemMessageW(m_hWnd, IDC_PARTS_MASK_LEVEL_LIST, CB_GETCURSEL, 0, 0);
    SetLevelIfInRange(Levels::LevelOfEntry(entry, (unsigned)t2->GetDefectCorrectionLevelMin(),
                                           (unsigned)t2->GetDefectCorrectionLevelMax()));
}

void CPartsMaskfilterDlg::OnLevelEdit() {
    if (!m_bReady || !LevelsAdjustable()) return;
    wchar_t text[64] = {};
    ::GetDlgItemTextW(m_hWnd, IDC_PARTS_MASK_LEVEL_EDIT, text, (int)std::size(text));
    wchar_t* end = nullptr;
    const double value = std::wcstod(text, &end);
    // Text without a leading number is ignored; "12abc" gives 12, and a fraction such as 12.7 is
    // cut to 12 when the level is set.
    if (end == text) return;
    SetLevelIfInRange(value);
}
