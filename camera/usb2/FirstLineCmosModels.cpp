/*
 * Drives a family of USB2 CMOS camera models, each picked by a type number whose constant row
 * gives the sensor size, default window, sample layout, frame-buffer ring count, when to
 * initialise, and the guards on register reads and writes. CFirstLineCmosSdk holds the shared
 * path: SelectDevice opens the device, initialises the sensor on every selection or only on a
 * device's first use, sets the default capture window and then calls the model's ResetAfterSelect.
 * Register rights live in m_Access, a per-register table of default value and readable and
 * writable flags, filled by FillAccess, FillAccessFromSets or ProgramFill during initialisation
 * and checked by the guarded ReadRegister and WriteRegister. Each model class supplies its own
 * window, trigger, mirror, exposure and gain calls. A window change first lays out frame buffers
 * through Layout and stores the window, then writes the sensor registers and sets the Bayer start.
 */
#include "camera/usb2/FirstLineCmosModels.h"

#include <windows.h>

#include <algorithm>
#include <iterator>

#include "Clock.h"
#include "camera/usb2/FirstLineStartupPrograms.h"

namespace {

using Guard = RegisterGuard;
using Layout = Usb2SampleLayout;

// type, sensor, default window, 16-bit layout, ring, init on every selection, second pair,
// read guard, write guard, monitor output.
const FirstLineCmosModel kModels[] = {
    {67, 1280, 1024, 1280, 1024, Layout::TenBit, 10, false, true, Guard::None, Guard::Table, false},
    {68, 1600, 1200, 1600, 1200, Layout::Plain, 10, true, true, Guard::Table, Guard::Table, false},
    {69, 2048, 1536, 2048, 1536, Layout::TenBit, 10, true, true, Guard::Table, Guard::Table, false},
    {70, 2592, 1944, 2592, 1944, Layout::TwelveBit, 5, true, true, Guard::None, Guard::None, false},
    {71, 3488, 2616, 3488, 2616, Layout::TwelveBit, 4, true, true, Guard::None, Guard::None, false},
    {72, 3840, 2748, 3840, 2748, Layout::TwelveBit, 4, true, true, Guard::None, Guard::None, false},
    {73, 752, 480, 752, 480, Layout::TenBit, 10, true, false, Guard::None, Guard::None, false},
    {75, 2592, 1944, 2592, 1944, Layout::Plain, 5, true, true, Guard::None, Guard::None, false},
    {91, 1280, 1024, 1280, 1024, Layout::Plain, 10, false, true, Guard::Table, Guard::TableNotLow, true},
    {92, 1280, 1024, 1280, 1024, Layout::Plain, 10, false, true, Guard::Table, Guard::TableNotLow, true},
    {93, 2048, 1536, 1280, 1024, Layout::Plain, 10, false, true, Guard::Table, Guard::TableNotLow, true},
    {94, 2560, 1920, 2560, 1920, Layout::Plain, 5, false, true, Guard::None, Guard::None, true},
    {95, 3664, 2748, 3664, 2748, Layout::Plain, 5, false, true, Guard::None, Guard::None, true},
};

// Registers of the 8-bit-address sensors.
constexpr int kRegRowStart = 0x01, kRegColumnStart = 0x02, kRegRows = 0x03, kRegColumns = 0x04;
constexpr int kRegExposure = 0x09, kRegExposureHigh = 0x08, kRegReset = 0x0D;
constexpr int kRegRead1 = 0x1E, kRegRead2 = 0x20;  // 30 and 32: read modes
constexpr int kRegSkipRow = 0x22, kRegSkipColumn = 0x23;  // 34 and 35
constexpr int kRegGain = 0x35;
constexpr int kFirstColourRegister = 0x2B, kLastColourRegister = 0x2E;
constexpr int kTriggerBit = 0x100;
constexpr int kMirrorHBit = 0x4000, kMirrorVBit = 0x8000;
// Delays after each edge of the reset pulse, and after each set-up write of the types initialised
// through WriteSetupRegisters (67, 69, 91, 92, 93).
constexpr DWORD kResetWaitMs = 100, kSetupWaitMs = 30;

// Registers of the 16-bit-address sensors (71, 72, 95).
constexpr int kRegHold = 0x0104, kRegReadMode = 0x3040, kRegCoarseExposure = 0x0202;
constexpr int kRegGlobalGain = 0x305E;
// The only addresses IsColourRegister16 accepts, so the colour-gain calls of types 71, 72 and 95
// answer for these four and refuse any other address.
constexpr int kColourRegisters16[] = {0x3056, 0x3058, 0x305A, 0x305C};

// Sleeps through dv::CurrentClock, so every delay in this file follows whatever clock that object
// provides.
void Wait(DWORD ms) { dv::CurrentClock().Sleep(ms); }

// Inclusive range 0x2B..0x2E, four colour registers; 0x2A and 0x2F are refused.
bool IsColourRegister8(int reg) { return reg >= kFirstColourRegister && reg <= kLastColourRegister; }
bool IsColourRegister16(int reg) {
    return std::find(std::begin(kColourRegisters16), std::end(kColourRegisters16), reg) !=
           std::end(kColourRegisters16);
}

// Stores the value only when the caller passed a pointer, and always reports success with 1, so
// callers may pass nullptr just to test a register.
int Answer(int* out, int value) {
    if (out) *out = value;
    return 1;
}

// Example: SetOrClear(0x8000, 0x100, 1) gives 0x8100; with on = 0 it gives 0x8000 with bit 0x100
// cleared. Any nonzero on sets the mask.
int SetOrClear(int value, int mask, int on) { return on ? (value | mask) : (value & ~mask); }

// Table A: the register set of type 67 (and, with their own defaults, types 91 and 92).
const uint8_t kTableARanges[][2] = {
    {0x00, 0x07}, {0x09, 0x09}, {0x0B, 0x0D}, {0x1E, 0x1E}, {0x20, 0x20}, {0x29, 0x29},
    {0x2B, 0x2E}, {0x35, 0x35}, {0x3F, 0x40}, {0x4A, 0x4A}, {0x4E, 0x4E}, {0x5F, 0x64},
    {0xF1, 0xF1},
};

// The refusal counterpart of Answer: zeroes the output when present and returns 0.
int NoAnswer(int* out) {
    if (out) *out = 0;
    return 0;
}

// FPGA registers of the models with a monitor output: [38, register] read, two replies, the
// value low byte first; [37, register, low, high] written.
int ReadFpgaWord(const char* path, int reg, int* value) {
    // Cleared first so a failed open or exchange leaves 0 in the caller's variable.
    if (value) *value = 0;
    HANDLE device = nullptr;
    // Each call opens and closes its own driver handle on the given path; nothing is held between
    // calls.
    if (!OpenDriver(&device, path)) return 0;
    DriverPacket request{}, reply{};
    request.bytes[0] = USB2_CMD_READ_FPGA;
    request.bytes[1] = static_cast<unsigned char>(reg);
    const int result = ExchangePacket(device, request, reply);
    CloseDriver(&device);
    if (result != USB2_OK) return 0;
    // Example: reply bytes 0x34 then 0x12 give 0x1234.
    return Answer(value, reply.bytes[0] | reply.bytes[1] << 8);
}

int WriteFpgaWord(const char* path, int reg, int value) {
    HANDLE device = nullptr;
    if (!OpenDriver(&device, path)) return 0;
    DriverPacket packet{};
    packet.bytes[0] = USB2_CMD_WRITE_FPGA;
    packet.bytes[1] = static_cast<unsigned char>(reg);
    packet.bytes[2] = static_cast<unsigned char>(value);
    // Only the low 16 bits of value travel; higher bits are dropped by the byte casts.
    packet.bytes[3] = static_cast<unsigned char>(value >> 8);
    const int result = SendPacket(device, kUsb2PipeCommand, kDriverPacketBytes, packet.bytes);
    CloseDriver(&device);
    // Maps the driver's status to the 1/0 convention the rest of the class uses.
    return result == USB2_OK ? 1 : 0;
}

}  // namespace

// Linear search of kModels; returns nullptr for a type that has no row.
const FirstLineCmosModel* FindFirstLineCmosModel(int type) {
    for (const FirstLineCmosModel& row : kModels)
        if (row.type == type) return &row;
    return nullptr;
}

// ---- shared ----------------------------------------------------------------------------------

CFirstLineCmosSdk::CFirstLineCmosSdk(int type) : m_Model(*FindFirstLineCmosModel(type)) {
    // Both the current and the synchronised second-pair flags start from the model row. The
    // constructor dereferences the lookup result, so type must be one of the types in kModels.
    m_bSecondPair = m_bSyncSecondPair = m_Model.secondPair ? 1 : 0;
}

// Marks every device as not yet initialised, so the next selection of any device runs the sensor
// initialisation even for models that initialise only once.
void CFirstLineCmosSdk::ClearFirstUse() { std::fill(std::begin(m_FirstUse), std::end(m_FirstUse), 0); }

int CFirstLineCmosSdk::IsDeviceInitialised(int deviceNumber) const {
    // Negative numbers answer 0 rather than indexing the array.
    if (deviceNumber < 0 || deviceNumber > kMaxDeviceCount) return 0;
    return m_FirstUse[deviceNumber];
}

// The second argument is ignored. Returns the OpenDevice status unchanged when that fails,
// USB2_OPEN_FAILED when the driver path cannot be opened, else USB2_OK after initialisation,
// window and reset.
int CFirstLineCmosSdk::SelectDevice(int deviceNumber, int) {
    const int opened = OpenDevice(deviceNumber);
    if (opened != USB2_OK) return opened;
    // A device that does not open cannot be set up; its selection is a failure, not a window
    // on nothing.
    HANDLE probe = nullptr;
    // The probe handle is closed straight away; it only proves that m_szDevicePath opens.
    if (!OpenDriver(&probe, m_szDevicePath)) return USB2_OPEN_FAILED;
    CloseDriver(&probe);
    // Types 68 to 75 initialise on each selection; types 67 and 91 to 95 only when m_FirstUse for
    // that device is still 0, after which the flag is set so later selections skip straight to the
    // window.
    if (m_Model.initEverySelection || !m_FirstUse[deviceNumber]) {
        SendInitCommand();
        InitSensor();
        if (!m_Model.initEverySelection) m_FirstUse[deviceNumber] = 1;
    }
    // The window always starts at the origin with no subsampling; for type 93 that is 1280 x 1024
    // on its 2048 x 1536 sensor.
    SetCaptureWindow(0, 0, m_Model.defaultWidth, m_Model.defaultHeight, 0);
    // Runs after the window so each model's mirror and trigger reset sees the window just stored.
    ResetAfterSelect();
    return USB2_OK;
}

// Decides one access from the guard kind and m_Access: None allows anything, including 16-bit
// addresses; Table checks the readable or writable flag; TableNotLow additionally refuses
// addresses 0 to 4.
static bool RegisterAllowed(RegisterGuard guard, const RegisterAccess* table, int address, bool read) {
    if (guard == RegisterGuard::None) return true;
    if (address < 0 || address > 0xFF) return false;  // the table covers 8-bit addresses
    // With TableNotLow, addresses 0..4 (kRegColumns is 4) are refused whatever the table says, for
    // reads as well as writes when that guard is the read guard.
    if (guard == RegisterGuard::TableNotLow && address <= kRegColumns) return false;
    const RegisterAccess& entry = table[address];
    return (read ? entry.readable : entry.writable) != 0;
}

// Zeroes the output before the check so a refused read returns 0 with value 0, the same as a
// failed bus read.
int CFirstLineCmosSdk::ReadRegister(int address, int* value) {
    if (value) *value = 0;
    if (!RegisterAllowed(m_Model.readGuard, m_Access.data(), address, true)) return 0;
    return CQVMSdkLib::ReadRegister(address, value);
}

