// The camera-wide features of the T2 adapter that are its own rather than the head's: bit depth,
// clock, window, trigger, frame time-outs, EEPROM, FPGA and 16-bit I2C registers, defect
// correction, serial text and the FPGA temperature. Each is chosen by the USB product id.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Clock.h"
#include "Fx3DriverIo.h"
#include "camera/t2/TavrelU3T2Base.h"

using dv::CurrentClock;

namespace {

// Bit depth registers and values.
constexpr uint8_t kDepthRegister = 60;  // 1 eight bits, 2 sixteen
constexpr uint8_t kDepthEight = 1;
constexpr uint8_t kDepthSixteen = 2;
// Per-camera depth registers, and what each one is given: 0x3130 gets the raw mode (0 to 2).
// 0x31E0 and 0x32D0 share register 163 and get 1 or 2. 0x3310 gets 0 or 2. 0x3320 is inverted: it
// gets 1 for eight bits and 0 otherwise.
constexpr uint8_t kDepthRegister3130 = 61;
constexpr uint8_t kDepthRegister31E0 = 163;
constexpr uint8_t kDepthRegister3310 = 110;
constexpr uint8_t kDepthRegister3320 = 56;

// The clock mode that needs the driver's confirmation, and the word that confirms it.
constexpr int kClockModeFast = 2;
// SetClockMode drops fast mode to 0 only when the status query succeeds and returns a word other
// than 4. If the query fails, the asked mode goes to the head as it is.
constexpr DWORD kFastClockWord = 4;

// Frame time-outs.
constexpr int kShutterTimeoutLimit = 50000;  // 0.1 ms units: 5 s
// Shutter times above 5 s set the frame time-out to twice the exposure in milliseconds. For
// example, 60000 tenths (6 s) divided by 5 gives 12000 ms. Up to 50000, the default time-out is
// used.
constexpr int kShutterTimeoutDivisor = 5;
// Exposures above 2 s set the time-out to the exposure plus one second, in milliseconds: 3.5 s
// gives 4500 ms. At or below 2 s, the time-out is left as it was.
constexpr double kExposureTimeoutLimit = 2.0;  // seconds

// Trigger.
constexpr uint8_t kTriggerRegister = 36;
constexpr uint8_t kTriggerRegisterImx = 48;
// The mask keeps bits 0, 1 and 7 of the asked mode, so a mode of 0x85 is written and kept as 0x81.
constexpr int kTriggerMask3150 = 0x83;
constexpr uint16_t kSwirFirmwareSimple = 0x110;
constexpr int kTriggerFirstFrameWaitMs = 60000;
constexpr int kThreadEndWaitMs = 5000;
constexpr DWORD kTriggerRestartPauseMs = 10;
// The first two values are StartCapture kinds, kNewFrame is WaitFrame's answer for a fresh frame,
// and kTriggerFailed is ApplyTriggerMode's signal that makes SetTriggerMode return 0.
constexpr int kHeaderOnlyCapture = 3;
constexpr int kCountedCapture = 2;
constexpr int kNewFrame = 3;
constexpr int kTriggerFailed = -2;

// Window change of 0x32D0.
constexpr DWORD kWindowStopPauseMs = 100;
constexpr DWORD kWindowThreadEndWaitMs = 3000;

// 16-bit I2C.
constexpr int kI2cReadyWaitMs = 3000;
constexpr int kI2cTimeoutMs = 3000;
// WaitFpgaReady polls register 2 and treats the FPGA as ready once bit 1 reads clear.
constexpr uint8_t kFpgaStatusRegister = 2;
constexpr uint8_t kFpgaBusyBit = 0x02;

// Defect correction.
constexpr int kUserAreaAddress = 0x1080;
constexpr uint8_t kDefectRegister3150 = 144;
constexpr uint8_t kDefectOn3150 = 15;
constexpr uint8_t kDefectOff3150 = 8;
// The defect correction level is split over two registers: the low byte goes to 208 and the high
// byte to 210.
constexpr uint8_t kDefectLevelLow = 208;
constexpr uint8_t kDefectSwitch = 209;
constexpr uint8_t kDefectLevelHigh = 210;
constexpr int kDefaultDefectLevel31E0 = 5;
constexpr int kMaxDefectLevel31E0 = 8;
constexpr int kMaxDefectLevelGroup = 65535;
constexpr int kMaxDefectLevel3310 = 4095;

// Serial text.
constexpr int kSerialLineBytes = 256;

// FPGA temperature: a 16-bit reading in the FPGA's own scale.
constexpr uint8_t kTemperatureLow = 142;
constexpr uint8_t kTemperatureHigh = 143;
constexpr double kTemperatureScale = 503.975 / 65536.0;
constexpr double kKelvinOffset = 273.15;

// Only 0x3260, 0x3270, 0x3280 and 0x3290 pass this test. For example, 0x3265 is inside the range
// but fails the modulus.
bool IsSwirProductId(int productId) { return productId >= 0x3260 && productId <= 0x3290 && productId % 0x10 == 0; }

// The cameras whose defect correction is bit 0 of FPGA register 209.
bool IsDefectSwitchCamera(int productId) {
    switch (productId) {
    case 0x3260: case 0x3270: case 0x3280: case 0x3290: case 0x3310:
    case 0x3370: case 0x3380: case 0x33C0: case 0x33D0: return true;
    default: return false;
    }
}

// The cameras whose defect correction level is FPGA registers 208 and 210.
bool IsDefectLevelGroup(int productId) { return productId != 0x3310 && IsDefectSwitchCamera(productId); }

// These cameras turn defect correction on and off through register 144, writing 15 for on and 8
// for off.
bool IsDefectRegister144Camera(int productId) {
    return productId == 0x3150 || productId == 0x3170 || productId == 0x3220;
}

}  // namespace

