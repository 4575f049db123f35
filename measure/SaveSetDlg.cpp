/*
 * The save-settings popup: OnInitDialog copies theApp.m_Save into its check boxes, radio groups
 * and base-name edit, UpdateEnabling keeps dependent controls enabled or greyed as boxes change,
 * and OnDestroy writes the controls back into theApp.m_Save when the popup closes. The radio
 * groups rely on consecutive control ids, so a setting index is the offset from the group's first
 * id.
 */
#include "measure/SaveSetDlg.h"

#include "app/MeasureApp.h"
#include "res/ids_panel_popups.h"

namespace {

constexpr int kFileTypes = 4;
constexpr int kFileTiff = 3;
constexpr int kMeasureModes = 3;
constexpr int kNameModes = 2;

}  // namespace

void ApplySaveFileType(SaveSettingsBlock& save, int fileType) {
    // Values outside 1..4, such as the 0 TickedRadio gives when no button is on, leave both
    // entries unchanged.
    if (fileType < 1 || fileType > kFileTypes) return;
    save.FileType[0] = fileType;
    // Only types 3 and 4 also set the second entry; types 1 and 2 change the first alone.
    if (fileType >= kFileTiff) save.FileType[1] = fileType;
}

CSaveSetDlg::CSaveSetDlg(CWnd* parent) : CToolPopupDlg(IDD, parent, 0) {}

BOOL CSaveSetDlg::OnInitDialog() {
    CToolPopupDlg::OnInitDialog();  // placed at the cursor, timer 1224 started
    const SaveSettingsBlock& save = theApp.m_Save;
    CheckDlgButton(IDC_SAVESET_AUTO, save.Auto ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_SAVESET_MEASURE, save.Measure ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_SAVESET_AREA, save.SaveArea ? BST_CHECKED : BST_UNCHECKED);
    CheckRadioButton(IDC_SAVESET_BY_TIME, IDC_SAVESET_BY_NUMBER,
                     save.AutoMode == 0 ? IDC_SAVESET_BY_TIME : IDC_SAVESET_BY_NUMBER);
    // An out-of-range mode leaves the whole group unticked, and OnDestroy then keeps the stored
    // mode.
    if (save.MeasureMode >= 0 && save.MeasureMode < kMeasureModes)
        CheckRadioButton(IDC_SAVESET_MEASURE_DRAW, IDC_SAVESET_MEASURE_APART, IDC_SAVESET_MEASURE_DRAW + save.MeasureMode);
    // One character below kPathChars, leaving room for the terminator GetDlgItemText writes in
    // OnDestroy.
    SendDlgItemMessage(IDC_SAVESET_BASE, EM_LIMITTEXT, kPathChars - 1);
    SetDlgItemText(IDC_SAVESET_BASE, save.Base);
    if (save.FilterIndex >= 1 && save.FilterIndex <= kFileTypes)
        CheckRadioButton(IDC_SAVESET_BMP, IDC_SAVESET_PNG, IDC_SAVESET_BMP + save.FilterIndex - 1);
    UpdateEnabling();
    return TRUE;
}

BOOL CSaveSetDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp);
    // Clicks on the three check boxes only re-evaluate enabling; every other command goes to the
    // base popup.
    if (HIWORD(wp) == BN_CLICKED && (id == IDC_SAVESET_AUTO || id == IDC_SAVESET_MEASURE || id == IDC_SAVESET_AREA)) {
        UpdateEnabling();
        return TRUE;
    }
    return CToolPopupDlg::OnCommand(wp, lp);
}

bool CSaveSetDlg::Ticked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED; }

void CSaveSetDlg::Enable(int id, bool enable) {
    if (const HWND control = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(control, enable ? TRUE : FALSE);
}

void CSaveSetDlg::UpdateEnabling() {
    const bool named = Ticked(IDC_SAVESET_AUTO);
    Enable(IDC_SAVESET_BY_TIME, named);
    Enable(IDC_SAVESET_BY_NUMBER, named);
    const bool area = Ticked(IDC_SAVESET_AREA);
    // Saving the area excludes saving measurements: the measure box and its mode radios are
    // greyed, whatever the measure box shows.
    Enable(IDC_SAVESET_MEASURE, !area);
    const bool measure = !area && Ticked(IDC_SAVESET_MEASURE);
    for (int id = IDC_SAVESET_MEASURE_DRAW; id <= IDC_SAVESET_MEASURE_APART; ++id) Enable(id, measure);
}

int CSaveSetDlg::TickedRadio(int first, int count) const {
    // Returns a 1-based position so that 0 can mean nothing ticked.
    for (int i = 0; i < count; ++i)
        if (Ticked(first + i)) return i + 1;
    return 0;
}

void CSaveSetDlg::OnDestroy() {
    // Stopped before the controls are read, so the timer cannot fire while the popup is being torn
    // down.
    KillTimer(kPopupTimer);
    SaveSettingsBlock& save = theApp.m_Save;
    save.Auto = Ticked(IDC_SAVESET_AUTO) ? 1 : 0;
    save.Measure = Ticked(IDC_SAVESET_MEASURE) ? 1 : 0;
    save.SaveArea = Ticked(IDC_SAVESET_AREA) ? 1 : 0;
    // A group with nothing ticked leaves its stored mode as it was.
    if (const int mode = TickedRadio(IDC_SAVESET_BY_TIME, kNameModes)) save.AutoMode = mode - 1;
    if (const int mode = TickedRadio(IDC_SAVESET_MEASURE_DRAW, kMeasureModes)) save.MeasureMode = mode - 1;
    ApplySaveFileType(save, TickedRadio(IDC_SAVESET_BMP, kFileTypes));
    GetDlgItemText(IDC_SAVESET_BASE, save.Base, kPathChars);
    CToolPopupDlg::OnDestroy();
}
