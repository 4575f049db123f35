// The options dialog and its pages: controls loaded from the settings, paired controls kept in
// step, what OK stores (and Cancel does not), the group order, the language line, the two-camera
// links, the settings reset with its backups, and screenshots of every page in both languages.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/MeasureApp.h"
#include "app/OptionSetDlg.h"
#include "app/SettingsReset.h"
#include "measure/DrawItems.h"
#include "measure/MeasureKinds.h"
#include "res/ids_options.h"
#include "support/ModalHelper.h"
#include "support/TextFit.h"
#include "support/WindowHarness.h"
#include "view/ImageWindowApp.h"

using namespace testing_support;

namespace {

// The options dialog opened modeless, so that a test can work its controls.
class TestOptionSetDlg : public COptionSetDlg {
public:
    // Create makes the dialog modeless, so the test keeps control and can call the dialog
    // directly. ShowWindow is needed because a page only counts as visible when its parent is
    // shown. A false return is checked with ASSERT by every caller.
    bool Open() {
        if (!Create(IDD_OPTION_SET)) return false;
        ::ShowWindow(m_hWnd, SW_SHOW);
        return true;
    }
    // Calls the OK handler directly, so nothing is posted. The modeless dialog is not destroyed by
    // it, so each test calls DestroyWindow itself afterwards.
    void PressOk() { OnOK(); }
    HWND Page(COptionPage& page) { return page.m_hWnd; }
    // Shows a page by selecting its tree item (as a click does).
    void Select(UINT titleId) {
        // Searches the root items and one level of children only. When no title matches, nothing
        // is selected and the current page stays as it was. The cast to void lets SelectItem's
        // result be returned from a void function.
        for (HTREEITEM item = m_tree.GetRootItem(); item; item = m_tree.GetNextSiblingItem(item)) {
            if (Matches(item, titleId)) return (void)m_tree.SelectItem(item);
            for (HTREEITEM child = m_tree.GetChildItem(item); child; child = m_tree.GetNextSiblingItem(child))
                if (Matches(child, titleId)) return (void)m_tree.SelectItem(child);
        }
    }

private:
    // The title is loaded fresh on each call, so it comes from whichever resource module is in
    // effect. That lets Select find the English titles once the English library is set.
    bool Matches(HTREEITEM item, UINT titleId) {
        CString title;
        title.LoadString(titleId);
        return m_tree.GetItemText(item) == title;
    }
};

// The buffer starts zeroed, so a missing control or empty edit yields an empty string. Longer
// texts are cut to 511 characters.
std::wstring Text(HWND dlg, int id) {
    wchar_t buf[512] = {};
    ::GetDlgItemTextW(dlg, id, buf, 512);
    return buf;
}
void Type(HWND dlg, int id, const wchar_t* text) { ::SetDlgItemTextW(dlg, id, text); }  // EN_CHANGE follows
// BM_CLICK goes through the button itself, so the page receives BN_CLICKED and toggles the state,
// as a mouse click would.
void Click(HWND dlg, int id) { ::SendMessageW(::GetDlgItem(dlg, id), BM_CLICK, 0, 0); }
bool Checked(HWND dlg, int id) { return ::IsDlgButtonChecked(dlg, id) == BST_CHECKED; }
bool Enabled(HWND dlg, int id) { return ::IsWindowEnabled(::GetDlgItem(dlg, id)) != FALSE; }
// UDM_GETPOS puts the position in the low word. The cast to short keeps negative positions
// negative.
int SpinPos(HWND dlg, int id) { return static_cast<short>(LOWORD(::SendMessageW(::GetDlgItem(dlg, id), UDM_GETPOS, 0, 0))); }
// CB_SETCURSEL does not notify the parent, so CBN_SELCHANGE is sent to the page by hand. Otherwise
// the page's selection handler would never run.
void PickLine(HWND dlg, int comboId, int line) {
    ::SendMessageW(::GetDlgItem(dlg, comboId), CB_SETCURSEL, line, 0);
    ::SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(::GetDlgItem(dlg, comboId)));
}
// Drains the queue without waiting, so paints and other queued work are done before a screenshot
// is taken.
void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// The settings the dialog reads and writes, saved and put back around each test.
class OptionSet : public ::testing::Test {
protected:
    // Every block is copied aside so TearDown can put it back. The resources come from the test
    // executable, and with no English module the dialog offers a single language. Category k gets
    // number k, an identity order that the group-order test relies on.
    void SetUp() override {
        m_save = theApp.m_Save;
        m_autoSave = theApp.m_AutoSave;
        m_show = theApp.m_Show;
        m_thumb = theApp.m_ThumbNail;
        m_design = theApp.m_Design;
        std::copy(std::begin(theApp.m_Category), std::end(theApp.m_Category), m_category);
        std::copy(std::begin(theApp.m_TwoCamMode), std::end(theApp.m_TwoCamMode), m_twoCam);
        m_exe = theApp.m_hResExe;
        m_english = theApp.m_hResEnglish;
        theApp.m_hResExe = ::GetModuleHandleW(nullptr);
        theApp.m_hResEnglish = nullptr;
        for (int k = 0; k < kCategoryCount; ++k) theApp.m_Category[k] = CategorySetting{k, 1};
    }
    // The resource handle is dropped before the English library is freed, so nothing is left
    // pointing into the unloaded module. m_bAutoSaveRunning is not restored here, so the save test
    // clears it itself.
    void TearDown() override {
        AfxSetResourceHandle(nullptr);
        if (m_englishLib) ::FreeLibrary(m_englishLib);
        theApp.m_Save = m_save;
        theApp.m_AutoSave = m_autoSave;
        theApp.m_Show = m_show;
        theApp.m_ThumbNail = m_thumb;
        theApp.m_Design = m_design;
        std::copy(std::begin(m_category), std::end(m_category), theApp.m_Category);
        std::copy(std::begin(m_twoCam), std::end(m_twoCam), theApp.m_TwoCamMode);
        theApp.m_hResExe = m_exe;
        theApp.m_hResEnglish = m_english;
    }
    HMODULE LoadEnglish() {
        // Loaded as a data file, so only its resources are used and none of its code runs. The
        // handle is kept for TearDown to free, and null means the file was not found.
        m_englishLib = ::LoadLibraryExW((BinDir() + L"\\ResourceEng.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        return m_englishLib;
    }

    SaveSettingsBlock m_save;
    AutoSaveSettings m_autoSave;
    SlideShowSettings m_show;
    ThumbNailSettings m_thumb;
    DesignSettings m_design;
    CategorySetting m_category[kCategoryCount];
    int m_twoCam[9];
    HINSTANCE m_exe = nullptr, m_english = nullptr;
    HMODULE m_englishLib = nullptr;
};

TEST_F(OptionSet, SavePageLoadsKeepsPairsInStepAndApplies) {
    theApp.m_Save.Auto = 0;
    // AutoMode 2 matches no radio button, so neither is checked. The test later shows that OK
    // keeps the 2 rather than overwriting it.
    theApp.m_Save.AutoMode = 2;  // outside the radio buttons: none checked, kept
    theApp.m_Save.Measure = 1;
    theApp.m_Save.MeasureMode = 1;
    theApp.m_Save.FilterIndex = 1;
    theApp.m_Save.FileType[0] = 1;
    theApp.m_Save.FileType[1] = 3;
    theApp.m_Save.JpegRate = 80;
    wcscpy_s(theApp.m_Save.Base, L"Sample");
    theApp.m_AutoSave.Timer = 1000;
    TestOptionSetDlg dlg;
    ASSERT_TRUE(dlg.Open());
    HWND page = dlg.Page(dlg.m_pageSave);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(::IsWindowVisible(page));
    EXPECT_FALSE(Enabled(page, IDC_SAVE_BY_TIME));
    EXPECT_FALSE(Enabled(page, IDC_SAVE_BY_NUMBER));
    EXPECT_TRUE(Enabled(page, IDC_SAVE_BASE));  // the base name stays usable
    EXPECT_FALSE(Checked(page, IDC_SAVE_BY_TIME) || Checked(page, IDC_SAVE_BY_NUMBER));
    EXPECT_TRUE(Checked(page, IDC_SAVE_MEASURE_EMBED));
    // The timer is held in milliseconds and shown in seconds: 1000 becomes "1.0" in the edit and
    // 10 tenths on the spin.
    EXPECT_EQ(Text(page, IDC_SAVE_TIMER_EDIT), L"1.0");
    EXPECT_EQ(SpinPos(page, IDC_SAVE_TIMER_SPIN), 10);
    EXPECT_EQ(Text(page, IDC_SAVE_JPEG_EDIT), L"80");
    EXPECT_EQ(::SendMessageW(::GetDlgItem(page, IDC_SAVE_JPEG_SLIDER), TBM_GETPOS, 0, 0), 80);

    Click(page, IDC_SAVE_AUTO);  // on, then off: the edit goes grey too
    EXPECT_TRUE(Enabled(page, IDC_SAVE_BY_NUMBER));
    Click(page, IDC_SAVE_AUTO);
    EXPECT_FALSE(Enabled(page, IDC_SAVE_BASE));
    Click(page, IDC_SAVE_MEASURE);
    EXPECT_FALSE(Enabled(page, IDC_SAVE_MEASURE_DRAW));

    // Typing sends EN_CHANGE, which moves the spin. "2.55" truncates to 25 tenths, and OK later
    // stores 2500 ms.
    Type(page, IDC_SAVE_TIMER_EDIT, L"2.55");
    EXPECT_EQ(SpinPos(page, IDC_SAVE_TIMER_SPIN), 25);
    Type(page, IDC_SAVE_JPEG_EDIT, L"250");  // kept to the slider's range when stored
    PickLine(page, IDC_SAVE_FILE_TYPE, 1);    // JPEG
    dlg.PressOk();
    EXPECT_EQ(theApp.m_AutoSave.Timer, 2500);
    EXPECT_EQ(theApp.m_Save.FileType[0], 2);
    EXPECT_EQ(theApp.m_Save.FileType[1], 3);  // left as it was
    // No radio was chosen, so AutoMode keeps 2. Auto is 0 again after the two clicks, Measure is 0
    // after one click, and MeasureMode keeps its 1.
    EXPECT_EQ(theApp.m_Save.AutoMode, 2);
    EXPECT_EQ(theApp.m_Save.Auto, 0);
    EXPECT_EQ(theApp.m_Save.Measure, 0);
    EXPECT_EQ(theApp.m_Save.MeasureMode, 1);
    EXPECT_EQ(theApp.m_Save.JpegRate, 100);
    dlg.DestroyWindow();

    // A fresh dialog reads what the first OK stored, so its edits start from those values.
    TestOptionSetDlg again;
    ASSERT_TRUE(again.Open());
    page = again.Page(again.m_pageSave);
    // A timer of 0 is taken as it is, with no lower limit applied.
    Type(page, IDC_SAVE_TIMER_EDIT, L"0");
    PickLine(page, IDC_SAVE_FILE_TYPE, 3);  // PNG: both file types
    // Clicking this button starts auto-saving. The flag is cleared afterwards because the fixture
    // does not restore it.
    Click(page, IDC_SAVE_AUTO_SAVE);
    again.PressOk();
    EXPECT_EQ(theApp.m_AutoSave.Timer, 0);
    EXPECT_EQ(theApp.m_Save.FileType[0], 4);
    EXPECT_EQ(theApp.m_Save.FileType[1], 4);
    EXPECT_EQ(theApp.m_bAutoSaveRunning.load(), 1);
    theApp.m_bAutoSaveRunning = 0;
    again.DestroyWindow();
}

TEST_F(OptionSet, BaseNameWithPathCharactersIsRefused) {
    // Refused: a parent step, a drive colon, a forward slash and a wildcard. Accepted: an empty
    // name, full-width letters with a space, and a dot inside the name.
    for (const wchar_t* bad : {L"..\\up", L"C:name", L"a/b", L"x?"}) EXPECT_FALSE(COptionSetSaveDlg::IsPlainFileName(bad));
    for (const wchar_t* good : {L"Sample", L"", L"ＳＡＭＰＬＥ 01", L"a.b"}) EXPECT_TRUE(COptionSetSaveDlg::IsPlainFileName(good));
}

// OK in the running dialog with a base name holding a path character: the warning shows, the
// dialog stays open and applies nothing; Cancel then ends it with the settings as they were.
TEST_F(OptionSet, OkWithABaseNameWithPathCharactersWarnsAndKeepsTheDialogOpen) {
    wcscpy_s(theApp.m_Save.Base, L"Sample");
    theApp.m_Save.JpegRate = 33;
    CString warning;
    warning.LoadString(IDS_SAVE_BASE_INVALID);
    // Counted in an atomic because it is written by the helper's callback and read after Finish.
    std::atomic<int> warnings{0};
    ModalHelper user([&](ModalHelper& helper) {
        // The options dialog is told apart from other windows by its tree control.
        const HWND options = helper.WaitForWindow([](HWND h) { return ::GetDlgItem(h, IDC_OPTION_TREE) != nullptr; });
        if (!options) return false;
        HWND base = nullptr, quality = nullptr;
        // The controls sit on child page dialogs, not directly on the options dialog, so all
        // descendants are searched.
        for (HWND h : Descendants(options)) {
            if (::GetDlgCtrlID(h) == IDC_SAVE_BASE) base = h;
            if (::GetDlgCtrlID(h) == IDC_SAVE_JPEG_EDIT) quality = h;
        }
        if (!base || !quality) return false;
        ::SendMessageW(base, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"a/b"));
        ::SendMessageW(quality, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"60"));
        ::PostMessageW(options, WM_COMMAND, IDOK, 0);
        // The warning box is recognised by a child whose text equals the loaded warning string.
        const HWND box = helper.WaitForWindow([&](HWND h) {
            for (HWND c : Descendants(h))
                if (WindowText(c) == static_cast<const wchar_t*>(warning)) return true;
            return false;
        });
        if (!box) return false;
        ++warnings;
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        // Waiting for the box to close makes sure the Cancel below reaches the options dialog, not
        // the box.
        if (!WaitUntil([&] { return !::IsWindow(box); })) return false;
        // Once OK is done with the warning, the dialog (still there) takes Cancel.
        ::PostMessageW(options, WM_COMMAND, IDCANCEL, 0);
        return true;
    });
    // DoModal runs its own message loop, and the helper answers the windows meanwhile.
    COptionSetDlg dlg(nullptr);
    const INT_PTR result = dlg.DoModal();
    EXPECT_TRUE(user.Finish()) << "the helper missed a window";
    EXPECT_EQ(warnings.load(), 1);
    // IDCANCEL proves the refused OK left the dialog open until the Cancel.
    EXPECT_EQ(result, IDCANCEL) << "the OK with the refused name did not end the dialog";
    // The quality typed as 60 was not stored either, so a refused OK stores nothing from any page.
    EXPECT_STREQ(theApp.m_Save.Base, L"Sample") << "nothing applied";
    EXPECT_EQ(theApp.m_Save.JpegRate, 33) << "nothing applied";
}

