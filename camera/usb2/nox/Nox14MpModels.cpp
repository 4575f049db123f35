/*
 * Drives the type 54 14-megapixel camera over USB2 for both of its electronics generations.
 * CModel54BaseSdk writes the generation 1-3 sensor programme and capture window straight to 16-bit
 * sensor registers. CModel54Sdk detects the generation at selection and, on generation 4, routes
 * flagged addresses to the bridge, runs the bridge programme and lock check, and resynchronises
 * the bridge on restarts and bad frames. Every window ends by programming the FPGA transfer bytes
 * and the large-frame flags from the new byte count. Many CModel54Sdk methods first test the
 * generation, stored clock selection or reprogramme flag, so selection must run before them.
 */
#include "camera/usb2/nox/Nox14MpModels.h"

#include <algorithm>

namespace {

// Sensor register addresses shared by both generations; kRegReset is rewritten with whole control
// words such as 0x10DE and 0x44, not only a reset bit.
constexpr int kRegReset = 0x301A, kRegLineLength = 0x342, kRegFrameLength = 0x340;
// GetClock reads kRegClockDivider back to recover the clock selection; kRegHold brackets window
// writes, 1 before and 0 after.
constexpr int kRegClockDivider = 0x302, kRegHold = 0x104;
// Each window allocates this many frame buffers for the capture ring.
constexpr int kRingSlots = 4;
// Highest skip mode a window accepts; WindowAllowed54 compares it as unsigned, so a negative mode
// also fails.
constexpr int kMaxMode = 20;
// Generations at or above this value have the bridge; 0 is the value for no recognised sensor.
constexpr int kGeneration4 = 4;
// Written to the bridge's resync register on every resynchronisation: in the programme, on
// restarts, on window changes and on bad frames.
constexpr int kResyncValue = 3;

// Keeps only bits 0-7, so 0x1234 becomes 0x34 in a packet field.
unsigned char Byte(int value) { return static_cast<unsigned char>(value & 0xFF); }

// The pixel clock in MHz of a clock selection (its period is the reciprocal).
int PixelClockMhz(int selection) { return selection == 1 ? 12 : selection == 2 ? 48 : 24; }

// The longest exposure and frame the adapter programmes: the widest window's line length,
// the largest exposure register, the tallest window's frame lines, at the slowest pixel clock.
constexpr long long kLongestLine = CModel54BaseSdk::kSensorWidth + 312;
// The slowest pixel clock PixelClockMhz gives, 12 MHz, in kHz, so clocks divided by it give
// milliseconds.
constexpr long long kSlowestClockKhz = 12000;
// The longest line times the largest exposure register, in ms at the slowest clock; RestartSensor
// clamps its exposure wait to it.
constexpr int kMaxExposureTimeMs =
    static_cast<int>(kLongestLine * CNoxCmos16Sdk::kExposureMax / kSlowestClockKhz);
// Tallest frame: 4920 clocks a line times 3288 + 248 = 3536 lines is 17,397,120 clocks, which at
// 12,000 kHz truncates to 1449 ms.
constexpr int kMaxFrameTimeMs =
    static_cast<int>(kLongestLine * (CModel54BaseSdk::kSensorHeight + 248) / kSlowestClockKhz);
// The build fails if the sensor size or the base class's exposure maximum changes either limit.
static_assert(kMaxExposureTimeMs == 6717 && kMaxFrameTimeMs == 1449, "the restart wait stays under 9 s");

}  // namespace

// ---- generations 1-3 ---------------------------------------------------------------------------

CModel54BaseSdk::CModel54BaseSdk()
    : CNoxCmos16Sdk(kSensorWidth, kSensorHeight, 5, 4, 0x1100, 32) {
    // Only registers type 54; the sensor is programmed later by SelectDevice.
    InitModel(54, false);
}

CModel54BaseSdk::~CModel54BaseSdk() = default;

// When value is given, *value is zeroed first, so a failed exchange leaves 0 there. On the failure
// return the unique_lock releases the reply lock as it leaves scope.
int CModel54BaseSdk::ReadFpgaRegisterOnHandle(HANDLE handle, int reg, int* value) {
    if (value) *value = 0;
    DriverPacket request{}, reply{};
    request.bytes[0] = USB2_CMD_READ_FPGA;
    request.bytes[1] = Byte(reg);
    std::unique_lock<std::mutex> replies(m_ReplyLock);
    if (ExchangePacket(handle, request, reply) != USB2_OK) return 0;
    // The reply sits in a local packet, so it is copied out after the lock is released.
    replies.unlock();
    if (value) *value = reply.bytes[0];
    return 1;
}

