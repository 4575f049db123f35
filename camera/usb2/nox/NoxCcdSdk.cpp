// What the nine Nox CCD models share: the model rows, selection, the clock, the depth switch,
// flag-only mirrors, the window of every type but 61 and the programme hooks.
#include <algorithm>

#include "Clock.h"
#include "camera/usb2/nox/NoxCcdModels.h"

namespace {

// The fourth transfer-count register, which the doubleRegister3 rule writes twice.
constexpr int kNoxFpgaRegister3 = NOX_FPGA_TRANSFER_0 + 3;
constexpr int kBinningRegister = 54, kBinningOn = 9;
constexpr int kModeRegister = 8, kModeMax = 4;
// After the count, a doubleRegister3 window waits width * lines / 36000 + 10 ms; for example, 1600
// x 1200 gives 1920000 / 36000 = 53, so 63 ms.
constexpr int kFrameWaitDivisor = 36000, kFrameWaitExtraMs = 10;
constexpr int kFpgaPictureDone = 32;

// quarter, binning, line length, frame lines, fixed width, fixed lines, rounded, second pair,
// FPGA 3 twice, FPGA 32.
constexpr NoxCcdWindowRule kTimingUnrounded = {true, true, 0, 0, 0, 0, false, false, false, false};
constexpr NoxCcdWindowRule kTiming58 = {true, true, 0, 0, 0, 0, true, false, false, false};
constexpr NoxCcdWindowRule kTiming64 = {true, true, 0, 0, 0, 0, true, true, true, false};
// Type 59 allocates a fixed 2560 x 2008 picture and frame whatever window is asked for.
constexpr NoxCcdWindowRule kWindow59 = {false, false, 2560, 2008, 2560, 2008, true, true, false, false};
// Type 60 is the only row with the fpga32 flag, so only it writes FPGA register 32 after a window.
constexpr NoxCcdWindowRule kWindow60 = {true, false, 0, 0, 0, 0, true, true, false, true};
// Type 66 sizes each allocated line at 2456 and each frame at 2058 lines, while the picture
// follows the window.
constexpr NoxCcdWindowRule kWindow66 = {true, false, 2456, 2058, 0, 0, true, true, false, false};
constexpr NoxCcdWindowRule kWindow61 = {false, false, 0, 0, 0, 0, true, false, false, false};

// type, window limits, FPGA 14 for 16 and 8 bits, window rule, exposure range.
constexpr NoxCcdModel kModels[] = {
    {56, 1360, 1024, 1, 0, kTimingUnrounded, 8, 1074},
    {57, 1360, 1024, 1, 0, kTimingUnrounded, 8, 1074},
    {58, 1360, 1024, 1, 0, kTiming58, 3, 1070},
    {59, 3000, 3000, 1, 0, kWindow59, 0, 1014},
    {60, 656, 494, 1, 0, kWindow60, 0, 524},
    {61, 1328, 1048, 5, 4, kWindow61, 1, 8191},
    {64, 1600, 1200, 1, 0, kTiming64, 2, 1252},
    {65, 1280, 960, 1, 0, kTimingUnrounded, 3, 1003},
    {66, 2456, 2058, 1, 0, kWindow66, 0, 2078},
};

}  // namespace

// Searches the rows in order; an unknown type falls back to the first row, type 56.
const NoxCcdModel& FindNoxCcdModel(int type) {
    for (const NoxCcdModel& row : kModels)
        if (row.type == type) return row;
    return kModels[0];
}

CNoxCcdSdk::CNoxCcdSdk(int type) : m_Model(FindNoxCcdModel(type)) {}

// InitModel comes first, with the model row's type; gain and exposure follow, and the mode
// register is reset to 0 only when asked.
void CNoxCcdSdk::Construct(int gain, int exposure, bool modeRegister) {
    InitModel(m_Model.type);
    SetGain(gain);
    SetExposure(exposure);
    if (modeRegister) SetModeRegister(0);
}

