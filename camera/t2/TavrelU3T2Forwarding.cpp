// The operations of the T2 adapter that hand a request to the sensor head, one line each, in the
// order of the interface. Without a head each answers its fixed value: 0, except -1 for the
// alternative and readout modes and 1 for the pixel-format and FPGA-flag questions. A head getter
// that writes its value through an out-parameter and returns a support flag is answered in one of
// three ways: the value whatever the flag (ValueOf), the value only when the flag is set
// (ValueIfOk), or the value through the caller's out-parameter with the flag as the result
// (OutIfOk).
#include "camera/t2/TavrelU3T2Base.h"

namespace {

// Fallback for calls forwarded with no head attached. Setters, support questions and the plain
// forwarded getters then all report 0.
constexpr int kNoHead = 0;
// GetAltMode and GetReadoutMode return this with no head, so a caller can tell "no mode" apart
// from mode 0.
constexpr int kNoMode = -1;
// With no head, the pixel-format questions, the FPGA flag calls and HasCounter186Advanced report
// 1. A headless adapter therefore claims mono8, mono16 and colour, and reports success from
// SetFpgaFlag24 without doing anything.
constexpr int kAssumed = 1;

// The head's answer, or the fixed one without a head.
template <class R, class... P, class... A>
R Forward(CSensorBase* head, R fallback, R (CSensorBase::*op)(P...), A... args) {
    // R is deduced from both the fallback and the member pointer, so the fallback must have
    // exactly the head's return type. That is why the double-returning exposure calls pass 0.0 and
    // not kNoHead. The argument types A are deduced separately from P and converted at the call,
    // so HasFirmwareInfo can pass plain int literals.
    return head ? (head->*op)(args...) : fallback;
}

// Overload for void head operations: with no head there is no result to fall back on, so the call
// does nothing and reports nothing.
template <class... P, class... A>
void Forward(CSensorBase* head, void (CSensorBase::*op)(P...), A... args) {
    if (head) (head->*op)(args...);
}

using Getter = int (CSensorBase::*)(int*);

// Ignores the getter's support flag. value starts at 0, so 0 comes back when there is no head or
// when the head writes nothing. A head that writes 5 and returns 0 still yields 5.
int ValueOf(CSensorBase* head, Getter op) {
    int value = 0;
    if (head) (head->*op)(&value);
    return value;
}

// Keeps the value only when the flag is set: writing 7 and returning 1 yields 7, but writing 7 and
// returning 0 yields 0. A real 0 and a failure cannot be told apart.
int ValueIfOk(CSensorBase* head, Getter op) {
    int value = 0;
    return head && (head->*op)(&value) ? value : 0;
}

// The caller's out-parameter is written only on success, so after a 0 result it still holds
// whatever it held before. With a null out, a successful head still gives 1.
int OutIfOk(CSensorBase* head, Getter op, int* out) {
    int value = 0;
    if (!head || !(head->*op)(&value)) return 0;
    if (out) *out = value;
    return 1;
}

// Reads a field of the head's cached m_Params, chosen by pointer-to-member, instead of calling the
// head. The result is whatever that block last held, or 0 without a head.
int WordOf(const CSensorBase* head, int32_t SensorParams::*word) {
    return head ? head->m_Params.*word : 0;
}

}  // namespace

// Life and open.
int CTavrelU3T2Base::GetSensorParameters(SensorParams* destination) {
    // A null destination returns 0 without asking the head. Otherwise the result is the head's
    // answer, or 0 with no head.
    return destination ? Forward(m_pSensor, kNoHead, &CSensorBase::GetParameters, destination) : 0;
}

