/*
 * Builds an IMX head from its row of the head table and carries out the register access forms that
 * row selects. The constructor copies the row's constants into the parameter record and head
 * words. After that, every register read or write dispatches on the row's access enums to a plain,
 * shadowed, mutex-locked or status-waiting body, and the bus bodies end in BusWrite, BusRead or
 * the same I2C transfers done inline. The ready forms add retries, FPGA idle polling, read-back
 * checks or a request flag in FPGA register 159 on top of those bodies. Init helpers run the
 * start-up handshake, black level, defaults and a firmware-gated timing restart, and a free
 * function picks the byte order of frame length writes.
 */
#include "camera/t2/heads/SensorImx.h"

#include "Clock.h"
#include "camera/t2/heads/ImxRegisterPairs.h"

namespace {

// FPGA register 2 is polled in two ways: FpgaIdle needs the whole byte to be 0, while
// ReadStatusWait and the handshake need only bits 0x90 clear.
constexpr uint8_t kStatusRegister = 2;
constexpr uint8_t kStatusAccessBits = 0x90;
constexpr uint8_t kHandshakeDoneRegister = 96;
constexpr uint8_t kRequestRegister = 159;
constexpr uint8_t kStatusDevice = 0x5E;
// Each handshake wait allows 300 tries with a 10 ms pause after each failure, so its pauses alone
// add up to about 3 s.
constexpr int kHandshakeTries = 300;
constexpr int kHandshakeReadTimeoutMs = 100;
constexpr int kHandshakePauseMs = 10;
constexpr int kStatusWaitTries = 300;
constexpr int kStatusWaitPauseMs = 10;
// kReadyTries bounds WriteWhenIdle, WriteRequested and ReadWhenIdle at 100 tries each.
constexpr int kReadyTries = 100;
constexpr int kWaitingPauseMs = 10;
constexpr int kReadyReadPauseMs = 3;
constexpr int kRetriedReads = 30;
constexpr int kNotBusyLimitMs = 200;
constexpr int kPlainPauseMs = 1;

// Only the trigger-mode flag of the common form depends on the row, and it is false just for rows
// whose trigger answer is kWritesReturns0.
SensorCommonForm CommonFormOf(const ImxHeadRow& row) {
    SensorCommonForm form;
    form.triggerModeReported = row.access.trigger != ImxTriggerAnswer::kWritesReturns0;
    return form;
}

// Resets the record to a default SensorParams, then fills it from the row. The window starts at
// the origin with the default size. Exposure and black start at the row's defaults, while gain and
// shutter take the row's separate current values. Exposure and vertical mirror are marked
// supported for every row.
void FillRecord(const ImxHeadRow& row, SensorParams& p) {
    p = SensorParams{};
    p.nSensorWidth = row.sensorWidth;
    p.nSensorHeight = row.sensorHeight;
    p.nOriginX = row.originX;
    p.nOriginY = row.originY;
    p.nDefaultWidth = row.defaultWidth;
    p.nDefaultHeight = row.defaultHeight;
    p.nAttribute6 = row.attribute6;
    p.nAttribute7 = row.attribute7;
    p.nAttribute16 = row.attribute16;
    p.nWindowX = row.originX;
    p.nWindowY = row.originY;
    p.nWindowWidth = row.defaultWidth;
    p.nWindowHeight = row.defaultHeight;
    p.nLineLength = row.lineLength;
    p.nFrameLength = row.frameLength;
    p.nGainMin = row.gain.min;
    p.nGainMax = row.gain.max;
    p.nGainDefault = row.gain.def;
    p.nGain = row.gainCurrent;
    p.bGainSupported = row.gainSupported;
    p.nExposureMin = row.exposure.min;
    p.nExposureMax = row.exposure.max;
    p.nExposureDefault = row.exposure.def;
    p.nExposure = row.exposure.def;
    p.bExposureSupported = 1;
    p.nShutterMin = row.shutter.min;
    p.nShutterMax = row.shutter.max;
    p.nShutterDefault = row.shutter.def;
    p.nShutter = row.shutterCurrent;
    p.dExposureExMin.Set(row.secondsMin);
    p.dExposureExMax.Set(row.secondsMax);
    p.dExposureExDefault.Set(row.secondsDefault);
    p.dExposureEx.Set(row.secondsDefault);
    p.bExposureExSupported = row.exposureExSupported;
    p.nBlackMin = row.black.min;
    p.nBlackMax = row.black.max;
    p.nBlackDefault = row.black.def;
    p.nBlack = row.black.def;
    p.bBlackSupported = row.blackSupported;
    p.bAutoBlackSupported = row.autoBlackSupported;
    p.bMirrorVSupported = 1;
    p.bMirrorHSupported = row.mirrorHSupported;
    p.nBitsPerPixel = row.bitsPerPixel;
    p.nPixelClock = row.pixelClockKhz;
    p.nOrientation = row.orientation;
}

}  // namespace

