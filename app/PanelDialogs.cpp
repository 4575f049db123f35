/*
 * Maps every PanelDialog value to an opener in kPanelOpeners and builds the default
 * PanelDialogHooks that the panel calls to open dialogs, ask yes/no questions, prompt for a save
 * path and warn. Modal openers build the dialog on the stack, with the panel or its parent as
 * owner, and return DoModal's result. The capture property pages, the histogram and the modeless
 * measure dialogs return kPanelDialogMissing when there is nothing to show. A compile-time check
 * keeps the rows in enum order, so OpenPanelDialog indexes the table directly.
 */
#include "app/PanelDialogs.h"

#include "app/AppTexts.h"
#include "app/ControlDlg.h"
#include "app/MeasureApp.h"
#include "app/OptionSetDlg.h"

#include <commdlg.h>
#include <dshow.h>

#include "camera/Capture.h"
#include "measure/CalibSetDlg.h"
#include "measure/CounterSetDlg.h"
#include "measure/ImageSetDlgS.h"
#include "measure/MeasureSetDlg.h"
#include "measure/SaveSetDlg.h"
#include "measure/ScaleSetDlg.h"
#include "measure/WBSetDlg.h"
#include "measure/ToolPickerRun.h"
#include "settings/CameraSetDlg.h"
#include "settings/CameraSetDlgS.h"
#include "settings/ImageSetDlgCnv.h"
#include "settings/ImageSetDlg.h"
#include "settings/ImageSetDlgVisibleLight.h"
#include "settings/ImageSetDlgVGA.h"
#include "settings/ImageSetDlgVGA2.h"
#include "view/MultiFocusDlg.h"
#include "view/RecDlg.h"
#include "view/ToneCurveDlg.h"
#include "view/HistogramDlg.h"
#include "view/AutoIrisSetDlg.h"
#include "view/BinaryDlg.h"
#include "view/FocusDlg.h"
#include "mfc/MessageBoxFace.h"

