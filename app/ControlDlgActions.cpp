// The label actions of the control panel: one table from label index to action, and the actions
// that switch modes, open the dialogs of the opener table and start measurement items.
#include "app/ControlDlg.h"

#include <iterator>
#include <mutex>

#include "app/AppMessages.h"
#include "app/AppTexts.h"
#include "app/MeasureApp.h"
#include "platform/ConditionWait.h"
#include "platform/WideFormat.h"
#include "res/ids_panel.h"
#include "settings/CameraSetDlg.h"
#include "view/FrameAnalysis.h"
#include "view/ProfileWindows.h"

using namespace dv::app;

namespace {

using LabelAction = void (CControlDlg::*)(int);

// Label index -> action; both clicks go to the same member, which tells them apart.
constexpr LabelAction kLabelActions[kPanelItemCount] = {
    &CControlDlg::OnLiveItem,            // 0
    &CControlDlg::OnStillItem,           // 1
    &CControlDlg::OnTriggerItem,         // 2
    &CControlDlg::OnZoomItem,            // 3
    &CControlDlg::OnWhiteBalanceItem,    // 4
    &CControlDlg::OnSaveItem,            // 5
    &CControlDlg::OnOptionsItem,         // 6
    &CControlDlg::OnCameraSetItem,       // 7
    &CControlDlg::OnFilterSetItem,       // 8
    &CControlDlg::OnMonitorSetItem,      // 9
    &CControlDlg::OnBinaryItem,          // 10
    &CControlDlg::OnAutoIrisItem,        // 11
    &CControlDlg::OnFocusItem,           // 12
    &CControlDlg::OnHistogramItem,       // 13
    &CControlDlg::OnMultiFocusItem,      // 14
    &CControlDlg::OnToneCurveItem,       // 15
    &CControlDlg::OnProfileItem,         // 16
    &CControlDlg::OnRecordItem,          // 17
    &CControlDlg::OnPseudoColorItem,     // 18: hidden
    &CControlDlg::OnDistanceItem,        // 19
    &CControlDlg::OnAreaItem,            // 20
    &CControlDlg::OnAngleItem,           // 21
    &CControlDlg::OnDrawItem,            // 22
    &CControlDlg::OnMeasureSetItem,      // 23
    &CControlDlg::OnCalibItem,           // 24
    &CControlDlg::OnMeasureDeleteItem,   // 25
    &CControlDlg::ExportMeasureResults,  // 26
    &CControlDlg::OnManualCountItem,     // 27
    &CControlDlg::OnCounterSetItem,      // 28
    &CControlDlg::OnCounterDeleteItem,   // 29
    &CControlDlg::ExportCounterList,     // 30
};

// Link options of the two-camera mode (indexes into m_TwoCamMode).
constexpr int kLinkScale = 2;
constexpr int kLinkBinary = 6;
constexpr int kLinkAI = 7;

// Line profile modes: a new line being placed; 2 is a finished line being dragged.
constexpr int kProfilePlacing = 1;

constexpr int kPaneAutoIris = 5;
constexpr int kPaneZoom = 10;

bool Linked(int option) { return theApp.m_bTwoCameras && theApp.m_TwoCamMode[option]; }

int CurrentIndex() { return theApp.m_nCurCamera == 1 ? 1 : 0; }

// The label and picker of each measurement family.
struct PickerLabel {
    PickerType type;
    int labelId;
    PanelDialog picker;
};
constexpr PickerLabel kPickerLabels[] = {
    {PickerType::Length, IDC_LABEL_DISTANCE, PanelDialog::LengthSelect},
    {PickerType::Area, IDC_LABEL_AREA, PanelDialog::AreaSelect},
    {PickerType::Angle, IDC_LABEL_ANGLE, PanelDialog::AngleSelect},
    {PickerType::Drawing, IDC_LABEL_DRAW, PanelDialog::LineSelect},
};

const PickerLabel* PickerLabelOf(PickerType type) {
    for (const PickerLabel& p : kPickerLabels)
        if (p.type == type) return &p;
    return nullptr;
}

// Camera types whose monitor settings are the second dialog.
bool UsesSecondMonitorDialog(int type) { return type == 92 || type == 95 || type == 97 || type == 99; }

}  // namespace

