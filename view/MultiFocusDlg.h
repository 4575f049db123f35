// CMultiFocusDlg: the multi-focus popup over a live camera. Each Start takes the next processed
// frame into the fused picture (the first one seeds the fusion); Save writes the fused picture.
//
// Threads: the processing workers (or the DirectShow thread) call FeedFrame with every frame; the
// fusion worker seeds and re-seeds the fusion from the work image; the UI thread runs the buttons,
// the timer, the paint and the save. The command word and the worker state are atomics polled by
// the other side: a command is claimed by one compare-exchange (1 -> 3), so of several workers only
// one takes a frame. The work image, the fusion, the command and the worker state live in a block
// the popup, its worker and a frame being fused share (MultiFocusWork), the image and the fusion
// under the block's lock. Closing unregisters the popup, marks the block closed (no worker starts
// after that) and waits until no processing thread is inside FeedFrame, at most 5 s: a frame still
// fusing past that (it may wait for the block's lock behind a long fusion) finishes on the block
// alone. Then it waits for the fusion worker at most m_dwWorkerWaitMs: a worker still fusing then
// ends on its own block.
#pragma once
#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "mfc/Mfc.h"
#include "image/DibImage.h"
#include "image/FlipParams.h"
#include "image/fusion/FusionEngine.h"


// What the popup shares with its fusion worker. Both hold it, so the worker can finish a fusion
// after the popup is gone. `lock` guards the work image (its pixels and its existence) and the
// fusion; `hasImage` says the image exists, for readers without the lock.
struct MultiFocusWork {
    explicit MultiFocusWork(std::unique_ptr<IFusionEngine> engine) : fusion(std::move(engine)) {}
    ~MultiFocusWork();
    MultiFocusWork(const MultiFocusWork&) = delete;
    MultiFocusWork& operator=(const MultiFocusWork&) = delete;

    std::mutex lock;
    std::unique_ptr<CDibImage> image;
    std::atomic<bool> hasImage{false};
    std::unique_ptr<IFusionEngine> fusion;
    std::atomic<int> workerState{0};    // CMultiFocusDlg::WorkerState
    std::atomic<DWORD> pollMs{100};     // the worker's pause between looks at its state
    HANDLE workerDone = nullptr;        // set by the worker as it ends; closed with the block
    std::atomic<int> command{0};        // CMultiFocusDlg::Command
    std::atomic<HWND> window{nullptr};  // the popup's window while it is open, to repaint
    std::atomic<bool> closed{false};    // the popup has closed: no worker starts (see StartWorker)
    std::atomic<bool> workerStarted{false};  // set by the frame that seeds, read by the close
    // The fusion holds the work image as its first picture (under `lock`). Cleared when a seed or
    // a frame failed: the next frame seeds again from the work image first.
    bool seeded = false;
};

class CMultiFocusDlg : public CDialog {
public:
    enum { IDD = 124 };
    enum Command { kIdle = 0, kStart = 1, kSave = 2, kBusy = 3 };
    enum WorkerState { kNoWorker = 0, kSeed = 1, kReseed = 2, kWorkerIdle = 3, kWorkerEnded = 4, kStopRequested = 5 };
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 512;
    static constexpr int kPictureTop = 32;
    static constexpr int kPictureWidth = 640;
    static constexpr int kPictureHeight = 480;

    explicit CMultiFocusDlg(CWnd* parent = nullptr, std::unique_ptr<IFusionEngine> engine = nullptr);
    ~CMultiFocusDlg() override;

    // The processing threads' way in: the open popup's OnNewFrame, if one is open and `camera` is
    // the one it was opened on. `display` is how the window turns a 16-bit frame into its picture.
    static void FeedFrame(int camera, CDibImage& frame, const FlipParams& display);
    // A claimed Start takes `frame`: the first seeds the work image and starts the worker, later
    // ones are fused into it and the worker re-seeds. Nothing while the popup has no window.
    // After the claim it works on the shared block only: the popup may close meanwhile.
    void OnNewFrame(CDibImage& frame, const FlipParams& display);
    // The camera whose frames the popup takes: the current camera when it opened.
    int CameraIndex() const { return m_nCamera.load(); }
    // Ends the worker and waits for it; the state is 0 afterwards.
    void StopWorker();
    // The fused picture into `path` (quality 60). 1 written.
    int SaveWork(const wchar_t* path);
    bool HasWork();

private:
    std::shared_ptr<MultiFocusWork> m_work;  // before the names below, which refer into it

public:
    std::atomic<int>& m_nCommand;        // the shared block's command word
    std::atomic<int>& m_nWorkerState;    // the shared block's worker state
    std::atomic<DWORD>& m_dwWorkerPollMs;
    DWORD m_dwWorkerWaitMs = 5000;       // bound of the wait for the worker on close

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnTimer(UINT_PTR id) override;
    void OnPaint() override;
    void OnRButtonDown(UINT flags, CPoint pt) override;
    void OnDestroy() override;
    // The save dialog: the proposal in `path`, the choice out; 1 on OK. Tests answer themselves.
    virtual int AskSavePath(wchar_t* path, size_t size);
    // The claimed Start's work on `frame` (OnNewFrame after its claim): 1 taken (the first frame
    // seeds, a later one is fused into the work image), 0 when it could not be. Frames other than
    // 24-bit are taken as the display shows them (CImageDlg::ToRgb24).
    static int TakeFrame(const std::shared_ptr<MultiFocusWork>& work, CDibImage& frame, const FlipParams& display);
    int TakeFrame(CDibImage& frame, const FlipParams& display = kFlipDefaults) {
        return TakeFrame(m_work, frame, display);
    }
    // The fusion started from the work image: the work image's size when `resize`, new fusers when
    // `renew`, then the work image as the first picture. Under the block's lock. False when it
    // failed (the fusers are new and empty then).
    static bool Seed(MultiFocusWork& work, bool resize, bool renew);
    // Starts the block's fusion worker: none once the popup closed, and one started as it closed
    // is asked to stop here or by the close.
    static void StartWorker(const std::shared_ptr<MultiFocusWork>& work);
    static void RequestStop(MultiFocusWork& work);

public:
    void OnStart();
    void OnSave();

private:
    static DWORD WINAPI ThreadProc(LPVOID work);
    static void WorkerLoop(MultiFocusWork& work);
    void Unregister();
    void PlaceNearCursor();

    std::atomic<int> m_nCamera{0};
    static std::atomic<CMultiFocusDlg*> s_open;
    static std::atomic<int> s_inside;  // processing threads inside FeedFrame
};
