/*
 * Models two kinds of simulated hardware. One is I2C register files with 8- or 16-bit addresses
 * and values, an auto-incrementing pointer set by writes and used by reads. The other is a sparse
 * camera memory whose reads and writes follow "AU3R"/"AU3W" command blocks, each with an address
 * and a byte count.
 */
#include "sim/SimFx3Devices.h"

#include <algorithm>
#include <cstring>

namespace dv::sim {

// Widths are clamped to 1 or 2 bytes, so a request for 3 becomes 2.
SimI2cRegisterFile::SimI2cRegisterFile(uint8_t address, int addressBytes, int valueBytes)
    : m_address(address),
      m_addressBytes(std::clamp(addressBytes, 1, 2)),
      m_valueBytes(std::clamp(valueBytes, 1, 2)) {}

bool SimI2cRegisterFile::Write(const uint8_t* bytes, int count) {
    // The leading address bytes set the pointer; a write shorter than them changes nothing and
    // fails.
    if (count < m_addressBytes) return false;
    m_pointer = 0;
    for (int i = 0; i < m_addressBytes; ++i) m_pointer = m_pointer << 8 | bytes[i];
    // Values are stored big-endian from the pointer onward, and the pointer wraps by Mask(). A
    // trailing partial value is dropped: with 2 address bytes, 2 value bytes and count 5, one
    // value is stored and the last byte is ignored.
    for (int at = m_addressBytes; at + m_valueBytes <= count; at += m_valueBytes) {
        uint32_t value = 0;
        for (int i = 0; i < m_valueBytes; ++i) value = value << 8 | bytes[at + i];
        m_registers[m_pointer] = value;
        m_pointer = (m_pointer + 1) & Mask();
    }
    return true;
}

bool SimI2cRegisterFile::Read(uint8_t* bytes, int count) {
    // A count that is not a multiple of the value width gets only the high bytes of the last
    // value, but the pointer still advances past it.
    for (int at = 0; at < count; at += m_valueBytes) {
        const uint32_t value = Register(m_pointer);
        for (int i = 0; i < m_valueBytes && at + i < count; ++i)
            bytes[at + i] = static_cast<uint8_t>(value >> (8 * (m_valueBytes - 1 - i)));
        m_pointer = (m_pointer + 1) & Mask();
    }
    return true;
}

uint32_t SimI2cRegisterFile::Register(uint32_t reg) const {
    // Registers never written read as 0.
    auto it = m_registers.find(reg & Mask());
    return it == m_registers.end() ? 0 : it->second;
}

void SimI2cRegisterFile::SetRegister(uint32_t reg, uint32_t value) {
    // Values are cut to the value width, so 0x1234 in an 8-bit file becomes 0x34.
    m_registers[reg & Mask()] = value & (m_valueBytes == 1 ? 0xFFu : 0xFFFFu);
}

bool SimFx3Memory::TakeCommand(const uint8_t* bytes) {
    const bool read = std::memcmp(bytes, "AU3R", 4) == 0;
    const bool write = std::memcmp(bytes, "AU3W", 4) == 0;
    uint32_t version, length;
    uint64_t address;
    std::memcpy(&version, bytes + 4, 4);
    std::memcpy(&address, bytes + 8, 8);
    std::memcpy(&length, bytes + 16, 4);
    // Only version 2 read or write blocks count; anything else leaves the state untouched.
    if ((!read && !write) || version != 2) return false;
    ++m_commands;
    if (read) {
        m_readAddress = address;
        m_readRemaining = length;
    } else {
        m_writeAddress = address;
        m_writeRemaining = length;
    }
    return true;
}

bool SimFx3Memory::TakeOutgoing(const uint8_t* bytes, uint32_t count) {
    // A block of command size that does not parse as a command is treated as write data.
    if (count == kCommandBytes && TakeCommand(bytes)) return true;
    // Data beyond the announced write length is refused whole, with nothing stored.
    if (count > m_writeRemaining) return false;
    Write(m_writeAddress, bytes, count);
    m_writeAddress += count;
    m_writeRemaining -= count;
    return true;
}

uint32_t SimFx3Memory::ServeRead(uint8_t* out, uint32_t count) {
    // Reads stop at the announced length and return 0 once it is used up.
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, m_readRemaining));
    Read(m_readAddress, out, n);
    m_readAddress += n;
    m_readRemaining -= n;
    return n;
}

uint32_t SimFx3Memory::SkipRead(uint32_t count) {
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, m_readRemaining));
    m_readAddress += n;
    m_readRemaining -= n;
    return n;
}

uint8_t SimFx3Memory::Byte(uint64_t address) const {
    uint8_t value;
    Read(address, &value, 1);
    return value;
}

void SimFx3Memory::SetByte(uint64_t address, uint8_t value) { Write(address, &value, 1); }

// Pages are created on first write and prefilled from Pattern, so untouched bytes read the same
// before and after.
uint8_t* SimFx3Memory::Page(uint64_t page) {
    auto& bytes = m_pages[page];
    if (!bytes) {
        bytes = std::make_unique<uint8_t[]>(kPageBytes);
        for (uint64_t i = 0; i < kPageBytes; ++i) bytes[i] = Pattern(page * kPageBytes + i);
    }
    return bytes.get();
}

void SimFx3Memory::Write(uint64_t address, const uint8_t* bytes, uint64_t count) {
    while (count > 0) {
        const uint64_t offset = address % kPageBytes;
        const uint64_t n = std::min(count, kPageBytes - offset);
        std::memcpy(Page(address / kPageBytes) + offset, bytes, n);
        address += n;
        bytes += n;
        count -= n;
    }
}

// Pages never written come straight from Pattern without being allocated.
void SimFx3Memory::Read(uint64_t address, uint8_t* out, uint64_t count) const {
    while (count > 0) {
        const uint64_t offset = address % kPageBytes;
        const uint64_t n = std::min(count, kPageBytes - offset);
        auto it = m_pages.find(address / kPageBytes);
        if (it != m_pages.end())
            std::memcpy(out, it->second.get() + offset, n);
        else
            for (uint64_t i = 0; i < n; ++i) out[i] = Pattern(address + i);
        address += n;
        out += n;
        count -= n;
    }
}

}  // namespace dv::sim
