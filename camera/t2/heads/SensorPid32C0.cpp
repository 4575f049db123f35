/*
 * Drives a 1280 x 1024 sensor head through its own registers and the FPGA's. Frame state lives in
 * four head words: the frame length range, the standard frame of the window and the frame length
 * in force. SetExposureTime either places a start line inside the standard frame or stretches the
 * frame. SetFrameLength and WriteFpgaFrameLength keep the FPGA's copy of the frame length in step
 * with the sensor's. SetWindow recomputes the standard frame before it applies the exposure again,
 * and in trigger mode 1 the FPGA's exposure timer is also programmed. While the short exposure
 * flag in nWord82 is set, SetExposureTime and SetExposureNanoseconds return 0.
 */
#include "camera/t2/heads/SensorPid32C0.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "Clock.h"

namespace {

// Locked writes with a 1 ms pause, locked reads, ready writes read back (3 ms between tries).
constexpr ImxAccessForm kAccess{ImxWriteBody::kLockedPause, ImxReadBody::kLocked, ImxWriteReadyBody::kVerified,
                                ImxReadReadyBody::kWaiting,   ImxTriggerAnswer::kWritesReturns1, 3, false, false};

// The black range tops out at 16383, the most the 3 + 8 + 3 bits written by SetBlackLevel can
// hold.
constexpr ImxHeadRow kRow{
    .headClass = "CSensorPid32C0",
    .sensorWidth = 1280, .sensorHeight = 1024,
    .originX = 0, .originY = 0, .defaultWidth = 1280, .defaultHeight = 1024,
    .lineLength = 1344, .frameLength = 1054,
    .gain = {2, 62, 2}, .gainCurrent = 2, .gainSupported = 1,
    .exposure = {1, 1080, 1080},
    .shutter = {1, 20000, 401}, .shutterCurrent = 401,
    .secondsMin = 0.000037125, .secondsMax = 2.0, .secondsDefault = 0.040132165,
    .pixelClockKhz = 37037,
    .attribute6 = 0, .attribute7 = 1, .attribute16 = 1,
    .exposureExSupported = 1,
    .black = {0, 16383, 8983}, .blackSupported = 1, .autoBlackSupported = 0,
    .mirrorHSupported = 1, .bitsPerPixel = 8, .orientation = 3, .modelVariant = 114,
    .frameWords = {0, 0, 0, 0}, .triggerMode = -1,
    .variantIds = {0, 0}, .variantOrientations = {0, 0},
    .access = kAccess,
};

// kFrameMax is 2^28 - 1, so a clamped frame length never needs more than four bits in its top
// byte, which is all WriteFpgaFrameLength keeps. 1082 is the standard frame SetWindow derives for
// the full 1024 rows (1024 + 30 + 28), and 1054 is the matching full-window frame length (1024 +
// 30).
constexpr uint32_t kFrameMin = 2, kFrameMax = 268435455, kStandardFrame = 1082, kCurrentFrame = 1054;

// Sensor registers.
constexpr int kOperatingState = 0;
// Values for the operating state register 0: SetTriggerMode picks kTriggered or kFreeRunning, and
// a shrinking SetWindow passes through kStopped.
constexpr uint32_t kFreeRunning = 4, kTriggered = 16, kStopped = 0;
constexpr int kFlipRegister = 1, kMirrorRegister = 2;
// kFlipBit sits in register 1, while kMirrorBit and kBlackHoldBit share register 2, so each is
// changed by read-modify-write.
constexpr uint32_t kFlipBit = 0x40, kMirrorBit = 0x01, kBlackHoldBit = 0x40;
constexpr int kFrameLength = 5;      // 5 to 8
constexpr int kLineLength = 9;       // 9, 10
constexpr int kExposureStart = 11;   // 11 to 14
constexpr int kWindowStart = 22, kWindowMixed = 23, kWindowHeight = 24;
constexpr int kAltLow = 0x4E, kAltHigh = 0x52;
constexpr int kShortExposure = 0x5A;  // 0x5A to 0x5C
constexpr uint8_t kShortOn[3] = {100, 32, 31};
constexpr uint8_t kShortOff = 255;
// The words GetShortExposureMode compares against: kShortOnWord is the kShortOn bytes packed low
// byte first (100 | 32 << 8 | 31 << 16), and kShortOffWord is three 255 bytes.
constexpr uint32_t kShortOffWord = 0xFFFFFF, kShortOnWord = 31u << 16 | 32u << 8 | 100u;
constexpr int kGainRegister = 0x11F;
constexpr int kBlackLow = 0x16F, kBlackMiddle = 0x170, kBlackHigh = 0x171;
// The temperature is a 16-bit count, low byte at 0x188 and high byte at 0x189.
constexpr int kTemperature = 0x188;  // 0x188, 0x189

// FPGA registers.
constexpr uint8_t kFpgaState = 19, kFpgaHeadUp = 33, kHeadUpValue = 3, kFpgaStateUpAbove = 8;
constexpr uint8_t kFpgaFrameLength = 80;  // 80 to 83
constexpr uint8_t kFpgaLineLength = 84;   // 84, 85
constexpr uint8_t kFpgaTriggerTiming = 88, kFpgaNotMirrored = 90;
// The four bytes of the FPGA trigger exposure, low byte first, at registers that are not
// consecutive.
constexpr uint8_t kTriggerExposure[4] = {133, 134, 155, 156};
constexpr uint8_t kFpgaReset = 164, kResetBit = 0x02;
// WriteTriggerExposure puts this into FPGA line length registers 84 and 85, the same registers
// Init fills with the sensor's line length.
constexpr uint8_t kTriggerLineLow = 0x5F, kTriggerLineHigh = 0x05;  // 1375 FPGA clocks

// If the head is not up at once, IsReady waits 7 s and then makes up to 5 reset rounds 5 s apart,
// so a head that never comes up costs about 32 s.
constexpr int kReadyWaitMs = 7000, kResetWaitMs = 5000, kResetTries = 5;
constexpr int kRestartPauseMs = 10, kTriggerWritePauseMs = 100;
constexpr int kMinWindowHeight = 8;
// A full-height window adds 30 lines to the frame, and the standard frame adds another 28: 1024
// rows give 1054 and 1082, while 512 rows give 512 and 540.
constexpr int kFullFrameExtra = 30, kStandardExtra = 28;
// Celsius is the raw count times 0.3213 minus 287.09; a count of 1000 gives 34.21.
constexpr double kTemperatureScale = 0.3213, kTemperatureOffset = 287.09;

// SetShortExposureSeconds copies a whole double into nWord80, so the two int32 words must be
// adjacent for the copy to land in words 80 and 81.
static_assert(offsetof(SensorParams, nWord81) == offsetof(SensorParams, nWord80) + sizeof(int32_t),
              "the short exposure time fills words 80 and 81");

}  // namespace