// A write waits for no reply and takes no lock; being static, CheckFrame can call it on the
// capture thread's handle.
int CModel54BaseSdk::WriteFpgaRegisterOnHandle(HANDLE handle, int reg, int value) {
    DriverPacket packet{};
    packet.bytes[0] = USB2_CMD_WRITE_FPGA;
    packet.bytes[1] = Byte(reg);
    packet.bytes[2] = Byte(value);
    return SendPacket(handle, kUsb2PipeCommand, kDriverPacketBytes, packet.bytes) == USB2_OK ? 1 : 0;
}

// Opens a driver handle for this one read and closes it after; if the device path does not open, 0
// is returned and *value is not touched.
int CModel54BaseSdk::ReadFpgaRegister(int reg, int* value) {
    HANDLE handle = nullptr;
    if (!OpenDriver(&handle, m_szDevicePath)) return 0;
    const int read = ReadFpgaRegisterOnHandle(handle, reg, value);
    CloseDriver(&handle);
    return read;
}

// Uses the same per-call handle; 0 when the driver does not open or the packet is not sent.
int CModel54BaseSdk::WriteFpgaRegister(int reg, int value) {
    HANDLE handle = nullptr;
    if (!OpenDriver(&handle, m_szDevicePath)) return 0;
    const int written = WriteFpgaRegisterOnHandle(handle, reg, value);
    CloseDriver(&handle);
    return written;
}

// Switches the stored depth between the 16-bit and 8-bit settings and always reports success.
int CModel54BaseSdk::SetBitMode16(int on) {
    SwitchDepth(on, m_nDepth16, m_nDepth8);
    return 1;
}

// CModel54Sdk::GetClock inverts this mapping when it reads divider register 0x302 back.
int CModel54BaseSdk::ClockDivider() const {
    return m_nClockSelection == 1 ? 4 : m_nClockSelection == 2 ? 1 : 2;
}

// Open the device before the init command. Read the clock selection before InitSensor writes the
// divider. Set the full-sensor window before the mirror and trigger defaults. A failed GetClock
// keeps the stored selection. The qualified call binds the base window even when CModel54Sdk
// reaches this selection.
int CModel54BaseSdk::SelectDevice(int deviceNumber, int) {
    const int opened = OpenDevice(deviceNumber);
    if (opened != USB2_OK) return opened;
    CQVMSdkLib::SendInitCommand();
    unsigned char selection = 0;
    if (CNoxCmos16Sdk::GetClock(&selection)) m_nClockSelection = selection;
    InitSensor();
    CModel54BaseSdk::SetCaptureWindow(0, 0, kSensorWidth, kSensorHeight, 0);
    ResetAfterSelect();
    return USB2_OK;
}

void CModel54BaseSdk::ResetAfterSelect() {
    SetMirrorV(0);
    SetTriggerMode(0, 0);
}

