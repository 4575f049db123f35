/*
 * Models 48 and 49 build their start-up tables at compile time, pack register reads and writes
 * into driver packets, and turn window, exposure, gain, trigger and mirror requests into sensor
 * writes. InitSensor writes register 0x3E = 0 and then the whole table; type 48 follows with three
 * FPGA writes. SetCaptureWindow stores the rounded rows in m_nSensorWindow[2] and then reapplies
 * the exposure, because FrameExtension measures the exposure against that rows word. Type 48 also
 * turns line counts into microseconds, using the line length read back from register 46.
 */
#include "camera/usb2/nox/NoxCmos4849Models.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

constexpr int kRegTrigger = 1, kRegReadMode = 2, kRegRowStart = 4, kRegRows = 5;
constexpr int kRegColumnStart = 6, kRegColumns = 7;
constexpr int kRegExtension = 14, kRegExposure = 15, kRegLineLength = 46;
constexpr int kRegGainA = 0x23, kRegGainB = 0x24, kRegProgramControl = 0x3E, kRegColour = 0x50;
constexpr int kLineLengthExtra = 6;
constexpr int kPlainCount48 = 136, kPlainCount49 = 135;
// 2 * 1536 + 136 = 3208 writes for type 48, and 3207 for type 49.
constexpr int kWords48 = 2 * kNoxProgramMemoryWords + kPlainCount48;
constexpr int kWords49 = 2 * kNoxProgramMemoryWords + kPlainCount49;

// Index = gain after clamping to 0..12, so gain 0 gives code 2 and gain 12 gives code 0.
constexpr int kGainCodes[] = {2, 3, 20, 21, 22, 23, 56, 57, 58, 59, 60, 61, 0};

// Program memory addresses: from the base on, every fourth address left out.
constexpr uint16_t ProgramAddress(int base, int i) {
    // Three addresses out of every four are used: i = 0, 1, 2, 3 map to base + 0, 1, 2, 4; i =
    // 1535 gives base + 511 * 4 + 2 = base + 0x7FE.
    return static_cast<uint16_t>(base + i / 3 * 4 + i % 3);
}

// Placeholder values of the programme (model data supplied with the camera models): the
// program words follow a neutral pattern, the plain registers are 0 but for register 0 (the
// value the models give), the exposure (15) and the line length (46).
constexpr uint16_t PlaceholderProgramWord(int memory, int i, int type) {
    // The memory index sits above bit 12, XORed with i * 37; type 49 also flips bit 0 on every
    // 97th word.
    return static_cast<uint16_t>((memory << 12) ^ (i * 37) ^ (type == 49 && i % 97 == 0 ? 1 : 0));
}
constexpr uint16_t PlainValue(int reg, int type) {
    if (reg == 0) return type == 48 ? 0x0300 : 0x0202;
    if (reg == kRegExposure) return 637;
    if (reg == kRegLineLength) return type == 48 ? 1382 : 1644;
    return 0;
}

template <int N>
constexpr std::array<NoxRegisterWord, N> BuildProgramme(int type, int plainCount) {
    // Fills both memories first and then plain registers 0..plainCount-1; N must equal 2 * 1536 +
    // plainCount.
    std::array<NoxRegisterWord, N> words{};
    int n = 0;
    for (int memory = 0; memory < 2; ++memory)
        for (int i = 0; i < kNoxProgramMemoryWords; ++i)
            words[n++] = {ProgramAddress(memory ? 0x8800 : 0x8000, i),
                          PlaceholderProgramWord(memory, i, type)};
    for (int reg = 0; reg < plainCount; ++reg)
        words[n++] = {static_cast<uint16_t>(reg), PlainValue(reg, type)};
    return words;
}

constexpr auto kProgramme48 = BuildProgramme<kWords48>(48, kPlainCount48);
constexpr auto kProgramme49 = BuildProgramme<kWords49>(49, kPlainCount49);
static_assert(kProgramme48[1535].address == 0x87FE && kProgramme48[1536].address == 0x8800 &&
              kProgramme48[3071].address == 0x8FFE, "program memories end at 0x87FE and 0x8FFE");

unsigned char Byte(int value) { return static_cast<unsigned char>(value & 0xFF); }

}  // namespace

NoxProgramme NoxCmosProgramme(int type) {
    if (type == 48) return {kProgramme48.data(), static_cast<int>(kProgramme48.size())};
    if (type == 49) return {kProgramme49.data(), static_cast<int>(kProgramme49.size())};
    // Other types get an empty programme, so InitSensor writes only register 0x3E.
    return {nullptr, 0};
}

int CNoxCmos4849Sdk::GainCode(int gain) {
    // Out-of-range gains are clamped, so -3 gives code 2 and 20 gives code 0.
    return kGainCodes[std::clamp(gain, 0, static_cast<int>(std::size(kGainCodes)) - 1)];
}

CNoxCmos4849Sdk::CNoxCmos4849Sdk(int type, int width, int height, int rowsExtra,
                                 int failedExposure, int extension16)
    : CNoxCmosSdk(width, height, 5, 4), m_nType(type), m_nRowsExtra(rowsExtra),
      m_nFailedExposure(failedExposure), m_nExtension16(extension16) {}

