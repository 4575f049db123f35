// Window-test harness: starts a program of this build, finds its windows, posts messages,
// reads texts, takes screenshots and closes it again.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

namespace testing_support {

// Folder of the build (Dravion.exe, ResourceEng.dll), as a Windows path.
std::wstring BinDir();
// Folder of the test sources (fixtures), as a Windows path.
std::wstring TestDir();
// A fresh, empty scratch folder for one test.
std::wstring MakeScratchDir(const wchar_t* name);
// A fresh, empty folder for the system's folder browser, on drive C: of the test's Wine prefix
// (each window test entry has a prefix of its own). Under Wine the browser finds a folder by
// walking its tree and compares each folder on the path with its time stamps, so a folder another
// process changes meanwhile (a parent of the scratch folders, as entries side by side start and
// end) leaves the browser on the drive: folders the browser must find lie where only this test
// writes.
std::wstring MakeBrowserFolder(const wchar_t* name);
// The folder kept for a look or for an independent reader, made when missing: `artefacts\<name>`
// of the build, or DRAVION_ARTEFACTS_DIR when a script that reads the files gives one of its own
// (so that a test entry running the same test meanwhile never writes over what the script reads).
std::wstring ArtefactDir(const wchar_t* name);

class LaunchedProgram {
public:
    // `env` entries "NAME=value" are added to (or replace in) this process's environment; without
    // a DRAVION_SIMULATE entry the program gets an empty one (no device at all).
    LaunchedProgram(const std::wstring& exe, const std::wstring& args = L"",
                    const std::vector<std::wstring>& env = {}, const std::wstring& workDir = L"");
    ~LaunchedProgram();
    LaunchedProgram(const LaunchedProgram&) = delete;
    LaunchedProgram& operator=(const LaunchedProgram&) = delete;

    bool Started() const { return process_ != nullptr; }
    DWORD ProcessId() const { return pid_; }
    // Waits for a visible top-level window of the process whose title starts with `titlePrefix`
    // (the bound is for a busy machine: a program start there can take tens of seconds).
    HWND WaitForWindow(const std::wstring& titlePrefix, DWORD timeoutMs = 60000);
    // Waits for the process to end; returns its exit code, or STILL_ACTIVE on time-out.
    DWORD WaitForExit(DWORD timeoutMs = 20000);
    // Posts WM_CLOSE to `hwnd` and waits for the process to end.
    DWORD Close(HWND hwnd, DWORD timeoutMs = 20000);

private:
    HANDLE process_ = nullptr;
    DWORD pid_ = 0;
};

// Sends `msg` to a window of another process; true once it was handled (within `timeoutMs`).
bool SendAndWait(HWND hwnd, UINT msg, WPARAM wp = 0, LPARAM lp = 0, DWORD timeoutMs = 30000);

// A mouse message at `client` (the window's client coordinates) with the cursor put there first,
// as a user's hand gives it: the program finds the cursor over the window it clicks, so it tracks
// no leave that a user's click would not give. True once the message was handled.
bool SendMouseAt(HWND hwnd, UINT msg, WPARAM keys, POINT client, DWORD timeoutMs = 30000);

// How long a program saw between two messages it was sent, on this process's clock: the program
// handled the first between `firstSent` and `firstDone` and the second between `secondSent` and
// `secondDone`, so its span lies between Shortest() and Longest() whatever the machine's speed.
struct HandledSpan {
    DWORD firstSent = 0, firstDone = 0, secondSent = 0, secondDone = 0;
    double ShortestSeconds() const { return (secondSent - firstDone) / 1000.0; }
    double LongestSeconds() const { return (secondDone - firstSent) / 1000.0; }
};

std::vector<HWND> TopLevelWindowsOf(DWORD pid);
// A visible top-level window of the process with a child whose text is `text` (a message box by its
// message), waited for up to `timeoutMs`; null when none came.
HWND WaitForWindowWithText(DWORD pid, const std::wstring& text, DWORD timeoutMs);
// Every child window below `parent`, at any depth.
std::vector<HWND> Descendants(HWND parent);
// Window tests of other executables run at the same time and put their windows at the screen's
// top left: a program's main window goes to the bottom right, above the others, so that screen
// captures see its own pictures.
void PlaceAside(HWND main);
std::wstring WindowText(HWND hwnd);
// The status bar among a window's descendants (any process), null when it has none.
HWND StatusBarOf(HWND main);
// A pane's text of a status bar of another process (SB_GETTEXTW writes into a buffer in the bar's
// own process); empty when the bar does not answer.
std::wstring StatusPaneText(HWND bar, int pane);
// Captures the window's screen area into a 24-bit BMP file; false when it could not.
bool SaveScreenshot(HWND hwnd, const std::wstring& bmpPath);
// Captures the window's screen area as 24-bit BGR rows (top-down); width and height returned.
bool CaptureWindow(HWND hwnd, std::vector<unsigned char>& bgr, int& width, int& height);

}  // namespace testing_support
