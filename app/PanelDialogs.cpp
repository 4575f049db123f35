#include "app/PanelDialogs.h"

#include "app/AppTexts.h"
#include "app/ControlDlg.h"
#include "app/MeasureApp.h"
#include "app/OptionSetDlg.h"

#include <commdlg.h>
#include <dshow.h>

#include "camera/Capture.h"
#include "measure/CalibSetDlg.h"
#include "measure/ToolPickerRun.h"
#include "settings/ImageSetDlg.h"
#include "settings/ImageSetDlgVisibleLight.h"
#include "view/RecDlg.h"

namespace dv::app {

namespace {

CCameraUnit& Current() { return theApp.m_Camera[theApp.m_nCurCamera == 1 ? 1 : 0]; }

INT_PTR OpenOptions(CControlDlg& panel) {
    COptionSetDlg dlg(&panel);
    return dlg.DoModal();
}

INT_PTR OpenFormatPage(CControlDlg& panel) {
    CCapture* capture = Current().m_pCapture;
    if (!capture) return kPanelDialogMissing;
    return capture->ShowFormatPropertyPage(panel.m_hWnd);
}

INT_PTR OpenDevicePages(CControlDlg& panel) {
    CCapture* capture = Current().m_pCapture;
    if (!capture) return kPanelDialogMissing;
    return capture->ShowDevicePropertyPage(panel.m_hWnd);
}

INT_PTR OpenVisibleLight(CControlDlg& panel) {
    CImageSetDlgVisibleLight dlg(&panel);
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

INT_PTR OpenRec(CControlDlg& panel) {
    CRecDlg dlg(&panel);
    return dlg.DoModal();
}

INT_PTR OpenCalibration(CControlDlg& panel) {
    return CCalibSetDlg::Open(panel.m_hWnd ? panel.GetParent() : nullptr) ? IDOK : kPanelDialogMissing;
}

}  // namespace

// Rows without an opener are the dialogs still to come; their labels do nothing visible until then.
const PanelOpenerRow kPanelOpeners[kPanelDialogCount] = {
    {PanelDialog::ScaleSet, nullptr, "CScaleSetDlg"},
    {PanelDialog::WBSet, nullptr, "CWBSetDlg"},
    {PanelDialog::SaveSet, nullptr, "CSaveSetDlg"},
    {PanelDialog::OptionSet, &OpenOptions, "COptionSetDlg"},
    {PanelDialog::CameraSet, nullptr, "CCameraSetDlg"},
    {PanelDialog::CameraSetS, nullptr, "CCameraSetDlgS"},
    {PanelDialog::DShowFormatPage, &OpenFormatPage, "format property page"},
    {PanelDialog::DShowDevicePages, &OpenDevicePages, "device property pages"},
    {PanelDialog::ImageSetCnv, nullptr, "CImageSetDlgCnv"},
    {PanelDialog::ImageSetVisibleLight, &OpenVisibleLight, "CImageSetDlgVisibleLight"},
    {PanelDialog::ImageSet, &OpenImageFilter, "CImageSetDlg"},
    {PanelDialog::ImageSetS, nullptr, "CImageSetDlgS"},
    {PanelDialog::ImageSetVGA, nullptr, "CImageSetDlgVGA"},
    {PanelDialog::ImageSetVGA2, nullptr, "CImageSetDlgVGA2"},
    {PanelDialog::Binary, nullptr, "CBinaryDlg"},
    {PanelDialog::AutoIrisSet, nullptr, "CAutoIrisSetDlg"},
    {PanelDialog::Focus, nullptr, "CFocusDlg"},
    {PanelDialog::Histogram, nullptr, "CHistogramDlg"},
    {PanelDialog::MultiFocus, nullptr, "CMultiFocusDlg"},
    {PanelDialog::ToneCurve, nullptr, "CToneCurveDlg"},
    {PanelDialog::Rec, &OpenRec, "CRecDlg"},
    {PanelDialog::LengthSelect, &OpenPicker<PickerType::Length>, "CLengthSelectDlg"},
    {PanelDialog::AreaSelect, &OpenPicker<PickerType::Area>, "CAreaSelectDlg"},
    {PanelDialog::AngleSelect, &OpenPicker<PickerType::Angle>, "CAngleSelectDlg"},
    {PanelDialog::LineSelect, &OpenPicker<PickerType::Drawing>, "CLineSelectDlg"},
    {PanelDialog::MeasureSet, nullptr, "CMeasureSetDlg"},
    {PanelDialog::CalibSet, &OpenCalibration, "CCalibSetDlg"},
    {PanelDialog::CounterSet, nullptr, "CCounterSetDlg"},
};

INT_PTR OpenPanelDialog(CControlDlg& panel, PanelDialog dialog) {
    const int i = static_cast<int>(dialog);
    if (i < 0 || i >= kPanelDialogCount || !kPanelOpeners[i].open) return kPanelDialogMissing;
    return kPanelOpeners[i].open(panel);
}

namespace {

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
    ofn.nMaxFile = static_cast<DWORD>(prompt.pathChars);
    ofn.lpstrTitle = title;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrDefExt = prompt.defExt;
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    if (!::GetSaveFileNameW(&ofn)) return false;
    prompt.filterIndex = static_cast<int>(ofn.nFilterIndex);
    return true;
}

}  // namespace

PanelDialogHooks DefaultPanelDialogHooks(CControlDlg& panel) {
    PanelDialogHooks hooks;
    CControlDlg* p = &panel;
    hooks.open = [p](PanelDialog dialog) { return OpenPanelDialog(*p, dialog); };
    hooks.ask = [p](UINT textId, UINT captionId) {
        wchar_t text[kTextMax], caption[kTextMax];
        return ::MessageBoxW(p->m_hWnd, LoadText(text, textId), LoadText(caption, captionId), MB_YESNO | MB_ICONQUESTION);
    };
    hooks.promptSave = [p](SavePrompt& prompt) { return PromptSave(p->m_hWnd, prompt); };
    hooks.warn = [p](UINT textId) {
        wchar_t text[kTextMax];
        ::MessageBoxW(p->m_hWnd, LoadText(text, textId), L"Dravion", MB_OK | MB_ICONEXCLAMATION);
    };
    return hooks;
}

}  // namespace dv::app
