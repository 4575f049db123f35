/*
 * Gives every head operation a base answer, so a head overrides only what its hardware has. Most
 * operations return a fixed value. The getters for black level, PGA gain, mirror defaults and
 * extended exposure read m_Params through the kRecordAnswers table, using AnswerFromRecord or
 * ExposureExLimit. The FPGA helpers act through m_pController: ReadFirmwareVersion keeps the
 * version in m_nFpgaVersion after its first successful read, and PulseResync chooses its register
 * and value from the m_nModelVariant that SetModelVariant stored, so the variant must be set
 * before the pulse.
 */
#include "camera/t2/SensorBase.h"

#include "Clock.h"

namespace {

// The getters whose base answer the record holds: each writes one word through its
// out-parameter (when it has one) and returns another.
enum RecordAnswer {
    // Each value is a row index into kRecordAnswers, so the enum order and the table order must
    // stay identical.
    kIsBlackLevelSupported,
    kGetBlackLevel,
    kGetBlackLevelMin,
    kGetBlackLevelMax,
    kGetBlackLevelDefault,
    kIsAutoBlackLevelSupported,
    kGetAutoBlackLevel,
    kIsPgaGainSupported,
    kGetPgaGainMin,
    kGetPgaGainMax,
    kGetPgaGainLowDefault,
    kGetPgaGainHighDefault,
    kGetPgaGainLowValue,
    kGetPgaGainHighValue,
    kGetMirrorVDefault,
    kGetMirrorHDefault,
    kIsMirrorVSupported,
    kIsMirrorHSupported,
    kIsExposureExSupported,
    // Counts the rows and is checked by the static_assert below; it is not a row itself.
    kRecordAnswerCount
};

// Pairs two pointers to SensorParams members, which AnswerFromRecord dereferences against
// m_Params.
struct RecordAnswerRow {
    int32_t SensorParams::*written;  // null: nothing written
    int32_t SensorParams::*returned;
};

// Rows follow the enum order. For example, row 1 (kGetBlackLevel) writes nBlack through the
// out-parameter and returns bBlackSupported. Row 14 (kGetMirrorVDefault) writes nothing and
// returns nMirrorVDefault. A new getter needs an enum entry and a row at the same position.
constexpr RecordAnswerRow kRecordAnswers[] = {
    {nullptr, &SensorParams::bBlackSupported},
    {&SensorParams::nBlack, &SensorParams::bBlackSupported},
    {&SensorParams::nBlackMin, &SensorParams::bBlackSupported},
    {&SensorParams::nBlackMax, &SensorParams::bBlackSupported},
    {&SensorParams::nBlackDefault, &SensorParams::bBlackSupported},
    {nullptr, &SensorParams::bAutoBlackSupported},
    {&SensorParams::nAutoBlack, &SensorParams::bAutoBlackSupported},
    {nullptr, &SensorParams::bPgaSupported},
    {&SensorParams::nPgaMin, &SensorParams::bPgaSupported},
    {&SensorParams::nPgaMax, &SensorParams::bPgaSupported},
    {&SensorParams::nPgaLowDefault, &SensorParams::bPgaSupported},
    {&SensorParams::nPgaHighDefault, &SensorParams::bPgaSupported},
    {&SensorParams::nPgaLow, &SensorParams::bPgaSupported},
    {&SensorParams::nPgaHigh, &SensorParams::bPgaSupported},
    {nullptr, &SensorParams::nMirrorVDefault},
    {nullptr, &SensorParams::nMirrorHDefault},
    {nullptr, &SensorParams::bMirrorVSupported},
    {nullptr, &SensorParams::bMirrorHSupported},
    {nullptr, &SensorParams::bExposureExSupported},
};
// Catches a row count that differs from the enum, but not two rows that are in the wrong order.
static_assert(sizeof(kRecordAnswers) / sizeof(kRecordAnswers[0]) == kRecordAnswerCount,
              "one row per record answer");

// The base answers of the operations the record does not answer.
constexpr int kAbsent = 0;
// Returned by GetAltMode and GetReadoutMode, unlike the 0 that the other base answers give.
constexpr int kNoMode = -1;
// The three pixel format flags answer supported in the base, so a head lacking a format must
// override its flag.
constexpr int kFormatSupported = 1;

// FPGA registers of the resynchronisation pulse and the model variants that choose them.
constexpr uint8_t kResyncRegister = 108;
// Variant 103 or 115 pulses register 150 with 1. Variant 116 pulses register 108 with 9. Any other
// variant pulses register 108 with 1.
constexpr uint8_t kResyncRegisterAlt = 150;
constexpr int kVariantResyncAltA = 103;
constexpr int kVariantResyncAltB = 115;
constexpr int kVariantResync9 = 116;
constexpr uint8_t kResyncValue9 = 9;

}  // namespace

