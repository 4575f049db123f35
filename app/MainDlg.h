// CMainDlg: the program's main window (dialog 101). It holds the one or two image windows, the
// control panel, the thumbnail pane and a 12-pane status bar; lays them out (one or two cameras,
// side by side or stacked, a draggable splitter, full screen on one monitor); starts the live
// capture behind the modal loading dialog; keeps the window placement in section "Window" of the
// settings file; routes the program's private messages (app/AppMessages.h); and hooks the status
// bar (help texts, pane clicks) and every child window (function keys).
//
// Files: MainDlg.cpp (construction, start-up, capture start, timers, painting, system menu),
// MainDlgLayout.cpp (arithmetic), MainDlgMessages.cpp (private messages), MainDlgKeys.cpp (the two
// hooks, zoom steps), MainDlgPlacement.cpp (full screen, window placement, splitter drag).
#pragma once
#include <windows.h>

#include <memory>

#include "mfc/Mfc.h"
#include "app/MainDlgLayout.h"
#include "app/MainDlgParts.h"

class CLoadingDlg;
class CMeasureApp;

// Status bar panes.
enum StatusPane : int {
    kPaneDescription = 0,
    kPaneCalibration = 1,
    kPaneMenu = 2,
    kPaneThumbnail = 3,
    kPaneCamera = 4,
    kPaneAutoIris = 5,
    kPaneDisplayRate = 6,
    kPaneCameraRate = 7,
    kPaneCursorX = 8,
    kPaneCursorY = 9,
    kPaneZoom = 10,
    kPaneFullScreen = 11,
    kStatusPaneCount = 12,
};

// Timers of the main dialog (both run the same handler).
constexpr UINT_PTR kMainTimerPeek = 100;
constexpr UINT_PTR kMainTimerSecond = 1010;
// The about command appended to the system menu.
constexpr UINT kAboutCommand = 16;
constexpr int kMaxHookedChildren = 80;
constexpr int kHelpTextLength = 64;
// Link options of the two-camera mode the main dialog uses (indexes into m_TwoCamMode: Run,
// Camera, Scale, Save, CamSet, Filter, Binary, AI, Measure).
constexpr int kTwoCamCamera = 1;
constexpr int kTwoCamScale = 2;
constexpr int kTwoCamSave = 3;

class CMainDlg : public CDialog {
public:
    explicit CMainDlg(CWnd* parent = nullptr);
    ~CMainDlg() override;

    // Tests give their own windows before the dialog is created (not owned); without them the
    // dialog makes its own.
    void SetParts(dv::app::IImageWindow* image0, dv::app::IImageWindow* image1, dv::app::IControlPanel* panel,
                  dv::app::IThumbnailPane* thumbnail);
    dv::app::IImageWindow* ImageWindow(int camera) const { return m_pImage[camera == 1 ? 1 : 0]; }
    dv::app::IImageWindow* CurrentImageWindow() const;
    dv::app::IControlPanel* Panel() const { return m_pPanel; }
    dv::app::IThumbnailPane* Thumbnail() const { return m_pThumbnail; }

    // --- Layout ---
    void RecalcLayout();
    // The layout input from the current client size and settings.
    dv::app::MainLayoutInput LayoutInput() const;
    LRESULT OnSplitterMove(WPARAM = 0, LPARAM = 0);
    void ToggleFullScreen();
    void RelaunchCameras();
    // Zoom step of the current camera (status pane 10): up on a left click, down on a right one.
    void StepZoom(bool up);

    // --- Private messages: tables route WM_APP+0x01..0x24 and 0x2A..0x2C (app/MainDlgMessages.cpp) ---
    // The handler's result, or 0 for a message outside the range.
    LRESULT RouteAppMessage(UINT msg, WPARAM wp, LPARAM lp);
    // The camera indexes of a message's set: linked by option `linkOption` (index into
    // m_TwoCamMode: both in two-camera mode with the option on, else the current one) or both
    // (0, and 1 in two-camera mode). Returns the count (1 or 2).
    int LinkedCameras(int linkOption, int out[2]) const;
    int BothCameras(int out[2]) const;

    void RepaintPanel(BOOL erase);
    void RepaintThumbnail(BOOL erase);

    // --- Status bar ---
    void SetPaneText(int pane, const wchar_t* text);
    // Pane 0 shows `help`, the hover help of the window under the cursor; null or "": none is due
    // there, and the pane shows the standing text.
    void ShowHoverHelp(const wchar_t* help);
    // The cursor left the window whose hover help was `help`: the standing text comes back, unless
    // another window's help has taken its place meanwhile.
    void EndHoverHelp(const wchar_t* help);
    // The text pane 0 shows whenever no hover help is due (the wait for a camera); null or "": none.
    void SetStandingDescription(const wchar_t* text);
    CString PaneText(int pane) const;
    void SetZoomPaneText();

    // --- Hooks ---
    static LRESULT CALLBACK StatusBarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    static LRESULT CALLBACK ChildKeyProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    // The key handling of ChildKeyProc for a key that reached `target` (the focused window).
    void HandleKey(HWND target, UINT vk, LPARAM lp);
    // A WM_PAINT of a hooked child, counted by the part it belongs to (MainDlgPaintCounts.h).
    void CountPaint(HWND child) const;

