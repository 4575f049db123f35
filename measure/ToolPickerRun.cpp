/*
 * Ends every picker run: DoModal, then the panel's label and possibly a new item, through
 * IPickerPanel so tests can stand in for the control panel.
 */
#include "measure/ToolPickerRun.h"

#include "app/AppTexts.h"
#include "app/MeasureApp.h"

void PickerLabelText(wchar_t* text, size_t cap, PickerType type) {
    LoadText(text, cap, PickerLabelId(type, LastPickedKind(theApp.m_workspace, type)));
}

// The label is updated on every run, even an unchosen or cancelled one. An item starts only when
// chosen is set and the last kind maps to an item kind, so the drawing grid (-1) starts none.
void FinishToolPicker(PickerType type, int chosen, IPickerPanel& panel) {
    wchar_t text[kTextMax];
    PickerLabelText(text, kTextMax, type);
    panel.SetPickerLabel(type, text);
    if (!chosen) return;
    const int kind = ItemKindOf(type, LastPickedKind(theApp.m_workspace, type));
    if (kind >= 0) panel.BeginMeasureItem(kind);
}

INT_PTR RunToolPicker(CToolPickerDlg& picker, IPickerPanel& panel) {
    const INT_PTR result = picker.DoModal();
    FinishToolPicker(picker.Type(), picker.Chosen(), panel);
    return result;
}

INT_PTR RunToolPicker(PickerType type, CWnd* parent, IPickerPanel& panel) {
    CToolPickerDlg picker(type, parent);
    return RunToolPicker(picker, panel);
}
