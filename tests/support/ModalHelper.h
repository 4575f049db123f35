// A helper thread for a test whose own thread runs a modal loop (a dialog, a property frame, a
// message box over them): the helper works the windows the loop shows, as a user would. When it
// misses its window (a step waited in vain), it ends every window the test's thread opened since
// the helper began, until the modal call has returned: the test fails instead of hanging.
#pragma once
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "support/WaitUntil.h"
#include "support/WindowHarness.h"

namespace testing_support {

class ModalHelper {
public:
    // `steps(helper)` works the windows; true when it did all it came for.
    template <class Steps>
    explicit ModalHelper(Steps steps)
        : m_ui(::GetCurrentThreadId()), m_before(WindowsOfThread(m_ui, false)), m_thread([this, steps] {
              m_done = steps(*this);
              if (!m_done) EndOpenedWindows();
          }) {}
    ~ModalHelper() { Finish(); }
    ModalHelper(const ModalHelper&) = delete;
    ModalHelper& operator=(const ModalHelper&) = delete;

    // Called on the test's thread once the modal call has returned: whether every step went.
    bool Finish() {
        m_finished = true;
        if (m_thread.joinable()) m_thread.join();
        return m_done.load();
    }

    // For the steps: a visible top-level window of the test's thread that `match` accepts, waited
    // for (bounded); null when none came, or when the modal call returned meanwhile.
    template <class Match>
    HWND WaitForWindow(Match match) {
        HWND found = nullptr;
        WaitUntil([&] {
            for (HWND h : WindowsOfThread(m_ui, true))
                if (match(h)) return (found = h) != nullptr;
            return m_finished.load();
        }, kGenerousWaitMs, 10);
        return found;
    }

    // The top-level windows of a thread (only the visible ones when asked).
    static std::vector<HWND> WindowsOfThread(DWORD thread, bool visibleOnly) {
        std::vector<HWND> found;
        for (HWND h : TopLevelWindowsOf(::GetCurrentProcessId()))
            if (::GetWindowThreadProcessId(h, nullptr) == thread && (!visibleOnly || ::IsWindowVisible(h)))
                found.push_back(h);
        return found;
    }

private:
    // Cancel (and No, where a window asks Yes or No) and Close to each window opened since the
    // helper began, again and again: a dialog's message box first, then the dialog under it.
    void EndOpenedWindows() {
        while (!m_finished.load()) {
            for (HWND h : WindowsOfThread(m_ui, true)) {
                if (std::find(m_before.begin(), m_before.end(), h) != m_before.end()) continue;
                if (::GetDlgItem(h, IDNO)) ::PostMessageW(h, WM_COMMAND, IDNO, 0);
                ::PostMessageW(h, WM_COMMAND, IDCANCEL, 0);
                ::PostMessageW(h, WM_CLOSE, 0, 0);
            }
            ::Sleep(50);
        }
    }

    const DWORD m_ui;
    const std::vector<HWND> m_before;
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_done{false};
    std::thread m_thread;  // last: it starts once the members above are made
};

}  // namespace testing_support
