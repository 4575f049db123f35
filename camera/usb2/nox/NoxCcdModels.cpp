/*
 * Sets gain, exposure and trigger for the Nox CCD camera types, and the capture window for type
 * 61. Timing-generator types 56, 57, 58, 64 and 65 split values into 6-bit timing-register fields
 * and switch exposure forms by writing fixed register tables. Types 59, 60/66 and 61 build their
 * own register packets and update a shadow after each successful send. The stored gain and
 * exposure feed later calls: the range switch reads the stored exposure, and type 61 reapplies it
 * after each window because its exposure writes depend on the frame lines.
 */
#include "camera/usb2/nox/NoxCcdModels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Clock.h"

namespace {

using noxccd::RegisterValue;

// Low byte only, used for the byte fields of every packet.
unsigned char Byte(int value) { return static_cast<unsigned char>(value & 0xFF); }

// Timing registers of the trigger: 32 holds the off bit, 33 the trigger setting.
constexpr int kTriggerRegister = 32, kTriggerSetting = 33;
constexpr int kTriggerOffBit = 0x10;
constexpr int kTriggerOnSetting = 28;
// FPGA trigger value that types 59 and 61 write when triggering is on.
constexpr int kTrigger46 = 37;
// The gain and exposure arguments most types pass to Construct; type 65 passes 0 and 0.
constexpr int kLargeGain = 512, kFirstExposure = 64;

// Register writes of an exposure range switch of types 56, 57 (1068 | 1069) and 65 (1001 | 1002).
constexpr RegisterValue k56ToLong[] = {{154, 1}, {157, 0}, {158, 7}, {159, 0},
                                       {160, 1}, {161, 7}, {162, 0}, {163, 1}};
constexpr RegisterValue k56ToShort[] = {{154, 0}, {155, 7}, {157, 1}, {160, 1}, {163, 0}};
constexpr RegisterValue k65ToLong[] = {{152, 1}, {153, 0}, {154, 1}, {156, 0}, {157, 0}, {158, 3},
                                       {159, 0}, {160, 1}, {161, 3}, {162, 0}, {163, 1}};
constexpr RegisterValue k65ToShort[] = {{154, 0}, {155, 3}, {157, 1}, {160, 3}, {163, 0}};

// The mode registers of type 58's two exposure forms: 154, 157, 160, 163.
constexpr RegisterValue k58Longest[] = {{154, 1}, {157, 1}, {160, 1}, {163, 1}};
// Differs from the longest form only in 154, 160 and 163 being 0; 157 is 1 in both.
constexpr RegisterValue k58Short[] = {{154, 0}, {157, 1}, {160, 0}, {163, 0}};

// Type 61's window in the FPGA.
constexpr int kFpga61Done = 32, kFpga61Offset = 33, kFpga61Lead = 35, kFpga61Width = 37,
              kFpga61Lines = 39;
// Type 61's FPGA offset is 148 below kNewFpgaVersion and 46 from it on; the lead is 22 either way.
constexpr int kOldOffset61 = 148, kNewOffset61 = 46, kLead61 = 22;
// FPGA registers 29-31 hold the version, high byte first.
constexpr int kVersionRegister = 29;
// Pause after each sent type 61 register write.
constexpr DWORD kWrite61WaitMs = 1;

}  // namespace

// ---- the timing-generator types ---------------------------------------------------------------

int CNoxCcdTimingSdk::SetGain(int value) {
    // Register 6 takes a 6-bit low field and register 7 a 4-bit high field: 700 writes 60 and 10.
    // Both writes are sent before either result is tested, and only then is the gain stored.
    const unsigned v = static_cast<unsigned>(value);
    const int low = WriteTimingRegister(6, static_cast<int>(v % 64));
    const int high = WriteTimingRegister(7, static_cast<int>(v / 64 % 16));
    if (!low || !high) return 0;
    m_nStoredGain = static_cast<uint16_t>(v % 1024);
    return 1;
}

