/*
 * Drives the four-output CCD heads. The constructor picks one row of kCcdHeadRows by head and
 * copies its limits into m_Params, and later methods read that row wherever the heads differ.
 * Front-end registers go through WriteRegister, which records each value in m_RegShadow before
 * sending it, so ReadRegister answers from that record and never asks the hardware. Exposure,
 * black level, mirror and taps go straight to FPGA registers as low and high bytes. Init loads the
 * front ends block by block with fixed pauses, turns on the FPGA enables, then applies the default
 * settings through the public setters.
 */
#include "camera/t2/heads/SensorPid3090.h"

#include "Clock.h"

using dv::CurrentClock;

namespace {

constexpr SensorCommonForm kForm{/*triggerModeReported=*/false, /*windowHasBinning=*/true};
// Front-end gain and black registers take 10 bits, 0 to 1023; higher bits are dropped, so 1030 is
// sent as 6.
constexpr uint32_t kTenBits = 0x3FF;
// The FPGA gain path sends gain x 64 as 16 bits; the largest row gain, 1023, gives 65472 (0xFFC0),
// which still fits.
constexpr int kGainScale = 64;
// Only reported to callers; Init writes no tap gains.
constexpr int kChannelGainDefault = 4096;
constexpr int kChannelValueMax = 0xFFFF;
// Pause before each FPGA enable and on both sides of the reset enable in Init.
constexpr int kEnablePauseMs = 1;
constexpr int kAnalogPauseMs = 2;
// Used only when the row's settleAfterLoad is set, which is the 0x30C0 row.
constexpr int kSettlePauseMs = 100;
// Set between the two reset blocks of Init, apart from EnableHead's list.
constexpr uint8_t kFpgaResetEnable = 0x21;
// The enables of the running head, in the order the start-up sets them.
constexpr uint8_t kFpgaEnables[] = {0x20, 0x22, 0x23, 0x1F, 0x24, 0x25, 0xE0};
// Tap registers, low and high byte, per tap 1 to 4.
constexpr uint8_t kTapGainRegisters[CSensorPid3090::kTapCount][2] = {
    {0x78, 0x79}, {0x7A, 0x7B}, {0x7C, 0x7D}, {0x7E, 0x7F}};
constexpr uint8_t kTapOffsetRegisters[CSensorPid3090::kTapCount][2] = {
    {0x70, 0x71}, {0x72, 0x73}, {0x74, 0x75}, {0x76, 0x77}};
constexpr uint8_t kMirrorBitH = 0x01;
constexpr uint8_t kMirrorBitV = 0x02;

// Only bits 0 to 15 of a value reach an FPGA pair: 0x12345 sends low 0x45 and high 0x23, and the 1
// is dropped.
uint8_t LowByte(int value) { return static_cast<uint8_t>(value & 0xFF); }
uint8_t HighByte(int value) { return static_cast<uint8_t>(value >> 8 & 0xFF); }

// Fills the out value only when a pointer is given and returns 1 either way, so a null pointer
// still succeeds.
int Put(int* out, int value) {
    if (out) *out = value;
    return 1;
}

}  // namespace

