// CImageDlg: the image window of one camera (child dialog 102, picture area control 1000). It owns
// the live pipeline of its camera: three rings of frame slots, the counters that hand frames from
// the capture thread to the processing workers and on to the display thread, a run state per
// thread, the ring and drawing locks, the view geometry and the DirectShow buffer callback.
//
// Threads: one capture thread, up to six workers (up to 20 entry procedures exist) and one
// display thread. They poll and never signal each other. Each thread works while its run state
// is 2 (1 pause, 0 end) and sets its own manual-reset exit event as the last thing it does; a
// stop sets every state to 0 and waits for the events. Nobody kills a thread. Everything the
// threads share with the window's thread is atomic. The threads never send to a window (the stop
// waits for them on the window's thread): they post, or the window reads values on its timer.
//
// Files: ImageDlg.cpp (object, rings, callback face), ImageDlgGeometry.cpp (zoom, visible rect,
// client-to-image, scroll bars, navigator view), ImageDlgCapture.cpp (start and stop),
// ImageDlgThreads.cpp (thread entries and loops), ImageDlgStartupRegisters.cpp (sensor start-up
// sequences). Application settings are reached through App() (view/ImageWindowApp.h).
#pragma once
#include <windows.h>
#include <strmif.h>  // not dshow.h: its windowsx.h macros clash with CDibImage::SelectPen
#include <qedit.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mfc/Mfc.h"
#include "image/DibImage.h"
#include "view/ImageCamera.h"
#include "view/FrameOverlay.h"
#include "view/ImageWindowApp.h"
#include "view/PipelineSignal.h"
#include "view/RecordingHandOff.h"

class BandTeam;
class CCameraUnit;
class CSlideShowCtrl;
class IFusionEngine;
struct FlipParams;
namespace dv::view {
class IProfileWindows;
class StagedStill;
}

// Work memory of a thread that processes frames (adjustment tables, work pictures), so frames
// allocate nothing. Each pipeline loop owns one for its life and lends it to its thread; the
// DirectShow callback lends the window's own for each frame.
class FrameWorkMemory {
public:
    FrameWorkMemory();
    ~FrameWorkMemory();
    FrameWorkMemory(const FrameWorkMemory&) = delete;
    FrameWorkMemory& operator=(const FrameWorkMemory&) = delete;

    // The memory lent to the calling thread for the life of the scope.
    class Lend {
    public:
        explicit Lend(FrameWorkMemory& memory);
        ~Lend();
        Lend(const Lend&) = delete;
        Lend& operator=(const Lend&) = delete;

    private:
        void* m_previous;
    };

    struct Memory;

private:
    std::unique_ptr<Memory> m_memory;
};

// Sizes of the pipeline tables.
constexpr int kRingSlots = 18;         // slots of each ring
constexpr int kRunStates = 8;          // [0] capture, [1] display, [2 + k] worker k
constexpr int kMaxWorkerProcs = 20;    // worker entry procedures
constexpr int kExitEventSlots = 30;    // per camera index: [0] capture, [1] display, [2 + k] worker k
constexpr int kCameraIndices = 2;
constexpr int kWorkersDefault = 6;
constexpr int kWorkersLargePicture = 1;
constexpr long long kLargePicturePixels = 10000000;  // above this: one worker, its frame in bands
constexpr int kMaxBandRunners = 16;  // threads that process one large frame together

// Run states.
constexpr int kRunEnd = 0;
constexpr int kRunPause = 1;
constexpr int kRunGo = 2;
constexpr int kRunStateCapture = 0;
constexpr int kRunStateDisplay = 1;
constexpr int kRunStateWorker0 = 2;

// Timers of the window.
constexpr UINT_PTR kTimerHeartbeat = 1124;
constexpr UINT kHeartbeatIntervalMs = 100;
constexpr UINT_PTR kTimerSlideShow = 1224;
constexpr UINT_PTR kTimerTemperature = 1424;
constexpr UINT kTemperatureFirstTickMs = 500;
constexpr int kTemperatureIntervalMs = 2000;
// Posted to the window to arm (wParam 1) or kill (0) the temperature timer: a start or stop on
// another thread (the start-up worker) cannot set the window's timers itself.
constexpr UINT WM_APP_VIEW_TEMPERATURE_TIMER = WM_APP + 0x101;
// Posted by a still save on a pipeline thread: wParam 1 written, 0 failed; lParam a new[]'d copy
// of the failed path (or null), which the window deletes.
constexpr UINT WM_APP_VIEW_STILL_SAVED = WM_APP + 0x102;
// Posted by the display thread or the re-encoding thread when a recording fails: wParam the
// string id of the message.
constexpr UINT WM_APP_VIEW_RECORDING_FAILED = WM_APP + 0x103;

// Bound of each wait for a thread's exit event in the stop. Longer than the camera's longest own
// wait (the 60 s trigger time-out), so a healthy thread always makes it.
constexpr DWORD kThreadExitWaitMs = 65000;
constexpr DWORD kIdleWaitMs = 100;  // backstop of a pipeline thread's wait for its next event

