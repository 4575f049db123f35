/*
 * Drives the overlay marks of the second monitor-output dialog. OnInitDialog reads each mark's six
 * registers into m_Mark, then sets up the shared controls and one slider, edit and spin row per
 * mark field, with centre ranges taken from the camera type and the format register. A number
 * typed in an edit reaches ApplyEdit through OnCommand, which updates the cached word and writes
 * that one register at once. The shown boxes write the flags register, and a click on a colour
 * strip writes a palette index into the colour register. m_bReady stays 0 during set-up, so the
 * edits filled in then write nothing back.
 */
#include "settings/ImageSetDlgVGA2.h"

#include <commctrl.h>

#include "app/MeasureApp.h"
#include "measure/PopupPlacement.h"
#include "res/ids_settings.h"
#include "settings/MonitorOutputRegisters.h"

using namespace monitor;

namespace {

// Register order of a mark: flags, centre y, centre x, small x, small y, colour.
enum MarkSlot { kFlags, kCentreY, kCentreX, kSmallX, kSmallY, kColour, kSlots };
// Mark 0 gets the first table; any other value gets the second mark's table. Both tables are
// indexed by MarkSlot.
const int* MarkRegs(int mark) { return mark == 0 ? kMark1Regs2 : kMark2Regs2; }

// Maps a MarkSlot to the matching member of Mark, so the register tables and the cached words
// share one index; slot must be below kSlots.
int& Slot(CImageSetDlgVGA2::Mark& m, int slot) {
    int* words[kSlots] = {&m.flags, &m.centreY, &m.centreX, &m.smallX, &m.smallY, &m.colour};
    return *words[slot];
}

// Per mark field: trackbar (edit = + 1, spin = + 2) and the slot it shows.
struct Field {
    // Trackbar id for each mark, e.g. the second mark's centre x row is 1601, with its edit at
    // 1602 and its spin at 1603.
    int slider[2];
    MarkSlot slot;
};
// The order matters: OnDefault addresses rows 0 and 1 as the centres and rows 2 and 3 as the small
// values.
constexpr Field kFields[] = {{{1501, 1601}, kCentreX},
                             {{1504, 1604}, kCentreY},
                             {{1507, 1607}, kSmallX},
                             {{1510, 1610}, kSmallY}};

// Colour of each palette index, drawn left to right in each strip; a clicked cell's position here
// is the index written to the register.
constexpr COLORREF kPalette[kPaletteCells] = {
    RGB(255, 255, 255), RGB(0, 0, 0),     RGB(255, 255, 0),   RGB(255, 0, 0),   RGB(0, 0, 255),  RGB(0, 255, 0),
    RGB(128, 64, 0),    RGB(128, 128, 128), RGB(0, 128, 255), RGB(128, 0, 255), RGB(255, 128, 255),
    RGB(128, 128, 0),   RGB(128, 0, 64),  RGB(128, 255, 255), RGB(255, 128, 0), RGB(64, 128, 128)};
constexpr COLORREF kOutline = RGB(255, 0, 0);

constexpr int kStrips[2] = {IDC_VGA_COLOR1, IDC_VGA_COLOR2};
constexpr int kLines[2] = {IDC_VGA_LINE1, IDC_VGA_LINE2};

struct DefaultMark {
    int centreX, centreY, small;
};
// One small value serves both small fields of a mark.
constexpr DefaultMark kDefaultMarks[2] = {{360, 360, 180}, {920, 360, 180}};

}  // namespace

BEGIN_MESSAGE_MAP(CImageSetDlgVGA2, CMonitorOutputDlg)
    ON_BN_CLICKED(IDC_VGA_LINE1, &CImageSetDlgVGA2::OnLine1)
    ON_BN_CLICKED(IDC_VGA_LINE2, &CImageSetDlgVGA2::OnLine2)
    ON_BN_CLICKED(IDC_VGA_SAVE, &CImageSetDlgVGA2::SaveToCamera)
    ON_BN_CLICKED(IDC_DIALOG_DEFAULT, &CImageSetDlgVGA2::OnDefault)
    ON_WM_LBUTTONUP()
    ON_WM_PAINT()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CImageSetDlgVGA2::CImageSetDlgVGA2(CWnd* parent) : CMonitorOutputDlg(IDD, parent) {}

