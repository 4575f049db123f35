#include "camera/usb2/nox/NoxCmosModels.h"

#include <algorithm>
#include <iterator>

#include "Clock.h"

namespace {

// The rounding of window words at factor f: (value + 2f - 1) & -2f.
int RoundWord(int value, int f) { return (value + 2 * f - 1) & -(2 * f); }

struct RegisterWrite {
    uint8_t address;
    uint16_t value;
};

// Type 44's programmes by chip version (register 0).
constexpr RegisterWrite kInit1300[] = {
    {0x05, 0x64}, {0x20, 0x11}, {0x2C, 6},    {0xA9, 2},    {0x47, 0x8081}, {0x48, 0x14},
    {0x10, 0x1F}, {0x70, 4},    {0x0A, 0x177}, {0x1C, 3},   {0x31, 0x10},   {0x32, 0x0D},
    {0x33, 4},    {0x34, 4},    {0x36, 0x3F}, {0x07, 0x344}, {0xAF, 0},
};
constexpr RegisterWrite kInit1310[] = {
    {0x05, 0x55}, {0x20, 0x11}, {0x2C, 6},    {0xA9, 2},  {0x47, 0x8081}, {0x48, 0x14},
    {0x10, 0x1F}, {0x70, 4},    {0x0A, 0x177}, {0x1C, 3}, {0x31, 0x10},   {0x32, 0x0D},
    {0x33, 4},    {0x34, 4},    {0x36, 0x3F}, {0xAF, 0},
};
constexpr RegisterWrite kInit1311[] = {
    {0x07, 0x388}, {0x15, 0x7F32}, {0x0F, 0x11}, {0x20, 0x1D1}, {0x70, 4}, {0x73, 0x2F7},
    {0xC2, 0x40},  {0x1C, 2},      {0x31, 0x1F}, {0x32, 0x1A},  {0x33, 0x12}, {0xAF, 0},
    {0x2B, 3},     {0x10, 0x2A},
};
constexpr RegisterWrite kInit1313[] = {
    {0x07, 0x388}, {0x0F, 0x11}, {0x13, 0x2D32}, {0x31, 0x1F}, {0x32, 0x1A}, {0x33, 0x12},
    {0xAF, 0},     {0x2B, 3},    {0x10, 0x40},   {0x10, 0x40}, {0x20, 0x1D5}, {0x2B, 0},
    {0x48, 0},     {0x70, 4},    {0x73, 0x2F7},  {0xAB, 0},    {0xBF, 0x14}, {0x15, 0x7F32},
    {0x20, 0x1D1}, {0x1C, 2},    {0xC2, 0x840},  {0x74, 0x10},
};
constexpr RegisterWrite kInit1324[] = {
    {0x07, 0x388}, {0x1B, 2}, {0x1C, 2}, {0x31, 0x1F}, {0x32, 0x1A},
    {0x33, 0x12},  {0xAF, 0}, {0x72, 0x10}, {0x0F, 0},
};

struct ChipProgramme {
    int version;
    const RegisterWrite* writes;
    int count;
};

template <size_t N>
constexpr ChipProgramme Programme(int version, const RegisterWrite (&writes)[N]) {
    return {version, writes, static_cast<int>(N)};
}

constexpr ChipProgramme kType44Programmes[] = {
    Programme(0x1300, kInit1300), Programme(0x1310, kInit1310), Programme(0x1311, kInit1311),
    Programme(0x1313, kInit1313), Programme(0x1324, kInit1324),
};

// Sensor registers of the 8-bit-address models.
constexpr int kRegStartRow = 1, kRegStartColumn = 2, kRegRows = 3, kRegColumns = 4;
constexpr int kRegHBlank = 5, kRegVBlank = 6;
constexpr int kRegReadMode1 = 0x1E, kRegReadMode2 = 0x20;
constexpr int kRegRowMode = 0x22, kRegColumnMode = 0x23;
constexpr int kRegExposure = 9, kRegGain = 0x35;
constexpr int kColourRegisters[] = {0x2B, 0x2C, 0x2D, 0x2E};
constexpr int kDefaultGain = 14;
constexpr int kExposureMax = 16383;
constexpr int kTriggerBit = 0x100;

bool IsColourRegister(int reg) {
    return std::find(std::begin(kColourRegisters), std::end(kColourRegisters), reg) !=
           std::end(kColourRegisters);
}

// Types 50 and 51: the row and column address modes of a window mode, and its factor.
struct AddressMode {
    int keep, set, factor;
};
AddressMode AddressModeOf(int mode, bool type51) {
    switch (mode) {
    case 1: return {0xFFC9, 0x01, 2};
    case 2: return {0xFFCB, 0x03, 4};
    case 17: return {0xFFD9, 0x11, 2};
    case 18: return type51 ? AddressMode{0xFFFB, 0x33, 4} : AddressMode{0xFFDB, 0x13, 4};
    default: return {0xFFC8, 0x00, 1};
    }
}

}  // namespace

