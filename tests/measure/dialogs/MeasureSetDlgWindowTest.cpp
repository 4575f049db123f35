// The measurement settings dialog as a real window, in both languages: the six pages and their
// previews (screenshots of each), switching tabs, the clamped number edits, the colour and font
// swatches, the pen-style lists, and the Scale page's entry becoming the current calibration.
#include <cwchar>
#include <string>

#include "DialogFixture.h"
#include "app/AppMessages.h"
#include "app/MainDlg.h"
#include "measure/CalibSetDlg.h"
#include "measure/ColorSwatch.h"
#include "measure/FontSwatch.h"
#include "measure/MeasureSetDlg.h"
#include "measure/ScaleParam.h"
#include "res/ids_measure_set.h"

using namespace dialogs_test;

namespace {

// Screenshot names indexed by tab. Each one gets _ja.bmp or _en.bmp added.
const wchar_t* const kTabFiles[kMeasureSetTabs] = {L"measure_set_measure", L"measure_set_crossline",
                                                   L"measure_set_grid",    L"measure_set_scale",
                                                   L"measure_set_circle",  L"measure_set_counter"};

// The colour of the preview frame's pixel (x, y) on the screen.
COLORREF PreviewPixel(HWND dlg, int x, int y) {
    // Reads what is on the screen through the frame's device context, so a covered or hidden
    // preview gives other colours.
    const HWND frame = ::GetDlgItem(dlg, IDC_MSET_PREVIEW);
    const HDC dc = ::GetDC(frame);
    const COLORREF c = ::GetPixel(dc, x, y);
    ::ReleaseDC(frame, dc);
    return c;
}

// Whether a pixel within 2 pixels of (x, y) in the preview frame has the colour.
bool PreviewHas(HWND dlg, int x, int y, COLORREF colour) {
    // Tries the 25 pixels of a 5 by 5 square around (x, y), so a line that lands a pixel or two
    // away still matches.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (PreviewPixel(dlg, x + dx, y + dy) == colour) return true;
    return false;
}

// A scale entry whose bar has the given colour and width, with white text.
SCALEPARAM Entry(int id, const wchar_t* name, COLORREF colour, int width) {
    SCALEPARAM e;
    e.m_nId = id;
    std::wcscpy(e.Name, name);
    e.Scale.Color = colour;
    e.Scale.Width = width;
    e.Scale.TextColor = RGB(255, 255, 255);
    return e;
}

// Takes the place of the colour chooser: it answers green, as if confirmed.
bool PickGreen(CWnd*, COLORREF* colour) {
    *colour = RGB(0, 200, 0);
    return true;
}

// Takes the place of the font chooser: it answers Arial, 30 high, with red text, as if confirmed.
bool PickBigFont(CWnd*, LOGFONTW* font, COLORREF* colour) {
    font->lfHeight = 30;
    std::wcscpy(font->lfFaceName, L"Arial");
    *colour = RGB(250, 10, 10);
    return true;
}

// Keeps the application fields the dialog changes; a recording window stands for the main dialog.
class MeasureSetWindow : public ::testing::Test {
protected:
    // Gives each page's sample its own colour, so a pixel check can tell which drawing is in the
    // frame. LinePenStyle 1 is the selection the style list must show later.
    void SetUp() override {
        theApp.m_hResExe = ::GetModuleHandleW(nullptr);
        mainWnd_ = theApp.m_pMainWnd;
        measure_ = theApp.m_Measure;
        grid_ = theApp.m_Grid;
        target_ = theApp.m_Target;
        scale_ = theApp.m_Scale;
        CMeasureBase& proto = theApp.m_workspace.m_proto;
        proto.m_crLine = RGB(255, 0, 0);
        proto.m_nLineWidth = 2;
        proto.m_crText = RGB(255, 255, 0);
        theApp.m_workspace.m_protoCross.m_crLine = RGB(0, 255, 255);
        theApp.m_workspace.m_protoCross.m_nLineWidth = 1;
        theApp.m_Grid.Color = RGB(0, 128, 255);
        theApp.m_Grid.Width = 1;
        theApp.m_Target.CircleColor = RGB(0, 255, 0);
        theApp.m_Target.CircleWidth = 1;
        theApp.m_Target.LineColor = RGB(255, 0, 0);
        theApp.m_Target.LineWidth = 1;
        theApp.m_Target.LinePenStyle = 1;
        theApp.m_Target.ShowText = 1;
        theApp.m_Target.TextColor = static_cast<int>(RGB(255, 255, 255));
        theApp.m_counter.m_proto.m_crLine = RGB(255, 255, 0);
        ASSERT_TRUE(parent_.Open());
        theApp.m_pMainWnd = &parent_;
        ::SetCursorPos(ScreenCentre().x + 200, ScreenCentre().y);
    }
    // The scale chain is emptied, and the settings and both pickers are restored, whether or not
    // the test closed the dialog.
    void TearDown() override {
        if (theApp.m_pMeasureSetDlg) CMeasureSetDlg::CloseAndDelete(theApp);
        theApp.m_scaleChain.RemoveAll();
        theApp.m_pMainWnd = mainWnd_;
        theApp.m_Measure = measure_;
        theApp.m_Grid = grid_;
        theApp.m_Target = target_;
        theApp.m_Scale = scale_;
        g_pfnPickSwatchColour = savedColour_;
        g_pfnPickSwatchFont = savedFont_;
        parent_.DestroyWindow();
    }
    // The 100 ms pump lets the first preview drawing happen before any check.
    CMeasureSetDlg* OpenDialog() {
        EXPECT_TRUE(CMeasureSetDlg::Open(&parent_));
        CMeasureSetDlg* dlg = theApp.m_pMeasureSetDlg;
        Pump(100);
        return dlg;
    }
    // Chooses a tab as a click on it does: the tab control's selection, then its notification.
    static void ChooseTab(CMeasureSetDlg* dlg, int tab) {
        const HWND tabs = ::GetDlgItem(dlg->m_hWnd, IDC_MSET_TAB);
        ::SendMessageW(tabs, TCM_SETCURSEL, tab, 0);
        NMHDR n = {tabs, static_cast<UINT_PTR>(IDC_MSET_TAB), static_cast<UINT>(TCN_SELCHANGE)};
        ::SendMessageW(dlg->m_hWnd, WM_NOTIFY, IDC_MSET_TAB, reinterpret_cast<LPARAM>(&n));
    }
    // A control on one page. Each page is its own window, so the page's handle is searched.
    static HWND PageItem(CMeasureSetDlg* dlg, int tab, int id) { return ::GetDlgItem(dlg->Page(tab)->m_hWnd, id); }
    bool Received(UINT msg, WPARAM wp) const {
        for (const auto& m : parent_.m_messages)
            if (m.first == msg && m.second == wp) return true;
        return false;
    }
    CRecordingParent parent_;
    CWnd* mainWnd_ = nullptr;
    MeasureDisplaySettings measure_;
    GridSettings grid_;
    TargetSettings target_;
    ScaleSelection scale_;
    // The pickers in place when the fixture is built. Tests swap them, and TearDown puts these
    // back.
    bool (*savedColour_)(CWnd*, COLORREF*) = g_pfnPickSwatchColour;
    bool (*savedFont_)(CWnd*, LOGFONTW*, COLORREF*) = g_pfnPickSwatchFont;
};

}  // namespace

