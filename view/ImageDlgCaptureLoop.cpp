// The capture thread of the image window: the live loop and the trigger loop (CaptureLoop.h runs
// them), the fill table that turns a camera transfer into a ring slot, and the conversions and
// repairs of single camera types (FrameFill.h).
#include <cstring>

#include "Clock.h"
#include "view/CaptureLoop.h"
#include "view/FrameFill.h"
#include "view/FrameProcessing.h"
#include "view/ImageDlg.h"
#include "camera/CameraUnit.h"

namespace {

constexpr int kType17 = 17;
constexpr int kType18 = 18;
constexpr int kType25 = 25;
constexpr int kType48 = 48;
constexpr int kType76 = 76;
constexpr int kType95 = 95;
constexpr int kType101 = 101;
constexpr int kType102 = 102;  // the fixed converter sends the same YUV frames as type 101
constexpr int kResyncRegister = 0x8011;  // type 18: non-zero when the sensor lost its sync

// The window's work for the capture loops.
class WindowCaptureWork final : public dv::view::ICaptureWork {
public:
    WindowCaptureWork(CImageDlg& w, HDC dc = nullptr) : m_w(w), m_dc(dc) {}

    int FrameStatus() override { return m_w.CameraOps().GetFrameStatus(); }
    bool WaitForFrame(DWORD boundMs) override { return m_w.CameraOps().WaitFrameSignal(boundMs); }
    bool DropsStartFrames() override { return m_w.Camera().m_Type == kType25; }
    int FillSlot(int slot) override { return m_w.FillSlot(slot); }
    int RearmTrigger() override { return m_w.CameraOps().RearmTrigger(); }
    int WaitTriggerFrame() override { return m_w.CameraOps().WaitTriggerFrame(); }
    int FetchTriggeredFrame(int slot) override { return m_w.FetchTriggeredFrame(slot); }
    // The column repair of camera type 17 is the processing's first step.
    void ProcessAndDraw(int slot) override {
        m_w.ProcessFrame(slot);
        m_w.DrawFrame(m_dc, m_w.m_ringDisplay[slot]);
    }
    void AfterTriggeredFrame(int slot) override {
        if (m_w.AutoSaveRuns()) m_w.SaveStill(1);  // every triggered frame
        if (m_w.App().PrimaryView() == &m_w) m_w.CopyToNavigator(m_w.m_ringDisplay[slot]);
    }

private:
    CImageDlg& m_w;
    HDC m_dc;
};

dv::view::CaptureShared SharedOf(CImageDlg& w) {
    dv::view::CaptureShared s;
    s.heartbeat = &w.m_dwHeartbeat;
    s.runStates = w.m_nRunState;
    s.runStateCount = kRunStates;
    s.frameCount = &w.m_nFrameCount;
    s.writeSlot = &w.m_nWriteSlot;
    s.ringSize = &w.m_nRingSize;
    s.displaySlot = &w.m_nDisplaySlot;
    s.skipNextTrigger = &w.m_bSkipNextTrigger;
    s.ringLock = &w.m_csRing;
    s.newestFrame = &w.m_nNewestFrame;
    s.slotFrames = w.m_nSlotFrame;
    s.slotBusy = w.m_nSlotBusy;
    s.newFrame = &w.m_newFrame;
    s.processed = &w.m_frameProcessed;
    return s;
}

bool HasPixels(const CDibImage& img) { return !img.IsEmpty(); }

// Whether the camera's copy of a frame stays inside the slot: a window change the camera refused
// leaves it delivering its old, possibly larger frames. A camera that does not tell is trusted.
bool CopyFits(IImageCamera& camera, const CDibImage& slot) {
    const ImageFrameGeometry g = camera.GetFrameGeometry();
    return !g.Known() || g.Bytes() <= slot.BufferSize();
}

}  // namespace

void CImageDlg::CaptureLoop() {
    WindowCaptureWork work(*this);
    dv::view::RunCaptureLoop(SharedOf(*this), work);
}

void CImageDlg::TriggerCaptureLoop() {
    FrameWorkMemory memory;  // triggered frames are processed on this thread
    FrameWorkMemory::Lend lend(memory);
    HDC dc = m_hWnd ? ::GetDC(m_hWnd) : nullptr;  // without a window nothing is drawn
    WindowCaptureWork work(*this, dc);
    dv::view::RunTriggerCaptureLoop(SharedOf(*this), work);
    if (dc) ::ReleaseDC(m_hWnd, dc);
}

int CImageDlg::FillSlot(int d) {
    CCameraUnit& cam = Camera();
    const int colour = cam.m_Color;
    if (colour < 0 || colour > 2 || d < 0 || d >= kRingSlots) return 1;  // nothing to fill, still a turn
    CDibImage& t = colour == 0 ? m_ringDisplay[d] : m_ringProcessed[d];
    CDibImage& r = m_ringRaw[d];
    if (cam.IsRawBayerType()) {
        if (!GrabFrame(r)) return 0;
        ConvertBayerFrame(r, t);
    } else if (NeedsConversion(d)) {
        if (!GrabFrame(r)) return 0;
        ConvertWideFrame(r, t);
    } else if (colour == 2 && (cam.m_Type == kType101 || cam.m_Type == kType102 || cam.m_Type == kType76)) {
        if (!GrabFrame(r)) return 0;  // the worker converts from the raw slot
    } else {
        if (!GrabFrame(t)) return 0;
        RepackFrame(t);
    }
    AutoExposureStep(t);
    return 1;
}

