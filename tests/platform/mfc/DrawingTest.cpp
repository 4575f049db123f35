// Drawing wrappers on a memory device context, menus, and controls made by Create.
#include <gtest/gtest.h>
#include <string>
#include "MfcTestIds.h"
#include "mfc/Mfc.h"
#include "CStringPrinter.h"

namespace {

// The test selects objects into the memory DC in pairs: each SelectObject returns the object it
// replaced, and those are selected back in reverse order before the test's own pen and brush are
// deleted, since DeleteObject fails for an object still selected into a DC.
TEST(MfcDrawing, PenBrushAndFontDrawIntoAMemoryBitmapAndSelectBack) {
    CClientDC screen(nullptr);
    CDC mem;
    ASSERT_TRUE(mem.CreateCompatibleDC(&screen));
    CBitmap bitmap;
    // The bitmap is made compatible with the screen DC, not the memory DC, because a fresh memory
    // DC holds a 1x1 monochrome bitmap and a bitmap compatible with it would be monochrome, so the
    // colour checks would fail.
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 40, 30));
    BITMAP bm{};
    ASSERT_NE(bitmap.GetBitmap(&bm), 0);
    EXPECT_EQ(bm.bmWidth, 40);
    EXPECT_EQ(bm.bmHeight, 30);

    CBitmap* oldBitmap = mem.SelectObject(&bitmap);
    ASSERT_NE(oldBitmap, nullptr);
    // The white fill comes first so that every pixel not drawn afterwards reads back white, which
    // the check at (30, 25) relies on.
    mem.FillSolidRect(0, 0, 40, 30, RGB(255, 255, 255));
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    CBrush blue(RGB(0, 0, 255));
    CPen* oldPen = mem.SelectObject(&red);
    CBrush* oldBrush = mem.SelectObject(&blue);
    mem.MoveTo(0, 2);
    mem.LineTo(40, 2);
    // Rectangle frames with the selected pen and fills the inside with the selected brush; it
    // excludes its right and bottom edges, so the frame runs over x = 10 and x = 19, and (10, 15)
    // reads red while (15, 15) reads blue.
    mem.Rectangle(10, 10, 20, 20);
    // (5, 2) lies on the line from (0, 2) to (40, 2); LineTo leaves out only its end point, so any
    // x from 0 to 39 reads red.
    EXPECT_EQ(mem.GetPixel(5, 2), RGB(255, 0, 0));
    EXPECT_EQ(mem.GetPixel(15, 15), RGB(0, 0, 255));
    EXPECT_EQ(mem.GetPixel(10, 15), RGB(255, 0, 0));  // the frame is drawn with the pen
    EXPECT_EQ(mem.GetPixel(30, 25), RGB(255, 255, 255));

    // Selecting the previous objects back hands ours out again; ours can then be deleted.
    CPen* back = mem.SelectObject(oldPen);
    ASSERT_NE(back, nullptr);
    // Handles are compared rather than wrapper pointers, so the check holds whichever wrapper
    // object SelectObject hands back for the pen.
    EXPECT_EQ(back->m_hObject, red.m_hObject);
    mem.SelectObject(oldBrush);
    mem.SelectObject(oldBitmap);
    // These deletions succeed only because the pen and brush were selected out of the DC just
    // above.
    EXPECT_TRUE(red.DeleteObject());
    EXPECT_TRUE(blue.DeleteObject());
    EXPECT_EQ(red.m_hObject, nullptr);

    // Blits between device contexts: a stretched copy keeps the colours of its source.
    CDC copy;
    ASSERT_TRUE(copy.CreateCompatibleDC(&screen));
    CBitmap target;
    ASSERT_TRUE(target.CreateCompatibleBitmap(&screen, 80, 60));
    CBitmap* oldTarget = copy.SelectObject(&target);
    // The bitmap was selected out of mem above and must go back in, because StretchBlt reads from
    // whatever bitmap the source DC holds.
    CBitmap* again = mem.SelectObject(&bitmap);
    // HALFTONE averages source pixels while scaling; at a factor of 2, destination (30, 30) maps
    // to source (15, 15), inside the blue fill and away from the red frame, so the average stays
    // blue.
    copy.SetStretchBltMode(HALFTONE);
    EXPECT_TRUE(copy.StretchBlt(0, 0, 80, 60, &mem, 0, 0, 40, 30, SRCCOPY));
    EXPECT_EQ(copy.GetPixel(30, 30), RGB(0, 0, 255));
    // White is the transparent colour, so only the line, frame and fill are copied, unscaled, onto
    // the destination's top-left 40x30 area.
    EXPECT_TRUE(copy.TransparentBlt(0, 0, 40, 30, &mem, 0, 0, 40, 30, RGB(255, 255, 255)));
    EXPECT_EQ(copy.GetPixel(70, 50), RGB(255, 255, 255));  // outside the blit: still the stretched white
    mem.SelectObject(again);
    copy.SelectObject(oldTarget);

    CFont font;
    // CreatePointFont takes tenths of a point, so 90 asks for 9 pt; the expected lfHeight converts
    // that to pixels at the screen's dpi, negative to request a character height, for example
    // -MulDiv(9, 96, 72) = -12 at 96 dpi.
    ASSERT_TRUE(font.CreatePointFont(90, L"Arial"));
    LOGFONTW lf{};
    ASSERT_NE(font.GetLogFont(&lf), 0);
    EXPECT_EQ(lf.lfHeight, -MulDiv(9, screen.GetDeviceCaps(LOGPIXELSY), 72));
    CFont* oldFont = mem.SelectObject(&font);
    // "WWWW" is wider than "iiii" in a proportional face; the two calls cover both the
    // pointer-and-count and the CString forms of GetTextExtent.
    CSize wide = mem.GetTextExtent(L"WWWW", 4);
    CSize narrow = mem.GetTextExtent(CString(L"iiii"));
    EXPECT_GT(wide.cx, narrow.cx);
    EXPECT_GT(wide.cy, 0);
    mem.SelectObject(oldFont);
}

