/*
 * Gives the window tests control over another process: making fresh scratch and artefact folders,
 * starting the program with a prepared environment, and finding, driving and capturing its
 * windows. A LaunchedProgram holds the process handle from construction on. Its waits and Close
 * use that handle, and its destructor closes any windows still open and ends a process that
 * lingers. The free functions take a window or a process id, so they work on any process's
 * windows. StatusPaneText borrows memory inside the bar's own process, because the bar writes its
 * text there.
 */
#include "support/WindowHarness.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <vector>

namespace testing_support {

// Each byte of the build-time path becomes one wide character, and forward slashes become
// backslashes, so "C:/b/bin" gives "C:\b\bin".
std::wstring BinDir() {
    std::string s = DRAVION_BIN_DIR;
    std::wstring w(s.begin(), s.end());
    for (auto& c : w) if (c == L'/') c = L'\\';
    return w;
}

std::wstring TestDir() {
    std::string s = DRAVION_TEST_DIR;
    std::wstring w(s.begin(), s.end());
    for (auto& c : w) if (c == L'/') c = L'\\';
    return w;
}

// Deletes depth-first: files first, with attributes reset so read-only ones can go, then
// subfolders recursively, then the folder itself. Failures are ignored, so a missing folder just
// ends in a failed RemoveDirectoryW.
static void RemoveTree(const std::wstring& dir) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring n = fd.cFileName;
            if (n == L"." || n == L"..") continue;
            std::wstring p = dir + L"\\" + n;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(p);
            else { SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL); DeleteFileW(p.c_str()); }
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryW(dir.c_str());
}

// The build's scratch folder, or the one a window test entry was given (tests/support/window_test.sh),
// so that entries running side by side never share a folder.
static std::wstring ScratchRoot() {
    wchar_t given[MAX_PATH] = {};
    // The call returns 0 when the variable is unset, and the needed size (at least MAX_PATH) when
    // the buffer is too small; only a length below MAX_PATH means the whole value was copied.
    const DWORD n = GetEnvironmentVariableW(L"DRAVION_SCRATCH_DIR", given, MAX_PATH);
    if (n > 0 && n < MAX_PATH) return given;
    return BinDir() + L"\\scratch";
}

