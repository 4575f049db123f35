/*
 * Builds the options dialog. It creates the five pages as child windows and lays them out to the
 * right of a tree control whose items carry page pointers. It also paints a title band into an
 * off-screen bitmap that OnPaint copies to the window. Selecting a tree item hides the current
 * page, shows the chosen one and repaints the band with that page's title. OK first checks the
 * file-save page and then calls Apply on every page that was created; after a settings reset on
 * the design page it ends as cancelled instead.
 */
#include "app/OptionSetDlg.h"

#include <algorithm>
#include <iterator>

#include "app/MeasureApp.h"
#include "image/GradientFill.h"
#include "res/resource.h"

namespace {
constexpr int kPageX = 160, kPageY = 50;             // pages, at 96 dpi
constexpr int kPageGap = 8;                          // between the tree and the pages
constexpr int kBandX = 160, kBandY = 11;             // the title band
// kBandWidth also sets the least width that PlacePages reserves to the right of the page edge.
constexpr int kBandWidth = 455, kBandHeight = 30;
constexpr int kTitleX = 5, kTitleY = 1;              // the title in band pixels
constexpr int kTitlePoints10 = 200;                  // 20 points
constexpr uint8_t kBandStart = 128, kBandEnd = 200;  // grey
// Used only for the first title. Later titles take their face from the IDS_OPTION_TITLE_FACE
// string.
const wchar_t kFirstTitleFace[] = L"MS UI Gothic";
}  // namespace

COptionSetDlg::COptionSetDlg(CWnd* parent) : CDialog(IDD_OPTION_SET, parent) {}

POINT COptionSetDlg::Scaled(int x, int y) { return {theApp.m_dpi.ScaleX(x), theApp.m_dpi.ScaleY(y)}; }

BOOL COptionSetDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The pages in template order 110, 113, 111, 109, 112; the file-save page shows first.
    COptionPage* pages[] = {&m_pageSave, &m_pageThumbnail, &m_pageSlideShow, &m_pageDesign, &m_page2Cam};
    for (COptionPage* page : pages) {
        // A page that fails to create keeps a null m_hWnd. PlacePages, the tree selection and OnOK
        // all skip such a page.
        if (!page->CreatePage(this)) continue;
        ::ShowWindow(page->m_hWnd, page == &m_pageSave ? SW_SHOW : SW_HIDE);
    }
    PlacePages(pages, std::size(pages));
    m_pCurPage = &m_pageSave;

    m_tree.SubclassDlgItem(IDC_OPTION_TREE, this);
    // Each tree item stores its page pointer as item data, which OnTreeSelChanged reads back.
    auto insert = [&](UINT textId, CDialog* page, HTREEITEM parent) {
        CString text;
        text.LoadString(textId);
        HTREEITEM item = m_tree.InsertItem(text, parent);
        m_tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(page));
        return item;
    };
    HTREEITEM save = insert(IDS_OPTION_SAVE_TITLE, &m_pageSave, TVI_ROOT);
    HTREEITEM thumb = insert(IDS_OPTION_THUMB_TITLE, &m_pageThumbnail, TVI_ROOT);
    HTREEITEM design = insert(IDS_OPTION_DESIGN_TITLE, &m_pageDesign, TVI_ROOT);
    HTREEITEM twoCam = insert(IDS_OPTION_2CAM_TITLE, &m_page2Cam, TVI_ROOT);
    // The slide-show item sits under the thumbnail item rather than at the root.
    insert(IDS_OPTION_SSHOW_TITLE, &m_pageSlideShow, thumb);
    for (HTREEITEM item : {save, thumb, design, twoCam}) m_tree.Expand(item, TVE_EXPAND);

    // A 24-bit bitmap at the band's scaled size. PaintBand and OnPaint do nothing while it has no
    // DC.
    m_band.Create(theApp.m_dpi.ScaleX(kBandWidth), theApp.m_dpi.ScaleY(kBandHeight), 24);
    PaintBand(IDS_OPTION_FIRST_TITLE, kFirstTitleFace);
    return TRUE;
}

