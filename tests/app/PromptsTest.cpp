// The folder browser and the file prompts, driven from a helper thread like a user would.
#include <gtest/gtest.h>
#include <string>
#include <shlobj.h>
#include "app/PathDialogs.h"
#include "support/FolderBrowser.h"
#include "support/ModalHelper.h"
#include "support/WaitUntil.h"
#include "support/WindowHarness.h"

using namespace testing_support;

namespace {

// Answers the dialog the test's thread opens (class "#32770") as a user: sets the file-name field
// to `name` when given, picks `folder` in a folder browser when given, then presses OK, or Cancel
// when `ok` is false. A dialog it misses, or a folder the browser never shows as its selection, is
// cancelled and the test fails: no OK on another folder, no hang.
class DialogAnswerer {
public:
    DialogAnswerer(bool ok, std::wstring name = L"", std::wstring folder = L"")
        : ok_(ok), name_(std::move(name)), folder_(std::move(folder)),
          helper_([this](ModalHelper& helper) { return Answer(helper); }) {}
    ~DialogAnswerer() {
        if (!helper_.Finish()) ADD_FAILURE() << missed_;
    }
    // Once the dialog's call has returned: whether the dialog was answered as asked.
    bool Answered() { return helper_.Finish(); }

private:
    bool Answer(ModalHelper& helper) {
        const HWND dlg = helper.WaitForWindow([](HWND h) {
            wchar_t cls[32] = {};
            GetClassNameW(h, cls, 32);
            return wcscmp(cls, L"#32770") == 0;
        });
        if (!dlg) {
            missed_ = "no dialog showed";
            return false;
        }
        if (!name_.empty()) {
            Sleep(300);  // the user looks at it a moment; what the answer does is checked after
            HWND edit = GetDlgItem(dlg, 0x47c);  // file name combo box
            if (!edit) edit = GetDlgItem(dlg, 0x480);  // file name edit
            SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name_.c_str()));
        }
        if (!folder_.empty() && !PickFolder(dlg)) return false;
        PostMessageW(dlg, WM_COMMAND, ok_ ? IDOK : IDCANCEL, 0);
        return true;
    }
    // The browser opens on the start folder, a sibling of the folder to pick, which the user clicks
    // in the tree (else the browser is told the folder's path); OK waits until the tree shows it as
    // the selection (bounded: the tree fills lazily and a busy machine is slow to show it).
    bool PickFolder(HWND dlg) {
        const HWND tree = FolderTreeOf(dlg);
        const auto shown = [&] {
            if (SelectSiblingFolder(tree, folder_)) return true;
            SendMessageW(dlg, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(folder_.c_str()));
            return false;
        };
        if (tree && WaitUntil(shown, kGenerousWaitMs, 100)) return true;
        const std::wstring seen = tree ? SelectedFolder(tree) : L"(no tree)";
        missed_ = "the browser never showed " + Narrow(folder_) + " as its selection; it showed " + Narrow(seen);
        return false;
    }
    static std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

    bool ok_;
    std::wstring name_;
    std::wstring folder_;
    std::string missed_;  // what went wrong, written by the helper before it ends
    ModalHelper helper_;  // last: its thread starts once the members above are made
};

const wchar_t kFilter[] = L"Text (*.txt)\0*.txt\0All files\0*.*\0";

}  // namespace

TEST(PromptFileName, CancelChangesNothing) {
    std::wstring dir = MakeScratchDir(L"prompt_cancel");
    wchar_t path[MAX_PATH];
    wcscpy(path, (dir + L"\\start.txt").c_str());
    CPathDialogs d;
    {
        DialogAnswerer answer(false);
        EXPECT_FALSE(d.PromptFileName(nullptr, path, L"Open a text", kFilter, TRUE, nullptr));
    }
    EXPECT_EQ(std::wstring(path), dir + L"\\start.txt");
    EXPECT_STREQ(d.m_szPath, L"");
}

TEST(PromptFileName, SaveReturnsTheChosenPathWithTheDefaultExtension) {
    std::wstring dir = MakeScratchDir(L"prompt_save");
    wchar_t path[MAX_PATH];
    wcscpy(path, (dir + L"\\100%done").c_str());
    CPathDialogs d;
    {
        DialogAnswerer answer(true, dir + L"\\chosen%d");
        ASSERT_TRUE(d.PromptFileName(nullptr, path, L"Save a text", kFilter, FALSE, L"txt"));
    }
    EXPECT_EQ(std::wstring(path), dir + L"\\chosen%d.txt");
    EXPECT_STREQ(d.m_szPath, path);
    // The free function works the same with a NULL path.
    DialogAnswerer answer(false);
    EXPECT_FALSE(PromptFileName(nullptr, nullptr, L"Open", kFilter, TRUE, nullptr));
}

TEST(BrowseForFolder, CancelGivesBackTheStartFolder) {
    CoInitialize(nullptr);
    std::wstring dir = MakeScratchDir(L"browse_100%");
    wchar_t path[MAX_PATH];
    wcscpy(path, dir.c_str());
    CPathDialogs d;
    {
        DialogAnswerer answer(false);
        EXPECT_FALSE(d.BrowseForFolder(nullptr, path, MAX_PATH, TRUE));
        EXPECT_TRUE(answer.Answered());
    }
    EXPECT_EQ(std::wstring(path), dir);
    EXPECT_EQ(std::wstring(d.m_szPath), dir);

    // No start folder: the current folder is the start and comes back.
    wchar_t cwd[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, cwd);
    wchar_t empty[MAX_PATH] = L"";
    {
        DialogAnswerer answer(false);
        EXPECT_FALSE(d.BrowseForFolder(nullptr, empty, MAX_PATH, FALSE));
    }
    EXPECT_STREQ(empty, cwd);
    CoUninitialize();
}

TEST(BrowseForFolder, ChoosingAFolderGivesItsPath) {
    CoInitialize(nullptr);
    std::wstring start = MakeBrowserFolder(L"browse_start");
    std::wstring target = MakeBrowserFolder(L"browse_target");
    wchar_t path[MAX_PATH];
    wcscpy(path, start.c_str());
    CPathDialogs d;
    {
        DialogAnswerer answer(true, L"", target);
        EXPECT_TRUE(d.BrowseForFolder(nullptr, path, MAX_PATH, TRUE));
    }
    EXPECT_EQ(_wcsicmp(path, target.c_str()), 0) << std::string(path, path + wcslen(path));
    EXPECT_STREQ(d.m_szPath, path);
    CoUninitialize();
}
