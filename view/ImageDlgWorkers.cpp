// Processing workers of the image window and its per-frame members: the worker loop, the slot
// processing, the frame analyses and the automatic-exposure step. They gather the window's, the
// camera record's and the application's state into the plain functions of FrameProcessing,
// FrameAnalysis and AutoExposure, which hold the rules.
#include <windows.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "camera/CameraUnit.h"
#include "camera/usb2/FirstLineSmallCmosModels.h"
#include "platform/Clock.h"
#include "settings/ImageSetDlg.h"
#include "view/AutoExposure.h"
#include "view/BandTeam.h"
#include "view/CaptureLoop.h"
#include "view/FrameAnalysis.h"
#include "view/FrameProcessing.h"
#include "view/ImageDlg.h"
#include "view/MultiFocusDlg.h"
#include "view/ProfileWindows.h"

namespace {

constexpr DWORD kFirstHeartbeatPollMs = 100;
constexpr DWORD kProcessRateWindowMs = 1000;

// Work memory of a thread that processes frames, so the frames themselves allocate nothing. The
// pipeline loops (workers, display, trigger) and the DirectShow callback lend their thread one of
// their own (FrameWorkMemory); any other caller gets its own on first use.
struct ThreadScratch {
    FrameScratch frame;
    CDibImage focusWork;
    std::vector<int32_t> histogram = std::vector<int32_t>(kHistogramEntries);
    // Helpers for large frames, made at the first one in worker 0's memory (ended with the memory,
    // before the thread's exit event is set).
    std::unique_ptr<BandTeam> bands;
};

// The work memory lent to this thread (FrameWorkMemory). A plain pointer: this runtime runs the
// destructor of a thread_local object after the thread's own storage is gone, which crashed
// every pipeline thread at its end.
thread_local ThreadScratch* t_lentScratch = nullptr;

ThreadScratch& Scratch() {
    if (t_lentScratch) return *t_lentScratch;
    // A thread that borrows none (the window's own thread): its own, kept for its life.
    thread_local std::unique_ptr<ThreadScratch> scratch;
    if (!scratch) scratch = std::make_unique<ThreadScratch>();
    return *scratch;
}

DWORD Now() { return dv::CurrentClock().TimeGetTime(); }

// The band team of the memory lent to this thread for `runners` threads, or null: one thread, or
// a thread that borrows no work memory (its thread_local memory ends too late to join helper
// threads). Only worker 0's memory is lent for frames in bands.
BandTeam* BandsOfThisThread(int runners) {
    if (runners <= 1 || !t_lentScratch) return nullptr;
    std::unique_ptr<BandTeam>& team = t_lentScratch->bands;
    if (!team || team->Asked() != runners) {
        team.reset();
        team = std::make_unique<BandTeam>(runners);
    }
    return team.get();
}

// The focus register of the window's camera. The focus popup reads the position on its own timer;
// nothing is sent to it from a worker.
class WindowFocusDrive : public IFocusDrive {
public:
    WindowFocusDrive(IImageCamera& camera, std::atomic<int>& focusValue)
        : m_camera(camera), m_focusValue(focusValue) {}
    void WriteFocusPosition(int position) override {
        m_camera.WriteFpgaRegister(kFocusRegister, position);
        m_focusValue = position;
    }
    void ShowFocusPosition(int position) override { m_focusValue = position; }

private:
    IImageCamera& m_camera;
    std::atomic<int>& m_focusValue;  // the application's m_nFocusValue
};

// The frame processing's calls out of the frame, answered by the window.
class WindowHooks : public IFrameHooks {
public:
    explicit WindowHooks(CImageDlg& dlg) : m_dlg(dlg) {}
    void UpdateFocusValue(const CDibImage& x) override { m_dlg.UpdateFocusValue(x); }
    void UpdateHistogram(const CDibImage& x) override { m_dlg.UpdateHistogram(x); }
    void SampleProfiles(const CDibImage& x, int reversed) override { m_dlg.SampleProfiles(x, reversed); }
    bool AnalysesFrame() const override { return m_dlg.AnalysesFrame(); }
    // The multi-focus popup takes its frames while it is open (those of its own camera).
    void OnNewFrame(CDibImage& x, const FlipParams& display) override {
        CMultiFocusDlg::FeedFrame(m_dlg.m_nCamera == 1 ? 1 : 0, x, display);
    }
    // The camera's own white balance of type 76.
    void SetCameraWhiteBalance(int on) override {
        if (auto* camera = dynamic_cast<CModel76Sdk*>(m_dlg.Camera().m_pUsb2Camera))
            camera->SetAutoWhiteBalance(on);
    }
    void ReadColorGains(int gains[4]) override {
        CCameraUnit& cam = m_dlg.Camera();
        gains[0] = cam.ReadColorGainG1();
        gains[1] = cam.ReadColorGainR();
        gains[2] = cam.ReadColorGainB();
        gains[3] = cam.ReadColorGainG2();
    }
    // Posted: the filter dialog's thread may be waiting for this one.
    void GainsFound(FoundGains kind) override {
        const int camera = m_dlg.m_nCamera == 1 ? 1 : 0;
        CImageSetDlg::PostGainsFound(camera, kind == FoundGains::Bayer ? CImageSetDlg::kBayerGainsFound
                                                                       : CImageSetDlg::kColorGainsFound);
    }

private:
    CImageDlg& m_dlg;
};

}  // namespace