int CFirstLineCmosSdk::WriteRegister(int address, int value) {
    if (!RegisterAllowed(m_Model.writeGuard, m_Access.data(), address, false)) return 0;
    return CQVMSdkLib::WriteRegister(address, value);
}

// Bypasses the guard: used for read-modify-write steps where the current hardware value is needed
// even if the table would refuse the read. Failure reads as 0.
int CFirstLineCmosSdk::RawRead(int address) {
    int value = 0;
    return CQVMSdkLib::ReadRegister(address, &value) ? value : 0;
}

int CFirstLineCmosSdk::RawRead16(int address) {
    int value = 0;
    return CQVMSdkLib::ReadRegister16(address, &value) ? value : 0;
}

// Guarded read that cannot tell a refused or failed read from a register holding 0.
int CFirstLineCmosSdk::Read(int address) {
    int value = 0;
    return ReadRegister(address, &value) ? value : 0;
}

// Reads unguarded but writes through Write, so the new value is built from the sensor's current
// bits even when the read itself would be refused.
int CFirstLineCmosSdk::SetBits(int address, int mask, int on) {
    return Write(address, SetOrClear(RawRead(address), mask, on));
}

// Resets every entry, then lays the listed entries over it. With everyRegister each unlisted
// register stays readable and writable with default 0x0101; without it, unlisted registers are
// closed. Each entry's address must lie inside m_Access.
void CFirstLineCmosSdk::FillAccess(const AccessEntry* entries, int count, bool everyRegister) {
    const RegisterAccess fill = everyRegister ? RegisterAccess{0x0101, 1, 1} : RegisterAccess{0, 0, 0};
    m_Access.fill(fill);
    for (int i = 0; i < count; ++i)
        m_Access[entries[i].address] = {entries[i].defaultValue, entries[i].readable,
                                        entries[i].writable};
}

void CFirstLineCmosSdk::ProgramFill(int byte, std::span<const startup::AccessDefault> entries) {
    const auto b = static_cast<uint8_t>(byte);
    // Fills all entries from one byte: byte 1 gives default 0x0101 with readable and writable 1;
    // byte 0 closes every register. Entries whose address is past the table are skipped.
    m_Access.fill({static_cast<uint16_t>(b << 8 | b), b, b});
    for (const startup::AccessDefault& e : entries)
        if (e.address < m_Access.size()) m_Access[e.address] = {e.defaultValue, e.readable, e.writable};
}

// Opens each address of each inclusive range with default 0, then sets only the default values
// from the list; readable and writable flags come from the ranges alone.
void CFirstLineCmosSdk::FillAccessFromSets(const uint8_t (*ranges)[2], int rangeCount,
                                           const AccessEntry* defaults, int defaultCount) {
    m_Access.fill({0, 0, 0});
    for (int r = 0; r < rangeCount; ++r)
        for (int a = ranges[r][0]; a <= ranges[r][1]; ++a) m_Access[a] = {0, 1, 1};
    // Only defaultValue changes here, so a default for an address outside every range would leave
    // that register closed.
    for (int i = 0; i < defaultCount; ++i) m_Access[defaults[i].address].defaultValue = defaults[i].defaultValue;
}

// A window needs at least 4 columns and 3 rows and must end inside the sensor; for type 73 (752
// wide) x = 100 with width 700 ends at 800 and is refused.
bool CFirstLineCmosSdk::WindowInsideSensor(int x, int y, int width, int height) const {
    return x >= 0 && y >= 0 && width >= 4 && height >= 3 && x + width <= m_Model.sensorWidth &&
           y + height <= m_Model.sensorHeight;
}

void CFirstLineCmosSdk::StoreWindow(int x, int y, int width, int height, int skip) {
    m_nWindowX = x, m_nWindowY = y, m_nWindowWidth = width, m_nWindowHeight = height;
    m_nSkipMode = skip;
}

// Passes the model's ring count on, so the frame-buffer allocation depends on the type; a nonzero
// return is an error that each SetCaptureWindow returns before touching registers.
int CFirstLineCmosSdk::Layout(int lineLength, int offset, int width, int frameLines, int start,
                              int lines) {
    return AllocFrameBuffers(lineLength, offset, width, frameLines, start, lines, m_Model.ringCount);
}

// Any nonzero selection sends 1. After the command the device is selected again, which rewrites
// the default window and may rerun the sensor initialisation.
int CFirstLineCmosSdk::SetClock(int selection) {
    DriverPacket packet{};
    packet.bytes[0] = USB2_CMD_WRITE_CLOCK;
    packet.bytes[1] = selection ? 1 : 0;
    const int sent = SendCommand(packet);
    // The selection status is discarded; the result is that of the clock command.
    SelectDevice(m_nDeviceNumber);
    return sent;
}

int CFirstLineCmosSdk::ReadFpgaRegister(int reg, int* value) {
    // Only the types whose row sets the monitor output (91 to 95) use the two-byte FPGA exchange;
    // the rest use the base class.
    if (!m_Model.monitorOutput) return CQVMSdkLib::ReadFpgaRegister(reg, value);
    return ReadFpgaWord(m_szDevicePath, reg, value);
}

int CFirstLineCmosSdk::WriteFpgaRegister(int reg, int value) {
    if (!m_Model.monitorOutput) return CQVMSdkLib::WriteFpgaRegister(reg, value);
    return WriteFpgaWord(m_szDevicePath, reg, value);
}

int CFirstLineCmosSdk::GetClock(unsigned char* selection) {
    if (selection) *selection = 0;
    DriverPacket request{}, reply{};
    request.bytes[0] = USB2_CMD_READ_CLOCK;
    // On a failed exchange the selection stays 0 and the call returns 0.
    if (!ExchangeCommand(request, reply)) return 0;
    // Any clock byte but 0 is the alternative clock: 1, the value SetClock sends.
    if (selection) *selection = reply.bytes[0] != 0 ? 1 : 0;
    return 1;
}

// ---- 67, 68, 91, 92 ----------------------------------------------------------------------------

namespace {

// Changes of registers 30 and 32 for one skip mode: (value & and) | or.
struct SkipBits {
    // Each register becomes (current & and) | or; an and of 0xFFFF with or 0 leaves it unchanged.
    int r30And, r30Or, r32And, r32Or;
};

// The window family of types 67, 68, 91 and 92: skip bits, line length (p + add from the
// threshold on, else a fixed length), line offset and the extra window registers 5 and 6.
struct WindowFamilyRow {
    int type;
    // Indexed by the skip value 0..3.
    SkipBits skip[4];
    // Line length is p + add when p >= threshold, else shortLength: type 67 at p = 1280 gives
    // 1524, at p = 300 gives 553.
    int threshold, add, shortLength, offset;
    // Written as registers 5 and 6 after the window when not -1; only type 68 has them (53 and
    // 36).
    int register5, register6;  // -1: not written
};

// Example, skip 1: register 30 keeps only the bits of 0xFFC3, register 32 gains bits 0x18.
constexpr SkipBits kSkip67[4] = {
    {0xFFC3, 0, 0xFFE7, 0}, {0xFFC3, 0, 0xFFFF, 0x18}, {0xFFFF, 0x0C, 0xFFE7, 0},
    {0xFFF0, 0x30, 0xFFE7, 0}};
constexpr SkipBits kSkip68[4] = {
    {0xFFC3, 0, 0xFFE7, 0}, {0xFFC3, 0, 0xFFFF, 0x18}, {0xFFCF, 0x0C, 0xFFE7, 0},
    {0xFFF3, 0x30, 0xFFE7, 0}};
constexpr SkipBits kSkip91[4] = {
    {0xFFC3, 0, 0xFFE7, 0}, {0xFFC3, 0, 0xFFFF, 0x18}, {0xFFFF, 0x0C, 0xFFE7, 0},
    {0xFFFF, 0x30, 0xFFE7, 0}};

// Types 91 and 92 share one skip set and the line figures of type 67.
const WindowFamilyRow kWindowFamily[] = {
    {67, {kSkip67[0], kSkip67[1], kSkip67[2], kSkip67[3]}, 309, 244, 553, 241, -1, -1},
    {68, {kSkip68[0], kSkip68[1], kSkip68[2], kSkip68[3]}, 260, 358, 617, 321, 53, 36},
    {91, {kSkip91[0], kSkip91[1], kSkip91[2], kSkip91[3]}, 309, 244, 553, 241, -1, -1},
    {92, {kSkip91[0], kSkip91[1], kSkip91[2], kSkip91[3]}, 309, 244, 553, 241, -1, -1},
};

// Returns nullptr for types outside the family, which CModel67Sdk::SetCaptureWindow turns into
// USB2_BAD_WINDOW.
const WindowFamilyRow* FindWindowFamily(int type) {
    for (const WindowFamilyRow& row : kWindowFamily)
        if (row.type == type) return &row;
    return nullptr;
}

}  // namespace

namespace {
// Window defaults match the default window through the type 67 formulas: 0 + 12 = 12, 0 + 20 = 20,
// 1024 - 1 = 1023 and 1280 - 1 = 1279.
const CFirstLineCmosSdk::AccessEntry kTableA67Defaults[] = {
    {0x01, 12, 1, 1},     {0x02, 20, 1, 1},     {0x03, 1023, 1, 1},  {0x04, 1279, 1, 1},
    {0x05, 9, 1, 1},      {0x06, 25, 1, 1},     {0x07, 2, 1, 1},     {0x09, 1049, 1, 1},
    {0x1E, 0x8000, 1, 1}, {0x20, 0x1104, 1, 1}, {0x29, 1, 1, 1},     {0x2B, 14, 1, 1},
    {0x2C, 14, 1, 1},     {0x2D, 14, 1, 1},     {0x2E, 14, 1, 1},    {0x35, 14, 1, 1},
    {0x40, 6, 1, 1},      {0x4A, 96, 1, 1},     {0x4E, 12, 1, 1},    {0x5F, 2308, 1, 1},
    {0x62, 1176, 1, 1},   {0xF1, 1, 1, 1},
};
const CFirstLineCmosSdk::AccessEntry kTableA91Defaults[] = {
    {0x00, 0x8401, 1, 1}, {0x01, 12, 1, 1},     {0x02, 20, 1, 1},    {0x03, 1023, 1, 1},
    {0x04, 1279, 1, 1},   {0x05, 9, 1, 1},      {0x06, 25, 1, 1},    {0x07, 2, 1, 1},
    {0x09, 1049, 1, 1},   {0x1E, 0x8000, 1, 1}, {0x20, 0x1104, 1, 1}, {0x29, 1, 1, 1},
    {0x2B, 14, 1, 1},     {0x2C, 14, 1, 1},     {0x2D, 14, 1, 1},    {0x2E, 14, 1, 1},
    {0x35, 14, 1, 1},     {0x40, 6, 1, 1},      {0x4A, 96, 1, 1},    {0x4E, 12, 1, 1},
    {0x5F, 0x0904, 1, 1}, {0x62, 0x0498, 1, 1}, {0xF1, 1, 1, 1},
};
// Type 68: every register; these defaults.
const CFirstLineCmosSdk::AccessEntry kTable68Defaults[] = {
    {0x00, 0x8511, 1, 1}, {0x01, 12, 1, 1},     {0x02, 24, 1, 1},    {0x03, 1199, 1, 1},
    {0x04, 1599, 1, 1},   {0x05, 53, 1, 1},     {0x06, 25, 1, 1},    {0x07, 2, 1, 1},
    {0x09, 1225, 1, 1},   {0x1E, 0x8040, 1, 1}, {0x20, 0x1104, 1, 1}, {0x29, 1, 1, 1},
    {0x2B, 10, 1, 1},     {0x2C, 24, 1, 1},     {0x2D, 10, 1, 1},    {0x2E, 10, 1, 1},
    {0x35, 14, 1, 1},     {0x40, 6, 1, 1},      {0x4A, 96, 1, 1},    {0x4E, 12, 1, 1},
    {0x5F, 0x0904, 1, 1}, {0x62, 0x0498, 1, 1}, {0xF8, 1, 1, 1},
};
// Types 69 and 93: the 39 registers.
const CFirstLineCmosSdk::AccessEntry kTable69[] = {
    {0x00, 0x1601, 1, 1}, {0x01, 20, 1, 1},     {0x02, 32, 1, 1},     {0x03, 1535, 1, 1},
    {0x04, 2047, 1, 1},   {0x05, 142, 1, 1},    {0x06, 25, 1, 1},     {0x07, 2, 1, 1},
    {0x08, 0, 1, 1},      {0x09, 1561, 1, 1},   {0x0B, 0, 1, 1},      {0x0C, 0, 1, 1},
    {0x0D, 0, 1, 1},      {0x1E, 0x8000, 1, 1}, {0x20, 0, 1, 1},      {0x21, 0, 1, 1},
    {0x22, 0, 1, 1},      {0x23, 0, 1, 1},      {0x29, 1, 1, 1},      {0x2B, 14, 1, 1},
    {0x2C, 14, 1, 1},     {0x2D, 14, 1, 1},     {0x2E, 14, 1, 1},     {0x35, 14, 1, 1},
    {0x3F, 0, 1, 1},      {0x40, 6, 1, 1},      {0x49, 0, 1, 1},      {0x4A, 96, 1, 1},
    {0x4E, 12, 1, 1},     {0x4F, 40, 1, 1},     {0x5D, 0x2D13, 1, 1}, {0x5F, 0x231D, 1, 1},
    {0x60, 0, 1, 1},      {0x61, 0, 1, 1},      {0x62, 0x0498, 1, 1}, {0x63, 0, 1, 1},
    {0x64, 0, 1, 1},      {0xF8, 1, 1, 1},      {0xFF, 0x1611, 1, 1},
};
// Ties the table to its stated count so an added or dropped row fails the build.
static_assert(std::size(kTable69) == 39, "the 39 registers of types 69 and 93");
static_assert(std::size(kTableARanges) == 13, "table A");

// The set-up writes after the table fill of types 67, 69, 91-93: register, value (30 ms each).
struct RegisterValue {
    // One set-up write: the register and the value put into it.
    int address, value;
};
// Colour registers and gain are set to 14, the same default the colour-gain query falls back to.
const RegisterValue kSetup67[] = {{0x2B, 14}, {0x2C, 14}, {0x2D, 14}, {0x2E, 14}, {0x35, 14},
                                  {0x29, 1},  {0x3F, 0},  {0x40, 6},  {0x4A, 96}, {0x4E, 12}};
}  // namespace

