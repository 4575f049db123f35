// Message routing of the window layer: handlers, maps, defaults, and windows of other threads.
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include "mfc/Mfc.h"
#include "CStringPrinter.h"

namespace {

constexpr UINT kAppPing = WM_APP + 1;
constexpr UINT kAppOther = WM_APP + 2;
constexpr UINT kUnknown = WM_USER + 7;
constexpr UINT kSignal = WM_APP + 3;

// A window of the layer's own class with a map and a few overridden handlers.
class RecordingWnd : public CWnd {
public:
    int pings = 0, others = 0, command = 0, rangeId = 0, clicks = 0, timers = 0, sizes = 0;
    DWORD pingThread = 0;
    CSize lastSize;

    BOOL CreateHidden() {
        return CreateEx(0, nullptr, L"routing", WS_POPUP, 0, 0, 120, 80, nullptr, nullptr);
    }
    LRESULT OnPing(WPARAM wp, LPARAM lp) {
        ++pings;
        pingThread = GetCurrentThreadId();
        return (LRESULT)(wp + lp);
    }
    LRESULT OnOther(WPARAM, LPARAM) { return ++others; }
    LRESULT OnSignal(WPARAM, LPARAM lp) { return SetEvent((HANDLE)lp); }
    void OnCommand100() { ++command; }
    void OnRange(UINT id) { rangeId = (int)id; }
    void OnClick(NMHDR* hdr, LRESULT* result) {
        ++clicks;
        *result = (LRESULT)hdr->idFrom + 1000;
    }
    void OnTimer(UINT_PTR id) override { timers += (int)id; }
    void OnSize(UINT, int cx, int cy) override {
        ++sizes;
        lastSize = CSize(cx, cy);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RecordingWnd, CWnd)
    ON_MESSAGE(kAppPing, &RecordingWnd::OnPing)
    ON_MESSAGE(kAppOther, &RecordingWnd::OnOther)
    ON_MESSAGE(kSignal, &RecordingWnd::OnSignal)
    ON_COMMAND(100, &RecordingWnd::OnCommand100)
    ON_COMMAND_RANGE(200, 210, &RecordingWnd::OnRange)
    ON_NOTIFY(NM_CLICK, 300, &RecordingWnd::OnClick)
END_MESSAGE_MAP()

// A derived class: its own entry wins over the base class's for the same message.
class DerivedWnd : public RecordingWnd {
public:
    int derivedPings = 0;
    LRESULT OnDerivedPing(WPARAM, LPARAM) { return 500 + ++derivedPings; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DerivedWnd, RecordingWnd)
    ON_MESSAGE(kAppPing, &DerivedWnd::OnDerivedPing)
END_MESSAGE_MAP()

TEST(MfcRouting, MapEntriesAndVirtualHandlersReceiveTheirMessages) {
    RecordingWnd w;
    ASSERT_TRUE(w.CreateHidden());
    EXPECT_EQ(CWnd::FromHandlePermanent(w.m_hWnd), &w);
    EXPECT_EQ(w.SendMessage(kAppPing, 2, 3), 5);
    EXPECT_EQ(w.pings, 1);
    EXPECT_EQ(w.SendMessage(kAppOther), 1);
    w.SendMessage(WM_COMMAND, MAKEWPARAM(100, BN_CLICKED), 0);
    EXPECT_EQ(w.command, 1);
    w.SendMessage(WM_COMMAND, MAKEWPARAM(100, EN_CHANGE), 0);  // other code: not this entry
    EXPECT_EQ(w.command, 1);
    w.SendMessage(WM_COMMAND, MAKEWPARAM(205, 0), 0);
    EXPECT_EQ(w.rangeId, 205);
    w.SendMessage(WM_COMMAND, MAKEWPARAM(211, 0), 0);  // outside the range
    EXPECT_EQ(w.rangeId, 205);
    NMHDR hdr{w.m_hWnd, 300, (UINT)NM_CLICK};
    EXPECT_EQ(w.SendMessage(WM_NOTIFY, 300, (LPARAM)&hdr), 1300);
    hdr.idFrom = 301;
    EXPECT_EQ(w.SendMessage(WM_NOTIFY, 301, (LPARAM)&hdr), 0);
    EXPECT_EQ(w.clicks, 1);
    w.SendMessage(WM_TIMER, 7, 0);
    EXPECT_EQ(w.timers, 7);
    w.MoveWindow(0, 0, 200, 150);
    EXPECT_GE(w.sizes, 1);
    CRect rc;
    w.GetClientRect(&rc);
    EXPECT_EQ(w.lastSize, rc.Size());
    w.DestroyWindow();
    EXPECT_EQ(w.m_hWnd, nullptr);
}

TEST(MfcRouting, DerivedEntryComesBeforeTheBaseClassEntry) {
    DerivedWnd w;
    ASSERT_TRUE(w.CreateHidden());
    EXPECT_EQ(w.SendMessage(kAppPing, 2, 3), 501);
    EXPECT_EQ(w.pings, 0);
    EXPECT_EQ(w.SendMessage(kAppOther), 1);  // the base class's entry still serves
}

// A window class of its own: what reaches its procedure is what the object passed on.
std::atomic<int> g_baseUnknown{0};
std::atomic<int> g_basePing{0};
LRESULT CALLBACK BaseProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kUnknown) {
        ++g_baseUnknown;
        return 99;
    }
    if (msg == kAppPing) ++g_basePing;
    return DefWindowProcW(h, msg, wp, lp);
}

const wchar_t* BaseClass() {
    static const wchar_t* name = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = BaseProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"DravionMfcTestBase";
        RegisterClassW(&wc);
        return L"DravionMfcTestBase";
    }();
    return name;
}

