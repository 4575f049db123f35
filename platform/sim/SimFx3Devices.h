// Parts of a simulated T2 camera behind its FX3 controller: an I2C register file (the sensor
// heads' registers with 8- or 16-bit addresses and values, the second on-board device) and the
// camera memory that "AU3R"/"AU3W" command blocks on endpoint 0x01 address. Not locked: the
// camera that owns them holds its lock around every call.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace dv::sim {

// A register file on the I2C bus. A write sends the register address (addressBytes, high byte
// first), then values (valueBytes each, high byte first) for consecutive registers; a read gives
// values from the register last addressed on.
class SimI2cRegisterFile {
public:
    SimI2cRegisterFile(uint8_t address, int addressBytes, int valueBytes);

    uint8_t Address() const { return m_address; }  // 8-bit write form
    int AddressBytes() const { return m_addressBytes; }
    int ValueBytes() const { return m_valueBytes; }
    bool Write(const uint8_t* bytes, int count);
    bool Read(uint8_t* bytes, int count);
    uint32_t Register(uint32_t reg) const;
    void SetRegister(uint32_t reg, uint32_t value);

private:
    uint32_t Mask() const { return m_addressBytes == 1 ? 0xFFu : 0xFFFFu; }

    uint8_t m_address;
    int m_addressBytes;
    int m_valueBytes;
    uint32_t m_pointer = 0;
    std::map<uint32_t, uint32_t> m_registers;  // unwritten registers read 0
};

// Camera memory, sparse; bytes never written read as a fixed pattern (MemoryPattern). A command
// block announces the address and length of the bytes that follow on endpoint 0x01 (a write) or
// that endpoint 0x81 gives (a read).
class SimFx3Memory {
public:
    static constexpr int kCommandBytes = 32;

    static uint8_t Pattern(uint64_t address) {
        return static_cast<uint8_t>(address * 7 + (address >> 8) * 13 + 1);
    }

    // Takes a block sent on endpoint 0x01: a command when it is one, else data of the write
    // announced last. False for data nobody announced.
    bool TakeOutgoing(const uint8_t* bytes, uint32_t count);
    // Bytes of the read announced last still to come.
    uint64_t PendingRead() const { return m_readRemaining; }
    // Serves up to count bytes of the announced read; the number served.
    uint32_t ServeRead(uint8_t* out, uint32_t count);
    // Counts up to count bytes of the announced read as served without reading memory (the frame
    // memory fills them); the number counted.
    uint32_t SkipRead(uint32_t count);
    uint8_t Byte(uint64_t address) const;
    void SetByte(uint64_t address, uint8_t value);
    void Write(uint64_t address, const uint8_t* bytes, uint64_t count);
    void Read(uint64_t address, uint8_t* out, uint64_t count) const;
    int Commands() const { return m_commands; }

private:
    static constexpr uint64_t kPageBytes = 4096;
    bool TakeCommand(const uint8_t* bytes);
    uint8_t* Page(uint64_t page);  // made (holding the pattern) when missing

    std::map<uint64_t, std::unique_ptr<uint8_t[]>> m_pages;
    uint64_t m_writeAddress = 0, m_writeRemaining = 0;
    uint64_t m_readAddress = 0, m_readRemaining = 0;
    int m_commands = 0;
};

}  // namespace dv::sim
