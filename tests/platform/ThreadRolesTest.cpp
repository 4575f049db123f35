// A thread's role as it named itself, read by another thread; an unnamed thread has none.
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "ThreadRoles.h"

TEST(ThreadRoles, AThreadsRoleIsReadByIdFromAnotherThread) {
    DWORD named = 0, unnamed = 0;
    std::thread([&] {
        dv::NameCurrentThread(L"test capture");
        named = GetCurrentThreadId();
    }).join();
    std::thread([&] { unnamed = GetCurrentThreadId(); }).join();
    EXPECT_EQ(dv::ThreadRole(named), L"test capture");
    if (unnamed != named) {
        EXPECT_EQ(dv::ThreadRole(unnamed), L"");
    }
}
