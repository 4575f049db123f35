/*
 * Shares the monitor output dialogs' work on the camera's FPGA registers, through the record of
 * camera m_nCamera. InitSharedControls fills the colour boxes, the hidden lists and the
 * white-balance, gain and shutter rows from register 96 and the record. A trackbar move is only
 * copied into its edit box. ApplySharedEdit takes an edit's number and writes a gain register or
 * sets the camera's gain or exposure. The boxes and lists rewrite registers 96, 160 and the timing
 * set, and StoreStartupValues copies exposure and gain into the start-up registers, then pulses
 * the store strobe.
 */
#include "settings/MonitorOutputDlg.h"

#include <commctrl.h>

#include "app/AppTexts.h"
#include "app/MeasureApp.h"
#include "measure/PopupPlacement.h"
#include "res/ids_settings.h"
#include "settings/MonitorOutputRegisters.h"
#include "mfc/MessageBoxFace.h"

using namespace monitor;

namespace {

// Spin ranges are packed into 16-bit halves, so no maximum may exceed the largest signed 16-bit
// value.
constexpr int kTrackbarMax = 32767;
// The largest white-balance gain; RegisterFieldMax lowers it to 255 on byte-wide types 18..66.
constexpr int kWbGainMax = 1023;
constexpr int kWbGainDefault = 256;
// White-balance gain trackbars, registers 98, 100, 102 (edit = + 1, spin = + 2).
constexpr int kWbSliders[3] = {4004, 4007, 4010};
// The camera gain trackbar; as with the white-balance rows, its edit is 4032 and its spin 4033.
constexpr int kGainSlider = 4031;
// The shutter trackbar, with edit 4047 and spin 4048.
constexpr int kShutterSlider = 4046;

}  // namespace

// The colour box and the auto white-balance box share one handler, which reads both boxes and
// rewrites register 96.
BEGIN_MESSAGE_MAP(CMonitorOutputDlg, CDialog)
    ON_BN_CLICKED(IDC_VGA_COLOR, &CMonitorOutputDlg::OnColorWhiteBalance)
    ON_BN_CLICKED(IDC_VGA_AWB, &CMonitorOutputDlg::OnColorWhiteBalance)
    ON_CBN_SELCHANGE(IDC_VGA_RESOLUTION, &CMonitorOutputDlg::OnSelectOutputResolution)
    ON_CBN_SELCHANGE(IDC_VGA_PIXEL_CLOCK, &CMonitorOutputDlg::OnSelectPixelClock)
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

CMonitorOutputDlg::CMonitorOutputDlg(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

CCameraUnit& CMonitorOutputDlg::Camera() const { return theApp.m_Camera[m_nCamera]; }

int CMonitorOutputDlg::ReadReg(int reg) { return Camera().ReadFpgaRegister(reg); }

// Only the low 16 bits are written, so 0x12345 goes out as 0x2345.
void CMonitorOutputDlg::WriteReg(int reg, int value) { Camera().WriteFpgaRegister(reg, value & 0xFFFF); }

// Binds the two combo boxes; InitSharedControls needs them bound before it adds their strings.
void CMonitorOutputDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_VGA_PIXEL_CLOCK, m_PixelClock);
    DDX_Control(dx, IDC_VGA_RESOLUTION, m_Resolution);
}

void CMonitorOutputDlg::InitSliderEditSpin(int sliderId, int editId, int spinId, int min, int max, int pos,
                                           int tick) {
    // Only the maximum is clamped; the minimum is passed as given.
    if (max > kTrackbarMax) max = kTrackbarMax;
    if (sliderId) {
        SendDlgItemMessage(sliderId, TBM_SETRANGE, TRUE, MAKELPARAM(min, max));
        SendDlgItemMessage(sliderId, TBM_SETTIC, 0, tick);
        SendDlgItemMessage(sliderId, TBM_SETPOS, TRUE, pos);
    }
    // UDM_SETRANGE takes the upper limit in the low word and the lower limit in the high word,
    // hence max before min.
    SendDlgItemMessage(spinId, UDM_SETRANGE, 0, MAKELPARAM(max, min));
    SendDlgItemMessage(spinId, UDM_SETBUDDY, (WPARAM)::GetDlgItem(m_hWnd, editId), 0);
    SendDlgItemMessage(spinId, UDM_SETPOS, 0, MAKELPARAM(static_cast<WORD>(pos), 0));
    SetDlgItemInt(editId, static_cast<UINT>(pos), TRUE);
}

