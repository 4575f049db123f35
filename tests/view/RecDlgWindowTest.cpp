// The movie settings dialog on screen in both languages: its controls from the settings, a change
// applied at once, a right click that closes it; screenshots in artefacts/test_view/.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "app/MeasureApp.h"
#include "res/ids_view.h"
#include "support/WaitUntil.h"
#include "support/WindowHarness.h"
#include "view/RecDlg.h"

namespace {

// Callback for EnumThreadWindows. "#32770" is the window class of standard dialog boxes. On a
// visible one it stores the handle through the LPARAM pointer and returns FALSE, which stops the
// enumeration. Any other window returns TRUE so the search goes on.
BOOL CALLBACK NoteDialog(HWND w, LPARAM out) {
    wchar_t cls[16] = {};
    GetClassNameW(w, cls, 16);
    if (wcscmp(cls, L"#32770") != 0 || !IsWindowVisible(w)) return TRUE;
    *reinterpret_cast<HWND*>(out) = w;
    return FALSE;
}

// Polls with WaitUntil until the given thread owns a visible dialog. It returns nullptr when the
// wait ends without finding one.
HWND WaitForDialogOf(DWORD thread) {
    HWND found = nullptr;
    testing_support::WaitUntil([&] {
        EnumThreadWindows(thread, NoteDialog, reinterpret_cast<LPARAM>(&found));
        return found != nullptr;
    });
    return found;
}

// One parameter row. `number` goes into m_nLanguage, and 1 selects the English module. The two
// texts are what the codec name and combo item 1 must show, and `shot` is the screenshot's file
// name.
struct Language {
    int number;
    const wchar_t* uncompressed;
    const wchar_t* firstPosition;
    const wchar_t* shot;
};

class RecDlgWindow : public ::testing::TestWithParam<Language> {};

TEST_P(RecDlgWindow, ShowsTheSettingsAndAppliesChangesAtOnce) {
    const Language& lang = GetParam();
    // Both modules are loaded as data files only, so their resources can be read. The executable's
    // own text module is kept in ownTexts so it can be put back at the end.
    HMODULE english = LoadLibraryExW((testing_support::BinDir() + L"\\ResourceEng.dll").c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE);
    HMODULE japanese = LoadLibraryExW((testing_support::BinDir() + L"\\Dravion.exe").c_str(), nullptr,
                                      LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(english, nullptr);
    ASSERT_NE(japanese, nullptr);
    HINSTANCE ownTexts = theApp.m_hResExe;
    theApp.m_hResExe = japanese;
    theApp.m_hResEnglish = english;
    theApp.m_nLanguage = lang.number;
    AfxSetResourceHandle(lang.number == 1 ? english : japanese);
    // Folder mode 1 and text position 3 should show as a checked own-folder radio and combo
    // selection 3. The codec info is zeroed with only its size set, and the dialog names it as
    // uncompressed.
    theApp.m_nRecFolderMode = 1;
    theApp.m_nRecTextPos = 3;
    wcscpy(theApp.m_szRecDir, L"C:\\Recordings");
    theApp.m_codecInfo = ICINFO{};
    theApp.m_codecInfo.dwSize = sizeof(ICINFO);

    // The result starts at -2, so the failure message shows whether DoModal ever returned. The
    // thread id stays 0 until the dialog thread runs.
    std::atomic<INT_PTR> result{-2};
    std::atomic<DWORD> threadId{0};
    // DoModal blocks in its own message loop, so it runs on a separate thread. The test thread
    // drives the dialog through messages.
    std::thread shower([&] {
        threadId = GetCurrentThreadId();
        CRecDlg dlg;
        result = dlg.DoModal();
    });
    while (!threadId.load()) Sleep(1);
    HWND dlg = WaitForDialogOf(threadId.load());
    // If no dialog was found, the thread is joined before the ASSERT returns. Destroying a
    // still-joinable std::thread would call std::terminate.
    if (!dlg) shower.join();
    ASSERT_NE(dlg, nullptr) << "DoModal answered " << result.load();
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDC_REC_FOLDER))) << "mode 1: the folder can be chosen";
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDC_REC_BROWSE)));
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_REC_OWN_FOLDER), BST_CHECKED);
    EXPECT_EQ(testing_support::WindowText(GetDlgItem(dlg, IDC_REC_FOLDER)), L"C:\\Recordings");
    EXPECT_EQ(testing_support::WindowText(GetDlgItem(dlg, IDC_REC_CODEC_NAME)), lang.uncompressed);
    HWND list = GetDlgItem(dlg, IDC_REC_TEXT_POS);
    EXPECT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 3);
    wchar_t item[64] = {};
    SendMessageW(list, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, lang.firstPosition);
    Sleep(200);  // the shot is kept for a look; the texts were read above
    // CreateDirectoryW makes no intermediate folders, so the parent is created first. Either call
    // simply fails if its folder already exists.
    CreateDirectoryW((testing_support::BinDir() + L"\\artefacts").c_str(), nullptr);
    CreateDirectoryW((testing_support::BinDir() + L"\\artefacts\\test_view").c_str(), nullptr);
    EXPECT_TRUE(testing_support::SaveScreenshot(dlg, testing_support::BinDir() + L"\\artefacts\\test_view\\" + lang.shot));

    // The same-folder radio and a new text position take effect at once.
    SendMessageW(GetDlgItem(dlg, IDC_REC_SAME_FOLDER), BM_CLICK, 0, 0);
    // SendMessage to another thread's window waits until the message is handled, so the settings
    // can be checked right after the click.
    EXPECT_EQ(theApp.m_nRecFolderMode, 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_REC_FOLDER)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_REC_BROWSE)));
    SendMessageW(list, CB_SETCURSEL, 2, 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE notification, so the test sends that WM_COMMAND itself.
    SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDC_REC_TEXT_POS, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    EXPECT_EQ(theApp.m_nRecTextPos, 2);

    // The right click ends the modal loop. join then waits for DoModal to return its result.
    PostMessageW(dlg, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    shower.join();
    EXPECT_EQ(result.load(), IDOK) << "a right click closes the dialog";
    // The globals are restored only after the dialog thread is gone, and before the modules they
    // point into are freed.
    AfxSetResourceHandle(GetModuleHandleW(nullptr));
    theApp.m_nLanguage = 0;
    theApp.m_hResEnglish = nullptr;
    theApp.m_hResExe = ownTexts;
    FreeLibrary(english);
    FreeLibrary(japanese);
}

INSTANTIATE_TEST_SUITE_P(Languages, RecDlgWindow,
                         ::testing::Values(Language{0, L"未設定（無圧縮）", L"左上", L"rec_dialog_ja.bmp"},
                                           Language{1, L"Uncompressed", L"Top left", L"rec_dialog_en.bmp"}));

}  // namespace
