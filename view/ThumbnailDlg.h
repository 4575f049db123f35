// CThumbnailDlg: the thumbnail strip of the main window (child dialog 104). One row of thumbnails
// of the pictures in the current picture folder, a vertical scroll bar over the rows, four skinned
// buttons on the left edge (folder, slide show, delete, rebuild) and a builder thread that makes
// the thumbnails and watches the folder.
//
// Threads: the window's thread and the builder. The builder works only in state 2 and marks each
// turn with the busy flag; the window's thread changes the file list only after PauseBuilder,
// which sets state 1 first and then waits for the busy flag to clear (the builder sets the flag
// first and then checks the state, so one of the two always sees the other). The builder draws
// nothing and sends nothing: it invalidates the pane and posts WM_APP_THUMBNAIL_RELAYOUT to it.
// The row it repaints for comes from m_nRowFirst and m_nColumns, which the window's thread
// publishes. Entries of the list are read and marked under the list's own lock.
//
// Files: ThumbnailDlg.cpp (window, buttons, mouse, folder operations), ThumbnailBuilder.cpp (the
// thread), ThumbnailPaint.cpp (drawing).
#pragma once
#include <windows.h>

#include <atomic>

#include "mfc/Mfc.h"
#include "image/DibImage.h"
#include "view/ImageWindowApp.h"

// Set by the builder thread when it ends (manual reset); made by the pane that starts it.
extern HANDLE g_hThumbBuilderDone;

// m_bMarked of a file that the slide show's click action marked: a mark like 1 that the show's
// steps keep, while their selection moves the plain mark from file to file.
constexpr int kMarkedByShow = 2;
// m_bMarked of the file the slide show's steps select (the file shown): framed in the pane like a
// mark, but not one the fusion takes: the user never chose it.
constexpr int kSelectedByShow = 3;
// Whether m_bMarked is a mark the fusion takes (the pane's and the show's click action's).
constexpr bool IsFusionMark(int marked) { return marked != 0 && marked != kSelectedByShow; }
// The entries of `list` with a mark the fusion takes, counted under the list's lock.
int CountFusionMarks(CImageFileList& list);

class CThumbnailDlg : public CDialog {
public:
    explicit CThumbnailDlg(CWnd* parent = nullptr);
    ~CThumbnailDlg() override;

    // Creates the pane as a child of `parent` and shows it; false on failure.
    bool CreateChild(CWnd* parent);

    struct Button {
        int id;
        HWND hwnd;
        WNDPROC previous;
    };
    static constexpr int kButtons = 4;

    CDibImage m_skin;
    Button m_buttons[kButtons] = {};
    RECT m_rcClient = {};
    std::atomic<int> m_nBuilderState{0};  // 0 stop, 1 pause, 2 run
    std::atomic<int> m_bBuilderBusy{0};   // 1 while the builder is inside one turn
    // The row shown, published for the builder: first entry and columns.
    std::atomic<int> m_nRowFirst{0};
    std::atomic<int> m_nColumns{0};

    // The three messages the main window forwards.
    void UpdateScrollRange();
    void RefreshThumbnails();
    // Selects entry `index` alone for the slide show, whose steps send it (kSelectedByShow, unless
    // it is marked), and scrolls to its row. While the show runs the marks of its click action
    // (kMarkedByShow) stay besides.
    void SelectItem(int index);

    // The buttons' work (the main window also calls OnDelete for the Delete key).
    void OnDir();
    void OnRebuild();
    void OnSlideShow();
    void OnDelete();

    // Waits in 1 ms steps while the builder is inside a turn.
    void WaitBuilderIdle();
    // State 1, then waits until the builder is out of its turn; a stopped builder stays stopped.
    void PauseBuilder();
    void ResumeBuilder();

    // The pictures of the current folder read into the list (with the folder's cache).
    void LoadFolder();
    void LoadVisibleThumbnails();
    // Columns of the row for the current client width (0 when none fits).
    int Columns();
    int Row() const { return m_nRow; }
    // Entry index under a client point of the row, -1 when none.
    int HitTest(POINT pt);
    // A left click on the pane with the given MK_ flags; `index` the entry hit, -1 for none.
    void ClickEntry(int index, UINT flags);
    int CountMarked();

    // The builder: the whole thread, and one turn of state 2 (tests run turns themselves).
    static UINT ThumbnailBuilderProc(LPVOID pane);
    void BuilderLoop();
    void BuilderTurn();

    // The application accessor (nullptr: the application's own). The caller keeps it alive.
    void SetApp(dv::view::ImageWindowApp* app) { m_pApp = app; }
    dv::view::ImageWindowApp& App() const { return m_pApp ? *m_pApp : dv::view::DefaultImageWindowApp(); }
    // Without the builder thread (tests run its turns): set before the window is created.
    bool m_bStartBuilder = true;
    DWORD m_dwBuilderExitWaitMs = 10000;  // bound of the destroy's wait for the builder

protected:
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, CPoint pt) override;
    void OnLButtonDblClk(UINT flags, CPoint pt) override;
    void OnMouseMove(UINT flags, CPoint pt) override;
    void OnMouseLeave() override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint pt) override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
    void OnDrawItem(int id, LPDRAWITEMSTRUCT dis) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    static LRESULT CALLBACK ThumbnailButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    void PlaceButtons();
    void DrawButtonCaption(const DRAWITEMSTRUCT* dis, bool pressed);
    void UnsubclassButtons();
    void DrawThumbnails(HDC dc);
    void ShowHoverHelp(POINT pt);
    // The cursor left the pane or one of its buttons: the pane's help in pane 0 is no longer due,
    // unless the cursor is still over the pane.
    void EndHoverHelp();
    void SetStatusText(UINT textId);
    // Sends to the main window (the pane's parent).
    LRESULT SendToMain(UINT msg, WPARAM wp, LPARAM lp);
    void ScrollToRow(int row);
    void PublishRow();
    void ClearMarks();
    // Each marked entry's file deleted (the builder paused around it); returns the number deleted.
    int DeleteMarkedFiles();
    void EmptyList();
    int ScaleX(int v) { return MulDiv(v, App().DpiX(), 96); }
    int ScaleY(int v) { return MulDiv(v, App().DpiY(), 96); }

    dv::view::ImageWindowApp* m_pApp = nullptr;
    int m_nRow = 0;  // the row shown (the vertical scroll position)
    HFONT m_hFont = nullptr;
    HFONT m_hButtonFont = nullptr;  // the buttons' captions: the pane's (the language's) face, skin size
    bool m_bBuilderAbandoned = false;  // the destroy's wait ran out: the destructor waits on
    wchar_t m_szStatus[256] = {};      // the status text sent last (the main window copies it)
};

// The pane, set by its constructor; the buttons' subclass procedure finds the pane through it.
extern CThumbnailDlg* g_pThumbnailDlg;
