/*
 * Implements sensor control for two camera families. In one, registers take 16-bit values on a
 * 16-bit bus. In the other, each 8-bit register write opens the driver, sends one packet and
 * closes it again. Each family overrides the base class's register access, exposure, gain, mirror,
 * trigger, clock and window calls. Each model adds only its constructor arguments, an InitSensor
 * programme and, for the 16-bit window, a WindowFor table. Window calls check the window, allocate
 * frame buffers and store the window before writing any sensor register. For the 8-bit family,
 * SetCaptureWindow sets the line clocks and rows word that SetExposure later reads, so exposure
 * depends on the last window set.
 */
#include "camera/usb2/nox/NoxCmosModels2.h"

#include <algorithm>
#include <cstring>

namespace {

// The four colour gain registers; IsColorGainRegister accepts exactly these addresses and refuses
// any other with 0.
constexpr int kRegGreen1 = 0x3056, kRegBlue = 0x3058, kRegRed = 0x305A, kRegGreen2 = 0x305C;
constexpr int kRegColumnControl = 0x3044;
constexpr int kRegClockDivider = 0x302, kRegClockDivider2 = 0x30A, kRegPllMultiplier = 0x306;
constexpr int kMirrorHBit = 0x4000, kMirrorVBit = 0x8000;
constexpr int kMaxMode = 20;
// Every window call asks AllocFrameBuffers for this many frame slots.
constexpr int kRingSlots = 4;

// std::clamp needs low <= high; every caller here passes fixed bounds that keep that order.
int Limit(int value, int low, int high) { return std::clamp(value, low, high); }

// The clock divider of a selection: 4 (1), 1 (2), 2 (otherwise), and its reverse.
int DividerOf(int selection) { return selection == 1 ? 4 : selection == 2 ? 1 : 2; }
int SelectionOfDivider(int divider) { return divider == 1 ? 2 : divider == 4 ? 1 : 0; }

}  // namespace

// ---- the 16-bit map of types 52-55 -------------------------------------------------------------

CNoxCmos16Sdk::CNoxCmos16Sdk(int sensorWidth, int sensorHeight, int depth16, int depth8,
                             int gainBase, int defaultColorGain)
    : CNoxCmosSdk(sensorWidth, sensorHeight, depth16, depth8), m_nGainBase(gainBase),
      m_nDefaultColorGain(defaultColorGain) {}

int CNoxCmos16Sdk::ReadRegister(int address, int* value) { return ReadRegister16(address, value); }

int CNoxCmos16Sdk::WriteRegister(int address, int value) { return WriteRegister16(address, value); }

int CNoxCmos16Sdk::SetExposure(int value) {
    return WriteRegister(kRegExposure, Limit(value, kExposureMin, kExposureMax));
}

int CNoxCmos16Sdk::GetExposure() {
    int value = 0;
    // A failed read answers 0, the same as a register that holds 0.
    return ReadRegister(kRegExposure, &value) ? value : 0;
}

// Only the low 7 bits of the gain are kept, then the model's base is added: 200 becomes 200 & 0x7F
// = 72, so type 52 writes 0x1080 + 72 = 0x10C8.
int CNoxCmos16Sdk::SetGain(int value) { return WriteRegister(kRegGain, (value & 0x7F) + m_nGainBase); }

int CNoxCmos16Sdk::GetGain() {
    int value = 0;
    // Masking with 0x7F drops the base again, since both bases used here (0x1080, 0x1100) have no
    // bits in the low 7.
    return ReadRegister(kRegGain, &value) ? value & 0x7F : 0;
}

bool CNoxCmos16Sdk::IsColorGainRegister(int address) {
    return address == kRegGreen1 || address == kRegBlue || address == kRegRed || address == kRegGreen2;
}

int CNoxCmos16Sdk::SetColorGain(int colourRegister, int value) {
    if (!IsColorGainRegister(colourRegister)) return 0;
    // Colour gains use the same 7-bit mask and base as the global gain, so the two scales match.
    return WriteRegister(colourRegister, (value & 0x7F) + m_nGainBase);
}

int CNoxCmos16Sdk::ReadColorGain(int colourRegister, int* value) {
    if (!IsColorGainRegister(colourRegister)) return 0;
    int read = 0;
    if (!ReadRegister(colourRegister, &read)) return 0;
    if (value) *value = read & 0x7F;
    return 1;
}

int CNoxCmos16Sdk::GetDefaultColorGain(int colourRegister, int* value) {
    if (!IsColorGainRegister(colourRegister)) return 0;
    if (value) *value = m_nDefaultColorGain;
    return 1;
}

int CNoxCmos16Sdk::GetColorGainMin(int colourRegister, int* value) {
    if (!IsColorGainRegister(colourRegister)) return 0;
    if (value) *value = 0;
    return 1;
}

int CNoxCmos16Sdk::SetMirrorV(int on) {
    // The mask 0x7FFF keeps the other bits of the read mode and only bit 15 follows `on`; the
    // stored flag is set even when the update fails, and the call answers 0 either way.
    UpdateRegister(kRegReadMode, ~kMirrorVBit & 0xFFFF, on ? kMirrorVBit : 0);
    m_bMirrorV = on ? 1 : 0;
    return 0;
}

int CNoxCmos16Sdk::SetReadModeMirrorH(int on) {
    UpdateRegister(kRegReadMode, ~kMirrorHBit & 0xFFFF, on ? kMirrorHBit : 0);
    m_bMirrorH = on ? 1 : 0;
    return 0;
}

