// What the first-line CCD models share, and the timing-generator models 79, 81, 86, 87, 90 and
// the monitor-output models 96, 97.
#include "camera/usb2/FirstLineCcdModels.h"

#include <windows.h>

#include <algorithm>
#include <iterator>

namespace {

using S = CcdSelect;
using T = CcdTrigger;

// type, full window, AllocFrameBuffers (line length, offset, picture width, frame lines, + height,
// start line, lines), Bayer start, Bayer window, second pair, selection, trigger, trigger byte,
// external-trigger nibble, exposure range.
const FirstLineCcdModel kModels[] = {
    {78, 640, 480, 780, 140, 640, 504, 0, 14, 480, 2, 0, 0, false, S::FirstUse, T::KeepMode, 0, 0, 0, 524},
    {79, 640, 480, 781, 146, 0, 495, 0, 15, 0, -1, 0, 0, false, S::FreeRun, T::TimingGenerator, 1, 12, 11, 525},
    {80, 1360, 1024, 1790, 418, 0, 1060, 0, 13, 0, -1, 0, 0, true, S::StartupProgram, T::Inverted, 0, 0, 0, 1067},
    {81, 1360, 1024, 1791, 424, 0, 1060, 0, 14, 0, -1, 0, 0, true, S::FreeRun, T::TimingGenerator, 1, 14, 7, 1068},
    {82, 1600, 1282, 2280, 430, 1600, 1290, 0, 3, 1282, 2, 0, 0, false, S::FirstUse, T::None, 0, 0, 0, 1023},
    {83, 2288, 1700, 2288, 0, 0, 0, 1, 0, 0, -1, 0, 0, true, S::StartupProgram, T::ByteOnly, 1, 0, 0, 7},
    {84, 2894, 2027, 2894, 0, 2894, 2028, 0, 0, 2027, -1, 2560, 1920, true, S::StartupProgram, T::Inverted, 0, 0, 0, 0x7FF},
    {85, 2894, 2060, 2894, 0, 2894, 2060, 0, 0, 2060, -1, 2584, 1960, true, S::Plain, T::None, 0, 0, 1, 1014},
    {86, 1360, 1024, 1791, 424, 0, 1060, 0, 14, 0, -1, 0, 0, true, S::FreeRun, T::TimingGenerator, 1, 14, 8, 1068},
    {87, 1600, 1200, 1921, 308, 0, 1225, 0, 5, 0, -1, 0, 0, true, S::FreeRun, T::TimingGenerator, 1, 12, 2, 1252},
    {88, 2456, 2058, 3848, 1412, 0, 2070, 0, 11, 0, -1, 0, 0, true, S::Plain, T::LongRegisters, 1, 14, 3, 2079},
    {89, 1280, 960, 1600, 221, 0, 0, 2, 2, 0, 3, 0, 0, true, S::Plain, T::LongRegisters, 1, 14, 3, 1083},
    {90, 1280, 950, 1600, 320, 0, 976, 0, 2, 0, 2, 0, 0, true, S::FreeRun, T::TimingGenerator, 0x10, 14, 8, 1068},
    {96, 1360, 1024, 1791, 424, 0, 1060, 0, 14, 0, -1, 0, 0, true, S::FreeRun, T::TimingGenerator, 1, 14, 8, 1068},
    {97, 1360, 1024, 1791, 424, 0, 1060, 0, 14, 0, -1, 0, 0, true, S::Plain, T::None, 0, 0, 8, 1068},
    {98, 1280, 960, 1600, 221, 0, 976, 0, 1, 0, 2, 0, 0, true, S::Plain, T::LongRegisters, 1, 14, 3, 2079},
    {99, 1280, 960, 1600, 320, 0, 976, 0, 2, 0, 1, 0, 0, true, S::Plain, T::None, 0, 0, 3, 2079},
};

// The number of frame buffers AllocFrameBuffers sets up for every window.
constexpr int kRingCount = 10;
constexpr int kFreeRunBit = 0x10;        // register 32 bit 4: free run
constexpr int kFreeRunNibble = 1;        // register 33 low nibble: free run
constexpr int kRegTrigger32 = 32, kRegTrigger33 = 33;
// Long-register models also write register 1 (4 for external trigger, 6 for free run) and register
// 129 (13 external, 0 free run).
constexpr int kLongTriggerMode = 1, kLongTriggerDelay = 129;
// WriteFpgaWord refuses any register below 16.
constexpr int kFirstFpgaRegister = 16;
// Timing-generator registers: the gain's low six bits go to 6, its next four bits to 7, and a mode
// from 0 to 4 goes to 8.
constexpr int kTimingGain = 6, kTimingGainHigh = 7, kTimingMode = 8;
// The low six bits of the exposure go to 158 and 161, and the next six to 159 and 162;
// two-register models use only 158 and 159.
constexpr int kTimingExposure[] = {158, 159, 161, 162};

// Keeps the low eight bits, so each packet byte carries one byte of a wider value.
unsigned char Byte(int value) { return static_cast<unsigned char>(value & 0xFF); }

}  // namespace