int CImageDlg::FetchTriggeredFrame(int n) {
    CCameraUnit& cam = Camera();
    const int colour = cam.m_Color;
    if (colour < 0 || colour > 2 || n < 0 || n >= kRingSlots) return 1;
    CDibImage& t = colour == 0 ? m_ringDisplay[n] : m_ringProcessed[n];
    CDibImage& r = m_ringRaw[n];
    const bool raw = cam.IsRawBayerType() || NeedsConversion(n);
    CDibImage& into = raw ? r : t;
    if (!HasPixels(into) || !CopyFits(CameraOps(), into)) return 1;
    if (int result = CameraOps().GetSnapshot(into.m_pBits, 0, 0, 1)) return result;
    if (cam.IsRawBayerType()) {
        ConvertBayerFrame(r, t);
    } else if (raw) {
        RepairDefectPixels(r);
        ConvertWideFrame(r, t);
    } else {
        RepairDefectPixels(t);
    }
    return 0;
}

int CImageDlg::GrabFrame(CDibImage& target) {
    if (!HasPixels(target) || !CopyFits(CameraOps(), target)) return 0;
    if (CameraOps().GetImage(target.m_pBits, 0, 0, 1) != 0) return 0;
    CCameraUnit& cam = Camera();
    if (cam.m_Type == kType18) {
        int value = 0;
        if (CameraOps().ReadRegister(kResyncRegister, &value) && value != 0) {
            cam.ResyncSensor();
            return 0;
        }
    }
    if (cam.m_Type == kType48 && cam.m_DotFilterOn) RepairDefectPixels(target);
    if (cam.m_Type == kType95) dv::view::PatchLastRowType95(target);
    return 1;
}

bool CImageDlg::GrabsIntoRaw(int d) {
    CCameraUnit& cam = Camera();
    return cam.IsRawBayerType() || NeedsConversion(d) ||
           (cam.m_Color == 2 && (cam.m_Type == kType101 || cam.m_Type == kType102 || cam.m_Type == kType76));
}

bool CImageDlg::CameraGeometryFitsRings() {
    const ImageFrameGeometry g = CameraOps().GetFrameGeometry();
    if (!g.Known()) return true;
    const int colour = Camera().m_Color;
    if (colour < 0 || colour > 2) return true;  // nothing is filled
    // The raw ring holds the whole sensor and the conversions cut from it: the frame must fit.
    if (GrabsIntoRaw(0)) return g.Bytes() <= m_ringRaw[0].BufferSize();
    const CDibImage& target = colour == 0 ? m_ringDisplay[0] : m_ringProcessed[0];
    return g.width == target.m_nWidth && g.height == target.m_nHeight && g.Bytes() <= target.BufferSize();
}

int CImageDlg::ConvertBayerFrame(const CDibImage& raw, CDibImage& target) {
    const CCameraUnit& cam = Camera();
    const RECT source{cam.m_SizeEHS, cam.m_SizeEVS, cam.m_SizeEH, cam.m_SizeEV};
    return dv::view::ConvertBayerFrame(raw, target, cam.m_Type, cam.m_MirrorV, source);
}

int CImageDlg::ConvertWideFrame(const CDibImage& raw, CDibImage& target) {
    CCameraUnit& cam = Camera();
    const int startRow = dv::view::WideFrameStartRow(cam.m_Type, cam.m_MirrorV, cam.HasHardwareMirror(),
                                                     CameraOps().GetMaxHeight(), cam.m_SizeEV, cam.m_SizeEVS);
    return dv::view::ConvertWideFrame(raw, target, cam.m_SizeEHS, startRow);
}

int CImageDlg::RepackFrame(CDibImage& target) { return dv::view::RepackFrame(target, Camera().m_Type); }

int CImageDlg::RepairDefectPixels(CDibImage& target) {
    const CCameraUnit& cam = Camera();
    if (cam.m_Type != kType48) return 0;
    IImageCamera& ops = CameraOps();
    const dv::view::SensorWindow window =
        dv::view::DefectRepairWindow(ops.CanSetOutputSize(), cam.m_SizeEHS, cam.m_SizeEH, cam.m_SizeEVS,
                                     cam.m_SizeEV, ops.GetMaxWidth(), ops.GetMaxHeight());
    return dv::view::RepairDefectPixels(target, m_repairPairs, window);
}

int CImageDlg::NeedsConversion(int d) {
    if (d < 0 || d >= kRingSlots) return 0;
    const CCameraUnit& cam = Camera();
    const CDibImage& slot = m_ringDisplay[d];
    IImageCamera& ops = CameraOps();
    return dv::view::NeedsConversionFor(cam.m_Type, slot.m_nWidth, slot.m_nHeight, cam.m_SubSample,
                                        ops.CanSetOutputSize(), ops.GetMaxWidth(), ops.GetMaxHeight(),
                                        NeedsSoftwareSubsample());
}

int CImageDlg::NeedsSoftwareFlip() {
    const CCameraUnit& cam = Camera();
    return NeedsSoftwareFlipFor(cam.m_Type, cam.HasHardwareMirror(), cam.m_MirrorV);
}