int CNoxCmos16Sdk::SetClock(int selection) {
    // Selection 1 gives divider 4, selection 2 gives 1, and any other selection gives 2; the same
    // divider goes into both divider registers.
    const int d = DividerOf(selection);
    const int first = WriteRegister(kRegClockDivider, d);
    const int second = WriteRegister(kRegClockDivider2, d);
    // Both writes are attempted even when the first fails; 1 only when both succeed.
    return first && second ? 1 : 0;
}

int CNoxCmos16Sdk::GetClock(unsigned char* selection) {
    int value = 0;
    if (!ReadRegister(kRegClockDivider, &value)) return 0;
    // The mapping is read back from 0x302 only: divider 1 reports 2, 4 reports 1, and 2 or any
    // unknown value reports 0.
    if (selection) *selection = static_cast<unsigned char>(SelectionOfDivider(value));
    return 1;
}

int CNoxCmos16Sdk::SetTriggerSequence(int on, int option) {
    // A failed FPGA write returns before any sensor register is touched. The results of the next
    // three writes are ignored, and the stored trigger mode changes only when the 0x3160 write
    // succeeds.
    if (!WriteFpgaRegister(NOX_FPGA_TRIGGER, on ? 37 : 0)) return 0;
    WriteRegister(0x3046, 0);
    WriteRegister(0x3048, 0x20);
    WriteRegister(0x3162, 0x9F);
    if (!WriteRegister(0x3160, option != 0 ? 4 : 0)) return 0;
    m_nTriggerMode = on ? 1 : 0;
    return 1;
}

// The mode is taken as unsigned, so negative modes are refused too.
bool CNoxCmos16Sdk::WindowAllowed(int x, int y, int width, int height, int mode) const {
    return static_cast<unsigned>(mode) <= kMaxMode && WindowFits(x, y, width, height, 4, 3);
}

// The factor starts at 1, so modes that keep the value (and 17 or 18 without binning) report no
// reduction.
int CNoxCmos16Sdk::ReadModeFor(int mode, int value, bool binning, int* factor) {
    *factor = 1;
    switch (mode) {
    case 0: return (value & 0xF241) | 0x41;
    // Mode 1 halves: a read mode of 0x0041 becomes (0x41 & 0xF2C3) | 0xC3 = 0xC3 with factor 2.
    case 1: *factor = 2; return (value & 0xF2C3) | 0xC3;
    case 2: *factor = 4; return (value & 0xF3C7) | 0x1C7;
    case 17:
        if (!binning) return value;
        *factor = 2;
        return (value & 0xF6C3) | 0x4C3;
    case 18:
        if (!binning) return value;
        *factor = 4;
        return (value & 0xFFC7) | 0xDC7;
    default: return value;
    }
}

// ---- types 52 and 53 ---------------------------------------------------------------------------

// The buffers take the output size the sensor is given, so that odd halves and quarters line up
// with what the camera sends.
int CNoxCmos5253Sdk::SetCaptureWindow(int x, int y, int width, int height, int mode) {
    if (!WindowAllowed(x, y, width, height, mode)) return USB2_BAD_WINDOW;
    int readMode = 0;
    // A failed read leaves readMode at 0, and the masks below are then applied to 0.
    ReadRegister(kRegReadMode, &readMode);
    int f = 1;
    readMode = ReadModeFor(mode, readMode, true, &f);
    int outWidth = width, outHeight = height;
    // Halves round up to an even count: width 1001 gives 500 + 1 = 501 and then 500, while width
    // 1002 gives 501 + 1 = 502.
    if (f == 2) outWidth = ((width / 2) + 1) & ~1, outHeight = ((height / 2) + 1) & ~1;
    // Quarters round up to a multiple of 4: width 1000 gives 250 + 3 = 253 and then 252.
    if (f == 4) outWidth = ((width / 4) + 3) & ~3, outHeight = ((height / 4) + 3) & ~3;
    const int allocated =
        AllocFrameBuffers(outWidth, 0, outWidth, outHeight, 0, outHeight, kRingSlots);
    if (allocated != USB2_OK) return allocated;
    // The mode is stored masked to 5 bits; every allowed mode (0..20) fits unchanged.
    StoreWindow(x, y, width, height, mode & 0x1F);

    const WindowRegisters w = WindowFor(x, y, width, height, mode, outWidth, outHeight);
    // Register 0x104 is set to 1 before the window registers and back to 0 after them.
    WriteRegister(0x104, 1);
    WriteRegister(kRegReadMode, readMode);
    WriteRegister(0x344, w.firstColumn);
    WriteRegister(0x348, w.lastColumn);
    WriteRegister(0x346, w.firstRow);
    WriteRegister(0x34A, w.lastRow);
    WriteRegister(0x400, 0);
    WriteRegister(0x404, 16);
    WriteRegister(0x34C, outWidth);
    WriteRegister(0x34E, outHeight);
    WriteRegister(0x342, w.lineLength);
    WriteRegister(0x340, w.frameLength);
    WriteRegister(0x3010, w.r3010);
    WriteRegister(0x3014, w.r3014);
    WriteRegister(0x3018, 0);
    // Only type 52 overrides SetsColumnControl to true, so only it sets bit 2 of 0x3044 here.
    if (SetsColumnControl()) UpdateRegister(kRegColumnControl, 0xFFFF, 4);
    UpdateRegister(kRegReset, 0xFFFF, 2);
    WriteRegister(0x104, 0);
    // The call answers with the frame transfer result, not with the register writes above, whose
    // results are all ignored.
    return ProgramFrameTransfer(m_nTransferBytes);  // a camera not told the transfer size fails
}

int CNoxCmos5253Sdk::SetMirrorH(int on) { return SetReadModeMirrorH(on); }

