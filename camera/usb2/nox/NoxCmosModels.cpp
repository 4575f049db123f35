/*
 * Sensor drivers for camera types 44, 45, 46, 47, 50 and 51, each overriding the Nox base's hooks
 * for first-use programming, capture window, exposure, gain, mirrors, trigger and clock. Every
 * window setter checks the window and mode first, then allocates frame buffers for the subsampled
 * picture, and writes sensor registers only after the allocation succeeds. The usual order after
 * that is: record the window, write start, size, blanking and read-mode registers, then program
 * the transfer size. Types 45, 50 and 51 share the register 9 and 0x35 exposure and gain of
 * CNoxCmos45FamilySdk. Type 47 keeps exposure, gain and a copy of the window in FPGA registers.
 * Type 46 builds its own register packets and keeps a shadow of the values it writes, because its
 * reads return no value.
 */
#include "camera/usb2/nox/NoxCmosModels.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "Clock.h"

namespace {

// The rounding of window words at factor f: (value + 2f - 1) & -2f.
int RoundWord(int value, int f) { return (value + 2 * f - 1) & -(2 * f); }

// One address and value pair of a chip programme; InitSensor writes the pairs in array order.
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

// Ties a chip version to its write table; count is the number of entries, filled in by Programme.
struct ChipProgramme {
    int version;
    const RegisterWrite* writes;
    int count;
};

// Takes the count from the array's extent N, so a table can grow without touching a count;
// kInit1324 gives count 9.
template <size_t N>
constexpr ChipProgramme Programme(int version, const RegisterWrite (&writes)[N]) {
    return {version, writes, static_cast<int>(N)};
}

// InitSensor compares each version with the value read from register 0. A version not listed here
// gets no writes at all.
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
// The only addresses that SetColorGain and ReadColorGain accept; any other register is refused
// with 0 and nothing is sent.
constexpr int kColourRegisters[] = {0x2B, 0x2C, 0x2D, 0x2E};
// Written to all four colour registers and to 0x35 by WriteDefaultGains.
constexpr int kDefaultGain = 14;
// Upper bound of the register-9 exposure clamp, the largest 14-bit value.
constexpr int kExposureMax = 16383;
constexpr int kTriggerBit = 0x100;  // register 0x1E: external trigger

// Linear search over the four colour addresses.
bool IsColourRegister(int reg) {
    return std::find(std::begin(kColourRegisters), std::end(kColourRegisters), reg) !=
           std::end(kColourRegisters);
}

// Types 45 and 47: the read options 1 (0x1E) and 2 (0x20) of a window mode; its factor.
int ApplyReadModes(int mode, int& mode1, int& mode2) {
    // The mode1 mask 0xFFC3 clears bits 2..5 and the mode2 mask 0xFFE7 clears bits 3 and 4. For
    // example, mode 2 with mode1 = 0x41 gives (0x41 & 0xFFCF) | 0x0C = 0x4D and factor 4.
    switch (mode) {
    case 1: mode2 |= 0x18, mode1 &= 0xFFC3; return 2;
    case 2: mode2 &= 0xFFE7, mode1 = (mode1 & 0xFFCF) | 0x0C; return 4;
    case 3: mode2 &= 0xFFE7, mode1 = (mode1 & 0xFFF3) | 0x30; return 8;
    // Mode 0 and any unlisted mode clear both bit groups and give factor 1.
    default: mode2 &= 0xFFE7, mode1 &= 0xFFC3; return 1;
    }
}

// Types 50 and 51: the row and column address modes of a window mode, and its factor.
struct AddressMode {
    // keep is the AND mask and set is the OR value passed to UpdateRegister for 0x22 and 0x23;
    // factor divides the width and height.
    int keep, set, factor;
};
// Modes 17 and 18 have the factors of modes 1 and 2 and also set bit 4 (0x10). Mode 18 on type 51
// additionally sets bit 5, with mask 0xFFFB.
AddressMode AddressModeOf(int mode, bool type51) {
    switch (mode) {
    case 1: return {0xFFC9, 0x01, 2};
    case 2: return {0xFFCB, 0x03, 4};
    case 17: return {0xFFD9, 0x11, 2};
    case 18: return type51 ? AddressMode{0xFFFB, 0x33, 4} : AddressMode{0xFFDB, 0x13, 4};
    // The default mask 0xFFC8 clears bits 0..2, 4 and 5, which gives unsubsampled readout.
    default: return {0xFFC8, 0x00, 1};
    }
}

}  // namespace

// ---- registers 9, 0x35 and the colour gains (types 45, 50, 51) ------------------------------------