struct FrameWorkMemory::Memory : ThreadScratch {};

FrameWorkMemory::FrameWorkMemory() : m_memory(std::make_unique<Memory>()) {}
FrameWorkMemory::~FrameWorkMemory() = default;

FrameWorkMemory::Lend::Lend(FrameWorkMemory& memory) : m_previous(t_lentScratch) {
    t_lentScratch = memory.m_memory.get();
}
FrameWorkMemory::Lend::~Lend() { t_lentScratch = static_cast<ThreadScratch*>(m_previous); }

void CImageDlg::WorkerLoop(int k) {
    // Workers above the sixth have no run state of their own and follow the sixth's (they are
    // never started).
    const std::atomic<int>& state = m_nRunState[kRunStateWorker0 + std::min(k, kRunStates - kRunStateWorker0 - 1)];
    std::atomic<uint64_t>& claim = s_nWorkerClaims[CameraIndex()][std::min(k, kMaxWorkerProcs - 1)];
    FrameWorkMemory memory;
    FrameWorkMemory::Lend lend(memory);
    if (k == 0) ShareTeamMemory(&memory);
    // The heartbeat is looked at every 100 ms; a stop ends the wait at once. Real time: a worker
    // idles on the system's clock even while a test drives the device waits with a clock of its own.
    uint64_t seen = m_newFrame.Seen();
    while (m_dwHeartbeat.load() == 0 && state.load() != kRunEnd)
        seen = m_newFrame.WaitPast(seen, kFirstHeartbeatPollMs);
    // Frames from before the start are not processed.
    claim = dv::view::NewestFrameCount(m_nNewestFrame.load(std::memory_order_acquire));
    while (state.load() != kRunEnd) {
        // Taken before anything is looked at: a frame or a state change after this ends the wait.
        seen = m_newFrame.Seen();
        // The newest slot and its count come in one word: a count is never paired with another
        // frame's slot.
        const uint64_t newest = m_nNewestFrame.load(std::memory_order_acquire);
        const int n = dv::view::NewestFrameSlot(newest);
        AfterNewestFrameRead(k);
        uint64_t mine = claim.load();
        // A paused pipeline (a start preparing, a still being saved) leaves the slots alone.
        if (state.load() != kRunGo ||
            !ClaimFrame(k, m_nWorkers.load(), dv::view::NewestFrameCount(newest), n, mine)) {
            m_newFrame.WaitPast(seen, m_dwIdleWaitMs);
            continue;
        }
        claim = mine;
        // Hold the slot, then make sure it still holds the claimed frame: a slot the capture
        // thread refilled meanwhile is a newer frame, taken at its own turn.
        // Counted, not set: the display thread may hold the slot too, for the navigator's copy.
        std::atomic<int>& busy = m_nSlotBusy[n];
        busy.fetch_add(1);
        if (m_nSlotFrame[n].load() != mine) {
            busy.fetch_sub(1);
            continue;
        }
        {
            // Shown before the turn ends: a still save that waited for this frame saves it.
            const TeamTurn turn(*this);
            ProcessSlotOnTurn(n, false, turn);
            busy.fetch_sub(1);
            PublishProcessed(mine, n, m_nProcessedCount, m_nDisplaySlot, m_publishLock);
        }
        m_frameProcessed.Notify();
        m_nProcessFrames.fetch_add(1);
        if (k != 0) continue;
        const DWORD now = Now();
        const DWORD elapsed = now - m_dwProcessFpsStart.load();
        if (elapsed > kProcessRateWindowMs) {
            m_dProcessFps = m_nProcessFrames.load() * 1000.0 / elapsed;
            m_nProcessFrames = 0;
            m_dwProcessFpsStart = now;
        }
    }
    if (k == 0) ShareTeamMemory(nullptr);  // waits for a frame another thread processes in it
}

