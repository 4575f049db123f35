/*
 * Drives the cooled 640x512 head through one controller. The constructor fills the shared
 * parameter block, and Init applies the defaults and the full window. Exposure, trigger, switch
 * 130, window restart and cooler are FPGA register writes, while sensor registers go over I2C
 * under m_headLock. SetWindow accepts only the three fixed geometries in kWindows, and the line
 * length it stores feeds LineTime, which the shutter conversions divide by. A thread started by
 * StartTemperatureMonitor repeats SampleOnce into a queue guarded by m_csSamples, GetTemperature
 * averages that queue, and start, stop and the destructor coordinate through m_monitorLock and
 * m_bMonitorRunning.
 */
#include "camera/t2/heads/SensorPid3200.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Clock.h"

using dv::CurrentClock;

namespace {

// Value-initialized form handed to the CSensorCommon base; the constructor then sets every size
// and limit this head uses.
constexpr SensorCommonForm kForm{};

// The three windows and the FPGA registers each is written with, in this order. Register 143 of
// the cropped windows depends on switch 130 (kSwitchDependent).
constexpr int kWindowRegisterCount = 19;
// SetWindow writes values[i] of the chosen window to kWindowRegisters[i], so this list and every
// row of kWindows must keep the same order and length.
constexpr uint8_t kWindowRegisters[kWindowRegisterCount] = {68, 69, 84,  85,  76, 77, 131, 132, 137, 135,
                                                            64, 65, 80,  81,  72, 73, 138, 136, 143};
// No register byte can be -1, so this marks the one entry SetWindow replaces with 99 or 3,
// depending on switch 130, before writing.
constexpr int kSwitchDependent = -1;
struct FixedWindow {
    int x, y, width, height;
    int values[kWindowRegisterCount];
};
// After rounding, only an exact match is accepted: 640x512 at (0,0), 320x240 at (160,136) or
// 160x120 at (240,196).
constexpr FixedWindow kWindows[] = {
    {0, 0, 640, 512, {128, 2, 128, 2, 40, 0, 57, 48, 79, 0, 0, 2, 0, 2, 0, 0, 127, 0, 99}},
    {160, 136, 320, 240, {64, 1, 64, 1, 24, 0, 12, 40, 39, 21, 240, 0, 240, 0, 0, 0, 59, 34, kSwitchDependent}},
    {240, 196, 160, 120, {160, 0, 64, 1, 24, 0, 12, 40, 19, 39, 120, 0, 120, 0, 0, 0, 29, 49, kSwitchDependent}},
};
// nLineLength is values[3] * 256 + values[2]: 2 * 256 + 128 = 640 for the full window and 1 * 256
// + 64 = 320 for each cropped one.
constexpr int kLineLengthLow = 2, kLineLengthHigh = 3;  // indexes of registers 84 and 85
constexpr int kRegister143Switched = 99, kRegister143Plain = 3;

// Rounds up to a multiple of step, e.g. RoundUp(641, 4) = 644 and RoundUp(6, 4) = 8; integer
// division truncates toward zero, so RoundUp(-3, 4) = 0.
int RoundUp(int value, int step) { return (value + step - 1) / step * step; }

}  // namespace