int CNoxCmos45FamilySdk::SetExposure(int value) {
    // Zero or negative values become 1, and anything above 16383 becomes 16383.
    return WriteRegister(kRegExposure, std::clamp(value, 1, kExposureMax));
}

int CNoxCmos45FamilySdk::GetExposure() {
    int value = 0;
    ReadRegister(kRegExposure, &value);
    return value;
}

// Only the low 7 bits are written, so 130 (0x82) writes 2.
int CNoxCmos45FamilySdk::SetGain(int value) { return WriteRegister(kRegGain, value & 0x7F); }

int CNoxCmos45FamilySdk::GetGain() {
    int value = 0;
    ReadRegister(kRegGain, &value);
    return value & 0x7F;
}

// The value is limited to its low byte before the write.
int CNoxCmos45FamilySdk::SetColorGain(int colourRegister, int value) {
    if (!IsColourRegister(colourRegister)) return 0;
    return WriteRegister(colourRegister, value & 0xFF);
}

// The output is zeroed first so the caller sees 0 on every failure path; 1 is returned only after
// a successful read.
int CNoxCmos45FamilySdk::ReadColorGain(int colourRegister, int* value) {
    if (value) *value = 0;
    if (!IsColourRegister(colourRegister)) return 0;
    int read = 0;
    if (!ReadRegister(colourRegister, &read)) return 0;
    if (value) *value = read & 0x7F;
    return 1;
}

// The four colour gains are written first, then the global gain; write failures are not reported.
void CNoxCmos45FamilySdk::WriteDefaultGains() {
    for (int reg : kColourRegisters) WriteRegister(reg, kDefaultGain);
    WriteRegister(kRegGain, kDefaultGain);
}

// Type 50: start row (y + 21, 23, 31) and column (x + 33, 35, 39) rounded by the factor, then the
// blanking; type 51: y + 54 and x + 16 at full resolution, no blanking.
int CNoxCmos45FamilySdk::WriteAddressModeWindow(int x, int y, int width, int height, int mode,
                                                bool type51) {
    // A bad window or mode returns USB2_BAD_WINDOW before any allocation or register write.
    if (!WindowFits(x, y, width, height, 4, 3) || !ModeAllowed(mode)) return USB2_BAD_WINDOW;
    const AddressMode am = AddressModeOf(mode, type51);
    const int f = am.factor;
    // Buffers are sized for the subsampled picture; 2048 x 1536 at factor 2 needs 1024 x 768.
    const int alloc = AllocFrameBuffers(width / f, 0, width / f, height / f, 0, height / f, kRingCount);
    if (alloc != USB2_OK) return alloc;
    StoreWindow(x, y, width, height, mode);
    // -(2f) is a mask that rounds down to a multiple of 2f; at f = 2 it is -4.
    const int align = -(2 * f);
    int startRow, startColumn;
    if (type51) {
        // Type 51 at f = 2 and y = 10 gives (10 + 53 + 4) & -4 = 64. At f = 1 the offset 54 is
        // added without rounding.
        startRow = f == 1 ? y + 54 : (y + 53 + 2 * f) & align;
        startColumn = f == 1 ? x + 16 : (x + 15 + 2 * f) & align;
    } else {
        // Type 50 at y = 10 and f = 2 gives (10 + 23) & -4 = 32.
        startRow = (y + (f == 1 ? 21 : f == 2 ? 23 : 31)) & align;
        // At x = 100 and f = 2 this gives (100 + 35) & -4 = 132.
        startColumn = (x + 31 + 2 * f) & align;
    }
    // The size registers hold the size rounded up to a multiple of 2f, minus one; height 1536 at f
    // = 2 gives 1535.
    const int rows = RoundWord(height, f) - 1, columns = RoundWord(width, f) - 1;
    WriteSensorWindow(startRow, startColumn, rows, columns);
    if (!type51) {
        WriteRegister(kRegHBlank, 21);
        WriteRegister(kRegVBlank, 90);
    }
    // The same keep and set values go to both address-mode registers, so rows and columns are
    // subsampled by the same factor.
    UpdateRegister(kRegRowMode, am.keep, am.set);
    UpdateRegister(kRegColumnMode, am.keep, am.set);
    return USB2_OK;
}

// ---- type 44 -----------------------------------------------------------------------------------

namespace {
constexpr int kRegChipVersion = 0x00, kRegReset44 = 0x0C, kRegReadMode44 = 0x0D;
constexpr int kRegShutter44 = 0x0B, kRegAutoControl = 0xAF, kRegBlackControl = 0x72;
constexpr int kGainOffset44 = 16;
constexpr int kMirrorHBit44 = 0x20, kMirrorVBit44 = 0x10;
}  // namespace

