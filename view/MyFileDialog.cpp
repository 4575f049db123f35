#include "view/MyFileDialog.h"

#include <commdlg.h>
#include <dlgs.h>

#include <cwchar>

#include "WideFormat.h"
#include "res/ids_view.h"
#include "view/StillName.h"

CMyFileDialog::CMyFileDialog(const wchar_t* defaultExt, const wchar_t* fileName, DWORD flags, const wchar_t* filter,
                             CWnd* parent)
    : CFileDialog(FALSE, defaultExt, fileName, flags, filter, parent) {
    m_ofn.Flags |= OFN_ENABLEHOOK;
    m_ofn.lpfnHook = HookProc;
    m_ofn.lCustData = reinterpret_cast<LPARAM>(this);
}

UINT_PTR CALLBACK CMyFileDialog::HookProc(HWND hook, UINT msg, WPARAM, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        auto* ofn = reinterpret_cast<OPENFILENAMEW*>(lp);
        SetWindowLongPtrW(hook, GWLP_USERDATA, ofn ? ofn->lCustData : 0);
        return 0;
    }
    if (msg != WM_NOTIFY) return 0;
    auto* note = reinterpret_cast<OFNOTIFYW*>(lp);
    if (!note || note->hdr.code != CDN_TYPECHANGE) return 0;
    auto* self = reinterpret_cast<CMyFileDialog*>(GetWindowLongPtrW(hook, GWLP_USERDATA));
    if (self && note->lpOFN) self->OnTypeChange(GetParent(hook), static_cast<int>(note->lpOFN->nFilterIndex));
    return 0;
}

void CMyFileDialog::OnTypeChange(HWND explorer, int index) {
    wchar_t name[MAX_PATH] = {};
    if (SendMessageW(explorer, CDM_GETSPEC, MAX_PATH, reinterpret_cast<LPARAM>(name)) <= 0) return;
    wchar_t* dot = std::wcsrchr(name, L'.');
    if (dot) *dot = 0;
    wchar_t text[MAX_PATH];
    if (dv::FormatWide(text, L"%s%s", name, dv::view::StillExtension(index)) < 0) return;
    // The name field: the combo box of the newer dialog, else the edit of the older one. Set
    // through the dialog, which finds the field itself (no walk through its child classes).
    const int field = GetDlgItem(explorer, cmb13) ? cmb13 : edt1;
    SendMessageW(explorer, CDM_SETCONTROLTEXT, field, reinterpret_cast<LPARAM>(text));
}

int AskStillPathByDialog(HWND owner, wchar_t* path, size_t size, int filterIndex, HINSTANCE texts) {
    if (!path || size == 0) return 0;
    wchar_t filter[512] = {};
    if (LoadStringW(texts, IDS_VIEW_SAVE_FILTER, filter, 512) <= 0) return 0;
    // A save dialog, titled in the interface's language whatever the system's, that asks before it
    // replaces a file.
    wchar_t title[128] = {};
    LoadStringW(texts, IDS_VIEW_SAVE_TITLE, title, 128);
    CMyFileDialog dlg(L"bmp", path, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR, filter);
    dlg.m_ofn.hwndOwner = owner;
    if (title[0]) dlg.m_ofn.lpstrTitle = title;
    dlg.m_ofn.nFilterIndex = filterIndex;
    if (dlg.DoModal() != IDOK) return 0;
    return dv::FormatWide(path, size, L"%s", dlg.GetPathName().GetString()) >= 0;
}
