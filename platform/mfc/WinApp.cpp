/*
 * Runs the program's single application object. The CWinApp constructor registers itself globally,
 * and AfxWinMain then fills in the instance, command line, show flag, resource module and name
 * before calling InitInstance and Run's message loop. AfxGetApp, AfxGetMainWnd and AfxMessageBox
 * all read that registered object. The object must exist before AfxWinMain runs, or AfxWinMain
 * returns -1. The file also starts worker threads as CWinThread objects and keeps the module
 * resources are loaded from in an atomic, which any thread may read or set.
 */
#include "WinApp.h"
#include <atomic>
#include <process.h>
#include "MessageBoxFace.h"
#include "MfcString.h"
#include "Wnd.h"

namespace {
CWinApp* g_app = nullptr;
std::atomic<HINSTANCE> g_resource{nullptr};
}  // namespace

CWinThread::~CWinThread() {
    if (m_hThread) CloseHandle(m_hThread);
}

// Thread entry: runs the caller's procedure and returns its code as the thread's exit code,
// deleting the object first when it auto-deletes.
unsigned __stdcall CWinThread::Start(void* self) {
    auto* thread = static_cast<CWinThread*>(self);
    UINT code = thread->m_pfnThreadProc(thread->m_pThreadParams);
    if (thread->m_bAutoDelete) delete thread;
    return code;
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority, UINT stackSize, DWORD createFlags,
                           LPSECURITY_ATTRIBUTES security) {
    if (!proc) return nullptr;
    auto* thread = new CWinThread;
    thread->m_pfnThreadProc = proc;
    thread->m_pThreadParams = param;
    // Started suspended so the object is complete before the worker can delete it.
    unsigned id = 0;
    uintptr_t h = _beginthreadex(security, stackSize, &CWinThread::Start, thread, CREATE_SUSPENDED, &id);
    if (!h) {
        delete thread;
        return nullptr;
    }
    thread->m_hThread = (HANDLE)h;
    thread->m_nThreadID = id;
    ::SetThreadPriority(thread->m_hThread, priority);
    // The thread stays suspended only when the caller asked for CREATE_SUSPENDED.
    if (!(createFlags & CREATE_SUSPENDED)) ::ResumeThread(thread->m_hThread);
    return thread;
}

namespace {

// The string of the program's name in its own resources (MFC's AFX_IDS_APP_TITLE).
constexpr UINT kAppTitleString = 0xE000;
// The application's name when the program gives none: its name string, else its file's name.
wchar_t g_appName[MAX_PATH] = {};

// A name string in the module wins, even over a file name stored earlier. The file name serves
// only when nothing is stored yet, and a path too long for MAX_PATH leaves the name empty.
// Example: "C:\\Tools\\demo.app.exe" gives "demo.app", cut at the last dot of the base name.
void LoadAppName(HINSTANCE module) {
    wchar_t name[MAX_PATH] = {};
    if (module && LoadStringW(module, kAppTitleString, name, MAX_PATH) > 0) {
        lstrcpynW(g_appName, name, MAX_PATH);
        return;
    }
    if (g_appName[0]) return;
    const DWORD n = GetModuleFileNameW(nullptr, name, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    wchar_t* base = wcsrchr(name, L'\\');
    base = base ? base + 1 : name;
    if (wchar_t* dot = wcsrchr(base, L'.')) *dot = 0;
    lstrcpynW(g_appName, base, MAX_PATH);
}

}  // namespace

// Without a name given, the application's name (the caption of the program's message boxes) is its
// name string, read when the entry runs, else the executable's file name without extension: the
// name is never null, so no box stands under the system's default caption.
CWinApp::CWinApp(const wchar_t* appName) : m_pszAppName(appName) {
    g_app = this;
    m_hInstance = GetModuleHandleW(nullptr);
    if (m_pszAppName) return;
    // With a null module only the file name can be found; AfxWinMain loads the name string later,
    // once the instance is known.
    LoadAppName(nullptr);
    m_pszAppName = g_appName;
}

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
    m_pMainWnd = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

int CWinApp::Run() {
    m_bInRun = TRUE;
    MSG msg;
    int code = 0;
    for (;;) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            code = (int)msg.wParam;
            break;
        }
        // A GetMessageW error ends the loop with code still 0.
        if (got == -1) break;
        if (CWnd::WalkPreTranslateTree(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    m_bInRun = FALSE;
    int exitCode = ExitInstance();
    // A nonzero ExitInstance result wins over the WM_QUIT code.
    return exitCode ? exitCode : code;
}

HICON CWinApp::LoadIcon(UINT id) const { return ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id)); }

HCURSOR CWinApp::LoadCursor(UINT id) const { return ::LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id)); }

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

HINSTANCE AfxGetInstanceHandle() { return g_app && g_app->m_hInstance ? g_app->m_hInstance : GetModuleHandleW(nullptr); }

HINSTANCE AfxGetResourceHandle() {
    HINSTANCE h = g_resource.load();
    return h ? h : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE module) { g_resource.store(module); }

int AfxWinMain(HINSTANCE instance, HINSTANCE, LPWSTR cmdLine, int cmdShow) {
    CWinApp* app = AfxGetApp();
    if (!app) return -1;
    app->m_hInstance = instance ? instance : GetModuleHandleW(nullptr);
    app->m_lpCmdLine = cmdLine ? cmdLine : const_cast<wchar_t*>(L"");
    app->m_nCmdShow = cmdShow;
    // A resource module set before the entry is kept; otherwise resources come from the instance.
    if (!g_resource.load()) g_resource.store(app->m_hInstance);
    // Only a name taken from g_appName is reloaded; a name the program passed stays as given.
    if (app->m_pszAppName == g_appName) LoadAppName(app->m_hInstance);
    if (!app->InitInstance()) {
        // A main window created by a failed InitInstance is destroyed before ExitInstance runs.
        if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->DestroyWindow();
        return app->ExitInstance();
    }
    return app->Run();
}

int AfxMessageBox(const wchar_t* text, UINT type, UINT) {
    HWND owner = GetActiveWindow();
    // The box is owned by the active window of this thread, or else the main window, or else by no
    // window.
    if (!owner) owner = AfxGetMainWnd() ? AfxGetMainWnd()->GetSafeHwnd() : nullptr;
    const wchar_t* caption = g_app && g_app->m_pszAppName ? g_app->m_pszAppName : L"";
    return AfxShowMessageBox(owner, text, caption, type);
}

int AfxMessageBox(UINT stringId, UINT type, UINT helpId) {
    CString text;
    // A missing string leaves the text empty, and the box is still shown.
    text.LoadString(stringId);
    return AfxMessageBox(text, type, helpId);
}