TEST_F(OptionSet, ThumbnailAndSlideShowPages) {
    theApp.m_ThumbNail = ThumbNailSettings{500, 1000, 1, 0};
    theApp.m_Show.Timer = 3000;
    theApp.m_Show.Skip = 10;
    theApp.m_Show.Click0 = 1, theApp.m_Show.Click1 = 2, theApp.m_Show.Click2 = 5, theApp.m_Show.Click3 = 6;
    TestOptionSetDlg dlg;
    ASSERT_TRUE(dlg.Open());
    HWND thumb = dlg.Page(dlg.m_pageThumbnail), show = dlg.Page(dlg.m_pageSlideShow);
    EXPECT_EQ(Text(thumb, IDC_THUMB_TIME_EDIT), L"500");
    EXPECT_TRUE(Checked(thumb, IDC_THUMB_SHOW));
    EXPECT_EQ(Text(show, IDC_SSHOW_TIMER_EDIT), L"3.0");
    EXPECT_EQ(::SendMessageW(::GetDlgItem(show, IDC_SSHOW_CLICK3), CB_GETCOUNT, 0, 0), 7);
    EXPECT_EQ(::SendMessageW(::GetDlgItem(show, IDC_SSHOW_CLICK2), CB_GETCURSEL, 0, 0), 5);

    // On OK each value is clamped to its control's range: 0 becomes 1, 20 becomes 100 and 5000
    // becomes 1000. The slide-show timer's 0 is stored unchanged.
    Type(thumb, IDC_THUMB_TIME_EDIT, L"0");       // cut to the spin's 1
    Type(thumb, IDC_THUMB_FOLDER_EDIT, L"20");    // cut to 100
    Type(show, IDC_SSHOW_SKIP_EDIT, L"5000");     // cut to 1000
    Type(show, IDC_SSHOW_TIMER_EDIT, L"0");
    PickLine(show, IDC_SSHOW_CLICK0, 4);
    dlg.PressOk();
    EXPECT_EQ(theApp.m_ThumbNail.TNTime, 1);
    EXPECT_EQ(theApp.m_ThumbNail.FolderTime, 100);
    EXPECT_EQ(theApp.m_Show.Skip, 1000);
    EXPECT_EQ(theApp.m_Show.Timer, 0);
    EXPECT_EQ(theApp.m_Show.Click0, 4);
    // Click3 was never touched, so it keeps its 6.
    EXPECT_EQ(theApp.m_Show.Click3, 6);
    dlg.DestroyWindow();

    wchar_t text[16];
    // 25 tenths prints as "2.5". Parsing truncates to whole tenths, and text that is not a number
    // gives 0.
    FormatTenthsAsSeconds(25, text, 16);
    EXPECT_STREQ(text, L"2.5");
    EXPECT_EQ(TenthsFromSecondsText(L"2.55"), 25);
    EXPECT_EQ(TenthsFromSecondsText(L"abc"), 0);
}