int CNoxCmos5253Sdk::SetTriggerMode(int on, int option) { return SetTriggerSequence(on, option); }

void CNoxCmos5253Sdk::ResetAfterSelect() {
    // After a device is selected, vertical mirroring and the trigger are both switched off; the
    // trigger option passed is 0.
    SetMirrorV(0);
    SetTriggerMode(0, 0);
}

// Sensor 3488 x 2616, gain base 0x1080 and a default colour gain of 32.
CModel52Sdk::CModel52Sdk() : CNoxCmos5253Sdk(3488, 2616, 0x85, 0x84, 0x1080, 32) { InitModel(52); }
CModel52Sdk::~CModel52Sdk() = default;

int CModel52Sdk::InitSensor() {
    WriteRegister(kRegReset, 1);
    // InitSensor answers with this FPGA write's result only; none of the sensor writes affect it.
    const int result = WriteFpgaRegister(NOX_FPGA_CLOCK, 0);
    WriteRegister(0x300, 4);
    WriteRegister(0x304, 4);
    WriteRegister(kRegPllMultiplier, 0x20);
    WriteRegister(0x308, 8);
    UpdateRegister(0x3016, 0xFFFF, 0x101);
    WriteRegister(kRegReset, 0x10D0);
    WriteRegister(0x0008, 0x150);
    WriteRegister(kRegReset, 0x10D8);
    WriteRegister(0x316C, 0xB468);
    WriteRegister(kRegColumnControl, 0x594);
    UpdateRegister(0x3080, 0xFFFF, 0x80);
    static constexpr NoxSensorWord kAnalog[] = {
        {0x308E, 0xD66A}, {0x3098, 0xECA4}, {0x309A, 0xA5A4}, {0x309C, 0x9900},
        {0x30B2, 0xC000}, {0x30E2, 0xFF},   {0x30E6, 0xFF},   {0x30EA, 0xA404},
        {0x30EE, 0xA40C}, {0x30F2, 0xA404}, {0x30FE, 0x705A}, {0x3100, 0x6C5C},
        {0x3102, 0xA25A}, {0x3106, 0x581C}, {0x311A, 0x6E1C}, {0x3128, 0xA402},
        {0x312A, 0xA602}, {0x3170, 0x814},  {0x317A, 0x8002}, {0x317C, 0x8002},
        {0x31C0, 0xFF},   {0x31C8, 0xA608}, {0x31CA, 0xFF},   {0x31CC, 0xFF},
        {0x31CE, 0xA502}, {0x31D0, 0xFF},   {0x3088, 0x60F8}, {0x301A, 0x10DC},
        {0x202, 0x1B5},   {0x3028, 8},      {0x302A, 8},      {0x302C, 0x0C},
        {0x302E, 8},      {0x3030, 8},      {0x3026, 0xFC7F}, {0x301A, 0x11DC},
        {0x3070, 4}};
    // The table is written in order, and order matters: 0x301A is written twice, first 0x10DC and
    // later 0x11DC, so the later value is the one left.
    for (const NoxSensorWord& w : kAnalog) WriteRegister(w.address, w.value);
    return result;
}

CNoxCmos5253Sdk::WindowRegisters CModel52Sdk::WindowFor(int x, int y, int width, int height,
                                                         int mode, int outputWidth,
                                                         int outputHeight) const {
    const bool binning = mode == 17 || mode == 18;
    // Without binning, a full 3488-wide output gives max(3648, 1780) = 3648 and a line length of
    // 7296; a binned 1744-wide output gives max(1904, 2560) = 2560, so 5120.
    const int line = std::max(outputWidth + 160, binning ? 2560 : 1780);
    return {x + 8, x + width + 16, y + 8, y + height + 16, 2 * line, outputHeight + 345,
            binning ? 0x238 : 0x100, binning ? 0xB1A : 0x56A};
}

int CModel52Sdk::SetClock(int selection) {
    // Type 52 picks its clock through the PLL multiplier 0x306 instead of the two dividers used by
    // the base class.
    return WriteRegister(kRegPllMultiplier, selection == 1 ? 16 : selection == 2 ? 64 : 32);
}

int CModel52Sdk::GetClock(unsigned char* selection) {
    int value = 0;
    if (!ReadRegister(kRegPllMultiplier, &value)) return 0;
    // The reverse of SetClock: 16 reports 1, 64 reports 2, and 32 or any other value reports 0.
    if (selection) *selection = static_cast<unsigned char>(value == 16 ? 1 : value == 64 ? 2 : 0);
    return 1;
}

// Sensor 3856 x 2764, gain base 0x1100 and a default colour gain of 64.
CModel53Sdk::CModel53Sdk() : CNoxCmos5253Sdk(3856, 2764, 5, 4, 0x1100, 64) { InitModel(53); }
CModel53Sdk::~CModel53Sdk() = default;

