/*
 * Maps a product id to its bridge form and unpacks the FPGA register copy into one sensor word of
 * that form. Unknown ids give kNone, which decodes to register 0, value 0.
 */
#include "sim/SimFx3Bridge.h"

namespace dv::sim {
namespace {

constexpr uint8_t kAddress = 0x20, kFirstData = 0x21, kLastData = 0x27, kCommand = 0x31;

}  // namespace

SimBridgeForm SimBridgeFormOf(uint16_t productId) {
    switch (productId) {
    case 0x3310:
    case 0x3340: return SimBridgeForm::k56;
    case 0x3320: return SimBridgeForm::k22;
    case 0x3330: return SimBridgeForm::kCommand;
    default: return SimBridgeForm::kNone;
    }
}

SimSensorWord SimDecodeBridgeWord(SimBridgeForm form, const std::array<uint8_t, 256>& fpga) {
    switch (form) {
    case SimBridgeForm::k22:
        // k22: the 10-bit address is register 0x20 above the top two bits of 0x21, and the value
        // is 0x21's low six bits, then 0x22 and 0x23. Example: 0x20=0x01, 0x21=0xC0 gives address
        // 4+3=7.
        return {static_cast<uint32_t>(fpga[kAddress] << 2 | fpga[kFirstData] >> 6),
                static_cast<uint64_t>((fpga[kFirstData] & 0x3F) << 16 | fpga[kFirstData + 1] << 8 |
                                      fpga[kFirstData + 2])};
    case SimBridgeForm::kCommand:
        return {fpga[kCommand], static_cast<uint64_t>(fpga[kAddress] << 8 | fpga[kFirstData])};
    case SimBridgeForm::k56: {
        uint64_t value = 0;
        // The seven bytes 0x21..0x27 are packed with 0x21 most significant, 56 bits in all.
        for (int reg = kFirstData; reg <= kLastData; ++reg) value = value << 8 | fpga[reg];
        return {fpga[kAddress], value};
    }
    case SimBridgeForm::kNone: break;
    }
    return {0, 0};
}

}  // namespace dv::sim
