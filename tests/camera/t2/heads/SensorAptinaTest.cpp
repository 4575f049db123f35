// What the four Aptina heads share: the window rules, the gain encoding, the shutter conversion
// through the line length, and the head lock that keeps a shutter change out of a window change.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "RegisterFakeController.h"
#include "camera/t2/heads/SensorMT9F001.h"
#include "camera/t2/heads/SensorMT9J001.h"
#include "camera/t2/heads/SensorMT9P001.h"

namespace {

using S = RegisterFakeController;

// Each test runs on a manual clock. m_clockScope is initialised from m_clock, so it must stay
// declared after m_clock.
class AptinaTest : public ::testing::Test {
protected:
    AptinaTest() : m_clockScope(m_clock) {}
    dv::ManualClock m_clock;
    dv::ScopedClock m_clockScope;
};

// Checks IsWindowAccepted against a table of windows per head, without any controller traffic.
TEST_F(AptinaTest, WindowRulesPerHead) {
    CSensorMT9F001 f;
    CSensorMT9P001 p;
    CSensorMT9J001 j;
    struct Case {
        CSensorAptina* head;
        int x, width, y, height, binning;
        bool accepted;
        const char* why;
    };
    // Each case carries its reason as the failure message, so a broken rule names itself.
    for (const Case& c : {
             Case{&f, 0, 4608, 0, 3288, 0, true, "the full sensor"},
             Case{&f, 1, 4592, 0, 3288, 0, false, "odd x"},
             Case{&f, 0, 4608, 3, 3280, 0, false, "odd y"},
             Case{&f, 0, 304, 0, 100, 0, false, "narrower than 320"},
             Case{&f, 0, 320, 0, 6, 0, false, "lower than 8"},
             Case{&f, 16, 4608, 0, 3288, 0, false, "past the right edge"},
             Case{&f, 0, 4608, 2, 3288, 0, false, "past the bottom"},
             Case{&f, -2, 640, 0, 480, 0, false, "negative x"},
             Case{&f, 0, 640, 0, 480, 3, false, "no binning mode 3"},
             Case{&f, 0, 648, 0, 480, 0, false, "width not a multiple of 16"},
             Case{&f, 4, 2048, 4, 996, 1, true, "binning 1: heights in steps of 4"},
             Case{&p, 4, 2048, 4, 996, 1, false, "binning 1 on MT9P001: heights in steps of 8"},
             Case{&f, 2, 2048, 0, 1000, 1, false, "binning 1: x in steps of 4"},
             Case{&f, 0, 2016 + 16, 0, 1000, 1, false, "binning 1: widths in steps of 32"},
             Case{&f, 8, 4096, 8, 1944, 2, true, "binning 2: heights in steps of 8"},
             Case{&p, 0, 2560, 0, 1944, 2, false, "binning 2 on MT9P001: 1944 is no multiple of 16"},
             Case{&p, 0, 2560, 0, 1936, 2, true, "binning 2 on MT9P001: 1936 is"},
             Case{&j, 8, 3840, 8, 2752, 0, true, "MT9J001's default window"},
             Case{&j, 8, 3840, 8, 2752, 1, true, "and binned"},
             Case{&j, 24, 3840, 8, 2752, 0, false, "past MT9J001's 3856 columns"},
         }) {
        EXPECT_EQ(c.head->IsWindowAccepted(c.x, c.width, c.y, c.height, c.binning), c.accepted) << c.why;
    }
}

// Odd x is refused before any register access. The log stays empty and the recorded width is
// unchanged.
TEST_F(AptinaTest, ARejectedWindowWritesNothingAndKeepsTheWindow) {
    S controller;
    CSensorMT9F001 head(&controller);
    const SensorParams before = head.m_Params;
    EXPECT_EQ(head.SetWindow(1, 640, 0, 480, 0), 0);
    EXPECT_TRUE(controller.log.empty());
    EXPECT_EQ(head.m_Params.nWindowWidth, before.nWindowWidth);
    // A head without a controller refuses even a window that would pass the rules.
    CSensorMT9F001 alone;
    EXPECT_EQ(alone.SetWindow(0, 640, 0, 480, 0), 0) << "no controller";
}

TEST_F(AptinaTest, GainsAreEncodedPerHead) {
    // pc answers at 0x90 with one address byte, which is why the MT9P001's registers appear as
    // 8-bit addresses such as 0x35.
    S fc, jc, pc(0x90, 1);
    CSensorMT9F001 f(&fc);
    CSensorMT9J001 j(&jc);
    CSensorMT9P001 p(&pc);
    EXPECT_EQ(f.SetGain(200), 1);
    EXPECT_EQ(j.SetGain(200), 1);
    EXPECT_EQ(p.SetGain(200), 1);
    // For MT9F001, 200 & 0x7F is 72, which is 0x48, and ORed with 0x1100 this gives 0x1148.
    EXPECT_EQ(fc.log, std::vector<std::string>{S::S(0x305E, 0x1148)}) << "200 AND 0x7F = 72, OR 0x1100";
    EXPECT_EQ(jc.log, std::vector<std::string>{S::S(0x305E, 0x1148)});
    EXPECT_EQ(pc.log, std::vector<std::string>{S::S(0x35, 200)}) << "unchanged";
    EXPECT_EQ(f.m_Params.nGain, 200);
    fc.log.clear();
    pc.log.clear();
    f.SetColorGainR(1);
    f.SetColorGainG1(2);
    f.SetColorGainG2(3);
    f.SetColorGainB(130);
    p.SetColorGainR(4);
    p.SetColorGainG1(5);
    p.SetColorGainG2(6);
    p.SetColorGainB(7);
    // For blue, 130 & 0x7F is 2, so 0x3058 gets 0x1102.
    EXPECT_EQ(fc.log, (std::vector<std::string>{S::S(0x305A, 0x1101), S::S(0x3056, 0x1102), S::S(0x305C, 0x1103),
                                                S::S(0x3058, 0x1102)}));
    EXPECT_EQ(pc.log, (std::vector<std::string>{S::S(0x2D, 4), S::S(0x2B, 5), S::S(0x2E, 6), S::S(0x2C, 7)}));
    int value = 0;
    // The getter still reports 130, so the record keeps the requested value rather than the
    // encoded one.
    f.GetColorGainB(&value);
    EXPECT_EQ(value, 130);
    // With answer 0 the fake fails every access, and SetGain passes that 0 on.
    fc.answer = 0;
    EXPECT_EQ(f.SetGain(5), 0) << "the write's result";
}

// Line period = line length x 10 / pixel clock (0.5125 for MT9F001's default window).
TEST_F(AptinaTest, ShutterTimeBecomesLinesOfTheLineLength) {
    struct Case {
        int t, lines, reported;
    };
    // With 0.5125 per line, 1000 becomes 1951.2 and is written as 1951. 20000 and -1 both clamp to
    // 32767 lines, which report as 32767 x 0.5125, or 16793.
    for (const Case& c : {Case{1000, 1951, 1000}, Case{1, 1, 1}, Case{20000, 0x7FFF, 16793}, Case{-1, 0x7FFF, 16793}}) {
        SCOPED_TRACE(c.t);
        S controller;
        CSensorMT9F001 head(&controller);
        ASSERT_EQ(head.SetShutterTime(c.t), 1);
        EXPECT_EQ(controller.log, std::vector<std::string>{S::S(0x3012, c.lines)});
        int value = 0;
        head.GetShutterTime(&value);
        EXPECT_EQ(value, c.reported);
        head.GetExposureTime(&value);
        EXPECT_EQ(value, c.lines);
    }
    S controller;
    CSensorMT9F001 head(&controller);
    // Zero is refused before any write.
    EXPECT_EQ(head.SetShutterTime(0), 0);
    EXPECT_TRUE(controller.log.empty());
    CSensorMT9P001 p(&controller);
    EXPECT_EQ(p.SetShutterTime(100), 0) << "no line length before the first window";
    EXPECT_TRUE(controller.log.empty());
}

// A window change re-applies the shutter with its own line length.
TEST_F(AptinaTest, AWindowChangeReappliesTheShutter) {
    S controller;
    CSensorMT9F001 head(&controller);
    ASSERT_EQ(head.SetWindow(0, 3008, 0, 2000, 0), 1);
    EXPECT_EQ(head.m_Params.nLineLength, 3320);
    // 3320 x 10 / 96000 is 0.3458 per line, and 1754 / 0.3458 is 5071.8, so 5071 lines are
    // written.
    EXPECT_EQ(controller.WritesWith("S0x3012").back(), S::S(0x3012, 5071)) << "1754 / (3320 x 10 / 96000)";
}

// The capture thread's deferred shutter change never runs inside a window change: one started
// while the window sequence holds the sensor lands after it.
TEST_F(AptinaTest, AShutterChangeWaitsForTheWindowChange) {
    S controller;
    CSensorMT9J001 head(&controller);
    std::thread capture;
    std::atomic<bool> done{false};
    // The hook fires on the window sequence's write of 1 to 0x0104. It starts the capture thread
    // only once (the joinable check) and runs outside the fake's lock, so the sequence is paused
    // mid-way.
    controller.onSensorWrite = [&](uint32_t reg, uint32_t value) {
        if (reg != 0x0104 || value != 1 || capture.joinable()) return;
        capture = std::thread([&] {
            head.SetShutterTime(500);
            done = true;
        });
        // The wait is bounded. The capture thread is expected to block until SetWindow finishes,
        // and SetWindow is itself waiting in this hook, so an unbounded wait would hang.
        for (int i = 0; i < 50 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    ASSERT_EQ(head.SetWindow(8, 1920, 8, 1376, 0), 1);
    // Joined only after SetWindow returns, by which time the head lock is free and the capture
    // call can finish.
    capture.join();
    EXPECT_TRUE(done);
    const std::vector<std::string> writes = controller.WritesWith("S");
    const auto release = std::find(writes.begin(), writes.end(), S::S(0x0104, 0));
    const auto exposure = std::find_if(writes.begin(), writes.end(),
                                       [](const std::string& w) { return w.rfind("S0x0202=", 0) == 0; });
    // The first 0x0202 write must come after 0x0104 is cleared to 0, so the window's own
    // re-application is also outside the held section.
    EXPECT_LT(release - writes.begin(), exposure - writes.begin()) << "no exposure write inside the window";
    // The window's own re-application of 1300, then the capture thread's 500, with the new line
    // length 2516: 500 / (2516 x 10 / 80000) = 1589.
    EXPECT_EQ(writes.back(), S::S(0x0202, 1589));
    // nShutter ending at 500 shows that the capture thread's call ran last.
    EXPECT_EQ(head.m_Params.nShutter, 500);
}

}  // namespace