// These entry points give fixed answers and never touch the device.
int CTavrelU3T2Base::Reserved33() { return -1; }
int CTavrelU3T2Base::Reserved40(int) { return 0; }
int CTavrelU3T2Base::Reserved124(int, int) { return 0; }
int CTavrelU3T2Base::Reserved125(int, int) { return 0; }
void CTavrelU3T2Base::Reserved190(int) {}

// Bit depth.

int CTavrelU3T2Base::SetBitModeThenAlloc(int mode) {
    // The depth is recorded before the buffers are allocated, and the allocation result becomes
    // the caller's result.
    m_nBitMode = mode;
    return AllocFrameBuffers();
}

// Sixteen bits through FPGA register 60 (vendor request 0x3C for 0x3042).
int CTavrelU3T2Base::SelectBitMode16(int mode) {
    // Only mode 1 selects sixteen bits; 0, 2 and any other value write eight.
    const bool sixteen = mode == 1;
    const uint8_t value = sixteen ? kDepthSixteen : kDepthEight;
    const int written = m_nProductId == 0x3042 ? m_pController->WriteRequest3C(sixteen ? 1 : 0)
                                               : m_pController->WriteFpgaRegister(kDepthRegister, value);
    // A failed write returns 0 and leaves the recorded depth as it was.
    if (!written) return 0;
    // If the depth is unchanged, the method skips reallocation and returns 1.
    if (m_nBitMode == mode) return 1;
    return SetBitModeThenAlloc(mode);
}

// The frame-memory cameras: the head sets the depth, the adapter reallocates.
int CTavrelU3T2Base::FrameMemoryBitMode(int mode) {
    // Any nonzero mode is recorded as 1, while the head receives the raw mode.
    m_nBitMode = mode != 0 ? 1 : 0;
    if (m_pSensor) m_pSensor->SetBitMode16(mode);
    return AllocFrameBuffers();
}