TEST(MfcDrawing, StockObjectsStayAliveAfterTheirWrapperGoes) {
    // The handle comes from the system and is checked after the wrapper's scope ends: GetObjectW
    // can still read a LOGPEN from it.
    HGDIOBJ stock = GetStockObject(BLACK_PEN);
    {
        CGdiObject wrapper;
        ASSERT_TRUE(wrapper.CreateStockObject(BLACK_PEN));
        EXPECT_EQ(wrapper.m_hObject, stock);
    }
    LOGPEN lp{};
    EXPECT_NE(GetObjectW(stock, sizeof(lp), &lp), 0);
}

TEST(MfcMenu, BuildsLoadsAndQueriesMenus) {
    CMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    popup.AppendMenu(MF_STRING, 10, L"First");
    popup.AppendMenu(MF_SEPARATOR);
    popup.AppendMenu(MF_STRING, 11, L"Second");
    // The separator counts as an item, so three appends give three items.
    EXPECT_EQ(popup.GetMenuItemCount(), 3);
    popup.CheckMenuItem(11, MF_BYCOMMAND | MF_CHECKED);
    EXPECT_TRUE(popup.GetMenuState(11, MF_BYCOMMAND) & MF_CHECKED);
    CString text;
    // GetMenuString returns the number of characters copied, not counting the terminator: 5 for
    // "First".
    EXPECT_EQ(popup.GetMenuString(10, text, MF_BYCOMMAND), 5);
    EXPECT_EQ(text, L"First");

    CMenu loaded;
    ASSERT_TRUE(loaded.LoadMenu(IDM_MFC_TEST));
    CMenu* sub = loaded.GetSubMenu(0);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetMenuItemID(0), (UINT)IDM_MFC_ITEM);
    // Asking twice yields the same wrapper pointer, and position 5, which holds no popup, yields
    // null.
    EXPECT_EQ(loaded.GetSubMenu(0), sub);
    EXPECT_EQ(loaded.GetSubMenu(5), nullptr);

    // The system menu of a window, extended as the main window's about entry is.
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"menu", WS_POPUP | WS_SYSMENU | WS_CAPTION, 0, 0, 80, 60, nullptr, nullptr));
    // With FALSE the call returns the window's own modifiable copy of the system menu, so the
    // appended items persist, which the recount through a second call checks.
    CMenu* sys = wnd.GetSystemMenu(FALSE);
    ASSERT_NE(sys, nullptr);
    int before = sys->GetMenuItemCount();
    sys->AppendMenu(MF_SEPARATOR);
    sys->AppendMenu(MF_STRING, 16, L"About");
    EXPECT_EQ(wnd.GetSystemMenu(FALSE)->GetMenuItemCount(), before + 2);
    wnd.DestroyWindow();
}

// Each test gets a fresh popup host, created without WS_VISIBLE, as the parent of its child
// controls; rc gives every control the same size.
class ControlsHost : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.CreateEx(0, nullptr, L"controls", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr));
    }
    CWnd host;
    CRect rc{0, 0, 200, 100};
};