// Clock, window, flips, trigger, geometry.
int CTavrelU3T2Base::GetClockMode(int* mode) { return OutIfOk(m_pSensor, &CSensorBase::GetClockMode, mode); }
int CTavrelU3T2Base::SetMirrorH(int on) { return Forward(m_pSensor, kNoHead, &CSensorBase::SetMirrorH, on); }
int CTavrelU3T2Base::SetMirrorV(int on) { return Forward(m_pSensor, kNoHead, &CSensorBase::SetMirrorV, on); }
// Both mirror getters answer 0 for "not mirrored" and for a failed or headless read alike.
int CTavrelU3T2Base::GetMirrorH() { return ValueIfOk(m_pSensor, &CSensorBase::GetMirrorH); }
int CTavrelU3T2Base::GetMirrorV() { return ValueIfOk(m_pSensor, &CSensorBase::GetMirrorV); }
int CTavrelU3T2Base::GetMirrorHDefault() { return Forward(m_pSensor, kNoHead, &CSensorBase::GetMirrorHDefault); }
int CTavrelU3T2Base::GetMirrorVDefault() { return Forward(m_pSensor, kNoHead, &CSensorBase::GetMirrorVDefault); }
int CTavrelU3T2Base::IsMirrorVSupported() { return Forward(m_pSensor, kNoHead, &CSensorBase::IsMirrorVSupported); }
int CTavrelU3T2Base::IsMirrorHSupported() { return Forward(m_pSensor, kNoHead, &CSensorBase::IsMirrorHSupported); }
// Unlike GetClockMode, the pointer goes straight to the head. Whether mode is written on failure
// is up to the head, and with no head it is left untouched.
int CTavrelU3T2Base::GetTriggerMode(int* mode) { return Forward(m_pSensor, kNoHead, &CSensorBase::GetTriggerMode, mode); }
// These words and the geometry below come from the cached parameter block, not from a fresh query
// of the head.
int CTavrelU3T2Base::GetParameterWord6() { return WordOf(m_pSensor, &SensorParams::nAttribute6); }
int CTavrelU3T2Base::GetParameterWord7() { return WordOf(m_pSensor, &SensorParams::nAttribute7); }
int CTavrelU3T2Base::GetMaxWidth() { return WordOf(m_pSensor, &SensorParams::nSensorWidth); }
int CTavrelU3T2Base::GetMaxHeight() { return WordOf(m_pSensor, &SensorParams::nSensorHeight); }
int CTavrelU3T2Base::GetDefaultWidth() { return WordOf(m_pSensor, &SensorParams::nDefaultWidth); }
int CTavrelU3T2Base::GetDefaultHeight() { return WordOf(m_pSensor, &SensorParams::nDefaultHeight); }
int CTavrelU3T2Base::GetOriginX() { return WordOf(m_pSensor, &SensorParams::nOriginX); }
int CTavrelU3T2Base::GetOriginY() { return WordOf(m_pSensor, &SensorParams::nOriginY); }

// Gain, exposure in 0.1 ms, in lines and in seconds.
int CTavrelU3T2Base::SetGain(unsigned short value) { return Forward(m_pSensor, kNoHead, &CSensorBase::SetGain, static_cast<int>(value)); }
// Gain, shutter and exposure-line getters all go through ValueOf, so the head's support flag is
// dropped and 0 stands for "no head" as well.
int CTavrelU3T2Base::GetGain() { return ValueOf(m_pSensor, &CSensorBase::GetGain); }
int CTavrelU3T2Base::GetGainMin() { return ValueOf(m_pSensor, &CSensorBase::GetGainMin); }
int CTavrelU3T2Base::GetGainMax() { return ValueOf(m_pSensor, &CSensorBase::GetGainMax); }
int CTavrelU3T2Base::GetGainDefault() { return ValueOf(m_pSensor, &CSensorBase::GetGainDefault); }
int CTavrelU3T2Base::GetShutterTime() { return ValueOf(m_pSensor, &CSensorBase::GetShutterTime); }
int CTavrelU3T2Base::GetShutterTimeMin() { return ValueOf(m_pSensor, &CSensorBase::GetShutterTimeMin); }
int CTavrelU3T2Base::GetShutterTimeMax() { return ValueOf(m_pSensor, &CSensorBase::GetShutterTimeMax); }
int CTavrelU3T2Base::GetShutterTimeDefault() { return ValueOf(m_pSensor, &CSensorBase::GetShutterTimeDefault); }
int CTavrelU3T2Base::SetExposureTime(int lines) { return Forward(m_pSensor, kNoHead, &CSensorBase::SetExposureTime, lines); }
int CTavrelU3T2Base::GetExposureTime() { return ValueOf(m_pSensor, &CSensorBase::GetExposureTime); }
int CTavrelU3T2Base::GetExposureTimeMin() { return ValueOf(m_pSensor, &CSensorBase::GetExposureTimeMin); }
int CTavrelU3T2Base::GetExposureTimeMax() { return ValueOf(m_pSensor, &CSensorBase::GetExposureTimeMax); }
int CTavrelU3T2Base::GetExposureTimeDefault() { return ValueOf(m_pSensor, &CSensorBase::GetExposureTimeDefault); }
int CTavrelU3T2Base::IsExposureExSupported() { return Forward(m_pSensor, kNoHead, &CSensorBase::IsExposureExSupported); }
// Returns the head's flag, and seconds is written by the head only. With no head the result is 0
// and seconds keeps its old contents.
int CTavrelU3T2Base::GetExposureEx(double* seconds) { return Forward(m_pSensor, kNoHead, &CSensorBase::GetExposureEx, seconds); }
// Min, max and default return double with a 0.0 fallback. With no head, seconds is not written.
double CTavrelU3T2Base::GetExposureExMin(double* seconds) { return Forward(m_pSensor, 0.0, &CSensorBase::GetExposureExMin, seconds); }
double CTavrelU3T2Base::GetExposureExMax(double* seconds) { return Forward(m_pSensor, 0.0, &CSensorBase::GetExposureExMax, seconds); }
double CTavrelU3T2Base::GetExposureExDefault(double* seconds) { return Forward(m_pSensor, 0.0, &CSensorBase::GetExposureExDefault, seconds); }