void COptionSetDlg::PlacePages(COptionPage* const* pages, size_t count) {
    // The pages start at the scaled kPageX or a gap to the right of the tree, whichever is larger.
    // At 96 dpi, a tree ending at x 170 gives 178.
    const int gap = theApp.m_dpi.ScaleX(kPageGap);
    m_nPageX = theApp.m_dpi.ScaleX(kPageX);
    RECT tree{};
    if (HWND treeWnd = ::GetDlgItem(m_hWnd, IDC_OPTION_TREE)) {
        ::GetWindowRect(treeWnd, &tree);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&tree), 2);
        m_nPageX = std::max(m_nPageX, static_cast<int>(tree.right) + gap);
    }
    const int y = theApp.m_dpi.ScaleY(kPageY);
    // right tracks the farthest edge needed. It starts at least a band's width past the page edge
    // and then takes each created page's width.
    int right = m_nPageX + theApp.m_dpi.ScaleX(kBandWidth);
    for (size_t i = 0; i < count; ++i) {
        if (!pages[i]->m_hWnd) continue;
        RECT r{};
        ::GetWindowRect(pages[i]->m_hWnd, &r);
        ::SetWindowPos(pages[i]->m_hWnd, nullptr, m_nPageX, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        right = std::max(right, m_nPageX + static_cast<int>(r.right - r.left));
    }
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    // The dialog grows by whatever is missing for a gap at the right. With right 633, gap 8 and
    // client width 620, grow is 21; a dialog that is already wide enough is left as it is.
    const int grow = right + gap - client.right;
    if (grow <= 0) return;
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, window.right - window.left + grow, window.bottom - window.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // OK and Cancel move right by the same amount, so they keep their distance from the right
    // edge.
    for (int id : {IDOK, IDCANCEL}) {
        HWND button = ::GetDlgItem(m_hWnd, id);
        if (!button) continue;
        RECT r{};
        ::GetWindowRect(button, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        ::SetWindowPos(button, nullptr, r.left + grow, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void COptionSetDlg::PaintBand(UINT titleId, const wchar_t* face) {
    // Without a band DC there is nothing to draw into, and m_nBandTitle keeps its old value.
    if (!m_band.m_hDC) return;
    GradientParams gradient{{sizeof(GradientParams), PARAM_KIND_GRADIENT, 0},
                            {kBandStart, kBandStart, kBandStart, 0},
                            {kBandEnd, kBandEnd, kBandEnd, 0}};
    m_band.Process(FillGradient, nullptr, &gradient);
    // The title's face at 20 points in the character set of the dialog's own font (the face
    // alone may resolve to a font without the language's glyphs).
    CFont pointFont;
    // CreatePointFont takes tenths of a point (200 is 20 points) and uses the band DC to turn them
    // into a height. Only the resulting LOGFONT is used.
    pointFont.CreatePointFont(kTitlePoints10, face, m_band.m_hDC);
    LOGFONTW lf{};
    pointFont.GetLogFont(&lf);
    LOGFONTW dialogFont{};
    // If the dialog reports no font, the point font's own character set is kept.
    if (HGDIOBJ own = reinterpret_cast<HGDIOBJ>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0)))
        if (::GetObjectW(own, sizeof(dialogFont), &dialogFont)) lf.lfCharSet = dialogFont.lfCharSet;
    CFont font;
    font.CreateFontIndirect(&lf);
    CString title;
    title.LoadString(titleId);
    // The title is drawn white on the gradient at unscaled band pixels. The previous object is
    // selected back before font is destroyed at the end of the scope.
    HGDIOBJ old = ::SelectObject(m_band.m_hDC, font.m_hObject);
    ::SetBkMode(m_band.m_hDC, TRANSPARENT);
    ::SetTextColor(m_band.m_hDC, RGB(255, 255, 255));
    ::TextOutW(m_band.m_hDC, kTitleX, kTitleY, title, title.GetLength());
    ::SelectObject(m_band.m_hDC, old);
    m_nBandTitle = titleId;
}

void COptionSetDlg::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (m_band.m_hDC) {
        // The band is placed at its scaled position but moved right to m_nPageX when the tree
        // pushed the pages, so it lines up with them. Its size is the bitmap's own.
        const POINT at = {std::max<LONG>(Scaled(kBandX, kBandY).x, m_nPageX), Scaled(kBandX, kBandY).y};
        ::BitBlt(dc, at.x, at.y, m_band.m_bmih.biWidth, m_band.m_bmih.biHeight, m_band.m_hDC, 0, 0, SRCCOPY);
    }
    ::EndPaint(m_hWnd, &ps);
}

BOOL COptionSetDlg::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lp);
    // Only the tree's selection change is handled here; every other notification goes to CDialog.
    if (header && header->idFrom == IDC_OPTION_TREE && header->code == TVN_SELCHANGEDW) {
        OnTreeSelChanged();
        *result = 0;
        return TRUE;
    }
    return CDialog::OnNotify(wp, lp, result);
}

void COptionSetDlg::OnTreeSelChanged() {
    HTREEITEM item = m_tree.GetSelectedItem();
    if (!item) return;
    // The shown page is hidden first. If the new item has no created page, no page shows
    // afterwards and m_pCurPage is unchanged.
    if (m_pCurPage && m_pCurPage->m_hWnd) ::ShowWindow(m_pCurPage->m_hWnd, SW_HIDE);
    auto* page = reinterpret_cast<CDialog*>(m_tree.GetItemData(item));
    if (page && page->m_hWnd) {
        ::ShowWindow(page->m_hWnd, SW_SHOW);
        m_pCurPage = page;
        const struct {
            CDialog* page;
            UINT title;
        } titles[] = {{&m_pageSave, IDS_OPTION_SAVE_TITLE},
                      {&m_pageThumbnail, IDS_OPTION_THUMB_TITLE},
                      {&m_pageSlideShow, IDS_OPTION_SSHOW_TITLE},
                      {&m_pageDesign, IDS_OPTION_DESIGN_TITLE},
                      {&m_page2Cam, IDS_OPTION_2CAM_TITLE}};
        CString face;
        face.LoadString(IDS_OPTION_TITLE_FACE);
        // The title is found by page pointer, so a page missing from this table keeps the previous
        // band title.
        for (const auto& t : titles)
            if (t.page == page) PaintBand(t.title, face);
    }
    // FALSE skips erasing the background; OnPaint copies the band over it.
    Invalidate(FALSE);
}

void COptionSetDlg::OnOK() {
    // After a settings reset the pages hold the values from before it: nothing is applied.
    if (m_pageDesign.m_bSettingsReset) {
        EndDialog(IDCANCEL);
        return;
    }
    if (m_pageSave.m_hWnd && !m_pageSave.Validate()) return;  // the dialog stays open
    COptionPage* pages[] = {&m_pageSave, &m_pageThumbnail, &m_pageSlideShow, &m_pageDesign, &m_page2Cam};
    // Apply runs only after validation, so a rejected base name leaves every setting unchanged.
    for (COptionPage* page : pages)
        if (page->m_hWnd) page->Apply();
    EndDialog(IDOK);
}
