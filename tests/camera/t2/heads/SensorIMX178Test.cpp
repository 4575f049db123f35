// The IMX178 head: read-modify-write of the mode register, the trigger bit, the 24-bit frame length
// and shutter start written without clamping.
#include <gtest/gtest.h>

#include <memory>

#include "Clock.h"
#include "camera/t2/heads/ImxFakeController.h"
#include "camera/t2/heads/SensorIMX178.h"

namespace {

class SensorIMX178 : public ::testing::Test {
protected:
    SensorIMX178() : m_clockScope(m_clock) {}
    std::unique_ptr<CSensorIMX178> Running() {
        auto head = std::make_unique<CSensorIMX178>(&m_c, 0x48);
        EXPECT_EQ(head->Init(), 1);
        m_c.log.clear();
        return head;
    }
    // Three sensor registers joined little-endian with no mask, so 3000 (0x000BB8) is stored as
    // 0xB8, 0x0B and 0x00.
    int Triple(int low) const { return m_c.sensor[low] | m_c.sensor[low + 1] << 8 | m_c.sensor[low + 2] << 16; }
    int Pair(int low) const { return m_c.sensor[low] | m_c.sensor[low + 1] << 8; }

    dv::ManualClock m_clock;
    dv::ScopedClock m_clockScope;
    ImxFakeController m_c;
};

// Init leaves a 2138-line frame. An exposure past it is written as the frame length with a zero
// start, and 1000 puts the frame back at 2138 with a start of 2138 - 1000 = 1138.
TEST_F(SensorIMX178, ALongExposureWritesTheFrameLengthAndAZeroStart) {
    auto head = Running();
    EXPECT_EQ(head->m_Params.nFrameLength, 2138);
    EXPECT_EQ(head->SetExposureTime(3000), 1);
    EXPECT_EQ(Triple(0x22C), 3000);
    EXPECT_EQ(Triple(0x234), 0);
    EXPECT_EQ(head->SetExposureTime(1000), 1);
    EXPECT_EQ(Triple(0x22C), 2138) << "the stretched frame is put back";
    EXPECT_EQ(Triple(0x234), 1138);
    EXPECT_EQ(head->SetExposureTime(100000), 1) << "no clamping";
    EXPECT_EQ(Triple(0x22C), 100000);
    // Back at 1000 the frame is already 2138, so the failing write armed next falls on the shutter
    // start and nExposure keeps 1000.
    EXPECT_EQ(head->SetExposureTime(1000), 1);
    m_c.failSensorWrites = 1;
    EXPECT_EQ(head->SetExposureTime(500), 0) << "the shutter start's low byte failed";
    EXPECT_EQ(head->m_Params.nExposure, 1000);
}

TEST_F(SensorIMX178, TheWindowIsRoundedUpAndSetsTheCroppedBitKeepingOthers) {
    auto head = Running();
    // With the 0xE3 preset, SetWindow clears bits 4 to 7, sets bit 4 and keeps bits 0 and 1, which
    // gives 0x13.
    m_c.sensor[0x20F] = 0xE3;
    // x 2, width 1001, y 1, height 501 round up to 4, 1004, 2 and 502; binning 5 leaves them
    // unhalved.
    EXPECT_EQ(head->SetWindow(2, 1001, 1, 501, 5), 1);
    EXPECT_EQ(m_c.sensor[0x20F], 0x13) << "bits 4 to 7 cleared, bit 4 set, flips kept";
    EXPECT_EQ(Pair(0x39C), 4);
    EXPECT_EQ(Pair(0x39E), 1004);
    EXPECT_EQ(Pair(0x3A0), 2);
    EXPECT_EQ(Pair(0x3A2), 502);
    EXPECT_EQ(Triple(0x22C), 2128);
    EXPECT_EQ(Pair(0x22F), 505);
    EXPECT_EQ(head->m_Params.nWindowWidth, 1004);
    // The full 3072 by 2048 window leaves bit 4 clear (0x03), and x 4 with the full width is
    // refused before any write.
    EXPECT_EQ(head->SetWindow(0, 3072, 0, 2048, 0), 1);
    EXPECT_EQ(m_c.sensor[0x20F], 0x03);
    m_c.log.clear();
    EXPECT_EQ(head->SetWindow(4, 3072, 0, 2048, 0), 0);
    EXPECT_TRUE(m_c.log.empty());
}

TEST_F(SensorIMX178, TriggerAndFlipsChangeOnlyTheirBits) {
    auto head = Running();
    // Bit 0 of 0x208 carries the trigger mode; the 0x40 preset shows the other bits are kept.
    m_c.sensor[0x208] = 0x40;
    EXPECT_EQ(head->SetTriggerMode(1), 1);
    EXPECT_EQ(m_c.sensor[0x208], 0x41);
    int mode = 0;
    EXPECT_EQ(head->GetTriggerMode(&mode), 1);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(head->SetTriggerMode(0), 1);
    EXPECT_EQ(m_c.sensor[0x208], 0x40);
    // Each flip clears its bit, horizontal bit 1 and vertical bit 0, so 0x13 goes to 0x11, then
    // 0x10, and back to 0x11 when vertical is turned off.
    m_c.sensor[0x20F] = 0x13;
    EXPECT_EQ(head->SetMirrorH(1), 1);
    EXPECT_EQ(m_c.sensor[0x20F], 0x11);
    EXPECT_EQ(head->SetMirrorV(1), 1);
    EXPECT_EQ(m_c.sensor[0x20F], 0x10);
    EXPECT_EQ(head->SetMirrorV(0), 1);
    EXPECT_EQ(m_c.sensor[0x20F], 0x11);
    EXPECT_EQ(head->m_Params.nMirrorH, 1);
}

TEST_F(SensorIMX178, ShutterTimeAndGain) {
    auto head = Running();
    // Line time 3400 x 10 / 364000 = 0.0934 (0.1 ms): 200 gives 2141 lines.
    EXPECT_EQ(head->SetShutterTime(200), 1);
    EXPECT_EQ(head->m_Params.nExposure, 2141);
    EXPECT_EQ(head->m_Params.nShutter, 200);
    // 0 is refused. 30000 is cut to 65535 lines and nShutter is lowered to the 6121 those lines
    // give. Gain 700 is written and stored unclamped.
    EXPECT_EQ(head->SetShutterTime(0), 0);
    EXPECT_EQ(head->SetShutterTime(30000), 1);
    EXPECT_EQ(head->m_Params.nExposure, 65535);
    EXPECT_EQ(head->m_Params.nShutter, 6121) << "lowered to what 65535 lines give";
    EXPECT_EQ(head->SetGain(700), 1);
    EXPECT_EQ(Pair(0x21F), 700) << "no clamping";
    EXPECT_EQ(head->m_Params.nGain, 700);
}

}  // namespace