// Returns 0 without writing when the device does not open; after that, write results are not
// checked. The new values start from the shadows of registers 32 and 33, so their other bits are
// kept.
int CNoxCcdTimingSdk::WriteTriggerRegisters(int on) {
    if (!DeviceOpens()) return 0;
    WriteFpgaRegister(NOX_FPGA_TRIGGER, on ? 1 : 0);
    const int r32 = m_aTimingShadow[kTriggerRegister], r33 = m_aTimingShadow[kTriggerSetting];
    // Triggering clears the off bit and puts 28 over register 33's cleared low four bits, so 0x45
    // becomes 0x5C. Leaving sets the off bit and replaces the low five bits with 1, so 0x45
    // becomes 0x41.
    if (on == 1) {
        WriteTimingRegister(kTriggerRegister, r32 & ~kTriggerOffBit);
        WriteTimingRegister(kTriggerSetting, (r33 & ~0xF) + kTriggerOnSetting);
    } else {
        WriteTimingRegister(kTriggerRegister, r32 | kTriggerOffBit);
        WriteTimingRegister(kTriggerSetting, (r33 & ~0x1F) | 1);
    }
    m_nTriggerMode = on ? 1 : 0;
    return 1;
}

int CNoxCcdTimingSdk::SetTriggerMode(int on, int) { return WriteTriggerRegisters(on); }

// Writes the exposure as two 6-bit fields into both pairs 158/159 and 161/162: 1000 gives 40 and
// 15. Only the last write's result is returned.
int CNoxCcdTimingSdk::WriteShortExposure(int e) {
    WriteTimingRegister(158, e % 64);
    WriteTimingRegister(159, e / 64 % 64);
    WriteTimingRegister(161, e % 64);
    return WriteTimingRegister(162, e / 64 % 64);
}

// The range table is written only when the exposure crosses between the short and long forms,
// judged by the stored exposure. In the long range only register 155 is written, with the exposure
// minus longBase. The exposure is stored only when the final write succeeds, so after a failure
// the next call decides the switch from the old value.
int CNoxCcdTimingSdk::SetRangedExposure(int value, const ExposureRanges& ranges) {
    const int e = LimitExposure(value);
    const bool wasShort = m_nStoredExposure <= ranges.shortEnd;
    int last;
    if (e <= ranges.shortEnd) {
        if (!wasShort)
            for (const RegisterValue& w : ranges.toShort) WriteTimingRegister(w.reg, w.value);
        last = WriteShortExposure(e);
    } else {
        if (wasShort)
            for (const RegisterValue& w : ranges.toLong) WriteTimingRegister(w.reg, w.value);
        last = WriteTimingRegister(155, e - ranges.longBase);
    }
    if (!last) return 0;
    m_nStoredExposure = static_cast<uint16_t>(e);
    return 1;
}

CModel56Sdk::CModel56Sdk(int type) : CNoxCcdTimingSdk(type) {}

// The protected constructor taking a type lets CModel57Sdk share this class under type 57 without
// running type 56's Construct.
CModel56Sdk::CModel56Sdk() : CModel56Sdk(56) {
    Construct(kLargeGain, kFirstExposure, true);
}
CModel56Sdk::~CModel56Sdk() = default;

int CModel56Sdk::SetExposure(int value) {
    static constexpr ExposureRanges kRanges = {1068, k56ToLong, k56ToShort, 1067};
    return SetRangedExposure(value, kRanges);
}

CModel57Sdk::CModel57Sdk() : CModel56Sdk(57) {
    Construct(kLargeGain, kFirstExposure, true);
}
CModel57Sdk::~CModel57Sdk() = default;

// Registers 16-24 take user bytes 0-8 below 64 when user bytes 16-21 carry the tag.
void CModel57Sdk::ProgrammeCalibrate() {
    // Reads seven user bytes from 16 on, but only the first sizeof(kCalibrationTag) are compared.
    // Byte 0 starts as 0xFF and the rest as 0, and a byte whose read fails keeps that value.
    constexpr int kTagFirst = 16, kTagRead = 7, kCalibrated = 9, kFirstRegister = 16;
    unsigned char buffer[64] = {};
    buffer[0] = 0xFF;
    for (int i = 0; i < kTagRead; ++i) ReadUserByte(kTagFirst + i, &buffer[i]);
    if (std::memcmp(buffer, noxccd::kCalibrationTag, sizeof(noxccd::kCalibrationTag)) != 0) return;
    for (int i = 0; i < kCalibrated; ++i) {
        unsigned char value = 0xFF;  // a failed read is skipped
        ReadUserByte(i, &value);
        // User byte i goes to timing register 16 + i, so bytes 0-8 fill registers 16-24.
        if (value < 64) WriteTimingRegister(kFirstRegister + i, value);
    }
}

