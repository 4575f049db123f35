/*
 * Edits the Bayer conversion settings held in the camera record: three gain rows for blue, green
 * and red (0..400), four phase radio buttons, an area check and a one-shot white balance button.
 * The constructor registers the gain rows with the base dialog as triplets, while phase, area and
 * white balance go through the message map. FillControls loads every control from the record on
 * init and on Reload, and the handlers write back only after m_bReady is set. White balance raises
 * a request word and polls it on a 100 ms timer until the word is cleared or the poll limit is
 * reached.
 */
#include "settings/PartsBayerConvertDlg.h"

#include <iterator>

#include "camera/CameraUnit.h"
#include "res/ids_settings.h"
#include "settings/PartsTable.h"

namespace {
constexpr int kGainMax = 400;
constexpr int kGainTick = 20;
constexpr int kColor24 = 2;
constexpr int kPhaseCount = 4;

// The blue, green and red rows and their record words.
const CPartsBaseDlg::SliderTriplet kGainRows[] = {
    {IDC_PARTS_BAYER_B_SLIDER, IDC_PARTS_BAYER_B_EDIT, IDC_PARTS_BAYER_B_SPIN,
     [](CCameraUnit& c) -> int& { return c.m_BayerBGain; }, nullptr},
    {IDC_PARTS_BAYER_G_SLIDER, IDC_PARTS_BAYER_G_EDIT, IDC_PARTS_BAYER_G_SPIN,
     [](CCameraUnit& c) -> int& { return c.m_BayerGGain; }, nullptr},
    {IDC_PARTS_BAYER_R_SLIDER, IDC_PARTS_BAYER_R_EDIT, IDC_PARTS_BAYER_R_SPIN,
     [](CCameraUnit& c) -> int& { return c.m_BayerRGain; }, nullptr},
};

const int kAllControls[] = {IDC_PARTS_AWB,          IDC_PARTS_BAYER_AREA,     IDC_PARTS_BAYER_PHASE0,
                            IDC_PARTS_BAYER_PHASE1, IDC_PARTS_BAYER_PHASE2,   IDC_PARTS_BAYER_PHASE3,
                            IDC_PARTS_BAYER_B_SLIDER, IDC_PARTS_BAYER_B_EDIT, IDC_PARTS_BAYER_B_SPIN,
                            IDC_PARTS_BAYER_G_SLIDER, IDC_PARTS_BAYER_G_EDIT, IDC_PARTS_BAYER_G_SPIN,
                            IDC_PARTS_BAYER_R_SLIDER, IDC_PARTS_BAYER_R_EDIT, IDC_PARTS_BAYER_R_SPIN};
}  // namespace

BEGIN_MESSAGE_MAP(CPartsBayerConvertDlg, CPartsBaseDlg)
    ON_BN_CLICKED(IDC_PARTS_AWB, &CPartsBayerConvertDlg::OnAwb)
    ON_BN_CLICKED(IDC_PARTS_BAYER_AREA, &CPartsBayerConvertDlg::OnArea)
    ON_COMMAND_RANGE(IDC_PARTS_BAYER_PHASE0, IDC_PARTS_BAYER_PHASE3, &CPartsBayerConvertDlg::OnPhase)
END_MESSAGE_MAP()

CPartsBayerConvertDlg::CPartsBayerConvertDlg(CWnd* host) : CPartsBaseDlg(IDD, host) {
    // Registered before the window exists so the base dialog can link each slider, edit and spin
    // to its gain word.
    for (const SliderTriplet& row : kGainRows) AddTriplet(row);
}

BOOL CPartsBayerConvertDlg::IsSupported() { return IsPartSupported(kPartBayerConvert, Camera()); }

BOOL CPartsBayerConvertDlg::OnInitDialog() {
    CPartsBaseDlg::OnInitDialog();
    FillControls();
    // Set last so the handlers ignore notifications raised while the controls are being filled.
    m_bReady = 1;
    return TRUE;
}

BOOL CPartsBayerConvertDlg::Reload() {
    FillControls();
    return TRUE;
}

void CPartsBayerConvertDlg::FillControls() {
    CCameraUnit& camera = Camera();
    for (const SliderTriplet& row : kGainRows)
        InitSliderSpin(row.sliderId, row.editId, row.spinId, 0, kGainMax, row.word(camera), kGainTick);
    CheckPhase();
    CheckDlgButton(IDC_PARTS_BAYER_AREA, camera.m_BayerArea != 0 ? BST_CHECKED : BST_UNCHECKED);
    UpdateControlStates();
}

