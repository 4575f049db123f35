// Live capture start and stop of the image window: sizing the rings, preparing the device,
// pushing the stored settings into the camera, and starting and ending the pipeline threads.
#include "view/ImageDlg.h"

#include <mmsystem.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <thread>

#include "Clock.h"
#include "PhaseMarks.h"
#include "app/AppMessages.h"
#include "app/AppTexts.h"
#include "camera/CameraTypes.h"
#include "camera/CameraUnit.h"
#include "res/ids_view.h"
#include "view/ScopedCriticalSection.h"
#include "mfc/MessageBoxFace.h"

using namespace dv::view;

namespace {

constexpr int kTriggerTimeoutMs = 60000;
constexpr int kType51SkipRegister = 0x1C;
constexpr int kType51NoSkipValue = 9;
// Repair-list files are flat arrays of two little-endian int32; more records than any sensor has
// columns or defects mean a wrong file.
constexpr size_t kRepairRecordBytes = 8;
constexpr size_t kMaxRepairRecords = 1 << 20;

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

// Width of the focus-position register per family; 0 where the camera has none.
unsigned FocusRegisterMask(int type) {
    if (IsT2TypeCode(type)) return 0xFFFF;
    if (InRange(type, 44, 66)) return 0xFF;  // Nox line (type 54 through its own base)
    if (InRange(type, 91, 99)) return 0xFFFF;     // 91..94, 96..99 and 95: 16-bit registers
    return 0;
}

// The step of a subsampling setting: 2, 4, 8, or 1.
int SubsampleDivisor(int subSample) {
    switch (subSample) {
    case 1: case 17: return 2;
    case 2: case 18: return 4;
    case 3: case 19: return 8;
    default: return 1;
    }
}

// Reads a repair list: (a, b) records of the whole file in file order; empty when it cannot.
std::vector<std::pair<int, int>> ReadRepairFile(const wchar_t* path) {
    std::vector<std::pair<int, int>> out;
    if (!path || !path[0]) return out;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return out;
    LARGE_INTEGER size = {};
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0 &&
        static_cast<unsigned long long>(size.QuadPart) / kRepairRecordBytes <= kMaxRepairRecords) {
        const size_t records = static_cast<size_t>(size.QuadPart) / kRepairRecordBytes;
        std::vector<unsigned char> bytes(records * kRepairRecordBytes);
        DWORD got = 0;
        if (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) && got == bytes.size()) {
            auto word = [&](size_t at) {
                return static_cast<int>(static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
                                        static_cast<uint32_t>(bytes[at + 2]) << 16 |
                                        static_cast<uint32_t>(bytes[at + 3]) << 24);
            };
            out.reserve(records);
            for (size_t i = 0; i < records; ++i)
                out.emplace_back(word(i * kRepairRecordBytes), word(i * kRepairRecordBytes + 4));
        }
    }
    CloseHandle(file);
    return out;
}

class WaitCursor {
public:
    WaitCursor() : m_old(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(m_old); }

private:
    HCURSOR m_old;
};

}  // namespace

// --- Rules ---

SIZE CImageDlg::OutputSize(int type, int width, int height, int subSample) {
    if (type == 29 && subSample != 0) {
        if (width == 4000) width = 2048;
        if (height == 3000) height = 1080;
    }
    const int d = SubsampleDivisor(subSample);
    return SIZE{width / d, height / d};
}

int CImageDlg::WorkerCount(int width, int height) {
    const long long pixels = static_cast<long long>(width) * height;
    return pixels > kLargePicturePixels ? kWorkersLargePicture : kWorkersDefault;
}

int CImageDlg::BandRunners(int width, int height, int processors) {
    const long long pixels = static_cast<long long>(width) * height;
    if (pixels <= kLargePicturePixels) return 1;
    return std::clamp(processors, 1, kMaxBandRunners);
}

int CImageDlg::ConverterVideoFormat(int height, int width) {
    static constexpr struct {
        int height, width;
    } kFormats[] = {{480, 640}, {470, 640}, {480, 720}, {470, 720}, {576, 720}, {560, 720}, {576, 768}, {560, 768}};
    for (int i = 0; i < static_cast<int>(std::size(kFormats)); ++i)
        if (kFormats[i].height == height && kFormats[i].width == width) return i;
    return -1;
}

