/*
 * Reads a running process's figures from outside it, and finds and parses its status bar.
 * ProcessProbe opens the process once for query and memory-read access and keeps that handle; each
 * Read gathers commit charge, working set, kernel handles, GDI and USER objects and threads. A
 * handle count of 0 falls back to counting the process's entries in the system handle table.
 * StatusBarOf finds a status bar window and RateOf turns an "fps" pane text into a number. Any
 * refused open or query ends the run through Refused.
 */
#include "SoakProbe.h"

#include <commctrl.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstddef>
#include <cwchar>
#include <memory>
#include <vector>

#include "Bench.h"

namespace bench::soak {

namespace {

constexpr double kMb = 1024.0 * 1024.0;

// A thread snapshot covers every thread in the system, whatever process id is passed, so the owner
// of each entry is compared with pid here.
int ThreadsOf(DWORD pid) {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE) Refused("CreateToolhelp32Snapshot", static_cast<long>(GetLastError()));
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    int n = 0;
    for (BOOL more = Thread32First(snap, &entry); more; more = Thread32Next(snap, &entry))
        n += entry.th32OwnerProcessID == pid;
    CloseHandle(snap);
    return n;
}

// The system's handle table, for a system whose handle count of another process stays 0 (Wine):
// the entries the process owns.
struct HandleEntry {
    void* object;
    ULONG_PTR ownerPid;
    ULONG_PTR handleValue;
    ULONG grantedAccess;
    USHORT creatorBackTraceIndex;
    USHORT objectTypeIndex;
    ULONG attributes;
    ULONG reserved;
};
struct HandleTable {
    ULONG_PTR count;
    ULONG_PTR reserved;
    HandleEntry entries[1];
};
constexpr ULONG kSystemExtendedHandleInformation = 64;
constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);
using QuerySystemInformation = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);

DWORD HandlesInSystemTable(DWORD pid) {
    // Static, so ntdll is searched only on the first call.
    static const auto query = reinterpret_cast<QuerySystemInformation>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query) Failed("ntdll has NtQuerySystemInformation");
    // Starts at 1 MiB and loops because the table can grow between the call that reports its size
    // and the next one.
    std::vector<unsigned char> buffer(1 << 20);
    LONG status;
    ULONG needed = 0;
    while ((status = query(kSystemExtendedHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()),
                           &needed)) == kStatusInfoLengthMismatch)
        buffer.resize(std::max<size_t>(buffer.size() * 2, needed));
    if (status < 0) Refused("NtQuerySystemInformation of the handle table", status);
    const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
    // Caps the loop at the entries the buffer holds, so a count larger than the buffer is never
    // read past. On a 64-bit build an entry is 40 bytes after a 16-byte header: (1048576 - 16) /
    // 40 = 26213 entries fit in the first buffer.
    const size_t fits = (buffer.size() - offsetof(HandleTable, entries)) / sizeof(HandleEntry);
    DWORD n = 0;
    for (size_t i = 0; i < std::min<size_t>(table->count, fits); ++i) n += table->entries[i].ownerPid == pid;
    return n;
}

}  // namespace

ProcessProbe::ProcessProbe(DWORD pid)
    : process_(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid)), pid_(pid) {
    if (!process_) Refused("OpenProcess of the program", static_cast<long>(GetLastError()));
}

ProcessProbe::~ProcessProbe() { CloseHandle(process_); }

ProcessFigures ProcessProbe::Read() const {
    ProcessFigures f;
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof(memory);
    if (!GetProcessMemoryInfo(process_, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof(memory)))
        Refused("GetProcessMemoryInfo", static_cast<long>(GetLastError()));
    // The commit charge: what Windows counts as private bytes, and what Wine fills for another
    // process (its anonymous resident and swapped pages), where PrivateUsage stays 0.
    f.privateMb = static_cast<double>(memory.PagefileUsage) / kMb;
    f.workingSetMb = static_cast<double>(memory.WorkingSetSize) / kMb;
    if (!GetProcessHandleCount(process_, &f.handles)) Refused("GetProcessHandleCount", static_cast<long>(GetLastError()));
    // Only a count of 0 takes the slower system-wide scan.
    if (f.handles == 0) f.handles = HandlesInSystemTable(pid_);
    // Zero objects is no answer for a program with windows: the system does not count them.
    f.gdiObjects = GetGuiResources(process_, GR_GDIOBJECTS);
    f.userObjects = GetGuiResources(process_, GR_USEROBJECTS);
    f.threads = ThreadsOf(pid_);
    return f;
}

HWND StatusBarOf(HWND main) {
    struct Search {
        HWND found = nullptr;
    } search;
    // EnumChildWindows also visits grandchildren; the callback returns FALSE at the first status
    // bar class name (compared case-insensitively), which ends the search, and found stays nullptr
    // when there is none.
    EnumChildWindows(main, [](HWND child, LPARAM lp) WINAPI -> BOOL {
        wchar_t cls[64] = {};
        GetClassNameW(child, cls, 64);
        if (_wcsicmp(cls, STATUSCLASSNAMEW) != 0) return TRUE;
        reinterpret_cast<Search*>(lp)->found = child;
        return FALSE;
    }, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

double RateOf(const std::wstring& text) {
    // At least one character must come before " fps", so " fps" alone gives -1.
    if (text.size() < 5 || text.compare(text.size() - 4, 4, L" fps") != 0) return -1;
    wchar_t* end = nullptr;
    const double value = wcstod(text.c_str(), &end);
    // The number must reach exactly up to " fps": "12.5 fps" parses to 12.5 with end at index 4 of
    // 8, while "12.5x fps" stops at 'x' and gives -1.
    return end == text.c_str() + text.size() - 4 ? value : -1;
}

}  // namespace bench::soak