// Holds the sensor in reset for 100 ms, stops the FPGA clock, pulses the FPGA reset (0xFF then 0,
// 10 ms apart), then writes the start, clock, analog, block and end tables in that order.
int CModel54BaseSdk::InitSensor() {
    WriteRegister16(kRegReset, 1);
    Wait(100);
    WriteFpgaRegister(NOX_FPGA_CLOCK, 0);
    WriteFpgaRegister(kFpgaReset, 0xFF);
    Wait(10);
    const int result = WriteFpgaRegister(kFpgaReset, 0);
    Wait(10);
    static constexpr NoxSensorWord kStart[] = {{0x301A, 0x10D0}, {0x0008, 0x150}, {0x301A, 0x10D8},
                                               {0x316C, 0xB468}, {0x3044, 0x594}};
    for (const NoxSensorWord& w : kStart) WriteRegister16(w.address, w.value);
    // The divider from the stored selection goes into both 0x302 and 0x30A, so the programme
    // follows the clock chosen before the call.
    const int d = ClockDivider();
    const NoxSensorWord clock[] = {{0x304, 2}, {0x306, 0x20}, {0x302, static_cast<uint16_t>(d)},
                                   {0x300, 8}, {0x30A, static_cast<uint16_t>(d)}, {0x308, 8}};
    for (const NoxSensorWord& w : clock) WriteRegister16(w.address, w.value);
    static constexpr NoxSensorWord kAnalog[] = {
        {0x3064, 0x805},  {0x112, 0xC0C},   {0x301A, 0x10DC}, {0x103, 1},
        {0x301A, 0x10},   {0x31AE, 0x301},  {0x3154, 0x2C00}, {0x3156, 0x4A80},
        {0x30D4, 0xB400}, {0x3ED2, 0xAF60}, {0x3EE4, 0x630D}, {0x3EE8, 0x46}};
    for (const NoxSensorWord& w : kAnalog) WriteRegister16(w.address, w.value);
    const uint16_t* block = Nox54BlockWords();
    // The 167 block words go to consecutive even addresses 0x3D00 to 0x3E4C.
    for (int i = 0; i < kNox54BlockWords; ++i) WriteRegister16(0x3D00 + 2 * i, block[i]);
    // After the block come 63 zero words, from 0x3E4E to 0x3ECA inclusive.
    for (int address = 0x3E4E; address <= 0x3ECA; address += 2) WriteRegister16(address, 0);
    static constexpr NoxSensorWord kEnd[] = {
        {0x301E, 0xA8},  {0x100, 0},     {0x306E, 0x9080}, {0x3176, 0},     {0x3178, 0},
        {0x3178, 0},     {0x3016, 0x101}, {0x3012, 0xD66}, {0x100, 0},      {0x206, 0x10},
        {0x208, 0x10},   {0x20A, 0x10},  {0x20C, 0x10},    {0x20E, 0x100},  {0x210, 0x100},
        {0x212, 0x100},  {0x214, 0x100}, {0x301A, 0x10DC}};
    for (const NoxSensorWord& w : kEnd) WriteRegister16(w.address, w.value);
    // Failures of sensor register writes do not reach the result.
    return result;
}

bool CModel54BaseSdk::WindowAllowed54(int x, int y, int width, int height, int mode) const {
    return static_cast<unsigned>(mode) <= kMaxMode && WindowFits(x, y, width, height, 4, 3);
}

// Modes 1 and 2 skip by 2 and 4 and round the output size up: a 4608 x 3288 window gives 2304 x
// 1644 in mode 1 and 1152 x 822 in mode 2. Each of modes 0-2 keeps only the current read-mode bits
// under its mask and sets its own bits. Higher modes keep the full size and the read mode as read.
CModel54BaseSdk::Readout54 CModel54BaseSdk::ReadoutFor(int width, int height, int mode,
                                                        int readMode) const {
    switch (mode) {
    case 0: return {1, width, height, (readMode & 0xF241) | 0x41};
    case 1: return {2, (width + 1) / 2, (height + 1) / 2, (readMode & 0xF2C3) | 0xC3};
    case 2: return {4, (width + 3) / 4, (height + 3) / 4, (readMode & 0xF3C7) | 0x1C7};
    default: return {1, width, height, readMode};
    }
}

// The frame's byte count is doubled in 16-bit mode, computed in long long, and both flags are set
// once it reaches kLargeFrameBytes.
void CModel54BaseSdk::SwitchLargeFrames() {
    const long long moved = static_cast<long long>(m_nTransferBytes) * (m_bBitMode16 ? 2 : 1);
    m_bSecondPair = m_bSyncSecondPair = moved >= kLargeFrameBytes ? 1 : 0;
}

// Byte i of the count goes to TRANSFER_0 + i, low byte first: 0x01020304 writes 04, 03, 02, 01.
void CModel54BaseSdk::ProgramTransfer54() {
    for (int i = 0; i < 4; ++i)
        WriteFpgaRegister(NOX_FPGA_TRANSFER_0 + i, m_nTransferBytes >> (8 * i));
    Wait(kTransferWaitMs);
    m_nProgrammedTransfer = m_nTransferBytes;
}