void CImageDlg::ClampWindowToSensor(int& x, int& y, int& width, int& height, int sensorWidth, int sensorHeight) {
    auto clampAxis = [](int& start, int& length, int sensor) {
        if (sensor <= 0) return;
        if (length <= 0 || length > sensor) length = sensor;
        start = std::clamp(start, 0, sensor - length);
    };
    clampAxis(x, width, sensorWidth);
    clampAxis(y, height, sensorHeight);
}

int CImageDlg::NeedsSoftwareSubsample() {
    CCameraUnit& unit = Camera();
    IImageCamera& cam = CameraOps();
    const int s = cam.GetSubSampleCount();
    const int b = unit.m_Type == 43 ? cam.GetBinningStepCount() : 0;
    switch (unit.m_SubSample) {
    case 1: return s <= 1;
    case 2: return s <= 2;
    case 3: return s <= 3;
    case 17: return b <= 1;
    case 18: return b <= 2;
    case 19: return b <= 3;
    default: return 0;
    }
}

// --- Run states ---

// The threads waiting for their next event look at their run state again.
void CImageDlg::WakePipeline() {
    m_newFrame.Notify();
    m_frameProcessed.Notify();
}

void CImageDlg::SetAllRunStates(int state) {
    for (auto& s : m_nRunState) s.store(state);
    WakePipeline();
}

void CImageDlg::MoveRunStates(int from, int to) {
    for (auto& s : m_nRunState) {
        int expected = from;
        s.compare_exchange_strong(expected, to);
    }
    WakePipeline();
}

void CImageDlg::PauseThreads() { MoveRunStates(kRunGo, kRunPause); }

void CImageDlg::ResumeThreads() { MoveRunStates(kRunPause, kRunGo); }

void CImageDlg::RestartRateCounters() {
    const DWORD now = timeGetTime();
    m_nDisplayFrames = 0;
    m_dwDisplayFpsStart = now;
    m_dDisplayFps = 0.0;
    m_nProcessFrames = 0;
    m_dwProcessFpsStart = now;
    m_dProcessFps = 0.0;
}

// --- Start ---

void CImageDlg::SetTemperatureTimer(bool on) {
    if (!m_hWnd) return;
    if (GetWindowThreadProcessId(m_hWnd, nullptr) != GetCurrentThreadId()) {
        ::PostMessageW(m_hWnd, WM_APP_VIEW_TEMPERATURE_TIMER, on ? 1 : 0, 0);
        return;
    }
    if (on) SetTimer(kTimerTemperature, kTemperatureFirstTickMs);
    else KillTimer(kTimerTemperature);
}

LRESULT CImageDlg::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_APP_VIEW_TEMPERATURE_TIMER) {
        SetTemperatureTimer(wp != 0);
        return 0;
    }
    if (msg == WM_APP_VIEW_RECORDING_FAILED) {
        PostToMain(WM_APP_INVALIDATE, 1);  // the panel's record label follows a recording that ended
        ShowRecordingFailure(static_cast<UINT>(wp));
        return 0;
    }
    if (msg == WM_APP_VIEW_STILL_SAVED) {
        OnStillSaved(static_cast<int>(wp), reinterpret_cast<wchar_t*>(lp));
        return 0;
    }
    return CDialog::WindowProc(msg, wp, lp);
}

void CImageDlg::ShowStartMessage(UINT stringId) {
    wchar_t text[kTextMax];
    LoadText(text, stringId);
    AfxShowMessageBox(m_hWnd, text, App().AppName(), MB_OK | MB_ICONEXCLAMATION);
}

int CImageDlg::FailStart(UINT messageId) {
    if (messageId) ShowStartMessage(messageId);
    Camera().m_DisplayMode = 0;
    if (m_hStartEvent) SetEvent(m_hStartEvent);
    return 0;
}