TEST_F(OptionSet, GroupOrderMovesAndOkStoresIt) {
    TestOptionSetDlg dlg;
    ASSERT_TRUE(dlg.Open());
    HWND page = dlg.Page(dlg.m_pageDesign);
    HWND list = ::GetDlgItem(page, IDC_DESIGN_GROUPS);
    ASSERT_EQ(::SendMessageW(list, LB_GETCOUNT, 0, 0), 7);
    ::SendMessageW(list, LB_SETCURSEL, 0, 0);
    // Moving the first line up and the last line down must both do nothing. The check below
    // confirms the item data still reads 0 to 6.
    Click(page, IDC_DESIGN_UP);  // first line: nothing
    ::SendMessageW(list, LB_SETCURSEL, 6, 0);
    Click(page, IDC_DESIGN_DOWN);  // last line: nothing
    for (int i = 0; i < 7; ++i) EXPECT_EQ(::SendMessageW(list, LB_GETITEMDATA, i, 0), i);
    ::SendMessageW(list, LB_SETCURSEL, 5, 0);  // "測長" from position 5 to 4
    Click(page, IDC_DESIGN_UP);
    EXPECT_EQ(::SendMessageW(list, LB_GETCURSEL, 0, 0), 4);
    dlg.PressOk();
    // OK writes the list's new order back, so slots 4 and 5 exchange their numbers.
    EXPECT_EQ(theApp.m_Category[4].number, 5);
    EXPECT_EQ(theApp.m_Category[5].number, 4);
    dlg.DestroyWindow();
}