namespace dv::app {

namespace {

// Camera 1 only when the current camera is exactly 1; any other value, out-of-range ones included,
// selects camera 0.
CCameraUnit& Current() { return theApp.m_Camera[theApp.m_nCurCamera == 1 ? 1 : 0]; }

INT_PTR OpenOptions(CControlDlg& panel) {
    COptionSetDlg dlg(&panel);
    return dlg.DoModal();
}

INT_PTR OpenFormatPage(CControlDlg& panel) {
    // Without a capture object on the current camera there is no property page to show, which is
    // reported as missing.
    CCapture* capture = Current().m_pCapture;
    if (!capture) return kPanelDialogMissing;
    return capture->ShowFormatPropertyPage(panel.m_hWnd);
}

INT_PTR OpenDevicePages(CControlDlg& panel) {
    CCapture* capture = Current().m_pCapture;
    if (!capture) return kPanelDialogMissing;
    return capture->ShowDevicePropertyPage(panel.m_hWnd);
}

// The camera settings talk to the main dialog (stop and restart): it is their parent.
INT_PTR OpenCameraSettings(CControlDlg& panel) {
    // GetParent is called only when the panel has a window; otherwise the dialog is created
    // without an owner.
    CCameraSetDlg dlg(panel.m_hWnd ? panel.GetParent() : nullptr);
    return dlg.DoModal();
}

INT_PTR OpenCompactCameraSettings(CControlDlg& panel) {
    CCameraSetDlgS dlg(panel.m_hWnd ? panel.GetParent() : nullptr);
    return dlg.DoModal();
}

INT_PTR OpenConverterImageSettings(CControlDlg& panel) {
    CImageSetDlgCnv dlg(&panel);
    return dlg.DoModal();
}

INT_PTR OpenVisibleLight(CControlDlg& panel) {
    CImageSetDlgVisibleLight dlg(&panel);
    // The dialog edits the same camera that Current picks, by the same 1-or-0 rule.
    dlg.m_nCamera = theApp.m_nCurCamera == 1 ? 1 : 0;
    return dlg.DoModal();
}

INT_PTR OpenImageFilter(CControlDlg& panel) {
    CImageSetDlg dlg(&panel);
    return dlg.DoModal();
}

template <PickerType Type>
INT_PTR OpenPicker(CControlDlg& panel) {
    return RunToolPicker(Type, &panel, panel);
}

INT_PTR OpenMultiFocus(CControlDlg& panel) {
    CMultiFocusDlg dlg(&panel);
    return dlg.DoModal();
}

INT_PTR OpenRec(CControlDlg& panel) {
    CRecDlg dlg(&panel);
    return dlg.DoModal();
}

// Generic modal opener for every dialog whose constructor takes only the owner window.
template <class Popup>
INT_PTR OpenPopup(CControlDlg& panel) {
    Popup dlg(&panel);
    return dlg.DoModal();
}

// The panel has switched the histogram: shown near the cursor, or hidden again.
INT_PTR OpenHistogram(CControlDlg& panel) {
    // A window object without a handle is reported as missing and never shown.
    CHistogramDlg& window = HistogramWindow(panel.m_hWnd ? panel.GetParent() : nullptr);
    if (!window.m_hWnd) return kPanelDialogMissing;
    // The panel has already flipped m_bHistogramShown, so this only follows the flag: shown near
    // the cursor when set, closed otherwise, and IDOK either way.
    if (theApp.m_bHistogramShown)
        window.ShowNearCursor();
    else
        window.Close();
    return IDOK;
}

INT_PTR OpenCalibration(CControlDlg& panel) {
    // Open reports whether the modeless dialog is there; true becomes IDOK and false becomes
    // kPanelDialogMissing.
    return CCalibSetDlg::Open(panel.m_hWnd ? panel.GetParent() : nullptr) ? IDOK : kPanelDialogMissing;
}

INT_PTR OpenCounter(CControlDlg& panel) {
    return CCounterSetDlg::Open(panel.m_hWnd ? panel.GetParent() : nullptr) ? IDOK : kPanelDialogMissing;
}

INT_PTR OpenMeasureSet(CControlDlg& panel) {
    return CMeasureSetDlg::Open(panel.m_hWnd ? panel.GetParent() : nullptr) ? IDOK : kPanelDialogMissing;
}

}  // namespace

// Rows without an opener are the dialogs still to come; their labels do nothing visible until then.
// Row i is the row of dialog i (checked below): the table is read by position.
constexpr PanelOpenerRow kPanelOpeners[kPanelDialogCount] = {
    {PanelDialog::ScaleSet, &OpenPopup<CScaleSetDlg>, "CScaleSetDlg"},
    {PanelDialog::WBSet, &OpenPopup<CWBSetDlg>, "CWBSetDlg"},
    {PanelDialog::SaveSet, &OpenPopup<CSaveSetDlg>, "CSaveSetDlg"},
    {PanelDialog::OptionSet, &OpenOptions, "COptionSetDlg"},
    {PanelDialog::CameraSet, &OpenCameraSettings, "CCameraSetDlg"},
    {PanelDialog::CameraSetS, &OpenCompactCameraSettings, "CCameraSetDlgS"},
    {PanelDialog::DShowFormatPage, &OpenFormatPage, "format property page"},
    {PanelDialog::DShowDevicePages, &OpenDevicePages, "device property pages"},
    {PanelDialog::ImageSetCnv, &OpenConverterImageSettings, "CImageSetDlgCnv"},
    {PanelDialog::ImageSetVisibleLight, &OpenVisibleLight, "CImageSetDlgVisibleLight"},
    {PanelDialog::ImageSet, &OpenImageFilter, "CImageSetDlg"},
    {PanelDialog::ImageSetS, &OpenPopup<CImageSetDlgS>, "CImageSetDlgS"},
    {PanelDialog::ImageSetVGA, &OpenPopup<CImageSetDlgVGA>, "CImageSetDlgVGA"},
    {PanelDialog::ImageSetVGA2, &OpenPopup<CImageSetDlgVGA2>, "CImageSetDlgVGA2"},
    {PanelDialog::Binary, &OpenPopup<CBinaryDlg>, "CBinaryDlg"},
    {PanelDialog::AutoIrisSet, &OpenPopup<CAutoIrisSetDlg>, "CAutoIrisSetDlg"},
    {PanelDialog::Focus, &OpenPopup<CFocusDlg>, "CFocusDlg"},
    {PanelDialog::Histogram, &OpenHistogram, "CHistogramDlg"},
    {PanelDialog::MultiFocus, &OpenMultiFocus, "CMultiFocusDlg"},
    {PanelDialog::ToneCurve, &OpenPopup<CToneCurveDlg>, "CToneCurveDlg"},
    {PanelDialog::Rec, &OpenRec, "CRecDlg"},
    {PanelDialog::LengthSelect, &OpenPicker<PickerType::Length>, "CLengthSelectDlg"},
    {PanelDialog::AreaSelect, &OpenPicker<PickerType::Area>, "CAreaSelectDlg"},
    {PanelDialog::AngleSelect, &OpenPicker<PickerType::Angle>, "CAngleSelectDlg"},
    {PanelDialog::LineSelect, &OpenPicker<PickerType::Drawing>, "CLineSelectDlg"},
    {PanelDialog::MeasureSet, &OpenMeasureSet, "CMeasureSetDlg"},
    {PanelDialog::CalibSet, &OpenCalibration, "CCalibSetDlg"},
    {PanelDialog::CounterSet, &OpenCounter, "CCounterSetDlg"},
};

namespace {
// Evaluated at compile time: row i must name dialog i, because OpenPanelDialog reads the row at
// the enum's value without searching.
constexpr bool RowsInDialogOrder() {
    for (int i = 0; i < kPanelDialogCount; ++i)
        if (static_cast<int>(kPanelOpeners[i].dialog) != i) return false;
    return true;
}
static_assert(RowsInDialogOrder(), "each opener row sits at the position of its dialog");
}  // namespace

INT_PTR OpenPanelDialog(CControlDlg& panel, PanelDialog dialog) {
    const int i = static_cast<int>(dialog);
    // A value cast from outside the enum, a misplaced row or a row without an opener all give
    // kPanelDialogMissing instead of a call through a bad pointer.
    if (i < 0 || i >= kPanelDialogCount || kPanelOpeners[i].dialog != dialog || !kPanelOpeners[i].open)
        return kPanelDialogMissing;
    return kPanelOpeners[i].open(panel);
}

namespace {

// Loads the title and filter texts and runs the save dialog directly on the caller's path buffer.
// The filter text should end in '|', so that after the replacement the list ends in the double NUL
// the system expects.
bool PromptSave(HWND owner, SavePrompt& prompt) {
    wchar_t title[kTextMax], filter[kTextMax];
    LoadText(title, prompt.titleId);
    LoadText(filter, prompt.filterId);
    // The filter text separates its entries with '|'; the system wants NUL characters.
    for (wchar_t* c = filter; *c; ++c)
        if (*c == L'|') *c = L'\0';
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.lpstrFile = prompt.path;
    // pathChars bounds how much the dialog may write into path, which carries the initial name in
    // and the chosen name out.
    ofn.nMaxFile = static_cast<DWORD>(prompt.pathChars);
    ofn.lpstrTitle = title;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrDefExt = prompt.defExt;
    // The read-only box is hidden, and choosing an existing file asks for confirmation before
    // returning.
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    if (!::GetSaveFileNameW(&ofn)) return false;
    // The index comes back 1-based, the filter entry selected when the user confirmed; for
    // example, 2 for the second description/pattern pair.
    prompt.filterIndex = static_cast<int>(ofn.nFilterIndex);
    return true;
}

}  // namespace

// The lambdas capture the panel by pointer, so the hooks must not be called after the panel is
// destroyed.
PanelDialogHooks DefaultPanelDialogHooks(CControlDlg& panel) {
    PanelDialogHooks hooks;
    CControlDlg* p = &panel;
    hooks.open = [p](PanelDialog dialog) { return OpenPanelDialog(*p, dialog); };
    hooks.ask = [p](UINT textId, UINT captionId) {
        wchar_t text[kTextMax], caption[kTextMax];
        // Returns the message box's result, which with MB_YESNO is IDYES or IDNO.
        return AfxShowMessageBox(p->m_hWnd, LoadText(text, textId), LoadText(caption, captionId), MB_YESNO | MB_ICONQUESTION);
    };
    hooks.promptSave = [p](SavePrompt& prompt) { return PromptSave(p->m_hWnd, prompt); };
    hooks.warn = [p](UINT textId) {
        wchar_t text[kTextMax];
        // Warnings take the application's name as caption and give no result back.
        AfxShowMessageBox(p->m_hWnd, LoadText(text, textId), theApp.m_pszAppName, MB_OK | MB_ICONEXCLAMATION);
    };
    return hooks;
}

}  // namespace dv::app