int CModel53Sdk::InitSensor() {
    WriteRegister(kRegReset, 1);
    const int result = WriteFpgaRegister(NOX_FPGA_CLOCK, 0);
    // The divider pair 0x302 and 0x30A starts at 2, the divider that the base SetClock uses for
    // selection 0.
    static constexpr NoxSensorWord kClock[] = {{0x300, 4},  {0x302, 2}, {0x304, 1},
                                               {0x306, 0x20}, {0x308, 8}, {0x30A, 2}};
    for (const NoxSensorWord& w : kClock) WriteRegister(w.address, w.value);
    UpdateRegister(0x3016, 0xFFFF, 0x101);
    // This table writes 0x306 again (0x10), so the later write replaces the 0x20 from the clock
    // table.
    static constexpr NoxSensorWord kAnalog[] = {
        {0x316C, 0x429},  {0x3174, 0x8000}, {0x3E40, 0xDC05}, {0x3E42, 0x6E22},
        {0x3E44, 0xDC22}, {0x3E46, 0xFF00}, {0x3ED4, 0xF998}, {0x3ED6, 0x9789},
        {0x3EDE, 0xE430}, {0x3EE0, 0xA43F}, {0x3EE2, 0xA4B7}, {0x3EEC, 0x1C1C},
        {0x31AE, 0x301},  {0x301A, 0x10DC}, {0x3040, 0x241},  {0x342, 0xEC0},
        {0x340, 0xB4C},   {0x3010, 0x48},   {0x3014, 0x228},  {0x3170, 0x71},
        {0x306, 0x10},    {0x3016, 0x121},  {0x3070, 4}};
    for (const NoxSensorWord& w : kAnalog) WriteRegister(w.address, w.value);
    return result;
}

CNoxCmos5253Sdk::WindowRegisters CModel53Sdk::WindowFor(int x, int y, int width, int height,
                                                         int mode, int outputWidth,
                                                         int outputHeight) const {
    const bool binning = mode == 17 || mode == 18;
    // Unlike type 52, the line length is not doubled, and r3010 and r3014 are the same whether or
    // not the mode bins.
    const int line = std::max(outputWidth + 254, binning ? 1816 : 1336);
    // Columns run from x + 32 to x + width + 31 and rows from y + 8 to y + height + 7, so each
    // range holds exactly width or height entries.
    return {x + 32, x + width + 31, y + 8, y + height + 7, line, outputHeight + 485, 0x100, 0x56A};
}

// ---- type 55 -----------------------------------------------------------------------------------

namespace {

constexpr int kReg55ColorMode = 0x30B0, kReg55ColumnCorrection = 0x30D4, kReg55BlackLevel = 0x301E;
constexpr int kReg55Subsampling = 0x3032;
constexpr int kColorBit = 0x80, kCorrectionBit = 0x8000;

}  // namespace

// Sensor 1280 x 960, gain base 0x1100, default colour gain 32.
CModel55Sdk::CModel55Sdk() : CNoxCmos16Sdk(1280, 960, 5, 4, 0x1100, 32) { InitModel(55); }
CModel55Sdk::~CModel55Sdk() = default;

int CModel55Sdk::SelectDevice(int deviceNumber, int videoStandard) {
    // The flag is cleared only when the device number changes, so selecting the same number again
    // skips the programme in InitSensor.
    if (deviceNumber != m_nDeviceNumber) m_bInitialised = 0;
    return CNoxCmosSdk::SelectDevice(deviceNumber, videoStandard);
}

int CModel55Sdk::InitSensor() {
    if (m_bInitialised) return 1;
    int reset = 0, correction = 0, analog = 0;
    // The current values are read before the reset pulse so they can be kept. If a read fails, the
    // fallbacks are 0xD9, 0xE007 and 0x1802.
    const bool resetRead = ReadRegister(kRegReset, &reset) != 0;
    const bool correctionRead = ReadRegister(kReg55ColumnCorrection, &correction) != 0;
    const bool analogRead = ReadRegister(0x3064, &analog) != 0;
    WriteFpgaRegister(6, 1);  // the sensor's reset line
    Wait(200);
    WriteFpgaRegister(6, 0);
    Wait(10);
    // Bit 0 is set in the kept value; the programme below then toggles bit 2 of this word.
    reset = resetRead ? reset | 1 : 0xD9;
    WriteRegister(kRegReset, reset);
    Wait(200);
    WriteRegister(0x3088, 0x8000);
    const uint16_t* sequencer = Nox55SequencerWords();
    // All sequencer words go to the same address 0x3086, in order, after 0x3088 is written.
    for (int i = 0; i < kNox55SequencerWords; ++i) WriteRegister(0x3086, sequencer[i]);
    if (!correctionRead) correction = 0xE007;
    // The column correction word is written with bit 15 clear and then set, each time between
    // clearing and setting bit 2 of the reset word, with 200 ms after every change.
    WriteRegister(kRegReset, reset & 0xFFFB);
    Wait(200);
    WriteRegister(kReg55ColumnCorrection, correction & 0x7FFF);
    WriteRegister(kRegReset, reset | 4);
    Wait(200);
    WriteRegister(kRegReset, reset & 0xFFFB);
    Wait(200);
    WriteRegister(kReg55ColumnCorrection, (correction & 0x7FFF) | kCorrectionBit);
    WriteRegister(kRegReset, reset | 4);
    Wait(200);
    static constexpr NoxSensorWord kClock[] = {
        {0x302C, 2}, {0x302A, 8}, {0x302E, 2}, {0x3030, 0x2C}, {kReg55ColorMode, 0x80}};
    for (const NoxSensorWord& w : kClock) WriteRegister(w.address, w.value);
    Wait(100);
    // Bits 7 and 8 of the kept or fallback value are cleared.
    WriteRegister(0x3064, (analogRead ? analog : 0x1802) & 0xFE7F);
    // This table writes 0x30B0 again (0x480), replacing the 0x80 written above.
    static constexpr NoxSensorWord kRest[] = {
        {0x3002, 0},     {0x3004, 0},     {0x3006, 0x3BF}, {0x3008, 0x4FF},
        {0x300A, 0x3E5}, {0x300C, 0x56C}, {0x30B0, 0x480}, {0x3012, 100},
        {0x30A2, 1},     {0x30A6, 1},     {0x3040, 0},     {0x3032, 0x20},
        {0x3028, 0x10},  {0x301A, 0x10DC}, {0x301E, 0x50}};
    for (const NoxSensorWord& w : kRest) WriteRegister(w.address, w.value);
    // The flag is set only after the whole programme; the results of the writes are not checked,
    // so the call answers 1.
    m_bInitialised = 1;
    return 1;
}

