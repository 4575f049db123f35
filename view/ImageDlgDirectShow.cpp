// Frames of a DirectShow device: the sample grabber calls BufferCB on the streaming thread, which
// does the work of the capture thread, a worker and the display thread (drawing and recording)
// for each frame, always in the display slot of the ring.
#include <algorithm>
#include <cstring>

#include "Clock.h"
#include "camera/CameraUnit.h"
#include "view/CaptureLoop.h"
#include "view/ImageDlg.h"

HRESULT STDMETHODCALLTYPE CImageDlg::BufferCB(double, BYTE* buffer, LONG length) {
    const int n = m_nDisplaySlot.load();
    CDibImage& slot = m_ringDisplay[n];
    if (!buffer || length <= 0 || slot.IsEmpty()) return S_OK;
    // A longer buffer is cut to the slot; a shorter one fills only the first bytes.
    std::memcpy(slot.m_pBits, buffer, std::min(static_cast<size_t>(length), slot.BufferSize()));
    FrameWorkMemory::Lend lend(m_callbackMemory);
    ProcessFrame(n);
    if (m_hWnd) {
        HDC dc = ::GetDC(m_hWnd);
        DrawFrame(dc, slot);
        ::ReleaseDC(m_hWnd, dc);
    }
    // A recording holds the frames shown, as the display thread's do for the other cameras.
    RecordFrame();
    IntervalSave(m_nCallbackSaveStamp);
    CountDisplayedFrame(dv::view::PipelineClock().TimeGetTime(), false);
    const int pause = Camera().m_Timer;
    if (pause > 0) dv::view::PipelineSleep(static_cast<DWORD>(pause));  // throttles the stream
    return S_OK;
}