// The grouped-parameter hold is released at the end, as in every other window of this sensor
// map: a held sensor would not take later exposure and gain writes.
int CModel54BaseSdk::SetCaptureWindow(int x, int y, int width, int height, int mode) {
    if (!WindowAllowed54(x, y, width, height, mode)) return USB2_BAD_WINDOW;
    int readMode = 0;
    // A failed read leaves readMode 0, so only the mode's own bits are set.
    ReadRegister(kRegReadMode, &readMode);
    const Readout54 r = ReadoutFor(width, height, mode, readMode);
    // Buffers are allocated before any sensor write, so a failed allocation returns with the
    // sensor and the stored window unchanged.
    const int allocated = AllocFrameBuffers(r.outputWidth, 0, r.outputWidth, r.outputLines, 0,
                                            r.outputLines, kRingSlots);
    if (allocated != USB2_OK) return allocated;
    // Only the low five bits of mode are stored.
    StoreWindow(x, y, width, height, mode & 0x1F);
    // Start column and row are offset, then rounded down to a multiple of 4: x = 0 gives column 24
    // and y = 0 gives row 4.
    const int c = (x + 27) & ~3, row = (y + 7) & ~3;
    // Modes 0-2 use the output width plus 312 clocks, at least 2518. The full width gives 4920.
    // Mode 2 over the full width gives 1152 + 312 = 1464, raised to 2518.
    const int line = mode <= 2 ? std::max(r.outputWidth + 312, 2518) : width + 312;
    const NoxSensorWord words[] = {
        {kRegHold, 1},
        {kRegReadMode, static_cast<uint16_t>(r.readMode)},
        {0x344, static_cast<uint16_t>(c)},
        {0x348, static_cast<uint16_t>(c + width - 1)},
        {0x346, static_cast<uint16_t>(row)},
        {0x34A, static_cast<uint16_t>(row + height - 1)},
        {0x400, 0},
        {0x404, 16},
        {0x34C, static_cast<uint16_t>(r.outputWidth)},
        {0x34E, static_cast<uint16_t>(r.outputLines)},
        {kRegLineLength, static_cast<uint16_t>(line)},
        {kRegFrameLength, static_cast<uint16_t>(r.outputLines + 248)},
        {0x3010, 0x94},
        {0x3014, 0x3FC},
        {kRegReset, 0x10DE},
        {kRegHold, 0}};
    // All words, hold on and off included, go out in table order; their results are not checked.
    for (const NoxSensorWord& w : words) WriteRegister16(w.address, w.value);
    // The transfer programming and the large-frame flags both read m_nTransferBytes after the
    // buffers are allocated.
    ProgramTransfer54();
    SwitchLargeFrames();
    return USB2_OK;
}

int CModel54BaseSdk::SetTriggerMode(int on, int option) { return SetTriggerSequence(on, option); }

int CModel54BaseSdk::GetLineLength() {
    int value = 0;
    return ReadRegister(kRegLineLength, &value) ? value : kFailedLineLength;
}

// ---- the camera: generation detection, bridge, generation 4 ------------------------------------

CModel54Sdk::CModel54Sdk() {
    // The constructor already selects device 0 and drops its result, so the generation is detected
    // before any other call.
    InitModel(54, false);
    SelectDevice(0);
}

CModel54Sdk::~CModel54Sdk() = default;

// Sends an I2C read to the bridge device with the register in byte 4, under the same reply lock as
// FPGA reads. Unlike the FPGA read, it leaves *value untouched on failure.
int CModel54Sdk::ReadBridgeRegisterOnHandle(HANDLE handle, int reg, int* value) {
    DriverPacket request{}, reply{};
    request.bytes[0] = USB2_CMD_I2C_READ;
    request.bytes[1] = kBridgeDevice;
    request.bytes[2] = 1;
    request.bytes[3] = 1;
    request.bytes[4] = Byte(reg);
    std::unique_lock<std::mutex> replies(m_ReplyLock);
    if (ExchangePacket(handle, request, reply) != USB2_OK) return 0;
    replies.unlock();
    if (value) *value = reply.bytes[0];
    return 1;
}

// Static like the FPGA write, so CheckFrame can send it on the capture thread's handle.
int CModel54Sdk::WriteBridgeRegisterOnHandle(HANDLE handle, int reg, int value) {
    DriverPacket packet{};
    packet.bytes[0] = USB2_CMD_I2C_WRITE;
    packet.bytes[1] = kBridgeDevice;
    packet.bytes[2] = 2;
    packet.bytes[3] = Byte(reg);
    packet.bytes[4] = Byte(value);
    return SendPacket(handle, kUsb2PipeCommand, kDriverPacketBytes, packet.bytes) == USB2_OK ? 1 : 0;
}