// A linear search that returns nullptr for a type not listed. The base constructor dereferences
// the result, so only types in kModels can be constructed.
const FirstLineCcdModel* FindFirstLineCcdModel(int type) {
    for (const FirstLineCcdModel& row : kModels)
        if (row.type == type) return &row;
    return nullptr;
}

// ---- shared ----------------------------------------------------------------------------------

CFirstLineCcdSdk::CFirstLineCcdSdk(int type) : m_Model(*FindFirstLineCcdModel(type)) {
    // Both second-pair flags start from the row's secondPair column.
    m_bSecondPair = m_bSyncSecondPair = m_Model.secondPair ? 1 : 0;
}

int CFirstLineCcdSdk::IsDeviceInitialised(int deviceNumber) const {
    // Accepts 0 through kMaxDeviceCount inclusive.
    if (deviceNumber < 0 || deviceNumber > kMaxDeviceCount) return 0;
    return m_FirstUse[deviceNumber];
}

int CFirstLineCcdSdk::SelectDevice(int deviceNumber, int) {
    // The second argument is unused; if OpenDevice fails, its code is returned unchanged.
    const int opened = OpenDevice(deviceNumber);
    if (opened != USB2_OK) return opened;
    // A device that does not open cannot be set up: the selection fails rather than report a
    // window on nothing.
    HANDLE probe = nullptr;
    if (!OpenDriver(&probe, m_szDevicePath)) return USB2_OPEN_FAILED;
    CloseDriver(&probe);
    // FirstUse models send the init command and run FirstUseSteps once per device number.
    // StartupProgram models send it and run InitSensor on every selection. FreeRun and Plain
    // models only send it.
    switch (m_Model.select) {
    case CcdSelect::FirstUse:
        // The flags cover every number a path is built for, 8 included.
        if (!m_FirstUse[deviceNumber]) {
            SendInitCommand();
            FirstUseSteps();
            m_FirstUse[deviceNumber] = 1;
        }
        break;
    case CcdSelect::StartupProgram:
        SendInitCommand();
        InitSensor();
        break;
    case CcdSelect::FreeRun:
    case CcdSelect::Plain:
        SendInitCommand();
        break;
    }
    // Every selection resets the full window, and its result is ignored; FreeRun models then set
    // trigger mode 0.
    SetCaptureWindow(0, 0, m_Model.fullWidth, m_Model.fullHeight, 0);
    if (m_Model.select == CcdSelect::FreeRun) SetTriggerMode(0, 0);
    return USB2_OK;
}