CSensorPid3200::CSensorPid3200(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorCommon(controller, i2cAddress, kForm) {
    SensorParams& p = m_Params;
    // Sensor, default and window sizes all start at the full 640x512, matching the window Init
    // selects; nLineLength 640 gives the LineTime used before any SetWindow.
    p.nSensorWidth = p.nDefaultWidth = p.nWindowWidth = p.nLineLength = 640;
    p.nSensorHeight = p.nDefaultHeight = p.nWindowHeight = p.nFrameLength = 512;
    p.nExposureMin = 1;
    p.nExposureMax = 16777215;
    p.nExposure = 1582;
    p.nExposureDefault = 510;
    p.bExposureSupported = 1;
    p.nShutterMin = 1;
    p.nShutterMax = 1230273;
    p.nShutter = 100;
    p.nShutterDefault = 37;
    p.nPixelClock = 9000;
    p.nOrientation = 4;
    m_nModelVariant = kModelVariant;
}

CSensorPid3200::~CSensorPid3200() {
    StopTemperatureMonitor();
    // The thread reads this head: it must have ended before the head goes.
    if (m_hMonitorThread) {
        // EndMonitorThread keeps the handle only when the thread outlived kMonitorEndWaitMs; this
        // wait has no bound, so the head is never freed under a running thread.
        WaitForSingleObject(m_hMonitorThread, INFINITE);
        CloseHandle(m_hMonitorThread);
    }
}

int CSensorPid3200::IsReady() { return 1; }

int CSensorPid3200::Init() {
    const SensorParams& p = m_Params;
    // The results of these calls are not checked, and Init returns 1 either way.
    SetGain(p.nGainDefault);
    SetExposureTime(p.nExposureDefault);
    SetMirrorH(p.nMirrorHDefault);
    SetMirrorV(p.nMirrorVDefault);
    SetWindow(0, 640, 0, 512, 0);
    return 1;
}

// Sensor registers: 16-bit address, 8-bit value, one access at a time.

int CSensorPid3200::WriteRegister(int address, uint32_t value) {
    // Sends address high byte, address low byte and only the low 8 bits of value, e.g. address
    // 0x3012 with value 0x1A5 goes out as 0x30, 0x12, 0xA5.
    if (!m_pController) return 0;
    const uint8_t bytes[3] = {static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
                              static_cast<uint8_t>(value)};
    std::lock_guard<std::mutex> hold(m_headLock);
    return m_pController->WriteI2c(m_nI2cAddress, bytes, 3, kRegisterTimeoutMs) ? 1 : 0;
}

int CSensorPid3200::ReadRegister(int address, uint32_t* value) {
    if (!m_pController) return 0;
    const uint8_t at[2] = {static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
    uint8_t byte = 0;
    {
        // Address write and byte read share one lock, so no other access can slip in between them;
        // *value is set only when both succeed, and a null value is allowed.
        std::lock_guard<std::mutex> hold(m_headLock);
        if (!m_pController->WriteI2c(m_nI2cAddress, at, 2, kRegisterTimeoutMs) ||
            !m_pController->ReadI2c(m_nI2cAddress, &byte, 1, kRegisterTimeoutMs))
            return 0;
    }
    if (value) *value = byte;
    return 1;
}

bool CSensorPid3200::WaitNotBusy() {
    // One read with no loop; callers retry, and they check m_pController before calling. A failed
    // read counts as busy.
    uint8_t busy = 1;
    return m_pController->ReadFpgaRegister(kBusyRegister, &busy) && busy == 0;
}

// Up to 100 rounds of busy check, write and read-back, 3 ms apart. The read-back goes through
// ReadRegisterWhenReady, which may itself spend up to 100 pauses, and only the low byte is
// compared because only that byte was sent.
int CSensorPid3200::WriteRegisterWhenReady(int address, uint32_t value) {
    if (!m_pController) return 0;
    dv::ScopedTimerPeriod period;
    for (int attempt = 0; attempt < kReadyAttempts; ++attempt) {
        uint32_t back = 0;
        if (WaitNotBusy() && WriteRegister(address, value) && ReadRegisterWhenReady(address, &back) &&
            back == (value & 0xFF))
            return 1;
        CurrentClock().Sleep(kReadyPauseMs);
    }
    return 0;
}

// Up to 100 rounds of busy check and read, 3 ms apart, so about 300 ms of pauses before giving up.
int CSensorPid3200::ReadRegisterWhenReady(int address, uint32_t* value) {
    if (!m_pController) return 0;
    dv::ScopedTimerPeriod period;
    for (int attempt = 0; attempt < kReadyAttempts; ++attempt) {
        if (WaitNotBusy() && ReadRegister(address, value)) return 1;
        CurrentClock().Sleep(kReadyPauseMs);
    }
    return 0;
}

// Exposure in lines.

double CSensorPid3200::LineTime() const {
    // With nLineLength 640 and nPixelClock 9000: (40 + 26) * 10 / 9000 ≈ 0.0733; with 320 it is
    // (20 + 26) * 10 / 9000 ≈ 0.0511.
    return (m_Params.nLineLength * 0.0625 + 26) * 10 / m_Params.nPixelClock;
}

// Reports a failed write and fails without a controller (the exposure then is not what was
// asked for).
int CSensorPid3200::SetExposureTime(int lines) {
    if (!m_pController) return 0;
    // A negative count turns into a large unsigned value and is clamped to nExposureMax; bytes go
    // low, middle, high, e.g. 1582 = 0x00062E writes 0x2E, 0x06, 0x00. A failure midway leaves the
    // earlier bytes written and nExposure unchanged.
    const uint32_t value = std::min(static_cast<uint32_t>(lines), static_cast<uint32_t>(m_Params.nExposureMax));
    const uint8_t registers[3] = {kExposureLow, kExposureMiddle, kExposureHigh};
    for (int i = 0; i < 3; ++i)
        if (!m_pController->WriteFpgaRegister(registers[i], static_cast<uint8_t>(value >> (8 * i)))) return 0;
    m_Params.nExposure = static_cast<int>(value);
    return 1;
}

int CSensorPid3200::SetShutterTime(int tenthsOfMs) {
    const double lineTime = LineTime();
    uint32_t t = static_cast<uint32_t>(tenthsOfMs);
    // Kept as a double so a huge time is compared with the maximum before any 32-bit cast. At
    // 0.0733, t = 100 gives trunc(1363.6) = 1363 lines, and t = 0 gives 0, which fails.
    const double exact = std::trunc(t / lineTime);  // may pass 32 bits
    if (exact < 1) return 0;
    const uint32_t minimum = static_cast<uint32_t>(m_Params.nExposureMin);
    const uint32_t maximum = static_cast<uint32_t>(m_Params.nExposureMax);
    uint32_t lines = exact > maximum ? maximum : static_cast<uint32_t>(exact);
    // When clamped, nShutter reports the time the clamped line count gives, at least 1, instead of
    // the requested time.
    if (exact > maximum || lines < minimum) {
        lines = exact > maximum ? maximum : minimum;
        t = std::max<uint32_t>(static_cast<uint32_t>(lineTime * lines), 1);
    }
    if (!SetExposureTime(static_cast<int>(lines))) return 0;
    m_Params.nShutter = static_cast<int>(t);
    return 1;
}

int CSensorPid3200::GetShutterTimeMin(int* tenthsOfMs) {
    // At line time 0.0733 and minimum 1 line, 0.0733 truncates to 0 and is raised to 1.
    if (tenthsOfMs) *tenthsOfMs = std::max(static_cast<int>(LineTime() * m_Params.nExposureMin), 1);
    return 1;
}

int CSensorPid3200::GetShutterTimeMax(int* tenthsOfMs) {
    // At line time 0.0733 and maximum 16777215 lines this gives 1230329.
    if (tenthsOfMs) *tenthsOfMs = std::max(static_cast<int>(LineTime() * m_Params.nExposureMax), 1);
    return 1;
}

// The frame rate sets the frame length; the exposure in lines is then written again (it is kept
// in lines and in 0.1 ms, and SetExposureTime takes lines).
int CSensorPid3200::UserDataAccess(int mode, void* data) {
    if (mode != 0 || !data) return 0;
    int32_t rate = 0;
    // Copied rather than dereferenced, so data needs no alignment; zero is refused before it is
    // used as a divisor.
    std::memcpy(&rate, data, sizeof(rate));
    if (rate == 0) return 0;
    const double lineMs = m_Params.nLineLength * 3 / 2.2 / m_Params.nPixelClock;
    // At line length 640, lineMs = 1920 / 2.2 / 9000 ≈ 0.09697; rate 3000 gives trunc(33.33 /
    // 0.09697) = 343, which the clamp raises to 512 + 46 = 558. A negative rate becomes a huge
    // unsigned divisor and also ends at the lower bound.
    double lines = std::trunc(100000.0 / static_cast<uint32_t>(rate) / lineMs);
    lines = std::clamp(lines, static_cast<double>(m_Params.nWindowHeight + 46), 65535.0);
    m_Params.nFrameLength = static_cast<int>(lines);
    // nFrameLength is only stored; the write that follows is of the current exposure in lines.
    return SetExposureTime(m_Params.nExposure);
}

int CSensorPid3200::SetMirrorV(int on) {
    // Only the flag is stored; no register is written.
    m_Params.nMirrorV = on;
    return 1;
}

int CSensorPid3200::SetMirrorH(int on) {
    m_Params.nMirrorH = on;
    return 1;
}

// Trigger and switch 130.

int CSensorPid3200::SetTriggerMode(int mode) {
    if (!m_pController) return 0;
    // Any nonzero mode writes 1. PulseResync runs even when the write failed, and the result is
    // that of the write alone.
    const int written = m_pController->WriteFpgaRegister(kTriggerRegister, mode ? 1 : 0) ? 1 : 0;
    PulseResync();
    return written;
}

int CSensorPid3200::GetTriggerMode(int* mode) {
    if (!m_pController) return 0;
    uint8_t byte = 0;
    if (!m_pController->ReadFpgaRegister(kTriggerRegister, &byte)) return 0;
    if (mode) *mode = byte;
    return 1;
}

int CSensorPid3200::HasSwitch130() { return 1; }

int CSensorPid3200::GetSwitch130(int* state) {
    if (!m_pController) return 0;
    uint8_t byte = 0;
    // A byte above 1 is refused, so callers only ever see 0 or 1.
    if (!m_pController->ReadFpgaRegister(kSwitchRegister, &byte) || byte > 1) return 0;
    if (state) *state = byte;
    return 1;
}

int CSensorPid3200::SetSwitch130(int state) {
    if ((state != 0 && state != 1) || !m_pController) return 0;
    return m_pController->WriteFpgaRegister(kSwitchRegister, static_cast<uint8_t>(state)) ? 1 : 0;
}

// Windows.

int CSensorPid3200::SetBitMode16(int on) {
    m_Params.nBitsPerPixel = on ? 16 : 8;
    const SensorParams& p = m_Params;
    // The window rows do not depend on bit depth, so this rewrites the same window registers and
    // restarts; its result is ignored.
    SetWindow(p.nWindowX, p.nWindowWidth, p.nWindowY, p.nWindowHeight, p.nBinning);
    return 1;
}

int CSensorPid3200::SetWindow(int x, int width, int y, int height, int) {
    // E.g. (159, 318, 135, 239) rounds to (160, 320, 136, 240) and matches the second window; the
    // binning argument is not used.
    x = RoundUp(x, 4);
    width = RoundUp(width, 4);
    y = RoundUp(y, 2);
    height = RoundUp(height, 4);
    if (x + width > m_Params.nSensorWidth || y + height > m_Params.nSensorHeight) return 0;
    int switch130 = 0;
    // An unreadable switch counts as 0, giving register 143 the value 3.
    if (!GetSwitch130(&switch130)) switch130 = 0;
    const FixedWindow* window = nullptr;
    for (const FixedWindow& w : kWindows)
        if (w.x == x && w.y == y && w.width == width && w.height == height) window = &w;
    // With no match, nothing is written and the stored window stays as it was.
    if (!window) return 0;
    if (m_pController) {
        for (int i = 0; i < kWindowRegisterCount; ++i) {
            int value = window->values[i];
            if (value == kSwitchDependent) value = switch130 ? kRegister143Switched : kRegister143Plain;
            // Write results are not checked, and an interrupted sequence still reaches the
            // restart.
            m_pController->WriteFpgaRegister(kWindowRegisters[i], static_cast<uint8_t>(value));
        }
        uint8_t restart = 0;
        // Bit 0 of register 129 goes low for 100 ms and then high, with the other bits kept; when
        // the read fails, the restart is skipped.
        if (m_pController->ReadFpgaRegister(kRestartRegister, &restart)) {
            dv::ScopedTimerPeriod period;
            m_pController->WriteFpgaRegister(kRestartRegister, static_cast<uint8_t>(restart & ~1));
            CurrentClock().Sleep(kRestartPauseMs);
            m_pController->WriteFpgaRegister(kRestartRegister, static_cast<uint8_t>(restart | 1));
        }
        PulseResync();
    }
    // Stored even without a controller, so LineTime follows the new window, e.g. 320 for either
    // cropped window.
    SensorParams& p = m_Params;
    p.nWindowX = x;
    p.nWindowY = y;
    p.nWindowWidth = width;
    p.nWindowHeight = height;
    p.nLineLength = window->values[kLineLengthHigh] * 256 + window->values[kLineLengthLow];
    return 1;
}

// Cooler.

int CSensorPid3200::HasCooler() {
    uint16_t version = 0;
    // The firmware version is read again on every call, and IsCoolerOn, SetCoolerOn,
    // HasTemperature and each SampleOnce go through here.
    return m_pController && ReadFirmwareVersion(&version) && version > kTemperatureFirmware ? 1 : 0;
}

int CSensorPid3200::HasTemperature() { return HasCooler(); }

int CSensorPid3200::IsCoolerOn() {
    if (!HasCooler()) return 0;
    uint8_t bits = 0;
    return m_pController->ReadFpgaRegister(kCoolerRegister, &bits) && (bits & 1) ? 1 : 0;
}

int CSensorPid3200::SetCoolerOn(int state) {
    if (!HasCooler()) return 0;
    uint8_t bits = 0;
    // An unreadable register counts as 0, so its other bits are written back cleared; only state 1
    // sets bit 0, and any other value, e.g. 2, clears it.
    if (!m_pController->ReadFpgaRegister(kCoolerRegister, &bits)) bits = 0;
    bits = state == 1 ? static_cast<uint8_t>(bits | 1) : static_cast<uint8_t>(bits & ~1);
    return m_pController->WriteFpgaRegister(kCoolerRegister, bits) ? 1 : 0;
}

// Temperature: samples of the sampling thread.

double CSensorPid3200::CelsiusOfReading(double a) {
    // E.g. a mean of 2048 gives 1.65 - 2.57 = -0.92, then -0.0458 + 0.88 = 0.8342, then (0.75 -
    // 0.8342) / 0.00133 + 49.607 ≈ -13.7 degrees; a higher reading gives a lower temperature.
    return (0.75 - ((a * 3.3 * 0.000244140625 - 0.07 - 2.5) / 20.1 + 0.865 + 0.015)) / 0.00133 + 49.607;
}

void CSensorPid3200::ClearSamples() {
    std::lock_guard<std::mutex> hold(m_csSamples);
    m_Samples.clear();
}

size_t CSensorPid3200::SampleCount() {
    std::lock_guard<std::mutex> hold(m_csSamples);
    return m_Samples.size();
}

void CSensorPid3200::SampleOnce() {
    // IsCoolerOn returns 0 when HasCooler fails, so either case empties the queue. A failed or
    // out-of-range reading is dropped but leaves the queue as it is.
    if (!HasTemperature() || IsCoolerOn() < 1) {
        ClearSamples();
        return;
    }
    if (!m_pController) return;
    uint8_t low = 0, high = 0;
    if (!m_pController->ReadFpgaRegister(kReadingLow, &low) || !m_pController->ReadFpgaRegister(kReadingHigh, &high))
        return;
    const uint32_t sample = high * 256u + low;
    if (sample < kLowestSample || sample >= kSampleLimit) return;
    std::lock_guard<std::mutex> hold(m_csSamples);
    // The push and the trim happen under one lock, so readers never see more than 19 samples.
    m_Samples.push_back(static_cast<uint16_t>(sample));
    if (m_Samples.size() > kMaxSamples) m_Samples.pop_front();
}

int CSensorPid3200::GetTemperature(double* celsius) {
    if (HasTemperature() != 1) return 0;
    uint64_t sum = 0;
    size_t count = 0;
    {
        std::lock_guard<std::mutex> hold(m_csSamples);
        // The sum is 64-bit and is taken under the lock, while the conversion runs outside it;
        // e.g. samples 2000 and 2100 give a mean of 2050.
        for (uint16_t sample : m_Samples) sum += sample;
        count = m_Samples.size();
    }
    if (count == 0) return 0;
    if (celsius) *celsius = CelsiusOfReading(static_cast<double>(sum) / count);
    return 1;
}

DWORD WINAPI CSensorPid3200::TemperatureThreadProc(void* head) {
    auto* self = static_cast<CSensorPid3200*>(head);
    // The counter brackets SampleLoop, so SamplingThreads shows whether a thread is still inside
    // it.
    ++self->m_nSamplingThreads;
    self->SampleLoop();
    --self->m_nSamplingThreads;
    return 0;
}

void CSensorPid3200::SampleLoop() {
    // Checked once: without temperature support the thread ends at once, and m_bMonitorRunning
    // keeps the value the starter set.
    if (!HasTemperature()) return;
    // The flag is tested once per round of about 101 ms plus two FPGA reads, so a stop takes
    // effect within the kMonitorEndWaitMs bound as long as the reads return.
    while (m_bMonitorRunning.load() == 1) {
        {
            dv::ScopedTimerPeriod period;
            CurrentClock().Sleep(kSamplePeriodMs);
        }
        SampleOnce();
        dv::ScopedTimerPeriod period;
        CurrentClock().Sleep(1);
    }
}

bool CSensorPid3200::EndMonitorThread() {
    if (!m_hMonitorThread) return true;
    // Callers clear m_bMonitorRunning first. On timeout the handle is kept, so a later start, stop
    // or the destructor waits for the same thread again.
    if (WaitForSingleObject(m_hMonitorThread, kMonitorEndWaitMs) != WAIT_OBJECT_0) return false;
    CloseHandle(m_hMonitorThread);
    m_hMonitorThread = nullptr;
    return true;
}

// A start never leaves two sampling threads: a thread still held is told to end and must end
// within the bound, else this start does not start another.
void CSensorPid3200::StartTemperatureMonitor() {
    std::lock_guard<std::mutex> hold(m_monitorLock);
    // Clearing the flag first makes an old thread leave its loop before the bounded wait.
    m_bMonitorRunning = 0;
    if (!EndMonitorThread()) return;
    ClearSamples();
    // Set before CreateThread, so the new thread's first loop test sees 1; it is reset if creation
    // fails.
    m_bMonitorRunning = 1;
    m_hMonitorThread = CreateThread(nullptr, 0, TemperatureThreadProc, this, 0, nullptr);
    if (!m_hMonitorThread) m_bMonitorRunning = 0;
}

void CSensorPid3200::StopTemperatureMonitor() {
    std::lock_guard<std::mutex> hold(m_monitorLock);
    m_bMonitorRunning = 0;
    EndMonitorThread();
    // Samples are cleared after the wait, so GetTemperature then returns 0 until new samples
    // arrive.
    ClearSamples();
}

// Reports the flag, not whether a thread exists.
int CSensorPid3200::IsTemperatureMonitorRunning() { return m_bMonitorRunning.load(); }