void CImageDlg::ShareTeamMemory(FrameWorkMemory* memory) {
    const std::lock_guard<std::mutex> hold(m_teamLock);
    m_pTeamMemory = memory;
}

int CImageDlg::ProcessFrame(int n) { return ProcessSlot(n, false); }

int CImageDlg::ProcessWholeFrame(int n) { return ProcessSlot(n, true); }

CImageDlg::TeamTurn::TeamTurn(CImageDlg& window) {
    // A frame in bands runs on the team in worker 0's memory, one frame at a time: the display
    // thread's whole-frame pass, the still save and the trigger loop borrow it, so no second team
    // and no second set of picture-sized copies is made beside it. Without that worker, this
    // thread alone.
    const int runners = window.m_nBandRunners.load();
    if (runners <= 1) return;
    m_hold = std::unique_lock<std::mutex>(window.m_teamLock);
    if (!window.m_pTeamMemory) return;
    m_borrowed.emplace(*window.m_pTeamMemory);
    m_team = BandsOfThisThread(runners);
}

int CImageDlg::ProcessSlot(int n, bool whole) {
    const TeamTurn turn(*this);
    return ProcessSlotOnTurn(n, whole, turn);
}

int CImageDlg::ProcessSlotOnTurn(int n, bool whole, const TeamTurn& turn) {
    if (n < 0 || n >= kRingSlots) return 1;
    // Under the lock: a frame another thread finishes meanwhile marks the frame done again.
    if (whole) m_bFrameDone = 0;
    CCameraUnit& cam = Camera();
    WindowHooks hooks(*this);
    RECT visible{};
    FrameJob job;
    job.camera = &cam;
    job.display = &m_ringDisplay[n];
    job.processed = &m_ringProcessed[n];
    job.raw = &m_ringRaw[n];
    job.bitDepth = cam.GetBitDepth();
    job.flip = NeedsSoftwareFlipFor(cam.m_Type, cam.HasHardwareMirror(), cam.m_MirrorV);
    job.caps = &App().Caps();
    if (cam.m_BayerArea && m_bFrameDone.load() == 1) {
        visible = GetVisibleImageRect();
        job.visible = &visible;
    }
    job.frameDone = &m_bFrameDone;
    job.repairPairs = &m_repairPairs;
    job.hooks = &hooks;
    job.bands = turn.Team();
    return ::ProcessFrame(job, Scratch().frame);
}

int CImageDlg::RepairColumns(CDibImage& image) { return ::RepairColumns(image, Camera().m_Type, m_repairPairs); }

