/*
 * Implements both global gain parts on one slider, edit and spin row. The constructor's flag
 * decides two things: whether the setter registered in OnInitDialog skips the camera under
 * automatic gain, and whether the follow timer runs. AddTriplet ties the row to m_GlobalGain and
 * that setter, and FillControls lays out the row's range and position. Reload refills the row with
 * m_bReady lowered, so nothing is sent.
 */
#include "settings/PartsGainDlg.h"

#include "camera/CameraUnit.h"
#include "res/ids_settings.h"
#include "settings/PartsTable.h"

namespace {
constexpr int kTick = 16;
constexpr int kAutoGain = 2;
constexpr int kPartGain = 3, kPartGainGroupbox = 4;
}  // namespace

// This is part 3, which follows automatic gain.
CPartsGainDlg::CPartsGainDlg(CWnd* host) : CPartsGainDlg(IDD, host, true) {}

CPartsGainDlg::CPartsGainDlg(UINT templateId, CWnd* host, bool followsAutoGain)
    : CPartsBaseDlg(templateId, host), m_followsAutoGain(followsAutoGain) {}

BOOL CPartsGainDlg::IsSupported() { return IsPartSupported(kPartGain, Camera()); }

void CPartsGainDlg::FillControls() {
    CCameraUnit& camera = Camera();
    InitSliderSpin(IDC_PARTS_GAIN_SLIDER, IDC_PARTS_GAIN_EDIT, IDC_PARTS_GAIN_SPIN, camera.GetGainMin(),
                   camera.GetGainMax(), camera.m_GlobalGain, kTick);
}

BOOL CPartsGainDlg::OnInitDialog() {
    CPartsBaseDlg::OnInitDialog();
    const bool follows = m_followsAutoGain;
    // The accessor returns a reference so the row can store into m_GlobalGain. The unary + turns
    // each capture-less lambda into a function pointer, which gives the conditional a single type.
    // Under automatic gain, the following setter returns 0 without calling SetGain.
    AddTriplet({IDC_PARTS_GAIN_SLIDER, IDC_PARTS_GAIN_EDIT, IDC_PARTS_GAIN_SPIN,
                [](CCameraUnit& c) -> int& { return c.m_GlobalGain; },
                follows ? +[](CCameraUnit& c, int v) { return c.m_AutoIris == kAutoGain ? 0 : c.SetGain(v); }
                        : +[](CCameraUnit& c, int v) { return c.SetGain(v); }});
    // FillControls runs while m_bReady is still 0, so the edit's first change neither stores nor
    // sends.
    FillControls();
    // The follow timer runs only for the following part under automatic gain at init.
    if (m_followsAutoGain && Camera().m_AutoIris == kAutoGain) {
        SetTimer(kFollowTimerId, kFollowMs);
        m_following = true;
    }
    m_bReady = 1;
    return TRUE;
}

BOOL CPartsGainDlg::Reload() {
    // Filling with the ready flag down: the edit's change neither stores nor sends.
    const int ready = m_bReady;
    m_bReady = 0;
    FillControls();
    m_bReady = ready;
    return TRUE;
}

void CPartsGainDlg::SetDefault() {
    CCameraUnit& camera = Camera();
    camera.m_GlobalGain = camera.GetDefaultGain();
    camera.SetGain(camera.m_GlobalGain);
    camera.SetColorGainG1(camera.m_ColorGain[0]);
    camera.SetColorGainR(camera.m_ColorGain[1]);
    camera.SetColorGainB(camera.m_ColorGain[2]);
    camera.SetColorGainG2(camera.m_ColorGain[3]);
    SetSliderPos(IDC_PARTS_GAIN_SPIN, IDC_PARTS_GAIN_SLIDER, camera.m_GlobalGain);
    ::SetDlgItemInt(m_hWnd, IDC_PARTS_GAIN_EDIT, (UINT)camera.m_GlobalGain, TRUE);
}

void CPartsGainDlg::OnTimer(UINT_PTR id) {
    if (id != kFollowTimerId) return CPartsBaseDlg::OnTimer(id);
    ::SetDlgItemInt(m_hWnd, IDC_PARTS_GAIN_EDIT, (UINT)Camera().m_GlobalGain, TRUE);
}

void CPartsGainDlg::OnDestroy() {
    // Kills the timer only if OnInitDialog set it.
    if (m_following) KillTimer(kFollowTimerId);
    m_following = false;
    CPartsBaseDlg::OnDestroy();
}

CPartsGainGroupboxDlg::CPartsGainGroupboxDlg(CWnd* host) : CPartsGainDlg(IDD, host, false) {}

BOOL CPartsGainGroupboxDlg::IsSupported() { return IsPartSupported(kPartGainGroupbox, Camera()); }