void CModel55Sdk::ResetAfterSelect() {
    SetMirrorV(0);
    SetTriggerMode(0, 0);
}

// Register 0x30B0 bit 7 follows the colour mode the same way as SetColorMode sets it (set for
// colour), so a window never undoes the colour mode.
int CModel55Sdk::SetCaptureWindow(int x, int y, int width, int height, int mode) {
    // Modes 2..20 pass the check but keep the full output size and leave 0x3032 alone.
    if (!WindowAllowed(x, y, width, height, mode)) return USB2_BAD_WINDOW;
    int outWidth = width, outHeight = height;
    // Halves round up: a 1279-wide window outputs 640 columns.
    if (mode == 1) outWidth = (width + 1) / 2, outHeight = (height + 1) / 2;
    const int allocated =
        AllocFrameBuffers(outWidth, 0, outWidth, outHeight, 0, outHeight, kRingSlots);
    if (allocated != USB2_OK) return allocated;
    StoreWindow(x, y, width, height, mode & 0x1F);
    if (mode == 0) UpdateRegister(kReg55Subsampling, 0xFFFC, 0);
    if (mode == 1) {
        int value = 0;
        // Bits 0-1 become 2; if the read fails, nothing is written and the sub-sampling keeps its
        // old value.
        if (ReadRegister(kReg55Subsampling, &value)) WriteRegister(kReg55Subsampling, (value & 0xFFFC) + 2);
    }
    UpdateRegister(kReg55ColorMode, ~kColorBit & 0xFFFF, m_nColorMode != 0 ? kColorBit : 0);
    WriteRegister(0x3002, y);
    WriteRegister(0x3004, x);
    // The last row is y plus the height rounded up to a multiple of 4, less 1: height 958 at y = 0
    // gives 959.
    WriteRegister(0x3006, y + ((height + 3) & ~3) - 1);
    WriteRegister(0x3008, x + ((width + 3) & ~3) - 1);
    WriteRegister(0x300A, height + 30);
    // A 1280-wide window gives exactly 1388; narrower windows are raised to 1388.
    WriteRegister(0x300C, std::max(width + 108, 1388));
    return ProgramFrameTransfer(m_nTransferBytes);  // a camera not told the transfer size fails
}

int CModel55Sdk::RestartColumnCorrection() {
    int value = 0;
    if (!ReadRegister(kReg55ColumnCorrection, &value)) return 0;
    if (value & kCorrectionBit) WriteRegister(kReg55ColumnCorrection, value & ~kCorrectionBit);
    // Answers 0 without any write when the read fails; otherwise it answers with the last write's
    // result.
    return WriteRegister(kReg55ColumnCorrection, value | kCorrectionBit);
}

int CModel55Sdk::SetMirrorH(int on) {
    UpdateRegister(kRegReadMode, ~kMirrorHBit & 0xFFFF, on ? kMirrorHBit : 0);
    // Mirroring on this model also restarts the column correction; the restart's result is
    // ignored, and the call answers 0.
    RestartColumnCorrection();
    m_bMirrorH = on ? 1 : 0;
    return 0;
}

int CModel55Sdk::SetTriggerMode(int on, int) {
    // The FPGA trigger becomes 1 or 0; a failure stops the call before the sensor is touched.
    if (!WriteFpgaRegister(NOX_FPGA_TRIGGER, on != 0)) return 0;
    int value = 0;
    if (!ReadRegister(kRegReset, &value)) return 0;
    // Bits 2, 8 and 11 of the reset word are cleared, then bits 8 and 11 are set when on, or bit 2
    // when off.
    if (!WriteRegister(kRegReset, (value & 0xF6FB) + (on ? 0x900 : 4))) return 0;
    m_nTriggerMode = on ? 1 : 0;
    return 1;
}

int CModel55Sdk::SetColorMode(int mode) {
    // The base call runs first, so m_nColorMode, which SetCaptureWindow reads, already holds the
    // new mode when the register is updated.
    CQVMSdkLib::SetColorMode(mode);
    return UpdateRegister(kReg55ColorMode, ~kColorBit & 0xFFFF, mode != 0 ? kColorBit : 0);
}

int CModel55Sdk::GetBlackLevel(int* value) { return ReadRegister(kReg55BlackLevel, value); }

int CModel55Sdk::SetBlackLevel(int value) {
    // Limited to 0..65535, the full 16-bit register.
    return WriteRegister(kReg55BlackLevel, Limit(value, 0, kBlackLevelMax));
}

// ---- types 62 and 63 ---------------------------------------------------------------------------

namespace {

constexpr int kRegHold = 0x208, kRegTrigger = 0x20B, kRegBinning = 0x20D, kRegMirror = 0x20E;
constexpr int kRegPeriod = 0x214, kRegFrameLength = 0x210, kRegShutter = 0x28D;
constexpr int kRegCropping = 0x500, kRegCropX = 0x510, kRegCropY = 0x512, kRegCropW = 0x514;
constexpr int kRegCropH = 0x516, kRegGain62 = 0x404, kRegGainHigh62 = 0x405;
constexpr int kControlStart = 0x20, kControlHold = 0x60;
constexpr int kFpgaExposureTime = 20;
constexpr int kFpgaTrigger6263 = 17;

}  // namespace

