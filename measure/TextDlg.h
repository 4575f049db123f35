// The text popup (template 131) of a text item: the caller fills the buffer, runs the dialog and
// reads the buffer back. OK or a right click takes the edit's text (IDOK); Cancel leaves the
// buffer as it was (IDCANCEL).
#pragma once
#include "mfc/Mfc.h"

constexpr int kTextDlgChars = 1024;  // terminator included

class CTextDlg : public CDialog {
public:
    enum { IDD = 131 };
    explicit CTextDlg(CWnd* parent = nullptr);

    // Puts `text` into the buffer, cut to 1023 characters.
    void SetText(const wchar_t* text);

    wchar_t m_szText[kTextDlgChars] = {};

protected:
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override;
    void OnCancel() override;
};

class CDrawText;

// The text popup for a text item being placed or edited: runs the popup with the item's text and,
// on IDOK, takes the typed text into the item. Returns DoModal's code.
INT_PTR RunTextPopup(CDrawText& item, CWnd* parent);
