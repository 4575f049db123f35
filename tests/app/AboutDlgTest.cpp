// The about box: the program's title, the maker line and the link of the interface language; the
// main dialog's system menu carries the about command.
#include <gtest/gtest.h>

#include "app/AboutDlg.h"
#include "app/MainDlg.h"
#include "app/MeasureApp.h"
#include "MainDlgFakes.h"
#include "res/ids_app.h"
#include "res/ids_main.h"

namespace {

// The buffer starts zeroed, so a missing control reads as an empty string.
std::wstring ItemText(HWND dlg, int id) {
    wchar_t buf[256] = {};
    ::GetDlgItemTextW(dlg, id, buf, 256);
    return buf;
}

// Opens the about box modeless so that its controls can be read.
class OpenAbout : public CAboutDlg {
public:
    // Create with the template id makes a modeless window; false means creation failed.
    bool Open() { return Create(IDD_ABOUTBOX) != FALSE; }
};

}  // namespace

TEST(AboutDlg, TitleMakerAndTheLinkOfTheLanguage) {
    const int savedLanguage = theApp.m_nLanguage;
    wcscpy_s(theApp.m_szTitle, L"Dravion Version 9.8.7.6");
    const struct {
        int language;
        const wchar_t* link;
    } rows[] = {{0, CAboutDlg::LinkAddress(0)}, {1, CAboutDlg::LinkAddress(1)}, {2, L""}};
    for (const auto& r : rows) {
        theApp.m_nLanguage = r.language;
        OpenAbout about;
        ASSERT_TRUE(about.Open());
        EXPECT_EQ(ItemText(about.m_hWnd, IDC_ABOUT_TITLE), L"Dravion Version 9.8.7.6");
        EXPECT_FALSE(ItemText(about.m_hWnd, IDC_ABOUT_MAKER).empty());
        EXPECT_EQ(ItemText(about.m_hWnd, IDC_ABOUT_LINK), r.link) << "language " << r.language;
        // Each box is destroyed before the next language, so every row reads a freshly created
        // one.
        about.DestroyWindow();
    }
    EXPECT_NE(CAboutDlg::LinkAddress(0), nullptr);
    EXPECT_NE(CAboutDlg::LinkAddress(1), nullptr);
    EXPECT_STRNE(CAboutDlg::LinkAddress(0), CAboutDlg::LinkAddress(1));
    EXPECT_EQ(CAboutDlg::LinkAddress(2), nullptr);
    // theApp is shared by the tests, so the language and title are put back.
    theApp.m_nLanguage = savedLanguage;
    theApp.m_szTitle[0] = 0;
}

TEST(AboutDlg, SystemMenuCarriesTheAboutCommand) {
    using namespace main_dlg_test;
    // Resources come from the test executable, the same module the expected IDS_ABOUTBOX text is
    // loaded from below.
    theApp.m_hResExe = ::GetModuleHandleW(nullptr);
    theApp.m_nLanguage = 0;
    const int savedTwo = theApp.m_bTwoCameras;
    theApp.m_bTwoCameras = 0;
    CMainDlg::s_bPlacementRead = 1;
    Log log;
    FakeImageWindow w0(log, "w0");
    FakePanel panel(log);
    FakeThumbnails thumb(log);
    CMainDlg dlg;
    // The second window is null, matching m_bTwoCameras 0.
    dlg.SetParts(&w0, nullptr, &panel, &thumb);
    ASSERT_TRUE(dlg.Create(IDD_MAIN));
    HMENU sys = ::GetSystemMenu(dlg.m_hWnd, FALSE);
    ASSERT_NE(sys, nullptr);
    wchar_t text[128] = {};
    // MF_BYCOMMAND looks the item up by kAboutCommand, and a positive length means the item
    // exists.
    EXPECT_GT(::GetMenuStringW(sys, kAboutCommand, text, 128, MF_BYCOMMAND), 0);
    wchar_t want[128] = {};
    ::LoadStringW(::GetModuleHandleW(nullptr), IDS_ABOUTBOX, want, 128);
    EXPECT_STREQ(text, want);
    dlg.DestroyWindow();
    theApp.m_bTwoCameras = savedTwo;
}
