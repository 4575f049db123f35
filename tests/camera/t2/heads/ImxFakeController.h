// A controller for IMX head tests: FPGA registers and a sensor register file (16-bit addresses,
// 8-bit values) that read back what was written, a log of every access in order, and faults: the
// status register busy for n reads, failed sensor writes, a read-back that differs.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "camera/t2/ControllerBase.h"

// Stands in for the camera controller in the IMX head tests. Every register reads back what was
// last written unless a fault field says otherwise, and every access is appended to `log` in call
// order.
class ImxFakeController : public CControllerBase {
public:
    // The sensor's write address. Reads come in at kSensor | 1, which is 0x49.
    static constexpr uint8_t kSensor = 0x48;

    // Logs the value in decimal. Register 129 is special: once a write with bit 0 set arrives
    // while restartReports is true, every later store to 129 also gets bit 1. For example, writing
    // 1 stores 3.
    int WriteFpgaRegister(uint8_t reg, uint8_t value) override {
        log.push_back("F" + std::to_string(reg) + "=" + std::to_string(value));
        // restartDone is set before the store so that the same write already carries bit 1.
        if (reg == 129 && (value & 1) && restartReports) restartDone = true;
        fpga[reg] = value;
        if (reg == 129 && restartDone) fpga[reg] |= 0x02;
        return 1;
    }
    // Register 2 answers with statusBusyBits while statusBusyReads is nonzero. A positive count
    // goes down once per read, so 2 gives two busy reads; -1 never reaches zero.
    int ReadFpgaRegister(uint8_t reg, uint8_t* value) override {
        log.push_back("F" + std::to_string(reg) + "?");
        if (reg == 2 && statusBusyReads != 0) {
            if (statusBusyReads > 0) --statusBusyReads;
            *value = statusBusyBits;
            return 1;
        }
        // A failing read returns 0 and leaves *value as the caller had it.
        if (reg == fpgaFailingRegister) return 0;
        *value = fpga[reg];
        if (reg == fpgaMangledRegister) *value ^= 0x01;
        return 1;
    }
    // Handles sensor traffic. A 3-byte write stores bytes[2] at the big-endian address in
    // bytes[0..1]. A 2-byte write only moves `pointer` for the next read. A failed write changes
    // neither and logs nothing.
    int WriteI2c(uint8_t address, const uint8_t* bytes, int length, int) override {
        Enter();
        int result = 1;
        // Only 3-byte writes count down failSensorWrites, so pointer-only writes before a read
        // always succeed.
        if (failSensorWrites != 0 && address == kSensor && length == 3) {
            if (failSensorWrites > 0) --failSensorWrites;
            result = 0;
        }
        if (address == kSensor && length == 3 && (bytes[0] << 8 | bytes[1]) == failingSensorRegister) result = 0;
        if (result && address == kSensor && length >= 2) {
            pointer = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
            if (length == 3) {
                sensor[pointer] = bytes[2];
                // Hex gives three digits, so register 0x348 logs as "S0x348=…".
                log.push_back("S" + Hex(pointer) + "=" + std::to_string(bytes[2]));
            }
        }
        // Writes to other devices are logged with every byte in decimal, and they always return 1.
        if (address != kSensor) log.push_back("I2C " + std::to_string(address) + Bytes(bytes, length));
        Leave();
        return result;
    }
    // Clears the caller's whole buffer, then fills byte 0 only for the sensor (at `pointer`, XORed
    // with readBackMangle), the 0x5F status device (1 while statusDeviceBusyReads counts down) and
    // 0xA1 (headEeprom).
    int ReadI2c(uint8_t address, uint8_t* bytes, int length, int) override {
        Enter();
        log.push_back("R" + std::to_string(address));
        for (int i = 0; i < length; ++i) bytes[i] = 0;
        if (address == (kSensor | 1)) bytes[0] = static_cast<uint8_t>(sensor[pointer] ^ readBackMangle);
        if (address == 0x5F) {
            bytes[0] = statusDeviceBusyReads > 0 ? 1 : 0;
            if (statusDeviceBusyReads > 0) --statusDeviceBusyReads;
        }
        if (address == 0xA1) bytes[0] = headEeprom;
        Leave();
        return 1;
    }

    // Entries of the log that start with the prefix, in order.
    std::vector<std::string> With(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& e : log)
            if (e.rfind(prefix, 0) == 0) out.push_back(e);
        return out;
    }
    // Counts exact matches only, unlike With's prefix test.
    int Count(const std::string& entry) const {
        int n = 0;
        for (const std::string& e : log) n += e == entry ? 1 : 0;
        return n;
    }
    static std::string Hex(int value) {
        static const char digits[] = "0123456789ABCDEF";
        std::string s = "0x";
        for (int shift = 8; shift >= 0; shift -= 4) s += digits[(value >> shift) & 0xF];
        return s;
    }

    // With 256 entries, any uint8_t register number is in range. Likewise, sensor covers every
    // 16-bit pointer.
    uint8_t fpga[256] = {};
    uint8_t sensor[0x10000] = {};
    uint16_t pointer = 0;
    std::vector<std::string> log;
    int statusBusyReads = 0;  // -1: always busy
    uint8_t statusBusyBits = 0x80;
    int failSensorWrites = 0;  // -1: always
    int failingSensorRegister = -1;  // writes of it fail
    uint8_t readBackMangle = 0;
    int fpgaMangledRegister = -1;
    int fpgaFailingRegister = -1;  // reads of it fail
    bool restartReports = true;
    bool restartDone = false;
    int statusDeviceBusyReads = 0;
    uint8_t headEeprom = 0;
    // Enter raises `inside` and records its peak in mostInside. A peak above 1 shows that two I2C
    // transactions overlapped.
    std::atomic<int> inside{0};
    std::atomic<int> mostInside{0};

private:
    static std::string Bytes(const uint8_t* bytes, int length) {
        std::string s;
        for (int i = 0; i < length; ++i) s += " " + std::to_string(bytes[i]);
        return s;
    }
    void Enter() {
        const int n = ++inside;
        int most = mostInside.load();
        // compare_exchange_weak reloads `most` on failure, so the loop ends once the stored peak
        // is at least n.
        while (n > most && !mostInside.compare_exchange_weak(most, n)) {
        }
        // Yielding while inside widens the window in which a second thread can overlap.
        std::this_thread::yield();
    }
    void Leave() { --inside; }
};
