#include "settings/ImageSetDlgVGA.h"

#include <commctrl.h>
#include <commdlg.h>

#include "app/AppTexts.h"
#include "app/MeasureApp.h"
#include "measure/PopupPlacement.h"
#include "res/ids_settings.h"
#include "settings/MonitorOutputRegisters.h"

using namespace monitor;

namespace {

constexpr int kType94 = 94;
constexpr int kTrackbarMax = 32767;
constexpr int kGainMax = 1023;
constexpr int kMarkMax = 2047;

// Per mark field: trackbar, edit, spin (edit = trackbar + 1, spin = + 2).
constexpr int kMarkSliders[2][4] = {{1501, 1504, 1507, 1510}, {1601, 1604, 1607, 1610}};
// White-balance gain trackbars: blue, green, red (registers 98, 100, 102).
constexpr int kGainSliders[3] = {4004, 4007, 4010};
constexpr int kGainSlider = 4031;
constexpr int kShutterSlider = 4046;
const int kAutoIrisIds[] = {IDC_VGA_AUTO_GAIN, IDC_VGA_AUTO_SHUTTER, IDC_VGA_TOLERANCE_LOW,
                            IDC_VGA_TOLERANCE_LOW_SPIN, IDC_VGA_TOLERANCE_HIGH, IDC_VGA_TOLERANCE_HIGH_SPIN};

int& MarkWord(CImageSetDlgVGA::Mark& m, int field) {
    int* words[4] = {&m.centreX, &m.centreY, &m.radiusX, &m.radiusY};
    return *words[field];
}
const int* MarkRegs(int mark) { return mark == 0 ? kMark1Regs : kMark2Regs; }

COLORREF MarkColor(const CImageSetDlgVGA::Mark& m) {
    return RGB(m.redGreen & 0xFF, (m.redGreen >> 8) & 0xFF, m.blue & 0xFF);
}

struct DefaultMark {
    int centreX, centreY, radiusX, radiusY;
    COLORREF color;
};
constexpr DefaultMark kDefaultMarks[2] = {{360, 360, 180, 180, RGB(0, 255, 0)},
                                          {920, 360, 180, 180, RGB(255, 0, 0)}};
constexpr int kDefaultGain = 256;

}  // namespace

BEGIN_MESSAGE_MAP(CImageSetDlgVGA, CDialog)
    ON_BN_CLICKED(IDC_VGA_COLOR, &CImageSetDlgVGA::OnColorWhiteBalance)
    ON_BN_CLICKED(IDC_VGA_AWB, &CImageSetDlgVGA::OnColorWhiteBalance)
    ON_BN_CLICKED(IDC_VGA_AWB_LOCK, &CImageSetDlgVGA::OnWhiteBalanceLock)
    ON_BN_CLICKED(IDC_VGA_VIDEO, &CImageSetDlgVGA::OnVideoDisplay)
    ON_BN_CLICKED(IDC_VGA_SNAPSHOT, &CImageSetDlgVGA::OnSnapshot)
    ON_BN_CLICKED(IDC_VGA_LINE1, &CImageSetDlgVGA::OnLine1)
    ON_BN_CLICKED(IDC_VGA_LINE2, &CImageSetDlgVGA::OnLine2)
    ON_BN_CLICKED(IDC_VGA_SAVE, &CImageSetDlgVGA::SaveToCamera)
    ON_BN_CLICKED(IDC_DIALOG_DEFAULT, &CImageSetDlgVGA::OnDefault)
    ON_CBN_SELCHANGE(IDC_VGA_RESOLUTION, &CImageSetDlgVGA::OnSelectOutputResolution)
    ON_CBN_SELCHANGE(IDC_VGA_PIXEL_CLOCK, &CImageSetDlgVGA::OnSelectPixelClock)
    ON_WM_HSCROLL()
    ON_WM_LBUTTONUP()
    ON_WM_PAINT()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CImageSetDlgVGA::CImageSetDlgVGA(CWnd* parent) : CDialog(IDD, parent) {}