// m_row is kept as a reference, so the row passed in must outlive the sensor.
CSensorImx::CSensorImx(CControllerBase* controller, uint8_t i2cAddress, const ImxHeadRow& row)
    : CSensorCommon(controller, i2cAddress, CommonFormOf(row)), m_row(row) {
    FillRecord(row, m_Params);
    m_nModelVariant = row.modelVariant;
    // The row's four frame words go to head words 2, 3, 6 and 7. Word 3 is read as the frame
    // length in force by CSensorImx25x, and word 7 is the line length that WriteLineLength2D8
    // updates.
    static constexpr int kFrameWordIndex[4] = {2, 3, 6, 7};
    for (int i = 0; i < 4; ++i) m_nHeadWords[kFrameWordIndex[i]] = row.frameWords[i];
    // A negative triggerMode in the row keeps the common default.
    if (row.triggerMode >= 0) m_nTriggerMode = row.triggerMode;
}

// A row whose first variant id is 0 has no variant list and uses the common handling. Otherwise
// only the row's two ids are accepted, and a match also takes that variant's orientation. Any
// other id returns 0 and leaves the variant unchanged.
int CSensorImx::SetModelVariant(int variant) {
    if (m_row.variantIds[0] == 0) return CSensorCommon::SetModelVariant(variant);
    for (int i = 0; i < 2; ++i) {
        if (m_row.variantIds[i] != variant) continue;
        m_nModelVariant = variant;
        m_Params.nOrientation = m_row.variantOrientations[i];
        return 1;
    }
    return 0;
}

// kReturns1 answers 1 without writing *mode. kBase and kOwn both go to CSensorBase, passing over
// CSensorCommon.
int CSensorImx::GetTriggerMode(int* mode) {
    switch (m_row.access.trigger) {
    case ImxTriggerAnswer::kWritesReturns0:
    case ImxTriggerAnswer::kWritesReturns1: return CSensorCommon::GetTriggerMode(mode);
    case ImxTriggerAnswer::kReturns1: return 1;
    case ImxTriggerAnswer::kBase:
    case ImxTriggerAnswer::kOwn: break;
    }
    return CSensorBase::GetTriggerMode(mode);
}

// One register write on the bus: [address high, address low, value].
int CSensorImx::BusWrite(int address, uint8_t value) {
    if (!m_pController) return 0;
    const uint8_t bytes[3] = {static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address), value};
    return m_pController->WriteI2c(m_nI2cAddress, bytes, 3, kBusTimeoutMs) ? 1 : 0;
}

