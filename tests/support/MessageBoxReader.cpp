/*
 * Waits on a helper thread for a dialog-class window of the test's thread, then reads it: caption,
 * longest static text, each text's font face and cut texts, plus an optional screenshot. It then
 * posts OK so that `show()`, blocked in the modal loop, can return.
 */
#include "support/MessageBoxReader.h"

#include "support/ModalHelper.h"
#include "support/TextFit.h"
#include "support/WindowHarness.h"

namespace testing_support {

namespace {

bool IsDialogBox(HWND h) {
    wchar_t cls[16] = {};
    ::GetClassNameW(h, cls, 16);
    // "#32770" is the dialog class that message boxes share, so the first visible dialog of the
    // thread matches.
    return lstrcmpW(cls, L"#32770") == 0;
}

SeenBox ReadBox(HWND box, const std::wstring& shot) {
    SeenBox seen;
    seen.caption = WindowText(box);
    for (HWND c : Descendants(box)) {
        const std::wstring text = WindowText(c);
        if (text.empty()) continue;
        seen.faces.push_back(FaceOf(c));
        wchar_t cls[16] = {};
        ::GetClassNameW(c, cls, 16);
        // Only Static texts count as the message, and the longest wins; on a tie the earliest is
        // kept.
        if (lstrcmpiW(cls, L"Static") == 0 && text.size() > seen.message.size()) seen.message = text;
    }
    seen.cuts = Describe(CutTexts(box));
    if (!shot.empty()) {
        // Painted before the shot: the box's thread handles the paint before this returns.
        ::RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        SaveScreenshot(box, shot);
    }
    return seen;
}

}  // namespace

SeenBox ShowAndReadBox(const std::function<void()>& show, const std::wstring& shot) {
    SeenBox seen;
    // The helper is made before `show()` runs, so it is already waiting when the modal loop
    // begins.
    ModalHelper helper([&seen, shot](ModalHelper& self) {
        const HWND box = self.WaitForWindow(IsDialogBox);
        if (!box) return false;
        seen = ReadBox(box, shot);
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        return true;
    });
    show();
    // This joins the helper and is false when no box came within the wait.
    const bool done = helper.Finish();
    seen.answered = done;
    return seen;
}

}  // namespace testing_support
