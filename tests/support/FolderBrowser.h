// The system's folder browser as a user sees it: the folder its tree shows selected, and a folder
// clicked among the selection's siblings.
#pragma once
#include <windows.h>

#include <string>

namespace testing_support {

// The browser's tree view; null when `dialog` has none.
HWND FolderTreeOf(HWND dialog);

// The folder the tree's selection shows, as a path ("C:\a\b" from the items "... (C:)", "a",
// "b"); for a selection above the drives (or none) the items' texts, for a message.
std::wstring SelectedFolder(HWND tree);

// Clicks `folder` when it is a sibling of the selection; true once the selection shows it.
bool SelectSiblingFolder(HWND tree, const std::wstring& folder);

}  // namespace testing_support