TEST_F(MeasureSetWindow, EveryPageShowsItsSampleAndSwitchingTabsChangesThePreview) {
    // One entry, so the Scale page has a magenta bar to draw.
    theApp.m_scaleChain.AddCopy(Entry(1, L"Default", RGB(255, 0, 255), 2));
    theApp.m_Scale.Select = 0;
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        LanguageScope scope(language);
        ASSERT_TRUE(scope.Ready());
        parent_.m_messages.clear();
        CMeasureSetDlg* dlg = OpenDialog();
        ASSERT_NE(dlg, nullptr);
        const HWND hwnd = dlg->m_hWnd;
        const RECT r = WindowRect(hwnd);
        // SetUp put the cursor 200 pixels right of the screen's centre, so the right edge must be
        // there.
        EXPECT_EQ(r.right, ScreenCentre().x + 200) << "right edge at the cursor";
        EXPECT_EQ(::SendDlgItemMessageW(hwnd, IDC_MSET_TAB, TCM_GETITEMCOUNT, 0, 0), kMeasureSetTabs);
        wchar_t caption[32] = {};
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = caption;
        item.cchTextMax = 32;
        ::SendDlgItemMessageW(hwnd, IDC_MSET_TAB, TCM_GETITEMW, 5, reinterpret_cast<LPARAM>(&item));
        EXPECT_STREQ(caption, language ? L"Counter" : L"カウンター");
        EXPECT_TRUE(::IsWindowVisible(dlg->Page(kTabMeasure)->m_hWnd)) << "page 0 first";

        // (x, y) in the frame: a pixel that each sample draws in its settings' colour.
        struct {
            // For the Measure sample, x 70 is half way along the line from (10, 100) to (130, 30),
            // so y is 100 - 35 = 65.
            int tab;
            int x, y;
            COLORREF colour;
        } const samples[] = {
            {kTabMeasure, 70, 65, RGB(255, 0, 0)},        // on the line (10, 100)-(130, 30)
            {kTabCrossLine, 5, dlg->m_preview.m_nHeight / 3, RGB(0, 255, 255)},
            {kTabGrid, dlg->m_preview.m_nWidth / 6, 3, RGB(0, 128, 255)},
            {kTabScale, 140, 150, RGB(255, 0, 255)},
            {kTabCircle, dlg->m_preview.m_nWidth / 2 + 59, dlg->m_preview.m_nHeight / 2 - 3, RGB(0, 255, 0)},
            {kTabCounter, 217, 60, RGB(255, 255, 0)},
        };
        for (const auto& s : samples) {
            SCOPED_TRACE(s.tab);
            ChooseTab(dlg, s.tab);
            for (int i = 0; i < kMeasureSetTabs; ++i)
                EXPECT_EQ(::IsWindowVisible(dlg->Page(i)->m_hWnd) != FALSE, i == s.tab);
            Pump(120);  // a few 33 ms redraws
            EXPECT_TRUE(PreviewHas(hwnd, s.x, s.y, s.colour));
            // A corner pixel of the frame stays black on every page.
            EXPECT_EQ(PreviewPixel(hwnd, 3, dlg->m_preview.m_nHeight - 3), RGB(0, 0, 0)) << "black ground";
            const std::wstring file = std::wstring(kTabFiles[s.tab]) + (language ? L"_en.bmp" : L"_ja.bmp");
            EXPECT_TRUE(testing_support::SaveScreenshot(hwnd, ArtefactPath(file.c_str())));
        }

        ::SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        // Cancel records the closed notice with wParam 1 and only hides the dialog. The window
        // goes once the main dialog's pointer deletes it.
        EXPECT_TRUE(Received(WM_APP_MEASURE_SET_CLOSED, 1));
        EXPECT_FALSE(::IsWindowVisible(hwnd));
        ASSERT_EQ(CMainDlg::s_pfnCloseMeasureSet, &CMeasureSetDlg::CloseAndDelete);
        CMainDlg::s_pfnCloseMeasureSet(theApp);
        EXPECT_EQ(theApp.m_pMeasureSetDlg, nullptr);
        EXPECT_FALSE(::IsWindow(hwnd));
    }
}

