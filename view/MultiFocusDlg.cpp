#include "view/MultiFocusDlg.h"

#include <atomic>
#include <cwchar>

#include "WideFormat.h"
#include "app/AppMessages.h"
#include "camera/CameraUnit.h"
#include "image/PictureFile.h"
#include "image/fusion/FusionImage.h"
#include "measure/PopupPlacement.h"
#include "res/ids_view.h"
#include "view/ImageDlg.h"
#include "view/ImageWindowApp.h"
#include "view/MyFileDialog.h"

namespace {

constexpr UINT_PTR kTimerButtons = 1224;
constexpr UINT kTimerButtonsMs = 50;
constexpr int kSaveQuality = 60;
constexpr int kFusionBits = 24;
constexpr DWORD kInsideWaitMs = 5000;  // bound of the wait for the processing threads to leave

// The running number of "Save.AutoMode" proposals: from 1 per program run.
std::atomic<int> g_proposals{0};

const wchar_t* ExtensionOf(int filterIndex) {
    static const wchar_t* const kExtensions[] = {L".bmp", L".jpg", L".tif", L".png"};
    return filterIndex >= 1 && filterIndex <= 4 ? kExtensions[filterIndex - 1] : kExtensions[0];
}

}  // namespace

MultiFocusWork::~MultiFocusWork() {
    if (workerDone) ::CloseHandle(workerDone);
}

std::atomic<CMultiFocusDlg*> CMultiFocusDlg::s_open{nullptr};
std::atomic<int> CMultiFocusDlg::s_inside{0};

CMultiFocusDlg::CMultiFocusDlg(CWnd* parent, std::unique_ptr<IFusionEngine> engine)
    : CDialog(IDD, parent),
      m_work(std::make_shared<MultiFocusWork>(engine ? std::move(engine) : MakeFusionEngine())),
      m_nCommand(m_work->command),
      m_nWorkerState(m_work->workerState),
      m_dwWorkerPollMs(m_work->pollMs) {}

CMultiFocusDlg::~CMultiFocusDlg() {
    Unregister();
    StopWorker();
}

void CMultiFocusDlg::FeedFrame(int camera, CDibImage& frame, const FlipParams& display) {
    // Counted in before the popup is read: a closing popup that sees no one inside knows that no
    // thread can still reach it.
    s_inside.fetch_add(1);
    // With two cameras both windows feed: only the frames of the popup's camera count.
    if (CMultiFocusDlg* dlg = s_open.load(); dlg && dlg->CameraIndex() == camera) dlg->OnNewFrame(frame, display);
    s_inside.fetch_sub(1);
}

void CMultiFocusDlg::Unregister() {
    CMultiFocusDlg* self = this;
    s_open.compare_exchange_strong(self, nullptr);
    CMultiFocusDlg*& app = dv::view::DefaultImageWindowApp().MultiFocusPopup();
    if (app == this) app = nullptr;
    m_work->window = nullptr;
    if (m_work->closed.exchange(true)) return;  // closed and waited already (the window went first)
    const DWORD start = GetTickCount();
    while (s_inside.load() > 0 && GetTickCount() - start < kInsideWaitMs) Sleep(1);
}

BOOL CMultiFocusDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    PlaceNearCursor();
    SetTimer(kTimerButtons, kTimerButtonsMs);
    dv::view::ImageWindowApp& app = dv::view::DefaultImageWindowApp();
    const int camera = app.CurCamera() == 1 ? 1 : 0;
    m_nCamera = camera;
    app.MultiFocusPopup() = this;
    m_work->window = m_hWnd;
    s_open = this;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_MULTIFOCUS_SAVE), FALSE);
    CWnd* main = app.MainWnd();
    if (app.Camera(camera).m_DisplayMode != 1 && main && ::IsWindow(main->m_hWnd))
        ::SendMessageW(main->m_hWnd, WM_APP_REDRAW_CAMERA, camera, 0);
    return TRUE;
}

