// The control panel's result lists: the user's row selection passed to the items, the delete
// labels, the exports of the counter list and of the measurement chain.
#include "app/ControlDlg.h"

#include <commctrl.h>

#include <vector>

#include "app/AppTexts.h"
#include "app/MeasureApp.h"
#include "measure/MeasureItemsLock.h"
#include "measure/ResultList.h"
#include "platform/FileData.h"
#include "platform/WideFormat.h"
#include "res/ids_panel.h"

using namespace dv::app;

namespace {

constexpr int kExportTextChars = 256;  // a row's value text is read up to 255 characters
constexpr int kFilterMeasureRecords = 3;

// Whether an item of `kind` reads its selection from the measurement list (drawings and counts do
// not; counts read theirs from the counter list).
bool ReadsResultSelection(int kind) { return kind >= kKindLengthLine && kind <= kKindAngleTwoLine; }

// Walks the chain from its first item, as many steps as it has items, under the items' lock.
template <class Fn>
void ForEachItem(CMeasureChain& chain, Fn fn) {
    ScopedMeasureItemsLock lock;
    if (!chain.ToFirst()) return;
    CMeasureBase* item = chain.m_pCur;
    for (int i = 0; i < chain.m_nCount && item; ++i, item = item->m_pNext) fn(*item);
}

bool AnyRowSelected(CListCtrl& list) { return list.m_hWnd && list.SendMessage(LVM_GETSELECTEDCOUNT, 0, 0) > 0; }

}  // namespace

BOOL CControlDlg::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
    if (hdr && hdr->code == LVN_ITEMCHANGED) {
        if (hdr->idFrom == IDC_RESULT_LIST) {
            *result = OnResultListChanged();
            return TRUE;
        }
        if (hdr->idFrom == IDC_COUNTER_LIST) {
            *result = OnCounterListChanged();
            return TRUE;
        }
    }
    return CDialog::OnNotify(wp, lp, result);
}

LRESULT CControlDlg::OnResultListChanged() {
    ForEachItem(theApp.m_workspace.m_chain, [](CMeasureBase& item) {
        if (ReadsResultSelection(item.m_nKind)) item.ReadListSelection();
    });
    RedrawStoppedCameras(TRUE);
    return 0;
}

LRESULT CControlDlg::OnCounterListChanged() {
    ForEachItem(theApp.m_workspace.m_chain, [](CMeasureBase& item) {
        if (item.m_nKind == kKindCountPoints) item.ReadListSelection();
    });
    RedrawStoppedCameras(TRUE);
    return 0;
}

void CControlDlg::OnMeasureDeleteItem(int action) {
    CMeasureWorkspace& ws = theApp.m_workspace;
    if (action != 0 || ws.m_chain.m_nCount == 0) return;
    bool all = false;
    if (!AnyRowSelected(m_resultList)) all = m_dialogs.ask && m_dialogs.ask(IDS_DELETE_ALL_ITEMS, IDS_CONFIRM) == IDYES;
    ws.DeleteListRows(m_resultList.m_hWnd, all);
    RedrawStoppedCameras(TRUE);
}

void CControlDlg::OnCounterDeleteItem(int action) {
    CMeasureWorkspace& ws = theApp.m_workspace;
    if (action != 0 || ws.m_chain.m_nCount == 0) return;
    const HWND list = m_counterList.m_hWnd;
    if (AnyRowSelected(m_counterList)) {
        ws.DeleteListRows(list, false);
    } else if (m_dialogs.ask && m_dialogs.ask(IDS_DELETE_ALL_ITEMS, IDS_CONFIRM) == IDYES) {
        // Every counting item of the list goes; the other items of the chain stay.
        std::vector<int> ids;
        const int rows = dv::measure::ListRowCount(list);
        for (int r = 0; r < rows; ++r) ids.push_back(dv::measure::ListRowParam(list, r));
        for (int id : ids) {
            ScopedMeasureItemsLock lock;
            CMeasureBase* item = ws.m_chain.GetById(id);
            if (item && item->m_nKind == kKindCountPoints) ws.DeleteItemById(id);
        }
        ws.RenumberList(list);
    }
    RedrawStoppedCameras(TRUE);
}

bool CControlDlg::PromptExportPath(UINT filterId, wchar_t (&path)[MAX_PATH], int& filterIndex) {
    SYSTEMTIME t;
    ::GetLocalTime(&t);
    dv::FormatWide(path, L"%s%4d%02d%02d%02d%02d%02d%03d", theApp.m_szCurDir, t.wYear, t.wMonth, t.wDay, t.wHour,
                   t.wMinute, t.wSecond, t.wMilliseconds);
    SavePrompt prompt;
    prompt.titleId = IDS_SAVE_DESTINATION;
    prompt.filterId = filterId;
    prompt.path = path;
    prompt.pathChars = MAX_PATH;
    if (!m_dialogs.promptSave || !m_dialogs.promptSave(prompt)) return false;
    filterIndex = prompt.filterIndex;
    return true;
}

bool CControlDlg::WriteCounterList(const wchar_t* path, int filterIndex) {
    CFileData file;
    if (!file.OpenWrite(path)) return false;
    const wchar_t* format = filterIndex == 1 ? L"%d\t%s\r\n" : L"%d,%s\r\n";
    const int rows = m_counterList.GetItemCount();
    for (int i = 0; i < rows; ++i) {
        wchar_t text[kExportTextChars] = L"";
        m_counterList.GetItemText(i, dv::measure::kColumnName, text, kExportTextChars);
        if (!file.Printf(format, i + 1, text)) return false;
    }
    return file.Close() != FALSE;
}

// A failed export says so (the file could not be made or written whole).
void CControlDlg::ExportCounterList(int action) {
    if (action != 0 || !m_counterList.m_hWnd || m_counterList.GetItemCount() == 0) return;
    wchar_t path[MAX_PATH];
    int filterIndex = 1;
    if (!PromptExportPath(IDS_COUNTER_SAVE_FILTER, path, filterIndex)) return;
    if (!WriteCounterList(path, filterIndex) && m_dialogs.warn) m_dialogs.warn(IDS_EXPORT_FAILED);
}

void CControlDlg::ExportMeasureResults(int action) {
    CMeasureChain& chain = theApp.m_workspace.m_chain;
    if (action != 0 || chain.m_nCount == 0) return;
    wchar_t path[MAX_PATH];
    int filterIndex = 1;
    if (!PromptExportPath(IDS_MEASURE_SAVE_FILTER, path, filterIndex)) return;
    const int append = filterIndex == kFilterMeasureRecords ? 1 : 0;
    if (!chain.SaveToFile(path, filterIndex, append) && m_dialogs.warn) m_dialogs.warn(IDS_EXPORT_FAILED);
}
