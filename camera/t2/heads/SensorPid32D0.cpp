/*
 * Drives a 4096 x 4096 head whose settings sit in two FPGA register banks. A refresh command loads
 * a bank into readable registers, an apply command commits staged writes, and WaitBank polls the
 * busy register in between. First-bank registers are read at 64-95 and written at the same address
 * plus 128 (83 and 211, for example); second-bank ones follow the same offset (96 and 224).
 * SetTriggerMode calls ApplyReadoutMode, which reprograms the head for the readout mode held in
 * m_nHeadState and records it in m_nProgrammedReadoutMode. m_bankLock keeps the first-bank
 * read-modify-write sequences together, and UpdateTemperature takes it through HoldBank.
 */
#include "camera/t2/heads/SensorPid32D0.h"

#include <algorithm>
#include <cstring>

#include "Clock.h"

namespace {
// The full sensor is 4096 square, and the default window and line and frame lengths are 2048.
constexpr int32_t kSensorSize = 4096, kWindowSize = 2048;
constexpr int32_t kExposureMin = 1, kExposureDefault = 1240;
// Stored in the signed nExposureMax, this becomes -1; SetExposureTime casts it back to unsigned,
// so the cap is the full 32-bit range.
constexpr uint32_t kExposureMax = 0xFFFFFFFFu;
constexpr int32_t kShutterMax = 10000000, kShutterDefault = 100;
constexpr double kExposureExMin = 0.00002052, kExposureExMax = 1000.0, kExposureExDefault = 0.0112;
constexpr int32_t kPgaMax = 7, kPgaLowDefault = 4, kPgaHighDefault = 7;
// The range of a 14-bit two's complement value, as BlackOf decodes it.
constexpr int32_t kBlackMin = -8192, kBlackMax = 8191;
// With 25000 here, FramePeriod's line time in microseconds is the line clock count divided by 25.
constexpr int32_t kPixelClock = 25000;

constexpr uint8_t kStatusA = 33, kStatusB = 34;
// Each first-bank read address and its write address differ by 128.
constexpr uint8_t kBlackLow = 83, kBlackHigh = 84, kBlackLowWrite = 211, kBlackHighWrite = 212;
constexpr uint8_t kReadoutBits = 88, kReadoutBitsWrite = 216, kReadoutBit = 0x08;
constexpr uint8_t kPga89 = 89, kPga90 = 90, kPga89Write = 217, kPga90Write = 218;
constexpr uint8_t kModeWord = 96, kModeWordWrite = 224;
constexpr uint8_t kExposureReadBack = 98, kLineReadBack = 102, kFirmwareVersion = 116;
constexpr uint8_t kStatus127 = 127, kStatus255 = 255;
constexpr uint8_t kReadoutNumber = 128;
constexpr uint8_t kHeadWord2Low = 142, kHeadWord2High = 143;
// The frame period's four bytes, low byte first, at registers that are not consecutive.
constexpr uint8_t kPeriodRegisters[4] = {148, 149, 174, 175};
// Init writes 0x56 to register 153, and SetModeSwitch writes 0x62 after a switch.
constexpr uint8_t kStartRegister = 153, kStartValue = 0x56, kSwitchedValue = 0x62;
constexpr uint8_t kFrameLinesLow = 154, kFrameLinesHigh = 155, kWidthLow = 156, kWidthHigh = 157;
constexpr uint8_t kSettled = 162;
constexpr uint8_t kTemperatureLow = 169, kTemperatureHigh = 170;
constexpr uint8_t kStatus185 = 185, kCounter186 = 186, kCounterValid187 = 187;
constexpr uint8_t kExposureWrite = 226;
constexpr uint8_t kWindowYLow = 233, kWindowYHigh = 234, kWindowLinesLow = 235, kWindowLinesHigh = 236;
constexpr uint8_t kMode65 = 65, kMode69 = 69, kMode65Write = 193, kMode69Write = 197;
// kModeWords is indexed by readout mode 0 to 2. Its first two entries are kModeOff and kModeOn,
// which GetAltMode maps to 0 and 1.
constexpr uint8_t kModeOn = 0x5F, kModeOff = 0x4F, kModeWords[3] = {0x4F, 0x5F, 0x6F};
// Celsius is the count times 0.5031 minus 295.64, minus the EEPROM offset.
constexpr double kDegreesPerCount = 0.5031, kDegreesOffset = 295.64;
constexpr int kShortPauseMs = 10, kPauseMs = 100, kModeReadPauseMs = 300, kSecondBankPauseMs = 500;
constexpr int kSettleReadings = 3, kSettlePolls = 10, kSettlePauseMs = 200, kSwitchPolls = 10;
// GetFirmwareInfo reports nothing unless the version word read at Init is at least 8.
constexpr uint32_t kFirmwareInfoVersion = 8;
// Indexed by amplifier step 0 to 7, as GetPgaGainText uses it.
const wchar_t* const kPgaTexts[8] = {L"0.66x", L"1.85x", L"2.49x", L"3.68x",
                                     L"1.29x", L"3.70x", L"4.95x", L"7.25x"};

void Pause(int ms) { dv::CurrentClock().Sleep(static_cast<DWORD>(ms)); }
uint8_t Low(int value) { return static_cast<uint8_t>(value & 0xFF); }
uint8_t High(int value) { return static_cast<uint8_t>(value >> 8 & 0xFF); }
// 5 becomes 6, and 6 stays 6.
int RoundUpEven(int value) { return (value + 1) & ~1; }
// The 14-bit two's complement of registers 83 and 84 (bits 0-5).
int32_t BlackOf(uint8_t low, uint8_t high) {
    const int32_t raw = (high & 0x3F) << 8 | low;
    // Bit 13 is the sign: high 0x3F with low 0x9C gives raw 16284, which becomes -100.
    return raw & 0x2000 ? raw - 0x4000 : raw;
}
}  // namespace