// ---- registers 9, 0x35 and the colour gains (types 45, 50, 51) ------------------------------------

int CNoxCmos45FamilySdk::SetExposure(int value) {
    return WriteRegister(kRegExposure, std::clamp(value, 1, kExposureMax));
}

int CNoxCmos45FamilySdk::GetExposure() {
    int value = 0;
    ReadRegister(kRegExposure, &value);
    return value;
}

int CNoxCmos45FamilySdk::SetGain(int value) { return WriteRegister(kRegGain, value & 0x7F); }

int CNoxCmos45FamilySdk::GetGain() {
    int value = 0;
    ReadRegister(kRegGain, &value);
    return value & 0x7F;
}

int CNoxCmos45FamilySdk::SetColorGain(int colourRegister, int value) {
    if (!IsColourRegister(colourRegister)) return 0;
    return WriteRegister(colourRegister, value & 0xFF);
}

int CNoxCmos45FamilySdk::ReadColorGain(int colourRegister, int* value) {
    if (value) *value = 0;
    if (!IsColourRegister(colourRegister)) return 0;
    int read = 0;
    if (!ReadRegister(colourRegister, &read)) return 0;
    if (value) *value = read & 0x7F;
    return 1;
}

void CNoxCmos45FamilySdk::WriteDefaultGains() {
    for (int reg : kColourRegisters) WriteRegister(reg, kDefaultGain);
    WriteRegister(kRegGain, kDefaultGain);
}

// ---- type 44 -----------------------------------------------------------------------------------

namespace {
constexpr int kRegChipVersion = 0x00, kRegReset44 = 0x0C, kRegReadMode44 = 0x0D;
constexpr int kRegShutter44 = 0x0B, kRegAutoControl = 0xAF, kRegBlackControl = 0x72;
constexpr int kGainOffset44 = 16;
constexpr int kMirrorHBit44 = 0x20, kMirrorVBit44 = 0x10;
}  // namespace

CModel44Sdk::CModel44Sdk() : CNoxCmosSdk(752, 480, 1, 0) { InitModel(44); }
CModel44Sdk::~CModel44Sdk() = default;

int CModel44Sdk::InitSensor() {
    WriteRegister(kRegReset44, 1);
    Wait(100);
    int version = 0;
    ReadRegister(kRegChipVersion, &version);
    for (const ChipProgramme& p : kType44Programmes) {
        if (p.version != version) continue;
        for (int i = 0; i < p.count; ++i) WriteRegister(p.writes[i].address, p.writes[i].value);
    }
    return 1;
}

void CModel44Sdk::ResetAfterSelect() {
    SetMirrorV(0);
    SetMirrorH(0);
    SetTriggerMode(0, 0);
}

