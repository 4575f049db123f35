// A real list-view in report view with the four columns of a result list, hidden, for the tests
// of the items' rows.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>

// Owns a hidden report-view list with four untitled 80-pixel columns. It reads the list back
// through list-view messages: row count, cell text, row parameter and selection. The tests pass
// Handle to AddWithList and compare what the items wrote.
class ResultListFixture {
public:
    ResultListFixture() {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&icc);
        m_hList = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_POPUP | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 0, 400, 300,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        for (int c = 0; c < 4; ++c) {
            LVCOLUMNW col{};
            col.mask = LVCF_WIDTH;
            col.cx = 80;
            SendMessageW(m_hList, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&col));
        }
    }
    ~ResultListFixture() {
        if (m_hList) DestroyWindow(m_hList);
    }
    ResultListFixture(const ResultListFixture&) = delete;
    ResultListFixture& operator=(const ResultListFixture&) = delete;

    HWND Handle() const { return m_hList; }
    int Rows() const { return static_cast<int>(SendMessageW(m_hList, LVM_GETITEMCOUNT, 0, 0)); }
    // Reads into a 256-character buffer, so longer texts come back cut; the buffer starts zeroed,
    // so a read that writes nothing gives an empty string.
    std::wstring Text(int row, int column) const {
        wchar_t buf[256] = {};
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = buf;
        item.cchTextMax = 256;
        SendMessageW(m_hList, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
        return buf;
    }
    // The items' rows carry the item id here, as the tests compare it with m_nId.
    LPARAM Param(int row) const {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        SendMessageW(m_hList, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        return item.lParam;
    }
    // Rows that belong to no item (parameter 0), as other items' rows would stand.
    void AddForeignRows(int n) {
        for (int i = 0; i < n; ++i) {
            LVITEMW item{};
            item.mask = LVIF_TEXT | LVIF_PARAM;
            // Inserting at the current count appends the row at the end.
            item.iItem = Rows();
            item.pszText = const_cast<wchar_t*>(L"-");
            item.lParam = 0;
            SendMessageW(m_hList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
    }
    // stateMask limits the change to the selected bit, leaving focus and the other states alone.
    void Select(int row, bool on) {
        LVITEMW item{};
        item.stateMask = LVIS_SELECTED;
        item.state = on ? LVIS_SELECTED : 0;
        SendMessageW(m_hList, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
    }

private:
    HWND m_hList = nullptr;
};
