// The simulated Nox camera of type 46: its sensor sits behind a register bus of its own. A
// command-4 packet [4, 3, address | 0x80, value high, value low] writes a 16-bit register (7-bit
// address); [4, 3, address, ...] without the write flag only names an address and gives nothing
// back. Frames follow the window of registers 18..21 (start row, rows, start column, columns),
// subsampled by 2 while register 10 bit 0 is set, mirrored while register 7 lacks 0x80 (columns)
// or 0x40 (rows).
#pragma once
#include <array>
#include <mutex>

#include "sim/SimUsb2Camera.h"

namespace dv::sim {

class SimUsb2Nox46 final : public SimUsb2Family {
public:
    SimUsb2Nox46();

    bool Command(const SimPacket& p, SimPacket& value, bool& answers) override;
    bool ReadoutFor(DWORD, SimReadout*) override { return false; }
    bool Render(bool sixteenBit, uint32_t frame, int brightness, unsigned char* out, size_t size) override;

    int SensorRegister(int address) const;
    int AddressReads() const;  // read-address packets seen
    SimReadout Readout() const;

private:
    SimReadout ReadoutLocked() const;

    mutable std::mutex m_lock;
    std::array<int, 128> m_registers{};
    int m_addressReads = 0;
    SimChartFrameCache m_chart;  // locks itself
};

}  // namespace dv::sim