// Seeds the four head words with the full-window values; Init later replaces the current frame
// word with what the sensor actually holds.
CSensorPid32C0::CSensorPid32C0(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorImx(controller, i2cAddress, kRow) {
    m_nHeadWords[kFrameMinWord] = static_cast<int32_t>(kFrameMin);
    m_nHeadWords[kFrameMaxWord] = static_cast<int32_t>(kFrameMax);
    m_nHeadWords[kStandardFrameWord] = static_cast<int32_t>(kStandardFrame);
    m_nHeadWords[kCurrentFrameWord] = static_cast<int32_t>(kCurrentFrame);
    m_Params.nWord83 = 1;
}

// 120 clocks divided by the pixel clock in kHz, then by 1000, gives seconds: 120 / 37037 / 1000 is
// about 3.24 microseconds.
double CSensorPid32C0::ShortExposureSeconds() const {
    return static_cast<double>(kShortExposureClocks) / m_Params.nPixelClock / 1000.0;
}

// Stores the double's bytes as they are across nWord80 and nWord81.
void CSensorPid32C0::SetShortExposureSeconds(double seconds) {
    std::memcpy(&m_Params.nWord80, &seconds, sizeof(seconds));
}

bool CSensorPid32C0::ReadFpga(uint8_t reg, uint8_t* value) {
    return m_pController && m_pController->ReadFpgaRegister(reg, value);
}

// Without a controller, both fast checks are skipped and every read in the loop fails, so the call
// returns 0 only after all the waits.
int CSensorPid32C0::IsReady() {
    uint8_t value = 0;
    if (m_pController) {
        if (ReadFpga(kFpgaState, &value) && value > kFpgaStateUpAbove) return 1;
        if (ReadFpga(kFpgaHeadUp, &value) && value == kHeadUpValue) return 1;
    }
    dv::CurrentClock().Sleep(kReadyWaitMs);
    for (int attempt = 0; attempt < kResetTries; ++attempt) {
        if (ReadFpga(kFpgaHeadUp, &value) && value == kHeadUpValue) return 1;
        ResetHead();
        dv::CurrentClock().Sleep(kResetWaitMs);
    }
    return 0;
}

// Sets the reset bit by read-modify-write, so the other bits of register 164 are kept; a failed
// read writes nothing.
int CSensorPid32C0::ResetHead() {
    uint8_t value = 0;
    if (!ReadFpga(kFpgaReset, &value)) return 0;
    return m_pController->WriteFpgaRegister(kFpgaReset, static_cast<uint8_t>(value | kResetBit)) ? 1 : 0;
}

// Assembles the value low byte first: bytes 0x2E then 0x04 give 0x042E = 1070. Any failed byte
// discards the bytes already read.
uint32_t CSensorPid32C0::ReadSensorBytes(int lowAddress, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        uint32_t byte = 0;
        if (!ReadRegister(lowAddress + i, &byte)) return 0;
        value |= (byte & 0xFF) << (8 * i);
    }
    return value;
}