BOOL CImageSetDlgVGA2::OnInitDialog() {
    m_nCamera = theApp.m_nCurCamera;
    // Kept at 0 until set-up ends, because OnCommand ignores EN_CHANGE without it; filling the
    // edits below therefore writes no register.
    m_bReady = 0;
    CDialog::OnInitDialog();
    // The cached words start as the camera's own, so later merges keep whatever the other bits of
    // each register held.
    for (int mark = 0; mark < 2; ++mark)
        for (int slot = 0; slot < kSlots; ++slot) Slot(m_Mark[mark], slot) = ReadReg(MarkRegs(mark)[slot]);
    InitSharedControls();
    const CentreRanges ranges = CentreRangesOf(Camera().m_Type, ReadReg(kFormatRegister));
    for (int mark = 0; mark < 2; ++mark) {
        // Bit 0 of the flags word drives the shown box.
        CheckDlgButton(kLines[mark], (m_Mark[mark].flags & 1) ? BST_CHECKED : BST_UNCHECKED);
        for (const Field& f : kFields) {
            const int s = f.slider[mark];
            const int word = Slot(m_Mark[mark], f.slot);
            // A centre row shows the whole word. A small row shows only the kSmallBits part, while
            // the full word stays cached for the merge in ApplyEdit.
            if (f.slot == kCentreX || f.slot == kCentreY)
                InitSliderEditSpin(s, s + 1, s + 2, 0, f.slot == kCentreX ? ranges.x : ranges.y, word, 256);
            else
                InitSliderEditSpin(s, s + 1, s + 2, 0, kSmallBits, word & kSmallBits, 1);
        }
    }
    m_bReady = 1;
    return TRUE;
}

void CImageSetDlgVGA2::ApplyEdit(int editId) {
    BOOL ok = FALSE;
    const int typed = static_cast<int>(GetDlgItemInt(editId, &ok, TRUE));
    if (!ok) return;  // an emptied field applies nothing until a number is typed
    // Held to the row's range first: the spin would rewrite the box to its limit while the
    // typed number went to the camera.
    const int number = ClampToSpinRange(*this, editId + 1, typed);
    // The shared controls take their own edits; only when ApplySharedEdit declines is the id
    // looked up among the mark rows.
    if (ApplySharedEdit(editId, number)) return;
    // The trackbar sits one id below its edit. An edit that matches no row writes nothing.
    const int slider = editId - 1;
    for (int mark = 0; mark < 2; ++mark)
        for (const Field& f : kFields) {
            if (f.slider[mark] != slider) continue;
            int& word = Slot(m_Mark[mark], f.slot);
            const bool centre = f.slot == kCentreX || f.slot == kCentreY;
            // A centre replaces the whole word, while a small value is merged into the cached word
            // through MergeSmallValue.
            word = centre ? number : MergeSmallValue(word, number);
            // The spin rewrites the box when the number was held to the range.
            SetSliderSpinPos(*this, editId + 1, slider, centre ? number : number & kSmallBits);
            // Only this mark's one register is written, and it gets the cached word, so m_Mark and
            // the camera hold the same value.
            WriteReg(MarkRegs(mark)[f.slot], word);
            return;
        }
}

BOOL CImageSetDlgVGA2::OnCommand(WPARAM wp, LPARAM lp) {
    // The edit's id is in the low word. The base handler runs afterwards in every case.
    if (HIWORD(wp) == EN_CHANGE && m_bReady) ApplyEdit(LOWORD(wp));
    return CMonitorOutputDlg::OnCommand(wp, lp);
}

void CImageSetDlgVGA2::OnLine(int mark, int checkId) {
    // Sets or clears bit 0 from the box's state and writes the whole flags word.
    m_Mark[mark].flags = WithBit(m_Mark[mark].flags, 1, IsDlgButtonChecked(checkId) == BST_CHECKED);
    WriteReg(MarkRegs(mark)[kFlags], m_Mark[mark].flags);
}

void CImageSetDlgVGA2::OnLine1() { OnLine(0, IDC_VGA_LINE1); }

void CImageSetDlgVGA2::OnLine2() { OnLine(1, IDC_VGA_LINE2); }

bool CImageSetDlgVGA2::StripRect(int mark, RECT& rc) {
    CWnd* strip = GetDlgItem(kStrips[mark]);
    if (!strip) return false;
    // Window rectangles are in screen coordinates; mapping both corners into the dialog lets
    // OnPaint and OnLButtonUp compare client points with them.
    strip->GetWindowRect(&rc);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rc), 2);
    ::InflateRect(&rc, -1, -1);
    return true;
}

void CImageSetDlgVGA2::WriteColour(int mark, int index) {
    m_Mark[mark].colour = MergePaletteIndex(m_Mark[mark].colour, index);
    WriteReg(MarkRegs(mark)[kColour], m_Mark[mark].colour);
}

