#include "Dialog.h"
#include <cwchar>
#include "WideFormat.h"
#include "WinApp.h"

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_lpszTemplateName(MAKEINTRESOURCEW(templateId)), m_nIDHelp(templateId), m_pParentWnd(parent) {}

CDialog::CDialog(const wchar_t* templateName, CWnd* parent) : m_lpszTemplateName(templateName), m_pParentWnd(parent) {}

HWND CDialog::CreateFromTemplate(HWND owner) {
    if (!m_lpszTemplateName || m_hWnd) return nullptr;
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC res = ::FindResourceW(module, m_lpszTemplateName, MAKEINTRESOURCEW(5) /* RT_DIALOG */);
    HGLOBAL loaded = res ? ::LoadResource(module, res) : nullptr;
    auto* tmpl = loaded ? static_cast<LPCDLGTEMPLATEW>(::LockResource(loaded)) : nullptr;
    if (!tmpl) return nullptr;
    // The resource module also supplies the icons and bitmaps that the template's controls name.
    return ::CreateDialogIndirectParamW(module, tmpl, owner, &CDialog::DialogProc, (LPARAM)this);
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Only the first message after creation comes here directly; from then on the dialog is
    // routed through its object, and unhandled messages reach the dialog manager's defaults.
    if (msg != WM_INITDIALOG) return FALSE;
    auto* dlg = reinterpret_cast<CDialog*>(lp);
    if (!dlg || !dlg->SubclassWindow(hwnd)) return TRUE;
    CurrentMsg frame{msg, wp, lp, 0, false};
    CurrentMsg* outer = dlg->m_pCurrentMsg;
    dlg->m_pCurrentMsg = &frame;
    dlg->PreInitDialog();
    BOOL focus = dlg->OnInitDialog();
    if (FromHandlePermanent(hwnd) == dlg) dlg->m_pCurrentMsg = outer;
    return focus;
}

HWND CDialog::ModalOwner() const {
    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (!owner) {
        CWnd* main = AfxGetMainWnd();
        if (main && main != this && main->m_hWnd && ::IsWindow(main->m_hWnd) &&
            GetWindowThreadProcessId(main->m_hWnd, nullptr) == GetCurrentThreadId())
            owner = main->m_hWnd;
    }
    return owner ? ::GetAncestor(owner, GA_ROOT) : nullptr;
}

