/*
 * Keeps one process-wide map from thread id to role, guarded by a mutex. NameCurrentThread writes
 * the calling thread's entry, and ThreadRole reads one back, empty when absent. Naming also sets
 * the thread description when kernel32 exports SetThreadDescription, which is looked up once on
 * first use.
 */
#include "ThreadRoles.h"

#include <map>
#include <mutex>

namespace dv {
namespace {

struct RoleTable {
    std::mutex lock;
    std::map<DWORD, std::wstring> roles;  // a reused thread id takes its new thread's role
};

RoleTable& Table() {
    static RoleTable table;
    return table;
}

using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);

// Older systems lack the call: looked up once, not linked.
SetDescription DescriptionCall() {
    static const SetDescription call = [] {
        HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        return kernel ? reinterpret_cast<SetDescription>(
                            reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")))
                      : nullptr;
    }();
    return call;
}

}  // namespace

void NameCurrentThread(const wchar_t* role) {
    if (!role) return;
    if (SetDescription call = DescriptionCall()) call(GetCurrentThread(), role);
    RoleTable& t = Table();
    std::lock_guard<std::mutex> hold(t.lock);
    // Naming the same thread again replaces its earlier role.
    t.roles[GetCurrentThreadId()] = role;
}

std::wstring ThreadRole(DWORD threadId) {
    RoleTable& t = Table();
    std::lock_guard<std::mutex> hold(t.lock);
    const auto found = t.roles.find(threadId);
    return found == t.roles.end() ? std::wstring() : found->second;
}

}  // namespace dv