void CControlDlg::RunLabelAction(int index, int action) {
    if (index < 0 || index >= kPanelItemCount) return;
    (this->*kLabelActions[index])(action);
}

INT_PTR CControlDlg::OpenDialog(PanelDialog dialog, bool repaint) {
    const INT_PTR result = m_dialogs.open ? m_dialogs.open(dialog) : kPanelDialogMissing;
    if (repaint && m_hWnd) Invalidate(FALSE);
    return result;
}

void CControlDlg::SendPaneText(int pane, const wchar_t* text) {
    if (CWnd* main = MainWindow()) main->SendMessage(WM_APP_SET_STATUS_TEXT, pane, reinterpret_cast<LPARAM>(text));
}

void CControlDlg::UpdateOfferedFileType() {
    theApp.m_Save.FilterIndex = OfferedFileType(theApp.m_Save, CurrentCamera().m_Color);
}

void CControlDlg::OnZoomItem(int action) {
    if (action == 1) OpenDialog(PanelDialog::ScaleSet);
    if (action != 0) return;
    if (Linked(kLinkScale)) {
        theApp.m_nZoom[0] = NextZoomStep(theApp.m_nZoom[0]);
        theApp.m_nZoom[1] = theApp.m_nZoom[0];
    } else {
        theApp.m_nZoom[CurrentIndex()] = NextZoomStep(theApp.m_nZoom[CurrentIndex()]);
    }
    CWnd* main = MainWindow();
    if (main) main->PostMessage(WM_APP_ZOOM_CHANGED, 0, 0);
    wchar_t text[16];
    const int zoom = theApp.m_nZoom[CurrentIndex()];
    if (zoom == 0) dv::FormatWide(text, L"Fit");
    else dv::FormatWide(text, L"%d%%", zoom);
    SendPaneText(kPaneZoom, text);
}

void CControlDlg::OnWhiteBalanceItem(int action) {
    if (action == 1) OpenDialog(PanelDialog::WBSet);
    if (action == 0) CurrentCamera().m_BayerAutoWB = 1;
}

void CControlDlg::OnOptionsItem(int action) {
    if (action != 0) return;
    if (OpenDialog(PanelDialog::OptionSet) != IDOK) return;
    if (CWnd* main = MainWindow()) {
        main->SendMessage(WM_APP_RELAYOUT, 0, 0);
        main->SendMessage(WM_APP_THUMBNAIL_SETTINGS, 0, 0);
    }
    LayoutGroups();
    UpdateOfferedFileType();
}

void CControlDlg::OnCameraSetItem(int action) {
    if (action == 0) OpenDialog(PanelDialog::CameraSet);
    if (action != 1) return;
    if (CurrentCamera().m_Type != 1) {
        OpenDialog(PanelDialog::CameraSetS, false);
        return;
    }
    if (OpenDialog(PanelDialog::DShowFormatPage) == kPanelDialogMissing) return;
    // The page sets the format on the device only: the record decides the size of every start,
    // and a running picture is started again in the new size (a new display slot with it).
    CCameraUnit& camera = CurrentCamera();
    if (!KeepCaptureFormat(camera) || camera.m_DisplayMode == 0) return;
    if (CWnd* main = MainWindow()) main->SendMessage(WM_APP_RESTART_CAMERA, 0, 0);
}

namespace {

// Which image settings dialog a click opens for a camera type, and whether Cancel also puts the
// gain block back and applies it (the full restore).
struct ImageSettingsChoice {
    PanelDialog dialog;
    bool fullRestore;
};

ImageSettingsChoice ImageSettingsFor(int mode, int type) {
    if (mode == 1) return type == 1 ? ImageSettingsChoice{PanelDialog::ImageSet, false} : ImageSettingsChoice{PanelDialog::ImageSetS, true};
    if (type == 101 || type == 102) return {PanelDialog::ImageSetCnv, false};
    return {PanelDialog::ImageSetVisibleLight, true};
}

}  // namespace