// The sensor counts the window from the opposite corner.
int CModel44Sdk::SetCaptureWindow(int x, int y, int width, int height, int mode) {
    if (!WindowFits(x, y, width, height, 4, 3) || !ModeAllowed(mode)) return USB2_BAD_WINDOW;
    const int f = mode == 1 ? 2 : mode == 2 ? 4 : 1;
    m_nSkipMode = mode;
    UpdateRegister(kRegReadMode44, 0xFFF0, f == 2 ? 5 : f == 4 ? 0x0A : 0);
    WriteRegister(kRegBlackControl, f == 1 ? 16 : 0);
    const int wx = m_nSensorWidth - x - width, wy = m_nSensorHeight - y - height;
    const int d = width / f, l = height / f;
    WriteRegister(kRegHBlank, d < 570 ? (663 - d) & 0xFFFC : 64);
    WriteRegister(kRegVBlank, 45);
    const int alloc = AllocFrameBuffers(d, 0, d, l, 0, l, kRingCount);
    if (alloc != USB2_OK) return alloc;
    m_nWindowX = wx, m_nWindowY = wy, m_nWindowWidth = width, m_nWindowHeight = height;
    const int startRow = f == 1 ? wy + 4 : ((wy + 2 * f - 1) & -(2 * f)) + 4;
    const int startColumn = f == 1 ? wx + 1 : ((wx + 2 * f - 1) & -(2 * f)) | 1;
    const int rows = RoundWord(height, f), columns = RoundWord(width, f);
    m_nSensorWindow[0] = startColumn, m_nSensorWindow[1] = startRow;
    m_nSensorWindow[2] = rows, m_nSensorWindow[3] = columns;
    WriteRegister(kRegStartRow, startColumn);
    WriteRegister(kRegStartColumn, startRow);
    WriteRegister(kRegRows, rows);
    WriteRegister(kRegColumns, columns);
    return ProgramFrameTransfer(m_nTransferBytes);
}

int CModel44Sdk::SetExposure(int value) {
    return WriteRegister(kRegShutter44, std::clamp(value, 1, 32767));
}

int CModel44Sdk::GetExposure() {
    int value = 0;
    ReadRegister(kRegShutter44, &value);
    return value & 0x7FFF;
}

int CModel44Sdk::SetGain(int value) { return WriteRegister(kRegGain, (value & 0xFF) + kGainOffset44); }

int CModel44Sdk::GetGain() {
    int value = 0;
    ReadRegister(kRegGain, &value);
    return value >= kGainOffset44 ? value - kGainOffset44 : value;
}

// Bit 5 set when not mirrored, bit 4 set when not flipped.
int CModel44Sdk::ApplyMirrors(int mirrorH, int mirrorV) {
    return UpdateRegister(kRegReadMode44, ~(kMirrorHBit44 | kMirrorVBit44) & 0xFFFF,
                          (mirrorH ? 0 : kMirrorHBit44) | (mirrorV ? 0 : kMirrorVBit44));
}

int CModel44Sdk::SetMirrorH(int on) {
    const int written = ApplyMirrors(on, m_bMirrorV);
    if (written) m_bMirrorH = on ? 1 : 0;
    return written;
}

int CModel44Sdk::SetMirrorV(int on) {
    const int written = ApplyMirrors(m_bMirrorH, on);
    if (written) m_bMirrorV = on ? 1 : 0;
    return written;
}

int CModel44Sdk::WriteRegisterChecked(int address, int value) {
    for (int attempt = 0; attempt < kReadBackAttempts; ++attempt) {
        WriteRegister(address, value);
        int back = 0;
        if (ReadRegister(address, &back) && back == (value & 0xFFFF)) return 1;
        Wait(kReadBackWaitMs);
    }
    return 0;
}

