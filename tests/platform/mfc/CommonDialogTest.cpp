// The file and colour prompts, answered by a posted button press from another thread.
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include "mfc/Mfc.h"
#include "CStringPrinter.h"
#include "support/WindowHarness.h"

namespace {

// The first visible dialog window of `thread`.
HWND WaitForThreadDialog(DWORD thread) {
    // Polls for up to 1000 x 20 ms = 20 s. The callback returns FALSE at the first visible window
    // of the system dialog class, which stops the enumeration and hands the handle out through lp.
    for (int i = 0; i < 1000; ++i) {
        HWND found = nullptr;
        EnumThreadWindows(
            thread,
            [](HWND h, LPARAM lp) WINAPI -> BOOL {
                wchar_t cls[16] = {};
                GetClassNameW(h, cls, 16);
                if (wcscmp(cls, L"#32770") != 0 || !IsWindowVisible(h)) return TRUE;
                *reinterpret_cast<HWND*>(lp) = h;
                return FALSE;
            },
            (LPARAM)&found);
        if (found) return found;
        Sleep(20);
    }
    return nullptr;
}

// The answer is posted, not sent, as a BN_CLICKED WM_COMMAND carrying the button's id and handle,
// so the helper thread never blocks on the modal loop. If no dialog appears, nothing is posted.
void AnswerLater(DWORD thread, WORD button, std::thread& t) {
    t = std::thread([thread, button] {
        HWND dlg = WaitForThreadDialog(thread);
        if (dlg) PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), (LPARAM)GetDlgItem(dlg, button));
    });
}

TEST(MfcCommonDialogs, FileFilterBecomesTheCommonDialogsList) {
    CFileDialog dlg(TRUE, L"bmp", nullptr, OFN_HIDEREADONLY, L"Bitmap (*.bmp)|*.bmp|All files (*.*)|*.*||");
    // The '|'-separated filter must arrive as NUL-separated name/pattern pairs ending in an empty
    // string, with the default extension kept.
    const wchar_t* f = dlg.m_ofn.lpstrFilter;
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f, L"Bitmap (*.bmp)");
    f += wcslen(f) + 1;
    EXPECT_STREQ(f, L"*.bmp");
    f += wcslen(f) + 1;
    EXPECT_STREQ(f, L"All files (*.*)");
    f += wcslen(f) + 1;
    EXPECT_STREQ(f, L"*.*");
    f += wcslen(f) + 1;
    EXPECT_EQ(*f, L'\0');
    EXPECT_STREQ(dlg.m_ofn.lpstrDefExt, L"bmp");
}

TEST(MfcCommonDialogs, CancelledFilePromptReturnsCancel) {
    std::thread user;
    AnswerLater(GetCurrentThreadId(), IDCANCEL, user);
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, L"All files|*.*||");
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    user.join();
}

TEST(MfcCommonDialogs, SavePromptReturnsTheChosenPathAndItsParts) {
    std::wstring dir = testing_support::MakeScratchDir(L"mfc_filedialog");
    std::wstring path = dir + L"\\still0001.bmp";
    std::thread user;
    AnswerLater(GetCurrentThreadId(), IDOK, user);
    // OK on a prompt started with a full path accepts that path, so every part getter can be
    // checked against the known name and folder.
    CFileDialog dlg(FALSE, L"bmp", path.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, L"Bitmap|*.bmp||");
    ASSERT_EQ(dlg.DoModal(), IDOK);
    user.join();
    EXPECT_EQ(dlg.GetPathName().CompareNoCase(path.c_str()), 0);
    EXPECT_EQ(dlg.GetFileName(), L"still0001.bmp");
    EXPECT_EQ(dlg.GetFileExt(), L"bmp");
    EXPECT_EQ(dlg.GetFileTitle(), L"still0001");
    EXPECT_EQ(dlg.GetFolderPath().CompareNoCase(dir.c_str()), 0);
}

TEST(MfcCommonDialogs, ColourPromptKeepsTheInitialColourOnOkAndReportsCancel) {
    std::thread user;
    AnswerLater(GetCurrentThreadId(), IDOK, user);
    // OK without changes must return the initial colour. The second prompt reuses the joined
    // std::thread object.
    CColorDialog ok(RGB(10, 200, 30), CC_FULLOPEN);
    ASSERT_EQ(ok.DoModal(), IDOK);
    user.join();
    EXPECT_EQ(ok.GetColor(), RGB(10, 200, 30));

    AnswerLater(GetCurrentThreadId(), IDCANCEL, user);
    CColorDialog cancel(RGB(1, 2, 3));
    EXPECT_EQ(cancel.DoModal(), IDCANCEL);
    user.join();
}

}  // namespace