void CControlDlg::OpenImageSettings(int mode) {
    if (mode != 0 && mode != 1) return;
    CCameraUnit& camera = CurrentCamera();
    if (mode == 0 && camera.m_Type == 1) {  // the device's own pages, nothing to restore
        theApp.m_bDShowPropertyPage = 1;
        OpenDialog(PanelDialog::DShowDevicePages);
        theApp.m_bDShowPropertyPage = 0;
        return;
    }
    const ImageSettingsChoice choice = ImageSettingsFor(mode, camera.m_Type);
    ImageSettingsSnapshot snapshot;
    TakeImageSettings(camera, camera, camera, choice.fullRestore, snapshot);
    if (OpenDialog(choice.dialog) == IDCANCEL) RestoreImageSettings(camera, snapshot);
}

void CControlDlg::OnFilterSetItem(int action) { OpenImageSettings(action); }

void CControlDlg::OnMonitorSetItem(int action) {
    if (action == 1) Invalidate(FALSE);
    if (action != 0) return;
    OpenDialog(UsesSecondMonitorDialog(CurrentCamera().m_Type) ? PanelDialog::ImageSetVGA2 : PanelDialog::ImageSetVGA);
}

void CControlDlg::OnBinaryItem(int action) {
    if (action == 1) OpenDialog(PanelDialog::Binary);
    if (action != 0) return;
    CCameraUnit& camera = CurrentCamera();
    camera.m_BinaryFlg = camera.m_BinaryFlg ? 0 : 1;
    const bool linked = Linked(kLinkBinary);
    if (linked) theApp.m_Camera[1 - CurrentIndex()].m_BinaryFlg = camera.m_BinaryFlg;
    RedrawStoppedCameras(linked ? TRUE : FALSE);
    Invalidate(FALSE);
}

void CControlDlg::OnAutoIrisItem(int action) {
    if (action == 1) OpenDialog(PanelDialog::AutoIrisSet);
    if (action != 0) return;
    CCameraUnit& camera = CurrentCamera();
    camera.m_AutoIris = NextAutoIris(camera.m_AutoIris);
    if (Linked(kLinkAI)) theApp.m_Camera[1 - CurrentIndex()].m_AutoIris = camera.m_AutoIris;
    wchar_t text[kTextMax] = L"";
    if (camera.m_AutoIris == 1) LoadText(text, IDS_AI_EXPOSURE);
    else if (camera.m_AutoIris == 2) LoadText(text, IDS_AI_GAIN);
    SendPaneText(kPaneAutoIris, text);
    Invalidate(FALSE);
}

void CControlDlg::OnFocusItem(int action) {
    if (action != 0) return;
    theApp.m_bFocusShown = theApp.m_bFocusShown ? 0 : 1;
    // The popup clears the flag when it closes; without a popup nobody would.
    if (OpenDialog(PanelDialog::Focus) == kPanelDialogMissing) theApp.m_bFocusShown = 0;
}

void CControlDlg::OnHistogramItem(int action) {
    if (action != 0) return;
    const int before = theApp.m_bHistogramShown;
    theApp.m_bHistogramShown = before ? 0 : 1;
    if (OpenDialog(PanelDialog::Histogram) == kPanelDialogMissing) theApp.m_bHistogramShown = before;
}

void CControlDlg::OnMultiFocusItem(int action) {
    const bool still = CurrentCamera().m_DisplayMode == 0;
    if (action == 0 && !still) {
        OpenDialog(PanelDialog::MultiFocus);
        return;
    }
    if ((action == 0 || action == 1) && still) {
        // 0: nothing was fused (no picture of the marked files could be fused), which the user
        // would otherwise not learn: the picture shown stays as it was.
        CWnd* main = MainWindow();
        if (main && main->SendMessage(WM_APP_FUSE_MARKED_FILES, 0, 0) == 0 && m_dialogs.warn)
            m_dialogs.warn(IDS_FUSION_FAILED);
    }
}