CCameraUnit& CImageSetDlgVGA::Camera() const { return theApp.m_Camera[m_nCamera]; }

int CImageSetDlgVGA::ReadReg(int reg) { return Camera().ReadFpgaRegister(reg); }

void CImageSetDlgVGA::WriteReg(int reg, int value) { Camera().WriteFpgaRegister(reg, value & 0xFFFF); }

void CImageSetDlgVGA::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_VGA_PIXEL_CLOCK, m_PixelClock);
    DDX_Control(dx, IDC_VGA_RESOLUTION, m_Resolution);
}

void CImageSetDlgVGA::InitSliderEditSpin(int sliderId, int editId, int spinId, int min, int max, int pos,
                                         int tick) {
    if (max > kTrackbarMax) max = kTrackbarMax;
    if (sliderId) {
        SendDlgItemMessage(sliderId, TBM_SETRANGE, TRUE, MAKELPARAM(min, max));
        SendDlgItemMessage(sliderId, TBM_SETTIC, 0, tick);
        SendDlgItemMessage(sliderId, TBM_SETPOS, TRUE, pos);
    }
    SendDlgItemMessage(spinId, UDM_SETRANGE, 0, MAKELPARAM(max, min));
    SendDlgItemMessage(spinId, UDM_SETBUDDY, (WPARAM)::GetDlgItem(m_hWnd, editId), 0);
    SendDlgItemMessage(spinId, UDM_SETPOS, 0, MAKELPARAM(static_cast<WORD>(pos), 0));
    SetDlgItemInt(editId, static_cast<UINT>(pos), TRUE);
}

void CImageSetDlgVGA::LoadGains() {
    for (int i = 0; i < 3; ++i)
        InitSliderEditSpin(kGainSliders[i], kGainSliders[i] + 1, kGainSliders[i] + 2, 0, kGainMax,
                           ReadReg(kGainRegs[i]), 64);
}

void CImageSetDlgVGA::EnableGainControls(BOOL enable) {
    for (int id : kGainSliders)
        for (int k = 0; k < 3; ++k)
            if (CWnd* w = GetDlgItem(id + k)) w->EnableWindow(enable);
}

BOOL CImageSetDlgVGA::OnInitDialog() {
    m_nCamera = theApp.m_nCurCamera;
    m_bReady = 0;
    CDialog::OnInitDialog();
    for (int mark = 0; mark < 2; ++mark) {
        const int* regs = MarkRegs(mark);
        Mark& m = m_Mark[mark];
        for (int f = 0; f < 4; ++f) MarkWord(m, f) = ReadReg(regs[f]);
        m.redGreen = ReadReg(regs[4]);
        m.blue = ReadReg(regs[5]);
    }
    const int control = ReadReg(kColorControl);
    if (control & kMonochromeBit)
        GetDlgItem(IDC_VGA_AWB)->EnableWindow(FALSE);
    else
        CheckDlgButton(IDC_VGA_COLOR, BST_CHECKED);
    if (control & kAutoWbBit) {
        CheckDlgButton(IDC_VGA_AWB, BST_CHECKED);
        EnableGainControls(FALSE);
    }
    if (!(control & kWbFollowsBit)) CheckDlgButton(IDC_VGA_AWB_LOCK, BST_CHECKED);

    m_Resolution.AddString(L"800x600");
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
    const int tolerance = ReadReg(kTolerance);
    InitSliderEditSpin(0, IDC_VGA_TOLERANCE_LOW, IDC_VGA_TOLERANCE_LOW_SPIN, 0, 255, tolerance & 0xFF, 0);
    InitSliderEditSpin(0, IDC_VGA_TOLERANCE_HIGH, IDC_VGA_TOLERANCE_HIGH_SPIN, 0, 255, (tolerance >> 8) & 0xFF, 0);
    const int autoState = AutoExposureState(control);
    CheckDlgButton(IDC_VGA_AUTO_SHUTTER, (autoState & 1) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_VGA_AUTO_GAIN, (autoState & 2) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_VGA_VIDEO, BST_CHECKED);
    CheckDlgButton(IDC_VGA_LINE1, (m_Mark[0].centreX & kShownBit) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_VGA_LINE2, (m_Mark[1].centreX & kShownBit) ? BST_CHECKED : BST_UNCHECKED);
    for (int mark = 0; mark < 2; ++mark)
        for (int f = 0; f < 4; ++f) {
            const int s = kMarkSliders[mark][f];
            InitSliderEditSpin(s, s + 1, s + 2, 0, kMarkMax, MarkWord(m_Mark[mark], f) & kFieldBits, 256);
        }
    DisableAutoIrisControls();
    m_bReady = 1;
    return TRUE;
}