TEST_F(ControlsHost, ListsAndCombosHoldTextsAndData) {
    CListBox list;
    // Without LBS_SORT the list keeps insertion order, so "alpha" is at 0 and "beta" at 1;
    // AddString returns the index used for SetItemData.
    ASSERT_TRUE(list.Create(WS_CHILD | LBS_NOTIFY, rc, &host, 1));
    list.AddString(L"alpha");
    int b = list.AddString(L"beta");
    list.SetItemData(b, 42);
    CString text;
    list.GetText(b, text);
    EXPECT_EQ(text, L"beta");
    EXPECT_EQ(list.GetItemData(b), 42u);
    // A start index of -1 searches from the top of the list.
    EXPECT_EQ(list.FindStringExact(-1, L"alpha"), 0);
    list.SetCurSel(1);
    EXPECT_EQ(list.GetCurSel(), 1);

    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWNLIST, rc, &host, 2));
    combo.AddString(L"640 x 480");
    combo.AddString(L"1280 x 960");
    combo.SetCurSel(1);
    combo.GetLBText(combo.GetCurSel(), text);
    EXPECT_EQ(text, L"1280 x 960");
    // ResetContent empties the list and clears the selection, so GetCurSel then reports CB_ERR.
    combo.ResetContent();
    EXPECT_EQ(combo.GetCount(), 0);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
}

TEST_F(ControlsHost, ReportListWalksSelectionAndReadsLongTexts) {
    CListCtrl lc;
    ASSERT_TRUE(lc.Create(WS_CHILD | LVS_REPORT, rc, &host, 3));
    // InsertColumn returns the new column's index; the second call uses the default format and
    // width.
    EXPECT_EQ(lc.InsertColumn(0, L"No.", LVCFMT_LEFT, 40), 0);
    EXPECT_EQ(lc.InsertColumn(1, L"Length"), 1);
    EXPECT_EQ(lc.GetColumnCount(), 2);
    std::wstring longText(700, L'x');
    for (int i = 0; i < 5; ++i) {
        lc.InsertItem(i, CString(std::to_wstring(i)));
        // Item 2 gets a 700-character text to check that GetItemText returns it whole rather than
        // a truncated part.
        lc.SetItemText(i, 1, i == 2 ? longText.c_str() : L"short");
        // Each item's data is three times its index, so item 4 reads 12.
        lc.SetItemData(i, (DWORD_PTR)(i * 3));
    }
    EXPECT_EQ(lc.GetItemCount(), 5);
    EXPECT_EQ(lc.GetItemText(2, 1).GetLength(), 700);
    EXPECT_EQ(lc.GetItemText(4, 1), L"short");
    EXPECT_EQ(lc.GetItemData(4), 12u);
    lc.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    lc.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(lc.GetSelectedCount(), 2u);
    std::vector<int> selected;
    // GetNextSelectedItem returns the index at pos and advances pos, which becomes null after the
    // last selected item and ends the loop.
    for (POSITION pos = lc.GetFirstSelectedItemPosition(); pos;) selected.push_back(lc.GetNextSelectedItem(pos));
    EXPECT_EQ(selected, (std::vector<int>{1, 3}));
    // Deleting the selected item 1 leaves only the former item 3 selected.
    lc.DeleteItem(1);
    EXPECT_EQ(lc.GetSelectedCount(), 1u);
    lc.DeleteAllItems();
    EXPECT_EQ(lc.GetFirstSelectedItemPosition(), nullptr);
}

TEST_F(ControlsHost, TreeKeepsItemsTextsDataAndChecks) {
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | TVS_CHECKBOXES | TVS_HASBUTTONS, rc, &host, 4));
    // With no parent the item goes to the root; children are appended under root in order, so
    // "Gain" is the first child and "Exposure" its next sibling.
    HTREEITEM root = tree.InsertItem(L"Camera");
    HTREEITEM a = tree.InsertItem(L"Gain", root);
    HTREEITEM b = tree.InsertItem(L"Exposure", root);
    tree.SetItemData(b, 7);
    EXPECT_EQ(tree.GetCount(), 3u);
    EXPECT_EQ(tree.GetRootItem(), root);
    EXPECT_EQ(tree.GetChildItem(root), a);
    EXPECT_EQ(tree.GetNextSiblingItem(a), b);
    EXPECT_EQ(tree.GetParentItem(b), root);
    EXPECT_EQ(tree.GetItemText(b), L"Exposure");
    EXPECT_EQ(tree.GetItemData(b), 7u);
    EXPECT_TRUE(tree.ItemHasChildren(root));
    // TVS_CHECKBOXES gives each item a check box that starts unchecked, which is why b reads
    // false.
    EXPECT_TRUE(tree.SetCheck(a, TRUE));
    EXPECT_TRUE(tree.GetCheck(a));
    EXPECT_FALSE(tree.GetCheck(b));
    tree.SelectItem(b);
    EXPECT_EQ(tree.GetSelectedItem(), b);
    tree.DeleteAllItems();
    EXPECT_EQ(tree.GetCount(), 0u);
}

