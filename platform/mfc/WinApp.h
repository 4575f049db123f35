// The application object, worker threads and the current resource module.
#pragma once
#include <windows.h>

class CWnd;

// Procedure of a worker thread started with AfxBeginThread.
typedef UINT (*AFX_THREADPROC)(LPVOID);

class CWinThread {
public:
    CWinThread() = default;
    virtual ~CWinThread();
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    operator HANDLE() const { return m_hThread; }
    DWORD ResumeThread() { return ::ResumeThread(m_hThread); }
    DWORD SuspendThread() { return ::SuspendThread(m_hThread); }
    BOOL SetThreadPriority(int priority) { return ::SetThreadPriority(m_hThread, priority); }
    int GetThreadPriority() { return ::GetThreadPriority(m_hThread); }

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    // The object deletes itself (and closes the handle) when the worker returns.
    BOOL m_bAutoDelete = TRUE;
    // The thread's main window; for the application object, the program's main window.
    CWnd* m_pMainWnd = nullptr;

private:
    friend CWinThread* AfxBeginThread(AFX_THREADPROC, LPVOID, int, UINT, DWORD, LPSECURITY_ATTRIBUTES);
    static unsigned __stdcall Start(void* self);
    AFX_THREADPROC m_pfnThreadProc = nullptr;
    LPVOID m_pThreadParams = nullptr;
};

// The program has one application object, a global constructed before the entry runs.
class CWinApp : public CWinThread {
public:
    explicit CWinApp(const wchar_t* appName = nullptr);
    ~CWinApp() override;

    // The program's work. Returning FALSE ends the program (after ExitInstance).
    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // Message loop of the main thread, run when InitInstance returned TRUE; ends on WM_QUIT.
    virtual int Run();

    // Resources from the current resource module.
    HICON LoadIcon(UINT id) const;
    HCURSOR LoadCursor(UINT id) const;
    HCURSOR LoadStandardCursor(const wchar_t* id) const { return ::LoadCursorW(nullptr, id); }
    HICON LoadStandardIcon(const wchar_t* id) const { return ::LoadIconW(nullptr, id); }

    const wchar_t* m_pszAppName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    // The command line without the program name, as the entry received it.
    wchar_t* m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    // TRUE while Run pumps messages: the main window's destruction then ends the loop.
    BOOL m_bInRun = FALSE;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
// The module every dialog, string, icon, cursor, bitmap and menu load reads from: the executable
// until AfxSetResourceHandle switches it (e.g. to a language library).
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);
// The controls of dialog templates are plain Win32 controls here: nothing to enable.
inline void AfxEnableControlContainer() {}

// Starts a worker thread running proc(param). Returns its thread object (deleted by itself when
// the worker returns, unless m_bAutoDelete is cleared first), or NULL when it cannot start.
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD createFlags = 0, LPSECURITY_ATTRIBUTES security = nullptr);

// The program entry's work: called by wWinMain with its arguments. Runs the application object's
// InitInstance (and Run when it returns TRUE); returns the process exit code.
int AfxWinMain(HINSTANCE instance, HINSTANCE prevInstance, LPWSTR cmdLine, int cmdShow);

// Message boxes owned by the active window, captioned with the application name.
int AfxMessageBox(const wchar_t* text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT stringId, UINT type = MB_OK, UINT helpId = (UINT)-1);