// Sensor size 752 x 480; InitModel(44) follows the base construction.
CModel44Sdk::CModel44Sdk() : CNoxCmosSdk(752, 480, 1, 0) { InitModel(44); }
CModel44Sdk::~CModel44Sdk() = default;

// The reset write and the 100 ms wait come before the version read. A failed read leaves version
// 0, which matches no programme. The result is 1 in every case.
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

// Vertical is cleared first; SetMirrorH then passes the already-cleared vertical flag, so both
// mirror bits end up set (not mirrored).
void CModel44Sdk::ResetAfterSelect() {
    SetMirrorV(0);
    SetMirrorH(0);
    SetTriggerMode(0, 0);
}

// The sensor counts the window from the opposite corner.
int CModel44Sdk::SetCaptureWindow(int x, int y, int width, int height, int mode) {
    if (!WindowFits(x, y, width, height, 4, 3) || !ModeAllowed(mode)) return USB2_BAD_WINDOW;
    // Mode 1 gives factor 2, mode 2 gives factor 4, and every other allowed mode gives factor 1.
    const int f = mode == 1 ? 2 : mode == 2 ? 4 : 1;
    const int d = width / f, l = height / f;
    // The buffers first: a refused allocation leaves the camera's skip mode and blanking as
    // they were, in step with the buffers it keeps.
    const int alloc = AllocFrameBuffers(d, 0, d, l, 0, l, kRingCount);
    if (alloc != USB2_OK) return alloc;
    m_nSkipMode = mode;
    // The low nibble of 0x0D becomes 5, 0x0A or 0 for factors 2, 4 and 1. Mask 0xFFF0 keeps the
    // mirror bits 4 and 5.
    UpdateRegister(kRegReadMode44, 0xFFF0, f == 2 ? 5 : f == 4 ? 0x0A : 0);
    WriteRegister(kRegBlackControl, f == 1 ? 16 : 0);
    // The origin is taken from the far corner; x = 0 with width 640 on the 752-wide sensor gives
    // wx = 112.
    const int wx = m_nSensorWidth - x - width, wy = m_nSensorHeight - y - height;
    // For widths below 570 the blanking is (663 - d) rounded down to a multiple of 4; d = 376
    // gives 287 & 0xFFFC = 284.
    WriteRegister(kRegHBlank, d < 570 ? (663 - d) & 0xFFFC : 64);
    WriteRegister(kRegVBlank, 45);
    // The stored window origin is the flipped one, not the caller's x and y.
    m_nWindowX = wx, m_nWindowY = wy, m_nWindowWidth = width, m_nWindowHeight = height;
    // At f = 2 and wy = 5: ((5 + 3) & -4) + 4 = 12.
    const int startRow = f == 1 ? wy + 4 : ((wy + 2 * f - 1) & -(2 * f)) + 4;
    // At f = 2 and wx = 112: ((112 + 3) & -4) | 1 = 113. The column start always has bit 0 set
    // once rounded.
    const int startColumn = f == 1 ? wx + 1 : ((wx + 2 * f - 1) & -(2 * f)) | 1;
    // These are the rounded sizes without the minus one used by types 45, 50 and 51.
    const int rows = RoundWord(height, f), columns = RoundWord(width, f);
    // m_nSensorWindow holds the four values in the order registers 1..4 receive them below.
    m_nSensorWindow[0] = startColumn, m_nSensorWindow[1] = startRow;
    m_nSensorWindow[2] = rows, m_nSensorWindow[3] = columns;
    WriteRegister(kRegStartRow, startColumn);
    WriteRegister(kRegStartColumn, startRow);
    WriteRegister(kRegRows, rows);
    WriteRegister(kRegColumns, columns);
    // The transfer size is programmed last, and its result becomes the window's result.
    return ProgramFrameTransfer(m_nTransferBytes);
}

int CModel44Sdk::SetExposure(int value) {
    // A 15-bit range: values from 1 to 32767.
    return WriteRegister(kRegShutter44, std::clamp(value, 1, 32767));
}

int CModel44Sdk::GetExposure() {
    int value = 0;
    ReadRegister(kRegShutter44, &value);
    return value & 0x7FFF;
}

// The low byte plus 16 is written, so SetGain(10) writes 26 and GetGain subtracts the 16 again.
int CModel44Sdk::SetGain(int value) { return WriteRegister(kRegGain, (value & 0xFF) + kGainOffset44); }

int CModel44Sdk::GetGain() {
    int value = 0;
    ReadRegister(kRegGain, &value);
    // A raw value below the offset is returned unchanged.
    return value >= kGainOffset44 ? value - kGainOffset44 : value;
}