CModel58Sdk::CModel58Sdk() : CNoxCcdTimingSdk(58) {
    Construct(kLargeGain, kFirstExposure, true);
}
CModel58Sdk::~CModel58Sdk() = default;

// The longest exposure has a form of its own; the mode registers go on every call.
int CModel58Sdk::SetExposure(int value) {
    // Register 152 is set to 1 before either form. At the longest exposure only the mode registers
    // are written, no count, and the call always succeeds.
    const int e = LimitExposure(value);
    WriteTimingRegister(152, 1);
    if (e == m_Model.exposureMax) {
        for (const RegisterValue& w : k58Longest) WriteTimingRegister(w.reg, w.value);
        m_nStoredExposure = static_cast<uint16_t>(e);
        return 1;
    }
    for (const RegisterValue& w : k58Short) WriteTimingRegister(w.reg, w.value);
    if (!WriteShortExposure(e)) return 0;
    m_nStoredExposure = static_cast<uint16_t>(e);
    return 1;
}

CModel64Sdk::CModel64Sdk() : CNoxCcdTimingSdk(64) {
    // Type 64 sets both second-pair flags before Construct.
    m_bSecondPair = m_bSyncSecondPair = 1;
    Construct(kLargeGain, kFirstExposure, true);
}
CModel64Sdk::~CModel64Sdk() = default;

int CModel64Sdk::SetExposure(int value) {
    // The fields of WriteShortExposure without a range switch; here all four writes must succeed
    // before the exposure is stored.
    const int e = LimitExposure(value);
    const int a = WriteTimingRegister(158, e % 64);
    const int b = WriteTimingRegister(159, e / 64 % 64);
    const int c = WriteTimingRegister(161, e % 64);
    const int d = WriteTimingRegister(162, e / 64 % 64);
    if (!(a && b && c && d)) return 0;
    m_nStoredExposure = static_cast<uint16_t>(e);
    return 1;
}

CModel65Sdk::CModel65Sdk() : CNoxCcdTimingSdk(65) {
    Construct(0, 0, true);
}
CModel65Sdk::~CModel65Sdk() = default;

int CModel65Sdk::SetExposure(int value) {
    static constexpr ExposureRanges kRanges = {1001, k65ToLong, k65ToShort, 1000};
    return SetRangedExposure(value, kRanges);
}

// WriteTriggerRegisters already writes the FPGA trigger, and it is written again here. A failure
// of this second write alone gives 0; otherwise the result is whether the device opened.
int CModel65Sdk::SetTriggerMode(int on, int) {
    const int opened = WriteTriggerRegisters(on);
    if (!WriteFpgaRegister(NOX_FPGA_TRIGGER, on ? 1 : 0)) return 0;
    return opened;
}

// ---- type 59 ----------------------------------------------------------------------------------

CModel59Sdk::CModel59Sdk() : CNoxCcdSdk(59) {
    Construct(kLargeGain, kFirstExposure, true);
}
CModel59Sdk::~CModel59Sdk() = default;

// Below 256, form 0x20 carries one address byte and an 8-bit value. Above, form 0x30 carries a
// little-endian 16-bit address and a 24-bit value: 0x1234 = 0x56789A fills bytes 3-7 with 34 12 9A
// 78 56. The shadow changes only after the command is sent.
int CModel59Sdk::WriteModelRegister(int reg, int value) {
    const unsigned address = static_cast<unsigned>(reg) & 0xFFFF;
    DriverPacket packet{};
    packet.bytes[0] = USB2_CMD_WRITE_REGISTER;
    packet.bytes[2] = 0xFE;
    if (address < 256) {
        packet.bytes[1] = 0x20;
        packet.bytes[3] = Byte(static_cast<int>(address));
        packet.bytes[5] = Byte(value);
    } else {
        packet.bytes[1] = 0x30;
        packet.bytes[3] = Byte(static_cast<int>(address));
        packet.bytes[4] = Byte(static_cast<int>(address >> 8));
        packet.bytes[5] = Byte(value);
        packet.bytes[6] = Byte(value >> 8);
        packet.bytes[7] = Byte(value >> 16);
    }
    if (!SendCommand(packet)) return 0;
    KeepShadow(address, value);
    return 1;
}