class PassOnWnd : public RecordingWnd {
public:
    void OnTimer(UINT_PTR id) override {
        timers += (int)id;
        Default();  // the handler passes the message on as well
    }
};

TEST(MfcRouting, UnknownMessagesGoToTheWindowsPreviousProcedure) {
    g_baseUnknown = 0;
    g_basePing = 0;
    RecordingWnd w;
    ASSERT_TRUE(w.CreateEx(0, BaseClass(), L"base", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    EXPECT_EQ(w.SendMessage(kUnknown), 99);
    EXPECT_EQ(g_baseUnknown, 1);
    EXPECT_EQ(w.SendMessage(kAppPing, 1, 1), 2);  // handled: the class procedure never sees it
    EXPECT_EQ(g_basePing, 0);
    // A window of the layer's class without a handler: the default window procedure answers.
    RecordingWnd plain;
    ASSERT_TRUE(plain.CreateHidden());
    EXPECT_EQ(plain.SendMessage(kUnknown), 0);
    plain.SetWindowText(L"text via default");
    CString text;
    plain.GetWindowText(text);
    EXPECT_EQ(text, L"text via default");
}

TEST(MfcRouting, SubclassedControlKeepsItsBehaviourAndTemporaryWrappersAreStable) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"parent", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr));
    HWND edit = CreateWindowExW(0, L"EDIT", L"abc", WS_CHILD, 0, 0, 80, 20, parent.m_hWnd, (HMENU)55, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    CWnd* tmp = parent.GetDlgItem(55);
    ASSERT_NE(tmp, nullptr);
    EXPECT_EQ(tmp->m_hWnd, edit);
    EXPECT_EQ(parent.GetDlgItem(55), tmp);  // the same wrapper while the control lives
    EXPECT_EQ(CWnd::FromHandlePermanent(edit), nullptr);
    CWnd bound;
    ASSERT_TRUE(bound.SubclassWindow(edit));
    EXPECT_EQ(parent.GetDlgItem(55), &bound);
    bound.SetWindowText(L"xyz");  // the edit control's own procedure still does the work
    CString text;
    parent.GetDlgItemText(55, text);
    EXPECT_EQ(text, L"xyz");
    EXPECT_EQ(bound.SendMessage(EM_GETLIMITTEXT) > 0, true);
    EXPECT_EQ(bound.UnsubclassWindow(), edit);
    EXPECT_EQ(CWnd::FromHandlePermanent(edit), nullptr);
    EXPECT_EQ(GetWindowLongPtrW(edit, GWLP_WNDPROC) != (LONG_PTR)&CWnd::StaticWndProc, true);
}