class CImageDlg : public CDialog, public ISampleGrabberCB {
public:
    explicit CImageDlg(CWnd* parent = nullptr);
    ~CImageDlg() override;

    // --- Members, in the order of the window's record ---
    CDibImage m_ringDisplay[kRingSlots];    // ring A: display image of each slot
    CDibImage m_ringProcessed[kRingSlots];  // ring B: 16-bit grey or 8-bit mosaic before processing
    CDibImage m_ringRaw[kRingSlots];        // ring C: raw transfer at the full sensor size
    std::atomic<int> m_bFrameDone{0};
    std::atomic<int> m_nWorkers{kWorkersDefault};
    std::atomic<int> m_nBandRunners{1};  // BandRunners of the started camera
    std::atomic<int> m_nRingSize{3 * kWorkersDefault};
    std::atomic<uint64_t> m_nFrameCount{0};      // advanced by the capture thread per filled slot
    std::atomic<uint64_t> m_nProcessedCount{0};  // frame count of the newest finished frame
    std::atomic<int> m_nWriteSlot{0};            // the slot the capture thread fills next
    std::atomic<int> m_nDisplaySlot{0};          // slot of the newest processed frame
    // Held by a worker while it stores m_nDisplaySlot and then m_nProcessedCount, so the two stay
    // a pair: a reader takes the count first, then the slot.
    std::mutex m_publishLock;
    // Count and slot of the newest filled slot as one word (dv::view::PackNewestFrame): the
    // capture thread publishes both at once and the workers claim frames from it alone.
    std::atomic<uint64_t> m_nNewestFrame{0};
    // Per slot: the frame count it holds (0 while filled) and how many threads process it (a
    // worker, or the display thread for the navigator's copy).
    std::atomic<uint64_t> m_nSlotFrame[kRingSlots] = {};
    std::atomic<int> m_nSlotBusy[kRingSlots] = {};
    std::atomic<DWORD> m_dwHeartbeat{0};         // timeGetTime of the last 100 ms tick
    std::atomic<int> m_nRunState[kRunStates] = {};
    // What the pipeline threads wait on between turns: a new frame in the ring (workers) and a
    // finished frame (display thread); both also at every change of the run states.
    dv::view::PipelineSignal m_newFrame;
    dv::view::PipelineSignal m_frameProcessed;
    // Backstop of those waits (tests lengthen it, so that only the events wake the threads).
    DWORD m_dwIdleWaitMs = kIdleWaitMs;
    int m_nCamera = 0;
    UINT_PTR m_nSlideTimer = 0;
    int m_bTriggerArmed = 0;
    int m_nTempTimerInterval = kTemperatureIntervalMs;
    std::atomic<int> m_bSkipNextTrigger{0};
    std::atomic<int> m_nDisplayFrames{0};
    std::atomic<uint64_t> m_nShownFrames{0};  // drawn since the capture started (never reset per second)
    std::atomic<DWORD> m_dwDisplayFpsStart{0};
    std::atomic<double> m_dDisplayFps{0.0};
    wchar_t m_szDisplayFps[64] = {};
    wchar_t m_szCameraFps[64] = {};
    // The rate texts are read at most once a second, and at once when the capture starts or stops
    // or the window becomes the current camera (-1: not posted as the current camera since).
    DWORD m_dwRatesRead = 0;
    int m_nRatesLive = -1;
    std::atomic<int> m_nProcessFrames{0};
    std::atomic<DWORD> m_dwProcessFpsStart{0};
    std::atomic<double> m_dProcessFps{0.0};
    int m_bPanning = 0;
    double m_dPanAnchorX = 0.0;
    double m_dPanAnchorY = 0.0;
    std::atomic<double> m_dScrollX{0.0};  // the display thread reads the origin while drawing
    std::atomic<double> m_dScrollY{0.0};
    int m_bFocusSearch = 0;
    int m_nFocusDir = 1;
    int m_nFocusStep = 20;
    int m_nFocusBest = -1;
    int m_nFocusBestPos = 0;
    int m_nFocusSteps = 0;
    int m_nFocusSearches = 0;
    DWORD m_dwFocusStepTime = 0;
    std::vector<std::pair<int, int>> m_repairPairs;
    CSlideShowCtrl* m_pSlideShowCtrl = nullptr;
    HANDLE m_hStartEvent = nullptr;
    HACCEL m_hAccel = nullptr;
    CRITICAL_SECTION m_csRing;
    CRITICAL_SECTION m_csDraw;
    // Set by the main dialog after the first capture start: the heartbeat timer then restarts a
    // stopped live camera whose device is back.
    int m_bAutoReconnect = 0;
    int m_bDeviceGone = 0;  // the stopped camera's device was seen absent since the stop
    wchar_t m_szWaitingCamera[128] = {};  // status pane 0 while the device is gone (posted)

    // --- Tables outside the object, one row per camera index ---
    // Exit events: written by the start before a thread runs and cleared by the stop after the
    // thread has set it, so the threads only ever read their own entry.
    static HANDLE s_hExitEvents[kCameraIndices][kExitEventSlots];
    // The frame count each worker last took.
    static std::atomic<uint64_t> s_nWorkerClaims[kCameraIndices][kMaxWorkerProcs];