int CModel59Sdk::SetGain(int value) {
    const unsigned v = static_cast<unsigned>(value);
    // Low eight bits go to register 2 and bits 8-9 to register 3: 700 = 0x2BC writes 0xBC and 2.
    const int low = WriteModelRegister(2, static_cast<int>(v & 0xFF));
    const int high = WriteModelRegister(3, static_cast<int>(v >> 8 & 3));
    if (!low || !high) return 0;
    m_nStoredGain = static_cast<uint16_t>(v % 1024);
    return 1;
}

int CModel59Sdk::SetExposure(int value) {
    constexpr int kBase = 0x9000;
    const int e = LimitExposure(value);
    // The register counts down from 0x9000. The longest exposure writes exactly 0x9000 (low 0,
    // high 0x90), and each unit shorter adds one. Only the low byte's write decides the result.
    const int s = kBase + m_Model.exposureMax - e;
    const int low = WriteModelRegister(160, s & 0xFF);
    WriteModelRegister(161, s >> 8 & 0xFF);
    if (!low) return 0;
    m_nStoredExposure = static_cast<uint16_t>(e);
    return 1;
}

int CModel59Sdk::SetTriggerMode(int on, int) {
    // The trigger mode is stored only when the FPGA write succeeds.
    const int written = WriteFpgaRegister(NOX_FPGA_TRIGGER, on ? kTrigger46 : 0);
    if (written) m_nTriggerMode = on ? 1 : 0;
    return written;
}

// ---- types 60 and 66 --------------------------------------------------------------------------

int CNoxCcdDeviceSdk::WriteModelRegister(int reg, int value) {
    // Register and value travel as big-endian 16-bit pairs in bytes 2-5. Each write opens its own
    // handle and waits kWriteWaitMs before closing it. It waits kCloseWaitMs after, even when the
    // driver did not open.
    DriverPacket packet{};
    packet.bytes[0] = USB2_CMD_WRITE_REGISTER;
    packet.bytes[1] = 0x20;
    packet.bytes[2] = Byte(reg >> 8);
    packet.bytes[3] = Byte(reg);
    packet.bytes[4] = Byte(value >> 8);
    packet.bytes[5] = Byte(value);
    HANDLE handle = nullptr;
    int sent = 0;
    if (OpenDriver(&handle, m_szDevicePath)) {
        sent = SendPacket(handle, kUsb2PipeCommand, kDriverPacketBytes, packet.bytes) == USB2_OK;
        Wait(kWriteWaitMs);
        CloseDriver(&handle);
    }
    Wait(kCloseWaitMs);
    if (!sent) return 0;
    KeepShadow(static_cast<unsigned>(reg) & 0xFFFF, value);
    return 1;
}

int CNoxCcdDeviceSdk::SetGain(int value) {
    if (!WriteModelRegister(4, value & 0xFFFF)) return 0;
    m_nStoredGain = static_cast<uint16_t>(static_cast<unsigned>(value) % 1024);
    return 1;
}

// Limited to the type's longest exposure only, as the camera takes any shorter one.
int CNoxCcdDeviceSdk::SetExposure(int value) {
    // value & 0xFFFF gives 0-65535 before the limit, so -1 becomes 65535 and then the maximum.
    const int e = std::min(value & 0xFFFF, m_Model.exposureMax);
    if (!WriteModelRegister(154, e)) return 0;
    m_nStoredExposure = static_cast<uint16_t>(e);
    return 1;
}