// Same low-byte-first assembly over FPGA registers; here too a failed read returns 0 for the whole
// value.
uint32_t CSensorPid32C0::ReadFpgaBytes(uint8_t lowRegister, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        uint8_t byte = 0;
        if (!ReadFpga(static_cast<uint8_t>(lowRegister + i), &byte)) return 0;
        value |= static_cast<uint32_t>(byte) << (8 * i);
    }
    return value;
}

// The order matters. The window sets the standard frame, nWord82 is cleared so SetExposureTime is
// not refused, and the frame and line lengths are read from the sensor and copied to the FPGA
// before the exposure uses them. The results of the single steps are not checked, and the call
// returns 1.
int CSensorPid32C0::Init() {
    SetBlackLevel(m_Params.nBlackDefault);
    SetGain(m_Params.nGainDefault);
    SetMirrorH(m_Params.nMirrorHDefault);
    SetMirrorV(m_Params.nMirrorVDefault);
    SetWindow(m_Params.nOriginX, m_Params.nDefaultWidth, m_Params.nOriginY, m_Params.nDefaultHeight, 0);
    m_Params.nWord82 = 0;
    SetShortExposureSeconds(ShortExposureSeconds());
    // The mask drops the top four bits of the 32-bit sensor value, keeping the head's 28-bit
    // range.
    m_nHeadWords[kCurrentFrameWord] = static_cast<int32_t>(ReadSensorBytes(kFrameLength, 4) & kFrameMax);
    m_Params.nLineLength = static_cast<int32_t>(ReadSensorBytes(kLineLength, 2));
    WriteFpgaFrameLength();
    if (m_pController) {
        // The sensor's line length goes to FPGA registers 84 (low) and 85 (high).
        m_pController->WriteFpgaRegister(kFpgaLineLength, static_cast<uint8_t>(m_Params.nLineLength));
        m_pController->WriteFpgaRegister(kFpgaLineLength + 1, static_cast<uint8_t>(m_Params.nLineLength >> 8));
    }
    SetExposureTime(m_Params.nExposureDefault);
    return 1;
}