    // --- ISampleGrabberCB (DirectShow streaming thread) ---
    // The callback object is not reference counted: its life is the window's.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE SampleCB(double time, IMediaSample* sample) override;
    HRESULT STDMETHODCALLTYPE BufferCB(double time, BYTE* buffer, LONG length) override;

    // --- Geometry (window's thread; size reference: the display slot) ---
    double GetZoomFactor();
    RECT GetVisibleImageRect();
    int ClientToImage(POINT pt, double* x, double* y, const RECT* area = nullptr);
    int ClientToImage(POINT pt, int* x, int* y, const RECT* area = nullptr);
    RECT GetPictureRect();
    void InvalidatePicture();
    // The 100 ms timer started anew (same period), so that it falls due with the main dialog's.
    void RestartHeartbeat() {
        if (m_hWnd) SetTimer(kTimerHeartbeat, kHeartbeatIntervalMs);
    }
    void UpdateScrollBars();
    // Makes this window the one the navigator shows, with a copy of the picture it shows now.
    int SetPrimaryView(BOOL force);
    // At a capture start: the navigator follows the started window only when it is the current
    // camera's (or already the navigator's, or none is), so a two-camera start keeps the current.
    void ClaimNavigatorAtStart();
    // The picture control fitted to the window (or the zoomed frame clipped to it), the scroll
    // bars and the origin after a size, zoom or frame-size change (ImageDlgLayout.cpp).
    void UpdateViewLayout();
    // The control's size: fit keeps the frame's aspect inside the client; zoomed, the scaled frame
    // clipped to the client and rounded down to a multiple of an integer factor; no frame: the client.
    static SIZE PictureControlSize(int zoomPercent, double zoom, int imageWidth, int imageHeight, int clientWidth,
                                   int clientHeight);
    // The frame the window shows (the size reference of every geometry operation).
    const CDibImage& DisplayImage() const { return m_ringDisplay[m_nDisplaySlot.load()]; }

    // --- Capture start and stop (window's thread) ---
    int StartCapture();
    void StopCapture();
    int StartLive();
    int ApplyCameraSettingsLive();
    int ApplyCameraSettingsAndRun();
    int StopCamera();
    int StopCameraResetTrigger();
    int NeedsSoftwareSubsample();

    void WriteStartupRegistersType81();
    void WriteStartupRegistersType86();
    void WriteStartupRegistersType87();
    void WriteStartupRegistersType88();
    void WriteStartupRegistersType79();
    void WriteStartupRegistersType89();
    void WriteStartupRegistersType90();
    void WriteStartupRegistersType85();
    void WriteStartupRegistersType75();

    // Run states: a pause and its resume only move states that are still running (or paused), so
    // a state a stop has set to 0 is never raised again.
    void PauseThreads();
    void ResumeThreads();
    bool IsRunning() const { return m_nRunState[kRunStateCapture].load() != kRunEnd; }
    // Live on either road: the pipeline threads, or a short road (DirectShow and the camera types
    // without rings) that has started its camera.
    bool IsLive() const { return IsRunning() || m_bShortRoadLive.load() != 0; }

    // --- Threads: entries take the window and return 0; each sets its exit event last ---
    static UINT CaptureThreadProc(LPVOID window);
    static UINT DisplayThreadProc(LPVOID window);
    template <int K>
    static UINT WorkerThreadProc(LPVOID window);
    static const AFX_THREADPROC kWorkerThreadProcs[kMaxWorkerProcs];
    void CaptureLoop();
    void TriggerCaptureLoop();
    void DisplayLoop();
    void WorkerLoop(int k);

    // --- Per-frame processing and analysis (ImageDlgWorkers.cpp; processing threads) ---
    // Slot n turned into its display image (view/FrameProcessing.h); always 1.
    int ProcessFrame(int n);
    // The same over the whole picture, also where only the visible area is processed: the
    // navigator's picture once a second.
    int ProcessWholeFrame(int n);
    // Column repair of camera type 17 on a slot image; 1, 0 without an image.
    int RepairColumns(CDibImage& image);
    // Analyses of a processed frame, each only while its popup shows this window's camera: 1 when
    // computed. The popups read the results on their own timers.
    int UpdateFocusValue(const CDibImage& image);
    int UpdateHistogram(const CDibImage& image);
    // Whether the focus value, the histogram or a line profile looks at frames now.
    bool AnalysesFrame();
    int SampleProfiles(const CDibImage& image, int reversed);
    // Colour of pixel (x, y) from the top-left as 0xRRGGBB; 0 outside the picture.
    COLORREF GetPixelColor(const CDibImage& image, int x, int y);
    // One automatic-exposure step on a captured frame (capture thread): 1 when it ran.
    int AutoExposureStep(const CDibImage& image);