TEST_F(OptionSet, LanguageLinesAndCancel) {
    theApp.m_Design.Select = 0;
    theApp.m_Design.MenuLR = 0;
    {
        // Scoped so this dialog is destroyed before the English library is loaded for the second
        // one.
        TestOptionSetDlg dlg;  // without the English library: one line
        ASSERT_TRUE(dlg.Open());
        EXPECT_EQ(::SendMessageW(::GetDlgItem(dlg.Page(dlg.m_pageDesign), IDC_DESIGN_LANGUAGE), CB_GETCOUNT, 0, 0), 1);
        dlg.DestroyWindow();
    }
    theApp.m_hResEnglish = LoadEnglish();
    ASSERT_NE(theApp.m_hResEnglish, nullptr);
    TestOptionSetDlg dlg;
    ASSERT_TRUE(dlg.Open());
    HWND page = dlg.Page(dlg.m_pageDesign);
    // With the English module present, the language combo offers a second line.
    EXPECT_EQ(::SendMessageW(::GetDlgItem(page, IDC_DESIGN_LANGUAGE), CB_GETCOUNT, 0, 0), 2);
    PickLine(page, IDC_DESIGN_LANGUAGE, 1);
    Click(page, IDC_DESIGN_MENU_LEFT);
    ::SendMessageW(dlg.m_hWnd, WM_COMMAND, IDCANCEL, 0);  // Cancel
    // The language choice is stored at once, not on OK, so it survives the Cancel. The menu-side
    // click is lost.
    EXPECT_EQ(theApp.m_Design.Select, 1);                  // the language stays chosen
    EXPECT_EQ(theApp.m_Design.MenuLR, 0);                  // nothing else is stored
    dlg.DestroyWindow();
}