int CTavrelU3T2Base::SetBitMode16(int mode) {
    if (!m_pController) return 0;
    const int sixteen = mode != 0 ? 1 : 0;
    switch (m_nProductId) {
    case 0x3130:
        // Modes 0 to 2 are written raw to register 61. Any nonzero mode, 2 included, is recorded
        // as sixteen bits.
        if (mode > 2) return 0;
        if (m_pController->WriteFpgaRegister(kDepthRegister3130, static_cast<uint8_t>(mode)))
            return SetBitModeThenAlloc(sixteen);
        break;
    case 0x3180:
        if (!m_pController->WriteFpgaRegister(kDepthRegister, kDepthSixteen)) return 0;
        // 0x3180 ignores the mode: it always writes sixteen bits and records 1, and reallocates
        // only if 1 was not already recorded.
        return m_nBitMode == 1 ? 1 : SetBitModeThenAlloc(1);
    case 0x31E0:
    case 0x32D0:
        if (m_pController->WriteFpgaRegister(kDepthRegister31E0, mode == 1 ? kDepthSixteen : kDepthEight))
            return SetBitModeThenAlloc(sixteen);
        break;
    case 0x3310:
        if (m_pController->WriteFpgaRegister(kDepthRegister3310, sixteen ? 2 : 0))
            return FrameMemoryBitMode(mode);
        break;
    case 0x3320:
        if (m_pController->WriteFpgaRegister(kDepthRegister3320, mode == 0 ? 1 : 0))
            return FrameMemoryBitMode(mode);
        break;
    case 0x3330:
    // These two cameras have no FPGA depth register, so only the head and the buffers change.
    case 0x3340: return FrameMemoryBitMode(mode);
    default:
        // For other cameras the head is told first, then register 60 is written by
        // SelectBitMode16.
        if (m_pSensor) m_pSensor->SetBitMode16(mode);
        break;
    }
    // Also where a camera's own depth register could not be written.
    return SelectBitMode16(mode);
}

// Clock.

int CTavrelU3T2Base::SetClockMode(int mode) {
    if (!m_pSensor) return 0;
    // The status check is skipped for 0x3042 and when there is no controller.
    if (mode == kClockModeFast && m_nProductId != 0x3042 && m_pController) {
        DWORD word = 0;
        if (m_pController->QueryDeviceStatus(&word) && word != kFastClockWord) mode = 0;
    }
    return m_pSensor->SetClockMode(mode);
}

// Window.

int CTavrelU3T2Base::StopForWindowChange() {
    // The pause, pipe abort and wait of up to 3 s for the thread to end happen only while capture
    // runs. StopCapture(1) runs in every case.
    if (m_bRunning.load()) {
        CurrentClock().Sleep(kWindowStopPauseMs);
        if (m_pController) m_pController->AbortPipe();
        if (m_hThreadEnd) dv::CurrentFx3DriverIo().WaitEvent(m_hThreadEnd, kWindowThreadEndWaitMs);
    }
    return StopCapture(1);
}

int CTavrelU3T2Base::SetCaptureWindow(int x, int y, int width, int height, int binning) {
    if (!m_pSensor) return 0;
    SensorParams& p = m_pSensor->m_Params;
    // 0x32D0 always stops and reprograms, even when the window is unchanged. Other cameras return
    // early on an identical window unless they are frame-memory cameras.
    if (m_nProductId == 0x32D0) {
        StopForWindowChange();
    } else if (x == p.nWindowX && y == p.nWindowY && width == p.nWindowWidth &&
               height == p.nWindowHeight && binning == p.nBinning && !IsFrameMemoryCamera()) {
        return 1;
    }
    if (!m_pSensor->SetWindow(x, width, y, height, binning)) return 0;
    // The read-back is seeded with the request and then stored, so params hold whatever the head
    // reports. Any field GetWindow leaves alone keeps its requested value.
    int readX = x, readWidth = width, readY = y, readHeight = height, readBinning = binning;
    m_pSensor->GetWindow(&readX, &readWidth, &readY, &readHeight, &readBinning);
    p.nWindowX = readX;
    p.nWindowY = readY;
    p.nWindowWidth = readWidth;
    p.nWindowHeight = readHeight;
    p.nBinning = readBinning;
    // The buffers are only flagged here; reallocation happens elsewhere.
    m_bBuffersDirty = 1;
    return 1;
}

int CTavrelU3T2Base::GetCaptureWindow(int* x, int* y, int* width, int* height, int* binning) {
    if (!m_pSensor) return 0;
    const SensorParams& p = m_pSensor->m_Params;
    // Null out-pointers are skipped, so a caller can ask for only some fields.
    if (x) *x = p.nWindowX;
    if (y) *y = p.nWindowY;
    if (width) *width = p.nWindowWidth;
    if (height) *height = p.nWindowHeight;
    if (binning) *binning = p.nBinning;
    return 1;
}

// Trigger.