bool CImageDlg::SelectStartDevice() {
    CCameraUnit& unit = Camera();
    IImageCamera& cam = CameraOps();
    const int device = unit.m_SettingDevice;
    if (!cam.IsDeviceAvailable(device)) return false;
    if (unit.m_Type == kCameraTypeConverter) {
        int format = ConverterVideoFormat(unit.m_SizeEV, unit.m_SizeEH);
        if (format >= 0) {
            cam.SetVideoFormat(format <= 3 ? 0 : 1);
            cam.SetSquarePixel(unit.m_SizeEH == 640 || unit.m_SizeEH == 768 ? 1 : 0);
        } else {
            format = 0;
        }
        if (cam.SelectDevice(device, format) != 0) return false;
    } else if (unit.m_Type == kCameraTypeConverterBore) {
        cam.SetSquarePixel(1);
        if (cam.SelectDevice(device, 0) != 0) return false;
    }
    if (device != cam.GetDeviceIndex()) {
        if (cam.SelectDevice(device, 1) != 0) return false;
        if (!App().SelectCameraConfigFile(m_nCamera)) return false;
    }
    return true;
}

void CImageDlg::SetTransferDepth(int type, int colour, int width, int height) {
    IImageCamera& cam = CameraOps();
    switch (type) {
    case 101:
    case 102:
        cam.SetBitMode16(colour == 0 ? 0 : 1);
        if (colour == 2) CreateRawRing(width, height, 16);
        return;
    case 76:
        CreateRawRing(width, height, 16);
        cam.SetBitMode16(1);
        return;
    case 88:
        // 16-bit samples only for 16-bit grey: the rings of the 8-bit and colour modes hold 8-bit
        // samples, which the adapter unfolds from the two-tap lines as it copies them.
        cam.SetBitMode16(colour == 1 ? 1 : 0);
        return;
    case 73:
        cam.SetBitMode16(colour == 1 ? 1 : 0);
        cam.WriteRegister(15, 0x11);
        return;
    case 95: {
        const int eh = Camera().m_SizeEH;
        cam.WriteFpgaRegister(13, eh == 1280 ? 2 : eh == 1920 ? 0 : 1);
        int value = 0;
        if (!cam.ReadFpgaRegister(0xE4, &value)) value = 0;
        cam.WriteFpgaRegister(0xE4, value | 1);
        cam.WriteFpgaRegister(0xE4, value & ~1);
        return;
    }
    default:
        cam.SetBitMode16(colour == 1 ? 1 : 0);
        return;
    }
}

void CImageDlg::ApplyOutputWindow(bool& refused) {
    CCameraUnit& unit = Camera();
    IImageCamera& cam = CameraOps();
    refused = false;
    if (cam.CanSetOutputSize()) {
        const int binning = NeedsSoftwareSubsample() ? 0 : unit.m_SubSample;
        const int result =
            cam.SetOutputSize(unit.m_SizeEHS, unit.m_SizeEVS, unit.m_SizeEH, unit.m_SizeEV, binning, 0, GUID_NULL);
        refused = IsT2TypeCode(unit.m_Type) && result != 0;
    } else {
        cam.SetOutputSize(0, 0, cam.GetMaxWidth(), cam.GetMaxHeight(), 0, 0, GUID_NULL);
    }
}

void CImageDlg::ApplyExposure() {
    CCameraUnit& unit = Camera();
    IImageCamera& cam = CameraOps();
    const bool t2 = IsT2TypeCode(unit.m_Type);
    if (t2 && cam.IsExposureExSupported()) {
        cam.SetExposureEx(unit.m_ExposureEx);
        unit.m_ExposureEx = cam.GetExposureEx();
        return;
    }
    cam.SetExposure(unit.m_Exposure);
    if (t2) unit.m_Exposure = cam.GetExposure();
}

