// The display thread and the drawing of a frame into the window: the direct paths (fit, below,
// at and above 100 %) when nothing is drawn over the frame, else the composite with the overlays;
// and the overlays burnt into a picture for saving.
#include <cstring>
#include <mutex>

#include "Clock.h"
#include "PhaseMarks.h"
#include "res/ids_view.h"
#include "view/CaptureLoop.h"
#include "view/FrameAnalysis.h"
#include "view/ImageDlg.h"
#include "camera/CameraUnit.h"
#include "view/ScopedCriticalSection.h"

using dv::view::FrameView;
using dv::view::OverlayInputs;

namespace {

constexpr int kDirectShowType = 1;
constexpr int kHalftoneType = 77;
constexpr int kColourMosaic = 2;  // colour mode whose display image is rebuilt from ring B
constexpr DWORD kRateWindowMs = 1000;
constexpr int kTextChars = 64;

// Texts of the current language drawn into pictures, loaded once per language module.
struct PictureTexts {
    wchar_t recording[kTextChars] = {};
    wchar_t retiming[kTextChars] = {};
    wchar_t unit[4][kTextChars] = {};
    HINSTANCE loadedFrom = nullptr;
    bool loaded = false;

    void Load(HINSTANCE module) {
        if (loaded && module == loadedFrom) return;
        LoadStringW(module, IDS_VIEW_RECORDING, recording, kTextChars);
        LoadStringW(module, IDS_VIEW_RETIMING, retiming, kTextChars);
        const UINT units[4] = {IDS_VIEW_UNIT_UM, IDS_VIEW_UNIT_MM, IDS_VIEW_UNIT_CM, IDS_VIEW_UNIT_M};
        for (int i = 0; i < 4; ++i) LoadStringW(module, units[i], unit[i], kTextChars);
        loadedFrom = module;
        loaded = true;
    }
};

// The texts of the current language: each window's display thread asks per frame, the first
// asker after a language change loads them.
// `module`: the resource module of the current language (the executable's texts when none is set).
const PictureTexts& Texts(HINSTANCE module) {
    static PictureTexts texts;
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    texts.Load(module ? module : GetModuleHandleW(nullptr));
    return texts;
}

bool EnsurePicture(CDibImage& img, int w, int h, int bpp) {
    if (img.m_nWidth == w && img.m_nHeight == h && img.m_nBpp == bpp && img.m_hDC) return true;
    if (img.Create(w, h, bpp) != 1) return false;
    if (bpp == 8) img.SetColorTable(0, nullptr, 0, 256);
    return true;
}

}  // namespace

void CImageDlg::GatherOverlayInputs(OverlayInputs& in) {
    const CCameraUnit& cam = Camera();
    in.binaryFlg = cam.m_BinaryFlg;
    in.binaryType = cam.m_BinaryType;
    in.binary = cam.m_Binary;
    in.falseColorMode = cam.m_FalseColorMode;
    in.levelShow = cam.m_LevelShow;
    in.levelPeakX = cam.m_LevelPeakX;
    in.levelPeakY = cam.m_LevelPeakY;
    in.levelLeft = cam.m_LevelLeft;
    in.levelRight = cam.m_LevelRight;
    in.levelTop = cam.m_LevelTop;
    in.levelBottom = cam.m_LevelBottom;
    in.recording = cam.m_Recording;
    in.retiming = cam.m_RecordRetiming.load() != nullptr;
    in.recTextPos = App().RecTextPos();
    {
        AcquireSRWLockShared(&App().ProfilesLock());
        in.profileCount = 0;
        for (const auto& p : App().Profiles()) {
            if (!p || in.profileCount >= dv::view::kMaxProfileLines) continue;
            in.profiles[in.profileCount++] = dv::view::ProfileLine{p->x1, p->y1, p->x2, p->y2};
        }
        ReleaseSRWLockShared(&App().ProfilesLock());
    }
    in.grid = App().Grid();
    in.target = App().Target();
    in.scale = App().Scale();
    in.workspace = &App().Workspace();
    in.counterResults = App().Counter().m_nResultCount;
    in.counterSaveFlg = App().Counter().m_bSaveFlg;
    in.measureSaveFlg = App().MeasureSaveFlg();
    in.painter = m_pItemPainter;
    {
        // The calibration dialog may change the chain meanwhile: take a copy of the entry.
        ScopedMeasureItemsLock lock;
        const SCALEPARAM* e = dv::view::CalibrationAt(App().ScaleChain(), App().Scale().Select);
        if (e) {
            const SCALEPARAM& src = *e;
            m_drawCalibration.x = src.x;
            m_drawCalibration.y = src.y;
            m_drawCalibration.Unit = src.Unit;
            m_drawCalibration.Da = src.Da;
            m_drawCalibration.Pos = src.Pos;
            m_drawCalibration.Size = src.Size;
            m_drawCalibration.Scale = src.Scale;
        }
        in.calibration = e ? &m_drawCalibration : nullptr;
    }
    const PictureTexts& t = Texts(App().TextModule());
    in.texts.recording = t.recording;
    in.texts.retiming = t.retiming;
    for (int i = 0; i < 4; ++i) in.texts.unit[i] = t.unit[i];
}