// The trigger mode per product id; the mode to keep, or kTriggerFailed.
int CTavrelU3T2Base::ApplyTriggerMode(int mode) {
    // This needs a non-null m_pSensor; SetTriggerMode checks for it before calling.
    CSensorBase& head = *m_pSensor;
    switch (m_nProductId) {
    case 0x3030:
    case 0x3050:
        WriteFpgaRegister(kTriggerRegister, mode ? 1 : 0);
        head.SetTriggerMode(mode);
        if (!mode) return mode;
        // One header-only capture re-synchronises the frame counter before the counted captures.
        m_nLastCounter = 0;
        // The counted capture starts only if the thread-end event signals within 5 s. The mode is
        // kept either way.
        if (StartCapture(kHeaderOnlyCapture)) {
            CurrentClock().Sleep(kTriggerRestartPauseMs);
            if (m_hThreadEnd &&
                dv::CurrentFx3DriverIo().WaitEvent(m_hThreadEnd, kThreadEndWaitMs) == WAIT_OBJECT_0) {
                CurrentClock().Sleep(kTriggerRestartPauseMs);
                StartCapture(kCountedCapture);
            }
        }
        return mode;
    case 0x30F0:
    case 0x3100:
        // The head is put into trigger mode 1 and register 48 cleared first. The register is then
        // set for triggering, or the head is returned to mode 0.
        head.SetTriggerMode(1);
        WriteFpgaRegister(kTriggerRegisterImx, 0);
        if (mode)
            WriteFpgaRegister(kTriggerRegisterImx, 1);
        else
            head.SetTriggerMode(0);
        return mode;
    case 0x3150:
    case 0x3170:
        WriteFpgaRegister(kTriggerRegister, static_cast<unsigned short>(mode & kTriggerMask3150));
        return mode & kTriggerMask3150;
    case 0x3310:
    case 0x3330:
    case 0x3340:
        head.SetTriggerMode(mode);
        return mode;
    case 0x3320:
        // Any nonzero mode becomes head mode 3, but the asked mode is what is kept.
        head.SetTriggerMode(mode ? 3 : 0);
        return mode;
    default:
        break;
    }
    if (IsSwirProductId(m_nProductId)) {
        uint16_t version = 0;
        // If the firmware version cannot be read, the asked mode is kept without changing the
        // head.
        if (!head.ReadFirmwareVersion(&version)) return mode;
        if (version <= kSwirFirmwareSimple) {
            head.SetTriggerMode(mode);
            if (mode == 1) ReadFrameCounter();
            return mode;
        }
        // On newer firmware, modes other than 0 and 1 return without touching the head.
        if (mode == 0) head.SetTriggerMode(0);
        if (mode != 1) return mode;
        // The first triggered frame of these heads can take a minute.
        head.SetTriggerMode(1);
        StartCapture(kCountedCapture);
        // The frame counter is read only if a new frame arrives within 60 s.
        if (WaitFrame(kTriggerFirstFrameWaitMs) == kNewFrame) ReadFrameCounter();
        return mode;
    }
    const int result = head.SetTriggerMode(mode);
    // A head failure matters only for modes 1 to 3. If the head fails for mode 0, mode 0 is still
    // kept.
    if (mode >= 1 && mode <= 3) {
        if (!result) return kTriggerFailed;
        ReadFrameCounter();
    }
    return mode;
}

int CTavrelU3T2Base::SetTriggerMode(int mode, void* force) {
    if (!m_pSensor) return 0;
    // A non-null force reapplies the mode even when it equals the current one.
    if (!force && mode == m_nTriggerMode) return 1;
    // -1 marks the mode unknown during the change. If the change fails, it stays -1, so the next
    // call reapplies even the same mode.
    m_nTriggerMode = -1;
    StopCapture(0);
    // The frame event is created once, auto-reset and unsignalled, and is reused by later calls.
    if (!m_hFrameEvent) m_hFrameEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    const int kept = ApplyTriggerMode(mode);
    if (kept == kTriggerFailed) return 0;
    m_nTriggerMode = kept;
    return 1;
}

// Exposure and frame time-outs.

