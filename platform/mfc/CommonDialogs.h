// The file and colour prompts over the common dialogs.
#pragma once
#include <windows.h>
#include <commdlg.h>
#include <vector>
#include "MfcString.h"

class CWnd;

class CFileDialog {
public:
    // `filter` is "Description|*.ext|...|" (pairs separated by '|', as the program writes them).
    explicit CFileDialog(BOOL openDialog, const wchar_t* defaultExt = nullptr, const wchar_t* fileName = nullptr,
                         DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const wchar_t* filter = nullptr,
                         CWnd* parent = nullptr);
    virtual ~CFileDialog() = default;
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // IDOK when a file was chosen, IDCANCEL when cancelled (or the dialog failed).
    virtual INT_PTR DoModal();
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    CString GetFolderPath() const;

    // Filled from the constructor's arguments; callers may adjust it before DoModal.
    OPENFILENAMEW m_ofn{};

private:
    BOOL m_bOpenFileDialog;
    std::vector<wchar_t> m_filter;
    std::vector<wchar_t> m_file;
    CString m_defaultExt;
    CString m_title;
};

class CColorDialog {
public:
    explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* parent = nullptr);
    virtual ~CColorDialog() = default;
    CColorDialog(const CColorDialog&) = delete;
    CColorDialog& operator=(const CColorDialog&) = delete;

    virtual INT_PTR DoModal();
    COLORREF GetColor() const { return m_cc.rgbResult; }
    void SetCurrentColor(COLORREF c) {
        m_cc.rgbResult = c;
        m_cc.Flags |= CC_RGBINIT;
    }

    CHOOSECOLORW m_cc{};
    // The dialog's 16 custom colours (white at first); m_cc points here.
    COLORREF m_custColors[16];
};