// The sensor's frame length, kept to the head's range; it is in force once all four bytes are.
int CSensorPid32C0::SetFrameLength(uint32_t lines) {
    // Requests outside the head words' range are pulled in: with the constructor's range, 1
    // becomes 2.
    const uint32_t length = std::clamp(lines, Word(kFrameMinWord), Word(kFrameMaxWord));
    int written = 1;
    // All four bytes are tried even after a failure, but the current frame word changes only when
    // every write succeeded.
    for (int i = 0; i < 4; ++i)
        written &= WriteRegisterWhenReady(kFrameLength + i, (length >> (8 * i)) & 0xFF) ? 1 : 0;
    if (written) m_nHeadWords[kCurrentFrameWord] = static_cast<int32_t>(length);
    return written;
}

// The FPGA's copy of the frame length the sensor holds.
int CSensorPid32C0::WriteFpgaFrameLength() {
    if (!m_pController) return 0;
    const uint32_t length = Word(kCurrentFrameWord);
    int written = 1;
    for (int i = 0; i < 4; ++i) {
        // Only four bits of the top byte reach FPGA register 83, so the FPGA copy holds 28 bits.
        const uint32_t byte = (length >> (8 * i)) & (i == 3 ? 0x0F : 0xFF);
        written &= m_pController->WriteFpgaRegister(static_cast<uint8_t>(kFpgaFrameLength + i),
                                                    static_cast<uint8_t>(byte)) ? 1 : 0;
    }
    return written;
}

int CSensorPid32C0::SetFrameLengthAndCopy(uint32_t lines) {
    // Both steps run. If SetFrameLength failed, the FPGA receives the current frame word that was
    // kept.
    const int set = SetFrameLength(lines);
    const int copied = WriteFpgaFrameLength();
    return set && copied ? 1 : 0;
}

int CSensorPid32C0::WriteExposureStart(uint32_t start) {
    int written = 1;
    for (int i = 0; i < 4; ++i) {
        // Three bits of the top byte are kept, so the start line is at most 27 bits.
        const uint32_t byte = (start >> (8 * i)) & (i == 3 ? 0x07 : 0xFF);
        written &= WriteRegisterWhenReady(kExposureStart + i, byte) ? 1 : 0;
    }
    return written;
}

// The FPGA's exposure timer for triggered frames, at its own line length.
int CSensorPid32C0::WriteTriggerExposure() {
    // nExposure is in lines, with four bits in the top byte. The 100 ms pause after each verified
    // write makes this call take at least 400 ms.
    const uint32_t lines = static_cast<uint32_t>(m_Params.nExposure);
    int written = 1;
    for (int i = 0; i < 4; ++i) {
        const uint32_t byte = (lines >> (8 * i)) & (i == 3 ? 0x0F : 0xFF);
        written &= WriteFpgaRegisterVerified(kTriggerExposure[i], byte) ? 1 : 0;
        dv::CurrentClock().Sleep(kTriggerWritePauseMs);
    }
    // The controller check comes only after the verified writes, which go through the base class.
    if (!m_pController) return 0;
    written &= m_pController->WriteFpgaRegister(kFpgaLineLength, kTriggerLineLow) ? 1 : 0;
    written &= m_pController->WriteFpgaRegister(kFpgaLineLength + 1, kTriggerLineHigh) ? 1 : 0;
    written &= WriteFpgaFrameLength();
    return written;
}

