// Combo box entries that carry a value of their own (item data), so a choice is read by its value
// rather than by its place in the list or its text.
#pragma once
#include "mfc/Mfc.h"

inline int AddComboItem(CComboBox& list, const wchar_t* text, int data) {
    const int index = list.AddString(text);
    if (index >= 0) list.SetItemData(index, static_cast<DWORD_PTR>(data));
    return index;
}

// Selects the entry whose item data is `data`; false (no selection) when there is none.
inline bool SelectComboData(CComboBox& list, int data) {
    for (int i = 0; i < list.GetCount(); ++i) {
        if (static_cast<int>(list.GetItemData(i)) != data) continue;
        list.SetCurSel(i);
        return true;
    }
    list.SetCurSel(-1);
    return false;
}

// The item data of the selection; `fallback` without one.
inline int SelectedComboData(const CComboBox& list, int fallback) {
    const int sel = list.GetCurSel();
    return sel < 0 ? fallback : static_cast<int>(list.GetItemData(sel));
}