TEST_F(MeasureSetWindow, TheScalePageWithoutAnEntryKeepsThePreviousDrawingAndDoesNothing) {
    // No scale entry here: TearDown empties the chain and this test adds none.
    LanguageScope scope(0);
    CMeasureSetDlg* dlg = OpenDialog();
    ASSERT_NE(dlg, nullptr);
    ChooseTab(dlg, kTabGrid);
    Pump(120);
    const int x = dlg->m_preview.m_nWidth / 6;
    ASSERT_TRUE(PreviewHas(dlg->m_hWnd, x, 3, RGB(0, 128, 255)));
    ChooseTab(dlg, kTabScale);
    Pump(120);
    // With no entry, the Scale page leaves the grid drawing in the frame.
    EXPECT_TRUE(PreviewHas(dlg->m_hWnd, x, 3, RGB(0, 128, 255))) << "the grid stays";
    ::SetWindowTextW(PageItem(dlg, kTabScale, IDC_MSET_SCALE_WIDTH), L"3");
    // The typed width has no entry to write to, and the entry list stays empty.
    EXPECT_EQ(::SendDlgItemMessageW(dlg->Page(kTabScale)->m_hWnd, IDC_MSET_SCALE_LIST, CB_GETCOUNT, 0, 0), 0);
}

