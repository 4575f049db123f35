/*
 * Edits four colour channel gains, one slider, edit and spin row each, with ids laid out as
 * slider, slider+1 for the edit and slider+2 for the spin. The Channel table binds each row to its
 * m_ColorGain slot and to member function pointers for the camera's range, default and setter. A
 * slider move writes the edit text. The edit's EN_CHANGE, caught in OnCommand, stores the value,
 * moves the slider and calls the setter.
 */
#include "settings/PartsColorGainDlg.h"

#include "camera/CameraUnit.h"
#include "res/ids_settings.h"
#include "settings/PartsTable.h"

namespace {
constexpr int kTick = 16;
constexpr int kColor24 = 2;
constexpr int kAutoGain = 2;
constexpr int kEdit = 1, kSpin = 2, kRowControls = 3;

using C = CCameraUnit;
const CPartsColorGainDlg::Channel kChannels[] = {
    {IDC_PARTS_COLOR_G1, 0, &C::GetColorGainMinG1, &C::GetColorGainMaxG1, &C::SetColorGainG1, &C::GetDefaultColorGainG1},
    {IDC_PARTS_COLOR_R, 1, &C::GetColorGainMinR, &C::GetColorGainMaxR, &C::SetColorGainR, &C::GetDefaultColorGainR},
    {IDC_PARTS_COLOR_B, 2, &C::GetColorGainMinB, &C::GetColorGainMaxB, &C::SetColorGainB, &C::GetDefaultColorGainB},
    {IDC_PARTS_COLOR_G2, 3, &C::GetColorGainMinG2, &C::GetColorGainMaxG2, &C::SetColorGainG2, &C::GetDefaultColorGainG2},
};

// Finds the row whose first id plus offset equals id: offset 0 matches sliders and kEdit matches
// edits. Other controls give null.
const CPartsColorGainDlg::Channel* ChannelOf(int id, int offset) {
    for (const auto& channel : kChannels)
        if (channel.firstId + offset == id) return &channel;
    return nullptr;
}
}  // namespace

CPartsColorGainDlg::CPartsColorGainDlg(CWnd* host) : CPartsBaseDlg(IDD, host) {}

BOOL CPartsColorGainDlg::IsSupported() { return IsPartSupported(kPartColorGain, Camera()); }

BOOL CPartsColorGainDlg::OnInitDialog() {
    CPartsBaseDlg::OnInitDialog();
    FillControls();
    m_bReady = 1;
    return TRUE;
}

BOOL CPartsColorGainDlg::Reload() {
    FillControls();
    return TRUE;
}

void CPartsColorGainDlg::FillControls() {
    CCameraUnit& camera = Camera();
    for (const Channel& c : kChannels)
        InitSliderSpin(c.firstId, c.firstId + kEdit, c.firstId + kSpin, (camera.*c.min)(), (camera.*c.max)(),
                       camera.m_ColorGain[c.index], kTick);
    UpdateControlStates();
}

void CPartsColorGainDlg::UpdateControlStates() {
    CCameraUnit& camera = Camera();
    // m_AutoIris equal to kAutoGain disables all rows, and so does any colour mode other than
    // kColor24.
    const BOOL enable = camera.m_AutoIris != kAutoGain && camera.m_Color == kColor24 && camera.HasColorGains();
    for (const Channel& c : kChannels)
        for (int i = 0; i < kRowControls; ++i)
            if (HWND item = ::GetDlgItem(m_hWnd, c.firstId + i)) ::EnableWindow(item, enable);
}

void CPartsColorGainDlg::SetDefault() {
    CCameraUnit& camera = Camera();
    // Whole values: an 8-bit cut would turn a default of 300 into 44.
    for (const Channel& c : kChannels) camera.m_ColorGain[c.index] = (camera.*c.defaultValue)();
    // Applied only after all four record words hold their defaults.
    for (const Channel& c : kChannels) (camera.*c.apply)(camera.m_ColorGain[c.index]);
    for (const Channel& c : kChannels) {
        // Setting the edit text raises EN_CHANGE, but the value then equals the record, so
        // OnEditChange returns without calling the camera a second time.
        SetSliderPos(c.firstId + kSpin, c.firstId, camera.m_ColorGain[c.index]);
        ::SetDlgItemInt(m_hWnd, c.firstId + kEdit, (UINT)camera.m_ColorGain[c.index], TRUE);
    }
}

void CPartsColorGainDlg::OnEditChange(const Channel& c) {
    BOOL ok = FALSE;
    const int value = (int)::GetDlgItemInt(m_hWnd, c.firstId + kEdit, &ok, TRUE);
    if (!ok) return;
    CCameraUnit& camera = Camera();
    if (value == camera.m_ColorGain[c.index]) return;  // the camera has it already
    camera.m_ColorGain[c.index] = value;
    SetSliderPos(c.firstId + kSpin, c.firstId, value);
    (camera.*c.apply)(value);
}

BOOL CPartsColorGainDlg::OnCommand(WPARAM wp, LPARAM lp) {
    if (HIWORD(wp) == EN_CHANGE) {
        // Edit changes of the four rows are consumed here even before m_bReady is set, so the base
        // class never sees them.
        if (const Channel* c = ChannelOf(LOWORD(wp), kEdit)) {
            if (m_bReady) OnEditChange(*c);
            return TRUE;
        }
    }
    return CPartsBaseDlg::OnCommand(wp, lp);
}

void CPartsColorGainDlg::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    // Scrolls from other bars, or with no bar, go to the base class.
    const Channel* c = bar ? ChannelOf(bar->GetDlgCtrlID(), 0) : nullptr;
    if (!c) return CPartsBaseDlg::OnHScroll(code, pos, bar);
    if (!m_bReady) return;
    // The position is read from the track bar rather than taken from pos. Writing it into the edit
    // drives OnEditChange, e.g. a move to 120 stores 120 and sends it once.
    const int position = (int)::SendMessageW(bar->m_hWnd, TBM_GETPOS, 0, 0);
    ::SetDlgItemInt(m_hWnd, c->firstId + kEdit, (UINT)position, TRUE);
}
