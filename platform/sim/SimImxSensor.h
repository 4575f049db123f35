// The register file of a simulated Sony IMX sensor on the T2 cameras' I2C bus: 64K registers of
// 8 bits behind 16-bit addresses (high byte first on the bus, consecutive registers on), a chip id
// in registers 0x348 (its bits 0 and 1 in bits 6 and 7) and 0x349 (the rest in bits 0 to 6) that
// writes do not change, and a switch for sensors whose written registers do not read back (they
// read 0). Not locked: the camera that owns it holds its lock around every call.
#pragma once
#include <cstdint>
#include <vector>

namespace dv::sim {

class SimImxSensor {
public:
    static constexpr uint8_t kAddress = 0x48;
    static constexpr uint32_t kChipIdLow = 0x348;
    static constexpr uint32_t kChipIdHigh = 0x349;

    explicit SimImxSensor(uint16_t chipId);

    uint8_t Address() const { return kAddress; }
    bool Write(const uint8_t* bytes, int count);
    bool Read(uint8_t* bytes, int count);
    uint32_t Register(uint32_t reg) const;  // what was written, whatever the read-back switch
    void SetRegister(uint32_t reg, uint32_t value);
    void SetReadBack(bool on) { m_readBack = on; }
    uint16_t ChipId() const { return m_chipId; }

private:
    bool IsChipId(uint32_t reg) const { return reg == kChipIdLow || reg == kChipIdHigh; }
    uint8_t ReadOne(uint32_t reg) const;

    std::vector<uint8_t> m_registers;
    uint16_t m_chipId;
    uint16_t m_pointer = 0;
    bool m_readBack = true;
};

// The chip id a simulated IMX head's sensor reports (placeholder: its model number), or 0 when
// the product id's head is not an IMX head.
uint16_t SimImxChipIdOf(uint16_t productId);

}  // namespace dv::sim