    // --- Capture fill (ImageDlgCaptureLoop.cpp; capture thread) ---
    // Slot d filled from the camera by the fill table, then the automatic exposure step: 1 when
    // the frame counter is to advance, 0 when the frame was dropped.
    int FillSlot(int d);
    // Triggered frame into slot n with its conversions and repairs: the snapshot's result (0 ok).
    int FetchTriggeredFrame(int n);
    int GrabFrame(CDibImage& target);
    int ConvertBayerFrame(const CDibImage& raw, CDibImage& target);
    int ConvertWideFrame(const CDibImage& raw, CDibImage& target);
    int RepackFrame(CDibImage& target);
    int RepairDefectPixels(CDibImage& target);
    int NeedsConversion(int d);
    int NeedsSoftwareFlip();
    // Whether the live fill of slot d has the camera copy into the raw ring (then converted).
    bool GrabsIntoRaw(int d);
    // Whether the frames the camera delivers now are those the rings were made for (the raw ring
    // only has to hold them); true when the camera does not tell.
    bool CameraGeometryFitsRings();

    // --- Drawing (ImageDlgDisplay.cpp; any thread, serialised by m_csDraw) ---
    int DrawFrame(HDC dc, const CDibImage& frame);
    int ComposeFrame(HDC dc, const CDibImage& frame);
    int RenderOverlaysForSave(CDibImage& dest, const CDibImage& frame);
    // The shown frame into the navigator's copy when both have the same size (under the drawing
    // lock, which the start holds while it makes the copy anew).
    void CopyToNavigator(const CDibImage& shown);
    // Measurement items are drawn through this painter: the window's own (DrawMeasureItem) unless
    // another is installed (null: back to the window's own).
    void SetItemPainter(dv::view::IMeasureItemPainter* painter) {
        m_pItemPainter = painter ? painter : &m_itemPainter;
    }

    // --- Measurement items (ImageDlgMeasure.cpp; window's thread, drawing on any) ---
    // Draws the item when it belongs to this window's camera or the "Measure" link is on: the
    // kind's Draw with the numbering flag (the cross line: its coordinates flag). 0 for a null
    // item or context, or an item of the other camera.
    int DrawMeasureItem(CMeasureBase* item, HDC dc, double ox, double oy, const RECT& extent, double zx, double zy);
    // Mode 2: the grabbed handle of the item being edited follows the mouse (client position) and
    // the item recomputes. Mode 1: the point after the placed ones of the item being drawn follows
    // it. Both redraw a still or triggered picture; 0 without an item or a picture control.
    int MoveItemPoint(POINT pt);
    int UpdateNewItemPoint(POINT pt);
    // The point after the placed ones of the item being drawn goes to picture point (x, y), where
    // the mouse is: a move puts it there, and so do a click and the finishing right click, which
    // come without a move when the mouse has not moved since. Left at the picture's origin, the
    // finishing would fix it there. The item recomputes; false without an item being drawn.
    bool PlaceFollowingPoint(double x, double y);
    // The size cursor for the item's grabbed handle with the mouse at picture point (x, y).
    void UpdateDragCursor(const CMeasureBase* item, double x, double y);

    // --- Mouse work on the picture (ImageDlgInput.cpp, ImageDlgItems.cpp; window's thread) ---
    // A click at picture point (x, y) for the item being drawn: the point is placed and the item
    // completes by its kind's point count (a text item opens its text popup; in mode 2 only a
    // text item being edited acts). 1 when a point was taken or a text edited.
    int AddItemPoint(double x, double y);
    // The right button at picture point (x, y) on the item being drawn: the open-ended kinds (and
    // the rectangle) with enough points join the chain with the point under the button fixed
    // last, an unfinished line is dropped. 1 when the item joined.
    int FinishNewItem(double x, double y);
    // The Delete key over the picture while an item is being edited: a cross line, scale or text
    // under the cursor leaves the chain; of a counting item, the point under the cursor. Always 1.
    int DeleteItemAtCursor();
    // Status panes 8 and 9 (picture point under client point (x, y)) and pane 0 (what the buttons
    // do now).
    void ShowCursorInfo(int x, int y);
    BOOL PreTranslateMessage(MSG* msg) override;
    // The slide show's click and step, reached through these two (ImageDlgSlideHooks.cpp): the
    // click's setting key ("Show.Click0" .. "Show.Click3"), and timer 1224's step.
    int SlideShowAction(const wchar_t* key);
    void SlideShowStep();
    // The profile windows' face (null: the default one).
    void SetProfileWindows(dv::view::IProfileWindows* windows) { m_pProfileWindows = windows; }
    dv::view::IProfileWindows& ProfileWindows();
    // The automatic reconnection's step of the 100 ms timer: with m_bAutoReconnect, one camera and
    // live mode, a stopped camera of a device-counted type is started again once its device is
    // present. 1 when a start was made.
    int ReconnectStep();
    // m_bDeviceGone changes: status pane 0 says the window waits for the camera, or is cleared.
    void SetDeviceGone(int gone);
    // A status pane's text posted to the main window (`text` must outlive the post).
    void PostStatusText(int pane, const wchar_t* text);