// Type 72 waits one frame: its exposure in lines times the line length plus the frame overhead,
// in clock ticks of 24 MHz.
void CImageDlg::WaitOneFrameType72() {
    IImageCamera& cam = CameraOps();
    dv::IClock& clock = dv::CurrentClock();
    clock.BeginPeriod();
    int r1 = 0, r2 = 0;
    cam.ReadRegister(0x342, &r1);
    clock.Sleep(3);
    cam.ReadRegister(0x340, &r2);
    clock.Sleep(3);
    const double ms = (static_cast<double>(Camera().m_Exposure) * r1 + r2) / 24000.0;
    // A value the registers cannot give (a failed read) never turns into an endless wait.
    if (ms > 0.0 && ms < 60000.0) clock.Sleep(static_cast<DWORD>(std::trunc(ms)));
    clock.EndPeriod();
}

void CImageDlg::LoadRepairList() { m_repairPairs = ReadRepairFile(Camera().m_ConfigFile); }

void CImageDlg::ReadFocusPosition() {
    const unsigned mask = FocusRegisterMask(Camera().m_Type);
    int value = 0;
    if (mask && !CameraOps().ReadFpgaRegister(kFocusRegister, &value)) value = 0;
    App().FocusValue() = static_cast<int>(static_cast<unsigned>(value) & mask);
}