// Delegates to the typed constructor, then clears the first-use flags before InitModel(67).
CModel67Sdk::CModel67Sdk() : CModel67Sdk(67) {
    ClearFirstUse();
    InitModel(67);
}
CModel67Sdk::CModel67Sdk(int type) : CFirstLineCmosSdk(type) {}
CModel67Sdk::~CModel67Sdk() = default;

// Type 67 fills from table A with its own defaults.
int CModel67Sdk::InitSensor() {
    return InitWithTableA(kTableA67Defaults, static_cast<int>(std::size(kTableA67Defaults)));
}

int CModel67Sdk::InitWithTableA(const AccessEntry* defaults, int defaultCount) {
    // The reset pulse goes through the guarded write: it reaches the sensor once the table
    // allows register 13 (every initialisation after the first of this object).
    Write(kRegReset, 1);
    Wait(kResetWaitMs);
    Write(kRegReset, 0);
    Wait(kResetWaitMs);
    // The fill comes after the reset pulse and before the set-up writes, so those writes are
    // checked against the new table.
    FillAccessFromSets(kTableARanges, static_cast<int>(std::size(kTableARanges)), defaults, defaultCount);
    WriteSetupRegisters();
    return 1;
}

// Writes the ten registers in table order, each followed by a 30 ms wait.
void CModel67Sdk::WriteSetupRegisters() {
    for (const RegisterValue& r : kSetup67) {
        Write(r.address, r.value);
        Wait(kSetupWaitMs);
    }
}

// Clears only the vertical mirror flag, with no register write, then turns the trigger off.
void CModel67Sdk::ResetAfterSelect() {
    m_bMirrorV = 0;
    SetTriggerMode(0, 0);
}

// Example, type 67 at 1280 x 1024 with skip 0: p = 1280 >= 309, so line length 1524, offset 241,
// 1044 frame lines; registers 1..4 get 12, 20, 1023, 1279.
int CModel67Sdk::SetCaptureWindow(int x, int y, int width, int height, int skip) {
    const WindowFamilyRow* row = FindWindowFamily(m_Model.type);
    if (!row || !WindowInsideSensor(x, y, width, height) || skip < 0 || skip > 3)
        return USB2_BAD_WINDOW;
    const SkipBits& bits = row->skip[skip];
    // The new read-mode values are computed from the sensor before Layout, but written only after
    // it succeeds.
    const int r30 = (RawRead(kRegRead1) & bits.r30And) | bits.r30Or;
    const int r32 = (RawRead(kRegRead2) & bits.r32And) | bits.r32Or;
    // Subsampling by 2^skip: skip 2 on width 1280 gives p = 320 samples per line.
    const int f = 1 << skip, p = width / f, q = height / f;
    const int lineLength = p >= row->threshold ? p + row->add : row->shortLength;
    // A Layout error returns at once, so the stored window and sensor registers stay as they were.
    if (const int result = Layout(lineLength, row->offset, p, q + 20, 0, q)) return result;
    StoreWindow(x, y, width, height, skip);
    const int window[4] = {y + 12, x + 20, height - 1, width - 1};
    // Registers 1..4 in order: row start, column start, rows - 1, columns - 1.
    for (int i = 0; i < 4; ++i) Write(kRegRowStart + i, window[i]);
    if (row->register5 >= 0) Write(5, row->register5);
    if (row->register6 >= 0) Write(6, row->register6);
    Write(kRegRead1, r30);
    Write(kRegRead2, r32);
    // Keeps the values sent for registers 1..4, which later code reads back (type 93 rounds its
    // column start from entry 1).
    std::copy(window, window + 4, m_nSensorWindow);
    m_nBayerStart = GetBayerPhase();
    return USB2_OK;
}

// The second argument is ignored; only bit 0x100 of register 30 changes, and the flag is set only
// when the write succeeds.
int CModel67Sdk::SetTriggerMode(int on, int) {
    const int value = SetOrClear(Read(kRegRead1), kTriggerBit, on);
    if (!Write(kRegRead1, value)) return 0;
    m_nTriggerMode = on ? 1 : 0;
    return 1;
}

// Stores the flag only; no register is written for this type.
int CModel67Sdk::SetMirrorV(int on) {
    m_bMirrorV = on ? 1 : 0;
    return 1;
}

// Only 14 bits reach the sensor: 20000 becomes 3616.
int CModel67Sdk::SetExposure(int value) { return Write(kRegExposure, value & 0x3FFF); }
int CModel67Sdk::GetExposure() { return Read(kRegExposure); }
int CModel67Sdk::SetGain(int value) { return Write(kRegGain, value & 0x7F); }
// The guarded read answers 0 when refused; the mask keeps bits 0..6.
int CModel67Sdk::GetGain() { return Read(kRegGain) & 0x7F; }

int CModel67Sdk::SetColorGain(int reg, int value) {
    if (!IsColourRegister8(reg)) return 0;
    return Write(reg, value & 0xFF);
}

// Refuses addresses outside 0x2B..0x2E before reading; the answer keeps 7 bits.
int CModel67Sdk::ReadColorGain(int reg, int* value) {
    if (value) *value = 0;
    int read = 0;
    if (!IsColourRegister8(reg) || !ReadRegister(reg, &read)) return 0;
    return Answer(value, read & 0x7F);
}

int CModel67Sdk::GetColorGainMin(int reg, int* value) {
    return IsColourRegister8(reg) ? Answer(value, 0) : NoAnswer(value);
}
int CModel67Sdk::GetColorGainMax(int reg, int* value) {
    return IsColourRegister8(reg) ? Answer(value, 63) : NoAnswer(value);
}
// Uses the table default of the register, or 14 when that default is 0.
int CModel67Sdk::GetDefaultColorGain(int reg, int* value) {
    if (!IsColourRegister8(reg)) return NoAnswer(value);
    const int fromTable = m_Access[reg].defaultValue;
    return Answer(value, fromTable ? fromTable : 14);
}

// Delegates for type 68 without clearing the first-use flags; type 68 initialises on every
// selection anyway.
CModel68Sdk::CModel68Sdk() : CModel68Sdk(68) { InitModel(68); }
CModel68Sdk::CModel68Sdk(int type) : CModel67Sdk(type) {}
CModel68Sdk::~CModel68Sdk() = default;

// Drops reset to 0 without a high pulse, fills the 68 defaults and then opens every register for
// reading and writing; no set-up writes follow.
int CModel68Sdk::WriteInitSequence() {
    Write(kRegReset, 0);
    Wait(kResetWaitMs);
    FillAccess(kTable68Defaults, static_cast<int>(std::size(kTable68Defaults)), false);
    for (RegisterAccess& entry : m_Access) entry.readable = entry.writable = 1;
    return 1;
}

void CModel68Sdk::ResetAfterSelect() {
    SetMirrorV(0);
    SetTriggerMode(0, 0);
}

// Off clears both 0x8080 bits. On with an even window height sets both; with an odd height sets
// only 0x8000. Example r32 = 0x1104: even gives 0x9184, odd 0x9104.
int CModel68Sdk::WriteMirrorV(int on) {
    const int r32 = Read(kRegRead2);
    int value = r32 & 0x7F7F;
    if (on) value = (m_nWindowHeight % 2 == 0) ? (r32 | 0x8080) : ((r32 & 0x7F7F) | 0x8000);
    return Write(kRegRead2, value);
}

// The flag is not kept: the Bayer start stays that of the window.
int CModel68Sdk::SetMirrorV(int on) {
    // The write result is returned whether or not the Bayer phase changes.
    const int written = WriteMirrorV(on);
    m_nBayerStart = GetBayerPhase();
    return written;
}

// ---- 69 ------------------------------------------------------------------------------------

CModel69Sdk::CModel69Sdk() : CModel68Sdk(69) { InitModel(69); }
// Type 69 shares the 68 window-family base but replaces initialisation, window and trigger below.
CModel69Sdk::~CModel69Sdk() = default;

namespace {
// Types 69 and 93: the start-up after the table fill, by chip version.
void ChipVersionWrites(CFirstLineCmosSdk& sdk, int chipVersion) {
    // Only chip versions 0x1611 and 0x1621 get writes; any other value read from register 0 leaves
    // the registers as they are. The writes go through the guarded WriteRegister.
    if (chipVersion == 0x1611) {
        sdk.WriteRegister(0x20, 0x0000), sdk.WriteRegister(0x4F, 0x0028);
        sdk.WriteRegister(0xFF, 0x1611);
    } else if (chipVersion == 0x1621) {
        sdk.WriteRegister(0x20, 0x2000), sdk.WriteRegister(0x4F, 0x0014);
        sdk.WriteRegister(0xFF, 0x1621);
    }
}
}  // namespace

// Reset low, wait, fill from the 39-entry table, read the chip version through the new table,
// apply its writes, then the shared set-up writes.
int CModel68Sdk::InitWithTable69(bool everyRegister) {
    Write(kRegReset, 0);
    Wait(kResetWaitMs);
    FillAccess(kTable69, static_cast<int>(std::size(kTable69)), everyRegister);
    // Register 0 is readable in the 69 table, so this guarded read sees the chip; a refused or
    // failed read gives 0 and no version writes.
    const int chip = Read(0x00);
    ChipVersionWrites(*this, chip);
    WriteSetupRegisters();
    return 1;
}