int CModel44Sdk::SetTriggerMode(int on, int) {
    if (!WriteFpgaRegister(NOX_FPGA_TRIGGER, on != 0)) return 0;
    int mode2 = 0, control = 0, r47 = 0;
    ReadRegister(kRegReadMode2, &mode2);
    ReadRegister(kRegAutoControl, &control);
    ReadRegister(0x47, &r47);
    if (!WriteRegisterChecked(0x07, on ? 0x398 : 0x388)) return 0;
    WriteRegisterChecked(kRegReadMode2, on ? mode2 | 0x204 : mode2 & 0xFDFB);
    WriteRegisterChecked(kRegAutoControl, control);
    WriteRegisterChecked(0x47, on ? r47 | 1 : r47 & 0xFFFE);
    m_nTriggerMode = on != 0;
    return 1;
}

int CModel44Sdk::SetClock(int selection) {
    return CNoxCmosSdk::SetClock(selection == 2 ? 3 : selection);
}

int CModel44Sdk::GetClock(unsigned char* selection) {
    const int ok = CNoxCmosSdk::GetClock(selection);
    if (selection && *selection == 3) *selection = 2;
    return ok;
}

int CModel44Sdk::SetAutoGain(int on) { return UpdateRegister(kRegAutoControl, ~2 & 0xFFFF, on ? 2 : 0); }

// ---- type 45 -----------------------------------------------------------------------------------

CModel45Sdk::CModel45Sdk() : CNoxCmos45FamilySdk(1280, 1024, 1, 0) { InitModel(45); }
CModel45Sdk::~CModel45Sdk() = default;

int CModel45Sdk::InitSensor() {
    WriteRegister(0x0D, 1);
    Wait(20);
    WriteRegister(0x0D, 0);
    WriteDefaultGains();
    WriteRegister(0x29, 1);
    WriteRegister(0x3F, 0);
    WriteRegister(0x40, 6);
    WriteRegister(0x4A, 0x60);
    WriteRegister(0x4E, 0x0C);
    return 1;
}

void CModel45Sdk::ResetAfterSelect() {
    SetMirrorV(0);
    SetTriggerMode(0, 0);
}

// A window whose buffers cannot be had (a picture of no samples) is refused with their code
// before any register changes.
int CModel45Sdk::SetCaptureWindow(int x, int y, int width, int height, int mode) {
    if (!WindowFits(x, y, width, height, 4, 3) || !ModeAllowed(mode)) return USB2_BAD_WINDOW;
    int mode1 = 0, mode2 = 0, f = 1;
    ReadRegister(kRegReadMode1, &mode1);
    ReadRegister(kRegReadMode2, &mode2);
    switch (mode) {
    case 1: f = 2, mode2 |= 0x18, mode1 &= 0xFFC3; break;
    case 2: f = 4, mode2 &= 0xFFE7, mode1 = (mode1 & 0xFFCF) | 0x0C; break;
    case 3: f = 8, mode2 &= 0xFFE7, mode1 = (mode1 & 0xFFF3) | 0x30; break;
    default: mode2 &= 0xFFE7, mode1 &= 0xFFC3; break;
    }
    const int alloc = AllocFrameBuffers(width / f, 0, width / f, height / f, 0, height / f, kRingCount);
    if (alloc != USB2_OK) return alloc;
    m_nSkipMode = mode;
    m_nWindowX = x, m_nWindowY = y, m_nWindowWidth = width, m_nWindowHeight = height;
    const int startRow = RoundWord(y, f) + 12, startColumn = RoundWord(x, f) + 20;
    const int rows = RoundWord(height, f) - 1, columns = RoundWord(width, f) - 1;
    m_nSensorWindow[0] = startRow, m_nSensorWindow[1] = startColumn;
    m_nSensorWindow[2] = rows, m_nSensorWindow[3] = columns;
    WriteRegister(kRegStartRow, startRow);
    WriteRegister(kRegStartColumn, startColumn);
    WriteRegister(kRegRows, rows);
    WriteRegister(kRegColumns, columns);
    WriteRegister(kRegHBlank, 19);
    WriteRegister(kRegVBlank, 25);
    WriteRegister(kRegReadMode1, mode1);
    WriteRegister(kRegReadMode2, mode2);
    return ProgramFrameTransfer(m_nTransferBytes);
}