INT_PTR CDialog::DoModal() {
    if (m_hWnd) return -1;
    HWND owner = ModalOwner();
    bool reenable = owner && ::IsWindowEnabled(owner);
    if (reenable) ::EnableWindow(owner, FALSE);
    m_nModalResult = -1;
    m_bEndModal = false;
    m_modalThread = GetCurrentThreadId();
    m_bModal = true;

    HWND hwnd = CreateFromTemplate(owner);
    INT_PTR result = -1;
    if (hwnd) {
        // EndDialog from OnInitDialog ends it before it is ever shown.
        if (!m_bEndModal && ::IsWindow(hwnd)) {
            ::ShowWindow(hwnd, SW_SHOWNORMAL);
            ::UpdateWindow(hwnd);
        }
        MSG msg;
        while (!m_bEndModal && ::IsWindow(hwnd)) {
            BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
            if (got == 0) {
                ::PostQuitMessage((int)msg.wParam);  // the outer loop must see the quit as well
                break;
            }
            if (got == -1) break;
            if (CWnd::WalkPreTranslateTree(&msg)) continue;
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        // A dialog destroyed without EndDialog counts as cancelled.
        result = m_bEndModal ? m_nModalResult.load() : IDCANCEL;
    }
    m_bModal = false;
    if (reenable) ::EnableWindow(owner, TRUE);
    if (hwnd && ::IsWindow(hwnd)) {
        if (owner && ::GetActiveWindow() == hwnd) ::SetActiveWindow(owner);
        ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
        ::DestroyWindow(hwnd);
    }
    return result;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) { return Create(MAKEINTRESOURCEW(templateId), parent); }

BOOL CDialog::Create(const wchar_t* templateName, CWnd* parent) {
    if (m_hWnd) return FALSE;
    m_lpszTemplateName = templateName;
    if (IS_INTRESOURCE(templateName)) m_nIDHelp = (UINT)(UINT_PTR)templateName;
    if (parent) m_pParentWnd = parent;
    m_bModal = false;
    HWND hwnd = CreateFromTemplate(m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr);
    return hwnd && m_hWnd == hwnd;
}

void CDialog::EndDialog(int result) {
    if (m_bModal) {
        m_nModalResult = result;
        m_bEndModal = true;
        // Wake the modal loop, which may be waiting for a message.
        if (m_hWnd) ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
        else if (m_modalThread) ::PostThreadMessageW(m_modalThread, WM_NULL, 0, 0);
        return;
    }
    if (m_hWnd) ::EndDialog(m_hWnd, result);
}

void CDialog::OnNcDestroy() {
    if (m_bModal && m_modalThread) ::PostThreadMessageW(m_modalThread, WM_NULL, 0, 0);
    CWnd::OnNcDestroy();
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::OnCommand(WPARAM wp, LPARAM lp) {
    if (CWnd::OnCommand(wp, lp)) return TRUE;
    UINT code = HIWORD(wp);
    if (code != BN_CLICKED && !(lp == 0 && code == 1)) return FALSE;
    switch (LOWORD(wp)) {
    case IDOK: OnOK(); return TRUE;
    case IDCANCEL: OnCancel(); return TRUE;
    default: return FALSE;
    }
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
    // Keyboard navigation (Tab, arrows, Enter, Escape) of a top-level dialog; a child dialog's
    // controls are reached through its top-level dialog, except for the Enter and Escape of a
    // child that keeps them.
    if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return FALSE;
    if (GetStyle() & WS_CHILD) return m_bOwnEnterEscape ? PreTranslateChildKey(msg) : FALSE;
    if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd)) return FALSE;
    return ::IsDialogMessageW(m_hWnd, msg);
}

BOOL CDialog::PreTranslateChildKey(MSG* msg) {
    // The top-level dialog's navigation would send these to the top-level dialog (a DS_CONTROL
    // child hands its keys up): Enter in a child's edit box would close the whole dialog.
    if (msg->message != WM_KEYDOWN || (msg->wParam != VK_RETURN && msg->wParam != VK_ESCAPE)) return FALSE;
    if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd)) return FALSE;
    const UINT code = (UINT)::SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, (LPARAM)msg);
    if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) return FALSE;  // the control's own key
    if (msg->wParam == VK_ESCAPE) {
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return TRUE;
    }
    // Enter on a push button of this dialog clicks it; anywhere else it is this dialog's OK.
    const bool button = (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && ::GetParent(msg->hwnd) == m_hWnd;
    if (button)
        SendMessage(WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(msg->hwnd), BN_CLICKED), (LPARAM)msg->hwnd);
    else
        SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Data exchange

HWND CDataExchange::PrepareCtrl(int id) {
    m_hWndLastControl = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
    return m_hWndLastControl;
}