// The public form serves the 0x3090 head; the 0x30B0 and 0x30C0 classes pass their own head to the
// protected constructor.
CSensorPid3090::CSensorPid3090(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorPid3090(controller, i2cAddress, CcdHead::k3090) {}

CSensorPid3090::CSensorPid3090(CControllerBase* controller, uint8_t i2cAddress, CcdHead head)
    : CSensorCommon(controller, i2cAddress, kForm), m_Row(kCcdHeadRows[static_cast<int>(head)]) {
    // Marks each of the 2 x 4096 shadow entries unwritten, so ReadRegister fails for a register
    // until WriteRegister has stored it.
    for (std::atomic<uint32_t>& entry : m_RegShadow) entry.store(kRegisterUnwritten);
    SensorParams& p = m_Params;
    p.nSensorWidth = p.nDefaultWidth = p.nWindowWidth = m_Row.sensorWidth;
    p.nSensorHeight = p.nDefaultHeight = p.nWindowHeight = m_Row.sensorHeight;
    p.nLineLength = m_Row.lineLength;
    p.nFrameLength = m_Row.frameLength;
    p.nGainMin = m_Row.gainMin;
    p.nGainMax = m_Row.gainMax;
    p.nGain = p.nGainDefault = m_Row.gainDefault;
    p.bGainSupported = 1;
    p.nExposureMin = 1;
    p.nExposureMax = m_Row.exposureMax;
    // Under the relation in SetShutterTime, exposure register 1 is the longest exposure, so this
    // default selects the longest time.
    p.nExposure = p.nExposureDefault = 1;
    p.bExposureSupported = 1;
    p.nShutterMin = 1;
    p.nShutterMax = m_Row.shutterMax;
    p.nShutter = p.nShutterDefault = m_Row.shutterDefault;
    p.bShutterSupported = 0;
    p.nBlackMax = m_Row.blackMax;
    p.nBlack = p.nBlackDefault = m_Row.blackDefault;
    p.bBlackSupported = m_Row.blackSupported;
    p.bMirrorVSupported = 1;
    p.bMirrorHSupported = 1;
    p.nPixelClock = m_Row.pixelClock;
    p.nOrientation = m_Row.orientation;
}

CSensorPid30B0::CSensorPid30B0(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorPid3090(controller, i2cAddress, CcdHead::k30B0) {}

CSensorPid30C0::CSensorPid30C0(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorPid3090(controller, i2cAddress, CcdHead::k30C0) {}

int CSensorPid3090::IsReady() { return 1; }
int CSensorPid3090::SetWindow(int, int, int, int, int) { return 1; }
int CSensorPid3090::SetTriggerMode(int) { return 1; }
int CSensorPid3090::UserDataAccess(int, void*) { return 1; }

// Register access: the front ends through the shadow.

std::atomic<uint32_t>& CSensorPid3090::Shadow(int address) {
    // Bit 15 picks the bank and bits 0 to 11 the register, bits 12 to 14 take no part; e.g. 0x8005
    // maps to entry 4096 + 5 = 4101.
    const int bank = (address & kFrontEndB) ? 1 : 0;
    return m_RegShadow[bank * kBankRegisters + (address & kRegisterMask)];
}

int CSensorPid3090::WriteRegister(int address, uint32_t value) {
    if (!m_pController) return 0;
    // The shadow is stored before the request, so it holds the value whether or not the request
    // then succeeds.
    Shadow(address).store(value);
    // The cast to 16 bits keeps bit 15, so the controller receives the front-end select together
    // with the register.
    return m_pController->WriteRequestD0(static_cast<uint16_t>(address), value, kRegisterTimeoutMs);
}

int CSensorPid3090::ReadRegister(int address, uint32_t* value) {
    const uint32_t kept = Shadow(address).load();
    // Never-written registers fail; a stored value equal to the marker 0xAAAAAAAA also reads as
    // unwritten.
    if (kept == kRegisterUnwritten) return 0;
    if (value) *value = kept;
    return 1;
}

// Exposure, gain, black level.

int CSensorPid3090::SetExposureTime(int value) {
    if (!m_pController) return 0;
    // A failed low-byte write aborts with nothing recorded; the high-byte result is not checked,
    // and nExposure is set once the low byte is in.
    if (!m_pController->WriteFpgaRegister(kFpgaExposureLow, LowByte(value))) return 0;
    m_pController->WriteFpgaRegister(kFpgaExposureLow + 1, HighByte(value));
    m_Params.nExposure = value;
    return 1;
}

int CSensorPid3090::SetGain(int value) {
    // Only the 0x30C0 row sets gainInFpga; the other two heads send gain to both front ends.
    if (m_Row.gainInFpga) {
        if (!m_pController) return 0;
        // E.g. 100 becomes 6400 = 0x1900, written as low 0x00 to 0xA0 and high 0x19 to 0xA1.
        const int scaled = value * kGainScale;
        if (!m_pController->WriteFpgaRegister(kFpgaGainLow, LowByte(scaled)) ||
            !m_pController->WriteFpgaRegister(kFpgaGainLow + 1, HighByte(scaled)))
            return 0;
        m_Params.nGain = value;
        return 1;
    }
    const uint32_t masked = static_cast<uint32_t>(value) & kTenBits;
    // Front end B is written first; if it fails, A is not written and nGain keeps its old value.
    if (!WriteRegister(kFrontEndB | kGainRegister, masked) || !WriteRegister(kGainRegister, masked))
        return 0;
    // nGain keeps the masked value, so a request of 1030 records 6.
    m_Params.nGain = static_cast<int>(masked);
    return 1;
}

int CSensorPid3090::SetBlackLevel(int value) {
    if (m_pController) {
        // The FPGA pair gets the unmasked 16-bit value and these writes are not checked; only the
        // front-end writes below decide the result.
        m_pController->WriteFpgaRegister(kFpgaBlackLow, LowByte(value));
        m_pController->WriteFpgaRegister(kFpgaBlackLow + 1, HighByte(value));
    }
    const uint32_t masked = static_cast<uint32_t>(value) & kTenBits;
    if (!WriteRegister(kFrontEndB | kBlackRegister, masked) || !WriteRegister(kBlackRegister, masked))
        return 0;
    m_Params.nBlack = static_cast<int>(masked);
    return 1;
}

// The exposure register runs against the time: r = N - t / line time, so register 1 is the
// longest exposure. A request beyond either end takes that end and reports its time.
int CSensorPid3090::SetShutterTime(int tenthsOfMs) {
    // For the 0x3090 row, 15470 / 60000 gives 0.2578 tenths of a millisecond per line.
    const double lineTime = m_Row.lineTimeK / m_Params.nPixelClock;
    const uint32_t t = static_cast<uint32_t>(tenthsOfMs);
    // Zero is rejected; a negative request turns into a huge unsigned time and so lands on the
    // longest-exposure end.
    if (t == 0) return 0;
    // E.g. 0x3090 with t = 100: 902 - 100 / 0.2578 = 514.2, which becomes register 514.
    double r = m_Row.exposureN - t / lineTime;
    uint32_t reported = t;
    // A time past the longest exposure clamps to register 1 and reports nExposureMax x line time,
    // for 0x3090 901 x 0.2578 = 232.
    if (r < m_Params.nExposureMin) {
        r = m_Params.nExposureMin;
        reported = static_cast<uint32_t>(m_Params.nExposureMax * lineTime);
    } else if (r > m_Params.nExposureMax) {
        r = m_Params.nExposureMax;
        reported = static_cast<uint32_t>(m_Params.nExposureMin * lineTime);
    }
    // The register is truncated to an int; nShutter changes only after SetExposureTime has written
    // the low byte.
    if (!SetExposureTime(static_cast<int>(r))) return 0;
    m_Params.nShutter = static_cast<int>(reported);
    return 1;
}

// Taps.

int CSensorPid3090::WriteTapPair(const uint8_t (&pairs)[kTapCount][2], int tap, int value) {
    // Taps are numbered 1 to 4 and index the table at tap - 1; the byte writes are not checked, so
    // success only means the tap and controller were valid.
    if (!m_pController || tap < 1 || tap > kTapCount) return 0;
    m_pController->WriteFpgaRegister(pairs[tap - 1][0], LowByte(value));
    m_pController->WriteFpgaRegister(pairs[tap - 1][1], HighByte(value));
    return 1;
}

int CSensorPid3090::ReadTapPair(const uint8_t (&pairs)[kTapCount][2], int tap, int* value) {
    if (!m_pController || tap < 1 || tap > kTapCount) return 0;
    uint8_t low = 0, high = 0;
    // Both bytes must read back; on a failed read the caller's value is left untouched.
    if (!m_pController->ReadFpgaRegister(pairs[tap - 1][0], &low) ||
        !m_pController->ReadFpgaRegister(pairs[tap - 1][1], &high))
        return 0;
    // E.g. high 0x10 and low 0x00 give 4096, the reported default tap gain.
    if (value) *value = high * 256 + low;
    return 1;
}

int CSensorPid3090::SetChannelGain(int tap, int value) { return WriteTapPair(kTapGainRegisters, tap, value); }
int CSensorPid3090::GetChannelGain(int tap, int* value) { return ReadTapPair(kTapGainRegisters, tap, value); }
int CSensorPid3090::SetChannelOffset(int tap, int value) { return WriteTapPair(kTapOffsetRegisters, tap, value); }
int CSensorPid3090::GetChannelOffset(int tap, int* value) { return ReadTapPair(kTapOffsetRegisters, tap, value); }

int CSensorPid3090::GetChannelGainMin(int* value) { return Put(value, 0); }
// The limits span the whole 16-bit register pair; SetChannelGain and SetChannelOffset do not check
// against them.
int CSensorPid3090::GetChannelGainMax(int* value) { return Put(value, kChannelValueMax); }
int CSensorPid3090::GetChannelGainDefault(int* value) { return Put(value, kChannelGainDefault); }
int CSensorPid3090::GetChannelOffsetMin(int* value) { return Put(value, 0); }
int CSensorPid3090::GetChannelOffsetMax(int* value) { return Put(value, kChannelValueMax); }
int CSensorPid3090::GetChannelOffsetDefault(int* value) { return Put(value, 0); }

// Mirror: the 0x3090 head sets its bits for a flip, the others clear them.

int CSensorPid3090::SetMirrorBit(uint8_t bit, int on) {
    if (!m_pController) return 0;
    uint8_t bits = 0;
    // Read-modify-write keeps the other bits of FPGA register 0x3F; a failed read aborts before
    // any write.
    if (!m_pController->ReadFpgaRegister(kFpgaMirror, &bits)) return 0;
    // With mirrorBitMeansOn (the 0x3090 row), on sets the bit; on the other heads, on clears it
    // and off sets it.
    const bool set = (on != 0) == m_Row.mirrorBitMeansOn;
    bits = set ? static_cast<uint8_t>(bits | bit) : static_cast<uint8_t>(bits & ~bit);
    return m_pController->WriteFpgaRegister(kFpgaMirror, bits) ? 1 : 0;
}

int CSensorPid3090::SetMirrorV(int on) {
    if (!SetMirrorBit(kMirrorBitV, on)) return 0;
    // nMirrorV stores on as passed, not the bit written, so it reads the same on every head.
    m_Params.nMirrorV = on;
    return 1;
}

int CSensorPid3090::SetMirrorH(int on) {
    if (!SetMirrorBit(kMirrorBitH, on)) return 0;
    m_Params.nMirrorH = on;
    return 1;
}

// Start-up.

void CSensorPid3090::WriteFrontEnd(bool b, int reg, uint32_t value) {
    // Front end A uses the plain register number; B adds bit 15.
    WriteRegister((b ? kFrontEndB : 0) | reg, value);
}

template <size_t N>
void CSensorPid3090::WriteAll(const FrontEndWrite (&writes)[N]) {
    // Writes go out in array order, and their results are not checked.
    for (const FrontEndWrite& w : writes) WriteFrontEnd(w.b, w.reg, w.value);
}

void CSensorPid3090::WriteResetBlock() {
    // Init runs this block twice, before and after the FPGA reset enable.
    static constexpr FrontEndWrite kReset[] = {
        {true, 0x25, 0x1C018A0}, {true, 0x26, 0x1C018A0}, {true, 0x1C, 0},
        {true, 0xD1, 0x100000},  {false, 0xD1, 0x100000}, {true, 0x00, 4},
        {false, 0x00, 4},        {true, 0x15, 0},         {false, 0x15, 0}};
    WriteAll(kReset);
}

void CSensorPid3090::WriteSequencer() {
    static constexpr int kSequencerBase = 0x400;
    // Front end 0 is B and takes sequencer[0], matching the table's B-then-A order; the 192 words
    // go to registers 0x400 to 0x4BF.
    for (int frontEnd = 0; frontEnd < 2; ++frontEnd)
        for (int i = 0; i < kCcdSequencerWords; ++i)
            WriteFrontEnd(frontEnd == 0, kSequencerBase + i, m_Row.sequencer[frontEnd][i]);
}

void CSensorPid3090::WriteAnalogBlock() {
    static constexpr FrontEndWrite kLead[] = {
        {true, 0x20, 1}, {false, 0x20, 0}, {false, 0x0E, 0x100}, {true, 0x21, 0},
        {true, 0x22, 0x20026}, {true, 0x01, 0}, {false, 0x01, 0}};
    WriteAll(kLead);
    // g and k are the row's start-up values for front-end registers 0x05 and 0x06, the same
    // registers SetGain and SetBlackLevel rewrite later.
    const uint32_t g = m_Row.frontEndGain, k = m_Row.frontEndBlack;
    // B is loaded fully before A, and on each front end register 0x14 is written 0, then 1.
    const FrontEndWrite frontEnds[] = {
        {true, 0x04, 4},     {true, 0x05, g},     {true, 0x06, k},     {true, 0x0D, 0},
        {true, 0xD8, 0x888}, {true, 0x14, 0},     {true, 0x14, 1},     {false, 0x04, 4},
        {false, 0x05, g},    {false, 0x06, k},    {false, 0x0D, 0},    {false, 0x14, 0},
        {false, 0x14, 1},    {false, 0xD8, 0x888}};
    WriteAll(frontEnds);
}

void CSensorPid3090::WriteIdBlock(bool b) {
    static constexpr uint16_t kIdFirst = 0x44;
    WriteFrontEnd(b, 0x40, 2);
    WriteFrontEnd(b, 0x41, 0x41);
    WriteFrontEnd(b, 0x43, 14);
    for (int i = 0; i < kCcdIdRegisters; ++i) {
        // Two characters go in each register, the first in the high byte: codes 0x12 and 0x34 give
        // 0x1234.
        const uint32_t pair = static_cast<uint8_t>(kCcdIdText[2 * i]) << 8 | static_cast<uint8_t>(kCcdIdText[2 * i + 1]);
        WriteFrontEnd(b, kIdFirst + i, pair);
    }
    // Only register 0x4D differs between the front ends: 0x4018 for B and 0x4000 for A.
    const FrontEndWrite tail[] = {
        {b, 0x4A, 0},      {b, 0x4B, 0xF000},          {b, 0x4C, 0x203},
        {b, 0x4D, b ? 0x4018u : 0x4000u}, {b, 0x4E, 0x43}, {b, 0x4F, 0}, {b, 0xD2, 0x916400}};
    WriteAll(tail);
}

void CSensorPid3090::WriteLineTimingBlock(bool b) {
    // Register 0x3A takes lineTiming3A[0] for B and [1] for A, while 0x38 is the same for both.
    const FrontEndWrite timing[] = {
        {b, 0x30, 0x12000},  {b, 0x31, 0x10020},  {b, 0x32, 0x10020},         {b, 0x33, 0x10020},
        {b, 0x34, 0x13020},  {b, 0x35, 0x200},    {b, 0x36, 0x220022},        {b, 0x37, 0x220022},
        {b, 0x38, m_Row.lineTiming38}, {b, 0x39, 0x2000}, {b, 0x3A, m_Row.lineTiming3A[b ? 0 : 1]},
        {b, 0x3B, 0}};
    WriteAll(timing);
}

void CSensorPid3090::EnableHead() {
    // There is no controller check here; its only caller, Init, has already checked.
    for (uint8_t reg : kFpgaEnables) {
        // The pause comes before each enable, so the enables go out 1 ms apart in kFpgaEnables
        // order.
        CurrentClock().Sleep(kEnablePauseMs);
        m_pController->WriteFpgaRegister(reg, 1);
    }
}

int CSensorPid3090::Init() {
    // A missing controller is the only failure; every write and setter result below is ignored,
    // and 1 is returned.
    if (!m_pController) return 0;
    // Held until Init returns, so it covers the whole start-up.
    dv::ScopedTimerPeriod period;
    WriteResetBlock();
    CurrentClock().Sleep(kEnablePauseMs);
    m_pController->WriteFpgaRegister(kFpgaResetEnable, 1);
    CurrentClock().Sleep(kEnablePauseMs);
    WriteResetBlock();
    static constexpr FrontEndWrite kPrepare[] = {
        {true, 0x17, 0}, {true, 0x20, 1}, {false, 0x20, 0}, {true, 0x28, 0x42}, {false, 0x28, 0x42}};
    WriteAll(kPrepare);
    WriteSequencer();
    WriteAnalogBlock();
    // 2 ms pause after the analogue block, before the identification blocks.
    CurrentClock().Sleep(kAnalogPauseMs);
    WriteIdBlock(true);
    WriteIdBlock(false);
    static constexpr FrontEndWrite kClamp[] = {
        {true, 0x23, 14}, {false, 0x23, 14}, {true, 0x24, 2}, {false, 0x24, 2},
        {true, 0x2A, 1},  {true, 0x2B, 0},   {true, 0x2C, 0}, {false, 0x2A, 1},
        {false, 0x2B, 0}, {false, 0x2C, 0}};
    WriteAll(kClamp);
    WriteLineTimingBlock(true);
    WriteLineTimingBlock(false);
    static constexpr FrontEndWrite kOutputs[] = {
        {true, 0x00, 4},          {false, 0x00, 4},         {true, 0x73, 0x924924},
        {true, 0x7A, 0xFFFF43},   {true, 0x7C, 0x178001},   {true, 0x7D, 0x222E},
        {true, 0x7E, 0x4AC0BC},   {true, 0x7F, 0x3FFFFFF},  {true, 0x80, 0x3FFFFFF},
        {true, 0x81, 0x3FFFFFF},  {true, 0x82, 0x178001},   {true, 0x83, 0x222E},
        {true, 0x84, 0x4AC0BC},   {true, 0x85, 0x3FFFFFF},  {true, 0x86, 0x3FFFFFF},
        {true, 0x87, 0x3FFFFFF},  {true, 0x11, 1},          {true, 0x13, 0x3038063},
        {false, 0x11, 1},         {false, 0x13, 0x3038063}};
    WriteAll(kOutputs);
    // Only the 0x30C0 row waits here, 100 ms before the FPGA enables.
    if (m_Row.settleAfterLoad) CurrentClock().Sleep(kSettlePauseMs);
    EnableHead();
    const SensorParams& p = m_Params;
    // SetTriggerMode and SetWindow only return 1; the other setters apply the defaults to the
    // running head.
    SetTriggerMode(0);
    SetGain(p.nGainDefault);
    SetExposureTime(p.nExposureDefault);
    SetMirrorH(p.nMirrorHDefault);
    SetMirrorV(p.nMirrorVDefault);
    SetWindow(0, p.nSensorWidth, 0, p.nSensorHeight, 0);
    return 1;
}