int CModel45Sdk::SetTriggerMode(int on, int) {
    if (!WriteFpgaRegister(NOX_FPGA_TRIGGER, on != 0)) return 0;
    if (!UpdateRegister(kRegReadMode1, on == 1 ? 0xFFFF : 0xFEFF, on == 1 ? kTriggerBit : 0))
        return 0;
    m_nTriggerMode = on != 0;
    return 1;
}

// ---- types 46 and 47 (STANDIN) --------------------------------------------------------------------

CModel46Sdk::CModel46Sdk() { InitModel(46); }
CModel46Sdk::~CModel46Sdk() = default;
int CModel46Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel47Sdk::CModel47Sdk() { InitModel(47); }
CModel47Sdk::~CModel47Sdk() = default;
int CModel47Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }



// ---- types 50 and 51 ---------------------------------------------------------------------------

namespace {

// Registers 1..4, then the row and column address modes, for the window of types 50 and 51.
struct Window5x {
    int startRow, startColumn, rows, columns;
};

}  // namespace

CModel50Sdk::CModel50Sdk() : CNoxCmos45FamilySdk(2048, 1536, 1, 0) { InitModel(50); }
CModel50Sdk::~CModel50Sdk() = default;

int CModel50Sdk::InitSensor() {
    WriteDefaultGains();
    return 1;
}

void CModel50Sdk::ResetAfterSelect() {
    SetMirrorV(0);
    SetTriggerMode(0, 1);
}

int CModel50Sdk::SetCaptureWindow(int x, int y, int width, int height, int mode) {
    if (!WindowFits(x, y, width, height, 4, 3) || !ModeAllowed(mode)) return USB2_BAD_WINDOW;
    const AddressMode am = AddressModeOf(mode, false);
    const int f = am.factor;
    const int alloc = AllocFrameBuffers(width / f, 0, width / f, height / f, 0, height / f, kRingCount);
    if (alloc != USB2_OK) return alloc;
    m_nSkipMode = mode;
    m_nWindowX = x, m_nWindowY = y, m_nWindowWidth = width, m_nWindowHeight = height;
    const int align = -(2 * f);
    const int rowOffset = f == 1 ? 21 : f == 2 ? 23 : 31;
    const Window5x w{(y + rowOffset) & align, (x + 31 + 2 * f) & align,
                     RoundWord(height, f) - 1, RoundWord(width, f) - 1};
    m_nSensorWindow[0] = w.startRow, m_nSensorWindow[1] = w.startColumn;
    m_nSensorWindow[2] = w.rows, m_nSensorWindow[3] = w.columns;
    WriteRegister(kRegStartRow, w.startRow);
    WriteRegister(kRegStartColumn, w.startColumn);
    WriteRegister(kRegRows, w.rows);
    WriteRegister(kRegColumns, w.columns);
    WriteRegister(kRegHBlank, 21);
    WriteRegister(kRegVBlank, 90);
    UpdateRegister(kRegRowMode, am.keep, am.set);
    UpdateRegister(kRegColumnMode, am.keep, am.set);
    return ProgramFrameTransfer(m_nTransferBytes);
}

// The FPGA's trigger write is not looked at.
int CModel50Sdk::SetTriggerMode(int on, int option) {
    WriteFpgaRegister(NOX_FPGA_TRIGGER, on != 0);
    const int set = !on ? 0 : option == 1 ? 0x700 : kTriggerBit;
    if (!UpdateRegister(kRegReadMode1, on ? 0xFFFF : 0xF8FF, set)) return 0;
    m_nTriggerMode = on != 0;
    m_nTriggerOption = option;
    return 1;
}

CModel51Sdk::CModel51Sdk() : CNoxCmos45FamilySdk(2592, 1944, 0x85, 0x84) { InitModel(51); }
CModel51Sdk::~CModel51Sdk() = default;

