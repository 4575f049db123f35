// The simulated Nox CCD cameras (types 56-61, 64-66): each takes its register writes in its own
// packet form and keeps them, with a log of every write in order. Timing registers (56, 57, 58,
// 64, 65): [width + 10, data << 10 | address, low byte first]. Type 59: [0x20, 0xFE, address, 0,
// value] below 256, [0x30, 0xFE, address low, high, value low, middle, high] from 256. Types 60
// and 66: [0x20, address high, low, value high, low]. Type 61: [2, register, value].
//
// The FPGA registers are the camera's own (they read back); the family watches the byte count
// in 0-3 and type 61's picture size in 37-40 to send frames of that size: lines of the sensor's
// width (type 59: 2560, type 66: 2456) as many as the byte count holds, type 61 the picture.
// At power-up type 57's EEPROM carries the calibration tag in user bytes 16-21 and calibration
// values in user bytes 0-8, and type 61's FPGA answers a version in registers 29-31.
#pragma once
#include <map>
#include <mutex>
#include <vector>

#include "sim/SimUsb2Camera.h"

namespace dv::sim {

class SimUsb2NoxCcd final : public SimUsb2Family {
public:
    struct Write {
        int reg;
        int value;
    };
    // Power-up values of type 57's calibration (user bytes 0-8) and type 61's FPGA version.
    static constexpr unsigned char kCalibration[9] = {20, 21, 22, 23, 24, 25, 26, 27, 28};
    static constexpr unsigned char kTag[6] = {'V', 'N', 'X', '5', '7', 'C'};
    static constexpr int kVersion61[3] = {12, 5, 30};

    explicit SimUsb2NoxCcd(int type);

    bool Command(const SimPacket& p, SimPacket& value, bool& answers) override;
    bool ReadoutFor(DWORD, SimReadout*) override { return false; }
    bool Render(bool sixteenBit, uint32_t frame, int brightness, unsigned char* out, size_t size) override;
    void PowerUp(SimUsb2Camera& camera) override;
    int FamilyRegister(int address) const override { return CameraRegister(address); }
    std::vector<SimRegisterWrite> FamilyWrites() const override;

    // The value last written to a camera register (0 when none).
    int CameraRegister(int address) const;
    std::vector<Write> Writes() const;
    void ClearWrites();
    SimReadout Readout() const;

private:
    bool TakeRegisterWrite(const SimPacket& p, Write* write) const;
    SimReadout ReadoutLocked() const;
    int Fpga(int reg) const;

    const int m_type;
    mutable std::mutex m_lock;
    std::map<int, int> m_registers;
    std::map<int, int> m_fpga;
    std::vector<Write> m_log;
    SimChartFrameCache m_chart;  // locks itself
};

}  // namespace dv::sim