// Type 69 keeps unlisted registers closed.
int CModel69Sdk::WriteInitSequence() { return InitWithTable69(false); }

// Type 69 resets only the trigger; mirror flags are left alone.
void CModel69Sdk::ResetAfterSelect() { SetTriggerMode(0, 0); }

// Example at 2048 x 1536 with skip 0: p = 2048 > 235, so line length 2048 + 413 = 2461; registers
// 1..4 get 20, 32, 1535, 2047, which match the table defaults.
int CModel69Sdk::SetCaptureWindow(int x, int y, int width, int height, int skip) {
    if (!WindowInsideSensor(x, y, width, height) || skip < 0 || skip > 3) return USB2_BAD_WINDOW;
    // Skip 1 clears bits of 0x0036 and sets bit 0; skip 3 clears 0x0030 and sets 7, on both
    // registers 34 and 35.
    static const int kAnd[4] = {0xFFC8, 0xFFC9, 0xFFCB, 0xFFCF};
    static const int kOr[4] = {0, 1, 3, 7};
    const int r34 = (RawRead(kRegSkipRow) & kAnd[skip]) | kOr[skip];
    const int r35 = (RawRead(kRegSkipColumn) & kAnd[skip]) | kOr[skip];
    const int f = 1 << skip, p = width / f, q = height / f;
    // Narrow lines use a fixed 649; an odd p adds one, so p = 1023 gives 1437.
    const int lineLength = p <= 235 ? 649 : p + 413 + (p & 1);
    if (const int result = Layout(lineLength, 388, p, q + 20, 0, q)) return result;
    StoreWindow(x, y, width, height, skip);
    // The start offsets grow with the step: skip 2 (f = 4) puts the row start at y + 26 and the
    // column start at x + 38.
    const int window[4] = {y + 2 * f + 18, x + 2 * f + 30, height - 1, width - 1};
    for (int i = 0; i < 4; ++i) Write(kRegRowStart + i, window[i]);
    Write(5, 42);
    Write(6, 48);
    Write(kRegSkipRow, r34);
    Write(kRegSkipColumn, r35);
    std::copy(window, window + 4, m_nSensorWindow);
    // The Bayer start comes straight from the mirror flag, not from GetBayerPhase.
    m_nBayerStart = m_bMirrorV ? 1 : 0;
    return USB2_OK;
}

int CModel69Sdk::SetTriggerMode(int on, int kind) {
    const int r30 = Read(kRegRead1);
    // Kind 1 sets 0x700, any other kind 0x100; off clears bits 0x0700. The kind is stored even
    // when the write fails.
    const int value = on ? (r30 | (kind == 1 ? 0x700 : 0x100)) : (r30 & 0xF8FF);
    m_nTriggerKind = kind;
    if (!Write(kRegRead1, value)) return 0;
    m_nTriggerMode = on ? 1 : 0;
    return 1;
}

// ---- 70, 94 --------------------------------------------------------------------------------

namespace {
// Same set as type 69 except register 7 is readable only, register 9 defaults to 1943 and the chip
// entry differs.
const CFirstLineCmosSdk::AccessEntry kTable70[] = {
    {0x00, 0x1601, 1, 1}, {0x01, 20, 1, 1},     {0x02, 32, 1, 1},     {0x03, 1535, 1, 1},
    {0x04, 2047, 1, 1},   {0x05, 142, 1, 1},    {0x06, 25, 1, 1},     {0x07, 2, 1, 0},
    {0x08, 0, 1, 1},      {0x09, 1943, 1, 1},   {0x0B, 0, 1, 1},      {0x0C, 0, 1, 1},
    {0x0D, 0, 1, 1},      {0x1E, 0x8000, 1, 1}, {0x20, 0, 1, 1},      {0x21, 0, 1, 1},
    {0x22, 0, 1, 1},      {0x23, 0, 1, 1},      {0x29, 1, 1, 1},      {0x2B, 14, 1, 1},
    {0x2C, 14, 1, 1},     {0x2D, 14, 1, 1},     {0x2E, 14, 1, 1},     {0x35, 14, 1, 1},
    {0x3F, 0, 1, 1},      {0x40, 6, 1, 1},      {0x49, 0, 1, 1},      {0x4A, 96, 1, 1},
    {0x4E, 12, 1, 1},     {0x4F, 40, 1, 1},     {0x5D, 0x2D13, 1, 1}, {0x5F, 0x231D, 1, 1},
    {0x60, 0, 1, 1},      {0x61, 0, 1, 1},      {0x62, 0x0498, 1, 1}, {0x63, 0, 1, 1},
    {0x64, 0, 1, 1},      {0xF8, 1, 1, 1},      {0xFF, 0x1801, 1, 1},
};
// Written (and made writable) when the chip is version 0x1801 at revision 7; 10 ms each.
const RegisterValue kRevision7Writes[] = {
    {0x27, 0x000B}, {0x3E, 0x0040}, {0x3F, 0x0004}, {0x40, 0x0007}, {0x42, 0x0005},
    {0x43, 0x0001}, {0x44, 0x0203}, {0x4C, 0x0010}, {0x4E, 0x2020}, {0x4F, 0x0014},
    {0x51, 0x0007}, {0x53, 0x0007}, {0x59, 0x0007}, {0x5A, 0x0004}, {0x5C, 0x0750},
    {0x7F, 0xFF00},
};
// Wait after each revision and gain write of type 70.
constexpr DWORD kSetup70WaitMs = 10;
// The low three bits of registers 34 and 35 for skip 0..3; the other bits are kept.
constexpr int kSkipLowBits[4] = {0, 1, 3, 7};
}  // namespace

// Delegates for type 70 without clearing the first-use flags; this type initialises on every
// selection.
CModel70Sdk::CModel70Sdk() : CModel70Sdk(70) { InitModel(70); }
CModel70Sdk::CModel70Sdk(int type) : CFirstLineCmosSdk(type) {}
CModel70Sdk::~CModel70Sdk() = default;

// Resets, fills the table with unlisted registers closed, records chip version and revision,
// applies the revision writes when they match, then sets four colour gains and the global gain to
// 14.
int CModel70Sdk::WriteInitSequence() {
    Write(kRegReset, 0);
    Wait(kResetWaitMs);
    FillAccess(kTable70, static_cast<int>(std::size(kTable70)), false);
    // Raw reads, so the version and revision are read whatever the table allows; the revision is
    // bits 5..10 of register 0xFD.
    m_nChipVersion = RawRead(0x00);
    m_nRevision = (RawRead(0xFD) >> 5) & 0x3F;
    if (m_nChipVersion == 0x1801 && m_nRevision == 7) {
        for (const RegisterValue& r : kRevision7Writes) {
            // Opens the register before writing, since most of these addresses are not in kTable70
            // and the guarded write would refuse them.
            m_Access[r.address].writable = 1;
            Write(r.address, r.value);
            Wait(kSetup70WaitMs);
        }
    }
    for (int reg : {0x2B, 0x2C, 0x2D, 0x2E, kRegGain}) {
        Write(reg, 14);
        Wait(kSetup70WaitMs);
    }
    return 1;
}

void CModel70Sdk::ResetAfterSelect() {
    SetMirrorV(0);
    SetTriggerMode(0, 0);
}

// Example, type 70 at 2592 x 1944, skip 0, g = 884: line length 3492, offset 884, 1954 frame
// lines; skip 3 adds 46 to the line length.
int CModel70Sdk::SetCaptureWindow(int x, int y, int width, int height, int skip) {
    if (!WindowInsideSensor(x, y, width, height) || skip < 0 || skip > 3) return USB2_BAD_WINDOW;
    const int r34 = (RawRead(kRegSkipRow) & ~7) | kSkipLowBits[skip];
    const int r35 = (RawRead(kRegSkipColumn) & ~7) | kSkipLowBits[skip];
    const int f = 1 << skip, p = width / f, q = height / f;
    // The chip and revision come from the last initialisation, so this must run after
    // WriteInitSequence.
    const int g = (m_nChipVersion == 0x1800 || m_nRevision == 7) ? 608 : 884;
    const int lineLength = g + p + 16 + (skip == 3 ? 46 : 0);
    // The extra frame lines depend on the row's type: 10 for 70, 4 for 94.
    const int extraLines = m_Model.type == 70 ? 10 : 4;
    if (const int result = Layout(lineLength, g, p, q + extraLines, 0, q)) return result;
    StoreWindow(x, y, width, height, skip);
    // Fixed sensor offsets of 54 rows and 16 columns.
    const int window[4] = {y + 54, x + 16, height - 1, width - 1};
    for (int i = 0; i < 4; ++i) Write(kRegRowStart + i, window[i]);
    Write(kRegSkipRow, r34);
    Write(kRegSkipColumn, r35);
    std::copy(window, window + 4, m_nSensorWindow);
    m_nBayerStart = GetBayerPhase();
    return USB2_OK;
}

// Sets or clears both bits 0x300 of register 30 together; the kind is ignored.
int CModel70Sdk::SetTriggerMode(int on, int) {
    if (!SetBits(kRegRead1, 0x300, on)) return 0;
    m_nTriggerMode = on ? 1 : 0;
    return 1;
}

// The flags follow what the sensor holds afterwards.
int CModel70Sdk::SetMirrorBit(int bit, int on) {
    // The write result is returned even if the read-back below fails.
    const int written = SetBits(kRegRead2, bit, on);
    int r32 = 0;
    // Both flags are taken from the register, so a change made elsewhere also shows up here.
    if (CQVMSdkLib::ReadRegister(kRegRead2, &r32)) {
        m_bMirrorH = (r32 & kMirrorHBit) ? 1 : 0;
        m_bMirrorV = (r32 & kMirrorVBit) ? 1 : 0;
    }
    m_nBayerStart = GetBayerPhase();
    return written;
}

int CModel70Sdk::SetMirrorH(int on) { return SetMirrorBit(kMirrorHBit, on); }
int CModel70Sdk::SetMirrorV(int on) { return SetMirrorBit(kMirrorVBit, on); }

// Splits a 20-bit value: the low 16 bits into register 9, bits 16..19 into register 8. A low half
// of 0 is sent as 1, so 0x10000 becomes 0x10001.
int CModel70Sdk::SetExposure(int value) {
    int low = value & 0xFFFF;
    if (low == 0) low = 1;
    const int wroteLow = Write(kRegExposure, low);
    const int wroteHigh = Write(kRegExposureHigh, (value >> 16) & 0xF);
    return wroteLow && wroteHigh ? 1 : 0;
}

// Rebuilds the same 20 bits: high register 1 and low 0x2345 give 0x12345.
int CModel70Sdk::GetExposure() {
    return ((RawRead(kRegExposureHigh) << 16) & 0xFFFFF) | RawRead(kRegExposure);
}

int CModel70Sdk::SetGain(int value) { return Write(kRegGain, value & 0x7FFF); }
int CModel70Sdk::GetGain() { return RawRead(kRegGain) & 0x7FFF; }

// Up to 15 bits are written, though the reported maximum is 63.
int CModel70Sdk::SetColorGain(int reg, int value) {
    if (!IsColourRegister8(reg)) return 0;
    return Write(reg, value & 0x7FFF);
}

// Reads unguarded and keeps the low byte.
int CModel70Sdk::ReadColorGain(int reg, int* value) {
    if (value) *value = 0;
    int read = 0;
    if (!IsColourRegister8(reg) || !CQVMSdkLib::ReadRegister(reg, &read)) return 0;
    return Answer(value, read & 0xFF);
}