int CNoxCcdDeviceSdk::SetTriggerMode(int on, int) {
    if (!WriteFpgaRegister(NOX_FPGA_TRIGGER, on ? 1 : 0)) return 0;
    // The same value goes to the camera register of the same number, but only the FPGA write's
    // result counts.
    WriteModelRegister(NOX_FPGA_TRIGGER, on ? 1 : 0);
    m_nTriggerMode = on ? 1 : 0;
    return 1;
}

// Always returns 1; the gain and exposure results are dropped.
int CNoxCcdDeviceSdk::ApplyDefaults() {
    SetGain(kDefaultGain);
    SetExposure(kDefaultExposure);
    return 1;
}

CModel60Sdk::CModel60Sdk() : CNoxCcdDeviceSdk(60) { InitModel(60); }
CModel60Sdk::~CModel60Sdk() = default;

// Clock 2 is selected before the defaults are written.
void CModel60Sdk::StartUpSelected() {
    SetClock(2);
    ApplyDefaults();
}

// Reports selection 3 without reading the camera.
int CModel60Sdk::GetClock(unsigned char* selection) {
    if (selection) *selection = 3;
    return 1;
}

CModel66Sdk::CModel66Sdk() : CNoxCcdDeviceSdk(66) { InitModel(66); }
CModel66Sdk::~CModel66Sdk() = default;

// ---- type 61 ----------------------------------------------------------------------------------

CModel61Sdk::CModel61Sdk() : CNoxCcdSdk(61) {
    Construct(kLargeGain, kFirstExposure, false);
}
CModel61Sdk::~CModel61Sdk() = default;

// One register byte and one value byte in form 2; the 1 ms pause follows only a sent write.
int CModel61Sdk::WriteModelRegister(int reg, int value) {
    DriverPacket packet{};
    packet.bytes[0] = USB2_CMD_WRITE_REGISTER;
    packet.bytes[1] = 2;
    packet.bytes[2] = Byte(reg);
    packet.bytes[3] = Byte(value);
    if (!SendCommand(packet)) return 0;
    KeepShadow(static_cast<unsigned>(reg), value);
    Wait(kWrite61WaitMs);
    return 1;
}

// Registers 30, 31 give 0 for a byte whose read fails; no version when 29 does not answer.
void CModel61Sdk::AfterOpen() {
    // Bytes 1, 2, 3 from registers 29, 30, 31 give version 0x010203.
    int high = 0;
    if (!ReadFpgaRegister(kVersionRegister, &high)) return;
    int middle = 0, low = 0;
    if (!ReadFpgaRegister(kVersionRegister + 1, &middle)) middle = 0;
    if (!ReadFpgaRegister(kVersionRegister + 2, &low)) low = 0;
    m_nFpgaVersion = static_cast<uint32_t>((high & 0xFF) << 16 | (middle & 0xFF) << 8 | (low & 0xFF));
}

// Within a group of 30 the exponent falls by 0.015 a step, and each group adds a further -0.15.
// The word therefore rises again at each boundary: n = 29 gives exponent -0.435, n = 30 gives
// -0.15 (word 2899), and register 30 steps by 21 there. n = 0 gives 4096.
int CModel61Sdk::GainWord(int n) {
    const int k = n / 30, i = n % 30;
    return static_cast<int>(std::floor(4096.0 * std::pow(10.0, -0.015 * (i + 10 * k))));
}

int CModel61Sdk::SetGain(int value) {
    // The gain is stored before any write, so a failed write still changes it. Register 29 takes
    // word bits 8-12, so 4096 writes 0 and 0x10.
    const int n = std::min(value & 0xFFFF, kGainMax);
    m_nStoredGain = static_cast<uint16_t>(n);
    const int t = GainWord(n), k = n / 30;
    const int a = WriteModelRegister(28, t & 0xFF);
    const int b = WriteModelRegister(29, t >> 8 & 0x1F);
    const int c = WriteModelRegister(30, 21 * k);
    return a && b && c ? 1 : 0;
}