int CTavrelU3T2Base::SetShutterTime(int tenthsOfMs) {
    if (!m_pSensor) return 0;
    m_nTimeout = tenthsOfMs <= kShutterTimeoutLimit ? kDefaultFrameTimeoutMs
                                                    : tenthsOfMs / kShutterTimeoutDivisor;
    // For 0x3200 the head is not called here, and the method returns 1 at once.
    if (m_nProductId == 0x3200) {
        // The capture thread applies it between frames: the value before the flag.
        m_nPendingShutter.store(tenthsOfMs);
        m_bShutterPending.store(1);
        return 1;
    }
    return m_pSensor->SetShutterTime(tenthsOfMs);
}

int CTavrelU3T2Base::SetExposureEx(double seconds) {
    if (!m_pSensor) return 0;
    if (seconds > kExposureTimeoutLimit) m_nTimeout = static_cast<int>((seconds + 1.0) * 1000.0);
    return m_pSensor->SetExposureEx(seconds);
}

// EEPROM and registers.

int CTavrelU3T2Base::WriteEeprom(int address, unsigned char value) {
    if (!m_pController) return 0;
    // The address is truncated to 16 bits, so 0x11080 reaches the EEPROM as 0x1080.
    return m_pController->WriteEepromByte(static_cast<uint16_t>(address), value);
}

int CTavrelU3T2Base::ReadEeprom(int address, unsigned char* value) {
    if (!m_pController) return 0;
    return m_pController->ReadEepromByte(static_cast<uint16_t>(address), value);
}

int CTavrelU3T2Base::WriteFpgaRegister(unsigned char reg, unsigned short value) {
    // For 0x3042 these register calls always return 0 without touching the device. Values are cut
    // to 8 bits: 0x1FF writes 0xFF.
    if (!m_pController || m_nProductId == 0x3042) return 0;
    return m_pController->WriteFpgaRegister(reg, static_cast<uint8_t>(value));
}

unsigned short CTavrelU3T2Base::ReadFpgaRegister(unsigned char reg, int* ok) {
    uint8_t value = 0;
    // Because 0 is also a valid register value, callers must check ok. It is 0 when there is no
    // controller, when the camera is 0x3042, or when the read fails.
    const bool read =
        m_pController && m_nProductId != 0x3042 && m_pController->ReadFpgaRegister(reg, &value);
    if (ok) *ok = read ? 1 : 0;
    return read ? value : 0;
}

int CTavrelU3T2Base::WaitFpgaReady(int milliseconds) {
    if (!m_pController) return 0;
    dv::IClock& clock = CurrentClock();
    const DWORD start = clock.TickCount();
    // Unsigned subtraction keeps the elapsed time right across a tick wrap. A time of zero or less
    // returns 0 without reading.
    while (milliseconds > 0 && clock.TickCount() - start < static_cast<DWORD>(milliseconds)) {
        uint8_t status = 0;
        // A failed status read ends the wait at once with 0.
        if (!m_pController->ReadFpgaRegister(kFpgaStatusRegister, &status)) return 0;
        if (!(status & kFpgaBusyBit)) return 1;
        clock.Sleep(1);
    }
    return 0;
}

int CTavrelU3T2Base::WriteI2c16(uint8_t device, uint16_t reg, uint16_t value) {
    if (!m_pSensor || !m_pSensor->m_pController || !WaitFpgaReady(kI2cReadyWaitMs)) return 0;
    // The register and value go big-endian, and the device number is shifted left for the write
    // address. For example, device 0x10, register 0x3012 and value 0x0100 send address 0x20 with
    // bytes 30 12 01 00.
    const uint8_t bytes[4] = {static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg),
                              static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    return m_pSensor->m_pController->WriteI2c(static_cast<uint8_t>(device << 1), bytes,
                                              sizeof(bytes), kI2cTimeoutMs);
}

