// The about box (dialog 100): the program's title, the maker line and a link to the maker's web
// page in the interface language, drawn as a link (blue; red and underlined under the cursor).
#pragma once
#include "mfc/Mfc.h"

class CAboutDlg : public CDialog {
public:
    explicit CAboutDlg(CWnd* parent = nullptr);

    // The maker's web page for an interface language, null for a language without one.
    static const wchar_t* LinkAddress(int language);

    int m_bLinkHover = 0;

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    void OnMouseMove(UINT flags, CPoint pt) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnDestroy() override;

private:
    void OnClickLink();
    bool CursorOnLink() const;
    static LRESULT CALLBACK LinkProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

    CFont m_linkFont;
    HWND m_hLink = nullptr;
    WNDPROC m_pfnLinkProc = nullptr;
};