void CImageSetDlgVGA2::OnLButtonUp(UINT flags, CPoint pt) {
    CDialog::OnLButtonUp(flags, pt);
    for (int mark = 0; mark < 2; ++mark) {
        RECT rc;
        // A click outside this strip's rows, or a strip that does not exist, moves on to the next
        // mark.
        if (!StripRect(mark, rc) || pt.y < rc.top || pt.y >= rc.bottom) continue;
        const int cell = PaletteCellAt(rc.left, rc.right, pt.x);
        if (cell < 0) continue;
        WriteColour(mark, cell);
        // The repaint moves the red frame onto the newly chosen cell.
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        // At most one mark changes per click.
        return;
    }
}

void CImageSetDlgVGA2::OnPaint() {
    CPaintDC dc(this);
    for (int mark = 0; mark < 2; ++mark) {
        RECT rc;
        if (!StripRect(mark, rc)) continue;
        // Cells get an integer width, and the last cell runs to rc.right to take the remainder,
        // e.g. a 170-pixel strip gives 10 pixels to each of the first 15 cells and 20 to the last.
        const int width = (rc.right - rc.left) / kPaletteCells;
        const int current = m_Mark[mark].colour & kPaletteBits;
        // If the colour index matches no cell, the frame goes round the whole strip.
        RECT outline = rc;
        for (int d = 0; d < kPaletteCells; ++d) {
            RECT cell = {rc.left + d * width, rc.top, d == kPaletteCells - 1 ? rc.right : rc.left + (d + 1) * width,
                         rc.bottom};
            dc.FillSolidRect(&cell, kPalette[d]);
            if (d == current) outline = cell;
        }
        // The brush is made for each frame and deleted at once, so painting holds no GDI object
        // afterwards.
        HBRUSH red = ::CreateSolidBrush(kOutline);
        ::FrameRect(dc.m_hDC, &outline, red);
        ::DeleteObject(red);
    }
}

HBRUSH CImageSetDlgVGA2::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    const int id = wnd ? ::GetDlgCtrlID(wnd->m_hWnd) : 0;
    // Controls other than the two strips keep the default colouring.
    if (id != IDC_VGA_COLOR1 && id != IDC_VGA_COLOR2) return CDialog::OnCtlColor(dc, wnd, ctlColor);
    // The strips keep what the dialog painted under them.
    ::SetBkMode(dc->m_hDC, TRANSPARENT);
    // A null brush leaves the strip's background unpainted, so the cells drawn by OnPaint show
    // through it.
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

// Flags and colours are written straight to their registers. The positions, gain and exposure are
// typed into edits instead, and each SetDlgItemInt sends an EN_CHANGE that OnCommand applies as a
// typed number would be applied.
void CImageSetDlgVGA2::OnDefault() {
    SetWhiteBalanceGainsToDefault();
    for (int mark = 0; mark < 2; ++mark) {
        // Both marks are set to shown.
        m_Mark[mark].flags |= 1;
        CheckDlgButton(kLines[mark], BST_CHECKED);
        WriteReg(MarkRegs(mark)[kFlags], m_Mark[mark].flags);
    }
    for (int mark = 0; mark < 2; ++mark) {
        const DefaultMark& d = kDefaultMarks[mark];
        SetDlgItemInt(kFields[0].slider[mark] + 1, static_cast<UINT>(d.centreX), TRUE);
        SetDlgItemInt(kFields[1].slider[mark] + 1, static_cast<UINT>(d.centreY), TRUE);
        // The small fields range 0..7: what the register gets (180 & 7) is written directly.
        SetDlgItemInt(kFields[2].slider[mark] + 1, static_cast<UINT>(d.small & kSmallBits), TRUE);
        SetDlgItemInt(kFields[3].slider[mark] + 1, static_cast<UINT>(d.small & kSmallBits), TRUE);
    }
    // Both marks take palette index 0, the first colour in kPalette.
    for (int mark = 0; mark < 2; ++mark) WriteColour(mark, 0);
    CCameraUnit& cam = Camera();
    SetDlgItemInt(4032, static_cast<UINT>(cam.GetDefaultGain()), TRUE);
    SetDlgItemInt(4047, static_cast<UINT>(cam.GetDefaultExposure()), TRUE);
    // The repaint shows the new colour frames on both strips.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CImageSetDlgVGA2::SaveToCamera() {
    // Nothing is stored unless the user answers yes.
    if (AskStore() != IDYES) return;
    StoreStartupValues();
}