int CTavrelU3T2Base::ReadI2c16(uint8_t device, uint16_t reg, uint16_t* value) {
    if (!m_pSensor || !m_pSensor->m_pController || !WaitFpgaReady(kI2cReadyWaitMs)) return 0;
    CControllerBase& controller = *m_pSensor->m_pController;
    const uint8_t address = static_cast<uint8_t>(device << 1);
    const uint8_t bytes[2] = {static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg)};
    if (!controller.WriteI2c(address, bytes, sizeof(bytes), kI2cTimeoutMs)) return 0;
    {
        // The 1 ms pause between sending the register address and reading is taken inside the
        // ScopedTimerPeriod scope, which ends with this block.
        dv::ScopedTimerPeriod period;
        CurrentClock().Sleep(1);
    }
    uint8_t answer[2] = {};
    if (!controller.ReadI2c(static_cast<uint8_t>(address | 1), answer, sizeof(answer), kI2cTimeoutMs))
        return 0;
    // The answer comes high byte first: bytes 0x01 0x2C give 300.
    if (value) *value = static_cast<uint16_t>(answer[0] << 8 | answer[1]);
    return 1;
}

// User area and defect correction.

int CTavrelU3T2Base::WriteUserArea(unsigned char value) { return WriteEeprom(kUserAreaAddress, value); }
int CTavrelU3T2Base::ReadUserArea(unsigned char* value) { return ReadEeprom(kUserAreaAddress, value); }

int CTavrelU3T2Base::IsDefectCorrectionSupported() {
    // Cameras using register 144, and 0x31E0, report support without asking the head. All others
    // defer to it.
    if (IsDefectRegister144Camera(m_nProductId) || m_nProductId == 0x31E0) return 1;
    return m_pSensor ? m_pSensor->IsDefectCorrectionSupported() : 0;
}

int CTavrelU3T2Base::GetDefectCorrection() {
    if (!m_pSensor || !IsDefectCorrectionSupported()) return 0;
    if (IsDefectRegister144Camera(m_nProductId)) {
        int ok = 0;
        // Only a successful read of exactly 15 counts as on; 8 or any other value counts as off.
        return ReadFpgaRegister(kDefectRegister3150, &ok) == kDefectOn3150 && ok ? 1 : 0;
    }
    if (m_nProductId == 0x31E0) {
        uint8_t level = 0;
        // Levels 1 to 8 mean on; 0 or anything above 8 means off.
        if (!m_pSensor->GetDefectCorrection(&level) || level < 1 || level > kMaxDefectLevel31E0)
            return 0;
        // The user area remembers the last level that was on, for switching it on again.
        unsigned char kept = 0;
        // A valid kept level is left alone. A 0 or out-of-range byte is overwritten with the
        // current level, so a fresh 0xFF becomes, for example, 5.
        if (ReadUserArea(&kept) && (kept == 0 || kept > kMaxDefectLevel31E0)) WriteUserArea(level);
        return 1;
    }
    if (IsDefectSwitchCamera(m_nProductId)) {
        int ok = 0;
        const unsigned short value = ReadFpgaRegister(kDefectSwitch, &ok);
        return ok ? (value & 1) : 0;
    }
    return 0;
}

int CTavrelU3T2Base::SetDefectCorrection(int on) {
    if (!IsDefectCorrectionSupported()) return 0;
    const int wanted = on ? 1 : 0;
    // If the state already matches, nothing is written. A failed read reports off, so asking for
    // off then returns 1 without writing.
    if (GetDefectCorrection() == wanted) return 1;
    if (IsDefectRegister144Camera(m_nProductId))
        return WriteFpgaRegister(kDefectRegister3150, wanted ? kDefectOn3150 : kDefectOff3150);
    if (m_nProductId == 0x31E0) {
        if (!m_pSensor) return 0;
        // A user area never written (0xFF in a fresh EEPROM) or out of range holds no level.
        int level = 0;
        if (wanted) {
            unsigned char kept = 0;
            // When switching on, a kept 0xFF falls back to level 5. Switching off sends level 0.
            const bool valid = ReadUserArea(&kept) && kept >= 1 && kept <= kMaxDefectLevel31E0;
            level = valid ? kept : kDefaultDefectLevel31E0;
        }
        return m_pSensor->SetDefectCorrection(level);
    }
    if (IsDefectSwitchCamera(m_nProductId)) {
        int ok = 0;
        const unsigned short value = ReadFpgaRegister(kDefectSwitch, &ok);
        if (!ok) return 0;
        // Read-modify-write changes only bit 0 and keeps the other bits of register 209.
        return WriteFpgaRegister(kDefectSwitch, wanted ? (value | 1) : (value & ~1u));
    }
    return 0;
}