    // --- Still save (ImageDlgStill.cpp) ---
    // Saves the shown picture (16-bit pictures from the processed slot, upright): silently into the
    // still folder with "Save.Auto" or `forceAuto` (the interval saves), else through the save
    // dialog; a live camera's threads pause meanwhile. A failed write, a name that cannot be made
    // and a chosen name whose stem another picture holds (dv::view::StemTaken) are reported and
    // return 0; 1 otherwise (a cancelled dialog too).
    int SaveStill(int forceAuto = 0);
    // Writes `image` to `path` by the save options (shown area, plain, items burnt in, records
    // appended or in a ".mes" file beside it). 1 written; 0 failed, with no partial picture left
    // and, when the records could not be appended, no picture either.
    int WriteStillFile(const wchar_t* path, const CDibImage& image);
    // Tests: called as WriteStillFile passes a stage, with the picture or records under their
    // hidden names and not yet in place. Set only while no save runs.
    enum { kStillPictureWritten = 1, kStillRecordsWritten = 2 };
    static std::function<void(int stage)> s_stillSaveHook;
    // The interval save of a pipeline thread while one runs: the stamp is set on first use; once
    // "AutoSave.Timer" ms have passed since it, a silent still save, and the stamp becomes now.
    // 1 when it saved.
    int IntervalSave(std::atomic<int64_t>& stamp);
    // Whether interval saving runs; when it does not, its run is over and the next run reports
    // its first failed save again (a run reports one: every save into a folder gone would stack
    // a message box per interval).
    bool AutoSaveRuns();
    // The running number of "Save.AutoMode" names, one for the program (the last one used).
    static std::atomic<int> s_nStillNumber;
    // The display threads' interval-save stamp, shared by both windows (-1 before first use).
    static std::atomic<int64_t> s_nDisplaySaveStamp;
    std::atomic<int64_t> m_nCallbackSaveStamp{-1};  // the DirectShow callback's own

    // --- Still pictures opened (ImageDlgLoadStill.cpp; window's thread) ---
    // The picture into the display slot (16-bit grey shown as the top 8 of the camera's bits,
    // always drawn through a 24-bit display slot), a live camera stopped first, and its measurement
    // data (the ".mes" file beside it, else its own trailer) in place of the chain's items unless a
    // slide show runs without "Show.Measure". 1 loaded; 0 not a picture the window can show, and
    // nothing changed.
    int LoadStillFile(const wchar_t* path);
    // A picture the user chose (a thumbnail double-clicked): LoadStillFile, and the message for an
    // unreadable picture when it does not load.
    int OpenStillFile(const wchar_t* path);
    // The item of one record (its kind's table) in the chain, rows in the result list.
    int CreateItemFromRecord(const void* record, size_t length);
    // The record block ending the file replaces the chain's items; 0 (chain kept) without one.
    int LoadMeasurementFile(const wchar_t* path);
    // Dropped files in order: a path with ".mes" in it gives its records; the first picture that
    // loads ends the drop. 1 when a picture loaded; when none did, the first file that is no
    // ".mes" and did not load gets the message for an unreadable picture.
    int LoadDroppedFiles(const std::vector<std::wstring>& paths);
    // A still shown again from its processed slot (nothing while live); 1.
    int ReprocessStill();
    // --- Slide show (ImageDlgSlideShow.cpp; window's thread) ---
    // The pictures of the file list one after the other with timer 1224, forward or backward,
    // with the control bar when "Show.Controller" is set. An index outside a list that has shrunk
    // meanwhile is never read, and an empty list ends the show.
    void StartSlideShow();
    void StopSlideShow();
    void SlideShowNext(int steps);
    void SlideShowPrev(int steps);
    void SlideShowPlayForward();
    void SlideShowPlayBackward();
    void SlideShowPause();
    // Click actions 0..6: nothing, next, previous, skip forward, skip back, stop, mark the file.
    void SlideShowAction(int action);