int CModel70Sdk::GetColorGainMin(int reg, int* value) {
    return IsColourRegister8(reg) ? Answer(value, 0) : NoAnswer(value);
}
int CModel70Sdk::GetColorGainMax(int reg, int* value) {
    return IsColourRegister8(reg) ? Answer(value, 63) : NoAnswer(value);
}
// The table default limited to 15 bits, with no fallback value.
int CModel70Sdk::GetDefaultColorGain(int reg, int* value) {
    if (!IsColourRegister8(reg)) return NoAnswer(value);
    return Answer(value, m_Access[reg].defaultValue & 0x7FFF);
}

// Type 94 uses the 70 code; first-use flags are cleared so its first selection of each device
// initialises.
CModel94Sdk::CModel94Sdk() : CModel70Sdk(94) {
    ClearFirstUse();
    InitModel(94);
}
CModel94Sdk::~CModel94Sdk() = default;

// Combines the table defaults of registers 8 and 9 the same way GetExposure combines the live
// values.
int CModel94Sdk::GetDefaultExposure() {
    return ((m_Access[kRegExposureHigh].defaultValue & 0xF) << 16) |
           m_Access[kRegExposure].defaultValue;
}

// ---- 91, 92, 93 ----------------------------------------------------------------------------

CModel91Sdk::CModel91Sdk() : CModel91Sdk(91) {
    InitModel(91);
    ClearFirstUse();  // the record's first selection of device 0 initialises the sensor again
}
// Types 91 to 93 build on the 68 base, so they use the window code of the 67 family unless they
// replace it.
CModel91Sdk::CModel91Sdk(int type) : CModel68Sdk(type) {}
CModel91Sdk::~CModel91Sdk() = default;

// Uses table A with the 91 defaults, which add register 0.
int CModel91Sdk::WriteInitSequence() {
    return InitWithTableA(kTableA91Defaults, static_cast<int>(std::size(kTableA91Defaults)));
}

// Keeps 16 bits of the request, though only 14 bits are written.
int CModel91Sdk::SetExposure(int value) {
    m_nStoredExposure = value & 0xFFFF;
    return Write(kRegExposure, value & 0x3FFF);
}

// Keeps the low byte of the request; 7 bits reach the sensor.
int CModel91Sdk::SetGain(int value) {
    m_nStoredGain = value & 0xFF;
    return Write(kRegGain, value & 0x7F);
}

// The type 92 constructor clears the first-use flags after InitModel.
CModel92Sdk::CModel92Sdk() : CModel91Sdk(92) {
    InitModel(92);
    ClearFirstUse();
}
CModel92Sdk::~CModel92Sdk() = default;

// Updates the flag only when the read-modify-write of bit 0x4000 in register 32 succeeds.
int CModel92Sdk::SetMirrorH(int on) {
    if (!SetBits(kRegRead2, kMirrorHBit, on)) return 0;
    m_bMirrorH = on ? 1 : 0;
    return 1;
}

// As type 68, but the flag is kept and the Bayer start left as it was.
int CModel92Sdk::SetMirrorV(int on) {
    // The Bayer start is not recomputed here.
    const int written = WriteMirrorV(on);
    m_bMirrorV = on ? 1 : 0;
    return written;
}

// The type 93 constructor clears the first-use flags before InitModel.
CModel93Sdk::CModel93Sdk() : CModel91Sdk(93) {
    ClearFirstUse();
    InitModel(93);
}
CModel93Sdk::~CModel93Sdk() = default;

// Type 93 opens every register before the 39 entries are laid over it, though its write guard
// still refuses addresses 0..4.
int CModel93Sdk::WriteInitSequence() { return InitWithTable69(true); }

// Rows and columns are rounded up to the subsampling's step; registers 1..4 never reach the
// sensor through this type's write, so only the blanking, 6 and the subsampling do.
int CModel93Sdk::SetCaptureWindow(int x, int y, int width, int height, int skip) {
    // Example at the default 1280 x 1024 with skip 0: blank 21, line length 1672, offset 388, 1054
    // frame lines; sent window 20, 32, 1023, 1279.
    if (!WindowInsideSensor(x, y, width, height) || skip < 0 || skip > 3) return USB2_BAD_WINDOW;
    // Skip 3 is taken as skip 0, so the tables below have three rows.
    if (skip == 3) skip = 0;
    static const int kAnd[3] = {0xFFC8, 0xFFD9, 0xFFDB};
    static const int kOr[3] = {0, 0x11, 0x13};
    const int r34 = (RawRead(kRegSkipRow) & kAnd[skip]) | kOr[skip];
    const int r35 = (RawRead(kRegSkipColumn) & kAnd[skip]) | kOr[skip];
    const int f = 1 << skip, p = width / f, q = height / f;
    int blank, lineLength, offset = 716;
    // Skip 1 at width 2048: blank 21, line length 21 + 699 + 1024 = 1744, offset 716. Narrower
    // windows grow the blank so the line stays at least 2003.
    if (f == 2) {
        blank = width > 1279 ? 21 : 1280 - width;
        lineLength = blank + 699 + p;
    } else if (f == 4) {
        // Skip 2 fixes the blank at 2148 - width: width 2048 gives 100 and line length 2847 - 2048
        // + 512 = 1311.
        blank = 2148 - width;
        lineLength = 2847 - width + p;
    } else {
        blank = width > 299 ? 21 : 321 - width;
        lineLength = blank + 371 + p;
        offset = 388;
    }
    if (const int result = Layout(lineLength, offset, p, q + 30, 0, q)) return result;
    // Sizes round up to 2 at skip 0, 4 at skip 1 and 8 at skip 2: height 1023 at skip 1 becomes
    // 1024, sent as 1023.
    const int step = f == 1 ? 2 : f * 2;
    auto roundUp = [step](int v) { return (v + step - 1) / step * step; };
    int rowStart = y + 20, columnStart = x + 32;
    // Subsampled windows round the row start up from y + 20 and take the column start from the
    // previous window's column, rounded up to 4 or 8; y = 0 at skip 1 gives row 20.
    if (f == 2) rowStart = (y + 23) & ~3, columnStart = (m_nSensorWindow[1] + 3) & ~3;
    if (f == 4) rowStart = (y + 31) & ~7, columnStart = (m_nSensorWindow[1] + 7) & ~7;
    StoreWindow(x, y, width, height, skip);
    const int window[4] = {rowStart, columnStart, roundUp(height) - 1, roundUp(width) - 1};
    for (int i = 0; i < 4; ++i) Write(kRegRowStart + i, window[i]);  // refused by the type
    Write(5, blank);
    Write(6, 69);
    Write(kRegSkipRow, r34);
    Write(kRegSkipColumn, r35);
    std::copy(window, window + 4, m_nSensorWindow);
    m_nBayerStart = GetBayerPhase();
    return USB2_OK;
}

// The kind of trigger (0, 1, other); the flag is not kept.
int CModel93Sdk::SetTriggerMode(int kind, int) {
    // The first argument is the trigger kind here, not an on/off flag; each of the three writes is
    // followed by a 5 ms wait.
    constexpr DWORD kWaitMs = 5;
    const int r33 = (kind == 0 || kind == 1) ? 0 : 3;
    // Kind 0 writes 0x8040, kind 1 0x8140, any other kind 0x8740 with register 33 set to 3.
    const int r30 = kind == 0 ? 0x8040 : kind == 1 ? 0x8140 : 0x8740;
    const int ok33 = Write(0x21, r33);
    Wait(kWaitMs);
    const int ok30 = Write(kRegRead1, r30);
    Wait(kWaitMs);
    // Register 11 is written with 1 after the mode registers, whatever the kind.
    const int ok11 = Write(0x0B, 1);
    Wait(kWaitMs);
    return ok33 && ok30 && ok11 ? 1 : 0;
}

// ---- 71, 72, 95 ----------------------------------------------------------------------------

namespace {

// Read modes (register 0x3040) and subsampling factors of the skip values these sensors know;
// other values up to 20 are accepted as skip 0 with the read mode unchanged (71) or 0x200 over
// the whole sensor (72).
struct ReadModeRow {
    // The skip value as passed in and its subsampling factor.
    int skip, factor;
    int and71, or71;  // type 71: (R & and) | or
    int mode72;       // type 72: the read mode
};
// Five known skip values; skip 16 and 17 are the binned forms of half and quarter.
constexpr ReadModeRow kReadModes[] = {
    {0, 1, 0xF241, 0x041, 0x0241},  {1, 2, 0xF2C3, 0x0C3, 0x02C3}, {2, 4, 0xF3C7, 0x1C7, 0x03C7},
    {16, 2, 0xF6C3, 0x4C3, 0x36C3}, {17, 4, 0xFFC7, 0xDC7, 0x0FC7},
};
// Largest skip the 71, 72 windows accept; values with no row still pass this check.
constexpr int kMaxSkip71 = 20;
// Type 72 read mode for skip values without a row, before the mirror bits are added.
constexpr int kReadModeOther72 = 0x0200;

// Returns nullptr for skip values without a row.
const ReadModeRow* FindReadMode(int skip) {
    for (const ReadModeRow& row : kReadModes)
        if (row.skip == skip) return &row;
    return nullptr;
}

bool HalfOrQuarter(int skip) { return skip == 1 || skip == 2; }
bool BinnedHalfOrQuarter(int skip) { return skip == 16 || skip == 17; }

}  // namespace

// Delegates for type 71 without clearing the first-use flags; this type initialises on every
// selection.
CModel71Sdk::CModel71Sdk() : CModel71Sdk(71) { InitModel(71); }
CModel71Sdk::CModel71Sdk(int type) : CFirstLineCmosSdk(type) {}
CModel71Sdk::~CModel71Sdk() = default;

// Clears vertical mirror only; horizontal mirror and trigger stay as they are.
void CModel71Sdk::ResetAfterSelect() { SetMirrorV(0); }

// Example at 3488 x 2616, skip 0: width > 1660, so g = 60 and line length 3548; register 0x0342
// gets 7096 and the frame has 2761 lines.
int CModel71Sdk::SetCaptureWindow(int x, int y, int width, int height, int skip) {
    if (!WindowInsideSensor(x, y, width, height) || skip < 0 || skip > kMaxSkip71)
        return USB2_BAD_WINDOW;
    const ReadModeRow* mode = FindReadMode(skip);
    const int f = mode ? mode->factor : 1;
    const int p = width / f, q = height / f;
    const int readMode = RawRead16(kRegReadMode);
    // Without a row the read mode is rewritten unchanged and the factor is 1.
    const int newMode = mode ? (readMode & mode->and71) | mode->or71 : readMode;
    constexpr int c = 1660, b = 60;
    // Narrow windows pad the line: width 1000 gives d = 660, g = 720 and line length 1720.
    const int d = c - width, g = d > 0 ? d + b : b;
    int lineLength = d > 0 ? 1720 : width + b;
    int r3010 = 256, r3014 = 1386;
    if (HalfOrQuarter(skip)) {
        // Half or quarter: width 400 at skip 1 gives g = 1320, p = 200, and 1780 - 2640 - 200 < 0,
        // so line length 1520.
        lineLength = 1780 - 2 * g - p > 0 ? 1780 - g : g + p;
    } else if (BinnedHalfOrQuarter(skip)) {
        // Binned 3488-wide window at skip 16: g + p = 1804, and 1744 + 2 x (1580 - 1804) = 1296 >
        // 0, so line length 3100 and register 0x3014 = 6200 - 1766 = 4434.
        const int u = skip == 16 ? 1580 : 1288;
        r3010 = 568, r3014 = 2842;
        lineLength = g + p;
        if (p + 2 * (u - lineLength) > 0) {
            lineLength = 2 * u - g;
            r3014 = 2 * lineLength - 1766;
        }
    }
    // Two lines before the picture and 145 extra frame lines; the same 145 goes to register
    // 0x0340.
    if (const int result = Layout(lineLength, 5, p, q + 145, 2, q)) return result;
    StoreWindow(x, y, width, height, skip);
    // The window registers take effect together, under the grouped-update hold.
    WriteRegister16(kRegHold, 1);
    WriteRegister16(kRegReadMode, newMode);
    const int window[][2] = {{0x0344, x + 8},     {0x0348, x + width + 7}, {0x0346, y + 8},
                             {0x034A, y + height + 7}, {0x0400, 0},        {0x0404, 16},
                             {0x034C, p},         {0x034E, q},             {0x0342, 2 * lineLength},
                             {0x0340, q + 145},   {0x3010, r3010},         {0x3014, r3014},
                             {0x3018, 0}};
    for (const auto& w : window) WriteRegister16(w[0], w[1]);
    // Sets bit 2 of 0x3044 and bit 1 of 0x301A by read-modify-write inside the hold.
    WriteRegister16(0x3044, RawRead16(0x3044) | 4);
    WriteRegister16(0x301A, RawRead16(0x301A) | 2);
    WriteRegister16(kRegHold, 0);
    // Stored as the sensor's first and last row and column, not as counts as the 8-bit models
    // store them.
    m_nSensorWindow[0] = y + 8, m_nSensorWindow[1] = x + 8;
    m_nSensorWindow[2] = y + height + 7, m_nSensorWindow[3] = x + width + 7;
    m_nBayerStart = GetBayerPhase();
    return USB2_OK;
}

