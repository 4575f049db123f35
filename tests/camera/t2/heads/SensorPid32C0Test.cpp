// The 0x32C0 head on the IMX fake controller: exposure start lines and frame length, the window
// counted from the bottom, the short exposure and alternative modes, black level, trigger timer,
// and the ready wait with its head resets.
#include <gtest/gtest.h>

#include <cstring>

#include "ImxHeadFixture.h"
#include "camera/t2/heads/SensorPid32C0.h"

namespace {

// Reads the fake controller's sensor and FPGA register bytes back as the multi-byte values the
// head wrote, so tests can compare them with line counts.
class Pid32C0Test : public ImxHeadFixture {
protected:
    // The 28-bit sensor quantities: exposure start (registers 11-14) and frame length (5-8).
    uint32_t SensorWord(int low, uint32_t topMask) const {
        // Little-endian from four consecutive sensor registers; the fourth contributes only the
        // bits in topMask, so the exposure start keeps 3 of its bits and the frame length 4.
        return m_c.sensor[low] | m_c.sensor[low + 1] << 8 | m_c.sensor[low + 2] << 16 |
               static_cast<uint32_t>(m_c.sensor[low + 3] & topMask) << 24;
    }
    uint32_t ExposureStart() const { return SensorWord(11, 0x07); }
    uint32_t FrameLength() const { return SensorWord(5, 0x0F); }
    // The FPGA's copy of the frame length in registers 80-83, all 32 bits unmasked; the tests
    // expect it to equal the sensor's value.
    uint32_t FpgaFrameLength() const {
        return m_c.fpga[80] | m_c.fpga[81] << 8 | m_c.fpga[82] << 16 | static_cast<uint32_t>(m_c.fpga[83]) << 24;
    }
};

// The constructor alone fills the parameters and the four head words; no register is touched
// before Init.
TEST_F(Pid32C0Test, ConstructionValues) {
    CSensorPid32C0 head(&m_c, ImxFakeController::kSensor);
    const SensorParams& p = head.m_Params;
    EXPECT_EQ(p.nSensorWidth, 1280);
    EXPECT_EQ(p.nSensorHeight, 1024);
    EXPECT_EQ(p.nLineLength, 1344);
    EXPECT_EQ(p.nFrameLength, 1054);
    EXPECT_EQ(p.nBlackDefault, 8983);
    EXPECT_EQ(p.nPixelClock, 37037);
    EXPECT_EQ(p.nOrientation, 3);
    EXPECT_EQ(p.nWord83, 1);
    EXPECT_DOUBLE_EQ(p.dExposureExDefault.Get(), 0.040132165);
    EXPECT_EQ(head.m_nModelVariant, 114);
    const int32_t words[4] = {2, 268435455, 1082, 1054};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(head.m_nHeadWords[i], words[i]) << i;
}

// After Init the standard frame word is the window's frame length plus 28 (1054 + 28 = 1082), and
// the exposure start counts back from the frame end: 1082 − 1080 − 1 = 1.
TEST_F(Pid32C0Test, InitLeavesTheFullWindowAndCopiesTheTimingToTheFpga) {
    auto head = Running<CSensorPid32C0>();
    EXPECT_EQ(head->m_Params.nFrameLength, 1054);
    EXPECT_EQ(head->m_nHeadWords[CSensorPid32C0::kStandardFrameWord], 1082);
    EXPECT_EQ(head->m_nHeadWords[CSensorPid32C0::kCurrentFrameWord], 1082);
    EXPECT_EQ(FrameLength(), 1082u);
    EXPECT_EQ(FpgaFrameLength(), 1082u);
    EXPECT_EQ(ExposureStart(), 1082u - 1080u - 1u);
    EXPECT_EQ(head->m_Params.nExposure, 1080);
    EXPECT_EQ(head->m_Params.nLineLength, 0) << "the fake sensor held no line length";
    double shortSeconds = 0;
    // nWord80 carries the raw bits of a double: the fixed short-mode exposure of 120 clocks of the
    // 37037 pixel clock, about 3.24 µs, which GetExposureEx reports in short-exposure mode.
    std::memcpy(&shortSeconds, &head->m_Params.nWord80, sizeof(shortSeconds));
    EXPECT_DOUBLE_EQ(shortSeconds, 120.0 / 37037 / 1000);
}

TEST_F(Pid32C0Test, ExposureWithinTheFrameOrLongerThanIt) {
    struct Case {
        int lines;
        uint32_t start, frame;
    };
    // Fitting exposures give start = 1082 − lines − 1 (100 → 981, 1081 → 0); a longer one grows
    // the frame to lines + 1 with start 0 (5000 → 5001).
    for (const Case c : {Case{100, 981, 1082}, Case{1081, 0, 1082}, Case{5000, 0, 5001}, Case{0, 0, 2},
                         Case{100, 981, 1082}}) {
        SCOPED_TRACE(c.lines);
        auto head = Running<CSensorPid32C0>();
        EXPECT_EQ(head->SetExposureTime(c.lines), 1);
        EXPECT_EQ(ExposureStart(), c.start);
        EXPECT_EQ(FrameLength(), c.frame);
        EXPECT_EQ(FpgaFrameLength(), c.frame);
        EXPECT_EQ(head->m_nHeadWords[CSensorPid32C0::kCurrentFrameWord], static_cast<int32_t>(c.frame));
        EXPECT_EQ(head->m_Params.nExposure, c.lines);
    }
}

// The frame follows the exposure back down: after 5001 lines it returns to the standard 1082
// rather than keeping the longer frame.
TEST_F(Pid32C0Test, ALongExposureShrinksBackToTheStandardFrame) {
    auto head = Running<CSensorPid32C0>();
    ASSERT_EQ(head->SetExposureTime(5000), 1);
    ASSERT_EQ(head->SetExposureTime(100), 1);
    EXPECT_EQ(FrameLength(), 1082u);
    EXPECT_EQ(ExposureStart(), 981u);
}

TEST_F(Pid32C0Test, AFailedWriteKeepsTheExposure) {
    auto head = Running<CSensorPid32C0>();
    // From here sensor writes fail; both setters must report 0 and leave the values from Init
    // (1080 lines, gain 2) in the parameters.
    m_c.failSensorWrites = -1;
    EXPECT_EQ(head->SetExposureTime(100), 0);
    EXPECT_EQ(head->m_Params.nExposure, 1080);
    EXPECT_EQ(head->SetGain(10), 0);
    EXPECT_EQ(head->m_Params.nGain, 2);
}

TEST_F(Pid32C0Test, WindowsCountFromTheBottom) {
    struct Case {
        int y, height, frame, standard;
        uint8_t r22, r23, r24;
    };
    // Registers 22-24 hold two 12-bit fields. The first is the window start counted from the
    // bottom: 1024 − 100 − 200 = 724 = 212 + 2·256. The second, (r23 >> 4) | r24 << 4, is 513 for
    // the full window and 101 for 200 rows, height/2 + 1 in both. The frame length follows the
    // window height, and the standard frame word adds 28 to it.
    for (const Case c : {Case{0, 1024, 1054, 1082, 0, 16, 32}, Case{100, 200, 200, 228, 212, 82, 6}}) {
        SCOPED_TRACE(c.height);
        auto head = Running<CSensorPid32C0>();
        EXPECT_EQ(head->SetWindow(0, 1280, c.y, c.height, 0), 1);
        EXPECT_EQ(head->m_Params.nFrameLength, c.frame);
        EXPECT_EQ(head->m_nHeadWords[CSensorPid32C0::kStandardFrameWord], c.standard);
        EXPECT_EQ(m_c.sensor[22], c.r22);
        EXPECT_EQ(m_c.sensor[23], c.r23);
        EXPECT_EQ(m_c.sensor[24], c.r24);
        EXPECT_EQ(head->m_Params.nWindowY, c.y);
        EXPECT_EQ(head->m_Params.nWindowHeight, c.height);
        EXPECT_EQ(head->m_Params.nWindowWidth, 1280);
    }
}

TEST_F(Pid32C0Test, AShrinkingWindowSetsTheExposureFirstAndRestartsTheReadout) {
    auto head = Running<CSensorPid32C0>();
    ASSERT_EQ(head->SetWindow(0, 1280, 100, 200, 0), 1);
    const std::vector<std::string> state = m_c.With("S0x000=");
    // Register 0 is written 0 and then 4, so the readout is stopped and restarted around the
    // smaller frame.
    EXPECT_EQ(state, (std::vector<std::string>{"S0x000=0", "S0x000=4"}));
    // The exposure (1080 lines) no longer fits the 228-line frame: a long exposure of 1081 lines.
    EXPECT_EQ(FrameLength(), 1081u);
    m_c.log.clear();
    // Growing back to the full window needs no restart, and the exposure fits the 1082-line frame
    // again, so start = 1082 − 1080 − 1 = 1.
    ASSERT_EQ(head->SetWindow(0, 1280, 0, 1024, 0), 1);
    EXPECT_TRUE(m_c.With("S0x000=").empty()) << "a growing window needs no restart";
    EXPECT_EQ(FrameLength(), 1082u);
    EXPECT_EQ(ExposureStart(), 1u);
}

TEST_F(Pid32C0Test, RefusedWindows) {
    auto head = Running<CSensorPid32C0>();
    // Refused: a 7-row window, one past row 1024 (900 + 200) and a negative start.
    EXPECT_EQ(head->SetWindow(0, 1280, 0, 7, 0), 0);
    EXPECT_EQ(head->SetWindow(0, 1280, 900, 200, 0), 0) << "beyond the sensor";
    EXPECT_EQ(head->SetWindow(0, 1280, -2, 200, 0), 0);
    m_c.failSensorWrites = -1;
    EXPECT_EQ(head->SetWindow(0, 1280, 100, 200, 0), 0) << "a failed register write is reported";
    // The refused and failed calls leave the full window and its frames (1054 and 1082) in force.
    EXPECT_EQ(head->m_Params.nWindowHeight, 1024);
    EXPECT_EQ(head->m_Params.nFrameLength, 1054) << "the frame words of the window kept";
    EXPECT_EQ(head->m_nHeadWords[CSensorPid32C0::kStandardFrameWord], 1082);
}

// A window write that fails keeps the frame of the window in force: its words and the sensor's
// frame length. Only the window's register fails: a shrinking window has set the exposure for the
// new frame before it, which the failure takes back.
TEST_F(Pid32C0Test, AFailedWindowWriteKeepsTheFrameOfTheWindow) {
    struct Case {
        const char* what;
        int keptY, keptHeight, y, height;
    };
    // The growing case starts from the 200-row window and the shrinking case from the full one;
    // both then fail on register 22.
    for (const Case& c : {Case{"growing", 100, 200, 0, 1024}, Case{"shrinking", 0, 1024, 100, 200}}) {
        SCOPED_TRACE(c.what);
        auto head = Running<CSensorPid32C0>();
        ASSERT_EQ(head->SetWindow(0, 1280, c.keptY, c.keptHeight, 0), 1);
        const int32_t frameLength = head->m_Params.nFrameLength;
        const int32_t standard = head->m_nHeadWords[CSensorPid32C0::kStandardFrameWord];
        const uint32_t sensorFrame = FrameLength(), sensorStart = ExposureStart();
        // Only writes to register 22 fail, so the checks below show whether the head restores the
        // exposure start and frame length it wrote before that register.
        m_c.failingSensorRegister = 22;  // the window's first register
        EXPECT_EQ(head->SetWindow(0, 1280, c.y, c.height, 0), 0);
        EXPECT_EQ(head->m_Params.nWindowHeight, c.keptHeight);
        EXPECT_EQ(head->m_Params.nFrameLength, frameLength);
        EXPECT_EQ(head->m_nHeadWords[CSensorPid32C0::kStandardFrameWord], standard);
        EXPECT_EQ(FrameLength(), sensorFrame) << "the sensor's frame length of the window kept";
        EXPECT_EQ(ExposureStart(), sensorStart) << "the sensor's exposure start of the window kept";
        m_c.failingSensorRegister = -1;
        // With the register working again the same window goes through, so the failure left
        // nothing that blocks a retry.
        EXPECT_EQ(head->SetWindow(0, 1280, c.y, c.height, 0), 1);
        EXPECT_EQ(head->m_Params.nWindowHeight, c.height);
    }
}

TEST_F(Pid32C0Test, ShortExposureModeFixesTheExposure) {
    auto head = Running<CSensorPid32C0>();
    // Entering the mode writes 100, 32 and 31 to sensor registers 0x5A-0x5C; while it holds, all
    // three exposure setters refuse, and the exposure read back is the fixed 120-clock value from
    // Init.
    ASSERT_EQ(head->SetShortExposureMode(1), 1);
    EXPECT_EQ(m_c.sensor[0x5A], 100);
    EXPECT_EQ(m_c.sensor[0x5B], 32);
    EXPECT_EQ(m_c.sensor[0x5C], 31);
    EXPECT_EQ(head->SetShutterTime(10), 0);
    EXPECT_EQ(head->SetExposureEx(0.01), 0);
    EXPECT_EQ(head->SetExposureTime(100), 0);
    double seconds = 0;
    EXPECT_EQ(head->GetExposureEx(&seconds), 1);
    EXPECT_NEAR(seconds, 3.24e-6, 0.01e-6);
    int mode = -1;
    EXPECT_EQ(head->GetShortExposureMode(&mode), 1);
    EXPECT_EQ(mode, 1);

    // Leaving the mode writes 255 to 0x5A, and exposure setting works again.
    ASSERT_EQ(head->SetShortExposureMode(0), 1);
    EXPECT_EQ(m_c.sensor[0x5A], 255);
    EXPECT_EQ(head->GetShortExposureMode(&mode), 1);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(head->SetExposureTime(100), 1);
}

TEST_F(Pid32C0Test, AnUnknownShortExposureWordLeavesTheAnswerAsItWas) {
    auto head = Running<CSensorPid32C0>();
    // A value at 0x5A that is neither 100 nor 255: the getter still succeeds but leaves the
    // caller's mode untouched, while InShortExposureMode counts the head as in the mode.
    m_c.sensor[0x5A] = 7;
    int mode = 1;
    EXPECT_EQ(head->GetShortExposureMode(&mode), 1);
    EXPECT_EQ(mode, 1);
    EXPECT_TRUE(head->InShortExposureMode());
}

TEST_F(Pid32C0Test, ShutterAndSecondsGoThroughTheLineTime) {
    auto head = Running<CSensorPid32C0>();
    head->m_Params.nLineLength = 1344;  // 36.288 µs lines
    ASSERT_EQ(head->SetShutterTime(10), 1);  // 1 ms: 27 lines
    // 1 ms / 36.288 µs = 27.56, truncated to 27 lines; the seconds kept are the 1 ms asked for,
    // not 27 × 36.288 µs.
    EXPECT_EQ(head->m_Params.nExposure, 27);
    EXPECT_EQ(head->m_Params.nShutter, 10);
    EXPECT_DOUBLE_EQ(head->m_Params.dExposureEx.Get(), 0.001);
    ASSERT_EQ(head->SetExposureEx(0.1), 1);  // 2755 lines: longer than the frame
    // 0.1 s / 36.288 µs = 2755.7 → 2755 lines and a frame of 2756 = lines + 1; nShutter counts 0.1
    // ms steps, so 10 was 1 ms and 1000 is 0.1 s.
    EXPECT_EQ(head->m_Params.nExposure, 2755);
    EXPECT_EQ(FrameLength(), 2756u);
    EXPECT_EQ(head->m_Params.nShutter, 1000);
    // Without a line length the seconds cannot be turned into lines, so the setter fails; Init
    // left this at 0 on the fake sensor, hence the value set by hand above.
    head->m_Params.nLineLength = 0;
    EXPECT_EQ(head->SetShutterTime(10), 0) << "no line time";
}

TEST_F(Pid32C0Test, GainBlackLevelAndAltMode) {
    auto head = Running<CSensorPid32C0>();
    // Gains 1 and 63 are refused; 62 is accepted and lands in sensor register 0x11F.
    EXPECT_EQ(head->SetGain(1), 0);
    EXPECT_EQ(head->SetGain(63), 0);
    EXPECT_EQ(head->SetGain(62), 1);
    EXPECT_EQ(m_c.sensor[0x11F], 62);

    m_c.sensor[0x16F] = 0x1F;
    m_c.sensor[0x171] = 0xF8;
    m_c.sensor[2] = 0x01;
    // The 14-bit level is split over three registers, keeping their other bits: bits 0-2 go to
    // bits 5-7 of 0x16F (4·32 + 0x1F = 159), bits 3-10 to 0x170 (0x57), bits 11-13 to the low bits
    // of 0x171 (0xF8 + 7 = 0xFF).
    ASSERT_EQ(head->SetBlackLevel(0x3ABC), 1);
    EXPECT_EQ(m_c.sensor[0x16F], (0x3ABC & 7) * 32 + 0x1F);
    EXPECT_EQ(m_c.sensor[0x170], (0x3ABC >> 3) & 0xFF);
    EXPECT_EQ(m_c.sensor[0x171], 0xF8 + (0x3ABC >> 11));
    EXPECT_EQ(m_c.sensor[2], 0x01) << "the hold bit is released, the mirror bit kept";
    // 65 is 0x41: bit 6 holds the level while bit 0, the mirror, is kept.
    EXPECT_EQ(m_c.Count("S0x002=65"), 1) << "held while the level changes";
    int black = 0;
    // nBlack is cleared to show the getter reads the registers, not the cached value; 16384 needs
    // 15 bits and is refused.
    head->m_Params.nBlack = 0;
    EXPECT_EQ(head->GetBlackLevel(&black), 1);
    EXPECT_EQ(black, 0x3ABC);
    EXPECT_EQ(head->SetBlackLevel(16384), 0);

    m_c.sensor[0x4E] = 6;
    m_c.sensor[0x52] = 6;
    // With 6 in both 0x4E and 0x52 the head reports -1; after each set it reports the mode it
    // wrote.
    EXPECT_EQ(head->GetAltMode(), -1);
    ASSERT_EQ(head->SetAltMode(1), 1);
    EXPECT_EQ(head->GetAltMode(), 1);
    ASSERT_EQ(head->SetAltMode(0), 1);
    EXPECT_EQ(head->GetAltMode(), 0);
}

TEST_F(Pid32C0Test, MirrorsAndTemperature) {
    auto head = Running<CSensorPid32C0>();
    // The horizontal mirror sets bit 0 of sensor register 2 and writes its inverse to FPGA
    // register 90 (on → 0, off → 1).
    ASSERT_EQ(head->SetMirrorH(1), 1);
    EXPECT_EQ(m_c.sensor[2] & 1, 1);
    EXPECT_EQ(m_c.fpga[90], 0);
    ASSERT_EQ(head->SetMirrorV(1), 1);
    EXPECT_EQ(m_c.sensor[1] & 0x40, 0x40);
    ASSERT_EQ(head->SetMirrorH(0), 1);
    EXPECT_EQ(m_c.fpga[90], 1);
    // Changing the horizontal mirror rewrites register 1 as well, and the vertical flip in bit 6
    // must survive it.
    EXPECT_EQ(m_c.sensor[1] & 0x40, 0x40) << "the flip is written again";

    m_c.sensor[0x188] = 0xCB;
    m_c.sensor[0x189] = 0x03;
    double celsius = 0;
    EXPECT_EQ(head->GetTemperature(&celsius), 1);
    // 0x03CB = 971 counts, mapped linearly to degrees; a null destination fails.
    EXPECT_NEAR(celsius, 971 * 0.3213 - 287.09, 1e-9);
    EXPECT_EQ(head->GetTemperature(nullptr), 0);
}

TEST_F(Pid32C0Test, TriggerModeMovesTheExposureToTheFpgaTimer) {
    auto head = Running<CSensorPid32C0>();
    // Trigger mode writes 16 to sensor register 0, sets FPGA 88 and moves the exposure (1080
    // lines) into FPGA 133-134 for the timer.
    ASSERT_EQ(head->SetTriggerMode(1), 1);
    EXPECT_EQ(m_c.sensor[0], 16);
    EXPECT_EQ(m_c.fpga[88], 1);
    EXPECT_EQ(m_c.fpga[133] | m_c.fpga[134] << 8, 1080);
    EXPECT_EQ(m_c.fpga[84], 0x5F);
    EXPECT_EQ(m_c.fpga[85], 0x05);
    EXPECT_EQ(head->m_nHeadWords[CSensorPid32C0::kCurrentFrameWord], 1082) << "read back from the FPGA";

    m_c.log.clear();
    // An exposure change in trigger mode clears FPGA 88, writes the new count, then sets 88 again.
    ASSERT_EQ(head->SetExposureTime(300), 1);
    const std::vector<std::string> trigger = m_c.With("F88=");
    EXPECT_EQ(trigger, (std::vector<std::string>{"F88=0", "F88=1"})) << "off while the exposure changes";
    EXPECT_EQ(m_c.fpga[133] | m_c.fpga[134] << 8, 300);

    ASSERT_EQ(head->SetTriggerMode(0), 1);
    EXPECT_EQ(m_c.sensor[0], 4);
    EXPECT_EQ(m_c.fpga[88], 0);
    // FPGA register 88 now reads back other than written; the setter checks it and fails. A head
    // with no controller fails at once.
    m_c.fpgaMangledRegister = 88;
    EXPECT_EQ(head->SetTriggerMode(1), 0) << "a trigger flag that does not stick is reported";
    CSensorPid32C0 detached(nullptr, 0x48);
    EXPECT_EQ(detached.SetTriggerMode(1), 0);
}

TEST_F(Pid32C0Test, ReadyWaitResetsTheHead) {
    CSensorPid32C0 head(&m_c, ImxFakeController::kSensor);
    const DWORD start = m_clock.TimeGetTime();
    // Register 19 at 9, or at 8 with status byte 33 set, counts as up with no time spent.
    m_c.fpga[19] = 9;
    EXPECT_EQ(head.IsReady(), 1);
    m_c.fpga[19] = 8;
    m_c.fpga[33] = 3;
    EXPECT_EQ(head.IsReady(), 1);
    EXPECT_EQ(m_clock.TimeGetTime(), start) << "no wait when the head is up";

    m_c.fpga[33] = 0;
    // With the head down each reset writes 0x18 (bit 3 added to the 0x10 already in 164), five
    // times; the clock shows 7000 ms plus 5000 ms per reset before the wait gives up.
    m_c.fpga[164] = 0x10;
    EXPECT_EQ(head.IsReady(), 0);
    EXPECT_EQ(m_c.Count("F164=18"), 5);
    EXPECT_EQ(m_clock.TimeGetTime() - start, 7000u + 5 * 5000u);

    CSensorPid32C0 detached(nullptr, 0x48);
    EXPECT_EQ(detached.ResetHead(), 0);
}

}  // namespace
