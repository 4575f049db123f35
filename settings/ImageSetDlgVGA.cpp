/*
 * Monitor-output settings dialog with two marks, each kept as four field words plus red/green and
 * blue colour words that mirror camera registers. OnInitDialog reads both marks from their
 * registers, lets the base fill the shared controls, fills the tolerance rows and auto boxes, then
 * the mark rows, and disables the auto-iris controls. Every edit change after opening goes through
 * ApplyEdit: the number is clamped to its spin, offered to the shared handler and otherwise merged
 * into its mark word and written to the register. The colour swatches are painted from the mark
 * words, clicking one opens the colour picker, and type 94 skips the picture-state register.
 */
#include "settings/ImageSetDlgVGA.h"

#include <commctrl.h>
#include <commdlg.h>

#include "app/MeasureApp.h"
#include "measure/PopupPlacement.h"
#include "res/ids_settings.h"
#include "settings/MonitorOutputRegisters.h"

using namespace monitor;

namespace {

// Camera type for which the live/snapshot picture-state register is neither written nor checked.
constexpr int kType94 = 94;
// Upper limit for a mark field, passed with the camera type to RegisterFieldMax.
constexpr int kMarkMax = 2047;

// Per mark field: trackbar, edit, spin (edit = trackbar + 1, spin = + 2).
constexpr int kMarkSliders[2][4] = {{1501, 1504, 1507, 1510}, {1601, 1604, 1607, 1610}};
// Disabled at the end of OnInitDialog, whatever auto state was read.
const int kAutoIrisIds[] = {IDC_VGA_AUTO_GAIN, IDC_VGA_AUTO_SHUTTER, IDC_VGA_TOLERANCE_LOW,
                            IDC_VGA_TOLERANCE_LOW_SPIN, IDC_VGA_TOLERANCE_HIGH, IDC_VGA_TOLERANCE_HIGH_SPIN};

// Field 0 to 3 select centre x, centre y, radius x and radius y; field must be in 0..3.
int& MarkWord(CImageSetDlgVGA::Mark& m, int field) {
    int* words[4] = {&m.centreX, &m.centreY, &m.radiusX, &m.radiusY};
    return *words[field];
}
// Mark 0 uses the first register set, any other mark the second; entries 0..3 are the fields, 4
// red/green and 5 blue.
const int* MarkRegs(int mark) { return mark == 0 ? kMark1Regs : kMark2Regs; }

COLORREF MarkColor(const CImageSetDlgVGA::Mark& m) {
    // Red is the low byte of redGreen, green its high byte, blue the low byte of blue: redGreen
    // 0x80FF with blue 0x0010 gives RGB(255, 128, 16).
    return RGB(m.redGreen & 0xFF, (m.redGreen >> 8) & 0xFF, m.blue & 0xFF);
}

struct DefaultMark {
    int centreX, centreY, radiusX, radiusY;
    COLORREF color;
};
constexpr DefaultMark kDefaultMarks[2] = {{360, 360, 180, 180, RGB(0, 255, 0)},
                                          {920, 360, 180, 180, RGB(255, 0, 0)}};

}  // namespace

BEGIN_MESSAGE_MAP(CImageSetDlgVGA, CMonitorOutputDlg)
    ON_BN_CLICKED(IDC_VGA_AWB_LOCK, &CImageSetDlgVGA::OnWhiteBalanceLock)
    ON_BN_CLICKED(IDC_VGA_VIDEO, &CImageSetDlgVGA::OnVideoDisplay)
    ON_BN_CLICKED(IDC_VGA_SNAPSHOT, &CImageSetDlgVGA::OnSnapshot)
    ON_BN_CLICKED(IDC_VGA_LINE1, &CImageSetDlgVGA::OnLine1)
    ON_BN_CLICKED(IDC_VGA_LINE2, &CImageSetDlgVGA::OnLine2)
    ON_BN_CLICKED(IDC_VGA_SAVE, &CImageSetDlgVGA::SaveToCamera)
    ON_BN_CLICKED(IDC_DIALOG_DEFAULT, &CImageSetDlgVGA::OnDefault)
    ON_WM_LBUTTONUP()
    ON_WM_PAINT()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CImageSetDlgVGA::CImageSetDlgVGA(CWnd* parent) : CMonitorOutputDlg(IDD, parent) {}