// Without a bridge (below generation 4) nothing is read, and no value is made up.
int CModel54Sdk::ReadBridgeRegister(int reg, int* value) {
    // m_nGeneration is read atomically both here and in CheckFrame on the capture thread.
    if (m_nGeneration.load() < kGeneration4) return 0;
    HANDLE handle = nullptr;
    if (!OpenDriver(&handle, m_szDevicePath)) return 0;
    const int read = ReadBridgeRegisterOnHandle(handle, reg, value);
    CloseDriver(&handle);
    return read;
}

// The verify read fails below generation 4, so there the write is always sent. Otherwise the write
// is skipped only when the read succeeds and returns the low byte of value.
int CModel54Sdk::WriteBridgeRegister(int reg, int value, bool verify) {
    if (verify) {
        int current = 0;
        if (ReadBridgeRegister(reg, &current) && current == (value & 0xFF)) return 1;
    }
    HANDLE handle = nullptr;
    if (!OpenDriver(&handle, m_szDevicePath)) return 0;
    const int written = WriteBridgeRegisterOnHandle(handle, reg, value);
    CloseDriver(&handle);
    return written;
}

// Bit 15 selects the bridge: 0x800A reads bridge register 10, BRIDGE_LOCK. Other addresses go to
// the sensor through the base.
int CModel54Sdk::ReadRegister(int address, int* value) {
    if (address & kBridgeAddressFlag) return ReadBridgeRegister(address & 0xFF, value);
    return CNoxCmos16Sdk::ReadRegister(address, value);
}

int CModel54Sdk::WriteRegister(int address, int value) {
    if (address & kBridgeAddressFlag) return WriteBridgeRegister(address & 0xFF, value, false);
    return CNoxCmos16Sdk::WriteRegister(address, value);
}

// Compares against the low 16 bits of value; a failed read sends the write anyway.
int CModel54Sdk::WriteRegisterIfChanged(int address, int value) {
    int current = 0;
    if (ReadRegister(address, &current) && current == (value & 0xFFFF)) return 1;
    return WriteRegister(address, value);
}

// Chip 0x2E00 gives generation 1, and chip 0x2E01 with revision 0x3006 gives generation 4. Any
// other answer, or a failed read, leaves the stored generation as it was (0 on a new instance).
int CModel54Sdk::DetectSensorGeneration() {
    int chip = 0, revision = 0;
    if (!ReadRegister(0, &chip)) return m_nGeneration.load();
    if (chip == 0x2E00) m_nGeneration = 1;
    else if (chip == 0x2E01 && ReadRegister(2, &revision) && revision == 0x3006)
        m_nGeneration = kGeneration4;
    return m_nGeneration.load();
}

// FPGA marker 27 at 0 flags a reprogramme, and the marker is set to 1 so the next selection sees
// it set. If the marker read fails, m_bReprogramme keeps its value, 1 on a new instance.
int CModel54Sdk::SelectDevice(int deviceNumber, int videoStandard) {
    const int opened = OpenDevice(deviceNumber);
    if (opened != USB2_OK) return opened;
    int marker = 0;
    if (ReadFpgaRegister(kFpgaMarker, &marker)) {
        m_bReprogramme = marker == 0 ? 1 : 0;
        if (marker == 0) WriteFpgaRegister(kFpgaMarker, 1);
    }
    const int generation = DetectSensorGeneration();
    if (generation == 0) return 1;  // a sensor this adapter does not know
    // The base selection opens the device again and does its own clock read, programme and window.
    if (generation < kGeneration4) return CModel54BaseSdk::SelectDevice(deviceNumber, videoStandard);
    unsigned char selection = 0;
    // Generation 4 reads the selection from 0x302. ApplyClock then programmes sensor and bridge
    // only when a reprogramme is due.
    GetClock(&selection);
    ApplyClock();
    SetCaptureWindow(0, 0, kSensorWidth, kSensorHeight, 0);
    SetMirrorV(0);
    SetTriggerMode(0, 0);
    return USB2_OK;
}

// Divider 1 gives selection 2, divider 4 gives 1, anything else 0. A failed read reports the
// stored selection unchanged, and generation 4 still returns 1.
int CModel54Sdk::GetClock(unsigned char* selection) {
    const int generation = m_nGeneration.load();
    if (generation == 0) return 0;
    int divider = 0;
    const int read = ReadRegister(kRegClockDivider, &divider);
    if (read) m_nClockSelection = divider == 1 ? 2 : divider == 4 ? 1 : 0;
    if (selection) *selection = static_cast<unsigned char>(m_nClockSelection);
    return generation < kGeneration4 ? read : 1;
}