    // --- Window placement (section "Window") ---
    // The rectangle and maximised flag the section gives, each key defaulting to `current` (the
    // right edge to one more than the current).
    static void ReadWindowSection(const wchar_t* iniPath, const RECT& current, RECT& rect, int& maximized);
    // What the section's keys default to: where the window is before it is read.
    static RECT DefaultWindowRect(const RECT& current);
    // A stored rectangle is used only when the user can reach it: it has a size, its title bar lies
    // on a monitor's work area (enough of it to grab) and it is not larger than that work area.
    static bool UsableWindowRect(const RECT& rect);
    // False when the file could not be written whole: it keeps the placement it had. The settings
    // file the start could not read (CMeasureApp::m_bIniNotRead) is left as it is.
    static bool WriteWindowSection(const wchar_t* iniPath, const RECT& rect, int maximized);
    // The section is read on the first show in the process only; tests clear it to start anew.
    static int s_bPlacementRead;

    // Capture start: event, loading dialog, worker thread, modal loading dialog, wait.
    void StartCaptureThread();
    static UINT CameraStartThreadProc(LPVOID param);

    // --- Members ---
    CStatusBar m_statusBar;
    HWND m_hChildWnd[kMaxHookedChildren] = {};
    WNDPROC m_pfnChildProc[kMaxHookedChildren] = {};
    int m_nChildWnd = 0;
    HWND m_hStatusWnd = nullptr;
    // Pane 0: the standing text (the camera wait), and the hover help that shows in its place while
    // the cursor is over a window or status pane that has one ("" when none is due).
    CString m_szStandingDescription;
    CString m_szHoverHelp;
    CString m_szStatusPaneHelp;  // the status bar's own hover help, ended when the cursor leaves the bar
    WNDPROC m_pfnStatusProc = nullptr;
    int m_bWindowed = 1;
    DWORD m_dwSavedStyle = 0;
    RECT m_rcSavedWindow = {};
    RECT m_rcSavedNormal = {};
    int m_bStatusPeek = 0;
    int m_nFullScreenMonitor = 0;
    int m_nRestoreMenu = 0;
    int m_nRestoreThumbnail = 0;
    CLoadingDlg* m_pLoadingDlg = nullptr;
    HANDLE m_hStartDoneEvent = nullptr;
    HICON m_hIcon = nullptr;

    // Hooks filled by the measurement dialogs when they exist: each destroys and deletes its
    // dialog and clears the application's pointer; the calibration page learns the frame size.
    static void (*s_pfnCloseMeasureSet)(CMeasureApp&);
    static void (*s_pfnCloseCalibSet)(CMeasureApp&);
    static void (*s_pfnCloseTargetSet)(CMeasureApp&);
    static void (*s_pfnCloseCounterSet)(CMeasureApp&);
    static void (*s_pfnCalibImageSize)(CMeasureApp&, int width, int height);

protected:
    BOOL OnInitDialog() override;
    void OnClose() override;
    void OnDestroy() override;
    void OnShowWindow(BOOL show, UINT status) override;
    void OnTimer(UINT_PTR id) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    HCURSOR OnQueryDragIcon() override;
    void OnSysCommand(UINT id, LPARAM lp) override;
    void OnLButtonDown(UINT flags, CPoint pt) override;
    void OnMouseMove(UINT flags, CPoint pt) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    BOOL OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;

private:
    void CreateStatusBar();
    // Widens a pane (never narrows it) so that `text` shows whole at the bar's font.
    void FitPaneToText(int pane, const wchar_t* text);
    void InitPaneTexts();
    void CreateParts();
    void HookChildren();
    void UnhookAll();
    void MakeFirstPrimaryView();
    void StartTimers();
    void EnableAutoReconnect();
    void PeekTick();
    void CloseModelessDialogs();
    void SaveWindowPlacement();
    // The pane under a point of the status bar's client area, -1 for none.
    int PaneAt(POINT pt) const;
    void OnStatusMouseMove(POINT pt);
    void OnStatusMouseLeave();
    void OnStatusClick(POINT pt, bool right);
    bool InSplitterRect(POINT pt) const;
    void SetSplitterCursor() const;
    void Place(HWND wnd, const dv::app::Placement& p);

    dv::app::IImageWindow* m_pImage[2] = {};
    dv::app::IControlPanel* m_pPanel = nullptr;
    dv::app::IThumbnailPane* m_pThumbnail = nullptr;
    std::unique_ptr<dv::app::IImageWindow> m_ownImage[2];
    std::unique_ptr<dv::app::IControlPanel> m_ownPanel;
    std::unique_ptr<dv::app::IThumbnailPane> m_ownThumbnail;
    bool m_bPartsGiven = false;
    bool m_bCreated[2] = {};  // image window i has a window
};

// The one main dialog, for the hook procedures and the capture start thread.
extern CMainDlg* g_pMainDlg;
