// The options dialog (template 108): a tree of five pages on the left, the chosen page on the
// right under a title band painted with a grey gradient. Pages apply their controls only when
// the dialog ends with OK (the language choice and the settings reset act at once).
#pragma once
#include "app/OptionSetDesignDlg.h"
#include "app/OptionSetPages.h"
#include "image/DibImage.h"
#include "mfc/Mfc.h"

class COptionSetDlg : public CDialog {
public:
    explicit COptionSetDlg(CWnd* parent = nullptr);

    CDialog* m_pCurPage = nullptr;
    COptionSetSaveDlg m_pageSave;
    COptionSetThumbnaiDlg m_pageThumbnail;
    COptionSetSShowDlg m_pageSlideShow;
    COptionSetDesignDlg m_pageDesign;
    COptionSet2CamDlg m_page2Cam;
    CDibImage m_band;
    CTreeCtrl m_tree;

    // The band's title as drawn last (string id), for tests.
    UINT m_nBandTitle = 0;
    // Left edge of the pages and the title band: right of the tree, however wide its font makes it.
    int m_nPageX = 0;

protected:
    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) override;
    void OnOK() override;

private:
    void OnTreeSelChanged();
    void PaintBand(UINT titleId, const wchar_t* face);
    POINT Scaled(int x, int y);
    // Places the pages right of the tree and widens the dialog (its buttons moving along) until
    // they fit.
    void PlacePages(COptionPage* const* pages, size_t count);
};
