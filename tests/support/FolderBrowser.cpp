/*
 * Finds the tree view inside a folder-browse dialog, turns its selection into a path and moves the
 * selection to a sibling folder. SelectedFolder climbs from the caret item through its parents
 * until an item whose text ends in a drive tag such as "(C:)", then joins the texts it collected
 * below that drive. SelectSiblingFolder uses that same path both to skip work when the folder is
 * already selected and to confirm the move afterwards.
 */
#include "support/FolderBrowser.h"

#include <commctrl.h>

#include <vector>

#include "support/WindowHarness.h"

namespace testing_support {

namespace {

// Wraps TVM_GETNEXTITEM; a null result means there is no item in that relation, which ends the
// loops below.
HTREEITEM TreeNext(HWND tree, HTREEITEM item, UINT relation) {
    return reinterpret_cast<HTREEITEM>(
        ::SendMessageW(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

std::wstring ItemText(HWND tree, HTREEITEM item) {
    wchar_t text[MAX_PATH] = {};
    TVITEMW tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = MAX_PATH;
    // An unreadable item reads as an empty string, and texts longer than MAX_PATH - 1 characters
    // come back cut short.
    if (!::SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv))) return L"";
    return text;
}

// The drive letter a drive item names ("Local Disk (C:)", " (C:)"); 0 for any other item.
wchar_t DriveOf(const std::wstring& text) {
    const size_t n = text.size();
    // The tag must close the text: "Disk (C:)" gives 'C', while "Disk (C:) x" and "C:" give 0.
    if (n < 4 || text[n - 4] != L'(' || text[n - 2] != L':' || text[n - 1] != L')') return 0;
    return text[n - 3];
}

}  // namespace

// Returns the first tree view in the order Descendants yields them, or null when the dialog has
// none.
HWND FolderTreeOf(HWND dialog) {
    for (HWND h : Descendants(dialog)) {
        wchar_t cls[32] = {};
        ::GetClassNameW(h, cls, 32);
        if (lstrcmpW(cls, WC_TREEVIEWW) == 0) return h;
    }
    return nullptr;
}

std::wstring SelectedFolder(HWND tree) {
    std::vector<std::wstring> below;  // the items' texts from the selection up to the drive
    // Climbs from the selected item towards the root, so below holds the deepest folder first.
    for (HTREEITEM item = TreeNext(tree, nullptr, TVGN_CARET); item; item = TreeNext(tree, item, TVGN_PARENT)) {
        const std::wstring text = ItemText(tree, item);
        if (const wchar_t drive = DriveOf(text)) {
            std::wstring path{drive, L':'};
            for (auto it = below.rbegin(); it != below.rend(); ++it) path += L"\\" + *it;
            // A selected drive yields "C:\" with a backslash; a folder under it yields "C:\a\b"
            // with none.
            return below.empty() ? path + L"\\" : path;
        }
        below.push_back(text);
    }
    // When no drive item is reached, the texts are joined with "/" from the top down so that a
    // failing test still shows where the selection was.
    std::wstring texts;
    for (auto it = below.rbegin(); it != below.rend(); ++it) texts += L"/" + *it;
    return texts.empty() ? L"(no selection)" : texts;
}

// Searches only the children of the selected item's parent. For example, with C:\a\b selected and
// folder C:\a\c, it selects c under a. Success is judged by reading the whole path again, so a
// matching leaf under the wrong parent still returns false.
bool SelectSiblingFolder(HWND tree, const std::wstring& folder) {
    if (_wcsicmp(SelectedFolder(tree).c_str(), folder.c_str()) == 0) return true;
    const HTREEITEM caret = TreeNext(tree, nullptr, TVGN_CARET);
    const HTREEITEM parent = caret ? TreeNext(tree, caret, TVGN_PARENT) : nullptr;
    // Without a backslash, find_last_of gives npos, npos + 1 wraps to 0, and the whole string is
    // taken as the leaf.
    const std::wstring leaf = folder.substr(folder.find_last_of(L'\\') + 1);
    for (HTREEITEM c = parent ? TreeNext(tree, parent, TVGN_CHILD) : nullptr; c; c = TreeNext(tree, c, TVGN_NEXT)) {
        if (_wcsicmp(ItemText(tree, c).c_str(), leaf.c_str()) != 0) continue;
        ::SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(c));
        break;
    }
    return _wcsicmp(SelectedFolder(tree).c_str(), folder.c_str()) == 0;
}

}  // namespace testing_support