// Bit 5 set when not mirrored, bit 4 set when not flipped.
int CModel44Sdk::ApplyMirrors(int mirrorH, int mirrorV) {
    // Mask 0xFFCF keeps every other bit; mirrorH = 1 and mirrorV = 0 sets only 0x10.
    return UpdateRegister(kRegReadMode44, ~(kMirrorHBit44 | kMirrorVBit44) & 0xFFFF,
                          (mirrorH ? 0 : kMirrorHBit44) | (mirrorV ? 0 : kMirrorVBit44));
}

int CModel44Sdk::SetMirrorH(int on) {
    // The other axis is passed from its stored flag so it stays as it is; the flag changes only
    // when the write succeeded.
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
    // A match is checked against the low 16 bits of value; a failed read counts as a mismatch and
    // costs a 10 ms wait.
    for (int attempt = 0; attempt < kReadBackAttempts; ++attempt) {
        WriteRegister(address, value);
        int back = 0;
        if (ReadRegister(address, &back) && back == (value & 0xFFFF)) return 1;
        Wait(kReadBackWaitMs);
    }
    return 0;
}

int CModel44Sdk::SetTriggerMode(int on, int) {
    // If the FPGA write fails, no sensor register is touched.
    if (!WriteFpgaRegister(NOX_FPGA_TRIGGER, on != 0)) return 0;
    // Registers 0x20, 0xAF and 0x47 are read before 0x07 is written, then written back (0x20 and
    // 0x47 modified) with read-back checks.
    int mode2 = 0, control = 0, r47 = 0;
    ReadRegister(kRegReadMode2, &mode2);
    ReadRegister(kRegAutoControl, &control);
    ReadRegister(0x47, &r47);
    // Only this write can make the call return 0 after the FPGA step.
    if (!WriteRegisterChecked(0x07, on ? 0x398 : 0x388)) return 0;
    // On sets bits 2 and 9 (0x204); off clears them with 0xFDFB.
    WriteRegisterChecked(kRegReadMode2, on ? mode2 | 0x204 : mode2 & 0xFDFB);
    WriteRegisterChecked(kRegAutoControl, control);
    WriteRegisterChecked(0x47, on ? r47 | 1 : r47 & 0xFFFE);
    // The trigger flag is updated only after the sensor writes have run.
    m_nTriggerMode = on != 0;
    return 1;
}

int CModel44Sdk::SetClock(int selection) {
    // Selection 2 is sent as 3; GetClock maps 3 back to 2.
    return CNoxCmosSdk::SetClock(selection == 2 ? 3 : selection);
}

int CModel44Sdk::GetClock(unsigned char* selection) {
    const int ok = CNoxCmosSdk::GetClock(selection);
    if (selection && *selection == 3) *selection = 2;
    return ok;
}

// Only bit 1 of 0xAF changes; every other bit is kept.
int CModel44Sdk::SetAutoGain(int on) { return UpdateRegister(kRegAutoControl, ~2 & 0xFFFF, on ? 2 : 0); }

// ---- type 45 -----------------------------------------------------------------------------------

CModel45Sdk::CModel45Sdk() : CNoxCmos45FamilySdk(1280, 1024, 1, 0) { InitModel(45); }
CModel45Sdk::~CModel45Sdk() = default;

// Pulses 0x0D high then low with 20 ms between, sets the default gains, then writes five fixed
// registers.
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
    // The read modes are read before allocation only to find the factor; nothing is written until
    // the buffers exist.
    int mode1 = 0, mode2 = 0;
    ReadRegister(kRegReadMode1, &mode1);
    ReadRegister(kRegReadMode2, &mode2);
    const int f = ApplyReadModes(mode, mode1, mode2);
    const int alloc = AllocFrameBuffers(width / f, 0, width / f, height / f, 0, height / f, kRingCount);
    if (alloc != USB2_OK) return alloc;
    StoreWindow(x, y, width, height, mode);
    // At y = 100, x = 50 and f = 2: start row ((100 + 3) & -4) + 12 = 112, start column (53 & -4)
    // + 20 = 72.
    const int startRow = RoundWord(y, f) + 12, startColumn = RoundWord(x, f) + 20;
    const int rows = RoundWord(height, f) - 1, columns = RoundWord(width, f) - 1;
    WriteSensorWindow(startRow, startColumn, rows, columns);
    WriteRegister(kRegHBlank, 19);
    WriteRegister(kRegVBlank, 25);
    // The read modes are written last, after the window and blanking registers.
    WriteRegister(kRegReadMode1, mode1);
    WriteRegister(kRegReadMode2, mode2);
    return ProgramFrameTransfer(m_nTransferBytes);
}

// The option is ignored; the base's register-0x1E trigger handling does the work.
int CModel45Sdk::SetTriggerMode(int on, int) { return SetTriggerReadMode1(on); }

// ---- type 46 -----------------------------------------------------------------------------------

