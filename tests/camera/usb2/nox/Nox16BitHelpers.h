// Decoders of what the Nox cameras with 16-bit register addresses were sent: sensor writes with
// 16-bit or 8-bit values, FPGA writes and bridge (I2C device 0x2D) writes.
#pragma once
#include <utility>
#include <vector>

#include "sim/SimUsb2Camera.h"

namespace noxtest {

using Writes16 = std::vector<std::pair<int, int>>;

// Command 4 packets: [4, address high, address low, value high, value low] or, with
// `byteValues`, [4, address high, address low, value].
inline Writes16 SensorWrites16(const dv::sim::SimUsb2Camera& camera, bool byteValues = false) {
    Writes16 writes;
    for (const dv::sim::SimPacket& p : camera.SentPackets()) {
        if (p[0] != 4) continue;
        const int address = p[1] << 8 | p[2];
        writes.push_back({address, byteValues ? p[3] : p[3] << 8 | p[4]});
    }
    return writes;
}

inline Writes16 FpgaWrites16(const dv::sim::SimUsb2Camera& camera) {
    Writes16 writes;
    for (const dv::sim::SimPacket& p : camera.SentPackets())
        if (p[0] == 37) writes.push_back({p[1], p[2]});
    return writes;
}

inline Writes16 BridgeWrites(const dv::sim::SimUsb2Camera& camera) {
    Writes16 writes;
    for (const dv::sim::SimPacket& p : camera.SentPackets())
        if (p[0] == 0x40 && p[1] == 0x2D) writes.push_back({p[3], p[4]});
    return writes;
}

// The writes of one address, in order.
inline std::vector<int> WritesOf(const Writes16& writes, int address) {
    std::vector<int> values;
    for (const auto& w : writes)
        if (w.first == address) values.push_back(w.second);
    return values;
}

inline int LastOf(const Writes16& writes, int address) {
    const std::vector<int> values = WritesOf(writes, address);
    return values.empty() ? -1 : values.back();
}

inline int FpgaWord(const dv::sim::SimUsb2Camera& camera, int first) {
    return camera.FpgaRegister(first) | camera.FpgaRegister(first + 1) << 8 |
           camera.FpgaRegister(first + 2) << 16 | camera.FpgaRegister(first + 3) << 24;
}

}  // namespace noxtest