// Exactly one radio is checked when m_BayerMode is 0..3, e.g. 2 checks PHASE2; any other value
// leaves all four clear.
void CPartsBayerConvertDlg::CheckPhase() {
    const int phase = Camera().m_BayerMode;
    for (int i = 0; i < kPhaseCount; ++i)
        CheckDlgButton(IDC_PARTS_BAYER_PHASE0 + i, i == phase ? BST_CHECKED : BST_UNCHECKED);
}

void CPartsBayerConvertDlg::UpdateControlStates() {
    CCameraUnit& camera = Camera();
    // This only disables: with 24-bit colour and a type that has conversion it returns and leaves
    // the controls as they are.
    if (camera.m_Color == kColor24 && camera.HasBayerConversion()) return;
    EnableItems(kAllControls, (int)std::size(kAllControls), FALSE);
}

void CPartsBayerConvertDlg::SetDefault() {
    CCameraUnit& camera = Camera();
    // Each of the three gains is set to 100 %.
    for (const SliderTriplet& row : kGainRows) row.word(camera) = 100;
    camera.m_BayerMode = camera.GetDefaultBayerMode();
    CheckPhase();
    for (const SliderTriplet& row : kGainRows) {
        SetSliderPos(row.spinId, row.sliderId, row.word(camera));
        ::SetDlgItemInt(m_hWnd, row.editId, (UINT)row.word(camera), TRUE);
    }
}

void CPartsBayerConvertDlg::OnPhase(UINT id) {
    if (!m_bReady) return;
    // The range handler only receives ids PHASE0..PHASE3, so the stored mode is 0..3.
    Camera().m_BayerMode = (int)(id - IDC_PARTS_BAYER_PHASE0);
}

void CPartsBayerConvertDlg::OnArea() {
    if (!m_bReady) return;
    Camera().m_BayerArea = IsDlgButtonChecked(IDC_PARTS_BAYER_AREA) == BST_CHECKED ? 1 : 0;
}

void CPartsBayerConvertDlg::OnAwb() {
    if (!m_bReady) return;
    // 1 marks a pending request; OnTimer treats any other value as the request being answered.
    Camera().m_BayerAutoWB = 1;
    m_nAwbPolls = 0;
    // The button waits for the result (or the poll's end) so a request is never started twice.
    if (HWND button = ::GetDlgItem(m_hWnd, IDC_PARTS_AWB)) ::EnableWindow(button, FALSE);
    // The returned id is kept so OnTimer can tell its own ticks from those of other timers.
    m_nAwbTimer = (int)SetTimer(kAwbTimerId, kAwbPollMs);
}

void CPartsBayerConvertDlg::StopAwbPoll() {
    if (HWND button = ::GetDlgItem(m_hWnd, IDC_PARTS_AWB)) ::EnableWindow(button, TRUE);
    // Runs after the button is re-enabled, so the button is disabled again when the colour mode or
    // type no longer allows conversion.
    UpdateControlStates();
}

void CPartsBayerConvertDlg::OnTimer(UINT_PTR id) {
    // Ticks that arrive with no poll running, or from another timer, go to the base class.
    if (m_nAwbTimer < 0 || id != (UINT_PTR)m_nAwbTimer) return CPartsBaseDlg::OnTimer(id);
    // Each tick kills the timer; it is started again only while the request is still pending.
    KillTimer(id);
    m_nAwbTimer = -1;
    CCameraUnit& camera = Camera();
    // A request that is still standing means there is no result yet; once it is cleared, the gains
    // in the record are copied into the three edits.
    if (camera.m_BayerAutoWB == 1) {
        // At 100 ms per tick and a limit of 100 polls, the wait ends after about 10 s.
        if (++m_nAwbPolls < kAwbPollLimit) {
            m_nAwbTimer = (int)SetTimer(kAwbTimerId, kAwbPollMs);
            return;
        }
        StopAwbPoll();  // no frames came: give the button back, keep the request standing
        return;
    }
    ::SetDlgItemInt(m_hWnd, IDC_PARTS_BAYER_B_EDIT, (UINT)camera.m_BayerBGain, TRUE);
    ::SetDlgItemInt(m_hWnd, IDC_PARTS_BAYER_G_EDIT, (UINT)camera.m_BayerGGain, TRUE);
    ::SetDlgItemInt(m_hWnd, IDC_PARTS_BAYER_R_EDIT, (UINT)camera.m_BayerRGain, TRUE);
    StopAwbPoll();
}

void CPartsBayerConvertDlg::OnDestroy() {
    // Stops any poll still running when the window closes.
    if (m_nAwbTimer > 0) KillTimer((UINT_PTR)m_nAwbTimer);
    m_nAwbTimer = -1;
    CPartsBaseDlg::OnDestroy();
}