// CCD tap gains and offsets, colour gains.
int CTavrelU3T2Base::SetChannelGain(int tap, int value) { return Forward(m_pSensor, kNoHead, &CSensorBase::SetChannelGain, tap, value); }
// The head's getter also takes a tap index, so it does not fit the Getter shape and is called
// directly. Like ValueOf, it ignores the flag and answers 0 with no head.
int CTavrelU3T2Base::GetChannelGain(int tap) {
    int value = 0;
    if (m_pSensor) m_pSensor->GetChannelGain(tap, &value);
    return value;
}
int CTavrelU3T2Base::GetChannelGainMin() { return ValueOf(m_pSensor, &CSensorBase::GetChannelGainMin); }
int CTavrelU3T2Base::GetChannelGainMax() { return ValueOf(m_pSensor, &CSensorBase::GetChannelGainMax); }
int CTavrelU3T2Base::GetChannelGainDefault() { return ValueOf(m_pSensor, &CSensorBase::GetChannelGainDefault); }
int CTavrelU3T2Base::SetChannelOffset(int tap, int value) { return Forward(m_pSensor, kNoHead, &CSensorBase::SetChannelOffset, tap, value); }
// Same pattern as GetChannelGain: the flag is ignored and 0 comes back when no head is attached.
int CTavrelU3T2Base::GetChannelOffset(int tap) {
    int value = 0;
    if (m_pSensor) m_pSensor->GetChannelOffset(tap, &value);
    return value;
}
int CTavrelU3T2Base::GetChannelOffsetMin() { return ValueOf(m_pSensor, &CSensorBase::GetChannelOffsetMin); }
int CTavrelU3T2Base::GetChannelOffsetMax() { return ValueOf(m_pSensor, &CSensorBase::GetChannelOffsetMax); }
int CTavrelU3T2Base::GetChannelOffsetDefault() { return ValueOf(m_pSensor, &CSensorBase::GetChannelOffsetDefault); }
// No range check here; the limits are only reported by GetColorGainMin and GetColorGainMax.
int CTavrelU3T2Base::SetColorGainR(int value) { return Forward(m_pSensor, kNoHead, &CSensorBase::SetColorGainR, value); }
int CTavrelU3T2Base::GetColorGainR() { return ValueOf(m_pSensor, &CSensorBase::GetColorGainR); }
int CTavrelU3T2Base::SetColorGainG1(int value) { return Forward(m_pSensor, kNoHead, &CSensorBase::SetColorGainG1, value); }
int CTavrelU3T2Base::GetColorGainG1() { return ValueOf(m_pSensor, &CSensorBase::GetColorGainG1); }
int CTavrelU3T2Base::SetColorGainG2(int value) { return Forward(m_pSensor, kNoHead, &CSensorBase::SetColorGainG2, value); }
int CTavrelU3T2Base::GetColorGainG2() { return ValueOf(m_pSensor, &CSensorBase::GetColorGainG2); }
int CTavrelU3T2Base::SetColorGainB(int value) { return Forward(m_pSensor, kNoHead, &CSensorBase::SetColorGainB, value); }
int CTavrelU3T2Base::GetColorGainB() { return ValueOf(m_pSensor, &CSensorBase::GetColorGainB); }
int CTavrelU3T2Base::GetColorGainMin() { return ValueOf(m_pSensor, &CSensorBase::GetColorGainMin); }
int CTavrelU3T2Base::GetColorGainMax() { return ValueOf(m_pSensor, &CSensorBase::GetColorGainMax); }
int CTavrelU3T2Base::GetColorGainDefault() { return ValueOf(m_pSensor, &CSensorBase::GetColorGainDefault); }