int CImageDlg::StartCapture() {
    CCameraUnit& unit = Camera();
    IImageCamera& cam = CameraOps();
    const int type = unit.m_Type;

    // 1. The short roads: no rings, no threads.
    if (type == kCameraTypeDirectShow) return StartLive();
    if (InRange(type, 103, 111)) return ApplyCameraSettingsLive();
    if (type == 112 || type == 113) return ApplyCameraSettingsAndRun();

    // 2-3. Stop what runs, keeping the requested mode. The stop closes the start event, so the
    // event of this start is made after it and stays until the start has set it.
    const int mode = unit.m_DisplayMode;
    StopCapture();
    unit.m_DisplayMode = mode;
    if (!m_hStartEvent) m_hStartEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // Threads of an earlier run that outlived their stop still use the rings: no new set now.
    if (!ReapAbandonedThreads()) return FailStart();

    // 4. Everything paused; rings emptied.
    SetAllRunStates(kRunPause);
    DestroyRings();
    m_bFrameDone = 0;

    // 5. Fixed window of types 30 and 32 subsampled; every window kept inside the sensor.
    if ((type == 30 || type == 32) && unit.m_SubSample == 1) {
        unit.m_SizeEHS = 0;
        unit.m_SizeEVS = 0;
        unit.m_SizeEH = 2432;
        unit.m_SizeEV = 2048;
    }
    const int sensorW = cam.GetMaxWidth();
    const int sensorH = cam.GetMaxHeight();
    ClampWindowToSensor(unit.m_SizeEHS, unit.m_SizeEVS, unit.m_SizeEH, unit.m_SizeEV, sensorW, sensorH);

    // 6. Output size.
    SIZE out = OutputSize(type, unit.m_SizeEH, unit.m_SizeEV, unit.m_SubSample);

    // 7. Colour mode.
    const int colourType = cam.GetColorType();
    if (unit.m_Color == -1) unit.m_Color = colourType == 1 ? 0 : 2;
    if (colourType == 1) cam.SetColorMode(0);
    else if (colourType == 2) cam.SetColorMode(1);

    // 8. The identification bytes of monochrome variants.
    unit.m_UserBytesValid = 0;
    if (cam.IsMonochromeVariant()) {
        unsigned char bytes[9] = {};
        int form = 0;
        if (cam.ReadUserBytes(bytes, 9, &form)) {
            unit.m_UserBytesValid = 1;
            unit.m_UserByteFlag = form;
            for (int i = 0; i < 9; ++i) unit.m_UserBytes[i] = bytes[i];
        }
    }

    // 9-10. Workers, ring length and slots.
    const int workers = WorkerCount(out.cx, out.cy);
    m_nWorkers = workers;
    m_nBandRunners = BandRunners(out.cx, out.cy, static_cast<int>(std::thread::hardware_concurrency()));
    m_nRingSize = 3 * workers;
    m_nWriteSlot = 0;
    m_nDisplaySlot = 0;
    const int rawW = sensorW > 0 ? sensorW : out.cx;
    const int rawH = sensorH > 0 ? sensorH : out.cy;
    if (!CreateRings(unit.m_Color, out.cx, out.cy, rawW, rawH)) return FailStart(IDS_VIEW_START_REFUSED);
    dv::PhaseMark("capture: rings made");

    // 11. Device.
    if (!SelectStartDevice()) return FailStart();

    // 12. Sensor start-up sequences (each one only for its own type).
    WriteStartupRegistersType81();
    WriteStartupRegistersType86();
    WriteStartupRegistersType87();
    WriteStartupRegistersType88();
    WriteStartupRegistersType79();
    WriteStartupRegistersType89();
    WriteStartupRegistersType90();
    WriteStartupRegistersType85();
    WriteStartupRegistersType75();

    // 13. Type 77: register 0 with bit 0x800 cleared and bit 0x400 set.
    if (type == 77) {
        int value = 0;
        cam.ReadRegister(0, &value);
        cam.WriteRegister(0, (value & ~0x800) | 0x400);
    }

    // 14. Types 48 and 49 show colour cameras only.
    if ((type == 48 || type == 49) && colourType == 1) return FailStart(IDS_VIEW_MONO_CAMERA);

    // 15. Type 29 at full resolution.
    if (type == 29 && unit.m_SubSample == 0) {
        out = SIZE{4000, 3000};
        if (!CreateRawRing(out.cx, out.cy, unit.m_Color == 1 ? 16 : 8)) return FailStart();
    }

    // 16-18. Transfer depth, clock, output window.
    SetTransferDepth(type, unit.m_Color, out.cx, out.cy);
    if (cam.HasClockSelect()) {
        if (cam.GetClock() != unit.m_Clock) {
            WaitCursor wait;
            cam.SetClock(unit.m_Clock);
        }
    } else {
        unit.m_Clock = 0;
    }
    bool refused = false;
    ApplyOutputWindow(refused);
    // A window the camera refused leaves its old geometry: its frames would not fit the rings.
    if (refused || !CameraGeometryFitsRings()) return FailStart(IDS_VIEW_BAD_IMAGE_SIZE);

    // 19-21. Picture settings, exposure, CCD taps.
    cam.SetMirrorV(unit.m_MirrorV);
    cam.SetMirrorH(unit.m_MirrorH);
    cam.SetGain(unit.m_GlobalGain);
    cam.SetColorGainG1(unit.m_ColorGain[0]);
    cam.SetColorGainR(unit.m_ColorGain[1]);
    cam.SetColorGainB(unit.m_ColorGain[2]);
    cam.SetColorGainG2(unit.m_ColorGain[3]);
    ApplyExposure();
    if (type == 25 || type == 27) {
        // The record keeps the taps at indices 0..3 for channels 1..4.
        for (int channel = 1; channel <= 4; ++channel) {
            cam.SetChannelGain(channel, unit.m_ChannelGain[channel - 1]);
            cam.SetChannelOffset(channel, unit.m_ChannelOffset[channel - 1]);
        }
    }

    // 22-25.
    if (type == 72) WaitOneFrameType72();
    if (type == 54) cam.RestartSensor();
    m_repairPairs.clear();
    if (type == 17) LoadRepairList();
    cam.SetLineTagOffset(0);

    // 26. FPGA thermometer: first tick after 500 ms, then every 2 s.
    if (IsT2TypeCode(type) && cam.HasFpgaTemperature()) {
        SetTemperatureTimer(true);
        m_nTempTimerInterval = kTemperatureIntervalMs;
    }

    // 27-29. Focus position, trigger skip of type 51, defect list of type 48.
    ReadFocusPosition();
    m_bSkipNextTrigger = 0;
    if (type == 51) {
        int value = 0;
        if (!cam.ReadFpgaRegister(kType51SkipRegister, &value)) value = 0;
        m_bSkipNextTrigger = (value & 0xFF) != kType51NoSkipValue ? 1 : 0;
    }
    if (type == 48 && unit.m_DotFilterOn) {
        m_repairPairs.clear();
        LoadRepairList();
    }

    dv::PhaseMark("capture: camera set");
    // 30-31. Still-save file type and the navigator view.
    App().ChooseSaveFilterIndex(unit.m_Color);
    ClaimNavigatorAtStart();

    // 32-33. Trigger or live.
    if (unit.m_DisplayMode == 2) {
        cam.SetTimeout(kTriggerTimeoutMs);
        cam.SetTriggerMode(1, nullptr);
    } else {
        cam.SetTriggerMode(0, nullptr);
        // A T2 camera refuses a start whose frame buffers it cannot hold: refused here too, with
        // a message, rather than a window that stays black.
        if (!cam.StartCapture() && IsT2TypeCode(type)) return FailStart(IDS_VIEW_START_REFUSED);
    }
    if (IsT2TypeCode(type) && cam.IsExposureExSupported()) unit.m_ExposureEx = cam.GetExposureEx();

    // 34-35. Run, and start the threads: workers from the highest down, display, capture.
    for (auto& claim : s_nWorkerClaims[CameraIndex()]) claim = 0;
    m_nFrameCount = 0;
    m_nShownFrames = 0;
    m_nNewestFrame = 0;
    for (auto& frame : m_nSlotFrame) frame = 0;
    for (auto& busy : m_nSlotBusy) busy = 0;
    m_nProcessedCount = 0;
    MoveRunStates(kRunPause, kRunGo);
    dv::PhaseMark("capture: camera started");
    if (!StartThreads()) {
        // A pipeline without one of its threads would stall: end the ones that started.
        EndThreadsAndStopCamera();
        return FailStart();
    }

    // 36.
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
    if (m_hStartEvent) SetEvent(m_hStartEvent);
    return 1;
}

