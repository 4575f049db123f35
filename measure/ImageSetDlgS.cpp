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

}  // namespace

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
    EnableRow(IDC_GAINSET_GAIN_SLIDER, IDC_GAINSET_GAIN, IDC_GAINSET_GAIN_SPIN, rows.gain);
    EnableRow(IDC_GAINSET_SHUTTER_SLIDER, IDC_GAINSET_SHUTTER, IDC_GAINSET_SHUTTER_SPIN, rows.shutter);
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
    if (HIWORD(wp) == EN_CHANGE && (id == IDC_GAINSET_GAIN || id == IDC_GAINSET_SHUTTER)) {
        if (!m_bApplying) {
            m_bApplying = true;
            if (id == IDC_GAINSET_GAIN) OnGainEdit();
            else OnShutterEdit();
            m_bApplying = false;
        }
        return TRUE;
    }
    return CToolPopupDlg::OnCommand(wp, lp);
}

// A half-typed value ("", "-") is not a number yet and goes nowhere.
void CImageSetDlgS::OnGainEdit() {
    BOOL ok = FALSE;
    const int value = static_cast<int>(GetDlgItemInt(IDC_GAINSET_GAIN, &ok, TRUE));
    if (!ok) return;
    CCameraUnit& camera = theApp.m_Camera[m_nCamera];
    camera.m_GlobalGain = value;
    SetSliderSpinPos(*this, IDC_GAINSET_GAIN_SPIN, IDC_GAINSET_GAIN_SLIDER, value);
    camera.SetGain(value);
    std::fill(std::begin(camera.m_ColorGain), std::end(camera.m_ColorGain), ColourGainOf(value));
}

void CImageSetDlgS::OnShutterEdit() {
    BOOL ok = FALSE;
    const int value = static_cast<int>(GetDlgItemInt(IDC_GAINSET_SHUTTER, &ok, TRUE));
    if (!ok) return;
    CCameraUnit& camera = theApp.m_Camera[m_nCamera];
    camera.m_Exposure = value;
    SetSliderSpinPos(*this, IDC_GAINSET_SHUTTER_SPIN, IDC_GAINSET_SHUTTER_SLIDER, value);
    camera.SetExposure(value);
}

void CImageSetDlgS::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    const int id = bar ? ::GetDlgCtrlID(bar->m_hWnd) : 0;
    const int edit = id == IDC_GAINSET_GAIN_SLIDER ? IDC_GAINSET_GAIN
                     : id == IDC_GAINSET_SHUTTER_SLIDER ? IDC_GAINSET_SHUTTER
                                                        : 0;
    if (edit && m_bInit) {
        const int value = static_cast<int>(::SendMessageW(bar->m_hWnd, TBM_GETPOS, 0, 0));
        SetDlgItemInt(edit, static_cast<UINT>(value), TRUE);  // the edit's change applies it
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