int CNoxCmos4849Sdk::WriteRegister(int address, int value) {
    DriverPacket packet{};
    packet.bytes[0] = USB2_CMD_WRITE_REGISTER;
    packet.bytes[1] = Byte(address >> 8);
    packet.bytes[2] = Byte(address);
    packet.bytes[3] = Byte(value >> 8);
    packet.bytes[4] = Byte(value);
    return SendCommand(packet);
}

int CNoxCmos4849Sdk::ReadRegister(int address, int* value) {
    // The value is zeroed up front, so a failed exchange leaves 0.
    if (value) *value = 0;
    DriverPacket request{}, reply{};
    request.bytes[0] = USB2_CMD_READ_REGISTER;
    request.bytes[1] = Byte(address >> 8);
    request.bytes[2] = Byte(address);
    if (!ExchangeCommand(request, reply)) return 0;
    // The reply carries the value high byte first.
    if (value) *value = reply.bytes[0] << 8 | reply.bytes[1];
    return 1;
}

int CNoxCmos4849Sdk::InitSensor() {
    // Write results are ignored; the method always returns 1.
    WriteRegister(kRegProgramControl, 0);
    const NoxProgramme programme = NoxCmosProgramme(m_nType);
    for (int i = 0; i < programme.count; ++i)
        WriteRegister(programme.words[i].address, programme.words[i].value);
    return 1;
}

void CNoxCmos4849Sdk::ResetAfterSelect() {
    SetMirrorV(0);
    SetTriggerMode(0, 0);
}

// Every mode is accepted and kept; the picture is always at full resolution.
int CNoxCmos4849Sdk::SetCaptureWindow(int x, int y, int width, int height, int mode) {
    if (!WindowFits(x, y, width, height, 4, 1) || !ModeAllowed(mode)) return USB2_BAD_WINDOW;
    // Buffers are allocated before anything is stored, so a failed allocation leaves the previous
    // window and mode.
    const int alloc = AllocFrameBuffers(width, 0, width, height, 0, height, kRingCount);
    if (alloc != USB2_OK) return alloc;
    m_nSkipMode = mode;
    m_nWindowX = x, m_nWindowY = y, m_nWindowWidth = width, m_nWindowHeight = height;
    // Starts and sizes are rounded up to even; y = 5 stores start row 6 while register 4 gets 69,
    // and width 1291 gives 1292 columns.
    const int startRow = (y + 1) & ~1, startColumn = (x + 1) & ~1;
    const int columns = (width + 1) & ~1, rows = (height + 1) & ~1;
    m_nSensorWindow[0] = startRow, m_nSensorWindow[1] = startColumn;
    m_nSensorWindow[2] = rows, m_nSensorWindow[3] = columns;
    WriteRegister(kRegRowStart, y + 64);
    WriteRegister(kRegRows, rows + m_nRowsExtra);
    WriteRegister(kRegColumnStart, startColumn + 132);
    WriteRegister(kRegColumns, columns);
    int exposure = 0;
    // A failed read falls back to m_nFailedExposure (124 for type 48, 64 for type 49).
    if (!ReadRegister(kRegExposure, &exposure)) exposure = m_nFailedExposure;
    SetExposure(exposure);
    return ProgramFrameTransfer(m_nTransferBytes);
}

// Below the step the extension stays at its minimum, from there it grows with the exposure.
int CNoxCmos4849Sdk::FrameExtension(int b) const {
    const int r = RowsWord();
    int step = 124;  // 8-bit transfers
    if (m_nTriggerMode) step = 6;
    else if (m_bBitMode16) step = m_nExtension16;
    // For type 48 in 8-bit mode with 1040 rows: b = 500 < 1164 gives 124, and b = 2000 gives 961.
    return b < r + step ? step : b - r + 1;
}

int CNoxCmos4849Sdk::SetExposure(int value) {
    // The extension is written before the exposure, and only the exposure write's result is
    // returned.
    const int b = std::clamp(value, 1, kExposureMax);
    WriteRegister(kRegExtension, FrameExtension(b));
    return WriteRegister(kRegExposure, b);
}

int CNoxCmos4849Sdk::GetExposure() {
    int value = 0;
    ReadRegister(kRegExposure, &value);
    return value;
}

int CNoxCmos4849Sdk::SetGain(int value) {
    const int code = GainCode(value);
    // Multiplying by 257 repeats the code in both bytes; code 20 gives 0x1414.
    const int a = WriteRegister(kRegGainA, code * 257);
    const int b = WriteRegister(kRegGainB, code * 257);
    return a && b ? 1 : 0;
}

int CNoxCmos4849Sdk::GetGain() {
    int value = 0;
    ReadRegister(kRegGainA, &value);
    const int code = value & 0x0F;
    // Only the low nibble of register 0x23 is decoded, and codes below 2 read as gain 0.
    return code < 2 ? 0 : code - 2;
}

