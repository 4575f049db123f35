#include "measure/ImageSetDlgS.h"

#include <commctrl.h>

#include <algorithm>

#include "app/MeasureApp.h"
#include "measure/PopupPlacement.h"
#include "res/ids_panel_popups.h"

namespace {

constexpr int kGainTick = 16;
constexpr int kShutterTick = 128;
constexpr int kAutoExposureTime = 1;
constexpr int kAutoGain = 2;
constexpr int kColourGainMax = 255;

// A row whose camera gives no range (no camera, a T2 type without its adapter, the converter
// types: minimum and maximum both 0) holds no value to set: held to it, the record's gain,
// exposure and colour gains would all become 0 and be saved.
bool RangeIsEmpty(int minimum, int maximum) { return maximum <= minimum; }

bool SpinRangeIsEmpty(const CWnd& dlg, int spinId) {
    int lower = 0, upper = 0;
    ::SendMessageW(::GetDlgItem(dlg.m_hWnd, spinId), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower),
                   reinterpret_cast<LPARAM>(&upper));
    return RangeIsEmpty(std::min(lower, upper), std::max(lower, upper));
}

}  // namespace

// The gain and shutter rows: the camera setting each holds and the camera call that applies it.
const CImageSetDlgS::CameraRow CImageSetDlgS::kRows[2] = {
    {IDC_GAINSET_GAIN_SLIDER, IDC_GAINSET_GAIN, IDC_GAINSET_GAIN_SPIN, &CCameraUnit::m_GlobalGain, &CCameraUnit::SetGain,
     true},
    {IDC_GAINSET_SHUTTER_SLIDER, IDC_GAINSET_SHUTTER, IDC_GAINSET_SHUTTER_SPIN, &CCameraUnit::m_Exposure,
     &CCameraUnit::SetExposure, false},
};

const CImageSetDlgS::CameraRow* CImageSetDlgS::RowOf(int id, int CameraRow::*control) {
    for (const CameraRow& r : kRows)
        if (r.*control == id) return &r;
    return nullptr;
}

GainRowsEnabled GainRowsFor(int autoIris, bool sensorControls) {
    if (!sensorControls) return {false, false};
    return {autoIris != kAutoGain, autoIris != kAutoExposureTime};
}

int ColourGainOf(int gain) { return std::clamp(gain, 0, kColourGainMax); }

CImageSetDlgS::CImageSetDlgS(CWnd* parent) : CToolPopupDlg(IDD, parent, 0) {}

CImageSetDlgS::~CImageSetDlgS() { Unregister(); }

BOOL CImageSetDlgS::OnInitDialog() {
    CToolPopupDlg::OnInitDialog();  // placed at the cursor, timer 1224 started
    m_nCamera = theApp.m_nCurCamera == 1 ? 1 : 0;
    CCameraUnit& camera = theApp.m_Camera[m_nCamera];
    // The edits' change handling runs while the rows are filled: the camera takes both values.
    InitSliderSpinPair(*this, IDC_GAINSET_GAIN_SLIDER, IDC_GAINSET_GAIN, IDC_GAINSET_GAIN_SPIN, camera.GetGainMin(),
                       camera.GetGainMax(), camera.m_GlobalGain, kGainTick);
    InitSliderSpinPair(*this, IDC_GAINSET_SHUTTER_SLIDER, IDC_GAINSET_SHUTTER, IDC_GAINSET_SHUTTER_SPIN,
                       camera.GetExposureMin(), camera.GetExposureMax(), camera.m_Exposure, kShutterTick);
    const GainRowsEnabled rows = GainRowsFor(camera.m_AutoIris, camera.HasSensorControls() != 0);
    EnableRow(IDC_GAINSET_GAIN_SLIDER, IDC_GAINSET_GAIN, IDC_GAINSET_GAIN_SPIN,
              rows.gain && !RangeIsEmpty(camera.GetGainMin(), camera.GetGainMax()));
    EnableRow(IDC_GAINSET_SHUTTER_SLIDER, IDC_GAINSET_SHUTTER, IDC_GAINSET_SHUTTER_SPIN,
              rows.shutter && !RangeIsEmpty(camera.GetExposureMin(), camera.GetExposureMax()));
    m_bInit = 1;
    theApp.m_pImageSetDlgS = this;
    return TRUE;
}

void CImageSetDlgS::EnableRow(int slider, int edit, int spin, bool enable) {
    for (int id : {slider, edit, spin})
        if (const HWND control = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(control, enable ? TRUE : FALSE);
}

BOOL CImageSetDlgS::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp);
    const CameraRow* row = RowOf(id, &CameraRow::edit);
    if (HIWORD(wp) == EN_CHANGE && row) {
        if (!m_bApplying) {
            m_bApplying = true;
            OnRowEdit(*row);
            m_bApplying = false;
        }
        return TRUE;
    }
    return CToolPopupDlg::OnCommand(wp, lp);
}

// A half-typed value ("", "-") is not a number yet and goes nowhere, nor does any value of a row
// without a range; a number past the row's range is held to it first, so that the box, the
// record and the camera agree.
void CImageSetDlgS::OnRowEdit(const CameraRow& row) {
    BOOL ok = FALSE;
    const int typed = static_cast<int>(GetDlgItemInt(row.edit, &ok, TRUE));
    if (!ok || SpinRangeIsEmpty(*this, row.spin)) return;
    const int value = ClampToSpinRange(*this, row.spin, typed);
    CCameraUnit& camera = theApp.m_Camera[m_nCamera];
    camera.*row.value = value;
    SetSliderSpinPos(*this, row.spin, row.slider, value);
    (camera.*row.apply)(value);
    if (row.colourGains) std::fill(std::begin(camera.m_ColorGain), std::end(camera.m_ColorGain), ColourGainOf(value));
}

void CImageSetDlgS::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    const CameraRow* row = bar ? RowOf(::GetDlgCtrlID(bar->m_hWnd), &CameraRow::slider) : nullptr;
    if (row && m_bInit) {
        const int value = static_cast<int>(::SendMessageW(bar->m_hWnd, TBM_GETPOS, 0, 0));
        SetDlgItemInt(row->edit, static_cast<UINT>(value), TRUE);  // the edit's change applies it
    }
    CToolPopupDlg::OnHScroll(code, pos, bar);
}

// The cursor leaving and a right click end the popup through OnOK as well.
void CImageSetDlgS::OnOK() {
    Unregister();
    CToolPopupDlg::OnOK();
}

void CImageSetDlgS::OnCancel() {
    Unregister();
    CToolPopupDlg::OnCancel();
}

void CImageSetDlgS::Unregister() {
    if (theApp.m_pImageSetDlgS == this) theApp.m_pImageSetDlgS = nullptr;
}