// Stored before any write. An exposure longer than the frame lines extends registers 124/125 to
// it, high byte first; otherwise they take the frame lines. Registers 8/9 get the lines left over:
// 1000 lines with exposure 300 give 700, and exposure 1500 gives 0. Only the 8/9 writes decide the
// result.
int CModel61Sdk::SetExposure(int value) {
    const int v = value & 0xFFFF;
    m_nStoredExposure = static_cast<uint16_t>(v);
    const int lines = m_nFrameLines;
    if (v > lines) {
        WriteModelRegister(125, v >> 8 & 0xFF);
        WriteModelRegister(124, v & 0xFF);
    } else {
        WriteModelRegister(124, lines & 0xFF);
        WriteModelRegister(125, lines >> 8 & 0xFF);
    }
    const int s = lines - std::min(v, lines);
    const int low = WriteModelRegister(8, s & 0xFF);
    const int high = WriteModelRegister(9, s >> 8 & 0xFF);
    return low && high ? 1 : 0;
}

int CModel61Sdk::SetTriggerMode(int on, int) {
    const int written = WriteFpgaRegister(NOX_FPGA_TRIGGER, on ? kTrigger46 : 0);
    if (written) m_nTriggerMode = on ? 1 : 0;
    return written;
}

int CModel61Sdk::SetCaptureWindow(int x, int y, int width, int height, int mode) {
    // The window must be at least 4 x 3, inside the type's size, in mode 0. It cannot change while
    // the capture thread runs.
    if (x < 0 || y < 0 || width < 4 || height < 3 || x + width > m_Model.width ||
        y + height > m_Model.height || mode != 0)
        return USB2_BAD_WINDOW;
    if (CaptureThreadAlive()) return USB2_RUNNING;
    const int offset = m_nFpgaVersion < kNewFpgaVersion ? kOldOffset61 : kNewOffset61;
    // The window is stored and the sensor programmed before the buffers are allocated, so a failed
    // allocation returns after both.
    m_nWindowX = x, m_nWindowY = y, m_nWindowWidth = width, m_nWindowHeight = height;
    m_nSkipMode = 0;
    WriteModelRegister(1, 2);
    // SetExposure reads these frame lines, hence the stored exposure is reapplied at the end.
    m_nFrameLines = y + height + kFrameLinesExtra;
    // (width + 328) * 16: width 1000 gives 21248 = 0x5300, written as 0x00 then 0x53.
    const int lineWord = (width + 328) * 16;
    WriteModelRegister(126, lineWord & 0xFF);
    WriteModelRegister(127, lineWord >> 8 & 0xFF);
    WriteModelRegister(25, width & 0xFF);
    // Width and height are 11-bit. Register 25 takes width bits 0-7, 26 width bits 8-10 plus
    // height bits 0-3 times 16, and 27 height bits 4-10; x and y go the same way into 22-24.
    WriteModelRegister(26, (width >> 8 & 7) + 16 * (height & 15));
    WriteModelRegister(27, height >> 4 & 0x7F);
    WriteModelRegister(22, x & 0xFF);
    WriteModelRegister(23, (x >> 8 & 7) + 16 * (y & 15));
    WriteModelRegister(24, y >> 4 & 0x7F);
    const int allocated = AllocFrameBuffers(width, 0, width, height, 0, height, kRingCount);
    if (allocated != USB2_OK) return allocated;

    // The byte count reaches the FPGA and is recorded as programmed before the FPGA window fields.
    WriteByteCount(static_cast<uint32_t>(m_nTransferBytes), false);
    m_nProgrammedTransfer = m_nTransferBytes;
    // The FPGA window fields go low byte first, between register 32 set to 0 and set back to 1.
    WriteFpgaRegister(kFpga61Done, 0);
    WriteFpgaRegister(kFpga61Offset, offset & 0xFF);
    WriteFpgaRegister(kFpga61Offset + 1, offset >> 8 & 0xFF);
    WriteFpgaRegister(kFpga61Lead, kLead61);
    WriteFpgaRegister(kFpga61Lead + 1, 0);
    WriteFpgaRegister(kFpga61Width, width & 0xFF);
    WriteFpgaRegister(kFpga61Width + 1, width >> 8 & 0xFF);
    WriteFpgaRegister(kFpga61Lines, height & 0xFF);
    WriteFpgaRegister(kFpga61Lines + 1, height >> 8 & 0xFF);
    WriteFpgaRegister(kFpga61Done, 1);
    SetExposure(m_nStoredExposure);
    return USB2_OK;
}