// Flips the bit in the live read-mode register. The flag follows only a successful write; the
// Bayer start is recomputed either way.
int CModel71Sdk::MirrorBit(int bit, int on) {
    const int written = WriteRegister16(kRegReadMode, SetOrClear(RawRead16(kRegReadMode), bit, on));
    if (written) (bit == kMirrorHBit ? m_bMirrorH : m_bMirrorV) = on ? 1 : 0;
    m_nBayerStart = GetBayerPhase();
    return written;
}

int CModel71Sdk::SetMirrorH(int on) { return MirrorBit(kMirrorHBit, on); }
int CModel71Sdk::SetMirrorV(int on) { return MirrorBit(kMirrorVBit, on); }

// Register 0x0304 gets 16 for any nonzero selection, else 8.
int CModel71Sdk::SetClock(int selection) { return WriteRegister16(0x0304, selection ? 16 : 8); }

int CModel71Sdk::GetClock(unsigned char* selection) {
    if (selection) *selection = 0;
    int value = 0;
    if (!CQVMSdkLib::ReadRegister16(0x0304, &value)) return 0;
    // Only 16 reads back as 1; any other value answers 0.
    if (selection) *selection = value == 16 ? 1 : 0;
    return 1;
}

// Zero is sent as 1; other values keep their low 16 bits.
int CModel71Sdk::SetExposure(int value) {
    return WriteRegister16(kRegCoarseExposure, value == 0 ? 1 : value & 0xFFFF);
}
int CModel71Sdk::GetExposure() { return RawRead16(kRegCoarseExposure); }

// Clamps to 0..127 and adds 0x1000: 200 becomes 0x107F, -5 becomes 0x1000.
int CModel71Sdk::GainWord(int value) const { return std::clamp(value, 0, 127) | 0x1000; }
// Same clamping as GainWord: 128 and above give 0x107F, negatives give 0x1000.
int CModel71Sdk::ColorGainWord(int value) const {
    return value < 128 ? std::max(value, 0) | 0x1000 : 0x107F;
}

int CModel71Sdk::SetGain(int value) { return WriteRegister16(kRegGlobalGain, GainWord(value)); }
// Reads unguarded; the answer keeps 7 bits.
int CModel71Sdk::GetGain() { return RawRead16(kRegGlobalGain) & 0x7F; }

int CModel71Sdk::SetColorGain(int reg, int value) {
    if (!IsColourRegister16(reg)) return 0;
    return WriteRegister16(reg, ColorGainWord(value));
}

// Reads unguarded and keeps the low seven bits.
int CModel71Sdk::ReadColorGain(int reg, int* value) {
    if (value) *value = 0;
    int read = 0;
    if (!IsColourRegister16(reg) || !CQVMSdkLib::ReadRegister16(reg, &read)) return 0;
    return Answer(value, read & 0x7F);
}

int CModel71Sdk::GetColorGainMin(int reg, int* value) {
    return IsColourRegister16(reg) ? Answer(value, 0) : NoAnswer(value);
}
int CModel71Sdk::GetColorGainMax(int reg, int* value) {
    return IsColourRegister16(reg) ? Answer(value, 127) : NoAnswer(value);
}
// The 71 default is 32 for each of the four colour registers.
int CModel71Sdk::GetDefaultColorGain(int reg, int* value) {
    return IsColourRegister16(reg) ? Answer(value, 32) : NoAnswer(value);
}

// Delegates for type 72 without clearing the first-use flags; this type initialises on every
// selection.
CModel72Sdk::CModel72Sdk() : CModel72Sdk(72) { InitModel(72); }
CModel72Sdk::CModel72Sdk(int type) : CModel71Sdk(type) {}
CModel72Sdk::~CModel72Sdk() = default;

// Runs the type 71 startup program against this object.
int CModel71Sdk::WriteInitSequence() { return startup::RunStartupProgram(startup::Program71(), *this); }

// Runs the type 72 startup program against this object.
int CModel72Sdk::MIR_InitRegister() { return startup::RunStartupProgram(startup::Program72(), *this); }

// Example at 3840 x 2748, skip 0: width > 1080, so g = 112 and line length 3952, with 2891 frame
// lines.
int CModel72Sdk::SetCaptureWindow(int x, int y, int width, int height, int skip) {
    if (!WindowInsideSensor(x, y, width, height) || skip < 0 || skip > kMaxSkip71)
        return USB2_BAD_WINDOW;
    const ReadModeRow* mode = FindReadMode(skip);
    // A skip without a row ignores the requested window and captures the whole sensor with factor
    // 1.
    if (!mode) x = 0, y = 0, width = m_Model.sensorWidth, height = m_Model.sensorHeight;
    const int f = mode ? mode->factor : 1;
    const int p = width / f, q = height / f;
    constexpr int c = 1080, b = 112;
    const int d = c - width, g = d > 0 ? d + b : b;
    int lineLength = d > 0 ? 1192 : width + b;
    if (HalfOrQuarter(skip)) {
        const int k = 1080 - p;
        // Half or quarter: width 3840 at skip 1 gives p = 1920, k = -840, so line length g + p =
        // 2032; width 1000 gives g = 192, k = 580, line length 1272.
        lineLength = k < 1 ? g + p : g + k + p;
    } else if (BinnedHalfOrQuarter(skip)) {
        // Binned 3840-wide at skip 16: k = 1920 + 2 x (1580 - 2032) = 1016, so line length 112 +
        // 1016 + 1920 = 3048.
        const int k = p + 2 * ((skip == 16 ? 1580 : 1288) - (g + p));
        lineLength = k < 1 ? g + p : g + k + p;
    }
    if (const int result = Layout(lineLength, 5, p, q + 143, 2, q)) return result;
    StoreWindow(x, y, width, height, skip);
    // The mirrors live in the same register: the new read mode keeps them.
    m_nReadMode = (mode ? mode->mode72 : kReadModeOther72) | (m_bMirrorH ? kMirrorHBit : 0) |
                  (m_bMirrorV ? kMirrorVBit : 0);
    // The hold brackets the read mode, the window registers and the 0x301A update.
    WriteRegister16(kRegHold, 1);
    WriteRegister16(kRegReadMode, m_nReadMode);
    const int window[][2] = {{0x0344, x + 56}, {0x0348, x + width + 55}, {0x0346, y + 8},
                             {0x034A, y + height + 7}, {0x0400, 0}, {0x0404, 16}, {0x034C, p},
                             {0x034E, q}, {0x0342, lineLength}, {0x0340, q + 143}};
    for (const auto& w : window) WriteRegister16(w[0], w[1]);
    WriteRegister16(0x301A, RawRead16(0x301A) | 2);
    WriteRegister16(kRegHold, 0);
    m_nSensorWindow[0] = y + 8, m_nSensorWindow[1] = x + 56;
    m_nSensorWindow[2] = y + height + 7, m_nSensorWindow[3] = x + width + 55;
    m_nBayerStart = GetBayerPhase();
    return USB2_OK;
}

// Written from the read-mode shadow, read back after 100 ms and written once more when the
// sensor did not take it.
int CModel72Sdk::MirrorBit(int bit, int on) {
    // Works from the m_nReadMode shadow rather than a fresh read, so the shadow must hold the
    // mirrors set by the last window.
    constexpr DWORD kSettleMs = 100;
    m_nReadMode = SetOrClear(m_nReadMode, bit, on);
    int written = WriteRegister16(kRegReadMode, m_nReadMode);
    Wait(kSettleMs);
    int back = 0;
    const int readBack = CQVMSdkLib::ReadRegister16(kRegReadMode, &back);
    if (readBack && bit == kMirrorVBit) OutputDebugStringW(L"reg0x3040\r\n");
    // A failed read-back or a value differing from the shadow triggers one more write after
    // another 100 ms; that second result is what the call returns.
    if (!readBack || back != m_nReadMode) {
        Wait(kSettleMs);
        written = WriteRegister16(kRegReadMode, m_nReadMode);
    }
    // The flag follows the last write's result.
    if (written) (bit == kMirrorHBit ? m_bMirrorH : m_bMirrorV) = on ? 1 : 0;
    m_nBayerStart = GetBayerPhase();
    return written;
}

// One control byte from the camera through a command exchange; 0 and a 0 result when the exchange
// fails.
int CModel72Sdk::ReadControl(int* value) {
    if (value) *value = 0;
    DriverPacket request{}, reply{};
    request.bytes[0] = USB2_CMD_READ_CONTROL;
    if (!ExchangeCommand(request, reply)) return 0;
    return Answer(value, reply.bytes[0]);
}

// Sends only the low byte of value.
int CModel72Sdk::WriteControl(int value) {
    DriverPacket packet{};
    packet.bytes[0] = USB2_CMD_WRITE_CONTROL;
    packet.bytes[1] = static_cast<unsigned char>(value);
    return SendCommand(packet);
}

// Changes bit 0x20 of the control byte and stops with 0 if reading or writing it fails, then
// writes four sensor registers; only the last write's failure is reported.
int CModel72Sdk::SetTriggerMode(int on, int kind) {
    constexpr int kTriggerControlBit = 0x20;
    int control = 0;
    if (!ReadControl(&control)) return 0;
    if (!WriteControl(SetOrClear(control, kTriggerControlBit, on))) return 0;
    WriteRegister16(0x3046, 0);
    WriteRegister16(0x3048, 0x20);
    WriteRegister16(0x3162, 0x9F);
    // Kind 1 writes 4 to 0x3160, any other kind 0.
    if (!WriteRegister16(0x3160, kind == 1 ? 4 : 0)) return 0;
    m_nTriggerMode = on ? 1 : 0;
    return 1;
}

// Both registers get 4 for any nonzero selection, else 2; success needs both writes.
int CModel72Sdk::SetClock(int selection) {
    const int value = selection ? 4 : 2;
    const int first = WriteRegister16(0x0302, value);
    const int second = WriteRegister16(0x030A, value);
    return first && second ? 1 : 0;
}

// Only register 0x0302 is read; a value of 4 answers 1.
int CModel72Sdk::GetClock(unsigned char* selection) {
    if (selection) *selection = 0;
    int value = 0;
    if (!CQVMSdkLib::ReadRegister16(0x0302, &value)) return 0;
    if (selection) *selection = value == 4 ? 1 : 0;
    return 1;
}

