/*
 * Runs the about box: it shows the program title and maker line and, for interface languages 0 and
 * 1, a web address that a click opens through the shell. The link control is subclassed before
 * initialisation, with the dialog pointer kept as a window property for the static procedure;
 * OnDestroy undoes both. OnCtlColor picks the link's colour and font from the cursor position, and
 * mouse moves over the dialog or the link invalidate it so that choice is redone.
 */
#include "app/AboutDlg.h"

#include <shellapi.h>

#include "app/MeasureApp.h"
#include "res/resource.h"

namespace {

const wchar_t kMakerLine[] = L"Velmor Imaging Systems";
const wchar_t* const kLinkAddresses[] = {
    L"https://www.velmor.example/ja/",
    L"https://www.velmor.example/en/",
};
const wchar_t kLinkOwnerProp[] = L"DravionAboutLink";

}  // namespace

CAboutDlg::CAboutDlg(CWnd* parent) : CDialog(IDD_ABOUTBOX, parent) {}

const wchar_t* CAboutDlg::LinkAddress(int language) {
    // Index 0 gives the first address and 1 the second; any other language, such as 2 or -1, gives
    // null, so callers leave the link text unset and a click does nothing.
    return language == 0 || language == 1 ? kLinkAddresses[language] : nullptr;
}

void CAboutDlg::PreInitDialog() {
    m_hLink = ::GetDlgItem(m_hWnd, IDC_ABOUT_LINK);
    if (!m_hLink) return;
    ::SetPropW(m_hLink, kLinkOwnerProp, this);
    m_pfnLinkProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(m_hLink, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CAboutDlg::LinkProc)));
}

// Repaints the link on every mouse move over it, so its colour follows the cursor.
LRESULT CALLBACK CAboutDlg::LinkProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = static_cast<CAboutDlg*>(::GetPropW(hwnd, kLinkOwnerProp));
    if (!self || !self->m_pfnLinkProc) return ::DefWindowProcW(hwnd, msg, wp, lp);
    if (msg == WM_MOUSEMOVE) ::InvalidateRect(hwnd, nullptr, FALSE);
    return ::CallWindowProcW(self->m_pfnLinkProc, hwnd, msg, wp, lp);
}

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_ABOUT_TITLE, theApp.m_szTitle);
    SetDlgItemText(IDC_ABOUT_MAKER, kMakerLine);
    if (const wchar_t* address = LinkAddress(theApp.m_nLanguage)) SetDlgItemText(IDC_ABOUT_LINK, address);
    if (m_hLink) {
        LOGFONTW lf = {};
        HFONT font = reinterpret_cast<HFONT>(::SendMessageW(m_hLink, WM_GETFONT, 0, 0));
        if (font) ::GetObjectW(font, sizeof(lf), &lf);
        lf.lfUnderline = TRUE;
        m_linkFont.CreateFontIndirect(&lf);
    }
    return TRUE;
}

bool CAboutDlg::CursorOnLink() const {
    if (!m_hLink) return false;
    POINT pt;
    RECT rc;
    ::GetCursorPos(&pt);
    ::GetWindowRect(m_hLink, &rc);
    return PtInRect(&rc, pt) != FALSE;
}

HBRUSH CAboutDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    HBRUSH brush = CDialog::OnCtlColor(dc, wnd, ctlColor);
    if (!wnd || wnd->m_hWnd != m_hLink) return brush;
    if (CursorOnLink()) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        if (m_linkFont.m_hObject) ::SelectObject(dc->m_hDC, m_linkFont.m_hObject);
        dc->SetTextColor(RGB(255, 0, 0));
        // Remembered so that OnMouseMove repaints the link only when the cursor crosses its edge,
        // not on every move.
        m_bLinkHover = 1;
    } else {
        dc->SetTextColor(RGB(0, 0, 255));
        m_bLinkHover = 0;
    }
    return brush;
}

void CAboutDlg::OnMouseMove(UINT flags, CPoint pt) {
    if ((CursorOnLink() ? 1 : 0) != m_bLinkHover && m_hLink) ::InvalidateRect(m_hLink, nullptr, FALSE);
    CDialog::OnMouseMove(flags, pt);
}

BOOL CAboutDlg::OnCommand(WPARAM wp, LPARAM lp) {
    if (LOWORD(wp) == IDC_ABOUT_LINK && HIWORD(wp) == STN_CLICKED) {
        OnClickLink();
        return TRUE;
    }
    return CDialog::OnCommand(wp, lp);
}

void CAboutDlg::OnClickLink() {
    if (const wchar_t* address = LinkAddress(theApp.m_nLanguage))
        ::ShellExecuteW(nullptr, L"open", address, nullptr, nullptr, SW_SHOWNORMAL);
}

void CAboutDlg::OnDestroy() {
    if (m_hLink && ::IsWindow(m_hLink)) {
        // The original procedure goes back before the property is removed, so LinkProc never runs
        // without its dialog pointer.
        if (m_pfnLinkProc) ::SetWindowLongPtrW(m_hLink, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnLinkProc));
        ::RemovePropW(m_hLink, kLinkOwnerProp);
    }
    m_hLink = nullptr;
    CDialog::OnDestroy();
}
