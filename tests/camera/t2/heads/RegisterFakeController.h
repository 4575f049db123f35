// A controller for the CCD and Aptina head tests. It keeps what each register form holds and
// logs every access in order:
//   "D0 <address>=<value> <timeout>", "D1 <address> <timeout>"  two-bank register requests
//   "F<reg>=<value>", "F<reg>?"                                    FPGA registers (decimal)
//   "S0x3012=0x0D66", "S0x3012?"                                  the sensor's 16-bit registers
//   "B<reg>=<value>", "B<reg>?"                                    the second I2C device (bridge)
//   "E0x0302=0x0001", "E0x0302?"                                  requests 0x3E/0x3F
// The sensor answers at sensorAddress with 1 or 2 address bytes. Faults: `answer` 0 fails every
// access; bridge register 10 reads busy (bit 7) for bridgeBusyReads reads. Enter/Leave count the
// sensor transactions in flight; onSensorWrite lets a test act in the middle of a sequence.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "camera/t2/ControllerBase.h"

class RegisterFakeController : public CControllerBase {
public:
    explicit RegisterFakeController(uint8_t sensor = 0x20, int addressBytes = 2)
        : sensorAddress(sensor), sensorAddressBytes(addressBytes) {}

    int WriteRequestD0(uint16_t address, uint32_t value, int timeoutMs) override {
        Log("D0 " + std::to_string(address) + "=" + std::to_string(value) + " " +
                      std::to_string(timeoutMs));
        if (!answer) return 0;
        registers[address] = value;
        return 1;
    }
    int ReadRequestD1(uint16_t address, uint32_t* value, int timeoutMs) override {
        Log("D1 " + std::to_string(address) + " " + std::to_string(timeoutMs));
        if (!answer) return 0;
        *value = registers[address];
        return 1;
    }
    int WriteFpgaRegister(uint8_t reg, uint8_t value) override {
        Log("F" + std::to_string(reg) + "=" + std::to_string(value));
        if (!answer) return 0;
        fpga[reg] = value;
        return 1;
    }
    int ReadFpgaRegister(uint8_t reg, uint8_t* value) override {
        Log("F" + std::to_string(reg) + "?");
        if (!answer) return 0;
        *value = fpga[reg];
        return 1;
    }
    int WriteI2c(uint8_t address, const uint8_t* bytes, int length, int) override {
        if (!answer || address != sensorAddress) return 0;
        Enter();
        uint32_t reg = 0;
        bool written = false;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            for (int i = 0; i < sensorAddressBytes; ++i) reg = reg << 8 | bytes[i];
            pointer = reg;
            if (length == sensorAddressBytes + 2) {
                sensor[reg] = static_cast<uint32_t>(bytes[length - 2] << 8 | bytes[length - 1]);
                log.push_back("S" + Hex(reg) + "=" + Hex(sensor[reg]));
                written = true;
            }
        }
        Leave();
        if (written && onSensorWrite) onSensorWrite(reg, static_cast<uint32_t>(bytes[length - 2] << 8 | bytes[length - 1]));
        return 1;
    }
    int ReadI2c(uint8_t address, uint8_t* bytes, int length, int) override {
        if (!answer || (address & 0xFE) != sensorAddress || length != 2) return 0;
        std::lock_guard<std::mutex> hold(m_lock);
        log.push_back("S" + Hex(pointer) + "?");
        const uint32_t value = sensor[pointer];
        bytes[0] = static_cast<uint8_t>(value >> 8);
        bytes[1] = static_cast<uint8_t>(value);
        return 1;
    }
    int GetFpgaVersion(uint16_t* version) override {
        if (!answer) return 0;
        *version = static_cast<uint16_t>(fpga[0x11] << 8 | fpga[0x10]);
        return 1;
    }
    int WriteI2cDevice2(uint8_t reg, uint8_t value) override {
        Log("B" + std::to_string(reg) + "=" + std::to_string(value));
        if (!answer) return 0;
        bridge[reg] = value;
        return 1;
    }
    int ReadI2cDevice2(uint8_t reg, uint8_t* value) override {
        Log("B" + std::to_string(reg) + "?");
        if (!answer) return 0;
        *value = bridge[reg];
        if (reg == 10 && bridgeBusyReads > 0) {
            --bridgeBusyReads;
            *value |= 0x80;
        }
        return 1;
    }
    int WriteRequest3E(uint16_t address, uint16_t value, int) override {
        Log("E" + Hex(address) + "=" + Hex(value));
        if (!answer) return 0;
        requests3E[address] = value;
        return 1;
    }
    int ReadRequest3F(uint16_t address, uint32_t* value, int) override {
        Log("E" + Hex(address) + "?");
        if (!answer) return 0;
        *value = requests3E[address];
        return 1;
    }

    // Entries of the log that start with the prefix, in order.
    std::vector<std::string> With(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& e : log)
            if (e.rfind(prefix, 0) == 0) out.push_back(e);
        return out;
    }
    // The writes among entries that start with the prefix (reads left out).
    std::vector<std::string> WritesWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& e : With(prefix))
            if (e.back() != '?') out.push_back(e);
        return out;
    }
    static std::string Hex(uint32_t value) {
        static const char digits[] = "0123456789ABCDEF";
        std::string s = "0x";
        for (int shift = 12; shift >= 0; shift -= 4) s += digits[(value >> shift) & 0xF];
        return s;
    }
    // "S0x3012=0x0D66" for a sensor write.
    static std::string S(uint32_t reg, uint32_t value) { return "S" + Hex(reg) + "=" + Hex(value); }

    uint8_t sensorAddress;
    int sensorAddressBytes;
    int answer = 1;
    int bridgeBusyReads = 0;
    std::map<uint16_t, uint32_t> registers;
    uint8_t fpga[256] = {};
    std::map<uint32_t, uint32_t> sensor;
    std::map<uint8_t, uint8_t> bridge;
    std::map<uint16_t, uint32_t> requests3E;
    uint32_t pointer = 0;
    std::vector<std::string> log;
    std::atomic<int> inside{0};
    std::atomic<int> mostInside{0};
    // Called after each sensor register write (outside the controller's own lock).
    std::function<void(uint32_t reg, uint32_t value)> onSensorWrite;

private:
    void Log(std::string entry) {
        std::lock_guard<std::mutex> hold(m_lock);
        log.push_back(std::move(entry));
    }
    std::mutex m_lock;  // the sensor's file and the log, for tests that call from two threads
    void Enter() {
        const int n = ++inside;
        int most = mostInside.load();
        while (n > most && !mostInside.compare_exchange_weak(most, n)) {
        }
        std::this_thread::yield();
    }
    void Leave() { --inside; }
};