// Only stores the selection; nothing reaches the camera until ApplyClock. On generation 4 a
// changed selection flags a reprogramme, while ApplyClock reprogrammes generations 1-3 on every
// call.
int CModel54Sdk::SetClock(int selection) {
    const int generation = m_nGeneration.load();
    if (generation == 0) return 0;
    if (selection != m_nClockSelection) {
        m_nClockSelection = selection;
        if (generation >= kGeneration4) m_bReprogramme = 1;
    }
    return 1;
}

int CModel54Sdk::ApplyClock() {
    const int generation = m_nGeneration.load();
    if (generation == 0) return 0;
    if (generation < kGeneration4) return InitSensor();
    if (!m_bReprogramme) return 1;
    return RunGeneration4Programme();
}

// Order: FPGA reset pulse, bridge setup, sensor reset with 400 ms, bridge setup and lock words,
// clock words with the stored divider, analog words 10 ms apart, full-size frame words, then
// control word 0x44. After 150 ms come the bridge's size, format and resync, then 100 ms and the
// lock check. The reprogramme flag is cleared whatever the lock result.
int CModel54Sdk::RunGeneration4Programme() {
    SendInitCommand();
    WriteBridgeRegister(BRIDGE_SETUP, 8, false);
    WriteRegister(kRegReset, 1);
    Wait(400);
    WriteBridgeRegister(BRIDGE_SETUP, 0x24, false);
    WriteBridgeRegister(BRIDGE_LOCK, 0x20, false);
    const uint16_t d = static_cast<uint16_t>(ClockDivider());
    const NoxSensorWord clock[] = {{0x304, 6}, {0x306, 0x24}, {0x302, d},
                                   {0x300, 6}, {0x30A, d},    {0x308, 0x0C}};
    for (const NoxSensorWord& w : clock) WriteRegister(w.address, w.value);
    static constexpr NoxSensorWord kAnalog[] = {{0x3064, 0x845},  {0x30C0, 0x20},
                                                {0x3174, 0x8000}, {0x3ED8, 0x65A5},
                                                {0x3EDA, 0x2525}, {0x3EFA, 0x7444}};
    for (const NoxSensorWord& w : kAnalog) {
        Wait(10);
        WriteRegister(w.address, w.value);
    }
    Wait(10);
    WriteRegister(0x31C6, 0x40C);
    WriteRegister(0x31AE, 0x304);
    Wait(100);
    WriteRegister(kRegReset, 0x8040);
    WriteRegister(0x3004, 0x20);
    // 0x34C and 0x34E take the full 4608 x 3288 output here.
    static constexpr NoxSensorWord kFrame[] = {
        {0x3008, 0x121F}, {0x3002, 0x20}, {0x3006, 0xCF7}, {0x300A, 0xD6A}, {0x300C, 0x674},
        {0x400, 0},       {0x404, 0x10},  {0x34C, 4608},   {0x34E, 3288},   {0x3012, 200}};
    for (const NoxSensorWord& w : kFrame) {
        Wait(10);
        WriteRegister(w.address, w.value);
    }
    Wait(10);
    WriteRegister(kRegReset, 0x44);
    Wait(150);
    static constexpr NoxSensorWord kBridge[] = {
        {BRIDGE_SAMPLES_HIGH, 0x12}, {BRIDGE_SAMPLES_LOW, 0}, {BRIDGE_LINES_HIGH, 0x0C},
        {BRIDGE_LINES_LOW, 0xD8},    {BRIDGE_FORMAT, 0x60},   {BRIDGE_RESYNC, kResyncValue}};
    for (const NoxSensorWord& w : kBridge) WriteBridgeRegister(w.address, w.value, false);
    Wait(100);
    const int locked = CheckBridgeLock();
    m_bReprogramme = 0;
    return locked;
}

// A failed read counts as a bridge that is not locked.
int CModel54Sdk::CheckBridgeLock() {
    bool locked = false;
    bool resynchronised = false;
    for (int pass = 0; pass < kLockPasses; ++pass) {
        locked = true;
        for (int read = 0; read < kLockReads && locked; ++read) {
            int status = 0;
            locked = ReadBridgeRegister(BRIDGE_LOCK, &status) && (status & kLockedBit);
        }
        if (locked && !resynchronised) return 1;
        if (locked) continue;
        Wait(10);
        WriteBridgeRegister(BRIDGE_RESYNC, kResyncValue, false);
        Wait(10);
        resynchronised = true;
    }
    return locked ? 1 : 0;
}