void CMultiFocusDlg::PlaceNearCursor() {
    POINT cursor = {};
    ::GetCursorPos(&cursor);
    POINT topLeft = {cursor.x - kWidth / 2, cursor.y - kHeight / 2};
    if (HMONITOR monitor = ::MonitorFromPoint(cursor, MONITOR_DEFAULTTONULL)) {
        MONITORINFO info = {sizeof(info)};
        if (::GetMonitorInfoW(monitor, &info))
            topLeft = ClampToMonitor(topLeft, SIZE{kWidth, kHeight}, cursor, &info.rcMonitor, 1);
    }
    ::SetWindowPos(m_hWnd, nullptr, topLeft.x, topLeft.y, kWidth, kHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CMultiFocusDlg::OnCommand(WPARAM wp, LPARAM lp) {
    switch (LOWORD(wp)) {
    case IDC_MULTIFOCUS_START: OnStart(); return TRUE;
    case IDC_MULTIFOCUS_SAVE: OnSave(); return TRUE;
    case IDCANCEL: EndDialog(IDCANCEL); return TRUE;
    default: return CDialog::OnCommand(wp, lp);
    }
}

void CMultiFocusDlg::OnStart() {
    if (m_hWnd) ::EnableWindow(::GetDlgItem(m_hWnd, IDC_MULTIFOCUS_START), FALSE);
    int idle = kIdle;
    m_nCommand.compare_exchange_strong(idle, kStart);
}

// Saved on the window's thread: a processing thread never waits for a modal dialog (the stop of
// the capture waits for those threads). The claim keeps a Start from taking a frame meanwhile.
void CMultiFocusDlg::OnSave() {
    int idle = kIdle;
    if (!HasWork() || !m_nCommand.compare_exchange_strong(idle, kBusy)) return;
    dv::view::ImageWindowApp& app = dv::view::DefaultImageWindowApp();
    const SaveSettingsBlock& save = app.Save();
    wchar_t name[MAX_PATH] = {}, path[MAX_PATH] = {};
    if (save.AutoMode) {
        dv::FormatWide(name, L"%s%04d%s", save.Base, g_proposals.fetch_add(1) + 1, ExtensionOf(save.FilterIndex));
    } else {
        SYSTEMTIME t = {};
        ::GetLocalTime(&t);
        dv::FormatWide(name, L"%4d%02d%02d%02d%02d%02d%03d%s", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                       t.wSecond, t.wMilliseconds, ExtensionOf(save.FilterIndex));
    }
    dv::FormatWide(path, L"%s%s", app.StillFolder(), name);
    if (AskSavePath(path, MAX_PATH)) SaveWork(path);
    m_nCommand = kIdle;
}

int CMultiFocusDlg::AskSavePath(wchar_t* path, size_t size) {
    dv::view::ImageWindowApp& app = dv::view::DefaultImageWindowApp();
    return AskStillPathByDialog(m_hWnd, path, size, app.SaveFilterIndex(), app.TextModule());
}

bool CMultiFocusDlg::HasWork() { return m_work->hasImage.load(); }

int CMultiFocusDlg::SaveWork(const wchar_t* path) {
    std::lock_guard<std::mutex> hold(m_work->lock);
    if (!m_work->image || !path) return 0;
    return SaveImageFile(path, *m_work->image, kSaveQuality, 10, 1) ? 1 : 0;
}

void CMultiFocusDlg::OnTimer(UINT_PTR id) {
    if (id == kTimerButtons && m_hWnd) {
        const int state = m_nWorkerState.load();
        const bool pending = state == kSeed || state == kReseed;
        if (!pending && m_nCommand.load() == kIdle) ::EnableWindow(::GetDlgItem(m_hWnd, IDC_MULTIFOCUS_START), TRUE);
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_MULTIFOCUS_SAVE), HasWork() && !pending);
    }
    CDialog::OnTimer(id);
}

void CMultiFocusDlg::OnPaint() {
    CPaintDC dc(this);
    // While the worker or a frame fuses, the picture is painted with the next invalidation.
    std::unique_lock<std::mutex> hold(m_work->lock, std::try_to_lock);
    const CDibImage* work = m_work->image.get();
    if (!hold.owns_lock() || !work || work->IsEmpty()) return;
    GdiFlush();
    const int mode = ::SetStretchBltMode(dc.m_hDC, HALFTONE);
    ::StretchBlt(dc.m_hDC, 0, kPictureTop, kPictureWidth, kPictureHeight, work->m_hDC, 0, 0, work->m_nWidth,
                 work->m_nHeight, SRCCOPY);
    ::SetStretchBltMode(dc.m_hDC, mode);
}

void CMultiFocusDlg::OnRButtonDown(UINT, CPoint) { EndDialog(IDCANCEL); }

void CMultiFocusDlg::OnDestroy() {
    KillTimer(kTimerButtons);
    Unregister();
    StopWorker();
    CDialog::OnDestroy();
}

void CMultiFocusDlg::OnNewFrame(CDibImage& frame, const FlipParams& display) {
    if (!m_hWnd || frame.IsEmpty()) return;
    // The fusion of a frame can outlast the close's wait for this thread: from here on only the
    // block, held here, is used.
    const std::shared_ptr<MultiFocusWork> work = m_work;
    int start = kStart;
    if (!work->command.compare_exchange_strong(start, kBusy)) return;
    TakeFrame(work, frame, display);
    work->command = kIdle;
    if (HWND window = work->window.load()) ::InvalidateRect(window, nullptr, FALSE);
}