std::wstring MakeScratchDir(const wchar_t* name) {
    std::wstring root = ScratchRoot();
    // CreateDirectoryW makes only one level, so the root comes first; when it already exists the
    // call fails and is ignored.
    CreateDirectoryW(root.c_str(), nullptr);
    std::wstring dir = root + L"\\" + name;
    // Removing the tree first means a rerun starts empty whatever an earlier run left there.
    RemoveTree(dir);
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

std::wstring MakeBrowserFolder(const wchar_t* name) {
    const std::wstring root = L"C:\\dravion_browse";
    CreateDirectoryW(root.c_str(), nullptr);
    const std::wstring dir = root + L"\\" + name;
    RemoveTree(dir);
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

std::wstring ArtefactDir(const wchar_t* name) {
    wchar_t given[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableW(L"DRAVION_ARTEFACTS_DIR", given, MAX_PATH);
    // A given folder is used as it is, without the `name` subfolder, so every test writing there
    // shares it.
    if (n > 0 && n < MAX_PATH) {
        CreateDirectoryW(given, nullptr);
        return given;
    }
    const std::wstring root = BinDir() + L"\\artefacts";
    CreateDirectoryW(root.c_str(), nullptr);
    const std::wstring dir = root + L"\\" + name;
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

// Builds a Unicode environment block: the current one with `extra` entries replacing same-named ones.
static std::vector<wchar_t> BuildEnvironment(const std::vector<std::wstring>& extra) {
    // The name ends at the first '=' after position 0, so an entry that starts with '=' keeps it:
    // "=C:=C:\x" gives the name "=C:".
    auto nameOf = [](const std::wstring& e) { return e.substr(0, e.find(L'=', 1)); };
    std::vector<std::wstring> entries;
    wchar_t* block = GetEnvironmentStringsW();
    // A child test process runs the tests its command line names, not this process's shard of them.
    const wchar_t* const kNotInherited[] = {L"GTEST_TOTAL_SHARDS", L"GTEST_SHARD_INDEX", L"GTEST_SHARD_STATUS_FILE"};
    // The block is a run of NUL-terminated strings closed by an empty one; p steps past each
    // string and its NUL.
    for (wchar_t* p = block; *p; p += wcslen(p) + 1) {
        std::wstring e = p;
        bool replaced = false;
        // Names compare case-insensitively, as Windows environment names do.
        for (const wchar_t* name : kNotInherited) replaced = replaced || _wcsicmp(nameOf(e).c_str(), name) == 0;
        for (auto& x : extra) if (_wcsicmp(nameOf(x).c_str(), nameOf(e).c_str()) == 0) replaced = true;
        if (!replaced) entries.push_back(e);
    }
    FreeEnvironmentStringsW(block);
    // Extra entries follow the inherited ones in the caller's order; two extras with the same name
    // are both kept.
    for (auto& x : extra) entries.push_back(x);
    // A program that is given no simulation (here or by this process) runs in an empty one: no test reaches the host's
    // devices, and the camera selection at start-up finds nothing.
    bool simulation = false;
    for (auto& x : entries) simulation = simulation || _wcsicmp(nameOf(x).c_str(), L"DRAVION_SIMULATE") == 0;
    // Only names are checked, so an inherited or given DRAVION_SIMULATE with any value prevents
    // the empty one.
    if (!simulation) entries.push_back(L"DRAVION_SIMULATE=");
    std::vector<wchar_t> out;
    // Each entry is followed by its NUL, and one more NUL closes the block;
    // CREATE_UNICODE_ENVIRONMENT below marks the block as wide.
    for (auto& e : entries) { out.insert(out.end(), e.begin(), e.end()); out.push_back(0); }
    out.push_back(0);
    return out;
}

LaunchedProgram::LaunchedProgram(const std::wstring& exe, const std::wstring& args,
                                 const std::vector<std::wstring>& env, const std::wstring& workDir) {
    // The executable is quoted so that a path with spaces stays one argument; args are appended as
    // given.
    std::wstring cmd = L"\"" + exe + L"\"";
    if (!args.empty()) cmd += L" " + args;
    // CreateProcessW may write into its command line, so it gets a writable copy rather than
    // cmd.c_str().
    std::vector<wchar_t> cmdBuf(cmd.begin(), cmd.end());
    cmdBuf.push_back(0);
    std::vector<wchar_t> envBlock = BuildEnvironment(env);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    // Under Wine a new process can fail before its first instruction when its fixed shared pages
    // meet something already mapped ("failed to map the shared user data"): a second start is
    // placed anew. Said in the output, so that a start that fails every time still shows why.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // When both attempts fail, process_ stays null: Started() reports false and the destructor
        // does nothing.
        if (CreateProcessW(exe.c_str(), cmdBuf.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                           envBlock.data(), workDir.empty() ? nullptr : workDir.c_str(), &si, &pi)) {
            // The thread handle is not needed; the process handle is kept for the waits.
            CloseHandle(pi.hThread);
            process_ = pi.hProcess;
            pid_ = pi.dwProcessId;
            return;
        }
        std::fprintf(stderr, "[launch] start %d of the program failed: error %lu\n", attempt,
                     static_cast<unsigned long>(GetLastError()));
        Sleep(500);
    }
}

LaunchedProgram::~LaunchedProgram() {
    if (!process_) return;
    // A zero time-out only tests the state: WAIT_TIMEOUT means the process still runs.
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
        // A test that failed half-way must not leave the program running.
        for (HWND w : TopLevelWindowsOf(pid_)) PostMessageW(w, WM_CLOSE, 0, 0);
        // The program gets five seconds to close after WM_CLOSE before it is ended with exit code
        // 99.
        if (WaitForSingleObject(process_, 5000) == WAIT_TIMEOUT) TerminateProcess(process_, 99);
    }
    CloseHandle(process_);
}

std::vector<HWND> TopLevelWindowsOf(DWORD pid) {
    struct Ctx { DWORD pid; std::vector<HWND> found; } ctx{pid, {}};
    // EnumWindows lists top-level windows only; the context travels through LPARAM, and returning
    // TRUE continues the listing.
    EnumWindows([](HWND h, LPARAM lp) WINAPI -> BOOL {
        auto* c = reinterpret_cast<Ctx*>(lp);
        DWORD owner = 0;
        GetWindowThreadProcessId(h, &owner);
        if (owner == c->pid) c->found.push_back(h);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}

HWND WaitForWindowWithText(DWORD pid, const std::wstring& text, DWORD timeoutMs) {
    // The wait counts 50 ms steps, not clock time, so on a busy machine it can last longer than
    // timeoutMs. The first check comes at once, and a timeoutMs of 0 checks nothing.
    for (DWORD waited = 0; waited < timeoutMs; waited += 50, Sleep(50)) {
        for (HWND top : TopLevelWindowsOf(pid)) {
            if (!IsWindowVisible(top)) continue;
            struct Ctx { const std::wstring* text; bool found; } ctx{&text, false};
            EnumChildWindows(top, [](HWND child, LPARAM lp) WINAPI -> BOOL {
                auto* c = reinterpret_cast<Ctx*>(lp);
                if (WindowText(child) == *c->text) c->found = true;
                // Returning FALSE stops the listing at the first match.
                return c->found ? FALSE : TRUE;
            }, reinterpret_cast<LPARAM>(&ctx));
            if (ctx.found) return top;
        }
    }
    return nullptr;
}

std::vector<HWND> Descendants(HWND parent) {
    std::vector<HWND> found;
    EnumChildWindows(parent, [](HWND child, LPARAM lp) WINAPI -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(child);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&found));
    return found;
}

void PlaceAside(HWND main) {
    RECT r;
    if (!GetWindowRect(main, &r)) return;
    // Screen size minus window size, not below 0: a 1200-wide window on a 1024-wide screen goes to
    // x = 0.
    const int x = std::max(0, GetSystemMetrics(SM_CXSCREEN) - static_cast<int>(r.right - r.left));
    const int y = std::max(0, GetSystemMetrics(SM_CYSCREEN) - static_cast<int>(r.bottom - r.top));
    SetWindowPos(main, HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    Sleep(300);  // the move repaints the window
}

std::wstring WindowText(HWND hwnd) {
    wchar_t buf[1024] = {};
    // Longer titles are cut to 1023 characters plus the NUL.
    GetWindowTextW(hwnd, buf, 1024);
    return buf;
}

namespace {

// Remote memory for a message's result buffer, freed with the scope.
class RemoteBuffer {
public:
    // at_ is null when VirtualAllocEx fails; callers check At() before using it.
    RemoteBuffer(HANDLE process, size_t bytes)
        : process_(process), at_(VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT, PAGE_READWRITE)) {}
    ~RemoteBuffer() {
        if (at_) VirtualFreeEx(process_, at_, 0, MEM_RELEASE);
    }
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;
    void* At() const { return at_; }

private:
    HANDLE process_;
    void* at_;
};

struct HandleCloser {
    void operator()(HANDLE h) const { CloseHandle(h); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

}  // namespace

HWND StatusBarOf(HWND main) {
    for (HWND h : Descendants(main)) {
        wchar_t cls[64] = {};
        GetClassNameW(h, cls, 64);
        if (_wcsicmp(cls, STATUSCLASSNAMEW) == 0) return h;
    }
    return nullptr;
}

std::wstring StatusPaneText(HWND bar, int pane) {
    DWORD pid = 0;
    GetWindowThreadProcessId(bar, &pid);
    // The handle is closed on every return path. `remote` is declared after it and so is destroyed
    // first, freeing its memory while the handle is still open.
    UniqueHandle process(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid));
    if (!process) return L"";
    constexpr size_t kChars = 1024;  // a help text in pane 0 may run long
    RemoteBuffer remote(process.get(), kChars * sizeof(wchar_t));
    if (!remote.At()) return L"";
    DWORD_PTR length = 0, ignored = 0;
    // SB_GETTEXTLENGTHW puts the length in the low word. A length that would not fit the buffer
    // gives an empty result. SMTO_ABORTIFHUNG with 3 s keeps a hung program from stalling the
    // test.
    if (!SendMessageTimeoutW(bar, SB_GETTEXTLENGTHW, pane, 0, SMTO_ABORTIFHUNG, 3000, &length) ||
        LOWORD(length) >= kChars)
        return L"";
    std::vector<wchar_t> local(kChars, 0);
    if (!SendMessageTimeoutW(bar, SB_GETTEXTW, pane, reinterpret_cast<LPARAM>(remote.At()), SMTO_ABORTIFHUNG, 3000,
                             &ignored) ||
        !ReadProcessMemory(process.get(), remote.At(), local.data(), (kChars - 1) * sizeof(wchar_t), nullptr))
        return L"";
    // Takes the shorter of the reported length and the text actually read.
    return std::wstring(local.data(), std::min<size_t>(LOWORD(length), wcslen(local.data())));
}

HWND LaunchedProgram::WaitForWindow(const std::wstring& titlePrefix, DWORD timeoutMs) {
    // The unsigned subtraction stays correct when GetTickCount wraps.
    DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
        for (HWND h : TopLevelWindowsOf(pid_)) {
            if (IsWindowVisible(h) && WindowText(h).rfind(titlePrefix, 0) == 0) return h;
        }
        // The 100 ms wait on the process is also the poll interval, and a process that has ended
        // gives null at once.
        if (WaitForSingleObject(process_, 100) == WAIT_OBJECT_0) return nullptr;
    }
    return nullptr;
}

DWORD LaunchedProgram::WaitForExit(DWORD timeoutMs) {
    // A program that never started reports the same as a time-out.
    if (!process_) return STILL_ACTIVE;
    if (WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return STILL_ACTIVE;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return code;
}

DWORD LaunchedProgram::Close(HWND hwnd, DWORD timeoutMs) {
    // Posting returns at once, so WaitForExit alone bounds how long this takes.
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    return WaitForExit(timeoutMs);
}

bool SendAndWait(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, DWORD timeoutMs) {
    DWORD_PTR result = 0;
    // False on time-out or when the message could not be sent; the result value is not used.
    return SendMessageTimeoutW(hwnd, msg, wp, lp, SMTO_NORMAL, timeoutMs, &result) != 0;
}

bool SendMouseAt(HWND hwnd, UINT msg, WPARAM keys, POINT client, DWORD timeoutMs) {
    POINT screen = client;
    // The cursor goes to the screen point first; MAKELPARAM packs the client coordinates as 16-bit
    // values.
    if (!ClientToScreen(hwnd, &screen) || !SetCursorPos(screen.x, screen.y)) return false;
    return SendAndWait(hwnd, msg, keys, MAKELPARAM(client.x, client.y), timeoutMs);
}

bool CaptureWindow(HWND hwnd, std::vector<unsigned char>& bgr, int& width, int& height) {
    RECT rc;
    if (!GetWindowRect(hwnd, &rc)) return false;
    width = rc.right - rc.left;
    height = rc.bottom - rc.top;
    if (width <= 0 || height <= 0) return false;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so row 0 is the window's top.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = dib != nullptr;
    if (ok) {
        HGDIOBJ old = SelectObject(mem, dib);
        // Copies from the screen at the window's position, so whatever lies over the window is
        // captured too.
        ok = BitBlt(mem, 0, 0, width, height, screen, rc.left, rc.top, SRCCOPY) != 0;
        // Pending drawing is finished before the bits are read.
        GdiFlush();
        // DIB rows are padded to 4 bytes: width 10 gives 30 bytes and a stride of 32.
        int stride = (width * 3 + 3) & ~3;
        bgr.assign(static_cast<size_t>(width) * 3 * height, 0);
        for (int y = 0; y < height; ++y)
            memcpy(&bgr[static_cast<size_t>(y) * width * 3], static_cast<unsigned char*>(bits) + y * stride, width * 3);
        SelectObject(mem, old);
        DeleteObject(dib);
    }
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return ok;
}

bool SaveScreenshot(HWND hwnd, const std::wstring& bmpPath) {
    std::vector<unsigned char> bgr;
    int w = 0, h = 0;
    if (!CaptureWindow(hwnd, bgr, w, h)) return false;
    int stride = (w * 3 + 3) & ~3;
    BITMAPFILEHEADER fh{};
    BITMAPINFOHEADER ih{};
    ih.biSize = sizeof(ih);
    ih.biWidth = w;
    // A positive height makes the file bottom-up, so rows are written from the last one to the
    // first.
    ih.biHeight = h;
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    ih.biSizeImage = stride * h;
    // 0x4D42 is the "BM" signature in little-endian order.
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof(fh) + sizeof(ih);
    fh.bfSize = fh.bfOffBits + ih.biSizeImage;
    HANDLE f = CreateFileW(bmpPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD n = 0;
    bool ok = WriteFile(f, &fh, sizeof(fh), &n, nullptr) && WriteFile(f, &ih, sizeof(ih), &n, nullptr);
    // The row buffer starts zeroed, so the padding bytes after each row's pixels are written as
    // zeros.
    std::vector<unsigned char> row(stride, 0);
    for (int y = h - 1; ok && y >= 0; --y) {
        memcpy(row.data(), &bgr[static_cast<size_t>(y) * w * 3], w * 3);
        ok = WriteFile(f, row.data(), stride, &n, nullptr) != 0;
    }
    CloseHandle(f);
    return ok;
}

}  // namespace testing_support