// Only default parameters are set here; no register is touched until Init.
CSensorPid32D0::CSensorPid32D0(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorCommandBank(controller, i2cAddress) {
    SensorParams& p = m_Params;
    p.nSensorWidth = p.nSensorHeight = kSensorSize;
    p.nDefaultWidth = p.nDefaultHeight = kWindowSize;
    p.nAttribute7 = 1;
    p.nWindowWidth = p.nWindowHeight = p.nLineLength = p.nFrameLength = kWindowSize;
    p.nExposureMin = kExposureMin;
    p.nExposureMax = static_cast<int32_t>(kExposureMax);
    p.nExposure = p.nExposureDefault = kExposureDefault;
    p.bExposureSupported = 1;
    p.nShutterMax = kShutterMax;
    p.nShutter = p.nShutterDefault = kShutterDefault;
    p.dExposureExMin.Set(kExposureExMin);
    p.dExposureExMax.Set(kExposureExMax);
    p.dExposureEx.Set(kExposureExDefault);
    p.dExposureExDefault.Set(kExposureExDefault);
    p.bExposureExSupported = 1;
    p.nPgaMax = kPgaMax;
    p.bPgaSupported = 1;
    p.nPgaLow = p.nPgaLowDefault = kPgaLowDefault;
    p.nPgaHigh = p.nPgaHighDefault = kPgaHighDefault;
    p.nBlackMin = kBlackMin;
    p.nBlackMax = kBlackMax;
    p.nBlack = p.nBlackDefault = kBlackDefault;
    p.bBlackSupported = 1;
    p.bMirrorVSupported = p.bMirrorHSupported = 1;
    p.nPixelClock = kPixelClock;
    m_nModelVariant = kModelVariant;
}

// Bank access.

int CSensorPid32D0::WaitBank(int polls, int pauseMs) {
    // Each round makes up to kBusyReadTries reads of kBusyRegister, 10 ms apart, and returns 1 at
    // the first read that succeeds. pauseMs separates the rounds after the first.
    if (!m_pController) return 0;
    for (int poll = 0; poll < polls; ++poll) {
        if (poll > 0) Pause(pauseMs);
        for (int attempt = 0; attempt < kBusyReadTries; ++attempt) {
            uint8_t value = 0;
            if (m_pController->ReadFpgaRegister(kBusyRegister, &value)) return 1;
            Pause(kShortPauseMs);
        }
    }
    return 0;
}

int CSensorPid32D0::FirstBankRead(uint8_t reg, uint8_t* value) {
    // Only the first bank's readable addresses 64-95 are accepted. The bank is refreshed and
    // polled before the register is read.
    if (reg < 64 || reg > 95 || !m_pController || !Command(kRefreshFirstBank)) return 0;
    WaitBank(kUnboundedPolls, kBusyPauseMs);
    return m_pController->ReadFpgaRegister(reg, value) ? 1 : 0;
}

int CSensorPid32D0::FirstBankWrite(uint8_t reg, uint8_t value) {
    // The byte is staged and then committed with the first-bank apply; the result is the apply
    // command's.
    WriteFpga(reg, value);
    return Command(kApplyFirstBank);
}

int CSensorPid32D0::SecondBankRead(uint8_t reg, uint8_t* value) {
    // Unlike FirstBankRead, no address range is checked.
    if (!m_pController || !Command(kRefreshSecondBank)) return 0;
    WaitBank(kBoundedPolls, kShortPauseMs);
    return m_pController->ReadFpgaRegister(reg, value) ? 1 : 0;
}

int CSensorPid32D0::SecondBankWrite(uint8_t reg, uint8_t value) {
    WriteFpga(reg, value);
    // The apply is followed by a 500 ms pause inside a dv::ScopedTimerPeriod scope and then a
    // bounded poll. The result is the apply command's, whatever the poll shows.
    const int result = Command(kApplySecondBank);
    {
        dv::ScopedTimerPeriod period;
        Pause(kSecondBankPauseMs);
    }
    WaitBank(kBoundedPolls, kShortPauseMs);
    return result;
}

// Only a read-back that succeeds counts: a failed read is no proof of a written 0.
int CSensorPid32D0::WriteVerified(uint8_t reg, uint8_t value) {
    if (!m_pController) return 0;
    // Each failed attempt costs at least 200 ms, between the pause after the write and the pause
    // after the read-back.
    for (int attempt = 0; attempt < kVerifyAttempts; ++attempt) {
        WriteFpga(reg, value);
        Pause(kPauseMs);
        uint8_t read = 0;
        if (m_pController->ReadFpgaRegister(reg, &read) && read == value) return 1;
        Pause(kPauseMs);
    }
    return 0;
}

// Start-up.

int CSensorPid32D0::IsReady() {
    // Waits for bit 0 of the FPGA ready flag for up to kReadyLimitMs. It then pulses register 185
    // and records counter 186 as the baseline HasCounter186Advanced compares against.
    if (!m_pController) return 0;
    dv::IClock& clock = dv::CurrentClock();
    const DWORD start = clock.TickCount();
    for (;;) {
        uint8_t flag = 0;
        if (m_pController->GetFpgaReadyFlag(&flag) && (flag & 1)) break;
        if (clock.TickCount() - start > kReadyLimitMs) return 0;
        clock.Sleep(kReadyPauseMs);
    }
    PulseFpgaReg185();
    Pause(kShortPauseMs);
    uint8_t counter = 0;
    if (m_pController->ReadFpgaRegister(kCounter186, &counter)) m_nCounter186 = counter;
    return 1;
}

void CSensorPid32D0::ReadTemperatureOffset() {
    // Four EEPROM bytes are read as a float. A first byte of 0xFF, a failed read, or a value of 0
    // keeps the offset already held.
    uint8_t bytes[4] = {};
    for (int i = 0; i < 4; ++i)
        if (!m_pController->ReadEepromByte(static_cast<uint16_t>(kTemperatureOffsetAddress + i), &bytes[i])) return;
    if (bytes[0] == 0xFF) return;
    float offset = 0;
    static_assert(sizeof(offset) == sizeof(bytes), "an IEEE single");
    std::memcpy(&offset, bytes, sizeof(offset));  // both targets are little-endian
    if (offset != 0.0f) m_dTemperatureOffset = offset;
}

void CSensorPid32D0::ReadLineClocks() {
    if (!Command(kRefreshSecondBank)) return;
    WaitBank(kUnboundedPolls, kBusyPauseMs);
    uint8_t low = 0, high = 0;
    if (!m_pController->ReadFpgaRegister(kLineReadBack, &low) ||
        !m_pController->ReadFpgaRegister(kLineReadBack + 1, &high))
        return;
    // The line clock count is 14 bits from registers 102 (low) and 103 (high).
    m_nLineClocks = (high << 8 | low) & 0x3FFF;
}

void CSensorPid32D0::ReadFirmwareInfo() {
    if (!Command(kRefreshSecondBank)) return;
    WaitBank(kUnboundedPolls, kBusyPauseMs);
    uint32_t version = 0;
    // The version is built from register 119 down to 116, so 116 is its low byte. The year is 120
    // high and 121 low, and 122 and 123 fill the last two fields; failed reads count as 0.
    for (int i = 3; i >= 0; --i) version = version << 8 | ReadFpgaOrZero(static_cast<uint8_t>(kFirmwareVersion + i));
    const uint16_t year = static_cast<uint16_t>(ReadFpgaOrZero(kFirmwareVersion + 4) << 8 | ReadFpgaOrZero(kFirmwareVersion + 5));
    m_nFirmwareInfo = {version, year, ReadFpgaOrZero(kFirmwareVersion + 6), ReadFpgaOrZero(kFirmwareVersion + 7)};
}

int CSensorPid32D0::Init() {
    // Once the head is ready the call returns 1, whatever the three reads achieve.
    if (!IsReady()) return 0;
    WriteFpga(kStartRegister, kStartValue);
    ReadTemperatureOffset();
    ReadLineClocks();
    ReadFirmwareInfo();
    return 1;
}

// Window and exposure.

int CSensorPid32D0::FrameLines(int height) const { return m_nHeadState.load() == 2 ? 2 * height + 3 : height + 2; }

int CSensorPid32D0::SetWindow(int, int, int y, int height, int) {
    // y and height are rounded up to even before the bound check: y 101 and height 511 become 102
    // and 512. x, width and binning are ignored.
    y = RoundUpEven(y);
    height = RoundUpEven(height);
    if (y + height > m_Params.nSensorHeight) return 0;
    const int lines = FrameLines(height);
    WriteFpga(kFrameLinesLow, Low(lines));
    WriteFpga(kFrameLinesHigh, High(lines));
    // Frame lines are staged first and the window only after the bank reports back; a failed poll
    // leaves the window as it was.
    if (!WaitBank(kBoundedPolls, kBusyPauseMs)) return 0;
    WriteFpga(kWindowLinesLow, Low(height + 2));
    WriteFpga(kWindowLinesHigh, High(height + 2));
    WriteFpga(kWindowYLow, Low(y));
    WriteFpga(kWindowYHigh, High(y));
    Command(kApplySecondBank);
    m_Params.nWindowY = y;
    m_Params.nWindowHeight = height;
    return 1;
}

int CSensorPid32D0::SetExposureTime(int lines) {
    if (!m_pController) return 0;
    // A negative request casts to a huge unsigned value and is capped at the maximum. 0 is raised
    // to the minimum of 1.
    uint32_t value = std::min(static_cast<uint32_t>(lines), static_cast<uint32_t>(m_Params.nExposureMax));
    value = std::max(value, static_cast<uint32_t>(m_Params.nExposureMin));
    for (int i = 0; i < 4; ++i) WriteFpga(static_cast<uint8_t>(kExposureWrite + i), value >> (8 * i) & 0xFF);
    // nExposure changes only when the apply command succeeds.
    if (!Command(kApplySecondBank)) return 0;
    m_Params.nExposure = static_cast<int32_t>(value);
    return 1;
}

// A failed command or a busy bank fails the read; the stale read-back is not reported.
int CSensorPid32D0::GetExposureTime(int* lines) {
    if (!m_pController || !Command(kRefreshSecondBank) || !WaitBank(kUnboundedPolls, kBusyPauseMs)) return 0;
    uint32_t value = 0;
    // The read-back is built high byte first from register 101 down to 98, and a failed byte read
    // counts as 0.
    for (int i = 3; i >= 0; --i) value = value << 8 | ReadFpgaOrZero(static_cast<uint8_t>(kExposureReadBack + i));
    if (lines) *lines = static_cast<int>(value);
    return 1;
}

// Gain is not programmable on this head; the call does nothing and reports success.
int CSensorPid32D0::SetGain(int) { return 1; }

// Trigger and readout mode.

int CSensorPid32D0::SetTriggerMode(int mode) {
    WaitBank(kBoundedPolls, kShortPauseMs);
    // The mode is stored before ApplyReadoutMode runs. Two checks 100 ms apart then fail the call
    // if counter 186 advanced and the status refresh fails.
    m_nTriggerMode = mode;
    const int applied = ApplyReadoutMode();
    for (int check = 0; check < 2; ++check) {
        if (check > 0) Pause(kPauseMs);
        if (HasCounter186Advanced() == 1 && RefreshStatus() == 0) return 0;
    }
    Pause(kSettleMs);
    return applied;
}

bool CSensorPid32D0::ProgramModeWord(uint8_t word) {
    // Each attempt writes through the second bank, waits 300 ms and reads back; the word counts as
    // programmed only when the read-back equals it.
    for (int attempt = 0; attempt < kModeWordAttempts; ++attempt) {
        if (SecondBankWrite(kModeWordWrite, word)) {
            Pause(kModeReadPauseMs);
            uint8_t read = 0;
            if (SecondBankRead(kModeWord, &read) && read == word) return true;
        }
        Pause(kPauseMs);
    }
    return false;
}

int CSensorPid32D0::ApplyReadoutMode() {
    // A mode already programmed only gets the resync pulse. m_nProgrammedReadoutMode is reset
    // after a failure, so the next call programs the mode again.
    if (m_nHeadState.load() == m_nProgrammedReadoutMode) {
        PulseResync();
        return 1;
    }
    if (!m_pController) return 0;  // nothing to program; spares the minutes of verified writes
    int mode = m_nHeadState.load();
    // A readout mode outside 0-2 is forced to 2, in m_nHeadState as well.
    if (mode < 0 || mode > 2) {
        mode = 2;
        m_nHeadState.store(2);
    }
    SetTemperatureEnabled(0);
    bool ok = true;
    ReadFpgaOrZero(kStatus185);
    // Bit 1 of register 185 is set here; WaitHeadSettled clears it at the end.
    ok = WriteVerified(kStatus185, 2) && ok;
    ok = ProgramModeWord(kModeWords[mode]) && ok;

    // The first-bank read-modify-write of the black level, readout bit and amplifier steps runs
    // under m_bankLock, from its refresh to the last apply.
    std::unique_lock<std::recursive_mutex> bank(m_bankLock);
    Command(kRefreshFirstBank);
    WaitBank(kUnboundedPolls, kBusyPauseMs);
    const uint8_t r84 = ReadFpgaOrZero(kBlackHigh), r88 = ReadFpgaOrZero(kReadoutBits);
    const uint8_t r89 = ReadFpgaOrZero(kPga89), r90 = ReadFpgaOrZero(kPga90);

    SensorParams& p = m_Params;
    // Mode 2 has its own black default. The top two bits of register 84 are kept.
    p.nBlack = p.nBlackDefault = mode == 2 ? kBlackDefaultMode2 : kBlackDefault;
    WriteFpga(kBlackLowWrite, Low(p.nBlack));
    WriteFpga(kBlackHighWrite, static_cast<uint8_t>((r84 & 0xC0) | (p.nBlack >> 8 & 0x3F)));
    // Bit 3 of register 88 is cleared for mode 2 and set for the other modes.
    const uint8_t bits88 = mode == 2 ? (r88 & ~kReadoutBit) : (r88 | kReadoutBit);
    if (WriteFpga(kReadoutBitsWrite, bits88)) Command(kApplyFirstBank);

    // With defaults 4 and 7, mode 0 gets steps 4/4, mode 1 gets 7/7, and mode 2 gets 4/7. Register
    // 89 keeps its bits outside 0x20 and 0x80, gets 0x20 when the mode is not 2, and gets the high
    // step's bit 0 in bit 7. Register 90 takes the low step in bits 2-4 and the high step's upper
    // bits in bits 0-1.
    p.nPgaLow = mode == 1 ? p.nPgaHighDefault : p.nPgaLowDefault;
    p.nPgaHigh = mode == 0 ? p.nPgaLowDefault : p.nPgaHighDefault;
    WriteFpga(kPga89Write, static_cast<uint8_t>((r89 & 0x5F) | (mode != 2 ? 0x20 : 0) | (p.nPgaHigh & 1) << 7));
    WriteFpga(kPga90Write, static_cast<uint8_t>((r90 & 0xE0) | (p.nPgaLow & 7) << 2 | (p.nPgaHigh >> 1 & 3)));
    Command(kApplyFirstBank);
    bank.unlock();

    // Register 127's value, with bit 7 cleared, is written back through write address 255.
    WriteFpga(kStatus255, ReadFpgaOrZero(kStatus127) & 0x7F);
    // The window and exposure are staged again from the parameters and committed in one
    // second-bank apply.
    WriteFpga(kWindowLinesLow, Low(p.nWindowHeight + 2));
    WriteFpga(kWindowLinesHigh, High(p.nWindowHeight + 2));
    WriteFpga(kWindowYLow, Low(p.nWindowY));
    WriteFpga(kWindowYHigh, High(p.nWindowY));
    for (int i = 0; i < 4; ++i)
        WriteFpga(static_cast<uint8_t>(kExposureWrite + i), static_cast<uint32_t>(p.nExposure) >> (8 * i) & 0xFF);
    Command(kApplySecondBank);

    // Every step is attempted; ok only records whether all of the checked ones succeeded.
    ok = WriteVerified(kReadoutNumber, static_cast<uint8_t>(mode)) && ok;
    // The frame lines follow the new mode's rule in FrameLines.
    const int lines = FrameLines(p.nWindowHeight);
    WriteFpga(kFrameLinesLow, Low(lines));
    WriteFpga(kFrameLinesHigh, High(lines));
    WriteFpga(kWidthLow, Low(p.nWindowWidth));
    WriteFpga(kWidthHigh, High(p.nWindowWidth));
    ok = WaitHeadSettled() && ok;
    PulseResync();
    // A mode that did not take is programmed again by the next trigger change.
    m_nProgrammedReadoutMode = ok ? mode : kNoModeProgrammed;
    return ok ? 1 : 0;
}

int CSensorPid32D0::WaitHeadSettled() {
    int settled = 0;
    // Up to 10 polls must see bit 0 of register 162 set 3 times, not necessarily in a row. A set
    // reading is followed by 100 ms and a clear one by 200 ms, so the wait lasts at most 2 s.
    for (int poll = 0; poll < kSettlePolls && settled < kSettleReadings; ++poll) {
        uint8_t value = 0;
        if (m_pController && m_pController->ReadFpgaRegister(kSettled, &value) && (value & 1)) {
            ++settled;
            Pause(kPauseMs);
        } else {
            Pause(kSettlePauseMs);
        }
    }
    if (settled < kSettleReadings) return 0;
    // Clears the bit 1 of register 185 that ApplyReadoutMode set, by read-modify-write.
    return WriteVerified(kStatus185, static_cast<uint8_t>(ReadFpgaOrZero(kStatus185) & ~0x02));
}

int CSensorPid32D0::HasAltMode() { return 1; }

int CSensorPid32D0::GetAltMode() {
    uint8_t word = 0, number = 0;
    // The readout number read must also succeed. 0x4F gives 0, 0x5F gives 1, and any other word,
    // 0x6F included, gives 2.
    if (!SecondBankRead(kModeWord, &word)) return -1;
    Pause(kPauseMs);
    if (!m_pController->ReadFpgaRegister(kReadoutNumber, &number)) return -1;
    if (word == kModeOff) return 0;
    return word == kModeOn ? 1 : 2;
}

int CSensorPid32D0::SetAltMode(int mode) {
    // Only the stored mode changes; it reaches the head the next time ApplyReadoutMode runs, which
    // maps out-of-range values to 2.
    m_nHeadState.store(mode);
    return 1;
}

int CSensorPid32D0::HasReadoutMode() { return 1; }
int CSensorPid32D0::GetReadoutMode() { return m_nHeadState.load(); }

int CSensorPid32D0::SetReadoutMode(int mode) {
    // The unsigned cast makes negative modes fail the check as well.
    if (static_cast<unsigned>(mode) > 2) return 0;
    SetAltMode(mode);
    return 1;
}

// Black level and amplifier.

int CSensorPid32D0::SetBlackLevel(int value) {
    // -100 is written as low byte 0x9C and 0x3F in the low six bits of register 84, keeping its
    // top two bits; BlackOf reads that back as -100.
    if (value < m_Params.nBlackMin || value > m_Params.nBlackMax) return 0;
    std::lock_guard<std::recursive_mutex> bank(m_bankLock);
    uint8_t r84 = 0;
    if (!FirstBankRead(kBlackHigh, &r84)) return 0;
    if (!WriteFpga(kBlackLowWrite, Low(value)) ||
        !WriteFpga(kBlackHighWrite, static_cast<uint8_t>((r84 & 0xC0) | (value >> 8 & 0x3F))) ||
        !Command(kApplyFirstBank))
        return 0;
    m_Params.nBlack = value;
    return 1;
}

int CSensorPid32D0::GetBlackLevel(int* value) {
    std::lock_guard<std::recursive_mutex> bank(m_bankLock);
    uint8_t low = 0, high = 0;
    // Each register gets its own refresh, and both reads sit under one hold of the lock.
    if (!FirstBankRead(kBlackLow, &low) || !FirstBankRead(kBlackHigh, &high)) return 0;
    m_Params.nBlack = BlackOf(low, high);
    if (value) *value = m_Params.nBlack;
    return 1;
}

int CSensorPid32D0::SetPgaGainLow(int step) {
    // The unsigned casts make negative steps fail the range check.
    if (static_cast<uint32_t>(step) < static_cast<uint32_t>(m_Params.nPgaMin) ||
        static_cast<uint32_t>(step) > static_cast<uint32_t>(m_Params.nPgaMax))
        return 0;
    std::lock_guard<std::recursive_mutex> bank(m_bankLock);
    uint8_t r90 = 0;
    if (!FirstBankRead(kPga90, &r90)) return 0;
    // The low step fills bits 2-4 of register 90; mask 0xE3 keeps the other bits.
    if (!FirstBankWrite(kPga90Write, static_cast<uint8_t>((r90 & 0xE3) | step << 2))) return 0;
    m_Params.nPgaLow = step;
    return 1;
}

int CSensorPid32D0::SetPgaGainHigh(int step) {
    if (static_cast<uint32_t>(step) < static_cast<uint32_t>(m_Params.nPgaMin) ||
        static_cast<uint32_t>(step) > static_cast<uint32_t>(m_Params.nPgaMax))
        return 0;
    std::lock_guard<std::recursive_mutex> bank(m_bankLock);
    uint8_t r89 = 0, r90 = 0;
    if (!FirstBankRead(kPga89, &r89) || !FirstBankRead(kPga90, &r90)) return 0;
    // The step's bits lie in both registers: one command applies them together.
    if (!WriteFpga(kPga89Write, static_cast<uint8_t>((r89 & 0x7F) | (step & 1) << 7)) ||
        !FirstBankWrite(kPga90Write, static_cast<uint8_t>((r90 & 0xFC) | (step >> 1 & 3))))
        return 0;
    m_Params.nPgaHigh = step;
    return 1;
}

int CSensorPid32D0::GetPgaGainLow(int* step) {
    std::lock_guard<std::recursive_mutex> bank(m_bankLock);
    uint8_t r90 = 0;
    if (!FirstBankRead(kPga90, &r90)) return 0;
    m_Params.nPgaLow = r90 >> 2 & 7;
    if (step) *step = m_Params.nPgaLow;
    return 1;
}

int CSensorPid32D0::GetPgaGainHigh(int* step) {
    std::lock_guard<std::recursive_mutex> bank(m_bankLock);
    uint8_t r89 = 0, r90 = 0;
    if (!FirstBankRead(kPga89, &r89) || !FirstBankRead(kPga90, &r90)) return 0;
    // The inverse of SetPgaGainHigh's split: (2 * 2) + 1 gives step 5.
    m_Params.nPgaHigh = (r90 & 3) * 2 + (r89 >> 7 & 1);
    if (step) *step = m_Params.nPgaHigh;
    return 1;
}

int CSensorPid32D0::GetPgaGainText(int step, wchar_t* text, int capacity) {
    if (step < 0 || step > kPgaMax || !text || capacity <= 0) return 0;
    // Copies at most capacity - 1 characters and always terminates: capacity 3 gives L"0." for
    // step 0.
    const size_t length = std::min(wcslen(kPgaTexts[step]), static_cast<size_t>(capacity - 1));
    std::wmemcpy(text, kPgaTexts[step], length);
    text[length] = L'\0';
    return 1;
}

int CSensorPid32D0::SetMirrorV(int on) {
    // Only the parameter is recorded; no register is written.
    m_Params.nMirrorV = on;
    return 1;
}

int CSensorPid32D0::SetMirrorH(int on) {
    // Only the parameter is recorded, as for the vertical mirror.
    m_Params.nMirrorH = on;
    return 1;
}

// Registers and head options.

int CSensorPid32D0::WriteRegister(int address, uint32_t value) {
    std::lock_guard<std::recursive_mutex> bank(m_bankLock);
    // Setting bit 7 maps both 83 and 211 to write address 211; anything outside the first bank's
    // 192-223 is refused.
    const int reg = address | 0x80;
    if (reg < 192 || reg > 223) return 0;
    return FirstBankWrite(static_cast<uint8_t>(reg), static_cast<uint8_t>(value));
}

int CSensorPid32D0::ReadRegister(int address, uint32_t* value) {
    std::lock_guard<std::recursive_mutex> bank(m_bankLock);
    uint8_t byte = 0;
    // Clearing bit 7 maps 211 to 83; FirstBankRead refuses results outside 64-95.
    if (!FirstBankRead(static_cast<uint8_t>(address & ~0x80), &byte)) return 0;
    if (value) *value = byte;
    return 1;
}

int CSensorPid32D0::SetHeadOption(int option) {
    m_nHeadOption = option;
    return 1;
}

int CSensorPid32D0::GetHeadOption(int* option) {
    if (option) *option = m_nHeadOption;
    return 1;
}

int CSensorPid32D0::FramePeriod(int32_t tenthsOfMs) {
    // Tenths of a millisecond times 100 give microseconds. With 2200 line clocks (88 µs a line),
    // 100 tenths give trunc(113.6) = 113 lines.
    const double lineUs = static_cast<double>(m_nLineClocks) * 1000.0 / m_Params.nPixelClock;
    const double lines = tenthsOfMs * 100.0 / lineUs;
    // A negative request, an overflow or an unknown line time becomes the longest period.
    const uint32_t value = lines >= 0.0 && lines < 2147483648.0 ? static_cast<uint32_t>(lines) : 2147483647u;
    for (int i = 0; i < 4; ++i)
        if (!WriteFpga(kPeriodRegisters[i], value >> (8 * i) & 0xFF)) return 1;
    // The tenths are recorded only after all four bytes are written.
    m_nHeadWord1 = tenthsOfMs;
    return 1;
}

int CSensorPid32D0::UserDataAccess(int kind, void* data) {
    int32_t* value = static_cast<int32_t*>(data);
    // Setter kinds treat a null data pointer as 0. Kind 3 reads the period registers back, kind 7
    // stages an exposure of 1 without applying it, and unknown kinds return 0.
    switch (kind) {
    case 0:
        return SetHeadOption(value ? *value : 0);
    case 1:
        return GetHeadOption(value);
    case 2:
        return FramePeriod(value ? *value : 0);
    case 3: {
        uint32_t period = 0;
        bool read = m_pController != nullptr;
        // A failed byte stops the read; m_nHeadWord1 is then kept, and the caller gets 0.
        for (int i = 3; i >= 0 && read; --i) {
            uint8_t byte = 0;
            read = m_pController->ReadFpgaRegister(kPeriodRegisters[i], &byte) != 0;
            period = period << 8 | byte;
        }
        if (read) m_nHeadWord1 = static_cast<int32_t>(period);
        if (value) *value = read ? static_cast<int32_t>(period) : 0;
        return read ? 1 : 0;
    }
    case 4: {
        const int32_t word = value ? *value : 0;
        if (!WriteFpga(kHeadWord2Low, Low(word)) || !WriteFpga(kHeadWord2High, High(word))) return 0;
        m_nHeadWord2 = word;
        return 1;
    }
    case 5: {
        uint8_t low = 0, high = 0;
        const bool read = m_pController && m_pController->ReadFpgaRegister(kHeadWord2Low, &low) &&
                          m_pController->ReadFpgaRegister(kHeadWord2High, &high);
        if (read) m_nHeadWord2 = high << 8 | low;
        if (value) *value = read ? m_nHeadWord2 : 0;
        return read ? 1 : 0;
    }
    case 6:
        return m_pController ? m_pController->SendRequestCC() : 0;
    case 7:
        for (int i = 3; i >= 0; --i) WriteFpga(static_cast<uint8_t>(kExposureWrite + i), i == 0 ? 1 : 0);
        return 1;
    default:
        return 0;
    }
}

// Temperature.

int CSensorPid32D0::HasTemperature() { return m_bTemperatureEnabled.load(); }

int CSensorPid32D0::GetTemperature(double* celsius) {
    // Reports the value UpdateTemperature cached last; no register is read here.
    if (!m_bTemperatureEnabled.load() || !celsius) return 0;
    *celsius = m_dTemperature.load();
    return 1;
}

// If another thread holds the bank lock, the onBankHeld callback is called before blocking. The
// mutex is recursive, so a thread that already holds it gets it at once.
std::unique_lock<std::recursive_mutex> CSensorPid32D0::HoldBank() {
    std::unique_lock<std::recursive_mutex> bank(m_bankLock, std::try_to_lock);
    if (bank.owns_lock()) return bank;
    if (onBankHeld) onBankHeld(onBankHeldContext);
    bank.lock();
    return bank;
}

int CSensorPid32D0::UpdateTemperature() {
    if (!m_bTemperatureEnabled.load() || !m_pController) return 0;
    const std::unique_lock<std::recursive_mutex> bank = HoldBank();
    // The first bank is applied and then refreshed, so the temperature registers 169/170 are read
    // fresh. A count of 650 gives 327.02 - 295.64 = 31.38, less the EEPROM offset.
    if (!Command(kApplyFirstBank) || !Command(kRefreshFirstBank)) return 0;
    WaitBank(kUnboundedPolls, kBusyPauseMs);
    uint8_t low = 0, high = 0;
    if (!m_pController->ReadFpgaRegister(kTemperatureLow, &low) ||
        !m_pController->ReadFpgaRegister(kTemperatureHigh, &high))
        return 0;
    m_dTemperature.store((high << 8 | low) * kDegreesPerCount - kDegreesOffset - m_dTemperatureOffset);
    return 1;
}

int CSensorPid32D0::SetTemperatureEnabled(int enabled) {
    // Only the flag changes; HasTemperature, GetTemperature and UpdateTemperature follow it.
    m_bTemperatureEnabled = enabled;
    return 1;
}

// Mode switch and firmware.

int CSensorPid32D0::GetModeSwitch(int* mode) {
    if (!m_pController) return 0;
    Command(kRefreshSecondBank);
    WaitBank(kUnboundedPolls, kBusyPauseMs);
    const uint8_t word = ReadFpgaOrZero(kModeWord);
    // A high nibble of 5 (0x5F) reads as 1, and anything else, a failed read included, as 0.
    if (mode) *mode = (word >> 4) == 5 ? 1 : 0;
    return 1;
}

int CSensorPid32D0::SetModeSwitch(int mode) {
    if (!IsModeSwitchSupported() || !m_pController) return 0;
    const uint8_t word = mode ? kModeOn : kModeOff;
    // The mode word is written and then verified by read-back. Only then are registers 65 and 69
    // written through the first bank and checked after a refresh, under the bank lock.
    SecondBankWrite(kModeWordWrite, word);
    uint8_t read = 0;
    if (!SecondBankRead(kModeWord, &read) || read != word) return 0;
    const uint8_t value65 = mode ? 0x71 : 0x75, value69 = mode ? 0xD9 : 0x29;
    {
        std::lock_guard<std::recursive_mutex> bank(m_bankLock);
        WriteFpga(kMode65Write, value65);
        WriteFpga(kMode69Write, value69);
        Command(kApplyFirstBank);
        Command(kRefreshFirstBank);
        WaitBank(kUnboundedPolls, kBusyPauseMs);
        if (ReadFpgaOrZero(kMode65) != value65 || ReadFpgaOrZero(kMode69) != value69) return 0;
    }
    WriteFpga(kStartRegister, kSwitchedValue);
    // Polls settled bit 0 of register 162 up to 10 times, 200 ms apart; the call returns 1 whether
    // or not the bit comes up.
    for (int poll = 0; poll < kSwitchPolls && !(ReadFpgaOrZero(kSettled) & 1); ++poll) Pause(kSettlePauseMs);
    return 1;
}

int CSensorPid32D0::GetFirmwareInfo(uint32_t* version, uint16_t* year, uint8_t* month, uint8_t* day) {
    // The firmware fields are the ones ReadFirmwareInfo cached at Init.
    if (m_nFirmwareInfo.word < kFirmwareInfoVersion) return 0;
    if (version) *version = m_nFirmwareInfo.word;
    if (year) *year = m_nFirmwareInfo.half;
    if (month) *month = m_nFirmwareInfo.byte1;
    if (day) *day = m_nFirmwareInfo.byte2;
    return 1;
}

// Status.

int CSensorPid32D0::PulseFpgaReg185() {
    Pause(kPauseMs);
    // Writes 1 and then 0 to register 185. Each write comes after fresh reads of both amplifier
    // steps and the alt mode and is followed by 100 ms. Register 187 is read at the end, and the
    // call returns 0.
    for (int value = 1; value >= 0; --value) {
        GetPgaGainLow(nullptr);
        GetPgaGainHigh(nullptr);
        GetAltMode();
        WriteFpga(kStatus185, static_cast<uint32_t>(value));
        Pause(kPauseMs);
    }
    ReadFpgaOrZero(kCounterValid187);
    return 0;
}

int CSensorPid32D0::HasCounter186Advanced() {
    if (!m_pController) return 0;
    uint8_t valid = 0, counter = 0;
    // Bit 2 of register 187 must be set before counter 186 is read.
    if (!m_pController->ReadFpgaRegister(kCounterValid187, &valid) || !(valid & 0x04)) return 0;
    if (!m_pController->ReadFpgaRegister(kCounter186, &counter)) return 0;
    const int32_t previous = m_nCounter186;
    // The counter is stored on every successful read, so each call compares against the value read
    // just before.
    m_nCounter186 = counter;
    return counter > previous ? 1 : 0;
}

bool CSensorPid32D0::StatusHealthy() {
    uint8_t settled = 0, a = 0, b = 0;
    // Healthy means register 162 reads 1, register 33 reads 3 and register 34 reads 1, checked in
    // that order.
    return m_pController && m_pController->ReadFpgaRegister(kSettled, &settled) && settled == 1 &&
           m_pController->ReadFpgaRegister(kStatusA, &a) && a == 3 &&
           m_pController->ReadFpgaRegister(kStatusB, &b) && b == 1;
}

int CSensorPid32D0::RefreshStatus() {
    PulseFpgaReg185();
    Pause(kPauseMs);
    // The status registers are read only when the head reports healthy after the pulse.
    if (!StatusHealthy()) return 0;
    ReadStatusRegisters();
    return 1;
}

void CSensorPid32D0::ReadStatusRegisters() {
    // Each bank's group is read only after its refresh command succeeds; the last group needs no
    // refresh.
    if (Command(kRefreshFirstBank)) {
        WaitBank(kUnboundedPolls, kBusyPauseMs);
        for (uint8_t reg : {83, 84, 89, 90}) ReadFpgaOrZero(reg);
    }
    if (Command(kRefreshSecondBank)) {
        WaitBank(kUnboundedPolls, kBusyPauseMs);
        for (uint8_t reg : {127, 107, 108, 105, 106, 98, 99, 100, 101}) ReadFpgaOrZero(reg);
    }
    for (uint8_t reg : {128, 154, 155, 156, 157}) ReadFpgaOrZero(reg);
}