    // A loaded picture as 24-bit RGB (grey as grey RGB, 16-bit grey by the top 8 of `bits`).
    static bool ToRgb24(CDibImage& picture, int bits, CDibImage& rgb);
    // A processed frame as 24-bit RGB the way the display shows it: a 16-bit frame through the
    // display conversion `display` (its bits, byte choice and flip), 8 and 24 bits as they are.
    // The frame is left as it is.
    static bool ToRgb24(const CDibImage& frame, const FlipParams& display, CDibImage& rgb);
    // The marked files of the file list fused into the display slot (ImageDlgFusion.cpp): a live
    // camera stops first; the first marked picture that loads sets the size, pictures of another
    // size are skipped; the progress goes to the main window (100, then 0). The fused picture is
    // made apart and swapped in whole. With fewer than two marked files nothing is fused (1). 0
    // when nothing could be fused: the first picture stays shown.
    int FuseMarkedImages();

protected:
    // The fusion FuseMarkedImages drives; tests give their own.
    virtual std::unique_ptr<IFusionEngine> NewFusion();

public:
    // --- Automatic counting (ImageDlgCounter.cpp) ---
    // Counts the particles of the display slot (a copy taken under the ring lock) by similar
    // colour or by brightness difference; `final` 1 also adds one counting item with its row in
    // the counter list. The counter dialog, when open, shows the marks and the result.
    void AutoCountByColor(int final);
    void AutoCountByBrightness(int final);
    // --- Recording (ImageDlgRecord.cpp) ---
    // Stops an open recording, else starts one named by the local time in the recording folder
    // (refused while the last one is being re-encoded). 1 started or stopped, 0 refused or failed.
    int ToggleRecording();
    // Opens a 24-bit recording of the display slot's size at `path`, which must not exist yet
    // (its folder is made); 1 opened.
    int StartRecording(const wchar_t* path);
    // Lets the frame in flight be written, ends the writer thread, completes the recording with its
    // achieved rate and, with a compressor chosen, starts its re-encoding. 1.
    int StopRecording();
    // Hands the shown frame to the recording's writer thread (display thread; 8-bit frames as
    // grey RGB), after the previous frame is written. 1 handed over: it will be in the file.
    int RecordFrame();
    // The re-encoding of `aviPath` with `compressor` by way of `tmpPath`: 1 done; 0 failed, with
    // the original recording back at `aviPath`. Runs on the re-encoding thread.
    using ReencodeFn = int (*)(LPCWSTR source, LPCWSTR destination, LPCWSTR compressor);
    static int RetimeRecording(const wchar_t* aviPath, const wchar_t* tmpPath, const wchar_t* compressor,
                               ReencodeFn reencode);
    // The re-encoder of this window's recordings; null: CRecDlg::ReencodeAvi.
    ReencodeFn m_pReencode = nullptr;
    // The recorded frames' way to the recording's writer thread (tests hold the writer by its seams).
    dv::view::RecordingHandOff m_recordHandOff;
    // The timer's step: a signalled re-encoding event is closed and cleared; 1 when it was.
    int EndFinishedRetiming();

    // --- Application ---
    // The application settings and shared state this window reads and writes: the installed
    // accessor, else the one over the application object.
    dv::view::ImageWindowApp& App() const { return m_pApp ? *m_pApp : dv::view::DefaultImageWindowApp(); }
    // Installs an accessor (nullptr: back to the application's). The caller keeps it alive.
    void SetApp(dv::view::ImageWindowApp* app) { m_pApp = app; }

    // --- Camera ---
    // The record of this window's camera (the application's m_Camera[m_nCamera]).
    CCameraUnit& Camera() const;
    // The camera calls: the installed seam, else the record's own (made on first use).
    IImageCamera& CameraOps();
    // Installs a camera seam (nullptr: back to the record). The caller keeps it alive.
    void SetCameraOps(IImageCamera* ops) { m_pCameraOps = ops; }

    // --- Rules of the start, as plain functions ---
    // Output size of the window settings: the subsampling step of `subSample` divides both (1, 17
    // by 2; 2, 18 by 4; 3, 19 by 8); type 29 subsampled takes 2048 for a width of 4000 and 1080
    // for a height of 3000.
    static SIZE OutputSize(int type, int width, int height, int subSample);
    // 6 workers, or 1 above 10,000,000 pixels.
    static int WorkerCount(int width, int height);
    // Threads that process one frame together in bands of rows: above 10,000,000 pixels one per
    // processor (at most kMaxBandRunners), else 1 (each worker its frame alone).
    static int BandRunners(int width, int height, int processors);
    // Video format of the converter (type 101) for a height and width: 0..7, -1 for other sizes.
    static int ConverterVideoFormat(int height, int width);
    // The window settings kept inside the sensor: a width or height outside 1..sensor becomes the
    // sensor's, the start is moved so the window ends inside. A sensor that tells no size (0)
    // leaves them as they are.
    static void ClampWindowToSensor(int& x, int& y, int& width, int& height, int sensorWidth, int sensorHeight);

    // Threads of an earlier run whose exit the stop could not see within its bound (0 normally).
    // A start is refused while one of them still runs.
    int AbandonedThreads() const { return static_cast<int>(m_abandoned.size()); }
    DWORD m_dwThreadExitWaitMs = kThreadExitWaitMs;  // bound of each wait (tests shorten it)

protected:
    BOOL OnInitDialog() override;  // arms the 100 ms timer (ImageDlgTimer.cpp)
    void OnDestroy() override;
    void OnTimer(UINT_PTR id) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;  // ImageDlgPaint.cpp
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    void OnDropFiles(HDROP drop) override;  // ImageDlgLoadStill.cpp
    // Mouse, wheel, scroll bars and cursor (ImageDlgInput.cpp).
    void OnLButtonDown(UINT flags, CPoint pt) override;
    void OnLButtonUp(UINT flags, CPoint pt) override;
    void OnLButtonDblClk(UINT flags, CPoint pt) override;
    void OnRButtonDown(UINT flags, CPoint pt) override;
    void OnRButtonUp(UINT flags, CPoint pt) override;
    void OnRButtonDblClk(UINT flags, CPoint pt) override;
    void OnMouseMove(UINT flags, CPoint pt) override;
    // The cursor left the window: its hover help in pane 0 is no longer due.
    void OnMouseLeave() override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint pt) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;

    // A start failure's message (string id of the current language) with an exclamation icon.
    virtual void ShowStartMessage(UINT stringId);
    // A failed still save's message with the path (window's thread).
    virtual void ShowSaveFailure(const wchar_t* path);
    // The message for a picture the user opened that cannot be read, with its path.
    virtual void ShowOpenFailure(const wchar_t* path);
    // A message box of a string (current language) over a file's path, with an exclamation icon.
    void ShowFileMessage(UINT stringId, const wchar_t* path);
    void OnStillSaved(int ok, wchar_t* failedPath);
    // A failed recording or re-encoding's message (string id), on the window's thread.
    virtual void ShowRecordingFailure(UINT stringId);
    // Called by worker k each turn once it has read which slot is the newest, before it claims
    // it (tests hold a worker up here).
    virtual void AfterNewestFrameRead(int /*k*/) {}
    // Called by the still save once the pipeline is told to pause, before it waits for a frame
    // still being filled or processed (tests hold the save here).
    virtual void BeforeStillFrameWait() {}
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    // Shows one picture of the slide show: LoadStillFile (tests watch the files shown).
    virtual int ShowSlideFile(const wchar_t* path) { return LoadStillFile(path); }
    // Arms (500 ms first tick) or kills timer 1424, posting to the window from other threads.
    void SetTemperatureTimer(bool on);

