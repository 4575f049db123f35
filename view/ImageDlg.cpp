// The image window object: construction, destruction, rings and the DirectShow callback face.
#include "view/ImageDlg.h"
#include "camera/CameraUnit.h"

#include <mmsystem.h>

#include "res/ids_view.h"
#include "view/ProfileWindows.h"
#include "view/ScopedCriticalSection.h"

HANDLE CImageDlg::s_hExitEvents[kCameraIndices][kExitEventSlots] = {};
std::atomic<uint64_t> CImageDlg::s_nWorkerClaims[kCameraIndices][kMaxWorkerProcs] = {};

CImageDlg::CImageDlg(CWnd* parent) : CDialog(IDD_IMAGE, parent) {
    const DWORD now = timeGetTime();
    m_dwDisplayFpsStart = now;
    m_dwProcessFpsStart = now;
    InitializeCriticalSection(&m_csRing);
    InitializeCriticalSection(&m_csDraw);
}

CImageDlg::~CImageDlg() {
    // The destroy handler has stopped the threads; an object that never had a window (or whose
    // threads still run for another reason) stops them here rather than free what they use.
    if (HasThreadEntries()) StopCapture();
    // The recording's writer thread writes for this object: it ends, and the file is completed.
    if (m_recordHandOff.Running()) StopRecording();
    if (m_hStartEvent) CloseHandle(m_hStartEvent);
    m_hStartEvent = nullptr;
    // Threads that outlived the stop still hold this object: wait for them without a bound
    // rather than free what they use.
    for (HANDLE h : m_abandoned) {
        WaitForSingleObject(h, INFINITE);
        CloseHandle(h);
    }
    m_abandoned.clear();
    DeleteCriticalSection(&m_csRing);
    DeleteCriticalSection(&m_csDraw);
    m_repairPairs.clear();
    for (int i = 0; i < kRingSlots; ++i) m_ringRaw[i].Destroy();
    for (int i = 0; i < kRingSlots; ++i) m_ringProcessed[i].Destroy();
    for (int i = 0; i < kRingSlots; ++i) m_ringDisplay[i].Destroy();
    delete m_pUnitOps;
}

void CImageDlg::OnDestroy() {
    KillSlideTimer();
    DestroySlideShowBar();
    CDialog::OnDestroy();
    StopCapture();
    // A recording ends with its window: the file is completed and its writer thread ends.
    if (m_recordHandOff.Running()) StopRecording();
    dv::view::ImageWindowApp& app = App();
    if (app.PrimaryView() == this) {
        ScopedCriticalSection lock(m_csDraw);  // the navigator reads its copy under this lock
        app.PrimaryVisible() = RECT{};
        app.PrimaryValid() = -1;
        app.PrimaryChanged() = 0;
        delete static_cast<CDibImage*>(app.PrimaryCopy());
        app.PrimaryCopy() = nullptr;
        app.PrimaryView() = nullptr;
    }
    CMeasureWorkspace& ws = app.Workspace();
    if (ws.m_nMode == 1) ws.DiscardNewItem();
    KillTimer(kTimerHeartbeat);
    RemoveProfileWindows();
}

dv::view::IProfileWindows& CImageDlg::ProfileWindows() {
    return m_pProfileWindows ? *m_pProfileWindows : dv::view::DefaultProfileWindows();
}

CCameraUnit& CImageDlg::Camera() const { return App().Camera(CameraIndex()); }

IImageCamera& CImageDlg::CameraOps() {
    if (m_pCameraOps) return *m_pCameraOps;
    if (!m_pUnitOps) m_pUnitOps = dv::view::MakeCameraUnitOps(Camera());
    return *m_pUnitOps;
}

bool CImageDlg::HasThreadEntries() const {
    for (HANDLE h : s_hExitEvents[CameraIndex()])
        if (h) return true;
    return false;
}

// The rings are made and released under the drawing lock: the window's thread may be painting
// the display slot while a start on another thread rebuilds them.
void CImageDlg::DestroyRings() {
    ScopedCriticalSection lock(m_csDraw);
    for (int i = 0; i < kRingSlots; ++i) {
        m_ringDisplay[i].Destroy();
        m_ringProcessed[i].Destroy();
        m_ringRaw[i].Destroy();
    }
}

bool CImageDlg::CreateRawRing(int width, int height, int bpp) {
    ScopedCriticalSection lock(m_csDraw);
    bool ok = true;
    for (int i = 0; i < m_nRingSize; ++i) ok = m_ringRaw[i].Create(width, height, bpp) == 1 && ok;
    return ok;
}

bool CImageDlg::CreateRings(int colour, int width, int height, int rawWidth, int rawHeight) {
    // Slot formats per colour mode: display, processed (0 = none), raw.
    struct SlotFormats {
        int display, processed, raw;
    };
    static constexpr SlotFormats kFormats[] = {
        {8, 0, 8},    // 0: 8-bit grey
        {8, 16, 16},  // 1: 16-bit grey
        {24, 8, 8},   // 2: colour (the processed slot holds the Bayer mosaic)
    };
    if (colour < 0 || colour > 2) return true;
    const SlotFormats& f = kFormats[colour];
    ScopedCriticalSection lock(m_csDraw);
    bool ok = true;
    for (int i = 0; i < m_nRingSize; ++i) {
        ok = m_ringDisplay[i].Create(width, height, f.display) == 1 && ok;
        if (f.display == 8) m_ringDisplay[i].SetColorTable(0, nullptr, 0, 256);
        if (f.processed) {
            ok = m_ringProcessed[i].Create(width, height, f.processed) == 1 && ok;
            if (f.processed == 8) m_ringProcessed[i].SetColorTable(0, nullptr, 0, 256);
        }
    }
    return CreateRawRing(rawWidth, rawHeight, f.raw) && ok;
}

HRESULT STDMETHODCALLTYPE CImageDlg::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, __uuidof(ISampleGrabberCB)) || IsEqualIID(iid, IID_IUnknown)) {
        *out = static_cast<ISampleGrabberCB*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE CImageDlg::SampleCB(double, IMediaSample*) { return 0; }

// BufferCB: ImageDlgDirectShow.cpp.