int CImageDlg::UpdateFocusValue(const CDibImage& image) {
    dv::view::ImageWindowApp& app = App();
    if (!app.FocusShown().load() || m_nCamera != app.CurCamera() || image.IsEmpty()) return 0;
    const int e = MeasureFocusValue(image, Scratch().focusWork);
    if (e < 0) return 0;
    app.FocusState() = e;
    // One turn at a time: the workers measure consecutive frames at once, and the popup changes
    // the sweep and the options under the same lock.
    FocusSweepState& sweep = app.FocusSweep();
    const std::lock_guard<std::mutex> hold(sweep.lock);
    const AutoFocusSettings& af = app.AutoFocus();
    const FocusLimits limits{af.Min, af.Max, af.Always, af.TH};
    FocusSearchState s{m_bFocusSearch, m_nFocusDir, m_nFocusStep, m_nFocusBest, m_nFocusBestPos, m_nFocusSteps,
                       m_nFocusSearches, m_dwFocusStepTime};
    int position = app.FocusValue().load();
    WindowFocusDrive drive(CameraOps(), app.FocusValue());
    StepFocus(s, sweep, limits, e, position, Now(), drive);
    m_bFocusSearch = s.search;
    m_nFocusDir = s.dir;
    m_nFocusStep = s.step;
    m_nFocusBest = s.best;
    m_nFocusBestPos = s.bestPos;
    m_nFocusSteps = s.steps;
    m_nFocusSearches = s.searches;
    m_dwFocusStepTime = s.stepTime;
    return 1;
}

int CImageDlg::UpdateHistogram(const CDibImage& image) {
    dv::view::ImageWindowApp& app = App();
    if (!app.HistogramShown().load() || m_nCamera != app.CurCamera() || image.IsEmpty())
        return 0;
    std::vector<int32_t>& table = Scratch().histogram;
    if (!BuildHistogramTable(image, Camera().GetBitDepth(), table.data())) return 0;
    // Entries from kHistogramUsedEntries on are 0 in every table built, so only the rest is copied.
    static_assert(sizeof(dv::view::HistogramTable) == sizeof(int32_t) * kHistogramEntries);
    std::memcpy(app.Histogram(), table.data(), sizeof(int32_t) * kHistogramUsedEntries);
    return 1;
}

bool CImageDlg::AnalysesFrame() {
    dv::view::ImageWindowApp& app = App();
    if (app.FocusShown().load() || app.HistogramShown().load()) return true;
    AcquireSRWLockShared(&app.ProfilesLock());
    const bool profiles = !app.Profiles().empty();
    ReleaseSRWLockShared(&app.ProfilesLock());
    return profiles;
}

int CImageDlg::SampleProfiles(const CDibImage& image, int reversed) {
    const int depth = Camera().GetBitDepth();
    dv::view::ImageWindowApp& app = App();
    dv::view::IProfileWindows& windows = ProfileWindows();
    // The record's window is read under the profiles lock: the UI thread removes records and
    // their windows under it exclusively.
    AcquireSRWLockShared(&app.ProfilesLock());
    for (const auto& profile : app.Profiles())
        if (profile && SampleProfile(image, reversed, depth, *profile)) windows.Invalidate(*profile);
    ReleaseSRWLockShared(&app.ProfilesLock());
    return 1;
}

COLORREF CImageDlg::GetPixelColor(const CDibImage& image, int x, int y) { return ::GetPixelColor(image, x, y); }

int CImageDlg::AutoExposureStep(const CDibImage& image) {
    CCameraUnit& cam = Camera();
    CameraUnitExposureControl control(cam);
    AutoExposureChange change;
    const int result =
        ::AutoExposureStep(dv::view::SharedAutoExposure(), cam, image, m_dDisplayFps.load(), Now(), control, &change);
    // Posted like the white-balance gains: the filter dialog shows the record's new value.
    const int camera = m_nCamera == 1 ? 1 : 0;
    if (change.control == kIdcGlobalGain) CImageSetDlg::PostGainsFound(camera, CImageSetDlg::kGlobalGainFound);
    if (change.control == kIdcExposure) CImageSetDlg::PostGainsFound(camera, CImageSetDlg::kExposureFound);
    return result;
}