// A window whose buffers cannot be allocated is refused with the allocation's code, and the
// window stays as it was.
int CFirstLineCcdSdk::SetCaptureWindow(int x, int y, int width, int height, int skip) {
    const FirstLineCcdModel& m = m_Model;
    // Type 82 accepts only its full window with skip 0; types 78 and 82 skip the bounds check
    // below.
    if (m.type == 82 && (width != m.fullWidth || height != m.fullHeight || skip != 0))
        return USB2_BAD_WINDOW;
    if (m.type != 78 && m.type != 82) {
        // Other models need width of at least 4, height of at least 3, a window inside the sensor,
        // and a skip of 0 to 3.
        if (x < 0 || y < 0 || width < 4 || height < 3 || x + width > m.fullWidth ||
            y + height > m.fullHeight || skip < 0 || skip > 3)
            return USB2_BAD_WINDOW;
    }
    // Zero columns take the requested size. Type 79 uses the width as picture width, its fixed 495
    // frame lines, and the height as lines. Type 89 has frameLines 0 and extra 2, so a 960-line
    // window allocates 962 frame lines.
    const int result = AllocFrameBuffers(
        m.lineLength, m.lineOffset, m.pictureWidth ? m.pictureWidth : width,
        m.frameLines ? m.frameLines : height + m.frameLinesExtra, m.startLine,
        m.lines ? m.lines : height, kRingCount);
    if (result != USB2_OK) return result;
    // Nothing is stored until the allocation succeeds.
    m_nWindowX = x, m_nWindowY = y;
    // Types 84 and 85 always report their fixed Bayer window, and type 78 never keeps a skip. A
    // bayerStart of -1 takes the phase from GetBayerPhase.
    m_nWindowWidth = m.bayerWidth ? m.bayerWidth : width;
    m_nWindowHeight = m.bayerHeight ? m.bayerHeight : height;
    m_nSkipMode = m.type == 78 ? 0 : skip;
    m_nBayerStart = m.bayerStart >= 0 ? m.bayerStart : GetBayerPhase();
    return USB2_OK;
}

int CFirstLineCcdSdk::SendBytes(int command, std::initializer_list<int> bytes) {
    DriverPacket packet{};
    packet.bytes[0] = Byte(command);
    int i = 1;
    // Each int adds its low byte after the command byte; the long register packet gets value,
    // value >> 8 and value >> 16 this way.
    for (int b : bytes) packet.bytes[i++] = Byte(b);
    return SendCommand(packet);
}

int CFirstLineCcdSdk::SetTriggerMode(int mode, int) {
    int byte = 0;
    // None sends nothing and returns 0, and KeepMode sends the mode and records it.
    // TimingGenerator and LongRegisters send the row's trigger byte (0x10 for type 90) when on.
    // Inverted sends 1 for mode 0, and ByteOnly sends 1 for any nonzero mode.
    switch (m_Model.trigger) {
    case CcdTrigger::None: return 0;
    case CcdTrigger::KeepMode: byte = mode; break;
    case CcdTrigger::TimingGenerator:
    case CcdTrigger::LongRegisters: byte = mode ? m_Model.triggerOnByte : 0; break;
    case CcdTrigger::Inverted: byte = mode == 0 ? 1 : 0; break;
    case CcdTrigger::ByteOnly: byte = mode ? 1 : 0; break;
    }
    if (!SendTriggerByte(byte)) return 0;
    if (m_Model.trigger == CcdTrigger::KeepMode) m_nTriggerMode = mode;
    // Only mode 1 moves the registers to the external trigger; any other mode leaves them in free
    // run.
    TriggerRegisters(mode == 1);
    return 1;
}

// Registers 32 and 33 switch between free run (bit 4 set, low nibble 1) and the external
// trigger, from the values last written to them.
void CFirstLineCcdSdk::TriggerRegisters(int on) {
    const bool timing = m_Model.trigger == CcdTrigger::TimingGenerator;
    if (!timing && m_Model.trigger != CcdTrigger::LongRegisters) return;
    int r32 = 0, r33 = 0;
    ReadTimingRegister(kRegTrigger32, &r32);
    ReadTimingRegister(kRegTrigger33, &r33);
    // Only bit 4 of register 32 and the low nibble of 33 change; for type 81 the nibble becomes 14
    // on external trigger and 1 in free run.
    r32 = on ? (r32 & ~kFreeRunBit) : (r32 | kFreeRunBit);
    r33 = (r33 & ~0xF) | (on ? m_Model.externalNibble : kFreeRunNibble);
    if (timing) {
        WriteTimingRegister(kRegTrigger32, r32);
        WriteTimingRegister(kRegTrigger33, r33);
        return;
    }
    // Long-register models write the mode and delay before registers 32 and 33.
    SendLongRegister(kLongTriggerMode, on ? 4 : 6);
    SendLongRegister(kLongTriggerDelay, on ? 13 : 0);
    SendLongRegister(kRegTrigger32, r32);
    SendLongRegister(kRegTrigger33, r33);
}

