/*
 * Drives the 2048 x 2048 head through its FPGA registers and the command banks of
 * CSensorCommandBank. Settings follow one pattern: bytes go to the write registers, then a Command
 * with kApplySecondBank or kApplyFirstBank follows. Read-backs need a Command with a refresh and
 * then WaitNotBusy before the read-back registers are read. The head type word is read once and
 * cached: in Init it picks the fast variant's limits, and in HasFirmwareInfo one of its bits can
 * report firmware information present. Init needs a ready head and runs in a fixed order: start
 * value, variant limits, line clocks, full window, firmware information.
 */
#include "camera/t2/heads/SensorPid31E0.h"

#include <algorithm>

#include "Clock.h"

namespace {
constexpr int kSensorSize = 2048;
constexpr int32_t kGainMax = 255, kGainDefault = 64;
constexpr int32_t kExposureMin = 5, kExposureMax = 134217727, kExposureDefault = 1240;
constexpr int32_t kShutterMin = 1, kShutterMax = 10000, kShutterDefault = 100;
constexpr int32_t kFastShutterMax = 20000;
constexpr double kExposureExMin = 0.000056, kExposureExMax = 1.0, kExposureExDefault = 0.0112;
constexpr double kFastExposureExMin = 0.000112, kFastExposureExMax = 2.0;
constexpr double kCorrectedExposureExMin = 0.000128;
constexpr int32_t kPixelClock = 50000, kFastPixelClock = 25000;

constexpr uint8_t kTypeLow = 18, kTypeHigh = 19;
constexpr int kTypeAttempts = 10, kTypePauseMs = 100;
constexpr uint8_t kModeReadBack = 96, kExposureReadBack = 98, kLineReadBack = 102;
constexpr uint8_t kFirmwareVersion = 116, kFirmwareYear = 120, kFirmwareMonth = 122, kFirmwareDay = 123;
constexpr uint8_t kAltModeRegister = 128;
constexpr uint8_t kGainModeRegister = 136, kGainMode = 7, kGainLow = 138, kGainHigh = 139;
constexpr uint8_t kDefectRegister = 144, kDefectLevelMax = 8;
constexpr uint8_t kStartRegister = 153, kStartValue = 0x56, kSwitchedValue = 0x62;
constexpr uint8_t kFrameLinesLow = 154, kFrameLinesHigh = 155;
constexpr uint8_t kTemperatureLow = 169, kTemperatureHigh = 170;
constexpr double kDegreesPerCount = 0.2384, kDegreesOffset = 300.91;
constexpr uint8_t kMode65 = 65, kMode69 = 69, kMode65Write = 193, kMode69Write = 197;
constexpr int kMode65Attempts = 5;
constexpr uint8_t kModeWord = 224, kModeOn = 0x5F, kModeOff = 0x4F;
constexpr uint8_t kExposureWrite = 226, kLineWrite = 230;
constexpr uint8_t kWindowYLow = 233, kWindowYHigh = 234, kWindowLinesLow = 235, kWindowLinesHigh = 236;
constexpr int kExposureWritePauseMs = 10;
constexpr uint32_t kFirmwareInfoVersion = 7;  // information present from versions above

// Values of up to 12 bits are split over two registers: 2050 gives 0x02 low and 0x08 high.
// RoundUpEven rounds odd values up: 1023 gives 1024, and 1024 stays.
uint8_t Low(int value) { return static_cast<uint8_t>(value & 0xFF); }
uint8_t High12(int value) { return static_cast<uint8_t>(value >> 8 & 0x0F); }
int RoundUpEven(int value) { return (value + 1) & ~1; }
}  // namespace