TEST_F(MeasureSetWindow, NumberEditsAreClampedIntoTheirPagesRanges) {
    theApp.m_scaleChain.AddCopy(Entry(1, L"Default", RGB(255, 0, 255), 2));
    theApp.m_Scale.Select = 0;
    LanguageScope scope(0);
    CMeasureSetDlg* dlg = OpenDialog();
    ASSERT_NE(dlg, nullptr);
    CMeasureBase& proto = theApp.m_workspace.m_proto;
    // Each case gives the page, the edit, the typed text, the value after clamping and the setting
    // it lands in. The cases show widths clamped to 1..20 for results and cross lines, 1..5 for
    // grid, scale and circle, and the result count to 1..1000.
    struct {
        int tab, edit;
        const wchar_t* typed;
        int stored;
        int* setting;
    } const cases[] = {
        {kTabMeasure, IDC_MSET_RESULT_WIDTH, L"0", 1, &proto.m_nLineWidth},
        {kTabMeasure, IDC_MSET_RESULT_WIDTH, L"25", 20, &proto.m_nLineWidth},
        {kTabMeasure, IDC_MSET_RESULT_WIDTH, L"7", 7, &proto.m_nLineWidth},
        {kTabMeasure, IDC_MSET_RESULT_COUNT, L"0", 1, &theApp.m_Measure.ListCount},
        {kTabMeasure, IDC_MSET_RESULT_COUNT, L"5000", 1000, &theApp.m_Measure.ListCount},
        {kTabCrossLine, IDC_MSET_CROSS_WIDTH, L"25", 20, &theApp.m_workspace.m_protoCross.m_nLineWidth},
        {kTabGrid, IDC_MSET_GRID_WIDTH, L"25", 5, &theApp.m_Grid.Width},
        {kTabGrid, IDC_MSET_GRID_WIDTH, L"0", 1, &theApp.m_Grid.Width},
        {kTabScale, IDC_MSET_SCALE_WIDTH, L"9", 5, &theApp.m_scaleChain.m_pHead->Scale.Width},
        {kTabCircle, IDC_MSET_CIRCLE_WIDTH, L"6", 5, &theApp.m_Target.CircleWidth},
        {kTabCircle, IDC_MSET_CIRCLE_LINE_WIDTH, L"0", 1, &theApp.m_Target.LineWidth},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "edit " << c.edit << " typed " << c.typed);
        const HWND edit = PageItem(dlg, c.tab, c.edit);
        ::SetWindowTextW(edit, c.typed);
        EXPECT_EQ(*c.setting, c.stored);
        EXPECT_EQ(ItemText(dlg->Page(c.tab)->m_hWnd, c.edit), std::to_wstring(c.stored)) << "the edit shows it";
    }
    ::SetWindowTextW(PageItem(dlg, kTabMeasure, IDC_MSET_RESULT_WIDTH), L"");
    // An emptied edit leaves the width at 7, the last value the cases wrote.
    EXPECT_EQ(proto.m_nLineWidth, 7) << "an emptied edit leaves the width";
}

