// The application object and the entry: InitInstance decides, the main window's end ends Run,
// and the resource module switches every load at once.
#include <gtest/gtest.h>
#include "MfcTestIds.h"
#include "mfc/Mfc.h"
#include "CStringPrinter.h"
#include "support/WindowHarness.h"

namespace {

// CWinApp whose InitInstance either refuses or makes a popup main window that posts itself
// WM_CLOSE, so Run's loop ends without input. ExitInstance returns 12, which AfxWinMain passes
// back.
class TestApp : public CWinApp {
public:
    enum class Mode { Refuse, RunUntilMainWindowEnds };
    Mode mode = Mode::Refuse;
    int initCalls = 0;
    int exitCalls = 0;
    CString seenCmdLine;
    CWnd* createdMain = nullptr;

    BOOL InitInstance() override {
        ++initCalls;
        seenCmdLine = m_lpCmdLine;
        if (mode == Mode::Refuse) return FALSE;
        // Kept so the test can check that its handle was cleared after the window ended, and then
        // delete the object.
        createdMain = new CWnd;
        if (!createdMain->CreateEx(0, nullptr, L"main", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr)) return FALSE;
        m_pMainWnd = createdMain;
        createdMain->PostMessage(WM_CLOSE);  // the default handling destroys it
        return TRUE;
    }
    int ExitInstance() override {
        ++exitCalls;
        return 12;
    }
};

// The single application object: AfxGetApp returns it before any AfxWinMain call, and every test
// here runs through it.
TestApp theTestApp;

TEST(MfcApp, TheOneApplicationObjectIsFoundBeforeTheEntryRuns) {
    EXPECT_EQ(AfxGetApp(), &theTestApp);
    EXPECT_EQ(AfxGetInstanceHandle(), GetModuleHandleW(nullptr));
}

// Even a refusing InitInstance is followed by exactly one ExitInstance, whose 12 becomes
// AfxWinMain's result. The command line reaches m_lpCmdLine unchanged and the show flag reaches
// m_nCmdShow.
TEST(MfcApp, EntryEndsAfterExitInstanceWhenInitInstanceRefuses) {
    theTestApp.mode = TestApp::Mode::Refuse;
    theTestApp.initCalls = theTestApp.exitCalls = 0;
    // A writable array, because AfxWinMain takes a non-const wide command line.
    wchar_t cmd[] = L"/English";
    EXPECT_EQ(AfxWinMain(GetModuleHandleW(nullptr), nullptr, cmd, SW_SHOWNORMAL), 12);
    EXPECT_EQ(theTestApp.initCalls, 1);
    EXPECT_EQ(theTestApp.exitCalls, 1);
    EXPECT_EQ(theTestApp.seenCmdLine, L"/English");
    EXPECT_EQ(theTestApp.m_nCmdShow, SW_SHOWNORMAL);
}

// The main window's destruction ends the loop and clears m_pMainWnd. The heap CWnd survives with
// m_hWnd null, so the test deletes it and resets the mode to Refuse for later tests.
TEST(MfcApp, MessageLoopRunsUntilTheMainWindowIsDestroyed) {
    theTestApp.mode = TestApp::Mode::RunUntilMainWindowEnds;
    theTestApp.initCalls = theTestApp.exitCalls = 0;
    wchar_t cmd[] = L"";
    EXPECT_EQ(AfxWinMain(GetModuleHandleW(nullptr), nullptr, cmd, SW_SHOWNORMAL), 12);
    EXPECT_EQ(theTestApp.exitCalls, 1);
    EXPECT_EQ(theTestApp.m_pMainWnd, nullptr);  // cleared when its window ended
    ASSERT_NE(theTestApp.createdMain, nullptr);
    EXPECT_EQ(theTestApp.createdMain->m_hWnd, nullptr);
    delete theTestApp.createdMain;
    theTestApp.createdMain = nullptr;
    theTestApp.mode = TestApp::Mode::Refuse;
}

// Loads a resource of the current module through each loader of the layer.
struct Loaded {
    // What each loader produced under the current resource handle.
    CString text;
    bool menu = false;
    bool exeOnlyDialogControl = false;
    bool aboutTitleControl = false;
};

// Reports which controls the loaded template has and ends at once with IDOK, so DoModal returns
// without any input.
class ProbeDlg : public CDialog {
public:
    explicit ProbeDlg(Loaded& out) : CDialog(IDD_MFC_SWITCH), out_(out) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        out_.exeOnlyDialogControl = GetDlgItem(IDC_S_EXEONLY) != nullptr;
        out_.aboutTitleControl = GetDlgItem(1107) != nullptr;  // the English library's about box
        EndDialog(IDOK);
        return TRUE;
    }

private:
    Loaded& out_;
};