bool CImageDlg::StartThread(AFX_THREADPROC proc, int slot) {
    HANDLE& entry = s_hExitEvents[CameraIndex()][slot];
    entry = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!entry) return false;
    if (!AfxBeginThread(proc, this, THREAD_PRIORITY_NORMAL, 0, 0, nullptr)) {
        CloseHandle(entry);
        entry = nullptr;
        return false;
    }
    return true;
}

bool CImageDlg::StartThreads() {
    const int workers = m_nWorkers;
    for (int k = kMaxWorkerProcs - 1; k >= 0; --k)
        if (k < workers && !StartThread(kWorkerThreadProcs[k], 2 + k)) return false;
    return StartThread(DisplayThreadProc, 1) && StartThread(CaptureThreadProc, 0);
}

// --- Stop ---

void CImageDlg::WaitThreadExit(int slot) {
    HANDLE& entry = s_hExitEvents[CameraIndex()][slot];
    if (!entry) return;
    if (WaitForSingleObject(entry, m_dwThreadExitWaitMs) == WAIT_OBJECT_0) {
        CloseHandle(entry);
    } else {
        // The thread still runs and will set this event: keep it open for it.
        m_abandoned.push_back(entry);
    }
    entry = nullptr;
}

bool CImageDlg::ReapAbandonedThreads() {
    auto ended = [](HANDLE h) {
        if (WaitForSingleObject(h, 0) != WAIT_OBJECT_0) return false;
        CloseHandle(h);
        return true;
    };
    m_abandoned.erase(std::remove_if(m_abandoned.begin(), m_abandoned.end(), ended), m_abandoned.end());
    return m_abandoned.empty();
}

void CImageDlg::StopCapture() {
    CCameraUnit& unit = Camera();
    // 1. The next start makes a new start event.
    if (m_hStartEvent) CloseHandle(m_hStartEvent);
    m_hStartEvent = nullptr;

    // 2. The short roads only stop the camera.
    const int type = unit.m_Type;
    if (type == kCameraTypeDirectShow || InRange(type, 103, 111)) {
        StopCamera();
        return;
    }
    if (type == 112 || type == 113) {
        StopCameraResetTrigger();
        return;
    }

    // 3-4.
    SetTemperatureTimer(false);
    // The capture thread clears the states itself when the camera stops; its threads' events
    // are still to be collected then.
    if (m_nRunState[kRunStateCapture].load() == kRunEnd && !HasThreadEntries()) return;

    EndThreadsAndStopCamera();
}