// An exposure within the standard frame starts that many lines before its end; a longer one (or
// 0) stretches the frame and exposes all of it. Every write counts toward the result.
int CSensorPid32C0::SetExposureTime(int lines) {
    // Lines from 1 to standard - 1 become a start line of standard - n - 1: standard 1082 and 100
    // lines give 981. A frame shorter than the standard is lengthened before the start is written,
    // and a longer one is shortened only after, so the start falls inside the frame in force at
    // each step. Any other value gets start 0 and frame n + 1: 2000 lines give 2001, and 0 gives
    // 1, which is clamped up to 2.
    if (InShortExposureMode()) return 0;
    const bool triggered = m_nTriggerMode == 1;
    int ok = 1;
    // In trigger mode the FPGA trigger timing is switched off during the change and switched back
    // on only after its timer holds the new exposure.
    if (triggered) ok &= WriteFpgaRegisterVerified(kFpgaTriggerTiming, 0) ? 1 : 0;
    const uint32_t n = static_cast<uint32_t>(lines);
    const uint32_t standard = Word(kStandardFrameWord);
    if (n >= 1 && n < standard) {
        if (Word(kCurrentFrameWord) < standard) ok &= SetFrameLengthAndCopy(standard);
        ok &= WriteExposureStart(standard - n - 1);
        if (Word(kCurrentFrameWord) != standard) ok &= SetFrameLengthAndCopy(standard);
    } else {
        ok &= WriteExposureStart(0);
        ok &= SetFrameLengthAndCopy(n + 1);
    }
    // nExposure changes only when every sensor write succeeded. WriteTriggerExposure reads it, so
    // after a failure the FPGA gets the exposure that was kept.
    if (ok) m_Params.nExposure = lines;
    if (triggered) {
        ok &= WriteTriggerExposure();
        ok &= WriteFpgaRegisterVerified(kFpgaTriggerTiming, 1) ? 1 : 0;
    }
    return ok;
}

// The frame words of the new window are taken up for the exposure's frame length; a window
// write that fails puts back those of the window kept (and, shrinking, its frame length).
int CSensorPid32C0::SetWindow(int, int, int y, int height, int binning) {
    // x and width are ignored, and the window always spans the full width. Rows count from the
    // sensor's bottom. For y = 100 and height = 512: s = 1024 - 612 = 412 and h = 514. Register 22
    // gets 156 (0x19C & 0xFF), register 23 gets 2 * 8 + 1 = 17, and register 24 gets 514 >> 5 =
    // 16.
    SensorParams& p = m_Params;
    if (height < kMinWindowHeight) return 0;
    if (y < 0 || y + height > p.nSensorHeight) return 0;  // the start row would leave the sensor
    const bool full = height == p.nSensorHeight;
    // The kept values let a failed window write restore the frame words.
    const int32_t keptFrameLength = p.nFrameLength, keptStandard = m_nHeadWords[kStandardFrameWord];
    p.nFrameLength = full ? height + kFullFrameExtra : height;
    m_nHeadWords[kStandardFrameWord] = height + (full ? kFullFrameExtra : 0) + kStandardExtra;
    const uint32_t s = static_cast<uint32_t>(p.nSensorHeight - y - height);
    const uint32_t h = static_cast<uint32_t>(height + 2);
    auto writeWindow = [&] {
        int ok = WriteRegister(kWindowStart, s & 0xFF);
        ok &= WriteRegister(kWindowMixed, (h & 0x1F) * 8 + ((s >> 8) & 0x07)) ? 1 : 0;
        ok &= WriteRegister(kWindowHeight, (h >> 5) & 0x3F) ? 1 : 0;
        return ok;
    };
    // When shrinking, the exposure is applied with the new shorter standard before the window is
    // written, and the sensor is then stopped and restarted 10 ms apart. When growing, the window
    // goes first and the exposure follows only if the window was written. Neither branch checks
    // the result of SetExposureTime.
    const bool shrinking = height < p.nWindowHeight;
    int ok = 1;
    if (shrinking) {
        SetExposureTime(p.nExposure);
        ok &= writeWindow();
        ok &= WriteRegisterWhenReady(kOperatingState, kStopped) ? 1 : 0;
        dv::CurrentClock().Sleep(kRestartPauseMs);
        ok &= WriteRegisterWhenReady(kOperatingState, kFreeRunning) ? 1 : 0;
    } else {
        ok &= writeWindow();
        if (ok) SetExposureTime(p.nExposure);
    }
    // Only the shrinking branch had applied the new exposure framing, so only it applies the
    // exposure again after the kept frame words are restored.
    if (!ok) {
        p.nFrameLength = keptFrameLength;
        m_nHeadWords[kStandardFrameWord] = keptStandard;
        if (shrinking) SetExposureTime(p.nExposure);
        return 0;
    }
    // The window fields change only on success.
    p.nWindowX = 0;
    p.nWindowWidth = p.nSensorWidth;
    p.nWindowY = y;
    p.nWindowHeight = height;
    p.nBinning = binning;
    return 1;
}