// Black level, sensor registers, streaming.
int CTavrelU3T2Base::IsBlackLevelSupported() { return Forward(m_pSensor, kNoHead, &CSensorBase::IsBlackLevelSupported); }
int CTavrelU3T2Base::SetBlackLevel(int value) { return Forward(m_pSensor, kNoHead, &CSensorBase::SetBlackLevel, value); }
int CTavrelU3T2Base::GetBlackLevel() { return ValueOf(m_pSensor, &CSensorBase::GetBlackLevel); }
int CTavrelU3T2Base::GetBlackLevelMin() { return ValueOf(m_pSensor, &CSensorBase::GetBlackLevelMin); }
int CTavrelU3T2Base::GetBlackLevelMax() { return ValueOf(m_pSensor, &CSensorBase::GetBlackLevelMax); }
int CTavrelU3T2Base::GetBlackLevelDefault() { return ValueOf(m_pSensor, &CSensorBase::GetBlackLevelDefault); }
int CTavrelU3T2Base::IsAutoBlackLevelSupported() { return Forward(m_pSensor, kNoHead, &CSensorBase::IsAutoBlackLevelSupported); }
int CTavrelU3T2Base::SetAutoBlackLevel(int on) { return Forward(m_pSensor, kNoHead, &CSensorBase::SetAutoBlackLevel, on); }
// state is written by the head alone; with no head it is untouched and the result is 0.
int CTavrelU3T2Base::GetAutoBlackLevel(int* state) { return Forward(m_pSensor, kNoHead, &CSensorBase::GetAutoBlackLevel, state); }
// The first parameter is ignored. The address and value are widened to int and uint32_t for the
// head's WriteRegister.
int CTavrelU3T2Base::WriteSensorRegister(int, unsigned short address, unsigned short value) {
    return Forward(m_pSensor, kNoHead, &CSensorBase::WriteRegister, static_cast<int>(address), static_cast<uint32_t>(value));
}
// A failed read clears the flag too, so that a caller who did not clear it never takes it for a value.
unsigned short CTavrelU3T2Base::ReadSensorRegister(int, unsigned short address, int* ok) {
    // The head reads 32 bits, but only the low 16 are returned, so 0x12345 comes back as 0x2345.
    uint32_t value = 0;
    const bool read = m_pSensor && m_pSensor->ReadRegister(address, &value);
    if (ok) *ok = read ? 1 : 0;
    return read ? static_cast<unsigned short>(value) : 0;
}
// With no head, restart and resync are silent no-ops.
void CTavrelU3T2Base::RestartSensor() { Forward(m_pSensor, &CSensorBase::RestartStreaming); }
void CTavrelU3T2Base::ResyncSensor() { Forward(m_pSensor, &CSensorBase::ResyncStreaming); }