int CTavrelU3T2Base::IsDefectCorrectionLevelSupported() {
    // 0x3310 reports level support without consulting the head; the group cameras also need defect
    // correction support.
    if (m_nProductId == 0x3310) return 1;
    return IsDefectLevelGroup(m_nProductId) ? IsDefectCorrectionSupported() : 0;
}

int CTavrelU3T2Base::SetDefectCorrectionLevel(unsigned level) {
    if (!IsDefectCorrectionLevelSupported()) return 0;
    // For example, level 1000 splits into low 232 and high 3. Bits above 16 are dropped.
    const unsigned short low = level & 0xFF;
    const unsigned short high = (level >> 8) & 0xFF;
    if (m_nProductId == 0x3310) {
        // All three writes are tried even if one fails. Writing 1 to register 209 replaces the
        // whole register, not just bit 0.
        const int highOk = WriteFpgaRegister(kDefectLevelHigh, high);
        const int lowOk = WriteFpgaRegister(kDefectLevelLow, low);
        const int switchOk = WriteFpgaRegister(kDefectSwitch, 1);
        return highOk && lowOk && switchOk ? 1 : 0;
    }
    const int lowOk = WriteFpgaRegister(kDefectLevelLow, low);
    const int highOk = WriteFpgaRegister(kDefectLevelHigh, high);
    return lowOk && highOk ? 1 : 0;
}

int CTavrelU3T2Base::GetDefectCorrectionLevel(int* level) {
    if (!IsDefectCorrectionLevelSupported()) return 0;
    int highOk = 0, lowOk = 0;
    const unsigned short high = ReadFpgaRegister(kDefectLevelHigh, &highOk);
    const unsigned short low = ReadFpgaRegister(kDefectLevelLow, &lowOk);
    if (!highOk || !lowOk) return 0;
    // For example, high 3 and low 232 give 1000.
    if (level) *level = high * 256 + low;
    return 1;
}

int CTavrelU3T2Base::GetDefectCorrectionLevelMin() { return 0; }

int CTavrelU3T2Base::GetDefectCorrectionLevelMax() {
    if (!IsDefectCorrectionLevelSupported()) return 0;
    // 0x3310 takes 12-bit levels; the group takes the full 16 bits.
    return m_nProductId == 0x3310 ? kMaxDefectLevel3310 : kMaxDefectLevelGroup;
}

// Serial text of the head that takes text commands.

int CTavrelU3T2Base::ReadSerialText(char* destination, int capacity) {
    if (m_nProductId != 0x3180 || !m_pSensor) return 0;
    char line[kSerialLineBytes] = {};
    const int count = m_pSensor->ReadSerialLine(line, kSerialLineBytes);
    // A head never hands back more than the line holds.
    const int copied = std::clamp(std::min(capacity, count), 0, kSerialLineBytes);
    if (destination && copied > 0) std::memcpy(destination, line, copied);
    return count;
}

int CTavrelU3T2Base::WriteSerialText(const char* text, int length) {
    if (m_nProductId != 0x3180 || !m_pSensor || !text || length < 0) return 0;
    // A zero terminator is appended and sent as part of the length, so empty text sends one zero
    // byte.
    std::vector<char> line(static_cast<size_t>(length) + 1, '\0');
    std::memcpy(line.data(), text, length);
    return m_pSensor->WriteSerialLine(line.data(), length + 1);
}

// FPGA temperature of the frame-memory cameras.

int CTavrelU3T2Base::HasFpgaTemperature() { return IsFrameMemoryCamera(); }

int CTavrelU3T2Base::GetFpgaTemperature(double* celsius) {
    if (!IsFrameMemoryCamera()) return 0;
    int lowOk = 0, highOk = 0;
    const unsigned short low = ReadFpgaRegister(kTemperatureLow, &lowOk);
    const unsigned short high = ReadFpgaRegister(kTemperatureHigh, &highOk);
    if (!lowOk || !highOk) return 0;
    // For example, a reading of 0x9400 (37888) times the scale gives about 291.36, which after the
    // offset is about 18.2 °C.
    if (celsius) *celsius = (high * 256 + low) * kTemperatureScale - kKelvinOffset;
    return 1;
}