// One register read on the bus: the address bytes written, then one byte read. A failed address
// write fails the read (the byte would come from another register).
int CSensorImx::BusRead(int address, uint32_t* value, bool waitNotBusy) {
    if (!m_pController) return 0;
    const uint8_t bytes[2] = {static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
    if (!m_pController->WriteI2c(m_nI2cAddress, bytes, 2, kBusTimeoutMs)) return 0;
    // With waitNotBusy, the FPGA must report not busy within 200 ms between the address write and
    // the byte read, or the read fails.
    if (waitNotBusy && !WaitFpgaNotBusy(kNotBusyLimitMs)) return 0;
    uint8_t byte = 0;
    // The read uses the device address with bit 0 set, the I2C read direction.
    if (!m_pController->ReadI2c(static_cast<uint8_t>(m_nI2cAddress | 1), &byte, 1, kBusTimeoutMs)) return 0;
    // A null value still performs the bus read; only the byte is dropped.
    if (value) *value = byte;
    return 1;
}

// Only the low byte of value is written; the row's write body decides the pacing and locking.
int CSensorImx::WriteRegister(int address, uint32_t value) {
    const uint8_t byte = static_cast<uint8_t>(value);
    switch (m_row.access.write) {
    case ImxWriteBody::kPlain:
        if (!m_pController) return 0;
        // The plain form sleeps 1 ms before every write, so a burst of N writes takes at least N
        // ms.
        dv::CurrentClock().Sleep(kPlainPauseMs);
        return BusWrite(address, byte);
    case ImxWriteBody::kShadowed:
        // The shadow is updated only after both the write and the not-busy wait succeed, so
        // kShadow reads return the last confirmed value. Addresses with the same low byte share
        // one entry, for example 0x214 and 0x314 both use entry 0x14.
        if (!BusWrite(address, byte) || !WaitFpgaNotBusy(kNotBusyLimitMs)) return 0;
        m_Shadow[address & 0xFF] = byte;
        return 1;
    case ImxWriteBody::kLocked: {
        // The locked forms hold m_registerLock across the transfer so that locked reads and writes
        // of this sensor do not interleave. The plain and shadowed forms take no lock.
        std::lock_guard<std::mutex> hold(m_registerLock);
        return BusWrite(address, byte);
    }
    case ImxWriteBody::kLockedPause: {
        std::lock_guard<std::mutex> hold(m_registerLock);
        if (!m_pController) return 0;
        dv::CurrentClock().Sleep(kPlainPauseMs);
        return BusWrite(address, byte);
    }
    }
    return 0;
}

int CSensorImx::ReadRegister(int address, uint32_t* value) {
    switch (m_row.access.read) {
    case ImxReadBody::kPlain: return BusRead(address, value, false);
    case ImxReadBody::kWaiting: return BusRead(address, value, true);
    case ImxReadBody::kShadow:
        // The shadow form never touches the bus and always succeeds; an address never written
        // reads 0 from the zero-initialised shadow.
        if (value) *value = m_Shadow[address & 0xFF];
        return 1;
    case ImxReadBody::kLocked: {
        std::lock_guard<std::mutex> hold(m_registerLock);
        return BusRead(address, value, false);
    }
    // ReadStatusWait takes the lock itself, so it is not taken here.
    case ImxReadBody::kLockedStatusWait: return ReadStatusWait(address, value);
    }
    return 0;
}

// Writes the address once, then polls the FPGA status until bits 0x90 are clear before reading the
// byte. It polls up to 300 times, 10 ms apart. The lock is held throughout, so no other locked
// transaction can come between the address write and the byte read. A failed status read counts as
// a busy poll.
int CSensorImx::ReadStatusWait(int address, uint32_t* value) {
    std::lock_guard<std::mutex> hold(m_registerLock);
    if (!m_pController) return 0;
    const uint8_t bytes[2] = {static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
    if (!m_pController->WriteI2c(m_nI2cAddress, bytes, 2, kBusTimeoutMs)) return 0;
    for (int attempt = 0; attempt < kStatusWaitTries; ++attempt) {
        uint8_t status = 0;
        if (m_pController->ReadFpgaRegister(kStatusRegister, &status) && !(status & kStatusAccessBits)) {
            uint8_t byte = 0;
            if (!m_pController->ReadI2c(static_cast<uint8_t>(m_nI2cAddress | 1), &byte, 1, kBusTimeoutMs))
                return 0;
            if (value) *value = byte;
            return 1;
        }
        dv::CurrentClock().Sleep(kStatusWaitPauseMs);
    }
    return 0;
}

// A failed status read counts as busy, whatever status holds, because of the short-circuit.
bool CSensorImx::FpgaIdle() {
    uint8_t status = 0xFF;
    return m_pController->ReadFpgaRegister(kStatusRegister, &status) && status == 0;
}

// Sets FPGA register 159, the flag that the kRequested ready forms raise before their access and
// clear after it. Those callers do not check the result.
bool CSensorImx::SetRequest(uint8_t value) { return m_pController->WriteFpgaRegister(kRequestRegister, value) != 0; }

// With timed, the sleep runs inside a dv::ScopedTimerPeriod that is held only for that sleep.
void CSensorImx::PauseBetweenTries(int ms, bool timed) {
    if (!timed) {
        dv::CurrentClock().Sleep(ms);
        return;
    }
    dv::ScopedTimerPeriod period;
    dv::CurrentClock().Sleep(ms);
}

// Compares only the low byte, as registers hold 8 bits: value 0x1A5 is checked as 0xA5. read
// starts as ~value, whose low byte always differs, so a successful read that leaves it untouched
// cannot match. verifyByPlainRead picks ReadRegister; otherwise the row's ready read is used,
// which may itself retry or raise the request flag.
bool CSensorImx::ReadsBack(int address, uint32_t value) {
    uint32_t read = ~value;
    const int ok = m_row.access.verifyByPlainRead ? ReadRegister(address, &read)
                                                  : ReadRegisterWhenReady(address, &read);
    return ok && read == (value & 0xFF);
}

// Each try needs an idle FPGA, a successful write and, with verify, a matching read-back. Any
// failure pauses and repeats the whole write, up to 100 tries. Unverified tries pause 10 ms with
// the timed pause, or about 1 s of pauses in the worst case. Verified tries use the row's pause
// and timing.
int CSensorImx::WriteWhenIdle(int address, uint32_t value, bool verify) {
    if (!m_pController) return 0;
    const int pauseMs = verify ? m_row.access.verifyPauseMs : kWaitingPauseMs;
    const bool timed = verify ? m_row.access.verifyTimed : true;
    for (int attempt = 0; attempt < kReadyTries; ++attempt) {
        if (FpgaIdle() && WriteRegister(address, value) && (!verify || ReadsBack(address, value))) return 1;
        PauseBetweenTries(pauseMs, timed);
    }
    return 0;
}

// Raises the request flag for the whole retry loop and clears it afterwards, whether or not the
// write succeeded. A read-back is done only when verifyByPlainRead is set, and then through
// ReadRegister. Other rows count the first write that succeeds on an idle FPGA as done.
int CSensorImx::WriteRequested(int address, uint32_t value) {
    if (!m_pController) return 0;
    SetRequest(1);
    int done = 0;
    for (int attempt = 0; attempt < kReadyTries && !done; ++attempt) {
        if (FpgaIdle() && WriteRegister(address, value)) {
            uint32_t read = ~value;
            done = !m_row.access.verifyByPlainRead || (ReadRegister(address, &read) && read == (value & 0xFF));
        }
        // There is no pause after the try that succeeds.
        if (!done) dv::CurrentClock().Sleep(m_row.access.verifyPauseMs);
    }
    SetRequest(0);
    return done;
}

int CSensorImx::WriteRegisterWhenReady(int address, uint32_t value) {
    switch (m_row.access.writeReady) {
    case ImxWriteReadyBody::kBase: break;
    case ImxWriteReadyBody::kWaiting: return WriteWhenIdle(address, value, false);
    // kDirect maps any non-zero write result to 1; kBase falls through to the common ready write
    // below.
    case ImxWriteReadyBody::kDirect: return WriteRegister(address, value) ? 1 : 0;
    case ImxWriteReadyBody::kVerified: return WriteWhenIdle(address, value, true);
    case ImxWriteReadyBody::kRequested: return WriteRequested(address, value);
    }
    return CSensorCommon::WriteRegisterWhenReady(address, value);
}

// Up to 100 tries, 3 ms apart, each needing an idle FPGA and a successful read.
int CSensorImx::ReadWhenIdle(int address, uint32_t* value) {
    if (!m_pController) return 0;
    for (int attempt = 0; attempt < kReadyTries; ++attempt) {
        if (FpgaIdle() && ReadRegister(address, value)) return 1;
        dv::CurrentClock().Sleep(kReadyReadPauseMs);
    }
    return 0;
}

int CSensorImx::ReadRegisterWhenReady(int address, uint32_t* value) {
    switch (m_row.access.readReady) {
    case ImxReadReadyBody::kBase: break;
    case ImxReadReadyBody::kRetried:
        // kRetried retries at once, with no pause, up to 30 times.
        for (int attempt = 0; attempt < kRetriedReads; ++attempt)
            if (ReadRegister(address, value)) return 1;
        return 0;
    case ImxReadReadyBody::kWaiting: return ReadWhenIdle(address, value);
    case ImxReadReadyBody::kRequested: {
        if (!m_pController) return 0;
        // The request flag is raised around the whole idle-polling read and is cleared even when
        // the read fails.
        SetRequest(1);
        const int result = ReadWhenIdle(address, value);
        SetRequest(0);
        return result;
    }
    }
    return CSensorCommon::ReadRegisterWhenReady(address, value);
}

int CSensorImx::RunStartupHandshake() {
    // Without a controller there is nothing to wait for, and the handshake counts as done.
    if (!m_pController) return 1;
    bool up = false;
    for (int attempt = 0; attempt < kHandshakeTries && !up; ++attempt) {
        uint8_t bytes[2] = {0xFF, 0xFF};
        // The status device counts as up only when a two-byte read succeeds and its first byte is
        // 0; the 0xFF preset keeps an unwritten buffer from passing.
        up = m_pController->ReadI2c(kStatusDevice | 1, bytes, 2, kHandshakeReadTimeoutMs) && bytes[0] == 0;
        if (!up) dv::CurrentClock().Sleep(kHandshakePauseMs);
    }
    if (!up) return 0;
    bool idle = false;
    for (int attempt = 0; attempt < kHandshakeTries && !idle; ++attempt) {
        uint8_t status = 0xBB;
        // Unlike FpgaIdle, other status bits may stay set here; only bits 0x90 must clear.
        idle = m_pController->ReadFpgaRegister(kStatusRegister, &status) && !(status & kStatusAccessBits);
        if (!idle) dv::CurrentClock().Sleep(kHandshakePauseMs);
    }
    if (!idle) return 0;
    // Register 96 is set only after both waits succeed, and the result of this write does not
    // affect the return.
    m_pController->WriteFpgaRegister(kHandshakeDoneRegister, 1);
    return 1;
}

int CSensorImx::RunCommonInit() {
    // The black level is set first, and only for rows that support it. Failures of the later
    // settings do not change the 1 returned.
    if (m_Params.bBlackSupported) SetBlackLevel(m_Params.nBlackDefault);
    ApplyDefaultSettings(m_Params.bExposureExSupported != 0);
    return 1;
}

void CSensorImx::ApplyDefaultSettings(bool exposureInSeconds) {
    SetGain(m_Params.nGainDefault);
    if (exposureInSeconds)
        SetExposureEx(m_Params.dExposureExDefault.Get());
    else
        SetExposureTime(m_Params.nExposureDefault);
    SetMirrorH(m_Params.nMirrorHDefault);
    SetMirrorV(m_Params.nMirrorVDefault);
    // The default window is at the origin with the default size and binning 0.
    SetWindow(m_Params.nOriginX, m_Params.nDefaultWidth, m_Params.nOriginY, m_Params.nDefaultHeight, 0);
}

int CSensorImx::RestartTimingIfFirmwareBelow(uint16_t below, bool unreadableAsZero) {
    uint16_t version = 0;
    // With unreadableAsZero, a failed read goes on to the comparison using the zero-initialised
    // version. Example with below = 0x0200: version 0x01FF pulses, while 0x0200 returns 1 without
    // a pulse.
    if (!ReadFirmwareVersion(&version) && !unreadableAsZero) return 1;
    if (version >= below) return 1;
    return PulseFpgaReg129();
}

int CSensorImx::WriteLineLength2D8(int clocks) {
    constexpr int kLineLength = 0x2D8;
    if (!WriteImxPair(*this, ImxWriteForm::kWhenReady, kLineLength, static_cast<uint32_t>(clocks), 0xFF)) return 0;
    // Head word 7 changes only after the pair write succeeds.
    m_nHeadWords[7] = clocks;
    return 1;
}

void CSensorImx::AskForWindowAgain() {
    const ImxWindowRequest& r = m_request;
    // A positive remembered width means a window was asked for; otherwise the record's current
    // window and binning are asked for again.
    if (r.width > 0)
        SetWindow(r.x, r.width, r.y, r.height, r.binning);
    else
        SetWindow(m_Params.nWindowX, m_Params.nWindowWidth, m_Params.nWindowY, m_Params.nWindowHeight,
                  m_Params.nBinning);
}

int CSensorImx::ReadBlackLevelPair(int lowAddress, int* value) {
    uint32_t low = 0, high = 0;
    if (!ReadRegister(lowAddress, &low) || !ReadRegister(lowAddress + 1, &high)) return 0;
    // Example: low 0x34 and high 0x12 give ((0x12 & 0x0F) << 8) + 0x34 = 0x234; the high
    // register's upper four bits are dropped. The record changes only when both reads succeed.
    m_Params.nBlack = static_cast<int>(((high & 0x0F) << 8) + low);
    if (value) *value = m_Params.nBlack;
    return 1;
}

int CSensorImx::WriteBlackLevelPair(int lowAddress, int value, bool whenReady) {
    const ImxWriteForm form = whenReady ? ImxWriteForm::kWhenReady : ImxWriteForm::kPlain;
    if (!WriteImxPair(*this, form, lowAddress, static_cast<uint32_t>(value), 0x0F)) return 0;
    // The value is stored as given, after both register writes succeed.
    m_Params.nBlack = value;
    return 1;
}

// Only the middle byte of lengthInForce is compared. Example with 0x001000 in force: a new length
// of 0x000F00 has middle 0x0F < 0x10, giving {1, 2, 0}, while 0x002000 has middle 0x20 >= 0x10,
// giving {2, 1, 0}.
std::array<int, 3> ImxFrameLengthByteOrder(uint32_t newLength, uint32_t lengthInForce) {
    const uint32_t high = (newLength >> 16) & 0xFF;
    const uint32_t middle = (newLength >> 8) & 0xFF;
    const uint32_t middleInForce = (lengthInForce >> 8) & 0xFF;
    if (high != 0 || middle >= middleInForce) return {2, 1, 0};
    return {1, 2, 0};
}
