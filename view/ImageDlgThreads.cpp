// Thread entry procedures of the image window: run the loop, then set the exit event as the very
// last touch of the window.
#include "view/ImageDlg.h"

#include <algorithm>

#include "ThreadRoles.h"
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

}  // namespace

UINT CImageDlg::CaptureThreadProc(LPVOID window) {
    auto* self = static_cast<CImageDlg*>(window);
    HANDLE done = OwnExitEvent(self->CameraIndex(), 0);
    dv::NameCurrentThread(L"image capture");
    if (self->Camera().m_DisplayMode == 2) self->TriggerCaptureLoop();
    else self->CaptureLoop();
    return FinishThread(done);
}

UINT CImageDlg::DisplayThreadProc(LPVOID window) {
    auto* self = static_cast<CImageDlg*>(window);
    HANDLE done = OwnExitEvent(self->CameraIndex(), 1);
    dv::NameCurrentThread(L"image display");
    self->DisplayLoop();
    return FinishThread(done);
}

template <int K>
UINT CImageDlg::WorkerThreadProc(LPVOID window) {
    auto* self = static_cast<CImageDlg*>(window);
    HANDLE done = OwnExitEvent(self->CameraIndex(), 2 + K);
    dv::NameCurrentThread(dv::kFrameWorkerThreadRole);
    self->WorkerLoop(K);
    return FinishThread(done);
}

const AFX_THREADPROC CImageDlg::kWorkerThreadProcs[kMaxWorkerProcs] = {
    WorkerThreadProc<0>,  WorkerThreadProc<1>,  WorkerThreadProc<2>,  WorkerThreadProc<3>,  WorkerThreadProc<4>,
    WorkerThreadProc<5>,  WorkerThreadProc<6>,  WorkerThreadProc<7>,  WorkerThreadProc<8>,  WorkerThreadProc<9>,
    WorkerThreadProc<10>, WorkerThreadProc<11>, WorkerThreadProc<12>, WorkerThreadProc<13>, WorkerThreadProc<14>,
    WorkerThreadProc<15>, WorkerThreadProc<16>, WorkerThreadProc<17>, WorkerThreadProc<18>, WorkerThreadProc<19>,
};

// CaptureLoop, TriggerCaptureLoop: ImageDlgCaptureLoop.cpp. DisplayLoop: ImageDlgDisplay.cpp.

// The worker loop is in ImageDlgWorkers.cpp.
