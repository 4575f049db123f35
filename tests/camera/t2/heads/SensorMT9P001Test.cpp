// The head of product id 0x3030: 8-bit register addresses, its version gate, windows without a
// shutter re-application, snapshot trigger and flips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Clock.h"
#include "RegisterFakeController.h"
#include "camera/t2/heads/SensorMT9P001.h"

namespace {

using S = RegisterFakeController;

class MT9P001Test : public ::testing::Test {
protected:
    MT9P001Test() : m_clockScope(m_clock) {}
    dv::ManualClock m_clock;
    dv::ScopedClock m_clockScope;
    // The two constructor arguments are the same form ConverterFake uses with its address 0x42.
    S m_controller{0x90, 1};
};

TEST_F(MT9P001Test, RecordOfTheSensor) {
    CSensorMT9P001 head;
    const SensorParams& p = head.m_Params;
    EXPECT_EQ(p.nSensorWidth, 2592);
    EXPECT_EQ(p.nSensorHeight, 1944);
    // nLineLength stays 0 until a window is set, and Init's window later sets it to 2592 + 956.
    EXPECT_EQ(p.nLineLength, 0) << "set by the first window";
    EXPECT_EQ(p.nGainMax, 63);
    EXPECT_EQ(p.nGainDefault, 16);
    EXPECT_EQ(p.nExposure, 1920);
    // These defaults come from the record alone, because no controller is given.
    EXPECT_EQ(p.nShutter, 666);
    EXPECT_EQ(p.bMirrorVSupported, 1);
    int mode = -1;
    EXPECT_EQ(head.GetTriggerMode(&mode), 1) << "the common form";
    EXPECT_EQ(head.GetClockMode(&mode), 1);
    EXPECT_EQ(mode, 0) << "96000 kHz";
}

// In these cases the fixes need version 0x1801 and a detail word that has bit 0x20. 0x0E0 and
// 0x8E3 have it, 0x0C0 lacks it, and version 0x1800 fails even with 0x0E0.
TEST_F(MT9P001Test, VersionGateOfTheCorrections) {
    struct Case {
        uint32_t version, detail;
        bool fixes;
    };
    for (const Case& c : {Case{0x1801, 0x0E0, true}, Case{0x1801, 0x8E3, true}, Case{0x1801, 0x0C0, false},
                          Case{0x1800, 0x0E0, false}}) {
        SCOPED_TRACE(std::to_string(c.version) + " " + std::to_string(c.detail));
        // Each case needs its own controller so that its sensor map and log start empty.
        S controller(0x90, 1);
        controller.sensor[0x00] = c.version;
        controller.sensor[0xFD] = c.detail;
        CSensorMT9P001 head(&controller);
        ASSERT_EQ(head.Init(), 1);
        const std::vector<std::string> writes = controller.WritesWith("S");
        ASSERT_GE(writes.size(), 5u);
        // The first five writes are the same whatever the version.
        EXPECT_EQ(std::vector<std::string>(writes.begin(), writes.begin() + 5),
                  (std::vector<std::string>{S::S(0x0D, 0), S::S(0x10, 0x51), S::S(0x11, 0x1001), S::S(0x12, 1),
                                            S::S(0x10, 0x53)}));
        EXPECT_EQ(writes[5] == S::S(0x27, 0x0B), c.fixes);
        EXPECT_EQ(controller.sensor.count(0x7F) == 1, c.fixes);
        // Sixteen correction writes appear only when the gate passes. Without them there are 5 + 8
        // = 13.
        EXPECT_EQ(writes.size(), (c.fixes ? 16u : 0u) + 5u + 8u) << "the window's eight writes";
        EXPECT_EQ(head.m_Params.nLineLength, 2592 + 956);
        EXPECT_EQ(controller.sensor.count(0x09), 0u) << "exposure keeps the reset value";
    }
}

TEST_F(MT9P001Test, BinnedWindowRegisters) {
    CSensorMT9P001 head(&m_controller);
    m_controller.sensor[0x22] = 0xFFFF;
    m_controller.sensor[0x23] = 0x0000;
    // A binned height of 1944 is refused before anything is written, while 1936 below is accepted.
    EXPECT_EQ(head.SetWindow(0, 2560, 0, 1944, 2), 0);
    EXPECT_TRUE(m_controller.log.empty());
    ASSERT_EQ(head.SetWindow(0, 2560, 0, 1936, 2), 1);
    // The end registers hold the size plus one: 1936 + 1 = 1937 and 2560 + 1 = 2561. 0x22 goes
    // from 0xFFFF to 0xFFFB, which clears bit 2, and 0x23 goes from 0 to 0x33.
    EXPECT_EQ(m_controller.WritesWith("S"),
              (std::vector<std::string>{S::S(0x01, 52), S::S(0x02, 16), S::S(0x03, 1937), S::S(0x04, 2561),
                                        S::S(0x05, 0), S::S(0x06, 25), S::S(0x22, 0xFFFB), S::S(0x23, 0x33)}));
    // With the last argument 2, each side is a quarter: 2560 / 4 = 640 and 1936 / 4 = 484.
    EXPECT_EQ(head.m_Params.nWindowWidth, 640);
    EXPECT_EQ(head.m_Params.nWindowHeight, 484);
    EXPECT_EQ(head.m_Params.nLineLength, 640 + 2888);
    // The 25 added to the height is the value written to 0x06.
    EXPECT_EQ(head.m_Params.nFrameLength, 484 + 25);
    EXPECT_EQ(head.m_Params.nWindowX, 0);
}

TEST_F(MT9P001Test, TriggerAndFlipsChangeTheirBits) {
    CSensorMT9P001 head(&m_controller);
    m_controller.sensor[0x1E] = 0x4006;
    ASSERT_EQ(head.SetTriggerMode(1), 1);
    // Mode 1 sets bits 0x0310 in 0x1E, giving 0x4006 | 0x0310 = 0x4316, and mode 2 clears them
    // again.
    EXPECT_EQ(m_controller.sensor[0x1E], 0x4316u);
    ASSERT_EQ(head.SetTriggerMode(2), 1);
    EXPECT_EQ(m_controller.sensor[0x1E], 0x4006u);
    int mode = 0;
    head.GetTriggerMode(&mode);
    EXPECT_EQ(mode, 2);
    // The row start in 0x01 depends on nWindowY and the mirror: 100 gives 148 with the vertical
    // mirror on and 152 with it off.
    head.m_Params.nWindowY = 100;
    m_controller.sensor[0x20] = 0x0040;
    ASSERT_EQ(head.SetMirrorV(1), 1);
    EXPECT_EQ(m_controller.sensor[0x01], 148u);
    // The vertical mirror is bit 0x8000 and the horizontal one is bit 0x4000 of 0x20. The other
    // bits, here 0x0040, are kept.
    EXPECT_EQ(m_controller.sensor[0x20], 0x8040u);
    ASSERT_EQ(head.SetMirrorH(1), 1);
    EXPECT_EQ(m_controller.sensor[0x20], 0xC040u);
    ASSERT_EQ(head.SetMirrorV(0), 1);
    EXPECT_EQ(m_controller.sensor[0x01], 152u);
    EXPECT_EQ(m_controller.sensor[0x20], 0x4040u);
    // Setting answer to 0 makes the fake controller fail its exchanges.
    m_controller.answer = 0;
    EXPECT_EQ(head.SetTriggerMode(1), 0);
    head.GetTriggerMode(&mode);
    EXPECT_EQ(mode, 2) << "a failed exchange keeps the mode";
}

}  // namespace
