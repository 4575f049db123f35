/*
 * The exposure slider row variant that applies its value only when the Set button is clicked.
 * EnableControls switches the label, slider, edit, spin and button together. UpdateExposureText
 * turns the edit's signed value into the time text. OnSet reads the edit as an unsigned number
 * and, if the read succeeds, stores it and sends it to the camera.
 */
#include "settings/PartsExposureSetDlg.h"

#include <iterator>

#include "camera/CameraUnit.h"
#include "res/ids_settings.h"
#include "settings/PartsTable.h"

namespace {
const int kInputs[] = {IDC_PARTS_EXPOSURE_LABEL, IDC_PARTS_EXPOSURE_SLIDER, IDC_PARTS_EXPOSURE_EDIT,
                       IDC_PARTS_EXPOSURE_SPIN, IDC_PARTS_EXPOSURE_SET_BTN};
}  // namespace

BEGIN_MESSAGE_MAP(CPartsExposureSetDlg, CPartsExposureDlg)
    ON_BN_CLICKED(IDC_PARTS_EXPOSURE_SET_BTN, &CPartsExposureSetDlg::OnSet)
END_MESSAGE_MAP()

CPartsExposureSetDlg::CPartsExposureSetDlg(CWnd* host) : CPartsExposureDlg(IDD, host, false) {}

BOOL CPartsExposureSetDlg::IsSupported() { return IsPartSupported(kPartExposureSet, Camera()); }

void CPartsExposureSetDlg::EnableControls(BOOL enable) { EnableItems(kInputs, (int)std::size(kInputs), enable); }

void CPartsExposureSetDlg::UpdateExposureText() {
    BOOL ok = FALSE;
    const int value = (int)::GetDlgItemInt(m_hWnd, IDC_PARTS_EXPOSURE_EDIT, &ok, TRUE);
    // An edit that cannot be read as a number shows the time text for 0.
    SetTimeText(ok ? value : 0, L"  ");
}

void CPartsExposureSetDlg::OnSet() {
    if (!m_bReady) return;
    BOOL ok = FALSE;
    const UINT value = ::GetDlgItemInt(m_hWnd, IDC_PARTS_EXPOSURE_EDIT, &ok, FALSE);
    // A failed read leaves both the record and the camera untouched.
    if (!ok) return;
    CCameraUnit& camera = Camera();
    camera.m_Exposure = (int)value;
    camera.SetExposure((int)value);
}
