// Window-test check that no control cuts its text: each visible child's text is measured with the
// control's own font on its own DC and set against the room the control gives it (statics, buttons,
// check boxes and radio buttons, combo boxes and their dropped lists, list-view columns, tree items,
// status bar panes, owner-drawn buttons' captions). Sibling controls that overlap are reported too,
// and list-view columns that reach past what the list shows.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace testing_support {

struct CutText {
    std::wstring what;  // "\"<dialog>\" [> <class> <id>]: <class> <id> \"text\": needs N, has M"
};

// Every cut text below `root` (its visible descendants at any depth, `root` itself included when it is
// a control of its own kind).
std::vector<CutText> CutTexts(HWND root);
// Pairs of visible sibling controls below `root` whose rectangles overlap (group boxes, frames and
// controls lying inside a group box or tab excepted).
std::vector<std::wstring> OverlappingSiblings(HWND root);
// One line per cut text, for a failure message.
std::wstring Describe(const std::vector<CutText>& cuts);
// Width of `text` drawn with `hwnd`'s font on `hwnd`'s DC (GetTextExtentPoint32).
int TextWidthIn(HWND hwnd, const std::wstring& text);
// The face name of `hwnd`'s font (WM_GETFONT), "" when it has none; a window of this process.
std::wstring FaceOf(HWND hwnd);

}  // namespace testing_support