// Loads a string, a menu and a dialog by id, all through whatever module AfxSetResourceHandle last
// named.
Loaded LoadEverything() {
    Loaded out;
    out.text.LoadString(IDS_MFC_SWITCH);
    CMenu menu;
    out.menu = menu.LoadMenu(IDM_MFC_TEST) != FALSE;
    ProbeDlg dlg(out);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    return out;
}

TEST(MfcApp, SwitchingTheResourceModuleSwitchesDialogsStringsAndMenus) {
    HMODULE english = LoadLibraryExW((testing_support::BinDir() + L"\\ResourceEng.dll").c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(english, nullptr);
    ASSERT_EQ(AfxGetResourceHandle(), GetModuleHandleW(nullptr));

    Loaded exe = LoadEverything();
    EXPECT_EQ(std::wstring(exe.text.GetString()), L"exe-sq");
    EXPECT_TRUE(exe.menu);
    EXPECT_TRUE(exe.exeOnlyDialogControl);
    EXPECT_FALSE(exe.aboutTitleControl);

    wchar_t libraryText[256] = {};
    ASSERT_GT(LoadStringW(english, IDS_MFC_SWITCH, libraryText, 256), 0);
    // The exe handle is restored right after the loads, before any check and before FreeLibrary,
    // so later loads never go to the freed library.
    AfxSetResourceHandle(english);
    Loaded eng = LoadEverything();
    AfxSetResourceHandle(GetModuleHandleW(nullptr));
    EXPECT_EQ(std::wstring(eng.text.GetString()), std::wstring(libraryText));
    EXPECT_FALSE(eng.menu);  // the library has no such menu
    EXPECT_FALSE(eng.exeOnlyDialogControl);
    EXPECT_TRUE(eng.aboutTitleControl);

    CString missing;
    // An id present in no module gives false and leaves the string empty.
    EXPECT_FALSE(missing.LoadString(65000));
    EXPECT_TRUE(missing.IsEmpty());
    FreeLibrary(english);
}

TEST(MfcString, FormatsWideTextsAndEditsThem) {
    CString s;
    s.Format(L"%s=%d %.1f", L"zoom", 200, 1.5);
    EXPECT_EQ(s, L"zoom=200 1.5");
    CString big;
    big.Format(L"%s%s", std::wstring(3000, L'a').c_str(), L"!");  // longer than the first buffer
    EXPECT_EQ(big.GetLength(), 3001);
    EXPECT_EQ(big.Right(1), L"!");
    CString t = L"  Path\\name.ext  ";
    t.Trim();
    EXPECT_EQ(t, L"Path\\name.ext");
    // The backslash in "Path\name.ext" sits at index 4, so Mid(5) starts the name. An out-of-range
    // Mid or a negative Left gives an empty string, and Replace returns its count of 2.
    EXPECT_EQ(t.ReverseFind(L'\\'), 4);
    EXPECT_EQ(t.Mid(5), L"name.ext");
    EXPECT_EQ(t.Left(4), L"Path");
    EXPECT_EQ(t.Find(L"name"), 5);
    EXPECT_EQ(t.Find(L'z'), -1);
    EXPECT_EQ(t.Mid(50), L"");
    EXPECT_EQ(t.Left(-1), L"");
    EXPECT_EQ(CString(L"a-b-c").Replace(L"-", L"--"), 2);
    wchar_t* buf = s.GetBuffer(64);
    wcscpy(buf, L"abc");
    s.ReleaseBuffer();
    EXPECT_EQ(s, L"abc");
    EXPECT_EQ(CString("narrow"), L"narrow");
    EXPECT_EQ(CString(L"x") + L"y" + CString(L"z"), L"xyz");
}

}  // namespace