void CMonitorOutputDlg::LoadGains() {
    // Rows blue, green and red read registers 98, 100 and 102: range 0..1023 (0..255 on byte-wide
    // types), with a tick at 64.
    for (int i = 0; i < 3; ++i)
        InitSliderEditSpin(kWbSliders[i], kWbSliders[i] + 1, kWbSliders[i] + 2, 0,
                           RegisterFieldMax(Camera().m_Type, kWbGainMax),
                           ReadReg(kGainRegs[i]), 64);
}

void CMonitorOutputDlg::EnableGainControls(BOOL enable) {
    for (int id : kWbSliders)
        for (int k = 0; k < 3; ++k)
            if (CWnd* w = GetDlgItem(id + k)) w->EnableWindow(enable);
}

void CMonitorOutputDlg::SetWhiteBalanceGainsToDefault() {
    for (int slider : kWbSliders) SetDlgItemInt(slider + 1, kWbGainDefault, TRUE);
}

int CMonitorOutputDlg::InitSharedControls() {
    const int control = ReadReg(kColorControl);
    // When monochrome, the auto white-balance box is disabled and the colour box stays unchecked;
    // otherwise the colour box is checked.
    if (control & kMonochromeBit)
        GetDlgItem(IDC_VGA_AWB)->EnableWindow(FALSE);
    else
        CheckDlgButton(IDC_VGA_COLOR, BST_CHECKED);
    if (control & kAutoWbBit) {
        CheckDlgButton(IDC_VGA_AWB, BST_CHECKED);
        EnableGainControls(FALSE);
    }
    // The lock box may be absent from the template; when present it is checked when bit 2 is
    // clear.
    if (!(control & kWbFollowsBit) && GetDlgItem(IDC_VGA_AWB_LOCK)) CheckDlgButton(IDC_VGA_AWB_LOCK, BST_CHECKED);

    m_Resolution.AddString(L"800x600");
    // AddString returns the new item's index, so 1280x1024 becomes the selection.
    m_Resolution.SetCurSel(m_Resolution.AddString(L"1280x1024"));
    m_PixelClock.AddString(L"24 MHz");
    ReadReg(kPixelClock);  // read as the camera expects; its value is not shown
    m_PixelClock.SetCurSel(0);

    LoadGains();
    CCameraUnit& cam = Camera();
    InitSliderEditSpin(kGainSlider, kGainSlider + 1, kGainSlider + 2, cam.GetGainMin(), cam.GetGainMax(),
                       cam.m_GlobalGain, 16);
    InitSliderEditSpin(kShutterSlider, kShutterSlider + 1, kShutterSlider + 2, cam.GetExposureMin(),
                       cam.GetExposureMax(), cam.m_Exposure, 128);
    return control;
}

// The slider is edit - 1 and the spin edit + 1. Edit 4008 gives slider 4007, the second row, so
// the number goes to register 100.
bool CMonitorOutputDlg::ApplySharedEdit(int editId, int number) {
    const int slider = editId - 1;
    const int spin = editId + 1;
    for (int i = 0; i < 3; ++i) {
        if (kWbSliders[i] != slider) continue;
        SetSliderSpinPos(*this, spin, slider, number);
        WriteReg(kGainRegs[i], number);
        return true;
    }
    CCameraUnit& cam = Camera();
    if (slider == kGainSlider) {
        cam.m_GlobalGain = number;
        SetSliderSpinPos(*this, spin, slider, number);
        cam.SetGain(number);
        // Every colour gain of the record takes the number's low byte, so 300 gives 44.
        for (int& g : cam.m_ColorGain) g = number & 0xFF;
        return true;
    }
    if (slider == kShutterSlider) {
        cam.m_Exposure = number;
        SetSliderSpinPos(*this, spin, slider, number);
        cam.SetExposure(number);
        return true;
    }
    return false;
}

void CMonitorOutputDlg::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    CDialog::OnHScroll(code, pos, bar);
    if (!m_bReady || !bar) return;
    // Every trackbar's edit follows it directly; the edit's change does the rest.
    const int slider = ::GetDlgCtrlID(bar->m_hWnd);
    const int value = static_cast<int>(::SendMessageW(bar->m_hWnd, TBM_GETPOS, 0, 0));
    SetDlgItemInt(slider + 1, static_cast<UINT>(value), TRUE);
}

