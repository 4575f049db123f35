/*
 * Thin wrappers sending list-view messages to a result list, each returning a neutral value (0 or
 * -1) when the handle is not a window.
 */
#include "measure/ResultList.h"

#include <commctrl.h>

#include "WideFormat.h"

namespace dv::measure {

int ListRowCount(HWND list) {
    if (!IsWindow(list)) return 0;
    return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
}

int FindItemRow(HWND list, int id, int after) {
    if (!IsWindow(list)) return -1;
    LVFINDINFOW find{};
    find.flags = LVFI_PARAM;
    find.lParam = id;
    // `after` goes straight to LVM_FINDITEMW, where -1 starts the search at the first row.
    return static_cast<int>(SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(&find)));
}

int InsertListRow(HWND list, int index, int number, int id) {
    if (!IsWindow(list)) return -1;
    wchar_t text[16];
    // The row number is written into column 0; the other columns are filled later with
    // SetListText.
    dv::FormatWide(text, L"%d", number);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = index;
    item.pszText = text;
    item.lParam = id;
    return static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

void DeleteAllListRows(HWND list) {
    // Only a null handle is checked here, not whether it is still a window.
    if (list) ::SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
}

int DeleteListRow(HWND list, int row) {
    if (!IsWindow(list) || row < 0) return 0;
    return SendMessageW(list, LVM_DELETEITEM, static_cast<WPARAM>(row), 0) ? 1 : 0;
}

int SetListText(HWND list, int row, int column, const wchar_t* text) {
    if (!IsWindow(list) || row < 0) return 0;
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.iSubItem = column;
    // A null text is sent as an empty string, so the column is cleared rather than left as it was.
    item.pszText = const_cast<wchar_t*>(text ? text : L"");
    return SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)) ? 1 : 0;
}

int ListRowParam(HWND list, int row) {
    if (!IsWindow(list) || row < 0) return 0;
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    // A failed read returns 0, the same value as a row whose id is 0.
    if (!SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return 0;
    return static_cast<int>(item.lParam);
}

int IsListRowSelected(HWND list, int row) {
    if (!IsWindow(list) || row < 0) return 0;
    // Only the selected state bit is asked for and tested.
    return (SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) & LVIS_SELECTED) ? 1 : 0;
}

}  // namespace dv::measure