TEST_F(ControlsHost, RangesAndPositionsOfProgressSliderSpinAndEdit) {
    CProgressCtrl progress;
    ASSERT_TRUE(progress.Create(WS_CHILD, rc, &host, 5));
    progress.SetRange32(0, 1000);
    progress.SetPos(250);
    int lo = -1, hi = -1;
    progress.GetRange(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 1000);
    EXPECT_EQ(progress.GetPos(), 250);

    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_CHILD | TBS_HORZ, rc, &host, 6));
    slider.SetRange(-50, 50);
    slider.SetPos(80);  // clamped by the control
    EXPECT_EQ(slider.GetPos(), 50);
    slider.GetRange(lo, hi);
    EXPECT_EQ(lo, -50);
    EXPECT_EQ(hi, 50);

    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | ES_AUTOHSCROLL, rc, &host, 7));
    edit.SetWindowText(L"12345");
    // SetSel(1, 3) selects the characters at indices 1 and 2, "23"; ReplaceSel swaps them for "x",
    // giving "1x45".
    edit.SetSel(1, 3);
    int s = -1, e = -1;
    edit.GetSel(s, e);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(e, 3);
    edit.ReplaceSel(L"x");
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(text, L"1x45");

    CSpinButtonCtrl spin;
    ASSERT_TRUE(spin.Create(WS_CHILD | UDS_SETBUDDYINT, rc, &host, 8));
    // With UDS_SETBUDDYINT the spin writes its position into this edit as text, which the last
    // check reads back.
    spin.SetBuddy(&edit);
    EXPECT_EQ(spin.GetBuddy(), &edit);
    // 70000 does not fit in 16 bits, hence the 32-bit range and position calls.
    spin.SetRange32(-10, 70000);
    spin.GetRange32(lo, hi);
    EXPECT_EQ(lo, -10);
    EXPECT_EQ(hi, 70000);
    spin.SetPos32(65000);
    EXPECT_EQ(spin.GetPos32(), 65000);
    edit.GetWindowText(text);
    EXPECT_EQ(text.Find(L"65"), 0);  // the buddy shows the position (with or without a separator)
}

TEST_F(ControlsHost, StatusBarPanesShareTheWidthAfterAMove) {
    CStatusBar bar;
    ASSERT_TRUE(bar.Create(&host));
    // All four ids start at zero; SetPaneInfo gives panes 1 to 3 the ids 1 to 3, so
    // CommandToIndex(3) finds pane 3 and the absent id 9 gives -1.
    const UINT ids[4] = {0, 0, 0, 0};
    ASSERT_TRUE(bar.SetIndicators(ids, 4));
    bar.SetPaneInfo(0, 0, SBPS_STRETCH, 0);
    // Pane i gets a width of 30 * i, so the fixed panes take 30 + 60 + 90 = 180 and pane 0
    // stretches over the rest.
    for (int i = 1; i < 4; ++i) bar.SetPaneInfo(i, (UINT)i, SBPS_NORMAL, 30 * i);
    bar.MoveWindow(0, 200, 400, 22);
    CRect win;
    bar.GetWindowRect(&win);
    host.ScreenToClient(&win);
    EXPECT_EQ(win, CRect(0, 200, 400, 222));  // the bar stays where its owner put it
    CRect panes[4];
    for (int i = 0; i < 4; ++i) bar.GetItemRect(i, &panes[i]);
    EXPECT_NEAR(panes[1].Width(), 30, 4);
    EXPECT_NEAR(panes[3].Width(), 90, 4);
    // 400 less the 180 of the fixed panes, less 20 for borders and gaps, is the least the
    // stretching pane should get.
    EXPECT_GT(panes[0].Width(), 400 - 180 - 20);
    bar.MoveWindow(0, 200, 300, 22);
    CRect narrower;
    bar.GetItemRect(0, &narrower);
    EXPECT_NEAR(narrower.Width(), panes[0].Width() - 100, 2);  // only the stretching pane shrinks
    EXPECT_TRUE(bar.SetPaneText(2, L"Cam1"));
    EXPECT_EQ(bar.GetPaneText(2), L"Cam1");
    // Index 4 is past the four panes, so SetPaneText fails.
    EXPECT_FALSE(bar.SetPaneText(4, L"none"));
    EXPECT_EQ(bar.CommandToIndex(3), 3);
    EXPECT_EQ(bar.CommandToIndex(9), -1);
}

}  // namespace