// The controller is not owned and may be null. ReadFirmwareVersion, PulseFpgaReset and PulseResync
// test it before use.
CSensorBase::CSensorBase(CControllerBase* controller, uint8_t i2cAddress)
    : m_pController(controller), m_nI2cAddress(i2cAddress) {}

CSensorBase::~CSensorBase() = default;

// Precondition: row is a RecordAnswer value below kRecordAnswerCount, because the array is indexed
// directly. A null out skips the write, but the returned word is still read from m_Params.
int CSensorBase::AnswerFromRecord(int row, int* out) const {
    const RecordAnswerRow& answer = kRecordAnswers[row];
    // Rows with a null written pointer never touch out, even when the caller passes one.
    if (answer.written && out) *out = m_Params.*answer.written;
    return m_Params.*answer.returned;
}

// Writes the value from word.Get() into seconds when seconds is non-null, and returns
// bExposureExSupported converted to double; the value itself is never the return.
double CSensorBase::ExposureExLimit(const WordPair& word, double* seconds) const {
    if (seconds) *seconds = word.Get();
    return static_cast<double>(m_Params.bExposureExSupported);
}

// Life, variant, readiness, window, trigger, bit depth.
int CSensorBase::SetModelVariant(int variant) {
    // PulseResync compares this stored variant against 103, 115 and 116.
    m_nModelVariant = variant;
    return variant;
}
// Only stores the word; m_nTriggerMode starts at 15 until a head or caller changes it.
void CSensorBase::SetTriggerModeValue(int word) { m_nTriggerMode = word; }
int CSensorBase::GetTriggerModeValue() { return m_nTriggerMode; }
// Every acting or testing operation from here on returns kAbsent (0), meaning failure or absent,
// until a head overrides it.
int CSensorBase::IsReady() { return kAbsent; }
int CSensorBase::Init() { return kAbsent; }
int CSensorBase::Handshake() { return kAbsent; }
int CSensorBase::ResetHead() { return kAbsent; }
int CSensorBase::SetWindow(int, int, int, int, int) { return kAbsent; }
int CSensorBase::GetWindow(int*, int*, int*, int*, int*) { return kAbsent; }
int CSensorBase::SetTriggerMode(int) { return kAbsent; }
int CSensorBase::GetTriggerMode(int*) { return kAbsent; }
int CSensorBase::SetTriggerOption(int) { return kAbsent; }
int CSensorBase::IsTriggerOptionSupported() { return kAbsent; }
int CSensorBase::IsFirmwareAbove4() { return kAbsent; }
int CSensorBase::SetBitMode16(int) { return kAbsent; }

// Exposure in lines, gains and their limits.
int CSensorBase::SetExposureTime(int) { return kAbsent; }
int CSensorBase::GetExposureTime(int*) { return kAbsent; }
int CSensorBase::SetGain(int) { return kAbsent; }
int CSensorBase::GetGain(int*) { return kAbsent; }
int CSensorBase::SetColorGainR(int) { return kAbsent; }
int CSensorBase::GetColorGainR(int*) { return kAbsent; }
int CSensorBase::SetColorGainG1(int) { return kAbsent; }
int CSensorBase::GetColorGainG1(int*) { return kAbsent; }
int CSensorBase::SetColorGainG2(int) { return kAbsent; }
int CSensorBase::GetColorGainG2(int*) { return kAbsent; }
int CSensorBase::SetColorGainB(int) { return kAbsent; }
int CSensorBase::GetColorGainB(int*) { return kAbsent; }
int CSensorBase::GetExposureTimeMin(int*) { return kAbsent; }
int CSensorBase::GetExposureTimeMax(int*) { return kAbsent; }
int CSensorBase::GetExposureTimeDefault(int*) { return kAbsent; }
int CSensorBase::GetGainMin(int*) { return kAbsent; }
int CSensorBase::GetGainMax(int*) { return kAbsent; }
int CSensorBase::GetGainDefault(int*) { return kAbsent; }
int CSensorBase::GetColorGainMin(int*) { return kAbsent; }
int CSensorBase::GetColorGainMax(int*) { return kAbsent; }
int CSensorBase::GetColorGainDefault(int*) { return kAbsent; }