// Sleeps through dv::CurrentClock(), so waits follow whichever clock is current.
void CNoxCcdSdk::Wait(DWORD ms) { dv::CurrentClock().Sleep(ms); }

// Writes to addresses at or past kTimingRegisters are dropped, not shadowed.
void CNoxCcdSdk::KeepShadow(unsigned address, int value) {
    if (address < static_cast<unsigned>(kTimingRegisters)) m_aTimingShadow[address] = value;
}

// Keeps the low 16 bits, then clamps them to the model's range; for type 56, 70000 becomes 4464
// and then 1074, and -1 becomes 65535 and then 1074.
int CNoxCcdSdk::LimitExposure(int value) const {
    return std::clamp(value & 0xFFFF, m_Model.exposureMin, m_Model.exposureMax);
}

// The start-up runs even when its writes fail; a device that does not open is not selected.
int CNoxCcdSdk::SelectDevice(int deviceNumber, int) {
    // The start-up is marked due only when the device number changes; reselecting the same device
    // keeps the flag.
    if (PendingOnNewDevice() && deviceNumber != m_nDeviceNumber) m_bProgramPending = 1;
    const int opened = OpenDevice(deviceNumber);
    if (opened != USB2_OK) return opened;
    // OpenDevice can succeed while DeviceOpens still reports failure; that case returns
    // USB2_OPEN_FAILED.
    if (!DeviceOpens()) return USB2_OPEN_FAILED;
    AfterOpen();
    StartUpSelected();
    SetCaptureWindow(0, 0, m_Model.width, m_Model.height, 0);
    SetMirrorV(0);
    SetTriggerMode(0, 0);
    return USB2_OK;
}

// Types 60 and 66 have no programme, so ProgrammeOf gives an empty span and nothing runs.
void CNoxCcdSdk::StartUp() { noxccd::RunNoxCcdProgramme(noxccd::ProgrammeOf(m_Model.type), *this); }

int CNoxCcdSdk::SetClock(int selection) {
    PrepareClock();
    const int written = WriteFpgaRegister(NOX_FPGA_CLOCK, ClockValue(selection));
    // Forcing the start-up due makes StartUp rerun the programme under the new clock; the result
    // reports only the clock write.
    m_bProgramPending = 1;
    StartUp();
    return written;
}

int CNoxCcdSdk::GetClock(unsigned char* selection) {
    int value = 0;
    if (!ReadFpgaRegister(NOX_FPGA_CLOCK, &value)) return 0;
    // FPGA value 3 is reported as selection 2, while other values pass through; nothing is stored
    // when the read fails.
    if (selection) *selection = static_cast<unsigned char>(value == 3 ? 2 : value);
    return 1;
}

int CNoxCcdSdk::ProgrammeClock() {
    unsigned char selection = 0;
    // The qualified call bypasses any override of GetClock; a failed read yields selection 0.
    return CNoxCcdSdk::GetClock(&selection) ? selection : 0;
}

void CNoxCcdSdk::ProgrammeFinish(int storedExposure) {
    m_bProgramPending = 0;
    // A negative value leaves the stored exposure alone; others are truncated to 16 bits.
    if (storedExposure >= 0) m_nStoredExposure = static_cast<uint16_t>(storedExposure);
}

int CNoxCcdSdk::SetMirrorH(int on) {
    m_bMirrorH = on ? 1 : 0;
    return 0;
}

int CNoxCcdSdk::SetMirrorV(int on) {
    m_bMirrorV = on ? 1 : 0;
    return 0;
}

int CNoxCcdSdk::SetBitMode16(int on) { return SwitchDepth(on, m_Model.depth16, m_Model.depth8); }

int CNoxCcdSdk::PulseTimingReset() {
    // The clearing write is skipped when the pulse write fails.
    if (!WriteFpgaRegister(kResetRegister, kResetPulse)) return 0;
    return WriteFpgaRegister(kResetRegister, 0);
}

