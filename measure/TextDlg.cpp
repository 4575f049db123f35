/*
 * Runs the text item's popup. RunTextPopup seeds the buffer through SetText, and DoModal shows the
 * popup below and right of the cursor. Only an IDOK result copies the buffer back into the item,
 * so a cancelled popup leaves the item's text as it was.
 */
#include "measure/TextDlg.h"

#include "measure/DrawItems.h"
#include "measure/PopupPlacement.h"
#include "platform/WideFormat.h"
#include "res/ids_overlays.h"

CTextDlg::CTextDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CTextDlg::SetText(const wchar_t* text) { dv::FormatWide(m_szText, L"%s", text ? text : L""); }

BOOL CTextDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    PlacePopupBelowRightOfCursor(*this);
    // Terminates the last slot so the edit never reads past the buffer, even when the buffer was
    // filled without SetText.
    m_szText[kTextDlgChars - 1] = L'\0';
    SetDlgItemText(IDC_TEXT_ENTRY_EDIT, m_szText);
    return TRUE;
}

BOOL CTextDlg::PreTranslateMessage(MSG* msg) {
    const bool inDialog = msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd);
    if (inDialog && msg->message == WM_RBUTTONDOWN) return TRUE;  // the click ends on its release
    // A right click released anywhere over the dialog or its controls accepts the text, just as OK
    // does.
    if (inDialog && msg->message == WM_RBUTTONUP) {
        OnOK();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

// The edit's text, at most 1023 characters, into the buffer.
void CTextDlg::OnOK() {
    GetDlgItemText(IDC_TEXT_ENTRY_EDIT, m_szText, kTextDlgChars);
    EndDialog(IDOK);
}

void CTextDlg::OnCancel() { EndDialog(IDCANCEL); }

INT_PTR RunTextPopup(CDrawText& item, CWnd* parent) {
    CTextDlg dlg(parent);
    dlg.SetText(item.m_szText);
    const INT_PTR result = dlg.DoModal();
    if (result == IDOK) dv::FormatWide(item.m_szText, L"%s", dlg.m_szText);
    return result;
}
