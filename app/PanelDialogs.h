// The dialogs the control panel's labels open, one row each in one opener table. A row whose
// dialog does not exist yet has no opener: opening it shows nothing, like a dialog that cannot be
// created. The panel opens every dialog through its PanelDialogHooks, which tests replace.
#pragma once
#include <windows.h>

#include <cstddef>
#include <functional>

class CControlDlg;

namespace dv::app {

enum class PanelDialog : int {
    ScaleSet,               // CScaleSetDlg (105), zoom
    WBSet,                  // CWBSetDlg (106)
    SaveSet,                // CSaveSetDlg (107)
    OptionSet,              // COptionSetDlg
    CameraSet,              // CCameraSetDlg (114)
    CameraSetS,             // CCameraSetDlgS (115)
    DShowFormatPage,        // the DirectShow device's format property page
    DShowDevicePages,       // the DirectShow device's own property pages
    ImageSetCnv,            // CImageSetDlgCnv (136)
    ImageSetVisibleLight,   // CImageSetDlgVisibleLight (10001)
    ImageSet,               // CImageSetDlg (116)
    ImageSetS,              // CImageSetDlgS (117)
    ImageSetVGA,            // CImageSetDlgVGA (118)
    ImageSetVGA2,           // CImageSetDlgVGA2 (6231)
    Binary,                 // CBinaryDlg (119)
    AutoIrisSet,            // CAutoIrisSetDlg (120)
    Focus,                  // CFocusDlg (121)
    Histogram,              // CHistogramDlg (122), modeless
    MultiFocus,             // CMultiFocusDlg (124)
    ToneCurve,              // CToneCurveDlg (125)
    Rec,                    // CRecDlg (6233)
    LengthSelect,           // CLengthSelectDlg (126), then the label and the item
    AreaSelect,             // CAreaSelectDlg (127)
    AngleSelect,            // CAngleSelectDlg (128)
    LineSelect,             // CLineSelectDlg (129)
    MeasureSet,             // CMeasureSetDlg (6102), modeless
    CalibSet,               // CCalibSetDlg (6222), modeless
    CounterSet,             // CCounterSetDlg (133), modeless
    Count
};
constexpr int kPanelDialogCount = static_cast<int>(PanelDialog::Count);

// Result of an opener whose dialog is not there (not built yet, or it could not be created).
constexpr INT_PTR kPanelDialogMissing = -1;

// One row: the dialog, its opener (null while the dialog does not exist) and its name for reports.
using PanelOpenerFn = INT_PTR (*)(CControlDlg& panel);
struct PanelOpenerRow {
    PanelDialog dialog;
    PanelOpenerFn open;
    const char* name;
};
extern const PanelOpenerRow kPanelOpeners[kPanelDialogCount];

// Runs the table's opener of `dialog`; kPanelDialogMissing when it has none.
INT_PTR OpenPanelDialog(CControlDlg& panel, PanelDialog dialog);

// A save file prompt: title and filter texts, the path in and out, the chosen filter entry (from 1)
// out. False when cancelled.
struct SavePrompt {
    UINT titleId = 0;
    UINT filterId = 0;
    const wchar_t* defExt = L"csv";
    wchar_t* path = nullptr;
    size_t pathChars = 0;
    int filterIndex = 1;
};

// What the panel asks of the user and of the dialogs; tests put in their own.
struct PanelDialogHooks {
    std::function<INT_PTR(PanelDialog)> open;
    // Yes/No question with the question icon; IDYES or IDNO.
    std::function<int(UINT textId, UINT captionId)> ask;
    std::function<bool(SavePrompt&)> promptSave;
    // A message with the exclamation icon.
    std::function<void(UINT textId)> warn;
};

// The hooks that open the real dialogs and message boxes with `panel` as owner.
PanelDialogHooks DefaultPanelDialogHooks(CControlDlg& panel);

}  // namespace dv::app