// The line clocks start at the model's defaultLineClocks until a window sets them.
CNoxCmos6263Sdk::CNoxCmos6263Sdk(int width, int height, const Geometry62& geometry)
    : CNoxCmosSdk(width, height, 5, 4), m_Geometry(geometry),
      m_nLineClocks(geometry.defaultLineClocks) {}

// Only the low byte of the value is sent, so wider values go through WriteWide.
int CNoxCmos6263Sdk::WriteRegister(int address, int value) {
    const unsigned char bytes[3] = {static_cast<unsigned char>(address >> 8),
                                    static_cast<unsigned char>(address),
                                    static_cast<unsigned char>(value)};
    HANDLE handle = nullptr;
    // The driver is opened and closed around every single write.
    if (!OpenDriver(&handle, m_szDevicePath)) return 0;
    const int result = WriteRegisterPacket(handle, 3, bytes);
    CloseDriver(&handle);
    return result == USB2_OK ? 1 : 0;
}

// A read whose replies do not come is reported as failed, never as a value of 0.
int CNoxCmos6263Sdk::ReadRegister(int address, int* value) {
    // The value is cleared first, so every failure leaves 0 in it.
    if (value) *value = 0;
    HANDLE handle = nullptr;
    if (!OpenDriver(&handle, m_szDevicePath)) return 0;
    DriverPacket packet{};
    packet.bytes[0] = USB2_CMD_READ_REGISTER;
    packet.bytes[1] = static_cast<unsigned char>(address >> 8);
    packet.bytes[2] = static_cast<unsigned char>(address);
    // m_ReplyLock is held from the send through both receives and released before the driver is
    // closed.
    std::unique_lock<std::mutex> replies(m_ReplyLock);
    int result = SendPacket(handle, kUsb2PipeCommand, kDriverPacketBytes, packet.bytes);
    Wait(kReadWaitMs);
    if (result == USB2_OK) {
        // The first reply is read and discarded; the result and the value come only from the
        // second.
        ReceivePacket(handle, kUsb2PipeReply, kDriverPacketBytes, packet.bytes);
        result = ReceivePacket(handle, kUsb2PipeReply, kDriverPacketBytes, packet.bytes);
        Wait(kReadWaitMs);
    }
    replies.unlock();
    CloseDriver(&handle);
    if (result != USB2_OK) return 0;
    if (value) *value = packet.bytes[0];
    return 1;
}

int CNoxCmos6263Sdk::SendSensorControl(int code, int value) {
    DriverPacket packet{};
    packet.bytes[0] = USB2_CMD_WRITE_CONTROL;
    packet.bytes[1] = static_cast<unsigned char>(code);
    packet.bytes[2] = static_cast<unsigned char>(value);
    return SendCommand(packet);
}

// Writes lowest byte first and masks only the last byte: 0x12345 over 3 bytes with mask 0x0F
// writes 0x45, 0x23, 0x01. Every byte is attempted, and the call answers 1 only if all writes
// succeeded.
int CNoxCmos6263Sdk::WriteWide(int address, int bytes, uint32_t value, int highMask) {
    int written = 1;
    for (int i = 0; i < bytes; ++i) {
        int part = static_cast<int>((value >> (8 * i)) & 0xFF);
        if (i == bytes - 1) part &= highMask;
        written &= WriteRegister(address + i, part);
    }
    return written;
}

int CNoxCmos6263Sdk::RunProgramme(const NoxSensorProgramme& programme, bool secondControl) {
    // The closing writes and waits follow the model's table in a fixed order, and the call answers
    // 1 whatever the writes returned.
    SendSensorControl(kControlStart, 1);
    if (secondControl) SendSensorControl(kControlHold, 1);
    Wait(500);
    for (int i = 0; i < programme.count; ++i)
        WriteRegister(programme.words[i].address, programme.words[i].value);
    Wait(10);
    static constexpr NoxSensorWord kClosing[] = {
        {0x0289, 0x16}, {0x028A, 0}, {0x028B, 0x16}, {0x028C, 0},    {0x028D, 0x0A}, {0x028E, 0},
        {0x028F, 0},    {0x0412, 8}, {0x0454, 0x50}, {0x0455, 0},    {0x0200, 0}};
    for (const NoxSensorWord& w : kClosing) WriteRegister(w.address, w.value);
    Wait(2);
    WriteRegister(0x020A, 0);
    WriteRegister(0x02AA, 0);
    WriteRegister(0x02AE, 0);
    return 1;
}

void CNoxCmos6263Sdk::ResetAfterSelect() {
    SetMirrorH(0);
    SetMirrorV(0);
    // The option 1 is ignored by this family's SetTriggerMode.
    SetTriggerMode(0, 1);
}