BOOL CImageSetDlgVGA::OnInitDialog() {
    m_nCamera = theApp.m_nCurCamera;
    m_bReady = 0;
    CDialog::OnInitDialog();
    for (int mark = 0; mark < 2; ++mark) {
        const int* regs = MarkRegs(mark);
        Mark& m = m_Mark[mark];
        // The full register word is kept, shown bit included; the rows below show only kFieldBits.
        for (int f = 0; f < 4; ++f) MarkWord(m, f) = ReadReg(regs[f]);
        m.redGreen = ReadReg(regs[4]);
        m.blue = ReadReg(regs[5]);
    }
    // The returned control word also gives the auto-exposure state below.
    const int control = InitSharedControls();
    const int tolerance = ReadReg(kTolerance);
    // The tolerance register holds the low limit in its low byte and the high limit in its high
    // byte; slider 0 means the row has no track bar.
    InitSliderEditSpin(0, IDC_VGA_TOLERANCE_LOW, IDC_VGA_TOLERANCE_LOW_SPIN, 0, 255, tolerance & 0xFF, 0);
    InitSliderEditSpin(0, IDC_VGA_TOLERANCE_HIGH, IDC_VGA_TOLERANCE_HIGH_SPIN, 0, 255, (tolerance >> 8) & 0xFF, 0);
    const int autoState = AutoExposureState(control);
    CheckDlgButton(IDC_VGA_AUTO_SHUTTER, (autoState & 1) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_VGA_AUTO_GAIN, (autoState & 2) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_VGA_VIDEO, BST_CHECKED);
    // A mark's shown bit lives in its centre-x word.
    CheckDlgButton(IDC_VGA_LINE1, (m_Mark[0].centreX & kShownBit) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_VGA_LINE2, (m_Mark[1].centreX & kShownBit) ? BST_CHECKED : BST_UNCHECKED);
    for (int mark = 0; mark < 2; ++mark)
        for (int f = 0; f < 4; ++f) {
            // Each mark row is track bar s, edit s + 1 and spin s + 2, with a tick at 256.
            const int s = kMarkSliders[mark][f];
            InitSliderEditSpin(s, s + 1, s + 2, 0, RegisterFieldMax(Camera().m_Type, kMarkMax),
                               MarkWord(m_Mark[mark], f) & kFieldBits, 256);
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
    BOOL ok = FALSE;
    const int typed = static_cast<int>(GetDlgItemInt(editId, &ok, TRUE));
    if (!ok) return;  // an emptied field applies nothing until a number is typed
    // Held to the row's range first: the spin would rewrite the box to its limit while the
    // typed number went to the camera.
    const int number = ClampToSpinRange(*this, editId + 1, typed);
    // The shared handler takes its own edits first and returns true when it did.
    if (ApplySharedEdit(editId, number)) return;
    // Mark edits follow their track bar by one, so the track bar is the edit minus one.
    const int slider = editId - 1;
    for (int mark = 0; mark < 2; ++mark)
        for (int f = 0; f < 4; ++f) {
            if (kMarkSliders[mark][f] != slider) continue;
            int& word = MarkWord(m_Mark[mark], f);
            // The number is merged into the stored word, so the slider shows only the field bits
            // while the register gets the whole word.
            word = MergeMarkField(word, number);
            SetSliderSpinPos(*this, editId + 1, slider, word & kFieldBits);
            WriteReg(MarkRegs(mark)[f], word);
            return;
        }
}

BOOL CImageSetDlgVGA::OnCommand(WPARAM wp, LPARAM lp) {
    // After ApplyEdit the notification still goes on to the base's handler.
    if (HIWORD(wp) == EN_CHANGE && m_bReady) ApplyEdit(LOWORD(wp));
    return CMonitorOutputDlg::OnCommand(wp, lp);
}

void CImageSetDlgVGA::OnWhiteBalanceLock() {
    const int control = ReadReg(kColorControl);
    // The follow bit is set when the lock box is unticked and cleared when it is ticked.
    WriteReg(kColorControl, WithBit(control, kWbFollowsBit, IsDlgButtonChecked(IDC_VGA_AWB_LOCK) != BST_CHECKED));
}

void CImageSetDlgVGA::OnVideoDisplay() {
    // The video radio stays ticked even for type 94, where nothing is written.
    CheckDlgButton(IDC_VGA_VIDEO, BST_CHECKED);
    if (Camera().m_Type == kType94) return;
    WriteReg(kPictureState, LivePictureWord(ReadReg(kPictureState)));
}

void CImageSetDlgVGA::OnSnapshot() {
    if (Camera().m_Type == kType94) return;
    // The strobe and live bits are cleared, then the strobe is raised and dropped again from the
    // value read back.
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
    // Red into the low byte, green into the high byte; the blue word keeps its high byte.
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
        // The swatch rectangle is brought into client coordinates to test the click point.
        ScreenToClient(&rc);
        if (!rc.PtInRect(pt)) continue;
        COLORREF color = MarkColor(m_Mark[mark]);
        // A cancelled picker leaves the mark's colour as it was.
        if (!PickColor(color)) return;
        SetMarkColor(mark, color);
        // The redraw lets OnPaint and OnCtlColor show the new colour.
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
        // Each swatch is painted over with its mark's current colour.
        dc.FillSolidRect(&rc, MarkColor(m_Mark[mark]));
    }
}

