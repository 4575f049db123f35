/*
 * Simulates a camera whose sensor registers sit behind bus 3. Command stores 16-bit writes under
 * the mutex and counts address-only reads. ReadoutLocked turns the window, subsampling and mirror
 * registers into a SimReadout. Render draws a chart frame of that readout outside the mutex.
 */
#include "sim/SimUsb2Nox46.h"

#include "sim/SimScene.h"

namespace dv::sim {
namespace {

constexpr int kBus = 3, kWriteFlag = 0x80;
constexpr int kBitDepth = 10, kBayerPhase = 0;

}  // namespace

// Power-up: the full window at full resolution, not mirrored.
SimUsb2Nox46::SimUsb2Nox46() {
    // The sum contains 0x80 and 0x40, so both mirror flags in ReadoutLocked come out false at
    // power-up.
    m_registers[7] = 0x0A01 + 0x80 + 0x40 + 0x400;
    // Rows start at 6, columns start at 6, and the window is 1280 columns by 1024 lines;
    // ReadoutLocked subtracts 6, so both offsets read 0.
    m_registers[18] = 6, m_registers[19] = 1024, m_registers[20] = 6, m_registers[21] = 1280;
}

bool SimUsb2Nox46::Command(const SimPacket& p, SimPacket&, bool&) {
    if (p[0] != 4 || p[1] != kBus) return false;
    std::lock_guard<std::mutex> hold(m_lock);
    // Example: [4, 3, 0x8A, 0, 1] sets register 10 to 1, which halves the picture to 640 by 512.
    if (p[2] & kWriteFlag) m_registers[p[2] & 0x7F] = p[3] << 8 | p[4];
    else ++m_addressReads;
    return true;
}

SimReadout SimUsb2Nox46::ReadoutLocked() const {
    const int f = (m_registers[10] & 1) ? 2 : 1;
    const int p = m_registers[21] / f, q = m_registers[19] / f;
    const int mode = m_registers[7];
    return {p, 0, p, q, 0, q, m_registers[20] - 6, m_registers[18] - 6, (mode & 0x80) == 0,
            (mode & 0x40) == 0};
}

SimReadout SimUsb2Nox46::Readout() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return ReadoutLocked();
}

bool SimUsb2Nox46::Render(bool sixteenBit, uint32_t frame, int brightness, unsigned char* out,
                          size_t size) {
    const SimReadout r = Readout();
    // A window of 1 column while subsampling gives 1 / 2 = 0, so no frame is drawn.
    if (r.pictureWidth < 1 || r.lines < 1) return false;
    m_chart.Render({r, kBitDepth, kBayerPhase, SimSampleLayout::Plain, sixteenBit, false, false, brightness},
                   frame, out, size);
    return true;
}

int SimUsb2Nox46::SensorRegister(int address) const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_registers[address & 0x7F];
}

int SimUsb2Nox46::AddressReads() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_addressReads;
}

}  // namespace dv::sim