// CCD analogue front end.
int CSensorBase::SetChannelGain(int, int) { return kAbsent; }
int CSensorBase::GetChannelGain(int, int*) { return kAbsent; }
int CSensorBase::GetChannelGainMin(int*) { return kAbsent; }
int CSensorBase::GetChannelGainMax(int*) { return kAbsent; }
int CSensorBase::GetChannelGainDefault(int*) { return kAbsent; }
int CSensorBase::SetChannelOffset(int, int) { return kAbsent; }
int CSensorBase::GetChannelOffset(int, int*) { return kAbsent; }
int CSensorBase::GetChannelOffsetMin(int*) { return kAbsent; }
int CSensorBase::GetChannelOffsetMax(int*) { return kAbsent; }
int CSensorBase::GetChannelOffsetDefault(int*) { return kAbsent; }

// Black level and programmable gain amplifier.
int CSensorBase::IsBlackLevelSupported() { return AnswerFromRecord(kIsBlackLevelSupported, nullptr); }
int CSensorBase::SetBlackLevel(int) { return kAbsent; }
int CSensorBase::GetBlackLevel(int* value) { return AnswerFromRecord(kGetBlackLevel, value); }
int CSensorBase::GetBlackLevelMin(int* value) { return AnswerFromRecord(kGetBlackLevelMin, value); }
int CSensorBase::GetBlackLevelMax(int* value) { return AnswerFromRecord(kGetBlackLevelMax, value); }
int CSensorBase::GetBlackLevelDefault(int* value) {
    return AnswerFromRecord(kGetBlackLevelDefault, value);
}
int CSensorBase::IsAutoBlackLevelSupported() {
    return AnswerFromRecord(kIsAutoBlackLevelSupported, nullptr);
}
int CSensorBase::SetAutoBlackLevel(int) { return kAbsent; }
int CSensorBase::GetAutoBlackLevel(int* state) { return AnswerFromRecord(kGetAutoBlackLevel, state); }
int CSensorBase::IsPgaGainSupported() { return AnswerFromRecord(kIsPgaGainSupported, nullptr); }
int CSensorBase::GetPgaGainMin(int* index) { return AnswerFromRecord(kGetPgaGainMin, index); }
int CSensorBase::GetPgaGainMax(int* index) { return AnswerFromRecord(kGetPgaGainMax, index); }
int CSensorBase::GetPgaGainLowDefault(int* index) {
    return AnswerFromRecord(kGetPgaGainLowDefault, index);
}
int CSensorBase::GetPgaGainHighDefault(int* index) {
    return AnswerFromRecord(kGetPgaGainHighDefault, index);
}
int CSensorBase::GetPgaGainLowValue(int* index) { return AnswerFromRecord(kGetPgaGainLowValue, index); }
int CSensorBase::GetPgaGainHighValue(int* index) {
    return AnswerFromRecord(kGetPgaGainHighValue, index);
}
int CSensorBase::SetPgaGainLow(int) { return kAbsent; }
int CSensorBase::SetPgaGainHigh(int) { return kAbsent; }
int CSensorBase::GetPgaGainLow(int*) { return kAbsent; }
int CSensorBase::GetPgaGainHigh(int*) { return kAbsent; }
int CSensorBase::GetPgaGainText(int, wchar_t*, int) { return kAbsent; }

// Exposure in 0.1 ms units and flips.
int CSensorBase::SetShutterTime(int) { return kAbsent; }
int CSensorBase::GetShutterTime(int*) { return kAbsent; }
int CSensorBase::GetShutterTimeMin(int*) { return kAbsent; }
int CSensorBase::GetShutterTimeMax(int*) { return kAbsent; }
int CSensorBase::GetShutterTimeDefault(int*) { return kAbsent; }
int CSensorBase::SetMirrorV(int) { return kAbsent; }
int CSensorBase::GetMirrorV(int*) { return kAbsent; }
int CSensorBase::SetMirrorH(int) { return kAbsent; }
int CSensorBase::GetMirrorH(int*) { return kAbsent; }
// Returns the record word nMirrorVDefault itself, not a support flag; nothing is written.
int CSensorBase::GetMirrorVDefault() { return AnswerFromRecord(kGetMirrorVDefault, nullptr); }
int CSensorBase::GetMirrorHDefault() { return AnswerFromRecord(kGetMirrorHDefault, nullptr); }
int CSensorBase::IsMirrorVSupported() { return AnswerFromRecord(kIsMirrorVSupported, nullptr); }
int CSensorBase::IsMirrorHSupported() { return AnswerFromRecord(kIsMirrorHSupported, nullptr); }