namespace {
constexpr int kBus46 = 3, kWriteFlag46 = 0x80;
constexpr int kReg46ReadMode = 7, kReg46Subsample = 10, kReg46Exposure = 14, kReg46Gain = 17;
constexpr int kReg46StartRow = 18, kReg46Rows = 19, kReg46StartColumn = 20, kReg46Columns = 21;
constexpr int kTrigger46 = 37;
}  // namespace

// The gain and exposure members start after the first selection.
CModel46Sdk::CModel46Sdk() : CNoxCmosSdk(1280, 1024, 1, 0) {
    // m_nExposure = 64 is the value the first SetCaptureWindow writes to register 14; m_nGain is
    // only a cache here.
    InitModel(46);
    m_nGain = 0;
    m_nExposure = 64;
}
CModel46Sdk::~CModel46Sdk() = default;

// No initialise command and no programme: FPGA registers 29..31 are read, then the full window.
int CModel46Sdk::SelectDevice(int deviceNumber, int) {
    // A failed open returns its own code; a device that opens but fails DeviceOpens returns
    // USB2_OPEN_FAILED.
    const int opened = OpenDevice(deviceNumber);
    if (opened != USB2_OK) return opened;
    if (!DeviceOpens()) return USB2_OPEN_FAILED;
    // The three FPGA values are read and discarded.
    for (int reg : {29, 30, 31}) {
        int value = 0;
        ReadFpgaRegister(reg, &value);
    }
    // The full window in mode 0; its result does not affect the USB2_OK returned.
    SetCaptureWindow(0, 0, m_nSensorWidth, m_nSensorHeight, 0);
    ResetAfterSelect();
    return USB2_OK;
}

void CModel46Sdk::ResetAfterSelect() {
    SetMirrorV(0);
    SetTriggerMode(0, 0);
}

int CModel46Sdk::WriteRegister(int address, int value) {
    // Value-initialised so any unused packet bytes are 0.
    DriverPacket packet{};
    packet.bytes[0] = USB2_CMD_WRITE_REGISTER;
    packet.bytes[1] = kBus46;
    // The address is limited to 7 bits plus the write flag; address 18 goes out as 0x92.
    packet.bytes[2] = static_cast<unsigned char>((address & 0x7F) | kWriteFlag46);
    // High byte first: 0x0EC1 is sent as 0x0E, then 0xC1.
    packet.bytes[3] = static_cast<unsigned char>(value >> 8);
    packet.bytes[4] = static_cast<unsigned char>(value);
    if (!SendCommand(packet)) return 0;
    // The shadow is updated only after a successful send and only for addresses 0..1023.
    if (address >= 0 && address < kShadowEntries) m_Shadow[address] = value;
    // Every successful write waits 5 ms; a failed send returns 0 without waiting.
    Wait(kWriteWaitMs);
    return 1;
}

int CModel46Sdk::ReadRegister(int address, int* value) {
    // Sends the address without the write flag; the output stays 0 and the result is 0.
    if (value) *value = 0;
    DriverPacket packet{};
    packet.bytes[0] = USB2_CMD_WRITE_REGISTER;
    packet.bytes[1] = kBus46;
    packet.bytes[2] = static_cast<unsigned char>(address & 0x7F);
    SendCommand(packet);
    return 0;
}

int CModel46Sdk::ShadowValue(int address) const {
    // Addresses outside the shadow read as 0.
    return address >= 0 && address < kShadowEntries ? m_Shadow[address] : 0;
}

