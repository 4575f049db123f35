// The simulated T2 cameras' picture brightness: the registers each head programs its exposure and
// gain into, by product id.
#include "sim/SimFx3Camera.h"
#include "sim/SimLight.h"

namespace dv::sim {
namespace {

using S = SimRegisterSpace;
using K = SimLightScale;

constexpr SimRegisterField Sensor(uint32_t reg, uint32_t mask = 0xFFFF) { return {S::kSensor, reg, 1, mask}; }
constexpr SimRegisterField Imx(uint32_t reg, uint8_t count, uint32_t mask) { return {S::kImx, reg, count, mask}; }
constexpr SimRegisterField Fpga(uint32_t reg, uint8_t count) { return {S::kFpga, reg, count, 0xFFFFFFFF}; }
constexpr SimRegisterField Bank(uint32_t reg, uint32_t mask = 0xFFFFFFFF) { return {S::kBank, reg, 1, mask}; }

constexpr SimLightTerm Linear(SimRegisterField field) { return {field, K::kLinear, {}, 0}; }
constexpr SimLightTerm TenthDb(SimRegisterField field) { return {field, K::kTenthDb, {}, 0}; }
constexpr SimLightTerm CountedBack(SimRegisterField field, SimRegisterField back) { return {field, K::kCountedBack, back, 0}; }
constexpr SimLightTerm CountedBackFrom(SimRegisterField field, double back) {
    return {field, K::kCountedBack, {}, back};
}

// The Aptina heads: exposure in lines, gain in its low seven bits (MT9P001 six). The CCD heads:
// ICX274's exposure in 0.1 ms and its front-end gain through the bank registers; the four-output
// heads' exposure counted back from their line count in FPGA 0xE2/0xE3, gain in the front end
// (0x30C0: FPGA 0xA0/0xA1). The IMX heads: exposure as the frame length less the shutter start,
// gain in 0.1 dB.
constexpr SimLightTerm kImx25xExposure = CountedBack(Imx(0x28D, 3, 0xFFFFF), Imx(0x210, 3, 0xFFFFF));
constexpr SimLightTerm kImx25xGain = TenthDb(Imx(0x404, 2, 0x1FF));
constexpr SimLightRow kFx3LightRows[] = {
    {0x3020, Linear(Sensor(0x3012)), Linear(Sensor(0x305E, 0x7F))},
    {0x3030, Linear(Sensor(0x0009)), Linear(Sensor(0x0035, 0x3F))},
    {0x3040, Linear(Sensor(0x0202)), Linear(Sensor(0x305E, 0x7F))},
    {0x3042, Linear(Sensor(0x0202)), Linear(Sensor(0x305E, 0x7F))},
    {0x3050, Linear(Bank(0x8003)), Linear(Bank(0x0005))},
    {0x3090, CountedBackFrom(Fpga(0xE2, 2), 902), Linear(Bank(0x0005, 0x3FF))},
    {0x30B0, CountedBackFrom(Fpga(0xE2, 2), 1712), Linear(Bank(0x0005, 0x3FF))},
    {0x30C0, CountedBackFrom(Fpga(0xE2, 2), 2228), Linear(Fpga(0xA0, 2))},
    {0x31B0, kImx25xExposure, kImx25xGain},
    {0x31B4, kImx25xExposure, kImx25xGain},
    {0x31C0, kImx25xExposure, kImx25xGain},
    {0x31C4, kImx25xExposure, kImx25xGain},
    {0x32A0, kImx25xExposure, kImx25xGain},
    {0x33E0, CountedBack(Imx(0x440, 3, 0xFFFFF), Imx(0x2D4, 3, 0xFFFFF)), TenthDb(Imx(0x714, 2, 0x1FF))},
};

}  // namespace

int SimFx3Camera::BrightnessLocked() const {
    const SimLightRow* row = FindSimLightRow(kFx3LightRows, m_productId);
    return m_light.Brightness(row, [this](SimRegisterSpace space, uint32_t reg) -> uint32_t {
        switch (space) {
        case S::kFpga:
            return m_fpga[reg & 0xFF];
        case S::kImx:
            return m_imx ? m_imx->Register(reg) : 0;
        case S::kBank: {
            const auto it = m_banks.find(reg);
            return it == m_banks.end() ? 0 : it->second;
        }
        case S::kSensor: {
            // The register file the camera started with: the head's own sensor.
            const SimI2cRegisterFile* sensor = m_sensors.empty() ? nullptr : &m_sensors.front();
            return sensor ? sensor->Register(reg) : 0;
        }
        default:
            return 0;
        }
    });
}

}  // namespace dv::sim