FrameView CImageDlg::CurrentFrameView(const RECT& picture) {
    FrameView v;
    v.zoomPercent = App().ZoomPercent(m_nCamera);
    v.zoom = v.zoomPercent ? v.zoomPercent / 100.0 : 1.0;
    v.scrollX = v.zoomPercent ? m_dScrollX.load() : 0.0;
    v.scrollY = v.zoomPercent ? m_dScrollY.load() : 0.0;
    v.nearest = Camera().m_Type == kDirectShowType;
    (void)picture;
    return v;
}

int CImageDlg::DrawFrameDirect(HDC dc, const RECT& r, const CDibImage& f, const FrameView& view) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    const RECT src = dv::view::VisibleSource(view, w, h);
    if (view.zoomPercent == 100 && f.m_hDC) {
        // At 100 % (the default) the visible part goes as 32-bit pixels, see PutPicture.
        const RECT part{src.left, src.top, src.left + w, src.top + h};
        if (dv::view::PutFramePart(dc, r.left, r.top, f, part, m_screenPicture)) return 1;
        return BitBlt(dc, r.left, r.top, w, h, f.m_hDC, src.left, src.top, SRCCOPY) ? 1 : 0;
    }
    const bool special = view.zoomPercent > 100 && Camera().m_Type == kHalftoneType;
    if (view.zoomPercent > 100 && !special && f.m_hDC) {
        SetStretchBltMode(dc, COLORONCOLOR);
        return StretchBlt(dc, r.left, r.top, w, h, f.m_hDC, src.left, src.top, src.right - src.left,
                          src.bottom - src.top, SRCCOPY)
                   ? 1
                   : 0;
    }
    // Fit, below 100 % and the stretch of camera type 77: through a picture of the rectangle's size.
    if (!EnsurePicture(m_drawPicture, w, h, f.m_nBpp == 8 ? 8 : 24)) return 0;
    if (special && App().HalftoneStretch() && f.m_hDC) {
        SetStretchBltMode(m_drawPicture.m_hDC, HALFTONE);
        SetBrushOrgEx(m_drawPicture.m_hDC, 0, 0, nullptr);
        const RECT whole{0, 0, w, h};
        m_drawPicture.StretchFrom(f, &whole, &src);
    } else {
        FrameView v = view;
        v.resizeAbove100 = 1;
        dv::view::DrawFrameInto(m_drawPicture, f, v);
    }
    GdiFlush();
    return dv::view::PutPicture(dc, r.left, r.top, m_drawPicture, &m_screenPicture) ? 1 : 0;
}

int CImageDlg::DrawFrame(HDC dc, const CDibImage& frame) {
    if (!dc) return 0;
    // The frame is looked at only under the lock: a start rebuilding the rings holds it too.
    ScopedCriticalSection lock(m_csDraw);
    if (frame.IsEmpty() || frame.m_nWidth <= 0 || frame.m_nHeight <= 0) return 0;
    OverlayInputs in;
    GatherOverlayInputs(in);
    const RECT r = GetPictureRect();
    if (r.right <= r.left || r.bottom <= r.top) return 1;
    if (dv::view::NeedsOverlays(in))
        return dv::view::ComposeFrame(dc, r, frame, CurrentFrameView(r), in, m_composePicture, m_composeWork,
                                      &m_screenPicture);
    return DrawFrameDirect(dc, r, frame, CurrentFrameView(r));
}