void CDataExchange::Fail() {
    m_bFailed = true;
    if (m_hWndLastControl && m_bSaveAndValidate) {
        ::SetFocus(m_hWndLastControl);
        if (::SendMessageW(m_hWndLastControl, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
            ::SendMessageW(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
}

void DDX_Control(CDataExchange* dx, int id, CWnd& ctrl) {
    if (ctrl.m_hWnd) return;
    HWND item = dx->PrepareCtrl(id);
    if (!item || !ctrl.SubclassWindow(item)) dx->Fail();
}

void DDX_Radio(CDataExchange* dx, int id, int& value) {
    if (dx->m_bFailed) return;  // the exchange stops at the first failure
    HWND first = dx->PrepareCtrl(id);
    if (!first) return;
    // The group: this button and the following radio buttons up to the next WS_GROUP.
    int index = 0;
    if (dx->m_bSaveAndValidate) value = -1;
    for (HWND h = first; h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        if (h != first && (::GetWindowLongPtrW(h, GWL_STYLE) & WS_GROUP)) break;
        UINT code = (UINT)::SendMessageW(h, WM_GETDLGCODE, 0, 0);
        if (!(code & DLGC_RADIOBUTTON)) continue;
        if (dx->m_bSaveAndValidate) {
            if (::SendMessageW(h, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
        } else {
            ::SendMessageW(h, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++index;
    }
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
    if (dx->m_bFailed) return;  // the exchange stops at the first failure
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate)
        value = (int)::SendMessageW(h, BM_GETCHECK, 0, 0);
    else
        ::SendMessageW(h, BM_SETCHECK, (WPARAM)value, 0);
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
    if (dx->m_bFailed) return;  // the exchange stops at the first failure
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (!dx->m_bSaveAndValidate) {
        ::SetWindowTextW(h, value);
        return;
    }
    int n = ::GetWindowTextLengthW(h);
    n = ::GetWindowTextW(h, value.GetBufferSetLength(n + 1), n + 1);
    value.ReleaseBuffer(n);
}

namespace {
void FailWithMessage(CDataExchange* dx, const wchar_t* text) {
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    dx->Fail();
}
}  // namespace

void DDX_Text(CDataExchange* dx, int id, int& value) {
    if (dx->m_bFailed) return;  // the exchange stops at the first failure
    CString text;
    if (!dx->m_bSaveAndValidate) text.Format(L"%d", value);
    DDX_Text(dx, id, text);
    if (!dx->m_bSaveAndValidate) return;
    text.Trim();
    wchar_t* end = nullptr;
    long v = wcstol(text, &end, 10);
    if (text.IsEmpty() || (end && *end)) return FailWithMessage(dx, L"Enter an integer.");
    value = (int)v;
}

void DDX_Text(CDataExchange* dx, int id, UINT& value) {
    if (dx->m_bFailed) return;  // the exchange stops at the first failure
    CString text;
    if (!dx->m_bSaveAndValidate) text.Format(L"%u", value);
    DDX_Text(dx, id, text);
    if (!dx->m_bSaveAndValidate) return;
    text.Trim();
    wchar_t* end = nullptr;
    unsigned long v = wcstoul(text, &end, 10);
    if (text.IsEmpty() || text[0] == L'-' || (end && *end)) return FailWithMessage(dx, L"Enter a positive integer.");
    value = (UINT)v;
}

void DDX_Text(CDataExchange* dx, int id, double& value) {
    if (dx->m_bFailed) return;  // the exchange stops at the first failure
    CString text;
    if (!dx->m_bSaveAndValidate) text.Format(L"%g", value);
    DDX_Text(dx, id, text);
    if (!dx->m_bSaveAndValidate) return;
    text.Trim();
    wchar_t* end = nullptr;
    double v = wcstod(text, &end);
    if (text.IsEmpty() || (end && *end)) return FailWithMessage(dx, L"Enter a number.");
    value = v;
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue) {
    if (!dx->m_bSaveAndValidate || dx->m_bFailed) return;
    if (value >= minValue && value <= maxValue) return;
    wchar_t text[128];
    dv::FormatWide(text, L"Enter an integer between %d and %d.", minValue, maxValue);
    FailWithMessage(dx, text);
}

void DDV_MinMaxDouble(CDataExchange* dx, double value, double minValue, double maxValue) {
    if (!dx->m_bSaveAndValidate || dx->m_bFailed) return;
    if (value >= minValue && value <= maxValue) return;
    wchar_t text[128];
    dv::FormatWide(text, L"Enter a number between %g and %g.", minValue, maxValue);
    FailWithMessage(dx, text);
}
