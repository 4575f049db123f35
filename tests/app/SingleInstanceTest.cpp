// The single-instance rule across two processes: the test executable starts itself again as the
// second instance.
#include <gtest/gtest.h>
#include <string>
#include "app/SingleInstance.h"
#include "support/WindowHarness.h"

using namespace testing_support;

namespace {

const wchar_t kChildVar[] = L"DV_SINGLE_INSTANCE_CHILD";

// Waits for the process while this thread keeps answering messages sent to its windows.
DWORD WaitPumping(HANDLE process, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
        DWORD r = MsgWaitForMultipleObjects(1, &process, FALSE, 100, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeProcess(process, &code);
            return code;
        }
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    }
    return STILL_ACTIVE;
}

std::wstring SelfPath() {
    wchar_t p[MAX_PATH];
    GetModuleFileNameW(nullptr, p, MAX_PATH);
    return p;
}

}  // namespace

// Runs only as the second process: another instance holds the name.
TEST(SingleInstanceChild, SecondInstanceIsRefused) {
    wchar_t name[MAX_PATH];
    if (!GetEnvironmentVariableW(kChildVar, name, MAX_PATH)) GTEST_SKIP() << "runs as a child only";
    CSingleInstance si;
    EXPECT_EQ(si.Check(name), 0);
    EXPECT_EQ(si.m_hMutex, nullptr);
    EXPECT_STREQ(si.m_szName, name);
}

TEST(SingleInstance, SecondProcessRestoresTheFirstAndIsRefused) {
    wchar_t name[64];
    wsprintfW(name, L"DV_TEST_SINGLE_%lu", GetCurrentProcessId());
    CSingleInstance si;
    ASSERT_EQ(si.Check(name), 1);
    ASSERT_NE(si.m_hMutex, nullptr);

    HWND wnd = CreateWindowExW(0, L"STATIC", L"first instance", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(wnd, nullptr);
    EXPECT_FALSE(si.MarkWindow(nullptr));
    ASSERT_TRUE(si.MarkWindow(wnd));
    EXPECT_EQ(si.m_hMarkedWnd, wnd);
    EXPECT_EQ(CSingleInstance::FindMarkedWindow(name), wnd);
    ShowWindow(wnd, SW_SHOWMINIMIZED);
    ASSERT_TRUE(IsIconic(wnd));

    {
        LaunchedProgram child(SelfPath(), L"--gtest_filter=SingleInstanceChild.*",
                              {std::wstring(kChildVar) + L"=" + name});
        ASSERT_TRUE(child.Started());
        HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, child.ProcessId());
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(WaitPumping(h, 30000), 0u) << "the second instance was not refused";
        CloseHandle(h);
    }
    // Wine applies the restore asynchronously: wait for it (pumping) with a generous bound.
    for (const DWORD since = GetTickCount(); IsIconic(wnd) && GetTickCount() - since < 20000;) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        Sleep(20);
    }
    EXPECT_FALSE(IsIconic(wnd)) << "the first instance's window was not restored";

    si.Release();
    EXPECT_EQ(si.m_hMutex, nullptr);
    EXPECT_EQ(si.m_hMarkedWnd, nullptr);
    EXPECT_STREQ(si.m_szName, L"");
    EXPECT_EQ(GetPropW(wnd, name), nullptr);
    DestroyWindow(wnd);

    // Once released and closed, the name is free for a new first instance.
    CSingleInstance again;
    EXPECT_EQ(again.Check(name), 1);
    again.Release();
}
