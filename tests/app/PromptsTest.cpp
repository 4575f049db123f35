// The folder browser and the file prompts, driven from a helper thread like a user would.
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <shlobj.h>
#include <commctrl.h>
#include "app/PathDialogs.h"
#include "support/WindowHarness.h"

using namespace testing_support;

namespace {

// Waits for a dialog of this process (class "#32770") and answers it: sets the file-name field to
// `name` when given, then presses OK, or Cancel when `ok` is false.
class DialogAnswerer {
public:
    // `folder`: selected in a folder browser before OK.
    DialogAnswerer(bool ok, std::wstring name = L"", std::wstring folder = L"")
        : ok_(ok), name_(std::move(name)), folder_(std::move(folder)) {
        thread_ = std::thread([this] { Run(); });
    }
    ~DialogAnswerer() { thread_.join(); }
    bool Answered() const { return answered_; }

private:
    void Run() {
        DWORD start = GetTickCount();
        while (GetTickCount() - start < 60000) {  // a busy machine can be slow to show it
            for (HWND w : TopLevelWindowsOf(GetCurrentProcessId())) {
                wchar_t cls[32] = {};
                GetClassNameW(w, cls, 32);
                if (!IsWindowVisible(w) || wcscmp(cls, L"#32770") != 0) continue;
                Sleep(300);  // the user looks at it a moment; what the answer does is checked after
                if (!name_.empty()) {
                    HWND edit = GetDlgItem(w, 0x47c);  // file name combo box
                    if (!edit) edit = GetDlgItem(w, 0x480);  // file name edit
                    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name_.c_str()));
                }
                if (!folder_.empty()) SelectFolder(w);
                PostMessageW(w, WM_COMMAND, ok_ ? IDOK : IDCANCEL, 0);
                answered_ = true;
                return;
            }
            Sleep(50);
        }
    }
    // The browser fills its tree lazily: select until the tree shows the folder as its selection,
    // so a busy machine does not make the answer race the tree. The browser opens on a sibling of
    // the folder, so the folder is picked among the selection's siblings like a user clicks it;
    // selecting by path walks the tree from the desktop down through the host's own folders, and a
    // folder another process removes on that way makes such a walk fail for good.
    void SelectFolder(HWND dlg) {
        std::wstring leaf = folder_.substr(folder_.find_last_of(L'\\') + 1);
        HWND tree = FindWindowExW(dlg, nullptr, L"SysTreeView32", nullptr);
        DWORD start = GetTickCount();
        while (GetTickCount() - start < 30000) {
            if (!tree) {
                SendMessageW(dlg, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(folder_.c_str()));
                Sleep(100);
                return;
            }
            HTREEITEM caret = TreeNext(tree, nullptr, TVGN_CARET);
            if (caret && _wcsicmp(ItemText(tree, caret).c_str(), leaf.c_str()) == 0) return;
            HTREEITEM sibling = caret ? FindChild(tree, TreeNext(tree, caret, TVGN_PARENT), leaf) : nullptr;
            if (sibling)
                SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(sibling));
            else
                SendMessageW(dlg, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(folder_.c_str()));
            Sleep(100);
        }
    }
    static HTREEITEM TreeNext(HWND tree, HTREEITEM item, UINT relation) {
        return reinterpret_cast<HTREEITEM>(
            SendMessageW(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
    }
    static std::wstring ItemText(HWND tree, HTREEITEM item) {
        wchar_t text[MAX_PATH] = {};
        TVITEMW tv{};
        tv.mask = TVIF_TEXT;
        tv.hItem = item;
        tv.pszText = text;
        tv.cchTextMax = MAX_PATH;
        if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv))) return L"";
        return text;
    }
    static HTREEITEM FindChild(HWND tree, HTREEITEM parent, const std::wstring& leaf) {
        if (!parent) return nullptr;
        for (HTREEITEM c = TreeNext(tree, parent, TVGN_CHILD); c; c = TreeNext(tree, c, TVGN_NEXT))
            if (_wcsicmp(ItemText(tree, c).c_str(), leaf.c_str()) == 0) return c;
        return nullptr;
    }
    bool ok_;
    std::wstring name_;
    std::wstring folder_;
    std::atomic<bool> answered_{false};
    std::thread thread_;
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
    std::wstring start = MakeScratchDir(L"browse_start");
    std::wstring target = MakeScratchDir(L"browse_target");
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
