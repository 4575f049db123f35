/*
 * Simulates the family side of the Nox CCD cameras. Command decodes each type's register-write
 * packet through TakeRegisterWrite into a map and an ordered log, and records FPGA writes without
 * claiming them. ReadoutLocked derives the frame size from those FPGA values, and Render draws a
 * chart frame of that size. PowerUp seeds type 57's EEPROM and type 61's FPGA version through the
 * camera. Maps and log share one mutex; the chart cache is used outside it.
 */
#include "sim/SimUsb2NoxCcd.h"

#include "sim/SimScene.h"

namespace dv::sim {
namespace {

constexpr int kWriteCommand = 4, kFpgaWrite = 37;
constexpr int kUserEeprom = 0x1800, kTagByte = 16;
constexpr int kBayerPhase = 0;

// These types send a little-endian 32-bit word that holds a 10-bit address and the data above it.
bool IsTimingType(int type) { return type == 56 || type == 57 || type == 58 || type == 64 || type == 65; }

// Samples a line of the camera carries.
int LineSamples(int type) {
    switch (type) {
    case 59: return 2560;
    case 60: return 656;
    case 64: return 1600;
    case 65: return 1280;
    case 66: return 2456;
    default: return 1360;
    }
}

uint32_t Le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

SimUsb2NoxCcd::SimUsb2NoxCcd(int type) : m_type(type) {}

void SimUsb2NoxCcd::PowerUp(SimUsb2Camera& camera) {
    if (m_type == 57) {
        for (int i = 0; i < 6; ++i) camera.SetEepromByte(kUserEeprom + kTagByte + i, kTag[i]);
        for (int i = 0; i < 9; ++i) camera.SetEepromByte(kUserEeprom + i, kCalibration[i]);
    }
    if (m_type == 61)
        for (int i = 0; i < 3; ++i) camera.SetFpgaRegister(29 + i, kVersion61[i]);
}

bool SimUsb2NoxCcd::TakeRegisterWrite(const SimPacket& p, Write* w) const {
    if (IsTimingType(m_type)) {
        if (p[1] != 16 && p[1] != 26 && p[1] != 32) return false;
        // The data width is p[1] - 10: 6, 16 or 22 bits. Example: p[1] = 16 with bytes 05 1C 00 00
        // gives word 0x1C05, address 5, value 7.
        const uint32_t word = Le32(&p[2]);
        *w = {static_cast<int>(word & 1023), static_cast<int>((word >> 10) & ((1u << (p[1] - 10)) - 1))};
        return true;
    }
    switch (m_type) {
    case 59:
        if (p[2] != 0xFE) return false;
        // The short form carries an 8-bit address and value. The long form carries a 16-bit
        // address and a 24-bit value, both low byte first.
        if (p[1] == 0x20) *w = {p[3], p[5]};
        else if (p[1] == 0x30) *w = {p[3] | p[4] << 8, p[5] | p[6] << 8 | p[7] << 16};
        else return false;
        return true;
    case 60:
    case 66:
        // Address and value are both 16-bit, high byte first.
        if (p[1] != 0x20) return false;
        *w = {p[2] << 8 | p[3], p[4] << 8 | p[5]};
        return true;
    case 61:
        if (p[1] != 2) return false;
        *w = {p[2], p[3]};
        return true;
    default:
        return false;
    }
}

// Register writes are the family's; FPGA writes are watched and left to the camera.
bool SimUsb2NoxCcd::Command(const SimPacket& p, SimPacket&, bool&) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (p[0] == kFpgaWrite) {
        m_fpga[p[1]] = p[2];
        // Returning false leaves the packet to the camera, which keeps the FPGA register itself.
        return false;
    }
    Write w{};
    if (p[0] != kWriteCommand || !TakeRegisterWrite(p, &w)) return false;
    m_registers[w.reg] = w.value;
    // A repeated write to one register replaces its map value but adds a second log entry.
    m_log.push_back(w);
    return true;
}

// Called only from ReadoutLocked, with the mutex held; a register never written reads 0.
int SimUsb2NoxCcd::Fpga(int reg) const {
    auto it = m_fpga.find(reg);
    return it == m_fpga.end() ? 0 : it->second;
}

SimReadout SimUsb2NoxCcd::ReadoutLocked() const {
    if (m_type == 61) {
        const int p = Fpga(37) | Fpga(38) << 8, q = Fpga(39) | Fpga(40) << 8;
        return {p, 0, p, q, 0, q};
    }
    const uint32_t bytes = static_cast<uint32_t>(Fpga(0) | Fpga(1) << 8 | Fpga(2) << 16) |
                           static_cast<uint32_t>(Fpga(3)) << 24;
    const int p = LineSamples(m_type);
    // The remainder is dropped: a count of 1360 * 1000 + 5 at the default width gives 1000 lines.
    // A count below one line gives none, so Render sends nothing until the count is written.
    const int q = static_cast<int>(bytes / static_cast<uint32_t>(p));
    return {p, 0, p, q, 0, q};
}

SimReadout SimUsb2NoxCcd::Readout() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return ReadoutLocked();
}

bool SimUsb2NoxCcd::Render(bool sixteenBit, uint32_t frame, int brightness, unsigned char* out,
                           size_t size) {
    const SimReadout r = Readout();
    if (r.pictureWidth < 1 || r.lines < 1) return false;
    // Type 61 draws 12-bit samples; every other type draws 10-bit samples.
    const int depth = m_type == 61 ? 12 : 10;
    m_chart.Render({r, depth, kBayerPhase, SimSampleLayout::Plain, sixteenBit, false, false, brightness}, frame,
                   out, size);
    return true;
}

int SimUsb2NoxCcd::CameraRegister(int address) const {
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_registers.find(address);
    return it == m_registers.end() ? 0 : it->second;
}

std::vector<SimUsb2NoxCcd::Write> SimUsb2NoxCcd::Writes() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_log;
}

std::vector<SimRegisterWrite> SimUsb2NoxCcd::FamilyWrites() const {
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<SimRegisterWrite> writes;
    for (const Write& w : m_log) writes.push_back({SimRegisterBank::Family, w.reg, w.value});
    return writes;
}

// Only the log is emptied; CameraRegister still returns the last values written.
void SimUsb2NoxCcd::ClearWrites() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_log.clear();
}

}  // namespace dv::sim