// User data, registers, clock, parameters, streaming.
int CSensorBase::UserDataAccess(int, void*) { return kAbsent; }
int CSensorBase::WriteRegister(int, uint32_t) { return kAbsent; }
int CSensorBase::ReadRegister(int, uint32_t*) { return kAbsent; }
int CSensorBase::WriteRegisterWhenReady(int, uint32_t) { return kAbsent; }
int CSensorBase::ReadRegisterWhenReady(int, uint32_t*) { return kAbsent; }
int CSensorBase::SetHeadOption(int) { return kAbsent; }
int CSensorBase::GetHeadOption(int*) { return kAbsent; }
int CSensorBase::Reserved88(int) { return kAbsent; }
int CSensorBase::Reserved89(int) { return kAbsent; }
int CSensorBase::Reserved90(int) { return kAbsent; }
int CSensorBase::Reserved91(int) { return kAbsent; }
int CSensorBase::SetClockMode(int) { return kAbsent; }
int CSensorBase::GetClockMode(int*) { return kAbsent; }
int CSensorBase::Reserved94() { return kAbsent; }
int CSensorBase::Reserved95() { return kAbsent; }

// A null destination returns 0 and copies nothing. Otherwise the whole record is copied by
// assignment and 1 is returned.
int CSensorBase::GetParameters(SensorParams* destination) {
    if (!destination) return 0;
    *destination = m_Params;
    return 1;
}

void CSensorBase::RestartStreaming() {}
void CSensorBase::ResyncStreaming() {}

// Defect correction, cooling, temperature, serial text, modes, thermistor.
int CSensorBase::IsDefectCorrectionSupported() { return kAbsent; }
int CSensorBase::SetDefectCorrection(int) { return kAbsent; }
int CSensorBase::GetDefectCorrection(uint8_t*) { return kAbsent; }
int CSensorBase::HasCooler() { return kAbsent; }
int CSensorBase::IsCoolerOn() { return kAbsent; }
int CSensorBase::SetCoolerOn(int) { return kAbsent; }
int CSensorBase::HasTemperature() { return kAbsent; }
int CSensorBase::GetTemperature(double*) { return kAbsent; }
int CSensorBase::UpdateTemperature() { return kAbsent; }
void CSensorBase::StartTemperatureMonitor() {}
void CSensorBase::StopTemperatureMonitor() {}
int CSensorBase::IsTemperatureMonitorRunning() { return kAbsent; }
int CSensorBase::SetTemperatureEnabled(int) { return kAbsent; }
int CSensorBase::HasSwitch130() { return kAbsent; }
int CSensorBase::GetSwitch130(int*) { return kAbsent; }
int CSensorBase::SetSwitch130(int) { return kAbsent; }
int CSensorBase::ReadSerialLine(char*, int) { return kAbsent; }
int CSensorBase::WriteSerialLine(const char*, int) { return kAbsent; }
int CSensorBase::IsModeSwitchSupported() { return kAbsent; }
int CSensorBase::GetModeSwitch(int*) { return kAbsent; }
int CSensorBase::SetModeSwitch(int) { return kAbsent; }
int CSensorBase::HasThermistor() { return kAbsent; }
int CSensorBase::Reserved121() { return kAbsent; }
int CSensorBase::Reserved122() { return kAbsent; }
int CSensorBase::GetCoolerTarget(int*) { return kAbsent; }
int CSensorBase::SetCoolerTarget(int) { return kAbsent; }

// Exposure in seconds, firmware, readout and pixel formats, FPGA flags.
int CSensorBase::IsExposureExSupported() { return AnswerFromRecord(kIsExposureExSupported, nullptr); }
// The limit reaches the caller only through seconds; the double result is the support flag, 0.0 or
// the flag's value.
double CSensorBase::GetExposureExMin(double* seconds) {
    return ExposureExLimit(m_Params.dExposureExMin, seconds);
}
double CSensorBase::GetExposureExMax(double* seconds) {
    return ExposureExLimit(m_Params.dExposureExMax, seconds);
}
double CSensorBase::GetExposureExDefault(double* seconds) {
    return ExposureExLimit(m_Params.dExposureExDefault, seconds);
}
// Follows the same pattern as the limits, but reads dExposureEx and returns the flag as int.
int CSensorBase::GetExposureEx(double* seconds) {
    if (seconds) *seconds = m_Params.dExposureEx.Get();
    return m_Params.bExposureExSupported;
}
int CSensorBase::SetExposureEx(double) { return kAbsent; }
int CSensorBase::HasShortExposureMode() { return kAbsent; }
int CSensorBase::GetShortExposureMode(int*) { return kAbsent; }
int CSensorBase::SetShortExposureMode(int) { return kAbsent; }
int CSensorBase::HasFirmwareInfo(int, int) { return kAbsent; }
int CSensorBase::GetFirmwareInfo(uint32_t*, uint16_t*, uint8_t*, uint8_t*) { return kAbsent; }
int CSensorBase::HasAltMode() { return kAbsent; }
// Both mode getters report -1 in the base, so callers can tell "no mode" apart from mode 0.
int CSensorBase::GetAltMode() { return kNoMode; }
int CSensorBase::SetAltMode(int) { return kAbsent; }
int CSensorBase::HasReadoutMode() { return kAbsent; }
int CSensorBase::GetReadoutMode() { return kNoMode; }
int CSensorBase::SetReadoutMode(int) { return kAbsent; }
int CSensorBase::IsMono8Supported() { return kFormatSupported; }
int CSensorBase::IsMono16Supported() { return kFormatSupported; }
int CSensorBase::IsColorSupported() { return kFormatSupported; }
int CSensorBase::IsFpgaFlag23Clear() { return kAbsent; }
int CSensorBase::SetFpgaFlag24() { return kAbsent; }
int CSensorBase::PulseFpgaReg185() { return kAbsent; }
int CSensorBase::HasCounter186Advanced() { return kAbsent; }
void CSensorBase::ReadStatusRegisters() {}
int CSensorBase::RefreshStatus() { return kAbsent; }
int CSensorBase::GetBinningStepCount() { return kAbsent; }

