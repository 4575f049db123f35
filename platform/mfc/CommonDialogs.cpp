/*
 * The constructors fill OPENFILENAMEW and CHOOSECOLORW from the arguments and from buffers the
 * object owns. DoModal then runs the common dialog and maps its BOOL result to IDOK or IDCANCEL.
 * The structures point into the object's own members (the converted filter, the 4096-character
 * file buffer, the default extension and the custom colours), which is why copying is deleted.
 * After DoModal, the path accessors split the file buffer's text at its last slash and last dot.
 */
#include "CommonDialogs.h"
#include "WinApp.h"
#include <algorithm>
#include "Wnd.h"

namespace {
// Chooses the owner for a prompt that has none: the parent's window, else the active window, else
// the main window, else no owner.
HWND OwnerOf(CWnd* parent) {
    if (parent && parent->m_hWnd) return parent->m_hWnd;
    HWND active = ::GetActiveWindow();
    if (active) return active;
    CWnd* main = AfxGetMainWnd();
    return main ? main->m_hWnd : nullptr;
}
}  // namespace

CFileDialog::CFileDialog(BOOL openDialog, const wchar_t* defaultExt, const wchar_t* fileName, DWORD flags,
                         const wchar_t* filter, CWnd* parent)
    : m_bOpenFileDialog(openDialog), m_file(4096, L'\0') {
    if (filter) {
        // '|' separators become the NULs the common dialog expects, ending in a double NUL.
        for (const wchar_t* p = filter; *p; ++p) m_filter.push_back(*p == L'|' ? L'\0' : *p);
        // Example: "Images|*.bmp|" becomes "Images\0*.bmp\0" plus these two NULs, so the list ends
        // in at least a double NUL even when the filter has no trailing '|'.
        m_filter.push_back(L'\0');
        m_filter.push_back(L'\0');
    }
    // A longer name is cut to 4095 characters plus the terminator. The same buffer receives the
    // path the user chooses.
    if (fileName) lstrcpynW(m_file.data(), fileName, (int)m_file.size());
    if (defaultExt) m_defaultExt = defaultExt;
    m_ofn.lStructSize = sizeof(m_ofn);
    // Without a parent the owner stays null here; DoModal picks one when it runs.
    m_ofn.hwndOwner = parent ? parent->m_hWnd : nullptr;
    m_ofn.hInstance = AfxGetResourceHandle();
    m_ofn.lpstrFilter = m_filter.empty() ? nullptr : m_filter.data();
    m_ofn.nFilterIndex = 1;
    m_ofn.lpstrFile = m_file.data();
    m_ofn.nMaxFile = (DWORD)m_file.size();
    // Points into m_defaultExt, the copy the object keeps, not into the caller's string.
    m_ofn.lpstrDefExt = defaultExt ? m_defaultExt.GetString() : nullptr;
    m_ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLESIZING;
}

// A dialog that fails to open also gives IDCANCEL; CommDlgExtendedError tells the two cases apart.
INT_PTR CFileDialog::DoModal() {
    if (!m_ofn.hwndOwner) m_ofn.hwndOwner = OwnerOf(nullptr);
    BOOL ok = m_bOpenFileDialog ? ::GetOpenFileNameW(&m_ofn) : ::GetSaveFileNameW(&m_ofn);
    return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const { return CString(m_ofn.lpstrFile ? m_ofn.lpstrFile : L""); }

CString CFileDialog::GetFileName() const {
    CString path = GetPathName();
    // Either separator counts. Example: "C:\a\b.txt" gives slash 4, and Mid(5) returns "b.txt".
    int slash = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
    return path.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const {
    CString name = GetFileName();
    int dot = name.ReverseFind(L'.');
    // Only the last dot counts: "a.tar.gz" gives "gz". A name without a dot has no extension.
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const {
    CString name = GetFileName();
    int dot = name.ReverseFind(L'.');
    return dot < 0 ? name : name.Left(dot);
}

CString CFileDialog::GetFolderPath() const {
    CString path = GetPathName();
    int slash = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
    // No trailing separator is kept: "C:\a\b.txt" gives "C:\a". A bare name gives an empty folder.
    return slash < 0 ? CString() : path.Left(slash);
}

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd* parent) {
    m_cc.lStructSize = sizeof(m_cc);
    m_cc.hwndOwner = parent ? parent->m_hWnd : nullptr;
    m_cc.rgbResult = initial;
    for (COLORREF& c : m_custColors) c = RGB(255, 255, 255);
    m_cc.lpCustColors = m_custColors;
    // An initial colour of 0 (black) does not set CC_RGBINIT, so the dialog opens without a
    // preselected colour; SetCurrentColor sets the flag for any colour.
    m_cc.Flags = flags | (initial != 0 ? CC_RGBINIT : 0);
}

INT_PTR CColorDialog::DoModal() {
    if (!m_cc.hwndOwner) m_cc.hwndOwner = OwnerOf(nullptr);
    return ::ChooseColorW(&m_cc) ? IDOK : IDCANCEL;
}
