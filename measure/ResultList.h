// The result lists of the control panel as the items see them: list-view controls in report view
// (columns row number, name, value, unit) whose rows carry the id of their item as parameter.
// Raw LVM_* messages, so they work on any list-view, whoever created it.
#pragma once
#include <windows.h>

namespace dv::measure {

enum ResultColumn : int { kColumnNumber = 0, kColumnName = 1, kColumnValue = 2, kColumnUnit = 3 };

// Rows in the list; 0 when it is not a window.
int ListRowCount(HWND list);
// The first row after `after` (-1: from the start) whose parameter is `id`; -1 when none.
int FindItemRow(HWND list, int id, int after = -1);
// Inserts a row at `index` with the text "%d" of `number` and the parameter `id`; the row's
// index, or -1.
int InsertListRow(HWND list, int index, int number, int id);
int DeleteListRow(HWND list, int row);
// Every row of the list.
void DeleteAllListRows(HWND list);
// Text of one column of a row; 0 when the row is not there.
int SetListText(HWND list, int row, int column, const wchar_t* text);
// The parameter (item id) of a row; 0 when the row is not there.
int ListRowParam(HWND list, int row);
// 1 when the row is selected.
int IsListRowSelected(HWND list, int row);

}  // namespace dv::measure