int CImageDlg::ComposeFrame(HDC dc, const CDibImage& frame) {
    OverlayInputs in;
    GatherOverlayInputs(in);
    const RECT r = GetPictureRect();
    return dv::view::ComposeFrame(dc, r, frame, CurrentFrameView(r), in, m_composePicture, m_composeWork);
}

int CImageDlg::RenderOverlaysForSave(CDibImage& dest, const CDibImage& frame) {
    ScopedCriticalSection lock(m_csDraw);
    OverlayInputs in;
    GatherOverlayInputs(in);
    dv::view::RenderOverlaysForSave(dest, frame, in);
    return 1;
}

void CImageDlg::CountDisplayedFrame(DWORD now, bool reprocess) {
    static std::atomic<bool> shown{false};
    dv::PhaseMarkOnce(shown, "first frame shown");
    m_nDisplayFrames.fetch_add(1);
    m_nShownFrames.fetch_add(1);
    const DWORD elapsed = now - m_dwDisplayFpsStart.load();
    if (elapsed <= kRateWindowMs) return;
    m_dDisplayFps = m_nDisplayFrames.load() * 1000.0 / elapsed;
    m_nDisplayFrames = 0;
    m_dwDisplayFpsStart = now;
    if (App().PrimaryView() != this) return;
    const int slot = m_nDisplaySlot.load(std::memory_order_acquire);
    if (reprocess && Camera().m_BayerArea && Camera().m_Color == kColourMosaic) {
        // The navigator shows the whole frame: process it whole once a second. Only colour
        // frames, whose display image is made anew from the mosaic: grey frames are processed in
        // place, and a second pass would flip and adjust them twice. The slot is held as a worker
        // holds it, and only while it still has a finished frame: one the capture thread is
        // refilling, or whose new frame a worker has yet to finish, is left alone this second.
        std::atomic<int>& busy = m_nSlotBusy[slot];
        busy.fetch_add(1);
        const uint64_t held = m_nSlotFrame[slot].load();
        if (held != 0 && held <= m_nProcessedCount.load()) ProcessWholeFrame(slot);
        busy.fetch_sub(1);
    }
    CopyToNavigator(m_ringDisplay[slot]);
}

void CImageDlg::CopyToNavigator(const CDibImage& shown) {
    // The start makes the navigator copy anew under the drawing lock.
    ScopedCriticalSection lock(m_csDraw);
    auto* copy = static_cast<CDibImage*>(App().PrimaryCopy());
    if (!copy || copy->IsEmpty() || shown.IsEmpty() || copy->BufferSize() != shown.BufferSize()) return;
    std::memcpy(copy->m_pBits, shown.m_pBits, shown.BufferSize());
    App().PrimaryValid() = 1;
}

void CImageDlg::DisplayLoop() {
    std::atomic<int>& state = m_nRunState[kRunStateDisplay];
    // The once-a-second processing of the whole frame; a frame in bands borrows worker 0's
    // memory and team instead.
    FrameWorkMemory memory;
    FrameWorkMemory::Lend lend(memory);
    dv::view::WaitForFirstHeartbeat(m_dwHeartbeat, state);
    uint64_t lastShown = m_nProcessedCount.load();
    HDC dc = m_hWnd ? ::GetDC(m_hWnd) : nullptr;  // without a window nothing is drawn
    while (state.load() != kRunEnd) {
        const DWORD now = dv::view::PipelineClock().TimeGetTime();
        const int pause = Camera().m_Timer;
        if (pause > 0) dv::view::PipelineSleep(static_cast<DWORD>(pause));
        // Taken before the count: a frame finished after this ends the wait at once.
        const uint64_t seen = m_frameProcessed.Seen();
        // The count first, then the slot: the workers store the slot first, so the slot read
        // holds this frame or a newer one.
        const uint64_t processed = m_nProcessedCount.load(std::memory_order_acquire);
        if (processed <= lastShown) {
            m_frameProcessed.WaitPast(seen, m_dwIdleWaitMs);
            continue;
        }
        lastShown = processed;
        DrawFrame(dc, m_ringDisplay[m_nDisplaySlot.load(std::memory_order_acquire)]);
        RecordFrame();
        IntervalSave(s_nDisplaySaveStamp);
        CountDisplayedFrame(now, true);
    }
    if (dc) ::ReleaseDC(m_hWnd, dc);
}
