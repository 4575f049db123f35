// Thread entry procedures and loops of the image window. The entries are final: run the loop,
// then set the exit event as the very last touch of the window. The loops here only idle until
// their run state drops to 0; the capture, processing and display work replaces them.
#include "view/ImageDlg.h"

#include <algorithm>

#include "camera/CameraUnit.h"

namespace {

// The thread's own exit event, taken when it begins: the entry is written before the thread
// starts, and a stop that gave up waiting clears the entry but keeps the event open for it.
HANDLE OwnExitEvent(int camera, int slot) { return CImageDlg::s_hExitEvents[camera][slot]; }

// Sets the exit event: the last touch of the window's pipeline by this thread.
UINT FinishThread(HANDLE done) {
    if (done) SetEvent(done);
    return 0;
}

// Idles while the state is not 0.
void IdleUntilEnd(const std::atomic<int>& state) {
    while (state.load() != kRunEnd) Sleep(2);
}

}  // namespace

UINT CImageDlg::CaptureThreadProc(LPVOID window) {
    auto* self = static_cast<CImageDlg*>(window);
    HANDLE done = OwnExitEvent(self->CameraIndex(), 0);
    if (self->Camera().m_DisplayMode == 2) self->TriggerCaptureLoop();
    else self->CaptureLoop();
    return FinishThread(done);
}

UINT CImageDlg::DisplayThreadProc(LPVOID window) {
    auto* self = static_cast<CImageDlg*>(window);
    HANDLE done = OwnExitEvent(self->CameraIndex(), 1);
    self->DisplayLoop();
    return FinishThread(done);
}

template <int K>
UINT CImageDlg::WorkerThreadProc(LPVOID window) {
    auto* self = static_cast<CImageDlg*>(window);
    HANDLE done = OwnExitEvent(self->CameraIndex(), 2 + K);
    self->WorkerLoop(K);
    return FinishThread(done);
}

const AFX_THREADPROC CImageDlg::kWorkerThreadProcs[kMaxWorkerProcs] = {
    WorkerThreadProc<0>,  WorkerThreadProc<1>,  WorkerThreadProc<2>,  WorkerThreadProc<3>,  WorkerThreadProc<4>,
    WorkerThreadProc<5>,  WorkerThreadProc<6>,  WorkerThreadProc<7>,  WorkerThreadProc<8>,  WorkerThreadProc<9>,
    WorkerThreadProc<10>, WorkerThreadProc<11>, WorkerThreadProc<12>, WorkerThreadProc<13>, WorkerThreadProc<14>,
    WorkerThreadProc<15>, WorkerThreadProc<16>, WorkerThreadProc<17>, WorkerThreadProc<18>, WorkerThreadProc<19>,
};

void CImageDlg::CaptureLoop() { IdleUntilEnd(m_nRunState[kRunStateCapture]); }

void CImageDlg::TriggerCaptureLoop() { IdleUntilEnd(m_nRunState[kRunStateCapture]); }

void CImageDlg::DisplayLoop() { IdleUntilEnd(m_nRunState[kRunStateDisplay]); }

// The worker loop is in ImageDlgWorkers.cpp.