// A window counted from the sensor's bottom; a change of window waits 800 ms for the sensor.
int CModel46Sdk::SetCaptureWindow(int x, int y, int width, int height, int mode) {
    // Only mode 0 (full) and mode 1 (factor 2) are accepted.
    if (!WindowFits(x, y, width, height, 4, 3) || mode < 0 || mode > 1) return USB2_BAD_WINDOW;
    const int f = mode == 1 ? 2 : 1;
    const int alloc = AllocFrameBuffers(width / f, 0, width / f, height / f, 0, height / f, kRingCount46);
    if (alloc != USB2_OK) return alloc;
    const int window[5] = {x, y, width, height, mode};
    // All five values are compared with the last window. m_LastWindow starts at -1, so the first
    // call always counts as a change and waits.
    if (!std::equal(std::begin(window), std::end(window), std::begin(m_LastWindow))) m_bWindowChanged = 1;
    std::copy(std::begin(window), std::end(window), std::begin(m_LastWindow));
    // Mode 1 sets bit 0 of register 10 (0x201); other modes write 0x200.
    WriteRegister(kReg46Subsample, mode == 1 ? 0x201 : 0x200);
    m_nSkipMode = mode;
    // Counted from the bottom: on the 1024-line sensor, y = 0 with height 480 gives 544.
    m_nWindowX = x, m_nWindowY = m_nSensorHeight - y - height;
    m_nWindowWidth = width, m_nWindowHeight = height;
    // The transfer size is written directly and recorded as the programmed one;
    // ProgramFrameTransfer is not used here.
    WriteTransferSize(m_nTransferBytes);
    m_nProgrammedTransfer = m_nTransferBytes;
    // Both starts are offset by 6, so the example above starts at row 550.
    const int startRow = m_nWindowY + 6, startColumn = x + 6;
    // Here the order is start row, rows, start column, columns, which differs from type 44's
    // layout.
    m_nSensorWindow[0] = startRow, m_nSensorWindow[1] = height;
    m_nSensorWindow[2] = startColumn, m_nSensorWindow[3] = width;
    WriteRegister(kReg46StartRow, startRow);
    WriteRegister(kReg46Rows, height);
    WriteRegister(kReg46StartColumn, startColumn);
    WriteRegister(kReg46Columns, width);
    // The cached exposure is rewritten on each window change.
    WriteRegister(kReg46Exposure, m_nExposure);
    // The 800 ms wait comes after every register write, then the flag is cleared.
    if (m_bWindowChanged) {
        Wait(kWindowChangeWaitMs);
        m_bWindowChanged = 0;
    }
    return USB2_OK;
}

int CModel46Sdk::SetExposure(int value) {
    // No clamp here; the cache follows only a successful write.
    if (!WriteRegister(kReg46Exposure, value)) return 0;
    m_nExposure = value;
    return 1;
}

int CModel46Sdk::SetGain(int value) {
    // Limited to 0..255 before the write and the cache.
    const int gain = std::clamp(value, 0, 255);
    if (!WriteRegister(kReg46Gain, gain)) return 0;
    m_nGain = gain;
    return 1;
}

// Register 7 = 0x0A01, + 0x80 when not mirrored, + 0x40 when not flipped, + 0x400.
int CModel46Sdk::ApplyReadMode() {
    // With neither mirror on, 0x0A01 + 0x80 + 0x40 + 0x400 = 0x0EC1.
    return WriteRegister(kReg46ReadMode,
                         0x0A01 + (m_bMirrorH ? 0 : 0x80) + (m_bMirrorV ? 0 : 0x40) + 0x400);
}

int CModel46Sdk::SetMirrorH(int on) {
    // The flag changes before the write, whether or not the write succeeds.
    m_bMirrorH = on ? 1 : 0;
    return ApplyReadMode();
}

int CModel46Sdk::SetMirrorV(int on) {
    m_bMirrorV = on ? 1 : 0;
    return ApplyReadMode();
}

int CModel46Sdk::SetTriggerMode(int on, int) {
    // The option is ignored.
    return WriteFpgaRegister(NOX_FPGA_TRIGGER, on ? kTrigger46 : 0);
}

// The selection goes to the camera (2 as 3, which reads back as 2) and is kept when it went.
int CModel46Sdk::SetClock(int selection) {
    if (!WriteFpgaRegister(NOX_FPGA_CLOCK, selection == 2 ? 3 : selection)) return 0;
    // The caller's selection is kept (2, not the 3 sent).
    m_nClockSetting = selection;
    return 1;
}

int CModel46Sdk::GetClock(unsigned char* selection) {
    const int ok = CNoxCmosSdk::GetClock(selection);
    if (selection && *selection == 3) *selection = 2;
    // The cache follows the mapped value, and only when the read succeeded.
    if (ok && selection) m_nClockSetting = *selection;
    return ok;
}

// ---- type 47 -----------------------------------------------------------------------------------

namespace {
constexpr int kFpgaWindowLatch = 32, kFpgaStartRow = 135, kFpgaRows = 137;
constexpr int kFpgaStartColumn = 139, kFpgaColumns = 141;
constexpr int kFpgaExposure = 129, kFpgaExtra = 131, kFpgaGain = 133;
}  // namespace

// Sensor size 1280 x 1024 with base arguments 5 and 4.
CModel47Sdk::CModel47Sdk() : CNoxCmosSdk(1280, 1024, 5, 4) { InitModel(47); }
CModel47Sdk::~CModel47Sdk() = default;

int CModel47Sdk::InitSensor() {
    // FPGA 128 = 1 and 131, 132 = 0, then a 20 ms pulse on sensor register 0x0D.
    WriteFpgaRegister(128, 1);
    WriteFpgaRegister(131, 0);
    WriteFpgaRegister(132, 0);
    WriteRegister(0x0D, 1);
    Wait(20);
    WriteRegister(0x0D, 0);
    return 1;
}

