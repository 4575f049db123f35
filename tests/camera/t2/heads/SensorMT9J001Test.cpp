// The head of product ids 0x3040 and 0x3042: its chip test, binned windows, the three clocks and
// the register requests of 0x3042.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Clock.h"
#include "RegisterFakeController.h"
#include "camera/t2/heads/SensorMT9J001.h"

namespace {

using S = RegisterFakeController;

// Each test constructs a fresh fixture, so the sensor map, the log and the manual clock start
// empty for every TEST_F.
class MT9J001Test : public ::testing::Test {
protected:
    // m_clockScope is built from m_clock, which works only because m_clock is declared first and
    // so is initialised before it; swapping the two declarations would hand the scope an
    // unconstructed clock.
    MT9J001Test() : m_clockScope(m_clock) {}
    dv::ManualClock m_clock;
    dv::ScopedClock m_clockScope;
    S m_controller;
};

TEST_F(MT9J001Test, ReadyOnlyWithItsChipId) {
    CSensorMT9J001 head(&m_controller);
    // Register 0 holds the chip id; zero and the two near-miss ids must each give 0, and std::hex
    // makes a failure print the id in hex.
    for (uint32_t id : {0u, 0x2C00u, 0x2E01u}) {
        m_controller.sensor[0] = id;
        EXPECT_EQ(head.IsReady(), 0) << std::hex << id;
    }
    m_controller.sensor[0] = 0x2C01;
    EXPECT_EQ(head.IsReady(), 1);
}

TEST_F(MT9J001Test, BinnedWindow) {
    CSensorMT9J001 head(&m_controller);
    // The preset read mode 0x0241 and 0x301A value 0x10DC are what the head reads back and then
    // modifies, so the expected 0x301A and 0x3040 writes below are derived from them.
    m_controller.sensor[0x3040] = 0x0241;
    m_controller.sensor[0x301A] = 0x10DC;
    // With the final argument 1 the 3840 x 2752 request is halved to 1920 x 1376, while nWindowX
    // keeps the requested 0.
    ASSERT_EQ(head.SetWindow(0, 3840, 0, 2752, 1), 1);
    EXPECT_EQ(head.m_Params.nWindowWidth, 1920);
    EXPECT_EQ(head.m_Params.nWindowHeight, 1376);
    EXPECT_EQ(head.m_Params.nLineLength, 2516);
    EXPECT_EQ(head.m_Params.nFrameLength, 1612);
    EXPECT_EQ(head.m_Params.nWindowX, 0) << "the requested x";
    // The x range runs from 32 to 32 + 3840 - 1 = 3871 and y from 10 to 10 + 2752 - 1 = 2761.
    // 0x301A goes from 0x10DC to 0x10DE, which sets bit 1. 0x241 shares no bit with 0x93C, so
    // 0x3040 becomes 0x241 | 0x4C3 = 0x6C3. The two 0x0104 writes bracket the whole group.
    const std::vector<std::string> window = {
        S::S(0x0104, 1),     S::S(0x0344, 32),    S::S(0x0348, 3871),   S::S(0x0346, 10),
        S::S(0x034A, 2761),  S::S(0x0400, 0),     S::S(0x0404, 16),     S::S(0x034C, 1920),
        S::S(0x034E, 1376),  S::S(0x0400, 0),     S::S(0x0404, 16),     S::S(0x0342, 2516),
        S::S(0x0340, 1612),  S::S(0x3010, 0x100), S::S(0x3014, 0x56A),  S::S(0x3018, 0),
        S::S(0x301A, 0x10DE), S::S(0x3040, (0x241 & ~0x93C) | 0x4C3), S::S(0x0104, 0)};
    std::vector<std::string> writes = m_controller.WritesWith("S");
    // The one write beyond the window group is the exposure, which the window change applies again
    // and which is checked on its own.
    ASSERT_EQ(writes.size(), window.size() + 1);
    EXPECT_EQ(std::vector<std::string>(writes.begin(), writes.end() - 1), window);
    // 1300 / (2516 x 10 / 80000) = 4133.5
    EXPECT_EQ(writes.back(), S::S(0x0202, 4133));
}

TEST_F(MT9J001Test, ClockModesReadBack) {
    CSensorMT9J001 head(&m_controller);
    struct Case {
        int mode, reported, clock;
    };
    // Mode 7 is outside 0 to 2, and the head reports it as mode 1 at 16000 kHz.
    for (const Case& c : {Case{0, 0, 32000}, Case{1, 1, 16000}, Case{2, 2, 80000}, Case{7, 1, 16000}}) {
        SCOPED_TRACE(c.mode);
        // Clearing the log before each case lets front() and writes[7] index into that mode's
        // writes alone.
        m_controller.log.clear();
        ASSERT_EQ(head.SetClockMode(c.mode), 1);
        int mode = -1;
        EXPECT_EQ(head.GetClockMode(&mode), 1);
        EXPECT_EQ(mode, c.reported);
        EXPECT_EQ(head.m_Params.nPixelClock, c.clock);
        const std::vector<std::string> writes = m_controller.WritesWith("S");
        // Each mode change begins by writing 0 to 0x301A and ends by writing the read mode 0x241
        // to 0x3040 again.
        EXPECT_EQ(writes.front(), S::S(0x301A, 0));
        EXPECT_EQ(writes[7], S::S(0x301A, 0x10DC));
        EXPECT_EQ(writes.back(), S::S(0x3040, 0x241)) << "the read mode written again";
    }
    // GetClockMode derives the mode from register 0x0302, so an unmatched divider makes it fail
    // instead of guessing.
    m_controller.sensor[0x0302] = 3;
    int mode = -1;
    EXPECT_EQ(head.GetClockMode(&mode), 0) << "no mode has divider 3";
}

TEST_F(MT9J001Test, InitSetsTheClockTheAnalogueBlockAndTheDefaultWindow) {
    CSensorMT9J001 head(&m_controller);
    // The clock is manual, so the difference measured below counts only the waits inside Init,
    // with no real time passing.
    const DWORD start = m_clock.TimeGetTime();
    ASSERT_EQ(head.Init(), 1);
    EXPECT_EQ(head.m_Params.nPixelClock, 80000);
    EXPECT_EQ(m_controller.sensor[0x316C], 0x0429u);
    EXPECT_EQ(m_controller.sensor[0x3070], 4u);
    // Init places the default window at origin 8, so the x start is 40 where SetWindow(0, ...)
    // gave 32.
    EXPECT_EQ(m_controller.sensor[0x0344], 40u) << "origin 8 + 32";
    EXPECT_EQ(m_controller.sensor[0x034C], 3840u);
    EXPECT_EQ(m_controller.sensor[0x305E], 0x1140u);
    EXPECT_EQ(m_clock.TimeGetTime() - start, 150u);
}

// 0x3042: the trigger word's bit 16 sends every register through the 0x3E/0x3F requests and
// leaves the analogue block to the camera.
TEST_F(MT9J001Test, Pid3042GoesThroughRegisterRequests) {
    CSensorMT9J001 head(&m_controller);
    // The trigger value is set before IsReady and Init because bit 16 selects the request path for
    // every later access.
    head.SetTriggerModeValue(0x10000);
    // The chip id is answered through the 0x3E requests, since bit 16 routes the ready check there
    // too.
    m_controller.requests3E[0] = 0x2C01;
    EXPECT_EQ(head.IsReady(), 1);
    ASSERT_EQ(head.Init(), 1);
    EXPECT_TRUE(m_controller.With("S").empty()) << "no I2C";
    EXPECT_EQ(m_controller.requests3E.count(0x316C), 0u) << "no analogue block";
    EXPECT_EQ(m_controller.requests3E[0x034C], 3840u);
    // A divider value of 1 in 0x0302 is what GetClockMode maps back to mode 2 below.
    EXPECT_EQ(m_controller.requests3E[0x0302], 1u) << "clock mode 2";
    int mode = -1;
    EXPECT_EQ(head.GetClockMode(&mode), 1);
    EXPECT_EQ(mode, 2);
}

}  // namespace