TEST_F(OptionSet, TwoCameraFilterIsNeverOffered) {
    // Even with every flag at 1, the filter box is shown unchecked and disabled.
    for (int& flag : theApp.m_TwoCamMode) flag = 1;
    TestOptionSetDlg dlg;
    ASSERT_TRUE(dlg.Open());
    HWND page = dlg.Page(dlg.m_page2Cam);
    EXPECT_FALSE(Checked(page, IDC_2CAM_FILTER));
    EXPECT_FALSE(Enabled(page, IDC_2CAM_FILTER));
    EXPECT_TRUE(Checked(page, IDC_2CAM_MEASURE));
    Click(page, IDC_2CAM_SCALE);
    dlg.PressOk();
    // Only indices 2 and 5 come back 0. Index 2 is cleared by the scale click; index 5 is cleared
    // with no click at all.
    const int expected[9] = {1, 1, 0, 1, 1, 0, 1, 1, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(theApp.m_TwoCamMode[i], expected[i]) << i;
    dlg.DestroyWindow();
}

TEST_F(OptionSet, TreeShowsOnePageAndTitlesTheBand) {
    TestOptionSetDlg dlg;
    ASSERT_TRUE(dlg.Open());
    // The file-save title (the tree may select its first item as it takes the focus).
    CString first, shown;
    first.LoadString(IDS_OPTION_FIRST_TITLE);
    shown.LoadString(dlg.m_nBandTitle);
    EXPECT_EQ(shown, first);
    EXPECT_EQ(dlg.m_pCurPage, &dlg.m_pageSave);
    // Five tree items, one per page.
    EXPECT_EQ(dlg.m_tree.GetCount(), 5u);
    const struct {
        UINT title;
        COptionPage* page;
    } rows[] = {{IDS_OPTION_SSHOW_TITLE, &dlg.m_pageSlideShow},
                {IDS_OPTION_DESIGN_TITLE, &dlg.m_pageDesign},
                {IDS_OPTION_2CAM_TITLE, &dlg.m_page2Cam},
                {IDS_OPTION_THUMB_TITLE, &dlg.m_pageThumbnail},
                {IDS_OPTION_SAVE_TITLE, &dlg.m_pageSave}};
    for (const auto& r : rows) {
        dlg.Select(r.title);
        EXPECT_EQ(dlg.m_pCurPage, r.page) << r.title;
        EXPECT_EQ(dlg.m_nBandTitle, r.title);
        int visible = 0;
        for (COptionPage* p : {static_cast<COptionPage*>(&dlg.m_pageSave), static_cast<COptionPage*>(&dlg.m_pageThumbnail),
                               static_cast<COptionPage*>(&dlg.m_pageSlideShow), static_cast<COptionPage*>(&dlg.m_pageDesign),
                               static_cast<COptionPage*>(&dlg.m_page2Cam)})
            visible += ::IsWindowVisible(p->m_hWnd) ? 1 : 0;
        // Exactly one page is visible after each selection, so switching hides the previous page.
        EXPECT_EQ(visible, 1);
    }
    // The band: grey 128 at its left edge toward 200 at its right.
    const uint8_t* left = dlg.m_band.m_pBits;
    // The first byte of the band's bits is 128, its left end. The right end is not checked.
    EXPECT_EQ(left[0], 128);
    dlg.DestroyWindow();
}

// Each page in each language shows every text whole (the tree's items, the page's controls) with
// no control over another; the screenshots are kept with the other dialogs' in the artefacts.
TEST_F(OptionSet, ScreenshotsOfEveryPageInBothLanguages) {
    const UINT titles[] = {IDS_OPTION_SAVE_TITLE, IDS_OPTION_THUMB_TITLE, IDS_OPTION_SSHOW_TITLE, IDS_OPTION_DESIGN_TITLE,
                           IDS_OPTION_2CAM_TITLE};
    const wchar_t* names[] = {L"save", L"thumbnail", L"slideshow", L"design", L"twocamera"};
    HMODULE english = LoadEnglish();
    ASSERT_NE(english, nullptr);
    // Set for both passes so the design page can offer the second language line.
    theApp.m_hResEnglish = english;
    for (int language : {0, 1}) {
        // Language 1 takes its resources from the English library, so the dialog text and the tree
        // titles Select looks for come from it.
        AfxSetResourceHandle(language ? english : nullptr);
        TestOptionSetDlg dlg;
        ASSERT_TRUE(dlg.Open()) << language;
        for (int i = 0; i < 5; ++i) {
            dlg.Select(titles[i]);
            ::RedrawWindow(dlg.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            Pump();
            const std::wstring file = BinDir() + L"\\options_" + names[i] + (language ? L"_en" : L"_ja") + L".bmp";
            // Each page is saved twice: once beside the binaries, once in the artefact folder.
            EXPECT_TRUE(SaveScreenshot(dlg.m_hWnd, file)) << names[i];
            EXPECT_TRUE(SaveScreenshot(dlg.m_hWnd, ArtefactDir(L"cut_texts") + L"\\options_" + names[i] +
                                                       (language ? L"_en" : L"_ja") + L".bmp"));
            const auto cuts = testing_support::CutTexts(dlg.m_hWnd);
            // On failure the message names the language and lists every cut text or overlapping
            // pair.
            EXPECT_TRUE(cuts.empty()) << language << " " << testing::PrintToString(testing_support::Describe(cuts));
            const auto overlaps = testing_support::OverlappingSiblings(dlg.m_hWnd);
            EXPECT_TRUE(overlaps.empty()) << language << " " << testing::PrintToString(overlaps);
        }
        dlg.DestroyWindow();
    }
}

// ---- settings reset --------------------------------------------------------------------------

SYSTEMTIME At(int hour, int minute, int second) {
    // The day is fixed, so only the hour, minute and second passed in change the backup names.
    SYSTEMTIME t{};
    t.wYear = 2026, t.wMonth = 12, t.wDay = 10, t.wHour = static_cast<WORD>(hour), t.wMinute = static_cast<WORD>(minute),
    t.wSecond = static_cast<WORD>(second);
    return t;
}

TEST(SettingsResetNames, BackupNamesCarryTheTime) {
    wchar_t out[MAX_PATH];
    // The name gets an underscore, a six-digit day, another underscore and the six-digit time.
    // Suffix 1 adds nothing; suffix 2 adds "_2" before the extension. A 10-character buffer is too
    // short, so the call returns false.
    ASSERT_TRUE(FormatBackupName(L"C:\\data\\Dravion.ini", At(14, 30, 5), 1, out, MAX_PATH));
    EXPECT_STREQ(out, L"C:\\data\\Dravion_261210_143005.ini");
    ASSERT_TRUE(FormatBackupName(L"C:\\data\\Ombrevane.dat", At(9, 5, 0), 2, out, MAX_PATH));
    EXPECT_STREQ(out, L"C:\\data\\Ombrevane_261210_090500_2.dat");
    EXPECT_FALSE(FormatBackupName(L"C:\\data\\Dravion.ini", At(1, 2, 3), 1, out, 10));
}

std::string ReadAll(const std::wstring& path) {
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<none>";
    // At most 4096 bytes are read, enough for the small files these tests write.
    std::string s(4096, '\0');
    DWORD n = 0;
    ::ReadFile(h, s.data(), static_cast<DWORD>(s.size()), &n, nullptr);
    ::CloseHandle(h);
    s.resize(n);
    return s;
}
void WriteAll(const std::wstring& path, const std::string& s) {
    // CREATE_ALWAYS replaces any earlier content, so each write starts the file anew.
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    ::WriteFile(h, s.data(), static_cast<DWORD>(s.size()), &n, nullptr);
    ::CloseHandle(h);
}
bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The design page with the reset's question answered and its message caught.
class ResetPage : public COptionSetDesignDlg {
public:
    // Yes by default. The fixed time makes the backup names predictable, and the reset's message
    // is caught in `shown` instead of a box.
    int answer = IDYES;
    SYSTEMTIME time = At(14, 30, 5);
    std::wstring shown;
    bool Open(CWnd* parent) { return CreatePage(parent) != FALSE; }

protected:
    int AskReset(const wchar_t*) override { return answer; }
    void ShowResetMessage(const wchar_t* text) override { shown = text; }
    SYSTEMTIME ResetTime() override { return time; }
};

class SettingsReset : public OptionSet {
protected:
    // Both files point into a scratch folder, so a reset backs up and deletes only test files. The
    // ini's MenuLR=1 and the timer of 4321 differ from the defaults, so a reset is visible.
    void SetUp() override {
        OptionSet::SetUp();
        wcscpy_s(m_ini, theApp.m_szIniPath);
        wcscpy_s(m_cross, theApp.m_szCrossLinePath);
        m_dir = MakeScratchDir(L"options_reset");
        wcscpy_s(theApp.m_szIniPath, (m_dir + L"\\Dravion.ini").c_str());
        wcscpy_s(theApp.m_szCrossLinePath, (m_dir + L"\\Ombrevane.dat").c_str());
        WriteAll(theApp.m_szIniPath, "[Design]\r\nMenuLR=1\r\n");
        WriteAll(theApp.m_szCrossLinePath, std::string(3, 'x'));  // not a cross-line record: nothing read
        theApp.m_Design.MenuLR = 1;
        theApp.m_AutoSave.Timer = 4321;
        // A hidden popup serves as the page's parent, so the page can be created without the
        // options dialog.
        m_parent.CreateEx(0, L"STATIC", L"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
    }
    void TearDown() override {
        m_parent.DestroyWindow();
        wcscpy_s(theApp.m_szIniPath, m_ini);
        wcscpy_s(theApp.m_szCrossLinePath, m_cross);
        // Measure items the tests added are removed, so none carry over into the next test.
        theApp.m_workspace.m_chain.RemoveAll();
        OptionSet::TearDown();
    }
    std::wstring Path(const wchar_t* name) { return m_dir + L"\\" + name; }
    static int CrossLines() {
        int n = 0;
        CMeasureChain& chain = theApp.m_workspace.m_chain;
        // An empty chain has no first item, which counts as zero cross lines.
        if (!chain.ToFirst()) return 0;
        for (CMeasureBase* item = chain.m_pCur; item; item = item->m_pNext) n += item->m_nKind == kKindCrossLine;
        return n;
    }

    wchar_t m_ini[512] = {}, m_cross[512] = {};
    std::wstring m_dir;
    CWnd m_parent;
};

TEST_F(SettingsReset, NoChangesNothing) {
    ResetPage page;
    ASSERT_TRUE(page.Open(&m_parent));
    // Answering No must leave the file, the memory values and the folder as they were, with no
    // message shown.
    page.answer = IDNO;
    page.OnResetSettings();
    EXPECT_EQ(ReadAll(theApp.m_szIniPath), "[Design]\r\nMenuLR=1\r\n");
    EXPECT_FALSE(Exists(Path(L"Dravion_261210_143005.ini")));
    EXPECT_EQ(theApp.m_Design.MenuLR, 1);
    EXPECT_TRUE(page.shown.empty());
    page.DestroyWindow();
}

TEST_F(SettingsReset, BacksUpDeletesAndTakesTheDefaults) {
    // Two cross lines side by side, then one apart, so the removal must handle neighbours as well
    // as a lone item.
    for (int i = 0; i < 2; ++i) theApp.m_workspace.m_chain.Add(CreateMeasureItem(kKindCrossLine, 0));  // adjacent
    theApp.m_workspace.m_chain.Add(CreateMeasureItem(kKindLengthLine, 0));
    theApp.m_workspace.m_chain.Add(CreateMeasureItem(kKindCrossLine, 0));
    ASSERT_EQ(CrossLines(), 3);
    ResetPage page;
    ASSERT_TRUE(page.Open(&m_parent));
    page.OnResetSettings();
    EXPECT_EQ(ReadAll(Path(L"Dravion_261210_143005.ini")), "[Design]\r\nMenuLR=1\r\n");
    EXPECT_EQ(ReadAll(Path(L"Ombrevane_261210_143005.dat")), "xxx");
    EXPECT_EQ(theApp.m_Design.MenuLR, 0);  // the defaults, which the new file holds
    EXPECT_NE(theApp.m_AutoSave.Timer, 4321);
    // A fallback of 7 makes a missing key fail, so 0 proves the new file really holds the default.
    EXPECT_EQ(::GetPrivateProfileIntW(L"Design", L"MenuLR", 7, theApp.m_szIniPath), 0);
    EXPECT_EQ(CrossLines(), 0);
    EXPECT_EQ(theApp.m_workspace.m_chain.m_nCount, 1);  // the length stays
    CString done;
    done.LoadString(IDS_RESET_DONE);
    EXPECT_EQ(page.shown, static_cast<const wchar_t*>(done));

    // A second reset in the same second keeps the first backup and takes the next name.
    WriteAll(theApp.m_szIniPath, "[Design]\r\nMenuLR=1\r\nsecond\r\n");
    // Same fixed time as the first reset, so the first backup name is taken and the next one ends
    // in "_2".
    page.OnResetSettings();
    EXPECT_EQ(ReadAll(Path(L"Dravion_261210_143005.ini")), "[Design]\r\nMenuLR=1\r\n");
    EXPECT_EQ(ReadAll(Path(L"Dravion_261210_143005_2.ini")), "[Design]\r\nMenuLR=1\r\nsecond\r\n");
    page.DestroyWindow();
}

// A visible dialog window (the options dialog, a message box over it) that `match` accepts,
// waited for by the helper.
template <class Match>
HWND WaitForDialog(ModalHelper& helper, Match match) {
    // "#32770" is the window class of dialog boxes and message boxes. Other windows are skipped
    // before `match` is asked.
    return helper.WaitForWindow([&](HWND h) {
        wchar_t cls[16] = {};
        ::GetClassNameW(h, cls, 16);
        return wcscmp(cls, L"#32770") == 0 && match(h);
    });
}

// The reset inside the running options dialog, answered Yes, then OK: what the reset wrote stays,
// in memory and in the file the program writes when it ends.
TEST_F(SettingsReset, OkAfterAResetInTheDialogKeepsTheDefaults) {
    // Every value is set away from its default, so the keys below show whether the reset's
    // defaults survived.
    theApp.m_Design.MenuLR = theApp.m_Design.TNTB = theApp.m_Design.TNPriority = 1;
    theApp.m_Design.Login = 0;
    for (int k = 0; k < kCategoryCount; ++k) theApp.m_Category[k].number = kCategoryCount - 1 - k;
    for (int& flag : theApp.m_TwoCamMode) flag = 1;
    theApp.m_Save.JpegRate = 33;
    theApp.m_Save.Measure = 0;
    theApp.m_AutoSave.Timer = 4300;
    theApp.m_ThumbNail.TNTime = 77;
    theApp.m_Show.Skip = 9;

    std::atomic<int> steps{0};
    ModalHelper user([&](ModalHelper& helper) {
        const HWND options = WaitForDialog(helper, [](HWND h) { return ::GetDlgItem(h, IDC_OPTION_TREE) != nullptr; });
        if (!options) return false;
        HWND page = nullptr;
        for (HWND h : Descendants(options))
            if (::GetDlgCtrlID(h) == IDC_DESIGN_RESET) page = ::GetParent(h);
        if (!page) return false;
        ::PostMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_DESIGN_RESET, BN_CLICKED), 0);
        const HWND question = WaitForDialog(helper, [&](HWND h) { return h != options && ::GetDlgItem(h, IDYES); });
        if (!question) return false;
        ::PostMessageW(question, WM_COMMAND, IDYES, 0);
        ++steps;
        // The completion message is the third dialog window, one with an OK button that is neither
        // the options dialog nor the question.
        const HWND done = WaitForDialog(helper, [&](HWND h) { return h != options && h != question && ::GetDlgItem(h, IDOK); });
        if (!done) return false;
        ::PostMessageW(done, WM_COMMAND, IDOK, 0);
        ++steps;
        // Then OK, when the dialog is still there to take it.
        if (::IsWindow(options)) ::PostMessageW(options, WM_COMMAND, IDOK, 0);
        ++steps;
        return true;
    });
    COptionSetDlg dlg(nullptr);
    const INT_PTR result = dlg.DoModal();
    EXPECT_TRUE(user.Finish()) << "the helper missed a window";
    ASSERT_EQ(steps.load(), 3) << "the reset's question or message did not show";
    EXPECT_EQ(result, IDCANCEL) << "after a reset the pages apply nothing";

    // The memory values are written out, so the file must agree with them below.
    theApp.SaveSettings();  // as the program does when it ends
    const wchar_t* ini = theApp.m_szIniPath;
    const struct {
        const wchar_t* section;
        const wchar_t* key;
        int held;  // in memory
        int expected;
    } keys[] = {
        {L"Design", L"MenuLR", theApp.m_Design.MenuLR, 0},
        {L"Design", L"TNTB", theApp.m_Design.TNTB, 0},
        {L"Design", L"TNPriority", theApp.m_Design.TNPriority, 0},
        {L"Design", L"Login", theApp.m_Design.Login, 1},
        {L"Design", L"Category.Number1", theApp.m_Category[0].number, 0},
        {L"Design", L"Category.Number7", theApp.m_Category[6].number, 6},
        {L"2CamMode", L"Run", theApp.m_TwoCamMode[0], 0},
        {L"2CamMode", L"Scale", theApp.m_TwoCamMode[2], 0},
        {L"2CamMode", L"Measure", theApp.m_TwoCamMode[8], 0},
        {L"Option", L"Save.JpegRate", theApp.m_Save.JpegRate, 50},
        {L"Option", L"Save.Measure", theApp.m_Save.Measure, 1},
        {L"Option", L"AutoSave.Timer", theApp.m_AutoSave.Timer, 1000},
        {L"ThumbNail", L"TNTime", theApp.m_ThumbNail.TNTime, 10},
        {L"Option", L"Show.Skip", theApp.m_Show.Skip, 10},
    };
    for (const auto& k : keys) {
        EXPECT_EQ(k.held, k.expected) << "in memory: " << testing::PrintToString(std::wstring(k.key));
        // The fallback of -99 makes a key that was never written fail the check.
        EXPECT_EQ(static_cast<int>(::GetPrivateProfileIntW(k.section, k.key, -99, ini)), k.expected)
            << "in the file: " << testing::PrintToString(std::wstring(k.key));
    }
}

// The reset held between its defaults and its reading of the file; the test releases it.
HANDLE g_resetInWindow = nullptr;
HANDLE g_resetGo = nullptr;
// Signals that the reset has reached its hook, then waits up to a minute for the test's go-ahead.
void HoldResetThread() {
    ::SetEvent(g_resetInWindow);
    ::WaitForSingleObject(g_resetGo, 60000);
}

// A still saved by the interval saving while a reset runs copies the still folder under its lock:
// the folder it gets is the one before the reset or the one after, never an empty one (which
// would put the still into the working folder).
TEST_F(SettingsReset, AStillSavedDuringTheResetHasAFolder) {
    dv::view::ImageWindowApp& app = dv::view::DefaultImageWindowApp();
    const std::wstring before = m_dir + L"\\stills\\";
    app.SetCurDir(before.c_str());
    // Manual-reset events stay signalled, so a wait that starts after SetEvent still returns.
    g_resetInWindow = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_resetGo = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetResetAfterDefaultsHookForTest(HoldResetThread);
    bool reset = false;
    // The reset runs on its own thread, so the main thread can copy the still folder while the
    // hook holds it.
    std::thread options([&reset] { reset = ResetApplicationSettings(theApp, At(14, 30, 5)); });
    const bool held = ::WaitForSingleObject(g_resetInWindow, 60000) == WAIT_OBJECT_0;
    wchar_t during[MAX_PATH] = L"?";
    // Copied while the reset is held between applying the defaults and reading the file.
    app.CopyStillFolder(during, MAX_PATH);  // as the interval saving does
    ::SetEvent(g_resetGo);
    options.join();
    // The hook is removed and the events closed before any ASSERT, so a failure does not leave
    // them set for later tests.
    SetResetAfterDefaultsHookForTest(nullptr);
    ::CloseHandle(g_resetInWindow);
    ::CloseHandle(g_resetGo);
    ASSERT_TRUE(held);
    ASSERT_TRUE(reset);
    EXPECT_EQ(std::wstring(during), before);
    wchar_t after[MAX_PATH] = L"?";
    app.CopyStillFolder(after, MAX_PATH);
    // After the reset the folder set before it is gone, and the copy gives the data folder's
    // "Image\\" default.
    EXPECT_EQ(std::wstring(after), std::wstring(theApp.m_szDataDir) + L"Image\\") << "the file's folder is gone: the default";
}

TEST_F(SettingsReset, NothingIsDeletedWithoutABackup) {
    // Every backup name taken by a folder: the copy cannot be made.
    for (int suffix = 1; suffix <= 99; ++suffix) {
        wchar_t name[MAX_PATH];
        // A folder sitting at each backup name makes the copy fail, and the check below shows
        // nothing was deleted or changed.
        ASSERT_TRUE(FormatBackupName(theApp.m_szIniPath, At(14, 30, 5), suffix, name, MAX_PATH));
        ::CreateDirectoryW(name, nullptr);
    }
    ResetPage page;
    ASSERT_TRUE(page.Open(&m_parent));
    page.OnResetSettings();
    EXPECT_EQ(ReadAll(theApp.m_szIniPath), "[Design]\r\nMenuLR=1\r\n");
    EXPECT_EQ(ReadAll(theApp.m_szCrossLinePath), "xxx");
    EXPECT_EQ(theApp.m_Design.MenuLR, 1);
    CString failed;
    failed.LoadString(IDS_RESET_FAILED);
    // The failure message is shown instead of the completion message.
    EXPECT_EQ(page.shown, static_cast<const wchar_t*>(failed));
    page.DestroyWindow();
}

}  // namespace