void CControlDlg::OnToneCurveItem(int action) {
    if (action == 0) OpenDialog(PanelDialog::ToneCurve);
}

// A profile record has its own lock (its critical section); the list changes under the exclusive
// list lock, so no image window's worker samples a record while it goes. Only a line being placed
// is taken back: in the dragging mode the last record is a finished line whose window draws it.
// A record's window goes before the record, as when the user closes it.
void CControlDlg::OnProfileItem(int action) {
    if (action != 0) return;
    std::unique_ptr<LineProfileRecord> taken;
    {
        dv::SrwExclusive hold(theApp.m_profilesLock);
        if (theApp.m_nProfileMode == kProfilePlacing) {
            if (!theApp.m_profiles.empty()) {
                taken = std::move(theApp.m_profiles.back());
                theApp.m_profiles.pop_back();
            }
            theApp.m_nProfileMode = 0;
            theApp.m_nProfileSel = -1;
            theApp.m_nProfileDragPt = -1;
        } else {
            auto record = std::make_unique<LineProfileRecord>();
            record->x1 = record->y1 = record->x2 = record->y2 = -1;
            theApp.m_profiles.push_back(std::move(record));
            theApp.m_nProfileMode = kProfilePlacing;
            theApp.m_nProfileSel = static_cast<int>(theApp.m_profiles.size()) - 1;
            theApp.m_nProfileDragPt = 0;
        }
    }
    if (taken && taken->pDlg) dv::view::DefaultProfileWindows().Close(*taken, &theApp.m_Profile);
    taken.reset();
    Invalidate(FALSE);
}

void CControlDlg::BeginMeasureItem(int kind) {
    CMeasureWorkspace& ws = theApp.m_workspace;
    if (!ws.BeginItem(kind, theApp.m_bShowXYAtStart, theApp.m_counter.m_proto)) RedrawStoppedCameras(TRUE);
    if (m_hWnd) Invalidate(FALSE);
}

void CControlDlg::SetPickerLabel(PickerType type, const wchar_t* text) {
    if (const PickerLabel* p = PickerLabelOf(type)) SetDlgItemText(p->labelId, text);
}

void CControlDlg::StartPickedItem(PickerType type) {
    const int kind = ItemKindOf(type, LastPickedKind(theApp.m_workspace, type));
    if (kind >= 0) BeginMeasureItem(kind);
}

void CControlDlg::RunPicker(PickerType type) {
    if (const PickerLabel* p = PickerLabelOf(type)) OpenDialog(p->picker);
}

void CControlDlg::OnDistanceItem(int action) {
    if (action == 0) StartPickedItem(PickerType::Length);
    if (action == 1) RunPicker(PickerType::Length);
}

void CControlDlg::OnAreaItem(int action) {
    if (action == 0) StartPickedItem(PickerType::Area);
    if (action == 1) RunPicker(PickerType::Area);
}

void CControlDlg::OnAngleItem(int action) {
    if (action == 0) StartPickedItem(PickerType::Angle);
    if (action == 1) RunPicker(PickerType::Angle);
}

void CControlDlg::OnDrawItem(int action) {
    if (action == 0) StartPickedItem(PickerType::Drawing);
    if (action == 1) RunPicker(PickerType::Drawing);
}

void CControlDlg::OnMeasureSetItem(int action) {
    if (action == 0) OpenDialog(PanelDialog::MeasureSet);
}

void CControlDlg::OnCalibItem(int action) {
    if (action == 0) OpenDialog(PanelDialog::CalibSet);
}

void CControlDlg::OnManualCountItem(int action) {
    if (action == 0) BeginMeasureItem(kKindCountPoints);
}

void CControlDlg::OnCounterSetItem(int action) {
    if (action == 0) OpenDialog(PanelDialog::CounterSet);
}
