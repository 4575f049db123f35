// The frame memory of the simulated frame-memory T2 cameras (product ids 0x3310 to 0x3340): the
// bridge's sensor words, the window and depth their heads program into the FPGA, frames read by
// "AU3R" blocks, the 0x3330 calibration table in the user EEPROM and the FPGA die temperature.
#include <algorithm>
#include <cstring>

#include "Clock.h"
#include "sim/SimFx3Camera.h"

namespace dv::sim {
namespace {

constexpr uint8_t kBridgeControl = 0x30;
constexpr uint8_t kStrobe = 0x01;
constexpr uint8_t kFrameKiB = 124;
constexpr uint8_t kLines = 82, kLineWidth = 88;
constexpr uint64_t kFrameGranule = 16384;  // a frame occupies its bytes rounded up to this
constexpr uint8_t kTemperatureLow = 142, kTemperatureHigh = 143;
constexpr uint16_t kTemperatureRaw = 0x9C40;  // about 34.45 degrees
constexpr int kCalibrationEeprom = 0x10C0, kCalibrationBytes = 0x40;
constexpr int kColourTypeEeprom = 0x1030;  // the camera's colour type: 1 monochrome
constexpr uint8_t kMonochrome = 1;

// How each head describes its window and depth in FPGA registers: width = register 88/89 x
// widthUnit, height = register 82/83 x heightUnit (no unit: the head programs no geometry, the
// frame keeps the sensor size); 16-bit samples when depthBit of depthRegister is set (or clear,
// for depth8Set).
struct FrameMemoryHead {
    uint16_t productId;
    int widthUnit, heightUnit;
    uint8_t depthRegister, depthBit;
    bool depth8Set;
    int sensorWidth, sensorHeight;
};
constexpr FrameMemoryHead kHeads[] = {
    {0x3310, 16, 1, 110, 0x02, false, 19568, 12588},
    {0x3320, 6, 2, 56, 0x01, true, 2592, 2056},
    {0x3330, 0, 0, 110, 0x02, false, 2160, 1280},
    {0x3340, 12, 2, 56, 0x01, true, 5688, 3336},
};

const FrameMemoryHead* HeadOf(uint16_t productId) {
    for (const FrameMemoryHead& head : kHeads)
        if (head.productId == productId) return &head;
    return nullptr;
}

}  // namespace

void SimFx3Camera::InitFrameMemoryLocked() {
    m_bridgeForm = SimBridgeFormOf(m_productId);
    const FrameMemoryHead* head = HeadOf(m_productId);
    if (!head) return;
    // Monochrome sensors, powered up with 8-bit samples and a die temperature; placeholders for
    // the calibration table.
    m_eeprom[kColourTypeEeprom] = kMonochrome;
    if (head->depth8Set) m_fpga[head->depthRegister] |= head->depthBit;
    m_fpga[kTemperatureLow] = kTemperatureRaw & 0xFF;
    m_fpga[kTemperatureHigh] = kTemperatureRaw >> 8;
    if (!head->widthUnit) {
        m_width = head->sensorWidth;
        m_height = head->sensorHeight;
    }
    if (m_productId == 0x3330)
        for (int i = 0; i < kCalibrationBytes; ++i)
            m_eeprom[kCalibrationEeprom + i] = static_cast<uint8_t>(0x40 + i);
}

void SimFx3Camera::FollowFrameMemoryLocked(uint8_t reg, uint8_t before) {
    const FrameMemoryHead* head = HeadOf(m_productId);
    if (!head) return;
    if (reg == kBridgeControl && (m_fpga[reg] & kStrobe) && !(before & kStrobe)) {
        if (m_sensorWords.size() >= kMaxSensorWords) m_sensorWords.erase(m_sensorWords.begin());
        m_sensorWords.push_back(SimDecodeBridgeWord(m_bridgeForm, m_fpga));
        return;
    }
    if (reg == head->depthRegister) {
        const bool bitSet = (m_fpga[reg] & head->depthBit) != 0;
        m_bits = bitSet != head->depth8Set ? 16 : 8;
        return;
    }
    if (!head->widthUnit || (reg != kLines && reg != kLines + 1 && reg != kLineWidth && reg != kLineWidth + 1))
        return;
    const int width = (m_fpga[kLineWidth] | m_fpga[kLineWidth + 1] << 8) * head->widthUnit;
    const int height = (m_fpga[kLines] | m_fpga[kLines + 1] << 8) * head->heightUnit;
    if (width > 0 && height > 0) {
        m_width = width;
        m_height = height;
    }
}

bool SimFx3Camera::FrameMemoryOnLocked() const {
    return HeadOf(m_productId) && (m_fpga[kFrameKiB] | m_fpga[kFrameKiB + 1] | m_fpga[kFrameKiB + 2]) != 0;
}

// A frame fills frame memory from the start; reads take it in order, padding after its samples
// reads 0. It ends when its rounded size is read or, for cameras that announce a frame in one
// block (all but 0x3310, which announces every piece), when the next block comes.
bool SimFx3Camera::ServeFrameMemoryLocked(const Pending& p, DWORD now, DWORD* moved) {
    const bool newBlock = m_memory.Commands() != m_memoryFrameCommand;
    if (m_memoryFrameActive && newBlock && m_productId != 0x3310) {
        CountFrameSentLocked();
        m_memoryFrameActive = false;
    }
    if (!m_memoryFrameActive) {
        if (!StartFrameLocked(now)) return false;
        m_memoryFrameActive = true;
        m_memoryFrameOffset = 0;
    }
    m_memoryFrameCommand = m_memory.Commands();
    const uint32_t n = m_memory.SkipRead(p.size);
    uint8_t* out = p.out + p.dataOffset;
    const uint64_t size = m_frame.size();
    const uint64_t samples = m_memoryFrameOffset < size ? std::min<uint64_t>(n, size - m_memoryFrameOffset) : 0;
    if (samples) std::memcpy(out, m_frame.data() + m_memoryFrameOffset, samples);
    std::memset(out + samples, 0, n - samples);
    m_memoryFrameOffset += n;
    if (m_memoryFrameOffset >= (size + kFrameGranule - 1) / kFrameGranule * kFrameGranule) {
        CountFrameSentLocked();
        m_memoryFrameActive = false;
    }
    *moved = n;
    return true;
}

std::vector<SimSensorWord> SimFx3Camera::SensorWords() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_sensorWords;
}

}  // namespace dv::sim