// A nonzero cached version is returned without contacting the controller, even when the controller
// is null.
int CSensorBase::ReadFirmwareVersion(uint16_t* version) {
    const uint16_t cached = m_nFpgaVersion.load();
    if (cached != 0) {
        if (version) *version = cached;
        return 1;
    }
    // With nothing cached and no controller, the result is 0 and version is left untouched.
    if (!m_pController) return 0;
    // At most 10 reads with a 100 ms pause before each retry, so a controller that always fails
    // costs about 9 × 100 = 900 ms before 0 is returned.
    for (int attempt = 0; attempt < kFirmwareReadAttempts; ++attempt) {
        if (attempt > 0) dv::CurrentClock().Sleep(kFirmwareReadPauseMs);
        uint16_t read = 0;
        // A failed read moves straight on to the next attempt; the read value is not stored.
        if (!m_pController->GetFpgaVersion(&read)) continue;
        // A successful read that yields 0 is stored as 0, which still means "not read", so the
        // next call reads again.
        m_nFpgaVersion.store(read);
        if (version) *version = read;
        return 1;
    }
    return 0;
}

// Without a controller this does nothing.
void CSensorBase::PulseFpgaReset() {
    if (!m_pController) return;
    // Kept alive across all three writes and both sleeps, and released on return.
    dv::ScopedTimerPeriod period;
    uint8_t value = 0;
    // A failed read is treated as 0, so the pulse then writes 0, 1, 0 and clears every other bit
    // of the register.
    if (!m_pController->ReadFpgaRegister(kFpgaResetRegister, &value)) value = 0;
    // Only bit 0 changes. For example, a read of 0x86 gives cleared 0x86 and set 0x87, so the
    // other bits are written back as they were.
    const uint8_t cleared = static_cast<uint8_t>(value & ~1u);
    const uint8_t set = static_cast<uint8_t>(value | 1u);
    // Write results are not checked; the sequence always runs to the end.
    m_pController->WriteFpgaRegister(kFpgaResetRegister, cleared);
    dv::CurrentClock().Sleep(kFpgaResetPauseMs);
    m_pController->WriteFpgaRegister(kFpgaResetRegister, set);
    dv::CurrentClock().Sleep(kFpgaResetPauseMs);
    m_pController->WriteFpgaRegister(kFpgaResetRegister, cleared);
}

// When resync is disabled, this returns 1 without touching hardware. The test comes before the
// controller check, so a null controller still gives 1 here.
int CSensorBase::PulseResync() {
    if (m_bResyncEnabled.load() == 0) return 1;
    if (!m_pController) return 0;
    uint8_t reg = kResyncRegister;
    uint8_t value = 1;
    // Example: variant 116 keeps register 108 but writes 9. Variant 115 moves to register 150 with
    // value 1.
    if (m_nModelVariant == kVariantResyncAltA || m_nModelVariant == kVariantResyncAltB)
        reg = kResyncRegisterAlt;
    else if (m_nModelVariant == kVariantResync9)
        value = kResyncValue9;
    dv::ScopedTimerPeriod period;
    m_pController->WriteFpgaRegister(reg, value);
    dv::CurrentClock().Sleep(1);
    // The register always returns to 0, ending the pulse.
    m_pController->WriteFpgaRegister(reg, 0);
    dv::CurrentClock().Sleep(1);
    // Returns 1 whatever the two writes reported.
    return 1;
}