int CModel51Sdk::SetBitMode16(int on) {
    const int switched = CNoxCmosSdk::SetBitMode16(on);
    Wait(2);
    SendStartCommand();
    return switched;
}

void CModel51Sdk::ResetAfterSelect() {
    SetMirrorV(0);
    SetTriggerMode(0, 0);
    Wait(2);
    SendStartCommand();
}

int CModel51Sdk::SetCaptureWindow(int x, int y, int width, int height, int mode) {
    if (!WindowFits(x, y, width, height, 4, 3) || !ModeAllowed(mode)) return USB2_BAD_WINDOW;
    const AddressMode am = AddressModeOf(mode, true);
    const int f = am.factor;
    const int alloc = AllocFrameBuffers(width / f, 0, width / f, height / f, 0, height / f, kRingCount);
    if (alloc != USB2_OK) return alloc;
    m_nSkipMode = mode;
    m_nWindowX = x, m_nWindowY = y, m_nWindowWidth = width, m_nWindowHeight = height;
    const int align = -(2 * f);
    const Window5x w{f == 1 ? y + 54 : (y + 53 + 2 * f) & align,
                     f == 1 ? x + 16 : (x + 15 + 2 * f) & align, RoundWord(height, f) - 1,
                     RoundWord(width, f) - 1};
    m_nSensorWindow[0] = w.startRow, m_nSensorWindow[1] = w.startColumn;
    m_nSensorWindow[2] = w.rows, m_nSensorWindow[3] = w.columns;
    WriteRegister(kRegStartRow, w.startRow);
    WriteRegister(kRegStartColumn, w.startColumn);
    WriteRegister(kRegRows, w.rows);
    WriteRegister(kRegColumns, w.columns);
    UpdateRegister(kRegRowMode, am.keep, am.set);
    UpdateRegister(kRegColumnMode, am.keep, am.set);
    SetMirrorV(m_bMirrorV);
    SetMirrorH(m_bMirrorH);
    return ProgramFrameTransfer(m_nTransferBytes);
}

// Bit 14 (horizontal) or 15 (vertical) of register 0x20; the sensor takes 300 ms to follow a
// change.
int CModel51Sdk::SetReadoutBit(int bit, int on) {
    int value = 0;
    ReadRegister(kRegReadMode2, &value);
    const int changed = on ? value | bit : value & ~bit & 0xFFFF;
    WriteRegister(kRegReadMode2, changed);
    if (changed != value) Wait(kMirrorWaitMs);
    return 0;
}

int CModel51Sdk::SetMirrorH(int on) {
    SetReadoutBit(0x4000, on);
    m_bMirrorH = ReadMirrorH();
    return 0;
}

// An even window height also moves the start row by the flag (bit 0 of register 1).
int CModel51Sdk::SetMirrorV(int on) {
    if (m_nWindowHeight % 2 == 0) UpdateRegister(kRegStartRow, 0xFFFE, on ? 1 : 0);
    SetReadoutBit(0x8000, on);
    m_bMirrorV = ReadMirrorV();
    return 0;
}

int CModel51Sdk::ReadMirrorH() {
    int value = 0;
    ReadRegister(kRegReadMode2, &value);
    return (value >> 14) & 1;
}

int CModel51Sdk::ReadMirrorV() {
    int value = 0;
    ReadRegister(kRegReadMode2, &value);
    return (value >> 15) & 1;
}

int CModel51Sdk::SetTriggerMode(int on, int option) {
    if (!WriteFpgaRegister(NOX_FPGA_TRIGGER, on != 0)) return 0;
    int value = 0;
    if (!ReadRegister(kRegReadMode1, &value)) return 0;
    int changed = value & 0xFCEF;
    if (on) changed = option == 1 ? value | 0x310 : changed + 0x300;
    if (!WriteRegister(kRegReadMode1, changed)) return 0;
    m_nTriggerOption = option;
    m_nTriggerMode = on != 0;
    return 1;
}
