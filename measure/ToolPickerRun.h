// A tool picker run for the control panel: the picker runs modally, then the panel's label names
// the picker's last picked kind and, when a button chose a kind, drawing of that kind starts.
#pragma once
#include "measure/ToolPickerDlg.h"

// What the control panel does after a picker (CControlDlg implements it; tests pass their own).
class IPickerPanel {
public:
    virtual ~IPickerPanel() = default;
    virtual void SetPickerLabel(PickerType type, const wchar_t* text) = 0;
    virtual void BeginMeasureItem(int kind) = 0;
};

// The label text of the picker's last picked kind, in the interface language.
void PickerLabelText(wchar_t* text, size_t cap, PickerType type);

// Runs the picker of `type` modally with `parent`, then updates the panel. Returns DoModal's code.
INT_PTR RunToolPicker(PickerType type, CWnd* parent, IPickerPanel& panel);
INT_PTR RunToolPicker(CToolPickerDlg& picker, IPickerPanel& panel);
// After a picker run: the label, then the item when a kind was chosen.
void FinishToolPicker(PickerType type, int chosen, IPickerPanel& panel);