// The window is checked and its buffers made before any register is written: a width or height
// that is no multiple of 4 (of the halves at half resolution) is refused with the buffers' code
// and the camera keeps the window it streams.
int CNoxCmos6263Sdk::SetCaptureWindow(int x, int y, int width, int height, int mode) {
    // Only full (0) and half (1) resolution are accepted here, unlike the 0..20 of the 16-bit map.
    if ((mode != 0 && mode != 1) || !WindowFits(x, y, width, height, 4, 3)) return USB2_BAD_WINDOW;
    const int f = mode == 1 ? 2 : 1;
    // g and k are the output width and height rounded up to a multiple of 4. Width 1002 in mode 0
    // gives 1004, which differs, so it is refused; in mode 1, width 1000 gives 500, which is
    // accepted.
    const int g = ((width / f) + 3) & ~3, k = ((height / f) + 3) & ~3;
    if (g != width / f) return USB2_BAD_WIDTH;
    if (k != height / f) return USB2_BAD_LINES;
    const Geometry62& geo = m_Geometry;
    // The window start rounded up to a multiple of 4, then halved: x = 5 gives ((5 + 3) / 4) * 2 =
    // 4.
    const int xh = ((x + 3) / 4) * 2, yh = ((y + 3) / 4) * 2;
    // At half resolution the window, with its 4-column offset, must fit within halfColumns (1232
    // on type 62).
    if (mode == 1 && xh + 4 + g > geo.halfColumns) return USB2_BAD_WIDTH;
    const int allocated =
        mode == 1 ? AllocFrameBuffers(geo.halfColumns, xh + 4, g, k + yh + geo.halfFirstLine,
                                      yh + geo.halfFirstLine, k, kRingSlots)
                  : AllocFrameBuffers(width, 0, g, height, 0, k, kRingSlots);
    if (allocated != USB2_OK) return allocated;
    // Reached only after allocation succeeded, so a refused window leaves both the stored window
    // and the sensor unchanged.
    StoreWindow(x, y, width, height, mode);

    // The window writes are bracketed by the hold register and the hold control packet, the same
    // sequence SetTriggerMode uses.
    WriteRegister(kRegHold, 1);
    if (mode == 1) {
        // Only the row and column counts change at half resolution; the stored starts keep their
        // previous values.
        m_nSensorWindow[2] = geo.halfRows, m_nSensorWindow[3] = geo.halfColumns;
        WriteRegister(kRegBinning, 0x11);
        WriteRegister(kRegCropping, 0);
        m_nLineClocks = geo.halfPeriod;
    } else {
        // Starts round up to even, and the counts round up to even less 1: height 1536 gives 1535
        // in the rows word read by SetExposure.
        m_nSensorWindow[0] = (y + 1) & ~1, m_nSensorWindow[1] = (x + 1) & ~1;
        m_nSensorWindow[2] = ((height + 1) & ~1) - 1, m_nSensorWindow[3] = ((width + 1) & ~1) - 1;
        const int x4 = (x + 3) & ~3, y4 = (y + 3) & ~3;
        WriteRegister(kRegBinning, 0);
        // The crop origin counts back from the edge: a full 2448-wide window at x = 0 on type 62
        // gives 2456 - 2448 - 0 = 8.
        WriteWide(kRegCropX, 2, static_cast<uint32_t>(geo.columnsEdge - g - x4), 0x1F);
        WriteWide(kRegCropY, 2, static_cast<uint32_t>(geo.rowsEdge - y4 - k), 0x0F);
        WriteWide(kRegCropW, 2, static_cast<uint32_t>(g), 0x1F);
        WriteWide(kRegCropH, 2, static_cast<uint32_t>(k), 0x0F);
        WriteRegister(kRegCropping, 3);
        // Full width on type 63: (2048 + 208) * 3 / 2 = 3384, the same as its default.
        m_nLineClocks = (g + geo.periodExtra) * 3 / 2;
    }
    WriteWide(kRegPeriod, 2, static_cast<uint32_t>(m_nLineClocks), mode == 1 ? 0xFF : 0x1F);
    SendSensorControl(kControlHold, 0);
    WriteRegister(kRegHold, 0);
    SendSensorControl(kControlHold, 1);

    // The transfer size is written, with its wait, only when it differs from the last size
    // programmed here.
    if (m_nTransferBytes != m_nProgrammedTransfer) {
        WriteTransferSize(m_nTransferBytes);
        Wait(kTransferWaitMs);
        m_nProgrammedTransfer = m_nTransferBytes;
    }
    const long long moved = static_cast<long long>(m_nTransferBytes) * (m_bBitMode16 ? 2 : 1);
    // In 16-bit mode the byte count is doubled before it is compared with kLargeFrameBytes; both
    // flags get the same result.
    m_bSecondPair = m_bSyncSecondPair = moved >= kLargeFrameBytes ? 1 : 0;
    return USB2_OK;
}

uint32_t CNoxCmos6263Sdk::ExposureTime(int lineClocks, int lines) {
    // The product is taken in 64 bits so large line counts cannot overflow. For 3384 clocks and
    // 1500 lines: 50,760,000,000 / 74250 = 683636, then 683499, then 3,417,495. For 1 line: 455,
    // then 318, then 1590, which is raised to 1792.
    long long t = static_cast<long long>(lineClocks) * lines * 10000 / 74250;
    if (t > 137) t -= 137;
    t *= 5;
    if (t < 1792) t = 1792;
    if (t > 0xFFFFFFFFLL) t = 0xFFFFFFFFLL;
    return static_cast<uint32_t>(t);
}

int CNoxCmos6263Sdk::SetExposure(int value) {
    // The value is masked to 16 bits before it is limited: -1 becomes 65535 and then 32767, and
    // 70000 becomes 4464.
    const int v = Limit(value & 0xFFFF, 1, kExposureMax);
    m_nExposure = v;
    const uint32_t t = ExposureTime(m_nLineClocks, v);
    // The time goes into FPGA registers 20..23, lowest byte first.
    for (int i = 0; i < 4; ++i)
        WriteFpgaRegister(kFpgaExposureTime + i, static_cast<int>((t >> (8 * i)) & 0xFF));
    const int frame = GetRowsWord() + m_Geometry.frameExtra;
    // On type 63 at full size the frame is 1535 + 281 = 1816 lines. An exposure of 1500 gives a
    // shutter of 316 and a frame length of 1816, while 2000 gives a shutter of 10 and a frame
    // length of 2000.
    const bool shortExposure = v < frame;
    WriteWide(kRegShutter, 3, static_cast<uint32_t>(shortExposure ? frame - v : 10), 0x0F);
    WriteWide(kRegFrameLength, 3, static_cast<uint32_t>(shortExposure ? frame : v), 0x0F);
    // The results of the FPGA and sensor writes are not checked.
    return 1;
}