int CNoxCcdSdk::SetModeRegister(int mode) {
    // The unsigned cast also rejects negative modes, leaving 0..4.
    if (static_cast<unsigned>(mode) > kModeMax) return 0;
    return WriteModelRegister(kModeRegister, mode);
}

// Splits the count into four bytes, low first, across four consecutive registers; for example,
// 0x0012D400 is written as 0x00, 0xD4, 0x12, 0x00. All four writes are attempted, and the result
// is 1 only if all succeed.
int CNoxCcdSdk::WriteByteCount(uint32_t bytes, bool waits) {
    int written = 1;
    for (int i = 0; i < 4; ++i) {
        written &= WriteFpgaRegister(NOX_FPGA_TRANSFER_0 + i, static_cast<int>(bytes >> (8 * i) & 0xFF));
        if (waits) Wait(kByteCountWaitMs);
    }
    return written;
}

int CNoxCcdSdk::SetCaptureWindow(int x, int y, int width, int height, int mode) {
    const NoxCcdModel& m = m_Model;
    const NoxCcdWindowRule& rule = m.window;
    if (x < 0 || y < 0 || width < 4 || height < 3 || x + width > m.width || y + height > m.height ||
        static_cast<unsigned>(mode) > 3)
        return USB2_BAD_WINDOW;
    // The window cannot change while the capture thread runs; the bounds check comes first.
    if (CaptureThreadAlive()) return USB2_RUNNING;
    m_nSkipMode = mode;
    m_nWindowX = x, m_nWindowY = y, m_nWindowWidth = width, m_nWindowHeight = height;
    // In skip mode 2 with quarterLines, height 1024 transfers 256 lines.
    const int lines = rule.quarterLines && mode == 2 ? height / 4 : height;
    if (rule.binningRegister) WriteTimingRegister(kBinningRegister, mode == 2 ? kBinningOn : 0);
    const int pictureWidth = rule.fixedWidth ? rule.fixedWidth : width;
    const int pictureLines = rule.fixedLines ? rule.fixedLines : lines;
    const int allocated = AllocFrameBuffers(
        rule.lineLength ? rule.lineLength : width, 0, pictureWidth,
        rule.frameLines ? rule.frameLines : pictureLines, 0, pictureLines, kRingCount);
    if (allocated != USB2_OK) return allocated;

    // Rounded rules program the size left in m_nTransferBytes; the others program width * lines.
    const uint32_t bytes = rule.roundedCount ? static_cast<uint32_t>(m_nTransferBytes)
                                             : static_cast<uint32_t>(width) * lines;
    if (rule.doubleRegister3) {
        for (int i = 0; i < 3; ++i) {
            WriteFpgaRegister(NOX_FPGA_TRANSFER_0 + i, static_cast<int>(bytes >> (8 * i) & 0xFF));
            Wait(kByteCountWaitMs);
        }
        // The high byte is first written plus 2, then with its own value; for a count of
        // 0x01D4C000 the register gets 3 and then 1.
        WriteFpgaRegister(kNoxFpgaRegister3, static_cast<int>((bytes >> 24) + 2) & 0xFF);
        Wait(kByteCountWaitMs);
        WriteFpgaRegister(kNoxFpgaRegister3, static_cast<int>(bytes >> 24));
        Wait(kByteCountWaitMs);
        Wait(static_cast<DWORD>(width * lines / kFrameWaitDivisor + kFrameWaitExtraMs));
    } else {
        WriteByteCount(bytes, true);
    }
    m_nProgrammedTransfer = static_cast<int>(bytes);
    if (rule.secondPair) {
        const long long moved = static_cast<long long>(bytes) * (m_bBitMode16 ? 2 : 1);
        // Both second-pair flags switch on once the frame, doubled in 16-bit mode, reaches
        // kLargeFrameBytes.
        m_bSecondPair = m_bSyncSecondPair = moved >= kLargeFrameBytes ? 1 : 0;
    }
    if (rule.fpga32) WriteFpgaRegister(kFpgaPictureDone, 1);
    return USB2_OK;
}