void CModel47Sdk::ResetAfterSelect() {
    SetMirrorV(0);
    SetTriggerMode(0, 0);
}

int CModel47Sdk::WriteFpgaWord(int lowRegister, int value) {
    // Low byte first; if it fails the high byte is not written. 1025 goes out as 1, then 4.
    if (!WriteFpgaRegister(lowRegister, value & 0xFF)) return 0;
    return WriteFpgaRegister(lowRegister + 1, (value >> 8) & 0xFF);
}

// Frames of one line more than the window; the words are not rounded.
int CModel47Sdk::SetCaptureWindow(int x, int y, int width, int height, int mode) {
    if (!WindowFits(x, y, width, height, 4, 3) || !ModeAllowed(mode)) return USB2_BAD_WINDOW;
    int mode1 = 0, mode2 = 0;
    ReadRegister(kRegReadMode1, &mode1);
    ReadRegister(kRegReadMode2, &mode2);
    const int f = ApplyReadModes(mode, mode1, mode2);
    // One line more than the window; height 1024 at f = 1 allocates 1025 lines.
    const int lines = height / f + 1;
    const int alloc = AllocFrameBuffers(width / f, 0, width / f, lines, 0, lines, kRingCount);
    if (alloc != USB2_OK) return alloc;
    StoreWindow(x, y, width, height, mode);
    // No rounding or offsets here: start row y + 1, start column x.
    const int startRow = y + 1, startColumn = x;
    // Latch register 32 is cleared before the four words and set after them.
    WriteFpgaRegister(kFpgaWindowLatch, 0);
    WriteFpgaWord(kFpgaStartRow, startRow);
    WriteFpgaWord(kFpgaStartColumn, startColumn);
    WriteFpgaWord(kFpgaRows, height);
    WriteFpgaWord(kFpgaColumns, width);
    WriteFpgaRegister(kFpgaWindowLatch, 1);
    // The sensor receives the same unrounded sizes as the FPGA, not size minus one.
    WriteSensorWindow(startRow, startColumn, height, width);
    WriteRegister(kRegHBlank, 19);
    WriteRegister(kRegVBlank, 25);
    WriteRegister(kRegReadMode1, mode1);
    WriteRegister(kRegReadMode2, mode2);
    return ProgramFrameTransfer(m_nTransferBytes);
}

// The rows word comes back from the FPGA; an exposure beyond rows + 8 lines extends the frame.
// A rows word that cannot be read writes nothing (0).
int CModel47Sdk::SetExposure(int value) {
    // Limited to 1..8512.
    const int e = std::clamp(value, 1, kExposureMax47);
    int low = 0, high = 0;
    if (!ReadFpgaRegister(kFpgaRows, &low) || !ReadFpgaRegister(kFpgaRows + 1, &high)) return 0;
    // Rows word rebuilt from its two bytes.
    const int rows = low | high << 8;
    // With 1024 rows, e = 2000 gives an extra of 2000 - 1032 = 968; an e of 1032 or less gives 0.
    const int extra = e > rows + 8 ? e - (rows + 8) : 0;
    // The extra is written before the exposure; if it fails, the exposure is not written.
    if (!WriteFpgaWord(kFpgaExtra, extra)) return 0;
    return WriteFpgaWord(kFpgaExposure, e);
}

int CModel47Sdk::GetExposure() {
    int low = 0, high = 0;
    ReadFpgaRegister(kFpgaExposure, &low);
    ReadFpgaRegister(kFpgaExposure + 1, &high);
    // A failed byte read contributes 0.
    return low | high << 8;
}

// Gain lives in FPGA register 133, low 7 bits.
int CModel47Sdk::SetGain(int value) { return WriteFpgaRegister(kFpgaGain, value & 0x7F); }

int CModel47Sdk::GetGain() {
    int value = 0;
    ReadFpgaRegister(kFpgaGain, &value);
    return value & 0x0F;
}

int CModel47Sdk::SetTriggerMode(int on, int) { return SetTriggerReadMode1(on); }

int CModel47Sdk::CopyRawFrame(void* destination, const unsigned char* frame) {
    // A null pointer on either side returns USB2_NO_BUFFER.
    if (!destination || !frame) return USB2_NO_BUFFER;
    // 1280 wide, 1025 lines, 16-bit: 1280 x 1024 x 2 = 2621440 bytes.
    const size_t bytes = static_cast<size_t>(m_nPictureWidth) * (m_nPictureLines - 1) *
                         (m_bBitMode16 ? 2 : 1);
    // Checked before copying: fewer than two lines, or more bytes than one slot, returns
    // USB2_BAD_WIDTH.
    if (m_nPictureLines < 2 || bytes > static_cast<size_t>(m_nSlotSize)) return USB2_BAD_WIDTH;
    std::memcpy(destination, frame, bytes);
    return USB2_OK;
}