// The frame length follows the exposure, so that a long exposure is not cut by the frame.
int CModel72Sdk::SetExposure(int value) {
    // Zero becomes 1; otherwise the low 16 bits are used.
    const long long v = value == 0 ? 1 : value & 0xFFFF;
    // Example: exposure 1000 with window width 3840 gives 1000 x 3900 x 2 / 512 + 159 = 15393 in
    // 0x3166; long exposures stop at 0xFFFF. The 64-bit type keeps the product from overflowing.
    const long long frame = std::min<long long>(0xFFFF, v * (m_nWindowWidth + 60) * 2 / 512 + 159);
    WriteRegister16(0x3166, static_cast<int>(frame));
    return WriteRegister16(kRegCoarseExposure, static_cast<int>(v));
}

// As type 71 but with 0x1100: 200 becomes 0x117F.
int CModel72Sdk::GainWord(int value) const { return std::clamp(value, 0, 127) | 0x1100; }
int CModel72Sdk::ColorGainWord(int value) const {
    return value < 128 ? std::max(value, 0) | 0x1100 : 0x117F;
}
// The 72 default colour gain is 64.
int CModel72Sdk::GetDefaultColorGain(int reg, int* value) {
    return IsColourRegister16(reg) ? Answer(value, 64) : NoAnswer(value);
}

// The type 95 constructor clears the first-use flags before InitModel, so each device initialises
// on its first selection.
CModel95Sdk::CModel95Sdk() : CModel72Sdk(95) {
    ClearFirstUse();
    InitModel(95);
}
CModel95Sdk::~CModel95Sdk() = default;

// Records chip version and revision only; no register is written and m_Access is not refilled.
int CModel95Sdk::WriteInitSequence() {
    m_nChipVersion = RawRead16(0x0000);
    m_nRevision = (RawRead16(0x00FD) >> 5) & 0x3F;
    return 1;
}

// Widths of 1920, and the exact 1280 x 720 window, use fixed layouts; any other size uses a line
// of p + 288, or p + 334 at skip 3, with offset 3957.
int CModel95Sdk::SetCaptureWindow(int x, int y, int width, int height, int skip) {
    if (!WindowInsideSensor(x, y, width, height) || skip < 0 || skip > 3) return USB2_BAD_WINDOW;
    const int r34 = (RawRead16(kRegSkipRow) & ~7) | kSkipLowBits[skip];
    const int r35 = (RawRead16(kRegSkipColumn) & ~7) | kSkipLowBits[skip];
    const int f = 1 << skip, p = width / f, q = height / f;
    int result;
    // Width 1920 gives line length 2032, offset 86, and one line before the picture.
    if (width == 1920)
        result = Layout(2032, 86, p, q + 4, 1, q);
    else if (width == 1280 && height == 720)
        result = Layout(1520, 240, p, 720, 0, q);
    else
        result = Layout(p + (skip == 3 ? 334 : 288), 3957, p, q + 4, 1, q);
    if (result) return result;
    StoreWindow(x, y, width, height, skip);
    // Rows start 54 lines down; columns start at x without an offset.
    const int window[4] = {y + 54, x, height - 1, width - 1};
    for (int i = 0; i < 4; ++i) WriteRegister16(kRegRowStart + i, window[i]);
    WriteRegister16(kRegSkipRow, r34);
    WriteRegister16(kRegSkipColumn, r35);
    std::copy(window, window + 4, m_nSensorWindow);
    m_nBayerStart = GetBayerPhase();
    return USB2_OK;
}

// Only the low byte of the request is used, capped at 127: 100 gives 100 | 0x1080, 300 gives 44 |
// 0x1080.
int CModel95Sdk::SetGain(int value) {
    const int low = value & 0xFF;
    return WriteRegister16(kRegGlobalGain, (low >= 128 ? 127 : low) | 0x1080);
}

// Same clamping as the other 16-bit models but with 0x1080; 128 and above give 0x10FF.
int CModel95Sdk::ColorGainWord(int value) const {
    return value < 128 ? std::max(value, 0) | 0x1080 : 0x10FF;
}

int CModel95Sdk::GetDefaultColorGain(int reg, int* value) {
    // The 95 default colour gain is 14.
    return IsColourRegister16(reg) ? Answer(value, 14) : NoAnswer(value);
}

// This camera's control byte: bits 2-3 of a value travel as bits 5-6, and bits 3-4 of the
// camera's byte come back as bits 0-1.
int CModel95Sdk::WriteControl(int value) { return CModel72Sdk::WriteControl(((value >> 2) & 3) << 5); }

// Example: a control byte of 0x18 answers 3; a failed read answers 0 with result 0.
int CModel95Sdk::ReadControl(int* value) {
    int byte = 0;
    if (!CModel72Sdk::ReadControl(&byte)) return NoAnswer(value);
    return Answer(value, (byte >> 3) & 3);
}

// ---- 73 ------------------------------------------------------------------------------------

namespace {
// Register 13 holds the subsampling code in bits 0..3 and the mirrors in bits 4 and 5.
constexpr int kReg73Mode = 0x0D;  // 13: subsampling and mirrors
// Bit 0 is automatic exposure, bit 1 automatic gain.
constexpr int kReg73AutoControl = 0xAF;
// User-data byte holding the colour mode in inverted form.
constexpr int kColourModeUserAddress = 5;
}  // namespace

// Type 73 runs its own initialisation on every selection.
CModel73Sdk::CModel73Sdk() : CFirstLineCmosSdk(73) { InitModel(73); }
CModel73Sdk::~CModel73Sdk() = default;

// Runs the reset program, then the three register sets with argument 0; the result is always 1.
int CModel73Sdk::WriteInitSequence() {
    startup::RunStartupProgram(startup::Program73Reset(), *this);
    LoadInitTables(0);
    return 1;
}

// Runs sets 1, 2 and 3 in that order, then marks the sensor initialised.
void CModel73Sdk::LoadInitTables(int argument) {
    InitRegisterSet1(argument);
    InitRegisterSet2(argument);
    InitRegisterSet3(argument);
    m_bSensorInitialised = 1;
}

// The sets choose by the chip version read at start-up (kept in the class).
void CModel73Sdk::InitRegisterSet1(int argument) { RunSet(1, argument); }
void CModel73Sdk::InitRegisterSet2(int argument) { RunSet(2, argument); }
void CModel73Sdk::InitRegisterSet3(int argument) { RunSet(3, argument); }

// The sets read the chip version through ProgramSet and ProgramGet, so set 1 must have stored it
// before later sets use it.
void CModel73Sdk::RunSet(int set, int argument) {
    startup::RunStartupProgram(startup::Program73Set(set), *this, argument);
}

// Only the chip version can be set by a program; other members are ignored.
void CModel73Sdk::ProgramSet(startup::Member member, int value) {
    if (member == startup::Member::ChipVersion) m_nChipVersion = value;
}

// Other members read as 0.
int CModel73Sdk::ProgramGet(startup::Member member) {
    return member == startup::Member::ChipVersion ? m_nChipVersion : 0;
}

// The third argument is ignored; unknown operations return 0.
int CModel73Sdk::ProgramOperation(startup::Op op, int a, int) {
    switch (op) {
    case startup::Op::ReadColorMode: return ReadColorMode();
    // Writes the cached automatic flags to register a: exposure as bit 0, gain as bit 1.
    case startup::Op::WriteAutoControl: return Write(a, (m_bAutoExposure ? 1 : 0) | (m_bAutoGain ? 2 : 0));
    case startup::Op::AutoGainOff: return SetAutoGain(0);
    case startup::Op::AutoExposureOff: return SetAutoExposure(0);
    default: return 0;
    }
}

// Writes both mirrors off and turns the trigger off.
void CModel73Sdk::ResetAfterSelect() {
    SetMirrorH(0);
    SetMirrorV(0);
    SetTriggerMode(0, 0);
}

// Subsampled windows always cover the whole sensor.
int CModel73Sdk::SetCaptureWindow(int x, int y, int width, int height, int skip) {
    // Example at 752 x 480, skip 0: p = 752 >= 571, so line length 840, offset 64, 484 frame lines
    // with 4 before the picture, and register 5 = 86.
    if (!WindowInsideSensor(x, y, width, height) || skip < 0 || skip > 3) return USB2_BAD_WINDOW;
    // Skip 3 is taken as skip 0.
    if (skip == 3) skip = 0;
    // Low nibble of register 13 for skip 0, 1, 2; its upper bits are kept.
    static const int kModeBits[3] = {0, 5, 10};
    const int f = 1 << skip;
    // Skip 1 gives p = 376 and q = 240 with line length 364; skip 2 gives p = 188 and q = 120 with
    // line length 182.
    if (f > 1) x = 0, y = 0, width = m_Model.sensorWidth, height = m_Model.sensorHeight;
    const int p = width / f, q = height / f;
    const int r13 = (RawRead(kReg73Mode) & ~0xF) | kModeBits[skip];
    int result;
    // Narrow windows fix the line at 660 and shift the offset: p = 400 gives offset 236.
    if (f == 1)
        result = p >= 571 ? Layout(p + 88, 64, p, height + 4, 4, height)
                          : Layout(660, 636 - p, p, height + 4, 4, height);
    else if (f == 2)
        result = Layout(364, 22, p, q + 2, 2, q);
    else
        result = Layout(182, 7, p, q, 0, q);
    if (result) return result;
    StoreWindow(x, y, width, height, skip);
    // Registers 1..4 get x, y, height + 8 and width + 2 in that order.
    const int window[4] = {x, y, height + 8, width + 2};
    for (int i = 0; i < 4; ++i) Write(kRegRowStart + i, window[i]);
    // Width 400 at skip 0 gives 258; every other case writes 86.
    Write(5, f == 1 && p < 571 ? 658 - p : 86);
    // Row count divided by 10, rounded down: 480 rows give 48.
    Write(6, q / 10);
    Write(kReg73Mode, r13);
    std::copy(window, window + 4, m_nSensorWindow);
    // The Bayer start is always 3 for this type.
    m_nBayerStart = 3;
    return USB2_OK;
}

// Only the first write decides the result; the other three writes are not checked.
int CModel73Sdk::SetTriggerMode(int on, int) {
    if (!Write(7, on ? 920 : 904)) return 0;
    // On sets bits 0x204 of register 32; off clears them with 0xFDFB.
    Write(0x20, on ? (RawRead(0x20) | 0x204) : (RawRead(0x20) & 0xFDFB));
    // Trigger on clears automatic exposure in the sensor; off restores it from the flag, which
    // itself stays unchanged.
    Write(kReg73AutoControl, SetOrClear(RawRead(kReg73AutoControl), 1, on ? 0 : m_bAutoExposure));
    Write(0x47, SetOrClear(RawRead(0x47), 1, on));
    m_nTriggerMode = on ? 1 : 0;
    return 1;
}

// Rebuilds both mirror bits of register 13 from this call and the stored vertical flag, so one
// call never drops the other mirror.
int CModel73Sdk::SetMirrorH(int on) {
    const int value = (RawRead(kReg73Mode) & ~0x30) | (on ? 0x20 : 0) | (m_bMirrorV ? 0x10 : 0);
    const int written = Write(kReg73Mode, value);
    if (written) m_bMirrorH = on ? 1 : 0;
    return written;
}

// The same as SetMirrorH with the roles swapped: vertical is 0x10, horizontal 0x20.
int CModel73Sdk::SetMirrorV(int on) {
    const int value = (RawRead(kReg73Mode) & ~0x30) | (on ? 0x10 : 0) | (m_bMirrorH ? 0x20 : 0);
    const int written = Write(kReg73Mode, value);
    if (written) m_bMirrorV = on ? 1 : 0;
    return written;
}