void CMonitorOutputDlg::OnColorWhiteBalance() {
    // Read-modify-write: only bits 0 and 1 change, and every other bit of register 96 keeps the
    // camera's value.
    int control = ReadReg(kColorControl);
    const bool colour = IsDlgButtonChecked(IDC_VGA_COLOR) == BST_CHECKED;
    GetDlgItem(IDC_VGA_AWB)->EnableWindow(colour);
    const bool autoWb = IsDlgButtonChecked(IDC_VGA_AWB) == BST_CHECKED;
    control = WithBit(control, kMonochromeBit, !colour);
    control = WithBit(control, kAutoWbBit, autoWb);
    // For manual colour, the gain rows are reloaded from the registers before they are enabled, so
    // they show what the camera holds.
    if (colour && !autoWb) {
        LoadGains();
        EnableGainControls(TRUE);
    } else {
        EnableGainControls(FALSE);
    }
    WriteReg(kColorControl, control);
}

void CMonitorOutputDlg::StoreStartupValues() {
    CCameraUnit& cam = Camera();
    const int type = cam.m_Type;
    // Types outside 91..98 skip registers 192 and 195.
    if (StartupMode(type) >= 0) WriteReg(kStartupFirst, StartupMode(type));
    // Exposure goes in high then low byte: 1000 (0x03E8) writes 3 to 193 and 232 to 194; the gain
    // goes to 196 and 197 the same way.
    WriteReg(kStartupFirst + 1, (cam.m_Exposure >> 8) & 0xFF);
    WriteReg(kStartupFirst + 2, cam.m_Exposure & 0xFF);
    if (StartupClock(type) >= 0) WriteReg(kStartupFirst + 3, StartupClock(type));
    WriteReg(kStartupFirst + 4, (cam.m_GlobalGain >> 8) & 0xFF);
    WriteReg(kStartupFirst + 5, cam.m_GlobalGain & 0xFF);
    // Types 91..95 also keep sensor register 32: its number goes to 198, then its value's high and
    // low bytes to 199 and 200.
    if (StoresSensorRegister(type)) {
        const int v = cam.ReadRegister(kSensorRegister);
        WriteReg(kStartupFirst + 6, kSensorRegister);
        WriteReg(kStartupFirst + 7, (v >> 8) & 0xFF);
        WriteReg(kStartupFirst + 8, v & 0xFF);
    }
    // The strobe is a pulse on bit 0 of 228, first set and then cleared, with the other bits kept
    // as read.
    const int r = ReadReg(kStoreStrobe);
    WriteReg(kStoreStrobe, r | kStrobeBit);
    WriteReg(kStoreStrobe, r & ~kStrobeBit);
}

void CMonitorOutputDlg::OnSelectOutputResolution() {
    wchar_t text[32] = {};
    const int sel = m_Resolution.GetCurSel();
    if (sel < 0) return;
    m_Resolution.GetLBText(sel, text);
    // Any entry other than 1280x1024 takes the 800x600 timing.
    const bool large = ::wcscmp(text, L"1280x1024") == 0;
    // The writes follow table order, so register 32 is written first and again last.
    for (const TimingWrite& t : kTiming) WriteReg(t.reg, large ? t.large : t.small);
}

void CMonitorOutputDlg::OnSelectPixelClock() {
    const int sel = m_PixelClock.GetCurSel();
    if (sel != 0 && sel != 1) return;
    // Bits 8..11 are cleared and the rest are kept. Entry 0 sets the 24 MHz code, and entry 1
    // leaves the bits clear.
    int clock = ReadReg(kPixelClock) & ~kClockBits;
    if (sel == 0) clock |= kClock24MHz;
    WriteReg(kPixelClock, clock);
}

int CMonitorOutputDlg::AskStore() {
    wchar_t text[kTextMax];
    return AfxShowMessageBox(m_hWnd, LoadText(text, IDS_VGA_SAVE_CONFIRM), theApp.m_pszAppName, MB_YESNO | MB_ICONQUESTION);
}

void CMonitorOutputDlg::WarnStillShown() {
    wchar_t text[kTextMax];
    AfxShowMessageBox(m_hWnd, LoadText(text, IDS_VGA_SAVE_IN_STILL), theApp.m_pszAppName, MB_OK | MB_ICONEXCLAMATION);
}