// User data, modes, cooling, temperature.
int CTavrelU3T2Base::UserDataAccess(int, int mode, void* data) { return Forward(m_pSensor, kNoHead, &CSensorBase::UserDataAccess, mode, data); }
int CTavrelU3T2Base::HasAltMode() { return Forward(m_pSensor, kNoHead, &CSensorBase::HasAltMode); }
int CTavrelU3T2Base::SetAltMode(int mode) { return Forward(m_pSensor, kNoHead, &CSensorBase::SetAltMode, mode); }
// -1 without a head, as opposed to 0, which a head may report as a real mode.
int CTavrelU3T2Base::GetAltMode() { return Forward(m_pSensor, kNoMode, &CSensorBase::GetAltMode); }
int CTavrelU3T2Base::HasCooler() { return Forward(m_pSensor, kNoHead, &CSensorBase::HasCooler); }
int CTavrelU3T2Base::IsCoolerOn() { return Forward(m_pSensor, kNoHead, &CSensorBase::IsCoolerOn); }
int CTavrelU3T2Base::SetCoolerOn(int on) { return Forward(m_pSensor, kNoHead, &CSensorBase::SetCoolerOn, on); }
int CTavrelU3T2Base::HasTemperature() { return Forward(m_pSensor, kNoHead, &CSensorBase::HasTemperature); }
// celsius is not written with no head; check the result before reading it.
int CTavrelU3T2Base::GetTemperature(double* celsius) { return Forward(m_pSensor, kNoHead, &CSensorBase::GetTemperature, celsius); }
int CTavrelU3T2Base::HasSwitch130() { return Forward(m_pSensor, kNoHead, &CSensorBase::HasSwitch130); }
int CTavrelU3T2Base::GetSwitch130(int* state) { return Forward(m_pSensor, kNoHead, &CSensorBase::GetSwitch130, state); }
int CTavrelU3T2Base::SetSwitch130(int state) { return Forward(m_pSensor, kNoHead, &CSensorBase::SetSwitch130, state); }
int CTavrelU3T2Base::IsModeSwitchSupported() { return Forward(m_pSensor, kNoHead, &CSensorBase::IsModeSwitchSupported); }
int CTavrelU3T2Base::GetModeSwitch(int* mode) { return Forward(m_pSensor, kNoHead, &CSensorBase::GetModeSwitch, mode); }
int CTavrelU3T2Base::SetModeSwitch(int mode) { return Forward(m_pSensor, kNoHead, &CSensorBase::SetModeSwitch, mode); }
int CTavrelU3T2Base::HasThermistor() { return Forward(m_pSensor, kNoHead, &CSensorBase::HasThermistor); }
// The adapter's Reserved156 and Reserved157 map onto the head's Reserved121 and Reserved122.
int CTavrelU3T2Base::Reserved156() { return Forward(m_pSensor, kNoHead, &CSensorBase::Reserved121); }
int CTavrelU3T2Base::Reserved157() { return Forward(m_pSensor, kNoHead, &CSensorBase::Reserved122); }
int CTavrelU3T2Base::GetCoolerTarget(int* celsius) { return Forward(m_pSensor, kNoHead, &CSensorBase::GetCoolerTarget, celsius); }
int CTavrelU3T2Base::SetCoolerTarget(int celsius) { return Forward(m_pSensor, kNoHead, &CSensorBase::SetCoolerTarget, celsius); }