// Exposure lives in register 11 as 15 bits.
int CModel73Sdk::SetExposure(int value) { return Write(0x0B, value & 0x7FFF); }
int CModel73Sdk::GetExposure() { return RawRead(0x0B) & 0x7FFF; }
int CModel73Sdk::SetGain(int value) { return Write(kRegGain, value & 0x7F); }
int CModel73Sdk::GetGain() { return RawRead(kRegGain) & 0x7F; }

// Only modes 0 and 1 are accepted; mode 0 stores byte 1 and mode 1 stores byte 0.
int CModel73Sdk::SetColorMode(int mode) {
    if (mode != 0 && mode != 1) return 0;
    if (!WriteUserData(kColourModeUserAddress, mode == 0 ? 1 : 0)) return 0;
    m_nColorMode = mode;
    return 1;
}

// A stored 0 reads as mode 1 and any other byte as mode 0, the inverse of SetColorMode.
int CModel73Sdk::ReadColorMode() {
    unsigned char byte = 0;
    if (!ReadUserData(kColourModeUserAddress, &byte)) return 0;
    m_nColorMode = byte == 0 ? 1 : 0;
    return 1;
}

// The flag follows only a successful write.
int CModel73Sdk::SetAutoExposure(int on) {
    if (!SetBits(kReg73AutoControl, 1, on)) return 0;
    m_bAutoExposure = on ? 1 : 0;
    return 1;
}

// The flag follows only a successful write.
int CModel73Sdk::SetAutoGain(int on) {
    if (!SetBits(kReg73AutoControl, 2, on)) return 0;
    m_bAutoGain = on ? 1 : 0;
    return 1;
}

// ---- 75 ------------------------------------------------------------------------------------

namespace {

// Resolution modes: the window height that selects each, and its frame layout: line length
// (-1: picture width + 660), line offset, extra lines with and without the timing flag.
struct ResolutionRow {
    // The window height that selects the row.
    int height;
    // Frame layout for the row: line length, line offset, and extra lines with and without the
    // timing flag.
    int lineLength, offset, extraFlag, extraPlain;
};
// Indexed by mode number; two rows have height 960 and differ by the analog register.
constexpr ResolutionRow kResolutions[] = {
    {1944, -1, 679, 16, 9}, {1080, 2692, 835, 45, 10}, {960, 1968, 751, 5, 10},
    {960, 2162, 944, 5, 10}, {720, 2108, 891, 15, 10}, {480, 1084, 454, 3, 5},
    {240, 641, 338, 7, 8},
};
constexpr int kReg75Timing = 0x3818;
constexpr int kReg75Analog = 0x3703;
constexpr int kAnalogOfMode3 = 230;

// Maps a window height to a mode; a height not listed keeps the previous mode, so its layout is
// that of the last window.
int ResolutionModeOf(int height, int analog, int previous) {
    switch (height) {
    case 1944: return 0;
    case 1080: return 1;
    // Mode 3 only when register 0x3703 reads 230; any other value gives mode 2.
    case 960: return analog == kAnalogOfMode3 ? 3 : 2;
    case 720: return 4;
    case 480: return 5;
    case 240: return 6;
    default: return previous;
    }
}

}  // namespace

// Type 75 initialises on every selection.
CModel75Sdk::CModel75Sdk() : CFirstLineCmosSdk(75) { InitModel(75); }
CModel75Sdk::~CModel75Sdk() = default;

// Reads one byte per register: the 16-bit address is sent high byte first with 0x88 in the fourth
// byte, and the first reply byte is the value.
int CModel75Sdk::ReadRegister(int address, int* value) {
    if (value) *value = 0;
    DriverPacket request{}, reply{};
    request.bytes[0] = USB2_CMD_READ_REGISTER;
    request.bytes[1] = static_cast<unsigned char>(address >> 8);
    request.bytes[2] = static_cast<unsigned char>(address);
    request.bytes[3] = 0x88;
    if (!ExchangeCommand(request, reply)) return 0;
    return Answer(value, reply.bytes[0]);
}

// Writes one byte: address high, address low, then the low byte of value, on a handle opened and
// closed for this call.
int CModel75Sdk::WriteRegister(int address, int value) {
    const unsigned char bytes[3] = {static_cast<unsigned char>(address >> 8),
                                    static_cast<unsigned char>(address),
                                    static_cast<unsigned char>(value)};
    HANDLE device = nullptr;
    if (!OpenDriver(&device, m_szDevicePath)) return 0;
    const int result = WriteRegisterPacket(device, 3, bytes);
    CloseDriver(&device);
    return result == USB2_OK ? 1 : 0;
}

// Runs the type 75 startup program against this object.
int CModel75Sdk::WriteInitSequence() { return startup::RunStartupProgram(startup::Program75(), *this); }

// Turns vertical mirror off through the combined mirror writes; the trigger flag is cleared with
// no register write.
void CModel75Sdk::ResetAfterSelect() {
    SetMirrorV(0);
    m_nTriggerMode = 0;
}

// Bit 5 of 0x3818, so it reflects the timing value written last.
int CModel75Sdk::ReadTimingFlag() { return (Read(kReg75Timing) >> 5) & 1; }

// Example at 2592 x 1944, skip 0: mode 0, line length p + 660 = 3252, offset 679; with the timing
// flag set, 16 lines before the picture and 1961 frame lines.
int CModel75Sdk::SetCaptureWindow(int x, int y, int width, int height, int skip) {
    if (!WindowInsideSensor(x, y, width, height) || skip < 0 || skip > 3) return USB2_BAD_WINDOW;
    // Only skip 1 subsamples; skips 0, 2 and 3 run unsubsampled.
    if (skip != 1) skip = 0;
    const int f = skip == 1 ? 2 : 1, p = width / f, q = height / f;
    if (skip == 1) {
        Write(0x3621, 0xEF);
        Write(0x370D, 2);
        Write(kReg75Timing, 0xC1);
    }
    // The mode follows the full height, not the subsampled one.
    const int mode = ResolutionModeOf(height, Read(kReg75Analog), m_nResolutionMode);
    const ResolutionRow& row = kResolutions[mode];
    // Read after the skip 1 writes, so a half-size window's 0xC1 timing value is already in place.
    const int extra = ReadTimingFlag() ? row.extraFlag : row.extraPlain;
    const int lineLength = row.lineLength < 0 ? p + 660 : row.lineLength;
    // A Layout error returns before the mode is stored and before the resolution program runs.
    if (const int result = Layout(lineLength, row.offset, p, q + extra + 1, extra, q)) return result;
    StoreWindow(x, y, width, height, skip);
    // The mode is stored before GetBayerPhase and the window sequence, which read it.
    m_nResolutionMode = mode;
    m_nBayerStart = GetBayerPhase();
    WriteWindowSequence(mode);
    return USB2_OK;
}

// The resolution programme of the mode (none above 6), then what every programme ends with: the
// end of the group and the mirrors applied again.
void CModel75Sdk::WriteWindowSequence(int mode) {
    // The program for the mode number; modes above 6 run nothing.
    startup::RunStartupProgram(startup::ResolutionProgram75(mode), *this);
    Write(0x4708, 0x00);
    // Only set mirrors are reapplied; a cleared mirror is not rewritten.
    if (m_bMirrorH) SetMirrorH(1);
    if (m_bMirrorV) SetMirrorV(1);
}

// Only the flag changes; no register is written.
int CModel75Sdk::SetTriggerMode(int on, int) {
    m_nTriggerMode = on ? 1 : 0;
    return 1;
}

// Writes both mirrors at once from on and the stored vertical flag. Example, mode 0, on, vertical
// off: 0x3621 = 47, 0x505A = 10, 0x505B = 46, 0x3827 = 12, 0x3818 = 0xC0.
int CModel75Sdk::SetMirrorH(int on) {
    const int m = m_nResolutionMode, v = m_bMirrorV;
    const bool wide = m <= 1;
    const int a = on ? (wide ? 47 : 175) : (wide ? 63 : 191);
    const int b = on ? 10 : 0, c = on ? 46 : 18;
    // The low bits of 0x3818 follow the mode: modes 0 and 1 give 0, 2 to 4 give 1, 5 gives 2, 6
    // gives 3.
    const int n = m <= 1 ? 0 : m <= 4 ? 1 : m == 5 ? 2 : 3;
    int ok = Write(0x3621, a);
    ok &= Write(0x505A, b);
    ok &= Write(0x505B, c);
    // Modes 0 to 5 use 11 or 12 and mode 6 uses 9 or 8, by the vertical flag.
    ok &= Write(0x3827, m <= 5 ? (v ? 11 : 12) : (v ? 9 : 8));
    ok &= Write(kReg75Timing, n | (on ? (v ? 0xE0 : 0xC0) : (v ? 0xA0 : 0x80)));
    // The flag is set even if a write failed; the result holds the AND of all five write results.
    m_bMirrorH = on ? 1 : 0;
    m_nBayerStart = GetBayerPhase();
    return ok;
}

// Stores the flag first, so the horizontal call writes both mirrors with the new vertical state.
int CModel75Sdk::SetMirrorV(int on) {
    m_bMirrorV = on ? 1 : 0;
    return SetMirrorH(m_bMirrorH);
}

// Splits into three bytes: 0x012345 writes 0x01, 0x23 and 0x45; bits above 23 are dropped.
int CModel75Sdk::SetExposure(int value) {
    int ok = Write(0x3500, (value >> 16) & 0xFF);
    ok &= Write(0x3501, (value >> 8) & 0xFF);
    ok &= Write(0x3502, value & 0xFF);
    return ok;
}

// Rebuilds the 24-bit value; a refused read counts as 0.
int CModel75Sdk::GetExposure() { return Read(0x3500) << 16 | Read(0x3501) << 8 | Read(0x3502); }

// Clamped to 0..511: 300 writes 1 and 44.
int CModel75Sdk::SetGain(int value) {
    const int v = std::clamp(value, 0, 511);
    int ok = Write(0x350A, (v >> 8) & 0xFF);
    ok &= Write(0x350B, v & 0xFF);
    return ok;
}

// High byte times 256 plus low byte.
int CModel75Sdk::GetGain() { return Read(0x350A) * 256 + Read(0x350B); }

namespace {
// Each colour gain takes two registers: the named one for the high bits and the next for the low
// byte.
bool IsColourRegister75(int reg) { return reg == 0x3400 || reg == 0x3402 || reg == 0x3404; }
}  // namespace

// Clamped to 12 bits: 3000 writes 0x0B then 0xB8.
int CModel75Sdk::SetColorGain(int reg, int value) {
    if (!IsColourRegister75(reg)) return 0;
    const int v = std::clamp(value, 0, 4095);
    const int high = Write(reg, (v >> 8) & 0x0F);
    const int low = Write(reg + 1, v & 0xFF);
    return high && low ? 1 : 0;
}

// Both reads must succeed; the answer is the 12-bit combination of the two registers.
int CModel75Sdk::ReadColorGain(int reg, int* value) {
    if (value) *value = 0;
    int high = 0, low = 0;
    if (!IsColourRegister75(reg) || !ReadRegister(reg, &high) || !ReadRegister(reg + 1, &low))
        return 0;
    return Answer(value, (high * 256 + low) & 0xFFF);
}

int CModel75Sdk::GetColorGainMin(int reg, int* value) {
    return IsColourRegister75(reg) ? Answer(value, 0) : NoAnswer(value);
}
int CModel75Sdk::GetColorGainMax(int reg, int* value) {
    return IsColourRegister75(reg) ? Answer(value, 4095) : NoAnswer(value);
}
// 1024 is both the default and a quarter of the maximum 4095 range.
int CModel75Sdk::GetDefaultColorGain(int reg, int* value) {
    return IsColourRegister75(reg) ? Answer(value, 1024) : NoAnswer(value);
}