// The long writer keeps what went out in the timing shadow, which the raw read and the trigger
// read back.
int CFirstLineCcdSdk::SendLongRegister(int address, int value) {
    const int a = address & 0xFFFF;
    if (!SendBytes(USB2_CMD_WRITE_REGISTER,
                   {0x30, 0xFE, a, a >> 8, value, value >> 8, value >> 16}))
        return 0;
    // Addresses at or above kTimingRegisters are sent but not shadowed.
    if (a < kTimingRegisters) m_aTimingShadow[a] = value;
    return 1;
}

int CFirstLineCcdSdk::SwitchSixteenBit(int on) {
    // The flag is set before the depth command, and the send's result is ignored, so 1 is always
    // returned.
    m_bBitMode16 = on ? 1 : 0;
    SendBytes(USB2_CMD_PIXEL_DEPTH, {on ? 1 : 0});
    return 1;
}

int CFirstLineCcdSdk::SetClock(int selection) {
    HANDLE device = nullptr;
    // The clock packet goes over a handle of its own. SelectDevice then runs even if the driver
    // did not open, which resets the window and model setup; the result reports only whether the
    // driver opened.
    const int opened = OpenDriver(&device, m_szDevicePath);
    if (opened) {
        DriverPacket packet{};
        packet.bytes[0] = USB2_CMD_WRITE_CLOCK;
        packet.bytes[1] = selection ? 1 : 0;
        SendPacket(device, kUsb2PipeCommand, kDriverPacketBytes, packet.bytes);
        CloseDriver(&device);
    }
    SelectDevice(m_nDeviceNumber);
    return opened ? 1 : 0;
}

int CFirstLineCcdSdk::GetClock(unsigned char* selection) {
    DriverPacket request{}, reply{};
    request.bytes[0] = USB2_CMD_READ_CLOCK;
    if (!ExchangeCommand(request, reply)) return 0;
    // Any nonzero reply byte reads as selection 1.
    if (selection) *selection = reply.bytes[0] != 0 ? 1 : 0;
    return 1;
}

int CFirstLineCcdSdk::ExposureInRange(int value) const {
    // The value is cut to 16 bits before clamping: -1 becomes 0xFFFF and clamps to exposureMax,
    // while 0x10005 becomes 5.
    return std::clamp(value & 0xFFFF, m_Model.exposureMin, m_Model.exposureMax);
}

int CFirstLineCcdSdk::WriteMonitorExposure(int value) {
    // Stored before the write, so a failed write still changes m_nStoredExposure. The 12-bit mask
    // leaves every listed maximum, at most 2079, unchanged.
    const int v = ExposureInRange(value) & 0xFFF;
    m_nStoredExposure = v;
    return WriteRegister8(1, v);
}

int CFirstLineCcdSdk::WriteMonitorGain(int value) {
    // The gain keeps ten bits and is stored before the write to register 2.
    const int g = value & 0x3FF;
    m_nStoredGain = g;
    return WriteRegister8(2, g);
}

int CFirstLineCcdSdk::ReadFpgaWord(int reg, int* value) {
    DriverPacket request{}, reply{};
    request.bytes[0] = USB2_CMD_READ_FPGA;
    request.bytes[1] = Byte(reg);
    if (!ExchangeCommand(request, reply)) {
        if (value) *value = 0;
        return 0;
    }
    // The reply is a little-endian word; a failed exchange yields 0.
    if (value) *value = reply.bytes[0] | reply.bytes[1] << 8;
    return 1;
}

int CFirstLineCcdSdk::WriteFpgaWord(int reg, int value) {
    if ((reg & 0xFF) < kFirstFpgaRegister) return 0;
    // The value goes out low byte first.
    return SendBytes(USB2_CMD_WRITE_FPGA, {reg, value, value >> 8});
}

// ---- 79, 81, 86, 87, 90 ------------------------------------------------------------------------