// ---- types 50 and 51 ---------------------------------------------------------------------------

CModel50Sdk::CModel50Sdk() : CNoxCmos45FamilySdk(2048, 1536, 1, 0) { InitModel(50); }
CModel50Sdk::~CModel50Sdk() = default;

int CModel50Sdk::InitSensor() {
    // Only the default gains; no reset or programme.
    WriteDefaultGains();
    return 1;
}

void CModel50Sdk::ResetAfterSelect() {
    SetMirrorV(0);
    // Option 1 is passed, so m_nTriggerOption is 1 after selection.
    SetTriggerMode(0, 1);
}

int CModel50Sdk::SetCaptureWindow(int x, int y, int width, int height, int mode) {
    const int written = WriteAddressModeWindow(x, y, width, height, mode, false);
    // The transfer is programmed only when the window was written.
    return written != USB2_OK ? written : ProgramFrameTransfer(m_nTransferBytes);
}

// The FPGA's trigger write is not looked at.
int CModel50Sdk::SetTriggerMode(int on, int option) {
    WriteFpgaRegister(NOX_FPGA_TRIGGER, on != 0);
    // Off gives 0; on with option 1 sets bits 8..10 (0x700); any other option sets only bit 8.
    const int set = !on ? 0 : option == 1 ? 0x700 : kTriggerBit;
    // Off clears bits 8..10 with 0xF8FF; on keeps every bit and ORs in the set value.
    if (!UpdateRegister(kRegReadMode1, on ? 0xFFFF : 0xF8FF, set)) return 0;
    m_nTriggerMode = on != 0;
    m_nTriggerOption = option;
    return 1;
}

// Sensor size 2592 x 1944 with base arguments 0x85 and 0x84.
CModel51Sdk::CModel51Sdk() : CNoxCmos45FamilySdk(2592, 1944, 0x85, 0x84) { InitModel(51); }
CModel51Sdk::~CModel51Sdk() = default;

int CModel51Sdk::SetBitMode16(int on) {
    // The start command is sent after a 2 ms wait even when the switch fails; the switch's result
    // is returned.
    const int switched = CNoxCmosSdk::SetBitMode16(on);
    Wait(2);
    SendStartCommand();
    return switched;
}

void CModel51Sdk::ResetAfterSelect() {
    SetMirrorV(0);
    SetTriggerMode(0, 0);
    // The same 2 ms wait and start command as SetBitMode16.
    Wait(2);
    SendStartCommand();
}

int CModel51Sdk::SetCaptureWindow(int x, int y, int width, int height, int mode) {
    const int written = WriteAddressModeWindow(x, y, width, height, mode, true);
    if (written != USB2_OK) return written;
    // The stored mirrors are reapplied after the window. Vertical goes first, so an even height's
    // start-row bit is set on the start row just written.
    SetMirrorV(m_bMirrorV);
    SetMirrorH(m_bMirrorH);
    return ProgramFrameTransfer(m_nTransferBytes);
}

// Bit 14 (horizontal) or 15 (vertical) of register 0x20; the sensor takes 300 ms to follow a
// change.
int CModel51Sdk::SetReadoutBit(int bit, int on) {
    int value = 0;
    ReadRegister(kRegReadMode2, &value);
    // With value 0 and bit 0x4000 on, changed is 0x4000 and the 300 ms wait runs; an unchanged
    // value skips the wait.
    const int changed = on ? value | bit : value & ~bit & 0xFFFF;
    WriteRegister(kRegReadMode2, changed);
    if (changed != value) Wait(kMirrorWaitMs);
    return 0;
}

int CModel51Sdk::SetMirrorH(int on) {
    SetReadoutBit(0x4000, on);
    // The flag comes from reading bit 14 back, not from on.
    m_bMirrorH = ReadMirrorH();
    return 0;
}

// An even window height also moves the start row by the flag (bit 0 of register 1).
int CModel51Sdk::SetMirrorV(int on) {
    // Only an even height sets bit 0 of register 1 from on; an odd height leaves register 1 as it
    // is.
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
    // 0xFCEF clears bits 4, 8 and 9.
    int changed = value & 0xFCEF;
    // Option 1 ORs 0x310 into the original value; any other option adds 0x300 to the cleared
    // value. Off keeps the cleared value.
    if (on) changed = option == 1 ? value | 0x310 : changed + 0x300;
    if (!WriteRegister(kRegReadMode1, changed)) return 0;
    // Option and flag are stored only after the sensor write succeeded.
    m_nTriggerOption = option;
    m_nTriggerMode = on != 0;
    return 1;
}