int CNoxCmos6263Sdk::SetGain(int value) {
    // Limited to 0..480: 480 = 0x1E0 writes 0xE0 to the low register and 1 to the high one.
    const int g = Limit(value, 0, kGainMax);
    const int low = WriteRegister(kRegGain62, g & 0xFF);
    const int high = WriteRegister(kRegGainHigh62, (g >> 8) & 1);
    return low && high ? 1 : 0;
}

int CNoxCmos6263Sdk::GetGain() {
    int low = 0, high = 0;
    if (!ReadRegister(kRegGain62, &low) || !ReadRegister(kRegGainHigh62, &high)) return 0;
    return low + 256 * high;
}

int CNoxCmos6263Sdk::WriteMirrors(int mirrorH, int mirrorV) {
    // A mirror that is off sets its bit (2 horizontal, 1 vertical), so both off writes 3 and both
    // on writes 0.
    return WriteRegister(kRegMirror, (mirrorH ? 0 : 2) + (mirrorV ? 0 : 1));
}

int CNoxCmos6263Sdk::SetMirrorH(int on) {
    // Each setter writes both mirrors, pairing the new value with the other stored flag; on
    // failure it answers -1 and the stored flag is unchanged.
    if (!WriteMirrors(on, m_bMirrorV)) return -1;
    m_bMirrorH = on ? 1 : 0;
    return 0;
}

int CNoxCmos6263Sdk::SetMirrorV(int on) {
    if (!WriteMirrors(m_bMirrorH, on)) return -1;
    m_bMirrorV = on ? 1 : 0;
    return 0;
}

int CNoxCmos6263Sdk::SetTriggerMode(int on, int) {
    WriteRegister(kRegHold, 1);
    const int written = WriteRegister(kRegTrigger, on != 0);
    SendSensorControl(kControlHold, 0);
    WriteRegister(kRegHold, 0);
    SendSensorControl(kControlHold, 1);
    // The hold bracket is always completed before a failed write is reported; the FPGA trigger and
    // the stored mode change only after success.
    if (!written) return 0;
    WriteFpgaRegister(NOX_FPGA_TRIGGER, on ? kFpgaTrigger6263 : 0);
    m_nTriggerMode = on ? 1 : 0;
    return 1;
}

// The clock is fixed: SetClock ignores the selection, and GetClock reports 0.
int CNoxCmos6263Sdk::SetClock(int) { return 1; }

int CNoxCmos6263Sdk::GetClock(unsigned char* selection) {
    if (selection) *selection = 0;
    return 1;
}

// No line checksum and no line tags: the picture lines as the camera sends them.
int CNoxCmos6263Sdk::CopyRawFrame(void* destination, const unsigned char* frame) {
    if (!destination || !frame) return USB2_NO_BUFFER;
    const size_t sample = m_bBitMode16 ? 2 : 1;
    auto* out = static_cast<unsigned char*>(destination);
    // When a line holds only the picture, the frame is one block copy, refused if it is larger
    // than a slot.
    if (m_nPictureWidth == m_nLineLength && m_nPictureLines == m_nFrameLines) {
        const size_t bytes = static_cast<size_t>(m_nPictureWidth) * m_nPictureLines * sample;
        if (bytes > static_cast<size_t>(m_nSlotSize)) return USB2_BAD_WIDTH;
        std::memcpy(out, frame, bytes);
        return USB2_OK;
    }
    const size_t row = static_cast<size_t>(m_nPictureWidth) * sample;
    const size_t end = (static_cast<size_t>(m_nFirstLine + m_nPictureLines - 1) * m_nLineLength +
                        m_nLineOffset + m_nPictureWidth) * sample;
    if (end > static_cast<size_t>(m_nSlotSize)) return USB2_BAD_WIDTH;
    for (int i = 0; i < m_nPictureLines; ++i) {
        const size_t from =
            (static_cast<size_t>(m_nFirstLine + i) * m_nLineLength + m_nLineOffset) * sample;
        std::memcpy(out + i * row, frame + from, row);
    }
    return USB2_OK;
}

namespace {

// Values in declaration order of Geometry62: edges, period extra, the three half-resolution
// values, half first line, frame extra, default line clocks.
constexpr CNoxCmos6263Sdk::Geometry62 kGeometry62{2456, 2052, 464, 1028, 1232, 2196, 2, 320, 3984};
constexpr CNoxCmos6263Sdk::Geometry62 kGeometry63{2056, 1544, 208, 776, 1032, 1692, 4, 281, 3384};

}  // namespace

CModel62Sdk::CModel62Sdk() : CNoxCmos6263Sdk(2448, 2048, kGeometry62) { InitModel(62); }
CModel62Sdk::~CModel62Sdk() = default;
// Type 62 also sends the hold control before its 500 ms wait; type 63 sends only the start
// control.
int CModel62Sdk::InitSensor() { return RunProgramme(Nox62Programme(), true); }

CModel63Sdk::CModel63Sdk() : CNoxCmos6263Sdk(2048, 1536, kGeometry63) { InitModel(63); }
CModel63Sdk::~CModel63Sdk() = default;
int CModel63Sdk::InitSensor() { return RunProgramme(Nox63Programme(), false); }