int CMultiFocusDlg::TakeFrame(const std::shared_ptr<MultiFocusWork>& work, CDibImage& frame,
                              const FlipParams& display) {
    MultiFocusWork& w = *work;
    // Only this claim makes the work image, so whether it exists cannot change meanwhile.
    const bool seeding = !w.hasImage.load();
    // The 24-bit picture of the frame, made before the lock (a fusion may hold it long): a 16-bit
    // frame goes through the display's conversion, GDI would read it as 5-5-5 colour.
    CDibImage converted;
    if ((seeding || frame.m_nBpp != kFusionBits) && !CImageDlg::ToRgb24(frame, display, converted)) return 0;
    const CDibImage& rgb = converted.IsEmpty() ? frame : converted;
    std::unique_lock<std::mutex> hold(w.lock);
    if (seeding) {
        auto seed = std::make_unique<CDibImage>();
        seed->Swap(converted);
        w.image = std::move(seed);
        w.hasImage = true;
        hold.unlock();
        StartWorker(work);
        return 1;
    }
    if (rgb.m_nWidth != w.image->m_nWidth || rgb.m_nHeight != w.image->m_nHeight) return 0;  // another size
    // A seed that failed earlier is made again first, so the frame joins the fused picture so far
    // (one the worker has still to make is left to it).
    const int state0 = w.workerState.load();
    if (!w.seeded && state0 != kSeed && state0 != kReseed && !(w.seeded = Seed(w, true, true))) return 0;
    GdiFlush();
    if (w.fusion->AddImage(kFusionBits, rgb.m_pBits) != CFusionImage::kOk ||
        w.fusion->GetResult(kFusionBits, w.image->m_pBits) != CFusionImage::kOk) {
        // The work image is unchanged, but the fusers may hold the frame in some planes only:
        // the fusion starts again from the work image.
        w.seeded = Seed(w, false, true);
        return 0;
    }
    // The worker re-seeds from the fused picture, unless the close has asked it to stop (or it has
    // ended): a plain store here would take back the stop request.
    int state = w.workerState.load();
    while (state != kStopRequested && state != kWorkerEnded && state != kNoWorker &&
           !w.workerState.compare_exchange_weak(state, kReseed)) {
    }
    return 1;
}

bool CMultiFocusDlg::Seed(MultiFocusWork& w, bool resize, bool renew) {
    const bool ok = (!resize || w.fusion->SetSize(w.image->m_nWidth, w.image->m_nHeight) == CFusionImage::kOk) &&
                    (!renew || w.fusion->Reset() == CFusionImage::kOk) &&
                    (GdiFlush(), w.fusion->AddImage(kFusionBits, w.image->m_pBits) == CFusionImage::kOk);
    if (!ok) w.fusion->Reset();  // no plane a picture ahead of the others
    return ok;
}

void CMultiFocusDlg::StartWorker(const std::shared_ptr<MultiFocusWork>& work) {
    MultiFocusWork& w = *work;
    if (w.closed || w.workerStarted || w.workerState.load() == kStopRequested) return;  // one worker per block
    if (!w.workerDone) w.workerDone = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!w.workerDone) return;
    ::ResetEvent(w.workerDone);
    w.workerState = kSeed;
    // The worker's own reference to the block, released by the worker as it ends.
    auto* mine = new std::shared_ptr<MultiFocusWork>(work);
    if (HANDLE thread = ::CreateThread(nullptr, 0, &CMultiFocusDlg::ThreadProc, mine, 0, nullptr)) {
        ::CloseHandle(thread);
        // The close sets `closed`, then reads `workerStarted`; this sets one and reads the other, so
        // at least one side sees the worker and asks it to stop.
        w.workerStarted = true;
        if (w.closed) RequestStop(w);
        return;
    }
    delete mine;
    w.workerState = kNoWorker;
}

void CMultiFocusDlg::StopWorker() {
    if (!m_work->workerStarted.exchange(false)) return;
    MultiFocusWork& w = *m_work;
    RequestStop(w);
    // A step of the worker is one fusion of one picture. Past the bound the worker is left to end
    // on its own: it holds the block, and the stop request stays for it to see.
    if (::WaitForSingleObject(w.workerDone, m_dwWorkerWaitMs) != WAIT_OBJECT_0) return;
    w.workerState = kNoWorker;
}

void CMultiFocusDlg::RequestStop(MultiFocusWork& w) {
    int state = w.workerState.load();
    while (state != kWorkerEnded && !w.workerState.compare_exchange_weak(state, kStopRequested)) {
    }
}

DWORD WINAPI CMultiFocusDlg::ThreadProc(LPVOID param) {
    std::unique_ptr<std::shared_ptr<MultiFocusWork>> mine(static_cast<std::shared_ptr<MultiFocusWork>*>(param));
    const std::shared_ptr<MultiFocusWork> work = *mine;
    mine.reset();
    WorkerLoop(*work);
    int state = kSeed;
    if (!work->workerState.compare_exchange_strong(state, kWorkerEnded)) {
        state = kReseed;
        work->workerState.compare_exchange_strong(state, kWorkerEnded);
    }
    ::SetEvent(work->workerDone);  // the block is released after this, by whoever holds it last
    return 0;
}

void CMultiFocusDlg::WorkerLoop(MultiFocusWork& work) {
    for (;;) {
        int state = work.workerState.load();
        if (state == kStopRequested) return;
        if (state == kSeed || state == kReseed) {
            {
                std::lock_guard<std::mutex> hold(work.lock);
                work.seeded = Seed(work, state == kSeed, state == kReseed);
            }
            work.workerState.compare_exchange_strong(state, kWorkerIdle);  // unless a stop came meanwhile
        }
        Sleep(work.pollMs.load());
    }
}