void CImageDlg::EndThreadsAndStopCamera() {
    // 5-9. End every thread: display, workers, then (trigger wait released) capture.
    SetAllRunStates(kRunEnd);
    CameraOps().ReleaseFrameWait();  // a capture thread waiting for the camera's next frame
    WaitThreadExit(1);
    for (int k = 0; k < kMaxWorkerProcs; ++k) WaitThreadExit(2 + k);
    IImageCamera& cam = CameraOps();
    cam.SetTriggerMode(0, nullptr);
    WaitThreadExit(0);
    dv::PhaseMark("threads stopped");

    // 10-11.
    cam.StopCapture();
    dv::PhaseMark("camera stopped");
    Camera().m_DisplayMode = 0;
    RestartRateCounters();
}

// --- Short roads ---

int CImageDlg::StopCamera() {
    m_bShortRoadLive = 0;
    CameraOps().StopCapture();
    return 1;
}

int CImageDlg::StopCameraResetTrigger() {
    m_bShortRoadLive = 0;
    CameraOps().StopCapture();
    m_bTriggerArmed = 0;
    return 1;
}

int CImageDlg::StartLive() {
    CCameraUnit& unit = Camera();
    IImageCamera& cam = CameraOps();
    StopCamera();
    cam.SelectDevice(unit.m_SettingDevice, 1);
    {
        ScopedCriticalSection lock(m_csDraw);  // the window may be painting the slot meanwhile
        m_ringDisplay[m_nDisplaySlot].Create(unit.m_SizeEH, unit.m_SizeEV, 24);
    }
    const RECT none = {};
    cam.SetDirectShowClient(m_hWnd, static_cast<ISampleGrabberCB*>(this), none);
    cam.SetOutputSize(unit.m_SizeEHS, unit.m_SizeEVS, unit.m_SizeEH, unit.m_SizeEV, unit.m_SubSample, 0,
                      unit.m_SubType);
    ClaimNavigatorAtStart();
    cam.StartCapture();
    m_bShortRoadLive = 1;
    return 1;
}

int CImageDlg::ApplyShortRoadSettings() {
    CCameraUnit& unit = Camera();
    IImageCamera& cam = CameraOps();
    if (unit.m_SettingDevice != cam.GetDeviceIndex() && cam.SelectDevice(unit.m_SettingDevice, 1) != 0) {
        unit.m_DisplayMode = 0;
        return 0;
    }
    cam.SetOutputSize(unit.m_SizeEHS, unit.m_SizeEVS, unit.m_SizeEH, unit.m_SizeEV, unit.m_SubSample, 0, GUID_NULL);
    cam.SetBitMode16(unit.m_Color == 1 ? 1 : 0);
    return 1;
}

int CImageDlg::ApplyCameraSettingsLive() {
    CCameraUnit& unit = Camera();
    IImageCamera& cam = CameraOps();
    StopCamera();
    if (!ApplyShortRoadSettings()) return 0;
    cam.StartCapture();
    cam.SetGain(unit.m_GlobalGain);
    cam.SetExposure(unit.m_Exposure);
    m_bShortRoadLive = 1;
    return 1;
}

int CImageDlg::ApplyCameraSettingsAndRun() {
    CCameraUnit& unit = Camera();
    IImageCamera& cam = CameraOps();
    if (unit.m_DisplayMode == 2 && m_bTriggerArmed) return cam.GetSnapshot(nullptr, 0, 0, 1);
    StopCameraResetTrigger();
    if (!ApplyShortRoadSettings()) return 0;
    if (unit.m_DisplayMode == 2) {
        cam.SetTriggerMode(1, nullptr);
        cam.GetSnapshot(nullptr, 0, 0, 1);
        m_bTriggerArmed = 1;
        cam.SetGain(unit.m_GlobalGain);
        cam.SetExposure(unit.m_Exposure);
        cam.GetSnapshot(nullptr, 0, 0, 1);
    } else {
        cam.SetTriggerMode(0, nullptr);
        cam.StartCapture();
        m_bTriggerArmed = 0;
        cam.SetGain(unit.m_GlobalGain);
        cam.SetExposure(unit.m_Exposure);
    }
    m_bShortRoadLive = 1;
    return 1;
}
