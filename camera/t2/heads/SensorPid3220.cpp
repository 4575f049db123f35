/*
 * Adds a cooler and a thermistor to the FPGA-register head. Temperature and target go through the
 * FPGA temperature unit: LatchAndRead selects unit 2 and strobes before reading a 16-bit code,
 * while SetCoolerTarget writes the code, selects unit 0 and strobes. m_nCoolerTarget keeps the
 * last target, so SetCoolerOn can write it again whenever the cooler is switched on.
 */
#include "camera/t2/heads/SensorPid3220.h"

#include <cmath>

#include "Clock.h"

namespace {

constexpr double kBeta = 3950.0;
constexpr double kInverseT25 = 0.0033540164346805303;  // 1 / 298.15 K
constexpr double kKelvin = 273.15;
constexpr double kCodeScale = 9994.24;   // kiloohm x code
constexpr double kSeriesKiloohm = 9.76;
constexpr double kNominalKiloohm = 10.0;

}  // namespace

CSensorPid3220::CSensorPid3220(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorFpgaRegister(controller, i2cAddress, 0x3220) {}

int CSensorPid3220::HasCooler() { return 1; }
int CSensorPid3220::HasTemperature() { return 1; }
int CSensorPid3220::HasThermistor() { return 1; }

void CSensorPid3220::WaitHeadReady() {
    for (int read = 0; read < kHeadReadyReads; ++read) {
        uint32_t ready = 0;
        if (ReadRegister(kHeadReadyRegister, &ready) && ready != 0) return;
        dv::ScopedTimerPeriod period;
        dv::CurrentClock().Sleep(kHeadReadyPauseMs);
    }
}

void CSensorPid3220::AfterHeadReady() { m_Params.nShutterMax = kShutterMaxAfterStart; }

void CSensorPid3220::AfterInit() { GetCoolerTarget(&m_nCoolerTarget); }

bool CSensorPid3220::CelsiusOfCode(uint32_t code, double* celsius) {
    if (code == 0) return false;
    // E.g. code 500 gives 19.988 - 9.76 = 10.228 kiloohm, and ln(1.0228) / 3950 + 0.003354 gives
    // 297.64 K, about 24.5 degrees; code 1024 gives exactly 0 and is refused.
    const double kiloohm = kCodeScale / code - kSeriesKiloohm;
    if (!(kiloohm > 0)) return false;
    *celsius = 1 / (std::log(kiloohm / kNominalKiloohm) / kBeta + kInverseT25) - kKelvin;
    return true;
}

uint16_t CSensorPid3220::CodeOfCelsius(int celsius) {
    // At 25 degrees the ratio is 1, so the code is trunc(9994.24 / 19.76) = 505 = 0x1F9.
    const double ratio = std::exp((1 / (celsius + kKelvin) - kInverseT25) * kBeta);
    return static_cast<uint16_t>(static_cast<uint32_t>(kCodeScale / (ratio * kNominalKiloohm + kSeriesKiloohm)));
}

int CSensorPid3220::IsCoolerOn() {
    if (!HasCooler()) return 0;
    uint32_t bits = 0;
    return ReadRegister(kCoolerRegister, &bits) && (bits & 1) ? 1 : 0;
}

int CSensorPid3220::SetCoolerOn(int on) {
    if (!HasCooler()) return 0;
    if (!WriteRegister(kCoolerRegister, on > 0 ? 1 : 0)) return 0;
    // The target is written after the cooler bit because SetCoolerTarget writes only while the
    // cooler is on; on <= 0 switches it off.
    if (on > 0) SetCoolerTarget(m_nCoolerTarget);
    return 1;
}

uint32_t CSensorPid3220::LatchAndRead(uint8_t lowRegister, uint8_t highRegister) {
    // Write results are ignored, and a failed read counts as 0 in the code.
    WriteRegister(kUnit, 2);
    WriteRegister(kStrobe, 0);
    WriteRegister(kStrobe, 2);
    uint32_t low = 0, high = 0;
    if (!ReadRegister(lowRegister, &low)) low = 0;
    if (!ReadRegister(highRegister, &high)) high = 0;
    return high * 256 + low;
}

int CSensorPid3220::GetTemperature(double* celsius) {
    if (!HasTemperature() || IsCoolerOn() <= 0) return 0;
    const uint32_t code = LatchAndRead(kReadingLow, kReadingLow + 1);
    if (!celsius) return 0;
    return CelsiusOfCode(code, celsius) ? 1 : 0;
}

int CSensorPid3220::GetCoolerTarget(int* celsius) {
    if (!HasThermistor() || IsCoolerOn() < 1) return 0;
    double degrees = 0;
    if (!CelsiusOfCode(LatchAndRead(kTargetLow, kTargetHigh), &degrees)) return 0;
    if (celsius) *celsius = static_cast<int>(degrees);
    return 1;
}

int CSensorPid3220::SetCoolerTarget(int celsius) {
    // Stored before the checks, so a target set while the cooler is off still returns 0 but is
    // applied by the next SetCoolerOn.
    m_nCoolerTarget = celsius;
    if (!HasThermistor() || IsCoolerOn() < 1) return 0;
    const uint16_t code = CodeOfCelsius(celsius);
    WriteRegister(kTargetLow, code & 0xFF);
    WriteRegister(kTargetHigh, code >> 8);
    WriteRegister(kUnit, 0);
    WriteRegister(kStrobe, 0);
    WriteRegister(kStrobe, 1);
    return 1;
}
