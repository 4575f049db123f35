/*
 * Drives a head through byte-wide FPGA registers of the controller instead of sensor I2C: commands
 * go to one register, a busy bit is polled, and the trigger mode is read directly. Shutter and
 * seconds requests are clamped to the record's ranges and converted to microseconds, then to lines
 * through m_nLineClocks and the pixel clock, and passed to SetExposureTime. The record's shutter
 * and seconds values change only after that call succeeds.
 */
#include "camera/t2/heads/SensorCommandBank.h"

#include <algorithm>

#include "Clock.h"

namespace {
constexpr SensorCommonForm kForm{};
constexpr double kMicrosecondsPerSecond = 1000000.0;
constexpr uint64_t kMicrosecondsPerTenthMs = 100;
constexpr double kTenthsOfMsPerSecond = 10000.0;
}  // namespace

CSensorCommandBank::CSensorCommandBank(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorCommon(controller, i2cAddress, kForm) {}

int CSensorCommandBank::WriteFpga(uint8_t reg, uint32_t value) {
    if (!m_pController) return 0;
    // Only the low byte of value reaches the register.
    return m_pController->WriteFpgaRegister(reg, static_cast<uint8_t>(value)) ? 1 : 0;
}

uint8_t CSensorCommandBank::ReadFpgaOrZero(uint8_t reg) {
    uint8_t value = 0;
    if (!m_pController || !m_pController->ReadFpgaRegister(reg, &value)) return 0;
    return value;
}

int CSensorCommandBank::Command(uint8_t command) { return WriteFpga(kCommandRegister, command); }

int CSensorCommandBank::WaitNotBusy() {
    // With no controller there is nothing to poll, so the wait counts as done.
    if (!m_pController) return 1;
    dv::IClock& clock = dv::CurrentClock();
    const DWORD start = clock.TickCount();
    for (;;) {
        uint8_t status = 0;
        // A failed status read is treated like a clear busy bit.
        if (!m_pController->ReadFpgaRegister(kBusyRegister, &status) || (status & 1) == 0) return 1;
        // Unsigned DWORD subtraction keeps the elapsed time correct across a tick counter wrap.
        if (clock.TickCount() - start >= kBusyLimitMs) return 0;
        clock.Sleep(kBusyPauseMs);
    }
}

int CSensorCommandBank::GetTriggerMode(int* mode) {
    uint8_t value = 0;
    if (!m_pController || !m_pController->ReadFpgaRegister(kTriggerRegister, &value)) return 0;
    if (mode) *mode = value;
    return 1;
}

double CSensorCommandBank::LineMicroseconds() const {
    if (m_Params.nPixelClock == 0) return 0.0;
    // For example, 2000 line clocks at pixel clock 80000 give 2000 * 1000 / 80000 = 25
    // microseconds.
    return static_cast<double>(m_nLineClocks) * 1000.0 / m_Params.nPixelClock;
}

int CSensorCommandBank::SetExposureMicroseconds(uint64_t microseconds) {
    const double lineUs = LineMicroseconds();
    if (lineUs <= 0.0) return 0;
    uint64_t lines = static_cast<uint64_t>(static_cast<double>(microseconds) / lineUs);
    // The truncated line count is clamped into the record's exposure range.
    lines = std::max<uint64_t>(lines, static_cast<uint32_t>(m_Params.nExposureMin));
    lines = std::min<uint64_t>(lines, static_cast<uint32_t>(m_Params.nExposureMax));
    return SetExposureTime(static_cast<int>(lines)) ? 1 : 0;
}

int CSensorCommandBank::SetShutterTime(int tenthsOfMs) {
    uint32_t t = static_cast<uint32_t>(tenthsOfMs);
    t = std::max(t, static_cast<uint32_t>(m_Params.nShutterMin));
    t = std::min(t, static_cast<uint32_t>(m_Params.nShutterMax));
    // t = 50 becomes 5000 microseconds, which is 200 lines at 25 microseconds per line.
    if (!SetExposureMicroseconds(t * kMicrosecondsPerTenthMs)) return 0;
    m_Params.nShutter = static_cast<int32_t>(t);
    m_Params.dExposureEx.Set(t / kTenthsOfMsPerSecond);
    return 1;
}

int CSensorCommandBank::SetExposureEx(double seconds) {
    seconds = std::max(seconds, m_Params.dExposureExMin.Get());
    seconds = std::min(seconds, m_Params.dExposureExMax.Get());
    if (!SetExposureMicroseconds(static_cast<uint64_t>(seconds * kMicrosecondsPerSecond))) return 0;
    m_Params.dExposureEx.Set(seconds);
    // The shutter value is truncated: 0.0125 s is stored as 125.
    m_Params.nShutter = static_cast<int32_t>(seconds * kTenthsOfMsPerSecond);
    return 1;
}

int CSensorCommandBank::IsModeSwitchSupported() {
    uint16_t version = 0;
    if (!m_pController || !ReadFirmwareVersion(&version)) return 0;
    // Only versions strictly above 22 qualify; a failed version read also gives 0.
    return version > kModeSwitchFirmware ? 1 : 0;
}