int CNoxCmos4849Sdk::SetTriggerMode(int on, int) {
    if (!WriteRegister(kRegTrigger, on != 0)) return 0;
    if (on) {
        if (m_nType == 49) SendStartCommand();
        int exposure = 0, lineLength = 0;
        ReadRegister(kRegExposure, &exposure);
        ReadRegister(kRegLineLength, &lineLength);
        // For example, 637 * (1382 + 6) / 80000 + 100 = 111 ms; the wait is capped at 1000 ms.
        const long long wait = static_cast<long long>(exposure) * (lineLength + kLineLengthExtra) / 80000 + 100;
        Wait(static_cast<DWORD>(std::min<long long>(1000, wait)));
    }
    if (!WriteFpgaRegister(NOX_FPGA_TRIGGER, on != 0)) return 0;
    // The trigger flag is set before SetExposure so the extension uses step 6; a failed read
    // applies 124.
    m_nTriggerMode = on != 0;
    int exposure = 0;
    if (!ReadRegister(kRegExposure, &exposure)) exposure = 124;
    SetExposure(exposure);
    return 1;
}

// ---- type 48 -----------------------------------------------------------------------------------

CModel48Sdk::CModel48Sdk() : CNoxCmos4849Sdk(48, 1292, 1040, 1, 124, 1218) { InitModel(48, false); }
CModel48Sdk::~CModel48Sdk() = default;

int CModel48Sdk::InitSensor() {
    CNoxCmos4849Sdk::InitSensor();
    WriteFpgaRegister(7, 0x33);
    WriteFpgaRegister(12, 0x10);
    WriteFpgaRegister(13, 0x89);
    return 1;
}

int CModel48Sdk::ReadLineLength() {
    int value = 0;
    ReadRegister(kRegLineLength, &value);
    // The stored line length is register 46 plus kLineLengthExtra.
    m_nLineLength = value + kLineLengthExtra;
    return m_nLineLength;
}

// After the selection: the exposure times for 0 and 32767 lines and the default of 637.
int CModel48Sdk::SelectDevice(int deviceNumber, int videoStandard) {
    const int selected = CNoxCmos4849Sdk::SelectDevice(deviceNumber, videoStandard);
    if (selected != USB2_OK) return selected;
    // With register 46 = 1382, a line takes 1388 * 0.0125 = 17.35 µs, giving a maximum of about
    // 568507 and a default of about 11051.
    const double line = ReadLineLength() * kPixelClockUs;
    m_ExposureTimes.minimum = 0;
    m_ExposureTimes.maximum = static_cast<int>(kExposureMax * line);
    m_ExposureTimes.defaultValue = static_cast<int>(kDefaultExposure * line);
    m_ExposureTimes.current = m_ExposureTimes.defaultValue;
    m_ExposureTimes.valid = 1;
    return USB2_OK;
}

int CModel48Sdk::SetExposure(int value) {
    const int written = CNoxCmos4849Sdk::SetExposure(value);
    const int b = std::clamp(value, 1, kExposureMax);
    // Repeats the base class clamp and rereads the line length, so the reported time follows
    // register 46 at the moment of the call.
    m_ExposureTimes.current = static_cast<int>(b * ReadLineLength() * kPixelClockUs);
    return written;
}

// ---- type 49 -----------------------------------------------------------------------------------

CModel49Sdk::CModel49Sdk() : CNoxCmos4849Sdk(49, 1280, 720, 0, 64, 962) { InitModel(49, false); }
CModel49Sdk::~CModel49Sdk() = default;

// 8-bit transfers without trigger: the step and the minimum are both 64 lines, so the extension
// never falls when the exposure grows.
int CModel49Sdk::FrameExtension(int b) const {
    if (m_nTriggerMode || m_bBitMode16) return CNoxCmos4849Sdk::FrameExtension(b);
    const int r = RowsWord();
    constexpr int kStep = 64;
    // With 720 rows, b = 100 gives 64 and b = 1000 gives 281.
    return b < r + kStep ? kStep : b - r + 1;
}

// Register 2's bit (cleared when mirrored), written while register 1 holds 1.
int CModel49Sdk::SetReadoutBit(int bit, int on) {
    int value = 0;
    ReadRegister(kRegReadMode, &value);
    WriteRegister(kRegTrigger, 1);
    // Turning on clears the bit and turning off sets it; register 1 is left at 0 afterwards.
    WriteRegister(kRegReadMode, on ? value & ~bit & 0xFFFF : value | bit);
    WriteRegister(kRegTrigger, 0);
    return 0;
}

int CModel49Sdk::SetMirrorH(int on) {
    SetReadoutBit(2, on);
    m_bMirrorH = on ? 1 : 0;
    return 0;
}

int CModel49Sdk::SetMirrorV(int on) {
    SetReadoutBit(1, on);
    m_bMirrorV = on ? 1 : 0;
    return 0;
}

int CModel49Sdk::SetColorMode(int mode) {
    CQVMSdkLib::SetColorMode(mode);
    // Register 0x50 is updated with mask 0xFFFE and bit 0 = 1 for any nonzero mode.
    return UpdateRegister(kRegColour, 0xFFFE, mode != 0 ? 1 : 0);
}
