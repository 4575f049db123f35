// The 0x32B0 head on the IMX fake controller: the three exposure regimes and the exposure they
// report, the exposure register limits, gain bands, window coding, the status-waiting read and
// the ready write's limits.
#include <gtest/gtest.h>

#include "ImxHeadFixture.h"
#include "camera/t2/heads/SensorPid32B0.h"

namespace {

class Pid32B0Test : public ImxHeadFixture {
protected:
    Pid32B0Test() {
        // What the sensor holds at power-up: line length 563, exposure offset 8, frame 1420 lines.
        m_c.sensor[0x700] = 0x02;
        m_c.sensor[0x701] = 0x32;
        m_c.sensor[0x604] = 8;
        m_c.sensor[0x202] = 0x05;
        m_c.sensor[0x203] = 0x8C;
    }
    // The exposure value takes bits 0–5 of 0x204 as its high byte and 0x205 as its low byte. Its
    // copy sits in 0x206 and 0x207.
    int ExposureValue() const { return (m_c.sensor[0x204] & 0x3F) << 8 | m_c.sensor[0x205]; }
    int ExposureCopy() const { return (m_c.sensor[0x206] & 0x3F) << 8 | m_c.sensor[0x207]; }
    // The frame count is stored in register 135 (low byte) and 136 (high byte).
    int FrameCount() const { return m_c.fpga[135] | m_c.fpga[136] << 8; }
};

TEST_F(Pid32B0Test, InitReadsTheTimingFromTheSensor) {
    m_c.sensor[0x700] = 0x03;  // 0x3FF + 1 clocks
    m_c.sensor[0x701] = 0xFF;
    m_c.sensor[0x604] = 0x85;  // bits 0-6: 5
    m_c.sensor[0x202] = 0xC2;  // bits 0-5: 2
    m_c.sensor[0x203] = 0x00;
    // 0x3FF + 1 = 1024 clocks. 0x85 & 0x7F = 5. (0xC2 & 0x3F) << 8 = 512 lines, so the exposure
    // maximum is 511. The line time is 1024 × 1000 / 48000 ≈ 21.33 µs.
    auto head = Running<CSensorPid32B0>();
    EXPECT_EQ(head->m_nLineClocksM1, 0x3FF);
    EXPECT_EQ(head->m_nExposureOffset, 5);
    EXPECT_EQ(head->m_nFrameLines, 512);
    EXPECT_EQ(head->m_Params.nExposureMax, 511);
    EXPECT_DOUBLE_EQ(head->LineTimeUs(), 1024 * 1000.0 / 48000);
}

TEST_F(Pid32B0Test, InitFailsWhileTheStatusStaysBusy) {
    CSensorPid32B0 head(&m_c, ImxFakeController::kSensor);
    m_c.statusBusyReads = -1;
    m_c.statusBusyBits = 0x01;
    // While the status stays busy, Init makes 300 status reads and then fails.
    EXPECT_EQ(head.Init(), 0);
    EXPECT_EQ(m_c.Count("F2?"), 300);
}

TEST_F(Pid32B0Test, ExposureRegimes) {
    struct Case {
        uint64_t us;
        int value;
        int frames;
        double achievedUs;
    };
    // The line time is 563 × 1000 / 48000 ≈ 11.73 µs, using the power-up 0x0232 + 1 clocks.
    const double lt = 563 * 1000.0 / 48000;
    const double p = CSensorPid32B0::kFramePeriodUs;
    // 50 µs gives value 2 and 5 lines ≈ 58.6 µs. 90 µs falls to the frame regime's 105 µs floor
    // with value 1419. 10 ms is reached exactly with 575. 2 s and 0.5 s use value 8 plus 60 or 30
    // frames, and each achieves (frames + 1) × period − one line.
    for (const Case c : {Case{50, 2, 0, 5 * lt}, Case{90, 1419, 0, 105}, Case{10000, 575, 0, 10000},
                         Case{2000000, 8, 60, 61 * p - lt}, Case{500000, 8, 30, 31 * p - lt}}) {
        SCOPED_TRACE(c.us);
        auto head = Running<CSensorPid32B0>();
        // 0xEE is written first so that a frame count of 0 has to be written to pass.
        m_c.fpga[135] = m_c.fpga[136] = 0xEE;
        ASSERT_EQ(head->SetExposureMicroseconds(c.us), 1);
        EXPECT_EQ(ExposureValue(), c.value);
        EXPECT_EQ(ExposureCopy(), c.value);
        EXPECT_EQ(head->m_nExposureValue, c.value);
        EXPECT_EQ(FrameCount(), c.frames);
        EXPECT_NEAR(head->m_Params.dExposureEx.Get() * 1e6, c.achievedUs, 1e-6);
    }
}

TEST_F(Pid32B0Test, TheShortRegimeReportsAbout58Microseconds) {
    auto head = Running<CSensorPid32B0>();
    ASSERT_EQ(head->SetExposureMicroseconds(50), 1);
    EXPECT_NEAR(head->m_Params.dExposureEx.Get(), 58.6e-6, 0.05e-6);
    ASSERT_EQ(head->SetExposureMicroseconds(2000000), 1);
    // 1.016655 s = 61 periods less one line, which puts the period at about 16667 µs.
    EXPECT_NEAR(head->m_Params.dExposureEx.Get(), 1.016655, 1e-6);
}

TEST_F(Pid32B0Test, ExposureValueLimits) {
    auto head = Running<CSensorPid32B0>();
    struct Case {
        int asked, written;
    };
    // 7 is raised to 8. 5000 and −1 become 1419. 0 is kept.
    for (const Case c : {Case{7, 8}, Case{5000, 1419}, Case{0, 0}, Case{-1, 1419}, Case{1419, 1419}}) {
        EXPECT_EQ(head->SetExposureTime(c.asked), 1) << c.asked;
        EXPECT_EQ(ExposureValue(), c.written) << c.asked;
        EXPECT_EQ(head->m_Params.nExposure, c.written) << c.asked;
    }
    // A failed write returns 0 and leaves nExposure at 1419.
    m_c.failSensorWrites = -1;
    EXPECT_EQ(head->SetExposureTime(100), 0) << "a failed write is reported";
    EXPECT_EQ(head->m_Params.nExposure, 1419);
    EXPECT_EQ(head->SetShutterTime(100), 0);
}

TEST_F(Pid32B0Test, ShutterAndSecondsReportTheAchievedExposure) {
    auto head = Running<CSensorPid32B0>();
    ASSERT_EQ(head->SetShutterTime(100), 1);  // 10 ms: the frame regime reaches it exactly
    EXPECT_EQ(ExposureValue(), 575);
    EXPECT_EQ(head->m_Params.nShutter, 100);
    ASSERT_EQ(head->SetExposureEx(5.0), 1);  // lowered to 1 s: 60 more frames
    EXPECT_EQ(FrameCount(), 60);
    // 1.016655 s in units of 0.1 ms, truncated, gives 10166.
    EXPECT_EQ(head->m_Params.nShutter, 10166);
    ASSERT_EQ(head->SetShutterTime(0), 1);  // raised to 0.1 ms, then to the frame regime's 105 µs
    EXPECT_EQ(FrameCount(), 0);
    EXPECT_EQ(ExposureValue(), 1419);
    EXPECT_NEAR(head->m_Params.dExposureEx.Get(), 105e-6, 1e-12);
}

TEST_F(Pid32B0Test, GainBands) {
    auto head = Running<CSensorPid32B0>();
    struct Case {
        int asked, gain;
        uint8_t r308, r309, r30C, r303, r307;
    };
    // 300 is capped at 223. Each call makes five writes to 0x30x registers, starting with 0x308
    // and ending with 0x307.
    for (const Case c : {Case{0, 0, 1, 0x0A, 0x06, 0x0E, 0}, Case{40, 40, 0, 0x0A, 0x06, 0x10, 160},
                         Case{100, 100, 0, 0x0B, 0x05, 0x3C, 144}, Case{300, 223, 0, 0x0B, 0x05, 0x3C, 127}}) {
        SCOPED_TRACE(c.asked);
        m_c.log.clear();
        ASSERT_EQ(head->SetGain(c.asked), 1);
        EXPECT_EQ(head->m_Params.nGain, c.gain);
        EXPECT_EQ(m_c.sensor[0x308], c.r308);
        EXPECT_EQ(m_c.sensor[0x309], c.r309);
        EXPECT_EQ(m_c.sensor[0x30C], c.r30C);
        EXPECT_EQ(m_c.sensor[0x303], c.r303);
        EXPECT_EQ(m_c.sensor[0x307], c.r307);
        const std::vector<std::string> writes = m_c.With("S0x3");
        ASSERT_EQ(writes.size(), 5u);
        EXPECT_EQ(writes.front().substr(0, 7), "S0x308=");
        EXPECT_EQ(writes.back().substr(0, 7), "S0x307=");
    }
    // A failed write returns 0 and keeps nGain at 223.
    m_c.failSensorWrites = -1;
    EXPECT_EQ(head->SetGain(10), 0);
    EXPECT_EQ(head->m_Params.nGain, 223);
}

TEST_F(Pid32B0Test, WindowCoding) {
    auto head = Running<CSensorPid32B0>();
    EXPECT_EQ(m_c.sensor[0x60F], 0xF0) << "full width: groups 15 and 0";
    EXPECT_EQ(m_c.sensor[0x611], 27);
    EXPECT_EQ(m_c.sensor[0x610], 31);

    // x 2 is stored as 4. The full-width codes 27 and 31 become 28 and 32, and 0x60F becomes 0.
    ASSERT_EQ(head->SetWindow(2, 16, 0, 8, 0), 1);
    EXPECT_EQ(m_c.sensor[0x611], 28);
    EXPECT_EQ(m_c.sensor[0x610], 32);
    EXPECT_EQ(m_c.sensor[0x60F], 0x00);
    EXPECT_EQ(head->m_Params.nWindowX, 4);
    EXPECT_EQ(head->m_Params.nWindowWidth, 16);

    // The start group is (1808 − 20) / 32 + 1 = 56, which keeps 8 in the low nibble. The end is
    // 1904 + 12 = 1916, which puts 124 in 0x610. The rows become 600 / 2 + 16 = 316 and 999 / 2 +
    // 16 = 515.
    ASSERT_EQ(head->SetWindow(1808, 96, 600, 400, 0), 1);  // start 1808: group 56; end 1904: group 15
    EXPECT_EQ(m_c.sensor[0x60F] & 0x0F, ((1808 - 20) / 32 + 1) & 0x0F);
    EXPECT_EQ(m_c.sensor[0x60F] >> 4, 15);
    EXPECT_EQ(m_c.sensor[0x610], (1904 + 12) & 0xFF);
    EXPECT_EQ((m_c.sensor[0x608] << 8 | m_c.sensor[0x609]), 600 / 2 + 16);
    EXPECT_EQ((m_c.sensor[0x60A] << 8 | m_c.sensor[0x60B]), (600 + 400 - 1) / 2 + 16);

    // Each refusal leaves the stored window as it was.
    EXPECT_EQ(head->SetWindow(1, 16, 0, 8, 0), 0) << "odd x";
    EXPECT_EQ(head->SetWindow(0, 24, 0, 8, 0), 0) << "width not a multiple of 16";
    EXPECT_EQ(head->SetWindow(0, 1936, 2, 1096, 0), 0) << "beyond the sensor";
    EXPECT_EQ(head->SetWindow(-4, 16, 0, 8, 0), 0);
    EXPECT_EQ(head->m_Params.nWindowX, 1808);
}

TEST_F(Pid32B0Test, TriggerModeIsStoredWithAController) {
    auto head = Running<CSensorPid32B0>();
    EXPECT_EQ(head->SetTriggerMode(1), 1);
    EXPECT_EQ(head->m_nTriggerMode, 1);
    EXPECT_TRUE(m_c.log.empty()) << "no register changes";
    // A head built with a null controller refuses the trigger mode.
    CSensorPid32B0 detached(nullptr, 0x48);
    EXPECT_EQ(detached.SetTriggerMode(1), 0);
}

TEST_F(Pid32B0Test, MirrorsReportAFailedWrite) {
    auto head = Running<CSensorPid32B0>();
    ASSERT_EQ(head->SetMirrorV(1), 1);
    ASSERT_EQ(head->SetMirrorH(1), 1);
    // Each flip writes 2 to its register, 0x600 and 0x601.
    EXPECT_EQ(m_c.sensor[0x600], 2);
    EXPECT_EQ(m_c.sensor[0x601], 2);
    // A failed write returns 0 and keeps nMirrorH at 1.
    m_c.failSensorWrites = -1;
    EXPECT_EQ(head->SetMirrorH(0), 0);
    EXPECT_EQ(head->m_Params.nMirrorH, 1);
}

TEST_F(Pid32B0Test, RegisterWaitsGiveUpAtTheirLimits) {
    auto head = Running<CSensorPid32B0>();
    m_c.sensor[0x604] = 9;
    // After five busy reads the status clears and the register is read.
    m_c.statusBusyReads = 5;
    m_c.statusBusyBits = 0x10;
    uint32_t value = 0;
    EXPECT_EQ(head->ReadRegister(0x604, &value), 1) << "read once the status clears";
    EXPECT_EQ(value, 9u);

    // A status that never clears gives 300 reads, 10 ms apart, for 3000 ms in all.
    m_c.statusBusyReads = -1;
    m_c.log.clear();
    const DWORD start = m_clock.TimeGetTime();
    EXPECT_EQ(head->ReadRegister(0x604, &value), 0);
    EXPECT_EQ(m_c.Count("F2?"), 300);
    EXPECT_EQ(m_clock.TimeGetTime() - start, 300u * 10);

    m_c.log.clear();
    const DWORD writeStart = m_clock.TimeGetTime();
    // A write waits for up to 1000 status reads, 2 ms apart, for 2000 ms in all.
    EXPECT_EQ(head->WriteRegisterWhenReady(0x600, 2), 0);
    EXPECT_EQ(m_c.Count("F2?"), 1000);
    EXPECT_EQ(m_clock.TimeGetTime() - writeStart, 1000u * 2);
    CSensorPid32B0 detached(nullptr, 0x48);
    EXPECT_EQ(detached.WriteRegisterWhenReady(0x600, 2), 0);
}

}  // namespace