// Generation 0 refuses every window; generations 1-3 take the base window with its direct sensor
// writes.
int CModel54Sdk::SetCaptureWindow(int x, int y, int width, int height, int mode) {
    const int generation = m_nGeneration.load();
    if (generation == 0) return USB2_BAD_WINDOW;
    if (generation < kGeneration4) return CModel54BaseSdk::SetCaptureWindow(x, y, width, height, mode);
    return SetCaptureWindow4(x, y, width, height, mode);
}

// Below 1024 samples a line the sensor is still given 1024 (0x34C) while the buffers take the
// t samples the picture has.
int CModel54Sdk::SetCaptureWindow4(int x, int y, int width, int height, int mode) {
    // Unlike the base window, words go through WriteRegister, and the geometry through
    // WriteRegisterIfChanged, so registers that already hold their values are not rewritten.
    if (!WindowAllowed54(x, y, width, height, mode)) return USB2_BAD_WINDOW;
    int readMode = 0;
    ReadRegister(kRegReadMode, &readMode);
    const Readout54 r = ReadoutFor(width, height, mode, readMode);
    const int t = r.outputWidth, n = r.outputLines;
    const int allocated = AllocFrameBuffers(t, 0, t, n, 0, n, kRingSlots);
    if (allocated != USB2_OK) return allocated;
    StoreWindow(x, y, width, height, mode & 0x1F);
    const int c = (x + 27) & ~3, row = (y + 7) & ~3;
    // Same rule as the base window with a floor of 3108, but the register takes a third: the full
    // width gives 4920, written as 1640, which GetLineLength multiplies back by 3.
    const int line = mode <= 2 ? std::max(t + 312, 3108) : width + 312;
    // Mode 2 over a 2048-wide window gives t = 512. The sensor then reads 4 x 1024 columns and
    // outputs 1024 samples, while the buffers take 512 and the bridge is told 500.
    const bool narrow = t < 1024;

    WriteRegister(kRegHold, 1);
    WriteRegister(kRegReadMode, r.readMode);
    WriteRegisterIfChanged(0x344, c);
    WriteRegisterIfChanged(0x348, narrow ? c + r.factor * 1024 - 1 : c + width - 1);
    WriteRegisterIfChanged(0x346, row);
    WriteRegisterIfChanged(0x34A, row + height - 1);
    WriteRegisterIfChanged(0x34C, narrow ? 1024 : t);
    WriteRegisterIfChanged(0x34E, n);
    WriteRegisterIfChanged(kRegLineLength, line / 3);
    WriteRegisterIfChanged(kRegFrameLength, n + 248);
    WriteRegister(kRegHold, 0);

    // The bridge gets 12 samples fewer than t, never below 0; each byte is written only when it
    // differs.
    const int samples = std::max(t - 12, 0);
    WriteBridgeRegister(BRIDGE_SAMPLES_HIGH, samples >> 8, true);
    WriteBridgeRegister(BRIDGE_SAMPLES_LOW, samples & 0xFF, true);
    WriteBridgeRegister(BRIDGE_LINES_HIGH, n >> 8, true);
    WriteBridgeRegister(BRIDGE_LINES_LOW, n & 0xFF, true);
    SwitchLargeFrames();

    // Control word 0x44 is rewritten. 400 ms later the bridge is resynchronised, and 400 ms after
    // that the window is marked done, before the transfer bytes are programmed.
    WriteRegister(kRegReset, 0x44);
    Wait(400);
    ResyncSensor();
    Wait(400);
    WriteBridgeRegister(BRIDGE_WINDOW_DONE, 0x80, false);
    ProgramTransfer54();
    return USB2_OK;
}

// With no recognised generation this reports success without touching the camera.
int CModel54Sdk::SetTriggerMode(int on, int option) {
    if (m_nGeneration.load() == 0) return 1;
    return SetTriggerSequence(on, option);
}