private:
    // The row of the tables outside the object (camera index 0 or 1).
    int CameraIndex() const { return m_nCamera == 1 ? 1 : 0; }
    bool HasThreadEntries() const;
    // Every slot of the three rings released.
    void DestroyRings();
    // The slots 0 .. m_nRingSize - 1 made for the colour mode; false when a slot could not be made.
    bool CreateRings(int colour, int width, int height, int rawWidth, int rawHeight);
    bool CreateRawRing(int width, int height, int bpp);
    void SetAllRunStates(int state);
    void WakePipeline();
    // Moves each state from `from` to `to`; others are left alone.
    void MoveRunStates(int from, int to);
    // The end of a failed start: display mode 0, start event set, 0.
    int FailStart(UINT messageId = 0);
    bool SelectStartDevice();
    void SetTransferDepth(int type, int colour, int width, int height);
    void ApplyOutputWindow(bool& refused);
    void ApplyExposure();
    void WaitOneFrameType72();
    void LoadRepairList();
    void ReadFocusPosition();
    // Workers from the highest down, then display, then capture; false when one could not start.
    bool StartThreads();
    // Steps of the stop from "all states 0" on: the waits in order, the camera stop, the counters.
    void EndThreadsAndStopCamera();
    bool StartThread(AFX_THREADPROC proc, int slot);
    // Waits for the thread of exit-event slot `slot` and clears the entry; a thread that does not
    // end within the bound keeps its event open (it will set it) and is remembered.
    void WaitThreadExit(int slot);
    // Forgets the remembered threads that have ended meanwhile; true when none is left.
    bool ReapAbandonedThreads();
    void RestartRateCounters();
    // The 100 ms timer's work: heartbeat, layout after a new frame size, the rate texts of the
    // current camera.
    void OnHeartbeatTimer();
    void OnTemperatureTimer();
    void PostRateTexts();
    void PostChangedText(int pane, wchar_t (&shown)[64], const wchar_t* text, bool always);
    // Timer steps: the DirectShow property page's control 3074 enabled again, and the profile
    // windows the user has closed removed with their records.
    void FixPropertyPage();
    void RemoveClosedProfiles();
    // Input steps (ImageDlgInput.cpp).
    bool InPicture(POINT pt);
    void SetStatusText(int pane, const wchar_t* text);
    void PostToMain(UINT msg, WPARAM wp = 0, LPARAM lp = 0);
    void BecomeCurrentCamera();
    void GrabWithRightButton(double x, double y);
    void PlaceProfilePoint(int x, int y);
    void MoveProfile(int x, int y);
    void PanTo(POINT pt);
    void DragSplitter(UINT flags);
    // The hover cursors over handles, bars, the sight and profiles; whether any of them is shown.
    bool HoverChecks(double x, double y);
    void ScrollTo(int bar, int position);
    void OnScroll(int bar, UINT code, UINT pos);
    void RemoveProfileWindows();
    // A text item clicked while edited: its text popup; an emptied text leaves the chain.
    int EditTextItem(CMeasureBase* item);
    wchar_t m_szStatusX[32] = {};
    wchar_t m_szStatusY[32] = {};
    wchar_t m_szStatusHelp[256] = {};
    wchar_t m_szStatusZoom[32] = {};
    wchar_t m_szStatusCamera[32] = {};
    dv::view::IProfileWindows* m_pProfileWindows = nullptr;
    // The slide show's steps: timer 1224 armed or killed (the id kept in m_nSlideTimer), the
    // entry at m_nSlideIndex shown and selected in the pane, the bar made and placed.
    void ArmSlideTimer();
    bool KillSlideTimer();
    void ShowSlideAtIndex();
    void ShowSlideShowBar();
    void DestroySlideShowBar();
    int AskSlideQuestion(UINT textId);
    SIZE m_laidOutSize = {};  // frame size of the last layout: a new size lays the window out again
    // The device selection, window, depth, gain and exposure of the short roads.
    int ApplyShortRoadSettings();
    // Writes the frame the window shows as a still (a 16-bit picture flipped upright around the
    // write where the window flips it) and has the window update its scroll bars and report a
    // failure, posting from other threads. Under the ring lock and a turn on the band team, taken
    // before the shown slot is read: a fill or a frame in bands under way ends first, and none
    // begins until the still is written, so the still is the frame the window then shows, whole.
    int WriteShownFrame(const wchar_t* path, bool automatic);
    // Scroll bars updated and a failure reported on the window's thread (posted from others); an
    // `automatic` save's failure only when its run has reported none yet.
    void ReportStillResult(int ok, const wchar_t* path, bool automatic = false);
    // The parts of a still under their hidden names: 0 failed, else which parts were written.
    int WriteStillParts(dv::view::StagedStill& staged, const wchar_t* path, const CDibImage& image);
    void StillSaveStage(int stage, const wchar_t* file);
    // The shown area written to `path` in the format of `typePath`.
    int WriteShownArea(const wchar_t* path, const wchar_t* typePath, const CDibImage& image, int quality, int bits,
                       int lsb);

    IImageCamera* m_pCameraOps = nullptr;
    dv::view::ImageWindowApp* m_pApp = nullptr;
    // Drawing work pictures, used under m_csDraw only; made again only when a size changes.
    CDibImage m_drawPicture;
    CDibImage m_screenPicture;  // m_drawPicture's colour widened to the screen's 32-bit pixels
    CDibImage m_composePicture;
    CDibImage m_composeWork;
    // Starts the re-encoding thread of the last recording; 1 when it runs.
    int StartRetiming(const wchar_t* compressor);
    // The writer thread's write of one recorded frame; a failed one ends the recording.
    static bool WriteRecordedFrame(void* window, const uint8_t* frame);
    std::atomic<int> m_bRecordFailReported{0};  // a failed frame write was told this recording
    std::atomic<int> m_bAutoSaveFailReported{0};  // a failed interval save was told this run
    SCALEPARAM m_drawCalibration;  // the current calibration entry, copied for one drawing
    // The window's painter: every item through DrawMeasureItem.
    class ItemPainter : public dv::view::IMeasureItemPainter {
    public:
        explicit ItemPainter(CImageDlg& window) : m_window(window) {}
        void DrawItem(CMeasureBase& item, HDC dc, const dv::view::OverlayGeometry& g) override;

    private:
        CImageDlg& m_window;
    };
    ItemPainter m_itemPainter{*this};
    dv::view::IMeasureItemPainter* m_pItemPainter = &m_itemPainter;
    // After an item changed: a still or triggered picture is drawn again with it.
    void RedrawAfterItemChange();
    // The overlay settings of this window's camera and the application, for one drawing.
    void GatherOverlayInputs(dv::view::OverlayInputs& in);
    dv::view::FrameView CurrentFrameView(const RECT& picture);
    int DrawFrameDirect(HDC dc, const RECT& picture, const CDibImage& frame, const dv::view::FrameView& view);
    // The display rate window and, once a second, the navigator's copy (the whole frame processed
    // again first when `reprocess` and only the visible area is processed).
    void CountDisplayedFrame(DWORD now, bool reprocess);
    IImageCamera* m_pUnitOps = nullptr;  // the record's own calls, made on first use
    std::vector<HANDLE> m_abandoned;     // exit events of threads that outlived the stop's wait
    // 1 from a short road's start until its stop: those roads run no pipeline thread, so the run
    // states cannot tell that they are live.
    std::atomic<int> m_bShortRoadLive{0};
    FrameWorkMemory m_callbackMemory;  // the DirectShow streaming thread's, lent for each frame
    // Worker 0's work memory while it runs: a frame processed in bands, on any thread, runs on its
    // band team and in its copies under the lock, so a window has one team and one set of
    // picture-sized copies (ImageDlgWorkers.cpp).
    std::mutex m_teamLock;
    FrameWorkMemory* m_pTeamMemory = nullptr;  // under m_teamLock
    void ShareTeamMemory(FrameWorkMemory* memory);
    // A turn on worker 0's band team for frames in bands: the team's lock held, so a frame another
    // thread processes on it ends first, and its memory lent to this thread (no team while worker
    // 0 does not run). Frames without bands take no turn: nothing is held.
    class TeamTurn {
    public:
        explicit TeamTurn(CImageDlg& window);
        TeamTurn(const TeamTurn&) = delete;
        TeamTurn& operator=(const TeamTurn&) = delete;
        BandTeam* Team() const { return m_team; }

    private:
        // Destroyed in reverse: the memory is given back before the lock is left.
        std::unique_lock<std::mutex> m_hold;
        std::optional<FrameWorkMemory::Lend> m_borrowed;
        BandTeam* m_team = nullptr;
    };
    int ProcessSlot(int n, bool whole);
    int ProcessSlotOnTurn(int n, bool whole, const TeamTurn& turn);
};

namespace dv::view {
// The record's own camera calls for the window (view/ImageCameraUnit.cpp).
IImageCamera* MakeCameraUnitOps(CCameraUnit& unit);
}  // namespace dv::view
