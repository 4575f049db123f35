// A fixture for IMX head tests: a manual clock, the fake controller, a head made and started the
// way the adapter does (Init, then the bit depth) with the log cleared, and readers of the
// multi-byte quantities the heads split over consecutive sensor and FPGA registers.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Clock.h"
#include "camera/t2/heads/ImxFakeController.h"

class ImxHeadFixture : public ::testing::Test {
protected:
    ImxHeadFixture() : m_clockScope(m_clock) {}

    template <class Head>
    std::unique_ptr<Head> Running(int bits = 8) {
        auto head = std::make_unique<Head>(&m_c, ImxFakeController::kSensor);
        EXPECT_EQ(head->Init(), 1);
        head->SetBitMode16(bits == 16);
        m_c.log.clear();
        return head;
    }
    // Sensor registers from `low` on, low byte first; the last one masked.
    int Pair(int low, int mask = 0xFF) const { return m_c.sensor[low] | (m_c.sensor[low + 1] & mask) << 8; }
    int Triple(int low, int mask = 0xFF) const {
        return m_c.sensor[low] | m_c.sensor[low + 1] << 8 | (m_c.sensor[low + 2] & mask) << 16;
    }
    int Fpga(int low) const { return m_c.fpga[low] | m_c.fpga[low + 1] << 8; }
    int Writes(int reg) const { return static_cast<int>(m_c.With("S" + ImxFakeController::Hex(reg) + "=").size()); }
    // The chip id as the 6.114 sensors keep it in 0x348/0x349.
    void SetChipId(int id) {
        m_c.sensor[0x348] = static_cast<uint8_t>((id & 3) << 6);
        m_c.sensor[0x349] = static_cast<uint8_t>(id >> 2);
    }

    dv::ManualClock m_clock;
    dv::ScopedClock m_clockScope;
    ImxFakeController m_c;
};
