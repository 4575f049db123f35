/*
 * Ties each gain row's slider, edit and spin to one CCameraUnit field through a member pointer in
 * kGainRows. The edit is the only path that stores a gain: a slider move writes the edit, and the
 * edit's EN_CHANGE stores the value and moves the slider and spin. m_bInit keeps the notifications
 * raised while OnInitDialog fills the controls from storing anything.
 */
#include "measure/WBSetDlg.h"

#include <commctrl.h>

#include "app/MeasureApp.h"
#include "measure/PopupPlacement.h"
#include "res/ids_panel_popups.h"

namespace {

constexpr int kGainMax = 400;
constexpr int kGainTick = 20;
constexpr int kPhases = 4;

// One gain row and the camera setting it holds.
struct GainRow {
    int slider, edit, spin;
    int CCameraUnit::*gain;
};
constexpr GainRow kGainRows[] = {
    {IDC_WBSET_B_SLIDER, IDC_WBSET_B, IDC_WBSET_B_SPIN, &CCameraUnit::m_BayerBGain},
    {IDC_WBSET_G_SLIDER, IDC_WBSET_G, IDC_WBSET_G_SPIN, &CCameraUnit::m_BayerGGain},
    {IDC_WBSET_R_SLIDER, IDC_WBSET_R, IDC_WBSET_R_SPIN, &CCameraUnit::m_BayerRGain},
};

// The member pointer picks which control of a row to compare, so one search serves both edits and
// sliders; an unknown id gives nullptr.
const GainRow* RowOf(int id, int GainRow::*control) {
    for (const GainRow& r : kGainRows)
        if (r.*control == id) return &r;
    return nullptr;
}

}  // namespace

CWBSetDlg::CWBSetDlg(CWnd* parent) : CToolPopupDlg(IDD, parent, 0) {}

BOOL CWBSetDlg::OnInitDialog() {
    CToolPopupDlg::OnInitDialog();  // placed at the cursor, timer 1224 started
    // Any current camera other than 1 uses camera 0.
    m_nCamera = theApp.m_nCurCamera == 1 ? 1 : 0;
    const CCameraUnit& camera = theApp.m_Camera[m_nCamera];
    for (const GainRow& r : kGainRows)
        InitSliderSpinPair(*this, r.slider, r.edit, r.spin, 0, kGainMax, camera.*r.gain, kGainTick);
    const int phase = camera.m_BayerMode;
    // A stored phase outside 0..3 leaves every radio button unchecked.
    if (phase >= 0 && phase < kPhases) CheckRadioButton(IDC_WBSET_PHASE0, IDC_WBSET_PHASE3, IDC_WBSET_PHASE0 + phase);
    m_bInit = 1;
    return TRUE;
}

BOOL CWBSetDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp);
    const UINT code = HIWORD(wp);
    if (code == EN_CHANGE && RowOf(id, &GainRow::edit)) {
        if (m_bInit) OnGainEdit(id);
        return TRUE;
    }
    if (code == BN_CLICKED && id >= IDC_WBSET_PHASE0 && id <= IDC_WBSET_PHASE3) {
        // The radio ids must be consecutive, because the phase is id - IDC_WBSET_PHASE0.
        theApp.m_Camera[m_nCamera].m_BayerMode = id - IDC_WBSET_PHASE0;
        return TRUE;
    }
    return CToolPopupDlg::OnCommand(wp, lp);
}

// A half-typed value ("", "-") is not a number yet and leaves the gain as it is.
void CWBSetDlg::OnGainEdit(int editId) {
    const GainRow* row = RowOf(editId, &GainRow::edit);
    BOOL ok = FALSE;
    const int value = static_cast<int>(GetDlgItemInt(editId, &ok, TRUE));
    if (!row || !ok) return;
    // Written straight into the camera settings, with no step in between.
    theApp.m_Camera[m_nCamera].*row->gain = value;
    SetSliderSpinPos(*this, row->spin, row->slider, value);
}

void CWBSetDlg::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    // Scrolls from other controls, or scrolls before init, only reach the base class.
    const GainRow* row = bar ? RowOf(::GetDlgCtrlID(bar->m_hWnd), &GainRow::slider) : nullptr;
    if (row && m_bInit) {
        // The position is read from the slider control itself rather than taken from pos.
        const int value = static_cast<int>(::SendMessageW(bar->m_hWnd, TBM_GETPOS, 0, 0));
        SetDlgItemInt(row->edit, static_cast<UINT>(value), TRUE);  // the edit's change stores it
    }
    CToolPopupDlg::OnHScroll(code, pos, bar);
}