// The limits set here are those of the normal variant; Init replaces the exposure, shutter and
// pixel clock limits for the fast variant.
CSensorPid31E0::CSensorPid31E0(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorCommandBank(controller, i2cAddress) {
    SensorParams& p = m_Params;
    p.nSensorWidth = p.nSensorHeight = p.nDefaultWidth = p.nDefaultHeight = kSensorSize;
    p.nAttribute7 = 1;
    p.nWindowWidth = p.nWindowHeight = p.nLineLength = p.nFrameLength = kSensorSize;
    p.nGainMax = kGainMax;
    p.nGain = p.nGainDefault = kGainDefault;
    p.bGainSupported = 1;
    p.nExposureMin = kExposureMin;
    p.nExposureMax = kExposureMax;
    p.nExposure = p.nExposureDefault = kExposureDefault;
    p.bExposureSupported = 1;
    p.nShutterMin = kShutterMin;
    p.nShutterMax = kShutterMax;
    p.nShutter = p.nShutterDefault = kShutterDefault;
    p.dExposureExMin.Set(kExposureExMin);
    p.dExposureExMax.Set(kExposureExMax);
    p.dExposureEx.Set(kExposureExDefault);
    p.dExposureExDefault.Set(kExposureExDefault);
    p.bExposureExSupported = 1;
    p.nPixelClock = kPixelClock;
    m_nModelVariant = kModelVariant;
}

int CSensorPid31E0::IsReady() {
    if (!m_pController) return 0;
    dv::IClock& clock = dv::CurrentClock();
    const DWORD start = clock.TickCount();
    for (int attempt = 0; attempt < kReadyAttempts; ++attempt) {
        uint8_t status = 0;
        // The status byte comes from I2C device kStatusDevice rather than the head's own address.
        // The first successful read decides: the head is ready when the low four bits are 0.
        // Failed reads are retried 100 ms apart, up to 20 times or until 5000 ms have passed.
        if (m_pController->ReadI2c(kStatusDevice, &status, 1, kStatusTimeoutMs)) return (status & 0x0F) == 0 ? 1 : 0;
        clock.Sleep(kReadyPauseMs);
        if (clock.TickCount() - start > kReadyLimitMs) return 0;
    }
    return 0;
}

// A word of 0 is an answer too, read again next time as it cannot be told from "not read".
int CSensorPid31E0::ReadHeadType(uint16_t* type) {
    // A cached nonzero type is returned without any bus access.
    if (m_nHeadType != 0) {
        if (type) *type = m_nHeadType;
        return 1;
    }
    if (!m_pController) return 0;
    for (int attempt = 0; attempt < kTypeAttempts; ++attempt) {
        if (attempt > 0) dv::CurrentClock().Sleep(kTypePauseMs);
        uint8_t low = 0, high = 0;
        // Both bytes must be read in the same attempt; if either fails, the next attempt starts
        // after 100 ms.
        if (!m_pController->ReadFpgaRegister(kTypeLow, &low) || !m_pController->ReadFpgaRegister(kTypeHigh, &high))
            continue;
        // Register 19 is the high byte: 0x90 and 0x00 give 0x9000.
        m_nHeadType = static_cast<uint16_t>(high << 8 | low);
        if (type) *type = m_nHeadType;
        return 1;
    }
    return 0;
}

bool CSensorPid31E0::IsFastVariant() {
    uint16_t type = 0;
    // The fast variant is any type with bit 12 or bit 15 set; a type that cannot be read counts as
    // the normal variant.
    return ReadHeadType(&type) && (type & kFastVariantBits) != 0;
}

void CSensorPid31E0::ReadLineClocks() {
    if (!Command(kRefreshSecondBank)) return;
    WaitNotBusy();
    uint8_t low = 0, high = 0;
    // If the refresh command fails or a byte cannot be read, m_nLineClocks keeps its previous
    // value; the top two bits of the high byte are masked off.
    if (!m_pController->ReadFpgaRegister(kLineReadBack, &low) ||
        !m_pController->ReadFpgaRegister(kLineReadBack + 1, &high))
        return;
    m_nLineClocks = (high << 8 | low) & 0x3FFF;
}

int CSensorPid31E0::WriteLineClocks(int32_t clocks) {
    // The 14-bit count goes out as its low byte and then six high bits: 1280 gives 0x00 and 0x05,
    // and 560 gives 0x30 and 0x02. Only the apply command's result is returned.
    WriteFpga(kLineWrite, static_cast<uint32_t>(clocks & 0xFF));
    WriteFpga(kLineWrite + 1, static_cast<uint32_t>(clocks >> 8 & 0x3F));
    return Command(kApplySecondBank);
}

void CSensorPid31E0::ReadFirmwareInfo() {
    if (!Command(kRefreshSecondBank)) return;
    WaitNotBusy();
    uint32_t version = 0;
    // Registers 116 to 119 form the version, with 119 as the most significant byte; for the year,
    // register 120 is the high byte.
    for (int i = 3; i >= 0; --i) version = version << 8 | ReadFpgaOrZero(static_cast<uint8_t>(kFirmwareVersion + i));
    const uint16_t year = static_cast<uint16_t>(ReadFpgaOrZero(kFirmwareYear) << 8 | ReadFpgaOrZero(kFirmwareYear + 1));
    const uint8_t month = ReadFpgaOrZero(kFirmwareMonth), day = ReadFpgaOrZero(kFirmwareDay);
    // The information is kept only when HasFirmwareInfo, tested with the freshly read version,
    // reports it present; otherwise m_nFirmwareInfo stays as it was.
    if (HasFirmwareInfo(1, static_cast<int>(version)) != 1) return;
    m_nFirmwareInfo = {version, year, month, day};
}

int CSensorPid31E0::Init() {
    // Nothing is written to a head that fails IsReady.
    if (!IsReady()) return 0;
    WriteFpga(kStartRegister, kStartValue);
    const bool fast = IsFastVariant();
    m_Params.dExposureExMin.Set(fast ? kFastExposureExMin : kExposureExMin);
    m_Params.nPixelClock = fast ? kFastPixelClock : kPixelClock;
    m_Params.nShutterMax = fast ? kFastShutterMax : kShutterMax;
    m_Params.dExposureExMax.Set(fast ? kFastExposureExMax : kExposureExMax);
    if (m_pController) ReadLineClocks();
    // When the line clocks read back, or kept from before if the read failed, are not 560, the
    // fast variant gets 560 stored and written.
    if (fast && m_nLineClocks != kFastLineClocks) {
        m_nLineClocks = kFastLineClocks;
        WriteLineClocks(kFastLineClocks);
    }
    // The window is set to the full sensor; with no controller only the parameters change.
    SetWindow(0, kSensorSize, 0, kSensorSize, 0);
    if (m_pController) ReadFirmwareInfo();
    return 1;
}

int CSensorPid31E0::SetWindow(int, int, int y, int height, int) {
    if (m_Params.nSensorWidth < kSensorSize) return 0;
    height = RoundUpEven(height);
    y = RoundUpEven(y);
    if (y + height > m_Params.nSensorHeight) return 0;
    if (m_pController) {
        // The frame line count goes first, and the busy bit is awaited before the window line
        // count, which is height + 2. Each window pair is followed by its own apply command.
        WriteFpga(kFrameLinesLow, Low(height));
        WriteFpga(kFrameLinesHigh, High12(height));
        WaitNotBusy();
        WriteFpga(kWindowLinesLow, Low(height + 2));
        WriteFpga(kWindowLinesHigh, High12(height + 2));
        Command(kApplySecondBank);
        WriteFpga(kWindowYLow, Low(y));
        WriteFpga(kWindowYHigh, High12(y));
        Command(kApplySecondBank);
    }
    // The stored window holds the rounded values and is updated even without a controller.
    m_Params.nWindowX = 0;
    m_Params.nWindowWidth = kSensorSize;
    m_Params.nWindowY = y;
    m_Params.nWindowHeight = height;
    return 1;
}

// Any nonzero mode writes 1 to the trigger register.
int CSensorPid31E0::SetTriggerMode(int mode) { return WriteFpga(kTriggerRegister, mode ? 1 : 0); }

int CSensorPid31E0::SetExposureTime(int lines) {
    const uint32_t value = std::min(static_cast<uint32_t>(lines), static_cast<uint32_t>(m_Params.nExposureMax));
    if (!m_pController) return 0;
    // The 32-bit value goes out low byte first to registers 226 to 229, with a 10 ms pause after
    // each byte. nExposure changes only if the apply command succeeds, and a negative input
    // becomes a large unsigned value that the clamp to nExposureMax caps.
    for (int i = 0; i < 4; ++i) {
        WriteFpga(static_cast<uint8_t>(kExposureWrite + i), value >> (8 * i) & 0xFF);
        dv::CurrentClock().Sleep(kExposureWritePauseMs);
    }
    if (!Command(kApplySecondBank)) return 0;
    m_Params.nExposure = static_cast<int32_t>(value);
    return 1;
}

// A failed command or a stuck busy bit fails the read; the stale read-back is not reported.
int CSensorPid31E0::GetExposureTime(int* lines) {
    if (!m_pController || !Command(kRefreshSecondBank) || !WaitNotBusy()) return 0;
    uint32_t value = 0;
    // Registers 98 to 101 hold the value, with 101 as the most significant byte.
    for (int i = 3; i >= 0; --i) value = value << 8 | ReadFpgaOrZero(static_cast<uint8_t>(kExposureReadBack + i));
    if (lines) *lines = static_cast<int>(value);
    return 1;
}

int CSensorPid31E0::SetGain(int value) {
    if (m_pController) {
        uint8_t mode = 0;
        // The gain mode register is set to 7 only when it reads back something else; if it cannot
        // be read it is left alone. The gain is written as given, its low byte to 138 and the next
        // byte to 139, and nGain is stored and 1 returned whatever the writes did.
        if (m_pController->ReadFpgaRegister(kGainModeRegister, &mode) && mode != kGainMode)
            WriteFpga(kGainModeRegister, kGainMode);
        WriteFpga(kGainLow, static_cast<uint32_t>(value) & 0xFF);
        WriteFpga(kGainHigh, static_cast<uint32_t>(value) >> 8 & 0xFF);
    }
    m_Params.nGain = value;
    return 1;
}

int CSensorPid31E0::SetMirrorV(int on) {
    // The request is only recorded: nothing is written and 0 is returned.
    m_Params.nMirrorV = on;
    return 0;
}

int CSensorPid31E0::SetMirrorH(int on) {
    // The request is only recorded, as in SetMirrorV: nothing is written and 0 is returned.
    m_Params.nMirrorH = on;
    return 0;
}

int CSensorPid31E0::SetDefectCorrection(int level) {
    const uint8_t low = static_cast<uint8_t>(level & 0xFF);
    // Only the low byte is checked against the limit of 8: level 5 passes, while 9 returns 0 with
    // nothing changed.
    if (low > kDefectLevelMax) return 0;
    // On the normal variant, correction on uses 1280 line clocks and off uses 560, and the cached
    // value is read back only after a successful write; the minimum extended exposure follows the
    // same on and off choice.
    if (!IsFastVariant()) {
        if (WriteLineClocks(low ? kCorrectedLineClocks : kFastLineClocks)) ReadLineClocks();
        m_Params.dExposureExMin.Set(level ? kCorrectedExposureExMin : kExposureExMin);
    }
    // The current extended exposure is set again after the limits change, before the level itself
    // is written to register 144.
    SetExposureEx(m_Params.dExposureEx.Get());
    return WriteFpga(kDefectRegister, static_cast<uint32_t>(level));
}

int CSensorPid31E0::GetDefectCorrection(uint8_t* level) {
    if (!m_pController) return 0;
    uint8_t value = 0;
    if (!m_pController->ReadFpgaRegister(kDefectRegister, &value)) return 0;
    if (level) *level = value;
    return 1;
}

int CSensorPid31E0::HasTemperature() { return 1; }

int CSensorPid31E0::GetTemperature(double* celsius) {
    double degrees = 0.0;
    if (m_pController) {
        // Both first-bank commands run before the wait, and their results are not checked;
        // register 170 is the high byte.
        Command(kApplyFirstBank);
        Command(kRefreshFirstBank);
        WaitNotBusy();
        const int raw = ReadFpgaOrZero(kTemperatureHigh) << 8 | ReadFpgaOrZero(kTemperatureLow);
        // A raw count of 1400 gives 1400 * 0.2384 - 300.91 = 32.85 degrees.
        degrees = raw * kDegreesPerCount - kDegreesOffset;
    }
    // Without a controller, 0.0 is reported with a result of 1; only a null pointer returns 0.
    if (!celsius) return 0;
    *celsius = degrees;
    return 1;
}

int CSensorPid31E0::GetModeSwitch(int* mode) {
    if (!m_pController) return 0;
    Command(kRefreshSecondBank);
    WaitNotBusy();
    const uint8_t word = ReadFpgaOrZero(kModeReadBack);
    // Mode 1 means the upper nibble of register 96 is 5, as in the on word 0x5F; the off word 0x4F
    // reads as 0.
    if (mode) *mode = (word >> 4) == 5 ? 1 : 0;
    return 1;
}

bool CSensorPid31E0::WaitMode65(uint8_t* value65) {
    // There are up to five refresh-and-read rounds; the last value read stays in value65 even when
    // the upper nibble never becomes nonzero.
    for (int attempt = 0; attempt < kMode65Attempts; ++attempt) {
        Command(kRefreshFirstBank);
        WaitNotBusy();
        *value65 = ReadFpgaOrZero(kMode65);
        if ((*value65 & 0xF0) != 0) return true;
    }
    return false;
}

int CSensorPid31E0::SetModeSwitch(int mode) {
    if (!IsModeSwitchSupported() || !m_pController) return 0;
    const uint8_t word = mode ? kModeOn : kModeOff;
    WriteFpga(kModeWord, word);
    Command(kApplySecondBank);
    Command(kRefreshSecondBank);
    WaitNotBusy();
    // The mode word must read back unchanged through register 96 before register 65 is used.
    if (ReadFpgaOrZero(kModeReadBack) != word) return 0;
    uint8_t read65 = 0;
    if (!WaitMode65(&read65)) return 0;
    // The upper nibble of register 65 is kept and the lower one is set to 1 for on or 5 for off: a
    // read of 0x34 gives 0x31 when switching on.
    const uint8_t value65 = static_cast<uint8_t>((read65 & 0xF0) | (mode ? 1 : 5));
    const uint8_t value69 = mode ? 0xD9 : 0x29;
    // The values go to write registers 193 and 197 and are checked through 65 and 69 after a
    // first-bank apply and refresh; only then is 0x62 written to register 153.
    WriteFpga(kMode65Write, value65);
    WriteFpga(kMode69Write, value69);
    Command(kApplyFirstBank);
    Command(kRefreshFirstBank);
    WaitNotBusy();
    if (ReadFpgaOrZero(kMode65) != value65 || ReadFpgaOrZero(kMode69) != value69) return 0;
    WriteFpga(kStartRegister, kSwitchedValue);
    return 1;
}

int CSensorPid31E0::HasFirmwareInfo(int useGiven, int version) {
    uint16_t type = 0;
    if (!ReadHeadType(&type)) return 0;
    // With useGiven the passed version is tested, otherwise the one kept by ReadFirmwareInfo.
    // Information counts as present when type bit 12 is set or the version is above 7, and a type
    // that cannot be read gives 0.
    const uint32_t tested = useGiven ? static_cast<uint32_t>(version) : m_nFirmwareInfo.word;
    return (type & kFirmwareInfoBit) != 0 || tested > kFirmwareInfoVersion ? 1 : 0;
}

int CSensorPid31E0::GetFirmwareInfo(uint32_t* version, uint16_t* year, uint8_t* month, uint8_t* day) {
    if (!HasFirmwareInfo(0, 0)) return 0;
    // The kept values are returned without reading the head again.
    if (version) *version = m_nFirmwareInfo.word;
    if (year) *year = m_nFirmwareInfo.half;
    if (month) *month = m_nFirmwareInfo.byte1;
    if (day) *day = m_nFirmwareInfo.byte2;
    return 1;
}

int CSensorPid31E0::HasAltMode() { return 1; }

int CSensorPid31E0::GetAltMode() {
    uint8_t value = 0;
    // A result of -1 reports no controller or a failed read, so it is told apart from mode 0.
    if (!m_pController || !m_pController->ReadFpgaRegister(kAltModeRegister, &value)) return -1;
    return value ? 1 : 0;
}

// Any nonzero mode writes 1.
int CSensorPid31E0::SetAltMode(int mode) { return WriteFpga(kAltModeRegister, mode ? 1 : 0); }

int CSensorPid31E0::IsColorSupported() { return 0; }
