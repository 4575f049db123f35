/*
 * Implements the IMX register file. A write sets a 16-bit pointer from its first two bytes and
 * stores any further bytes in consecutive registers, skipping the two chip id registers. A read
 * hands out bytes from the pointer on: the chip id registers are built from m_chipId, and the
 * others give what was stored, or 0 when read-back is off. Register bypasses the read-back switch.
 * SimImxChipIdOf takes the number after the head class's "CSensorIMX" prefix.
 */
#include "sim/SimImxSensor.h"

#include <cstdlib>
#include <cstring>

#include "camera/t2/T2HeadTable.h"

namespace dv::sim {
namespace {
constexpr int kRegisterCount = 0x10000;
constexpr char kImxPrefix[] = "CSensorIMX";
}  // namespace

SimImxSensor::SimImxSensor(uint16_t chipId) : m_registers(kRegisterCount, 0), m_chipId(chipId) {}

bool SimImxSensor::Write(const uint8_t* bytes, int count) {
    if (count < 2) return false;
    // A two-byte write only moves the pointer, which is how a read picks its start register; the
    // uint16_t pointer wraps from 0xFFFF to 0.
    m_pointer = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
    for (int i = 2; i < count; ++i) {
        if (!IsChipId(m_pointer)) m_registers[m_pointer] = bytes[i];
        ++m_pointer;
    }
    return true;
}

uint8_t SimImxSensor::ReadOne(uint32_t reg) const {
    // The sensor's layout: bits 0 and 1 of the id in bits 6 and 7 of the low register, the rest in
    // bits 0 to 6 of the high one.
    if (reg == kChipIdLow) return static_cast<uint8_t>((m_chipId & 3) << 6);
    if (reg == kChipIdHigh) return static_cast<uint8_t>((m_chipId >> 2) & 0x7F);
    return m_readBack ? m_registers[reg & 0xFFFF] : 0;
}

bool SimImxSensor::Read(uint8_t* bytes, int count) {
    // Each byte moves the pointer on, so the next read continues where this one stopped.
    for (int i = 0; i < count; ++i) bytes[i] = ReadOne(m_pointer++);
    return true;
}

uint32_t SimImxSensor::Register(uint32_t reg) const {
    if (IsChipId(reg)) return ReadOne(reg);
    return m_registers[reg & 0xFFFF];
}

void SimImxSensor::SetRegister(uint32_t reg, uint32_t value) {
    m_registers[reg & 0xFFFF] = static_cast<uint8_t>(value);
}

uint16_t SimImxChipIdOf(uint16_t productId) {
    const T2HeadChoice choice = FindT2Head(productId);
    if (!choice.row || std::strncmp(choice.row->headClass, kImxPrefix, sizeof(kImxPrefix) - 1) != 0) return 0;
    // atoi reads the leading digits after the prefix, so a class "CSensorIMX178" gives 178; with
    // no digits there the result is 0.
    return static_cast<uint16_t>(std::atoi(choice.row->headClass + sizeof(kImxPrefix) - 1));
}

}  // namespace dv::sim