// The layer keeps which object a window is bound to in a table of its own: a window's end must
// take its entry with it, and only a live window can be bound.
TEST(MfcRouting, AWindowsEndUnbindsItsObjectAndADeadHandleCannotBeBound) {
    RecordingWnd w;
    ASSERT_TRUE(w.CreateHidden());
    HWND hwnd = w.m_hWnd;
    CWnd second;
    EXPECT_FALSE(second.Attach(hwnd));  // one object a window
    ASSERT_TRUE(::DestroyWindow(hwnd));
    EXPECT_EQ(w.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
    EXPECT_FALSE(second.Attach(hwnd));
    EXPECT_EQ(second.m_hWnd, nullptr);
    // The object binds to a new window and gets its messages there.
    ASSERT_TRUE(w.CreateHidden());
    EXPECT_EQ(CWnd::FromHandlePermanent(w.m_hWnd), &w);
    EXPECT_EQ(w.SendMessage(kAppPing, 1, 2), 3);
}

TEST(MfcRouting, HandlerOfAWindowCreatedOnAWorkerThreadIsFound) {
    RecordingWnd w;
    std::atomic<HWND> created{nullptr};
    std::atomic<DWORD> workerId{0};
    std::thread worker([&] {
        workerId = GetCurrentThreadId();
        if (!w.CreateHidden()) {
            created = (HWND)INVALID_HANDLE_VALUE;
            return;
        }
        created = w.m_hWnd;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    });
    while (!created) Sleep(5);
    HWND hwnd = created;
    ASSERT_NE(hwnd, (HWND)INVALID_HANDLE_VALUE);
    // Found from this thread by its handle, and its handler runs on the window's own thread.
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), &w);
    EXPECT_EQ(SendMessageW(hwnd, kAppPing, 20, 22), 42);
    EXPECT_EQ(w.pingThread, workerId.load());
    PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(100, 0), 0);
    HANDLE handled = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    PostMessageW(hwnd, kSignal, 0, (LPARAM)handled);  // posted messages are handled in order
    EXPECT_EQ(WaitForSingleObject(handled, 5000), WAIT_OBJECT_0);
    CloseHandle(handled);
    EXPECT_EQ(w.command, 1);
    // The worker destroys its window and ends.
    SendMessageW(hwnd, WM_CLOSE, 0, 0);  // default handling destroys the window on its thread
    PostThreadMessageW(workerId, WM_QUIT, 0, 0);
    worker.join();
    EXPECT_EQ(w.m_hWnd, nullptr);
}

UINT WorkerProc(LPVOID param) {
    auto* flag = static_cast<std::atomic<int>*>(param);
    *flag = 7;
    return 3;
}

TEST(MfcThreads, BeginThreadRunsTheProcedureWithItsParameter) {
    std::atomic<int> flag{0};
    CWinThread* t = AfxBeginThread(&WorkerProc, &flag, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(t, nullptr);
    t->m_bAutoDelete = FALSE;  // kept so the test can wait on it
    t->ResumeThread();
    ASSERT_EQ(WaitForSingleObject(t->m_hThread, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(t->m_hThread, &code);
    EXPECT_EQ(code, 3u);
    EXPECT_EQ(flag, 7);
    delete t;
    // The usual form: started at once, deletes itself.
    flag = 0;
    ASSERT_NE(AfxBeginThread(&WorkerProc, &flag), nullptr);
    for (int i = 0; i < 4000 && flag != 7; ++i) Sleep(5);  // a busy machine starts threads late
    EXPECT_EQ(flag, 7);
}

}  // namespace
