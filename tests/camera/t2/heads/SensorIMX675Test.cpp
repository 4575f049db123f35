// The IMX675 head: the window bookkeeping without registers, and the settings it cannot program
// reported as unsupported and refused.
#include "camera/t2/heads/ImxHeadFixture.h"
#include "camera/t2/heads/SensorIMX675.h"

namespace {

using SensorIMX675 = ImxHeadFixture;

TEST_F(SensorIMX675, SettingsWithoutRegistersAreUnsupportedAndRefused) {
    auto head = Running<CSensorIMX675>();
    const SensorParams& p = head->m_Params;
    // Gain, exposure, flips and black level all report unsupported. Their setters return 0, and
    // the stored values stay at the Init defaults: gain 0, shutter 329 and 0.0003294 s.
    EXPECT_EQ(p.bGainSupported, 0);
    EXPECT_EQ(p.bExposureSupported, 0);
    EXPECT_EQ(p.bExposureExSupported, 0);
    EXPECT_EQ(head->IsMirrorHSupported(), 0);
    EXPECT_EQ(head->IsMirrorVSupported(), 0);
    EXPECT_EQ(head->IsBlackLevelSupported(), 0);
    EXPECT_EQ(head->SetGain(100), 0);
    EXPECT_EQ(p.nGain, 0);
    EXPECT_EQ(head->SetShutterTime(100), 0);
    EXPECT_EQ(p.nShutter, 329);
    EXPECT_EQ(head->SetExposureEx(0.0002), 0);
    EXPECT_DOUBLE_EQ(p.dExposureEx.Get(), 0.0003294);
    EXPECT_EQ(head->SetExposureMicroseconds(100), 0);
    EXPECT_EQ(head->SetMirrorH(1), 0);
    EXPECT_EQ(head->SetBlackLevel(10), 0);
    // No log entry prefixed S, the sensor writes, appears.
    EXPECT_TRUE(m_c.With("S").empty()) << "nothing reaches the sensor";
}

TEST_F(SensorIMX675, TheWindowIsRoundedAndKept) {
    auto head = Running<CSensorIMX675>();
    const SensorParams& p = head->m_Params;
    EXPECT_EQ(p.nWindowWidth, 2592);
    EXPECT_EQ(p.nWindowHeight, 4060);
    EXPECT_EQ(head->SetWindow(2, 1008, 2, 800, 0), 1);
    // The x of 2 is stored as 4, while y 2 is kept.
    EXPECT_EQ(p.nWindowX, 4);
    EXPECT_EQ(p.nWindowY, 2);
    EXPECT_EQ(p.nWindowWidth, 1008);
    EXPECT_EQ(p.nWindowHeight, 800);
    struct Case {
        int x, width, y, height, binning;
    };
    // Refused: x 1, width 1000, height 802, x 1586 (1586 + 1008 = 2594, past 2592), y 2 with the
    // full 4060 height, and binning 1. The stored x stays 4 afterwards.
    for (const Case c : {Case{1, 1008, 0, 800, 0}, Case{0, 1000, 0, 800, 0}, Case{0, 1008, 0, 802, 0},
                         Case{1586, 1008, 0, 800, 0}, Case{0, 2592, 2, 4060, 0}, Case{0, 1008, 0, 800, 1}}) {
        EXPECT_EQ(head->SetWindow(c.x, c.width, c.y, c.height, c.binning), 0) << c.x << " " << c.width;
    }
    EXPECT_EQ(p.nWindowX, 4);
    EXPECT_EQ(head->SetBitMode16(1), 1);
    EXPECT_EQ(p.nBitsPerPixel, 16);
    EXPECT_EQ(p.nWindowWidth, 1008);
    EXPECT_TRUE(m_c.With("S").empty());
}

TEST_F(SensorIMX675, TheTriggerModeIsKeptButNotProgrammed) {
    auto head = Running<CSensorIMX675>();
    // SetTriggerMode returns 0 yet keeps the mode, which GetTriggerMode reports as 1.
    EXPECT_EQ(head->SetTriggerMode(1), 0);
    int mode = -1;
    EXPECT_EQ(head->GetTriggerMode(&mode), 1);
    EXPECT_EQ(mode, 1);
    CSensorIMX675 alone(nullptr, 0x48);
    EXPECT_EQ(alone.SetTriggerMode(1), 0);
    // Without a controller the mode is refused and stays at 15.
    EXPECT_EQ(alone.m_nTriggerMode, 15);
}

}  // namespace