// Mode 1 takes the frame and line lengths from the FPGA, switches the sensor to triggered, and
// programs and enables the FPGA timer. Any other mode takes them from the sensor, disables the
// FPGA timing and runs free. m_nTriggerMode changes only if every write succeeded.
int CSensorPid32C0::SetTriggerMode(int mode) {
    if (!m_pController) return 0;
    int ok = 1;
    if (mode == 1) {
        m_nHeadWords[kCurrentFrameWord] = static_cast<int32_t>(ReadFpgaBytes(kFpgaFrameLength, 4) & kFrameMax);
        m_Params.nLineLength = static_cast<int32_t>(ReadFpgaBytes(kFpgaLineLength, 2));
        ok &= WriteRegister(kOperatingState, kTriggered) ? 1 : 0;
        ok &= WriteTriggerExposure();
        ok &= WriteFpgaRegisterVerified(kFpgaTriggerTiming, 1) ? 1 : 0;
    } else {
        m_nHeadWords[kCurrentFrameWord] = static_cast<int32_t>(ReadSensorBytes(kFrameLength, 4) & kFrameMax);
        m_Params.nLineLength = static_cast<int32_t>(ReadSensorBytes(kLineLength, 2));
        ok &= WriteFpgaRegisterVerified(kFpgaTriggerTiming, 0) ? 1 : 0;
        ok &= WriteRegister(kOperatingState, kFreeRunning) ? 1 : 0;
    }
    if (!ok) return 0;
    m_nTriggerMode = mode;
    return 1;
}

// The bit depth is recorded and the current window is applied again; the window's result is not
// checked, and the call returns 1.
int CSensorPid32C0::SetBitMode16(int on) {
    m_Params.nBitsPerPixel = on ? 16 : 8;
    SetWindow(m_Params.nWindowX, m_Params.nWindowWidth, m_Params.nWindowY, m_Params.nWindowHeight,
              m_Params.nBinning);
    return 1;
}

// The gain is stored only after the register write succeeds.
int CSensorPid32C0::SetGain(int value) {
    if (value < m_Params.nGainMin || value > m_Params.nGainMax) return 0;
    if (!WriteRegisterWhenReady(kGainRegister, static_cast<uint32_t>(value))) return 0;
    m_Params.nGain = value;
    return 1;
}

// If the read fails, nothing is written and the hold bit keeps its state.
void CSensorPid32C0::HoldBlackLevel(bool hold) {
    uint32_t value = 0;
    if (!ReadRegisterWhenReady(kMirrorRegister, &value)) return;
    WriteRegisterWhenReady(kMirrorRegister, hold ? (value | kBlackHoldBit) : (value & ~kBlackHoldBit));
}