CModel79Sdk::CModel79Sdk(int type) : CFirstLineCcdSdk(type) {}
CModel79Sdk::CModel79Sdk() : CModel79Sdk(79) {
    InitModel(79);
    StartFreeRunning();
}
CModel79Sdk::~CModel79Sdk() = default;

void CModel79Sdk::StartFreeRunning() {
    SetGain(0);
    // Exposure 0 clamps to the model's minimum, 11 for type 79.
    SetExposure(0);
    SetModeRegister(0);
}

// Every register is sent even when an earlier one failed (type 90 stops at the first).
int CModel79Sdk::SetExposure(int value) {
    const int v = ExposureInRange(value);
    const int count = FourExposureRegisters() ? 4 : 2;
    bool ok = true;
    for (int i = 0; i < count && (ok || !StopAtFirstFailure()); ++i) {
        // Even indices get the low six bits and odd indices the next six: 525 (0x20D) writes 13,
        // then 8.
        const int part = (i % 2 == 0 ? v : v >> 6) & 63;
        if (!WriteTimingRegister(kTimingExposure[i], part)) ok = false;
    }
    if (!ok) return 0;
    // The value stored is masked by ExposureMask.
    m_nStoredExposure = v & ExposureMask();
    return 1;
}

int CModel79Sdk::SetGain(int value) {
    // A gain of 300 writes 44 to register 6 and 4 to register 7.
    const int low = WriteTimingRegister(kTimingGain, value & 63);
    if (!low && StopAtFirstFailure()) return 0;
    const int high = WriteTimingRegister(kTimingGainHigh, (value >> 6) & 15);
    if (!low || !high) return 0;
    m_nStoredGain = value & 0x3FF;
    return 1;
}

int CModel79Sdk::SetModeRegister(int mode) {
    if (mode < 0 || mode > 4) return 0;
    return WriteTimingRegister(kTimingMode, mode);
}

CModel81Sdk::CModel81Sdk(int type) : CModel79Sdk(type) {}
CModel81Sdk::CModel81Sdk() : CModel81Sdk(81) {
    InitModel(81);
    StartFreeRunning();
}
CModel81Sdk::~CModel81Sdk() = default;

CModel86Sdk::CModel86Sdk() : CModel81Sdk(86) {
    InitModel(86);
    StartFreeRunning();
}
CModel86Sdk::~CModel86Sdk() = default;

CModel87Sdk::CModel87Sdk() : CModel81Sdk(87) {
    InitModel(87);
    StartFreeRunning();
}
CModel87Sdk::~CModel87Sdk() = default;

// Type 90 does not start free running when constructed.
CModel90Sdk::CModel90Sdk() : CModel81Sdk(90) { InitModel(90); }
CModel90Sdk::~CModel90Sdk() = default;
int CModel90Sdk::SetBitMode16(int on) { return SwitchSixteenBit(on); }

// ---- 96, 97 ------------------------------------------------------------------------------------

int CMonitorCcdSdk::SetExposure(int value) { return WriteMonitorExposure(value); }
int CMonitorCcdSdk::SetGain(int value) { return WriteMonitorGain(value); }
int CMonitorCcdSdk::ReadFpgaRegister(int reg, int* value) { return ReadFpgaWord(reg, value); }
int CMonitorCcdSdk::WriteFpgaRegister(int reg, int value) { return WriteFpgaWord(reg, value); }

CModel96Sdk::CModel96Sdk(int type) : CMonitorCcdSdk(type) {}
CModel96Sdk::CModel96Sdk() : CModel96Sdk(96) {
    InitModel(96);
    SetGain(0);
    // Type 96 starts at its exposure minimum of 8, with mode 0.
    SetExposure(0);
    SetModeRegister(0);
}
CModel96Sdk::~CModel96Sdk() = default;

int CModel96Sdk::SetModeRegister(int mode) {
    if (mode < 0 || mode > 4) return 0;
    return WriteTimingRegister(kTimingMode, mode);
}

CModel97Sdk::CModel97Sdk() : CModel96Sdk(97) {
    InitModel(97);
    // Type 97 sets gain and exposure but writes no mode register.
    SetGain(0);
    SetExposure(0);
}
CModel97Sdk::~CModel97Sdk() = default;