void CImageSetDlgVGA::DisableAutoIrisControls() {
    for (int id : kAutoIrisIds)
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(FALSE);
}

void CImageSetDlgVGA::ApplyEdit(int editId) {
    const int slider = editId - 1;
    const int spin = editId + 1;
    BOOL ok = FALSE;
    const int number = static_cast<int>(GetDlgItemInt(editId, &ok, TRUE));
    for (int mark = 0; mark < 2; ++mark)
        for (int f = 0; f < 4; ++f) {
            if (kMarkSliders[mark][f] != slider) continue;
            int& word = MarkWord(m_Mark[mark], f);
            word = MergeMarkField(word, number);
            SetSliderSpinPos(*this, spin, slider, word & kFieldBits);
            WriteReg(MarkRegs(mark)[f], word);
            return;
        }
    for (int i = 0; i < 3; ++i) {
        if (kGainSliders[i] != slider) continue;
        SetSliderSpinPos(*this, spin, slider, number);
        WriteReg(kGainRegs[i], number);
        return;
    }
    CCameraUnit& cam = Camera();
    if (slider == kGainSlider) {
        cam.m_GlobalGain = number;
        SetSliderSpinPos(*this, spin, slider, number);
        cam.SetGain(number);
        for (int& g : cam.m_ColorGain) g = number & 0xFF;
    } else if (slider == kShutterSlider) {
        cam.m_Exposure = number;
        SetSliderSpinPos(*this, spin, slider, number);
        cam.SetExposure(number);
    }
}

BOOL CImageSetDlgVGA::OnCommand(WPARAM wp, LPARAM lp) {
    if (HIWORD(wp) == EN_CHANGE && m_bReady) ApplyEdit(LOWORD(wp));
    return CDialog::OnCommand(wp, lp);
}

void CImageSetDlgVGA::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    CDialog::OnHScroll(code, pos, bar);
    if (!m_bReady || !bar) return;
    const int slider = ::GetDlgCtrlID(bar->m_hWnd);
    const int value = static_cast<int>(::SendMessageW(bar->m_hWnd, TBM_GETPOS, 0, 0));
    SetDlgItemInt(slider + 1, static_cast<UINT>(value), TRUE);
}

void CImageSetDlgVGA::OnColorWhiteBalance() {
    int control = ReadReg(kColorControl);
    const bool colour = IsDlgButtonChecked(IDC_VGA_COLOR) == BST_CHECKED;
    GetDlgItem(IDC_VGA_AWB)->EnableWindow(colour);
    const bool autoWb = IsDlgButtonChecked(IDC_VGA_AWB) == BST_CHECKED;
    control = WithBit(control, kMonochromeBit, !colour);
    control = WithBit(control, kAutoWbBit, autoWb);
    if (colour && !autoWb) {
        LoadGains();
        EnableGainControls(TRUE);
    } else {
        EnableGainControls(FALSE);
    }
    WriteReg(kColorControl, control);
}

void CImageSetDlgVGA::OnWhiteBalanceLock() {
    const int control = ReadReg(kColorControl);
    WriteReg(kColorControl, WithBit(control, kWbFollowsBit, IsDlgButtonChecked(IDC_VGA_AWB_LOCK) != BST_CHECKED));
}