HBRUSH CImageSetDlgVGA::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    const int id = wnd ? ::GetDlgCtrlID(wnd->m_hWnd) : 0;
    const int mark = id == IDC_VGA_COLOR1 ? 0 : id == IDC_VGA_COLOR2 ? 1 : -1;
    if (mark < 0) return CDialog::OnCtlColor(dc, wnd, ctlColor);
    Brush& brush = m_Swatch[mark];
    const COLORREF color = MarkColor(m_Mark[mark]);
    // One brush is cached per swatch and replaced only when the mark's colour changes, deleting
    // the old one.
    if (!brush.handle || brush.color != color) {
        if (brush.handle) ::DeleteObject(brush.handle);
        brush.handle = ::CreateSolidBrush(color);
        brush.color = color;
    }
    return brush.handle;
}

void CImageSetDlgVGA::OnDefault() {
    SetWhiteBalanceGainsToDefault();
    const int lines[2] = {IDC_VGA_LINE1, IDC_VGA_LINE2};
    for (int mark = 0; mark < 2; ++mark) {
        // The shown bit is set and written before the field values.
        m_Mark[mark].centreX |= kShownBit;
        CheckDlgButton(lines[mark], BST_CHECKED);
        WriteReg(MarkRegs(mark)[0], m_Mark[mark].centreX);
        const DefaultMark& d = kDefaultMarks[mark];
        const int values[4] = {d.centreX, d.centreY, d.radiusX, d.radiusY};
        // Writing the edits raises their change notifications, which clamp each value and write
        // its register through ApplyEdit.
        for (int f = 0; f < 4; ++f) SetDlgItemInt(kMarkSliders[mark][f] + 1, static_cast<UINT>(values[f]), TRUE);
        SetMarkColor(mark, d.color);
    }
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CImageSetDlgVGA::SaveToCamera() {
    // Nothing is stored unless the user answers yes, nor while a still picture is shown on types
    // other than 94.
    if (AskStore() != IDYES) return;
    if (Camera().m_Type != kType94 && StillShown(ReadReg(kPictureState))) {
        WarnStillShown();
        return;
    }
    StoreStartupValues();
}

bool CImageSetDlgVGA::PickColor(COLORREF& color) {
    // Static, so the custom colours picked stay for later calls.
    static COLORREF custom[16] = {};
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof(cc);
    cc.hwndOwner = m_hWnd;
    cc.rgbResult = color;
    cc.lpCustColors = custom;
    // The picker opens on the mark's current colour.
    cc.Flags = CC_RGBINIT;
    if (!::ChooseColorW(&cc)) return false;
    color = cc.rgbResult;
    return true;
}