TEST_F(MeasureSetWindow, SwatchesBoxesAndListsWriteTheirSettings) {
    // English resources this time.
    LanguageScope scope(1);
    // Both flags are cleared first, so the checks below show that the clicks set them.
    theApp.m_Measure.ShowFlg = 0;
    theApp.m_Target.SaveFlg = 0;
    CMeasureSetDlg* dlg = OpenDialog();
    ASSERT_NE(dlg, nullptr);
    // The hooks are swapped after opening. The pages call them when a swatch or "Change" is
    // clicked.
    g_pfnPickSwatchColour = PickGreen;
    g_pfnPickSwatchFont = PickBigFont;

    // A click released on the grid page's swatch.
    CMeasureSetPage* grid = dlg->Page(kTabGrid);
    // A button release at the swatch's centre is what starts the pick here.
    const RECT swatch = SwatchRect(*grid, IDC_MSET_GRID_COLOR);
    ::SendMessageW(grid->m_hWnd, WM_LBUTTONUP, 0,
                   MAKELPARAM((swatch.left + swatch.right) / 2, (swatch.top + swatch.bottom) / 2));
    EXPECT_EQ(theApp.m_Grid.Color, static_cast<int>(RGB(0, 200, 0)));

    // "Change" on the Measure page: font and text colour of new items.
    CMeasureSetPage* measure = dlg->Page(kTabMeasure);
    ::SendMessageW(measure->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_MSET_RESULT_FONT_CHANGE, BN_CLICKED), 0);
    EXPECT_EQ(theApp.m_workspace.m_proto.m_font.lfHeight, 30);
    EXPECT_STREQ(theApp.m_workspace.m_proto.m_font.lfFaceName, L"Arial");
    EXPECT_EQ(theApp.m_workspace.m_proto.m_crText, RGB(250, 10, 10));
    // A click on the Circle page's font swatch.
    CMeasureSetPage* circle = dlg->Page(kTabCircle);
    const RECT font = SwatchRect(*circle, IDC_MSET_CIRCLE_FONT);
    ::SendMessageW(circle->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM((font.left + font.right) / 2, (font.top + font.bottom) / 2));
    EXPECT_EQ(theApp.m_Target.Font.lfHeight, 30);
    EXPECT_EQ(theApp.m_Target.TextColor, static_cast<int>(RGB(250, 10, 10)));

    ::CheckDlgButton(measure->m_hWnd, IDC_MSET_RESULT_NUMBER, BST_CHECKED);
    ::SendMessageW(measure->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_MSET_RESULT_NUMBER, BN_CLICKED), 0);
    // The box is checked before BN_CLICKED is sent, as a real click leaves it, so the handler
    // reads the new state.
    EXPECT_EQ(theApp.m_Measure.ShowFlg, 1);
    ::CheckDlgButton(circle->m_hWnd, IDC_MSET_CIRCLE_SAVE, BST_CHECKED);
    ::SendMessageW(circle->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_MSET_CIRCLE_SAVE, BN_CLICKED), 0);
    EXPECT_EQ(theApp.m_Target.SaveFlg, 1);

    // Five pen styles, with the selection starting at the stored style, 1 from SetUp.
    const HWND style = PageItem(dlg, kTabCircle, IDC_MSET_CIRCLE_LINE_STYLE);
    EXPECT_EQ(::SendMessageW(style, CB_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(::SendMessageW(style, CB_GETCURSEL, 0, 0), 1) << "the stored style";
    ::SendMessageW(style, CB_SETCURSEL, 4, 0);
    ::SendMessageW(circle->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_MSET_CIRCLE_LINE_STYLE, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(style));
    EXPECT_EQ(theApp.m_Target.LinePenStyle, 4);

    // The CrossLine page's save box has no setting behind it: unchecked, and clicking changes nothing.
    const HWND inert = PageItem(dlg, kTabCrossLine, IDC_MSET_CROSS_SAVE);
    EXPECT_EQ(::SendMessageW(inert, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // The grid's save flag is the setting compared; it stays the same after the click.
    const GridSettings gridBefore = theApp.m_Grid;
    ::SendMessageW(dlg->Page(kTabCrossLine)->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_MSET_CROSS_SAVE, BN_CLICKED), 0);
    EXPECT_EQ(theApp.m_Grid.Save, gridBefore.Save);
    // The Counter page's mark list holds a single item.
    EXPECT_EQ(::SendDlgItemMessageW(dlg->Page(kTabCounter)->m_hWnd, IDC_MSET_COUNTER_MARK, CB_GETCOUNT, 0, 0), 1);
}

TEST_F(MeasureSetWindow, AnEntryChosenOnTheScalePageIsCurrentAfterClosing) {
    theApp.m_scaleChain.AddCopy(Entry(1, L"Default", RGB(255, 0, 255), 2));
    // "Default" (width 2, magenta) is at the head; "x10" (width 4, blue) is at the tail.
    theApp.m_scaleChain.AddCopy(Entry(2, L"x10", RGB(0, 0, 255), 4));
    theApp.m_Scale.Select = 0;
    LanguageScope scope(0);
    CMeasureSetDlg* dlg = OpenDialog();
    ASSERT_NE(dlg, nullptr);
    CMeasureSetPage* page = dlg->Page(kTabScale);
    const HWND list = PageItem(dlg, kTabScale, IDC_MSET_SCALE_LIST);
    EXPECT_EQ(::SendMessageW(list, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(::SendMessageW(list, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(ItemText(page->m_hWnd, IDC_MSET_SCALE_WIDTH), L"2");

    ::SendMessageW(list, CB_SETCURSEL, 1, 0);
    ::SendMessageW(page->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_MSET_SCALE_LIST, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    // Choosing x10 loads its width of 4 into the edit without writing to the entry.
    EXPECT_EQ(ItemText(page->m_hWnd, IDC_MSET_SCALE_WIDTH), L"4") << "the chosen entry's width";
    EXPECT_EQ(theApp.m_scaleChain.m_pTail->Scale.Width, 4) << "showing it changes nothing";
    ::CheckDlgButton(page->m_hWnd, IDC_MSET_SCALE_SAVE, BST_CHECKED);
    ::SendMessageW(page->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_MSET_SCALE_SAVE, BN_CLICKED), 0);
    // The save box writes to the chosen entry only; the head keeps 0.
    EXPECT_EQ(theApp.m_scaleChain.m_pTail->Scale.Save, 1);
    EXPECT_EQ(theApp.m_scaleChain.m_pHead->Scale.Save, 0);

    // Choosing the Scale tab again redraws the preview, which now shows x10's blue bar.
    ChooseTab(dlg, kTabScale);
    Pump(120);
    EXPECT_TRUE(PreviewHas(dlg->m_hWnd, 140, 150, RGB(0, 0, 255))) << "the chosen entry's bar";

    ::SendMessageW(dlg->m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_TRUE(Received(WM_APP_MEASURE_SET_CLOSED, 1));
    CMeasureSetDlg::CloseAndDelete(theApp);
    // After OK and CloseAndDelete, the entry chosen on the page is the application's selection and
    // the current entry.
    EXPECT_EQ(theApp.m_Scale.Select, 1);
    EXPECT_EQ(CurrentScaleEntry(), theApp.m_scaleChain.m_pTail);
}