void CImageSetDlgVGA::OnVideoDisplay() {
    CheckDlgButton(IDC_VGA_VIDEO, BST_CHECKED);
    if (Camera().m_Type == kType94) return;
    WriteReg(kPictureState, LivePictureWord(ReadReg(kPictureState)));
}

void CImageSetDlgVGA::OnSnapshot() {
    if (Camera().m_Type == kType94) return;
    WriteReg(kPictureState, ReadReg(kPictureState) & ~(kStrobeBit | kLiveBits));
    const int r = ReadReg(kPictureState);
    WriteReg(kPictureState, r | kStrobeBit);
    WriteReg(kPictureState, r & ~kStrobeBit);
    CheckDlgButton(IDC_VGA_VIDEO, BST_UNCHECKED);
}

void CImageSetDlgVGA::OnLine1() {
    m_Mark[0].centreX = WithBit(m_Mark[0].centreX, kShownBit, IsDlgButtonChecked(IDC_VGA_LINE1) == BST_CHECKED);
    WriteReg(kMark1Regs[0], m_Mark[0].centreX);
}

void CImageSetDlgVGA::OnLine2() {
    m_Mark[1].centreX = WithBit(m_Mark[1].centreX, kShownBit, IsDlgButtonChecked(IDC_VGA_LINE2) == BST_CHECKED);
    WriteReg(kMark2Regs[0], m_Mark[1].centreX);
}

void CImageSetDlgVGA::SetMarkColor(int mark, COLORREF color) {
    Mark& m = m_Mark[mark];
    m.redGreen = GetRValue(color) | (GetGValue(color) << 8);
    m.blue = (m.blue & 0xFF00) | GetBValue(color);
    WriteReg(MarkRegs(mark)[4], m.redGreen);
    WriteReg(MarkRegs(mark)[5], m.blue);
}

void CImageSetDlgVGA::OnLButtonUp(UINT flags, CPoint pt) {
    CDialog::OnLButtonUp(flags, pt);
    const int swatches[2] = {IDC_VGA_COLOR1, IDC_VGA_COLOR2};
    for (int mark = 0; mark < 2; ++mark) {
        CWnd* swatch = GetDlgItem(swatches[mark]);
        if (!swatch) continue;
        CRect rc;
        swatch->GetWindowRect(&rc);
        ScreenToClient(&rc);
        if (!rc.PtInRect(pt)) continue;
        COLORREF color = MarkColor(m_Mark[mark]);
        if (!PickColor(color)) return;
        SetMarkColor(mark, color);
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        return;
    }
}

void CImageSetDlgVGA::OnPaint() {
    CPaintDC dc(this);
    const int swatches[2] = {IDC_VGA_COLOR1, IDC_VGA_COLOR2};
    for (int mark = 0; mark < 2; ++mark) {
        CWnd* swatch = GetDlgItem(swatches[mark]);
        if (!swatch) continue;
        CRect rc;
        swatch->GetWindowRect(&rc);
        ScreenToClient(&rc);
        dc.FillSolidRect(&rc, MarkColor(m_Mark[mark]));
    }
}

HBRUSH CImageSetDlgVGA::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    const int id = wnd ? ::GetDlgCtrlID(wnd->m_hWnd) : 0;
    const int mark = id == IDC_VGA_COLOR1 ? 0 : id == IDC_VGA_COLOR2 ? 1 : -1;
    if (mark < 0) return CDialog::OnCtlColor(dc, wnd, ctlColor);
    Brush& brush = m_Swatch[mark];
    const COLORREF color = MarkColor(m_Mark[mark]);
    if (!brush.handle || brush.color != color) {
        if (brush.handle) ::DeleteObject(brush.handle);
        brush.handle = ::CreateSolidBrush(color);
        brush.color = color;
    }
    return brush.handle;
}