// Firmware, trigger option, short exposure, PGA gain, readout, formats, flags.
int CTavrelU3T2Base::HasFirmwareInfo() { return Forward(m_pSensor, kNoHead, &CSensorBase::HasFirmwareInfo, 0, 0); }
// None of the four out-parameters is written with no head, and the result is then 0.
int CTavrelU3T2Base::GetFirmwareInfo(uint32_t* word, uint16_t* half, uint8_t* byte1, uint8_t* byte2) {
    return Forward(m_pSensor, kNoHead, &CSensorBase::GetFirmwareInfo, word, half, byte1, byte2);
}
int CTavrelU3T2Base::SetTriggerOption(int option) { return Forward(m_pSensor, kNoHead, &CSensorBase::SetTriggerOption, option); }
int CTavrelU3T2Base::IsTriggerOptionSupported() { return Forward(m_pSensor, kNoHead, &CSensorBase::IsTriggerOptionSupported); }
int CTavrelU3T2Base::IsFirmwareAbove4() { return Forward(m_pSensor, kNoHead, &CSensorBase::IsFirmwareAbove4); }
int CTavrelU3T2Base::HasShortExposureMode() { return Forward(m_pSensor, kNoHead, &CSensorBase::HasShortExposureMode); }
int CTavrelU3T2Base::GetShortExposureMode(int* mode) { return Forward(m_pSensor, kNoHead, &CSensorBase::GetShortExposureMode, mode); }
int CTavrelU3T2Base::SetShortExposureMode(int mode) { return Forward(m_pSensor, kNoHead, &CSensorBase::SetShortExposureMode, mode); }
int CTavrelU3T2Base::IsPgaGainSupported() { return Forward(m_pSensor, kNoHead, &CSensorBase::IsPgaGainSupported); }
// Limits and defaults use ValueIfOk, so 0 comes back both with no head and when the head reports
// the query unsupported.
int CTavrelU3T2Base::GetPgaGainMin() { return ValueIfOk(m_pSensor, &CSensorBase::GetPgaGainMin); }
int CTavrelU3T2Base::GetPgaGainMax() { return ValueIfOk(m_pSensor, &CSensorBase::GetPgaGainMax); }
int CTavrelU3T2Base::GetPgaGainLowDefault() { return ValueIfOk(m_pSensor, &CSensorBase::GetPgaGainLowDefault); }
int CTavrelU3T2Base::GetPgaGainHighDefault() { return ValueIfOk(m_pSensor, &CSensorBase::GetPgaGainHighDefault); }
// index is written only when the head reports success; otherwise the result is 0 and index is
// unchanged.
int CTavrelU3T2Base::GetPgaGainLow(int* index) { return OutIfOk(m_pSensor, &CSensorBase::GetPgaGainLow, index); }
int CTavrelU3T2Base::GetPgaGainHigh(int* index) { return OutIfOk(m_pSensor, &CSensorBase::GetPgaGainHigh, index); }
int CTavrelU3T2Base::SetPgaGainLow(int index) { return Forward(m_pSensor, kNoHead, &CSensorBase::SetPgaGainLow, index); }
int CTavrelU3T2Base::SetPgaGainHigh(int index) { return Forward(m_pSensor, kNoHead, &CSensorBase::SetPgaGainHigh, index); }
// text is filled only by the head. After a 0 result the buffer may be untouched, so it must not be
// read.
int CTavrelU3T2Base::GetPgaGainText(int index, wchar_t* text, int capacity) {
    return Forward(m_pSensor, kNoHead, &CSensorBase::GetPgaGainText, index, text, capacity);
}
int CTavrelU3T2Base::HasReadoutMode() { return Forward(m_pSensor, kNoHead, &CSensorBase::HasReadoutMode); }
int CTavrelU3T2Base::SetReadoutMode(int mode) { return Forward(m_pSensor, kNoHead, &CSensorBase::SetReadoutMode, mode); }
// -1 with no head, like GetAltMode.
int CTavrelU3T2Base::GetReadoutMode() { return Forward(m_pSensor, kNoMode, &CSensorBase::GetReadoutMode); }
int CTavrelU3T2Base::IsMono8Supported() { return Forward(m_pSensor, kAssumed, &CSensorBase::IsMono8Supported); }
int CTavrelU3T2Base::IsMono16Supported() { return Forward(m_pSensor, kAssumed, &CSensorBase::IsMono16Supported); }
int CTavrelU3T2Base::IsColorSupported() { return Forward(m_pSensor, kAssumed, &CSensorBase::IsColorSupported); }
int CTavrelU3T2Base::IsFpgaFlag23Clear() { return Forward(m_pSensor, kAssumed, &CSensorBase::IsFpgaFlag23Clear); }
int CTavrelU3T2Base::SetFpgaFlag24() { return Forward(m_pSensor, kAssumed, &CSensorBase::SetFpgaFlag24); }
int CTavrelU3T2Base::HasCounter186Advanced() { return Forward(m_pSensor, kAssumed, &CSensorBase::HasCounter186Advanced); }
// 0 with no head, unlike the neighbouring flag questions that answer 1.
int CTavrelU3T2Base::GetBinningStepCount() { return Forward(m_pSensor, kNoHead, &CSensorBase::GetBinningStepCount); }
