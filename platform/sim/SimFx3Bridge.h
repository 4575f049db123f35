// The sensor register bridge of the simulated frame-memory T2 cameras (product ids 0x3310 to
// 0x3340): their FPGA passes a sensor word on when bit 0 of register 0x30 rises, taken from the
// address in 0x20 and the data bytes in 0x21..0x27 in the head's form (56-bit words with 8-bit
// addresses, 22-bit words with 10-bit addresses, or a short command: command in 0x31, value in
// 0x20/0x21). The simulated camera logs the words; nothing else acts on them.
#pragma once
#include <array>
#include <cstdint>

namespace dv::sim {

enum class SimBridgeForm : uint8_t { kNone, k56, k22, kCommand };

// One word the bridge sent: the sensor register (or the command) and its value.
struct SimSensorWord {
    uint32_t reg;
    uint64_t value;
    bool operator==(const SimSensorWord& other) const { return reg == other.reg && value == other.value; }
};

SimBridgeForm SimBridgeFormOf(uint16_t productId);
// The word the bridge registers hold, in the form.
SimSensorWord SimDecodeBridgeWord(SimBridgeForm form, const std::array<uint8_t, 256>& fpga);

}  // namespace dv::sim