// Generation 4 replaces the init command with an FPGA reset pulse, 255 then 0, with 100 ms after
// each. The result is that of the second write.
int CModel54Sdk::SendInitCommand() {
    if (m_nGeneration.load() < kGeneration4) return CQVMSdkLib::SendInitCommand();
    WriteFpgaRegister(kFpgaReset, 255);
    Wait(100);
    const int written = WriteFpgaRegister(kFpgaReset, 0);
    Wait(100);
    return written;
}

// Below generation 4 there is no bridge to resynchronise, and success is reported.
int CModel54Sdk::ResyncSensor() {
    if (m_nGeneration.load() < kGeneration4) return 1;
    return WriteBridgeRegister(BRIDGE_RESYNC, kResyncValue, false);
}

// Generation 0 gives 0, and a failed read gives kFailedLineLength unscaled. Generation 4's
// register holds a third of the line, hence the factor 3.
int CModel54Sdk::GetLineLength() {
    const int generation = m_nGeneration.load();
    if (generation == 0) return 0;
    int value = 0;
    if (!ReadRegister(kRegLineLength, &value)) return kFailedLineLength;
    return generation >= kGeneration4 ? value * 3 : value;
}

// Line length in clocks times the register's line count, divided by the clock in kHz. At 24 MHz,
// 4920 clocks by 3536 lines is 17,397,120 / 24,000 = 724 ms. A failed register read counts as 256
// lines.
int CModel54Sdk::TimeOfRegisterMs(int address) {
    int lines = 0;
    if (!ReadRegister(address, &lines)) lines = 256;
    const long long clocks = static_cast<long long>(GetLineLength()) * lines;
    return static_cast<int>(clocks / (1000LL * PixelClockMhz(m_nClockSelection)));
}

int CModel54Sdk::GetExposureTimeMs() { return TimeOfRegisterMs(kRegExposure); }

int CModel54Sdk::GetFrameTimeMs() { return TimeOfRegisterMs(kRegFrameLength); }

// A failed read of the control register uses 0x44 as the base; bit 1 is then set on top of it.
int CModel54Sdk::RestartSensor() {
    int reset = 0;
    if (!ReadRegister(kRegReset, &reset)) reset = 0x44;
    // The times come from the camera's registers: a camera reporting nonsense (0xFFFF in all)
    // would hold the capture start for over half an hour.
    const int a = std::clamp(GetExposureTimeMs(), 0, kMaxExposureTimeMs);
    const int b = std::clamp(GetFrameTimeMs(), 0, kMaxFrameTimeMs);
    WriteRegister(kRegReset, reset | 2);
    Wait(100);
    WriteBridgeRegister(BRIDGE_RESYNC, kResyncValue, false);
    // At most 6717 + 1449 + 500 = 8666 ms.
    Wait(static_cast<DWORD>(a + b + 500));
    return 1;
}

// Installs CheckFrame, with this object as its context, before the base starts capturing.
int CModel54Sdk::StartCapture() {
    m_Capture.frameCheck = &CModel54Sdk::CheckFrame;
    m_Capture.frameCheckContext = this;
    return CQVMSdkLib::StartCapture();
}

// Runs on the capture thread with its handle. A bad status resynchronises the bridge and
// restarts the FPGA's frame logic; a failed status read counts as a good frame.
bool CModel54Sdk::CheckFrame(void* adapter, HANDLE device) {
    // A static callback, so members are reached through the context pointer. Below generation 4 no
    // frame is dropped.
    auto* self = static_cast<CModel54Sdk*>(adapter);
    if (self->m_nGeneration.load() < kGeneration4) return false;
    int status = 0;
    if (!self->ReadBridgeRegisterOnHandle(device, BRIDGE_FRAME_STATUS, &status)) return false;
    // A non-zero status resynchronises the bridge and pulses FPGA TRANSFER_0 with 255 then 0, all
    // on the capture handle, then drops the frame.
    if (status != 0) {
        WriteBridgeRegisterOnHandle(device, BRIDGE_RESYNC, kResyncValue);
        WriteFpgaRegisterOnHandle(device, NOX_FPGA_TRANSFER_0, 255);
        WriteFpgaRegisterOnHandle(device, NOX_FPGA_TRANSFER_0, 0);
        return true;
    }
    // On a good frame, a marker found at 0 is set back to 1, the state SelectDevice leaves it in.
    int marker = 0;
    if (self->ReadFpgaRegisterOnHandle(device, kFpgaMarker, &marker) && marker == 0)
        WriteFpgaRegisterOnHandle(device, kFpgaMarker, 1);
    return false;
}