// The 14-bit value is split three ways: bits 0-2 go to bits 5-7 of 0x16F, bits 3-10 to 0x170, and
// bits 11-13 to the low three bits of 0x171, keeping the other bits. 8983 gives 7 * 32, then 98,
// then 4. The hold is released even when a step fails.
int CSensorPid32C0::SetBlackLevel(int value) {
    if (value < m_Params.nBlackMin || value > m_Params.nBlackMax) return 0;
    const uint32_t v = static_cast<uint32_t>(value);
    uint32_t low = 0, middle = 0, high = 0;
    HoldBlackLevel(true);
    int ok = ReadRegister(kBlackLow, &low) && ReadRegister(kBlackMiddle, &middle) && ReadRegister(kBlackHigh, &high);
    if (ok) {
        ok &= WriteRegisterWhenReady(kBlackLow, (v & 0x07) * 32 + (low & 0x1F)) ? 1 : 0;
        ok &= WriteRegisterWhenReady(kBlackMiddle, (v >> 3) & 0xFF) ? 1 : 0;
        ok &= WriteRegisterWhenReady(kBlackHigh, (high & 0xF8) + ((v >> 11) & 0x07)) ? 1 : 0;
    }
    HoldBlackLevel(false);
    if (!ok) return 0;
    m_Params.nBlack = value;
    return 1;
}

int CSensorPid32C0::GetBlackLevel(int* value) {
    uint32_t low = 0, middle = 0, high = 0;
    HoldBlackLevel(true);
    const bool read = ReadRegister(kBlackLow, &low) && ReadRegister(kBlackMiddle, &middle) &&
                      ReadRegister(kBlackHigh, &high);
    HoldBlackLevel(false);
    if (!read) return 0;
    // The inverse of SetBlackLevel's split: 4 * 2048 + 98 * 8 + 7 = 8983.
    m_Params.nBlack = static_cast<int>((high & 0x07) * 2048 + (middle & 0xFF) * 8 + ((low >> 5) & 0x07));
    if (value) *value = m_Params.nBlack;
    return 1;
}

// The line time in ns is the line length times 1e6 over the pixel clock in kHz: 1344 clocks at
// 37037 give about 36288 ns. 40 ms then becomes trunc(1102.3) = 1102 lines, at least 1 and at most
// INT_MAX, which SetExposureTime turns into a stretched frame of 1103.
int CSensorPid32C0::SetExposureNanoseconds(uint64_t nanoseconds) {
    if (InShortExposureMode() || m_Params.nPixelClock <= 0) return 0;
    const double lineNs = m_Params.nLineLength * 1000000.0 / m_Params.nPixelClock;
    if (lineNs <= 0.0) return 0;
    const double lines = std::max(1.0, std::trunc(static_cast<double>(nanoseconds) / lineNs));
    return SetExposureTime(static_cast<int>(std::min(lines, 2147483647.0))) ? 1 : 0;
}

// 100000 is the number of nanoseconds in a tenth of a millisecond.
int CSensorPid32C0::SetShutterTime(int tenthsOfMs) {
    return SetShutterThroughCount(tenthsOfMs, 100000, [this](uint64_t ns) { return SetExposureNanoseconds(ns); });
}

// 1e9 is the number of nanoseconds in a second.
int CSensorPid32C0::SetExposureEx(double seconds) {
    return SetSecondsThroughCount(seconds, 1e9, [this](uint64_t ns) { return SetExposureNanoseconds(ns); });
}

int CSensorPid32C0::GetExposureEx(double* seconds) {
    // In short exposure mode the fixed short time is reported with result 1, whatever the support
    // flag holds.
    if (InShortExposureMode()) {
        if (seconds) *seconds = ShortExposureSeconds();
        return 1;
    }
    if (seconds) *seconds = m_Params.dExposureEx.Get();
    return m_Params.bExposureExSupported;
}