void CImageSetDlgVGA::OnDefault() {
    for (int slider : kGainSliders) SetDlgItemInt(slider + 1, kDefaultGain, TRUE);
    const int lines[2] = {IDC_VGA_LINE1, IDC_VGA_LINE2};
    for (int mark = 0; mark < 2; ++mark) {
        m_Mark[mark].centreX |= kShownBit;
        CheckDlgButton(lines[mark], BST_CHECKED);
        WriteReg(MarkRegs(mark)[0], m_Mark[mark].centreX);
        const DefaultMark& d = kDefaultMarks[mark];
        const int values[4] = {d.centreX, d.centreY, d.radiusX, d.radiusY};
        for (int f = 0; f < 4; ++f) SetDlgItemInt(kMarkSliders[mark][f] + 1, static_cast<UINT>(values[f]), TRUE);
        SetMarkColor(mark, d.color);
    }
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CImageSetDlgVGA::SaveToCamera() {
    if (AskStore() != IDYES) return;
    CCameraUnit& cam = Camera();
    const int type = cam.m_Type;
    if (type != kType94 && StillShown(ReadReg(kPictureState))) {
        WarnStillShown();
        return;
    }
    if (StartupMode(type) >= 0) WriteReg(kStartupFirst, StartupMode(type));
    WriteReg(kStartupFirst + 1, (cam.m_Exposure >> 8) & 0xFF);
    WriteReg(kStartupFirst + 2, cam.m_Exposure & 0xFF);
    if (StartupClock(type) >= 0) WriteReg(kStartupFirst + 3, StartupClock(type));
    WriteReg(kStartupFirst + 4, (cam.m_GlobalGain >> 8) & 0xFF);
    WriteReg(kStartupFirst + 5, cam.m_GlobalGain & 0xFF);
    if (StoresSensorRegister(type)) {
        const int v = cam.ReadRegister(kSensorRegister);
        WriteReg(kStartupFirst + 6, kSensorRegister);
        WriteReg(kStartupFirst + 7, (v >> 8) & 0xFF);
        WriteReg(kStartupFirst + 8, v & 0xFF);
    }
    const int r = ReadReg(kStoreStrobe);
    WriteReg(kStoreStrobe, r | kStrobeBit);
    WriteReg(kStoreStrobe, r & ~kStrobeBit);
}

void CImageSetDlgVGA::OnSelectOutputResolution() {
    wchar_t text[32] = {};
    const int sel = m_Resolution.GetCurSel();
    if (sel < 0) return;
    m_Resolution.GetLBText(sel, text);
    const bool large = ::wcscmp(text, L"1280x1024") == 0;
    for (const TimingWrite& t : kTiming) WriteReg(t.reg, large ? t.large : t.small);
}

void CImageSetDlgVGA::OnSelectPixelClock() {
    const int sel = m_PixelClock.GetCurSel();
    if (sel != 0 && sel != 1) return;
    int clock = ReadReg(kPixelClock) & ~kClockBits;
    if (sel == 0) clock |= kClock24MHz;
    WriteReg(kPixelClock, clock);
}

int CImageSetDlgVGA::AskStore() {
    wchar_t text[kTextMax];
    return ::MessageBoxW(m_hWnd, LoadText(text, IDS_VGA_SAVE_CONFIRM), L"Dravion", MB_YESNO | MB_ICONQUESTION);
}

void CImageSetDlgVGA::WarnStillShown() {
    wchar_t text[kTextMax];
    ::MessageBoxW(m_hWnd, LoadText(text, IDS_VGA_SAVE_IN_STILL), L"Dravion", MB_OK | MB_ICONEXCLAMATION);
}

bool CImageSetDlgVGA::PickColor(COLORREF& color) {
    static COLORREF custom[16] = {};
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof(cc);
    cc.hwndOwner = m_hWnd;
    cc.rgbResult = color;
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT;
    if (!::ChooseColorW(&cc)) return false;
    color = cc.rgbResult;
    return true;
}