int CSensorPid32C0::SetMirrorV(int on) {
    uint32_t value = 0;
    // A failed read starts from 0, so the write then carries only the flip bit.
    if (!ReadRegisterWhenReady(kFlipRegister, &value)) value = 0;
    value = on ? (value | kFlipBit) : (value & ~kFlipBit);
    if (!WriteRegisterWhenReady(kFlipRegister, value)) return 0;
    m_Params.nMirrorV = on;
    return 1;
}

// Register 2 also carries the black hold bit, so the mirror bit is changed by read-modify-write.
// After the mirror is set, the vertical flip is applied again, and FPGA register 90 gets the
// inverse sense: 1 when not mirrored. An FPGA write failure returns 0 after nMirrorH has already
// changed.
int CSensorPid32C0::SetMirrorH(int on) {
    uint32_t value = 0;
    if (!ReadRegisterWhenReady(kMirrorRegister, &value)) value = 0;
    value = on ? (value | kMirrorBit) : (value & ~kMirrorBit);
    if (!WriteRegisterWhenReady(kMirrorRegister, value)) return 0;
    m_Params.nMirrorH = on;
    SetMirrorV(m_Params.nMirrorV);
    if (m_pController && !m_pController->WriteFpgaRegister(kFpgaNotMirrored, on ? 0 : 1)) return 0;
    return 1;
}

int CSensorPid32C0::GetTemperature(double* celsius) {
    if (!celsius) return 0;
    uint32_t low = 0, high = 0;
    if (!ReadRegisterWhenReady(kTemperature, &low) || !ReadRegisterWhenReady(kTemperature + 1, &high)) return 0;
    *celsius = ((high & 0xFF) * 256.0 + (low & 0xFF)) * kTemperatureScale - kTemperatureOffset;
    return 1;
}

// nWord82 changes only after all three bytes are written. Turning on writes the current frame
// length to the sensor again, without the FPGA copy. Turning off applies the exposure again, which
// SetExposureTime accepts because the flag was just cleared.
int CSensorPid32C0::SetShortExposureMode(int on) {
    for (int i = 0; i < 3; ++i)
        if (!WriteRegisterWhenReady(kShortExposure + i, on ? kShortOn[i] : kShortOff)) return 0;
    m_Params.nWord82 = on ? 1 : 0;
    if (on)
        SetFrameLength(Word(kCurrentFrameWord));
    else
        SetExposureTime(m_Params.nExposure);
    return 1;
}

// A word that matches neither pattern leaves out at the caller's value (0 without a pointer), and
// nWord82 takes that value too.
int CSensorPid32C0::GetShortExposureMode(int* mode) {
    uint32_t bytes[3] = {};
    for (int i = 0; i < 3; ++i)
        if (!ReadRegisterWhenReady(kShortExposure + i, &bytes[i])) return 0;
    const uint32_t word = (bytes[2] & 0xFF) << 16 | (bytes[1] & 0xFF) << 8 | (bytes[0] & 0xFF);
    int out = mode ? *mode : 0;
    if (word == kShortOffWord) out = 0;
    if (word == kShortOnWord) out = 1;
    if (mode) *mode = out;
    m_Params.nWord82 = out;
    return 1;
}

// On is 6 at 0x4E and 255 at 0x52, read as 0xFF06. Off is the reverse, 0x06FF. Any other pair, or
// a failed read, gives -1.
int CSensorPid32C0::GetAltMode() {
    uint32_t low = 0, high = 0;
    if (!ReadRegisterWhenReady(kAltLow, &low) || !ReadRegisterWhenReady(kAltHigh, &high)) return -1;
    const uint32_t v = (high & 0xFF) * 256 + (low & 0xFF);
    if (v == 0x06FF) return 0;
    if (v == 0xFF06) return 1;
    return -1;
}

// Both writes run even when the first fails.
int CSensorPid32C0::SetAltMode(int on) {
    const int low = WriteRegisterWhenReady(kAltLow, on ? 6 : 255);
    const int high = WriteRegisterWhenReady(kAltHigh, on ? 255 : 6);
    return low && high ? 1 : 0;
}
