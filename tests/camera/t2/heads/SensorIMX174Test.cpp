// The IMX174 head: the window measured from the far corner, the frame length stretched for long
// exposures, the exposure from microseconds and seconds, and the inverted flip bits.
#include <gtest/gtest.h>

#include <memory>

#include "Clock.h"
#include "camera/t2/heads/ImxFakeController.h"
#include "camera/t2/heads/SensorIMX174.h"

namespace {

// Per-test fixture with a manual clock and a fake controller whose sensor bytes, FPGA bytes and
// log the tests read. The scope member is declared after the clock, so by declaration order the
// clock is built before the scope that takes it in the constructor, and it outlives that scope.
class SensorIMX174 : public ::testing::Test {
protected:
    SensorIMX174() : m_clockScope(m_clock) {}
    // Builds a head on the fake at address 0x48, expects Init to return 1, then empties the log so
    // a test's log checks see only writes made after Init.
    std::unique_ptr<CSensorIMX174> Running() {
        auto head = std::make_unique<CSensorIMX174>(&m_c, 0x48);
        EXPECT_EQ(head->Init(), 1);
        m_c.log.clear();
        return head;
    }
    // Joins a low register and the next one, masking the high register by highMask and shifting it
    // up 8 bits; for example 0x80 and 0x07 with mask 7 give 0x780 = 1920.
    int Pair(int low, int highMask) const { return m_c.sensor[low] | (m_c.sensor[low + 1] & highMask) << 8; }

    dv::ManualClock m_clock;
    dv::ScopedClock m_clockScope;
    ImxFakeController m_c;
};

TEST_F(SensorIMX174, InitProgramsTheFullWindowAndTheDefaults) {
    auto head = Running();
    EXPECT_EQ(m_c.sensor[0x458], 20);
    EXPECT_EQ(m_c.sensor[0x300], 0);
    EXPECT_EQ(Pair(0x305, 7), 1920);
    EXPECT_EQ(Pair(0x307, 7), 1200);
    EXPECT_EQ(Pair(0x217, 15), 1254);
    EXPECT_EQ(Pair(0x29A, 15), 1254 - 1244);
    EXPECT_EQ(m_c.sensor[0x216], 3) << "neither flip: both bits set";
    EXPECT_EQ(head->m_nHeadWords[6], 720);
}

// Past the standard 1254 lines the frame becomes the exposure plus 10 (1300 gives 1310) and the
// 0x29A pair is the difference; back at 1000 the frame returns to 1254 and the pair to 1254 - 1000
// = 254.
TEST_F(SensorIMX174, ALongExposureStretchesTheFrameAndAShortOneRestoresIt) {
    auto head = Running();
    EXPECT_EQ(head->SetExposureTime(1300), 1);
    EXPECT_EQ(Pair(0x217, 15), 1310);
    EXPECT_EQ(Pair(0x29A, 15), 10);
    EXPECT_EQ(head->FrameLengthInForce(), 1310);
    EXPECT_EQ(head->SetExposureTime(1000), 1);
    EXPECT_EQ(Pair(0x217, 15), 1254);
    EXPECT_EQ(Pair(0x29A, 15), 254);
    EXPECT_EQ(head->m_Params.nExposure, 1000);
    EXPECT_EQ(head->SetExposureTime(9000), 1);
    EXPECT_EQ(head->m_Params.nExposure, 4085) << "clamped to the maximum";
}

// A binned full-sensor request comes out 960 by 600, the offset and size pairs both read 960 and
// 600, and the standard frame drops from 1254 to 637 lines.
TEST_F(SensorIMX174, BinningHalvesTheWindowMeasuredFromTheFarEdge) {
    auto head = Running();
    EXPECT_EQ(head->SetWindow(0, 1920, 0, 1200, 1), 1);
    EXPECT_EQ(m_c.sensor[0x300], 0);
    EXPECT_EQ(Pair(0x301, 7), 960);
    EXPECT_EQ(Pair(0x303, 7), 600);
    EXPECT_EQ(Pair(0x305, 7), 960);
    EXPECT_EQ(Pair(0x307, 7), 600);
    EXPECT_EQ(head->StandardFrameLength(), 637);
    EXPECT_EQ(Pair(0x217, 15), 637);
    // Preset to values the call must overwrite, so an output left unwritten fails the checks.
    int x = -1, w = 0, y = -1, h = 0, b = 0;
    head->GetWindow(&x, &w, &y, &h, &b);
    EXPECT_EQ(w, 960) << "the window the sensor sends";
    EXPECT_EQ(h, 600);
    EXPECT_EQ(b, 1);
}

// Request x 2, width 1000, y 3, height 602 comes out x 4, width 992, height 600, and the offsets
// count from the far edge: 1920 - 992 - 4 = 924 and 1200 - 600 - 4 = 596. Register 0x300 reads 3
// here against 0 for the full window.
TEST_F(SensorIMX174, ACroppedWindowIsRoundedAndStoredAsProgrammed) {
    auto head = Running();
    EXPECT_EQ(head->SetWindow(2, 1000, 3, 602, 0), 1);
    EXPECT_EQ(m_c.sensor[0x300], 3);
    EXPECT_EQ(Pair(0x305, 7), 992);
    EXPECT_EQ(Pair(0x307, 7), 600);
    EXPECT_EQ(Pair(0x301, 7), 1920 - 992 - 4);
    EXPECT_EQ(Pair(0x303, 7), 1200 - 600 - 4);
    EXPECT_EQ(head->m_Params.nWindowX, 4);
    EXPECT_EQ(head->m_Params.nWindowWidth, 992);
    EXPECT_EQ(head->StandardFrameLength(), 637);
    m_c.log.clear();
    // x 1000 plus width 1000 passes the 1920 columns, so the call returns 0 and no log entry
    // starting with S appears.
    EXPECT_EQ(head->SetWindow(1000, 1000, 0, 600, 0), 0) << "leaves the sensor";
    EXPECT_TRUE(m_c.With("S").empty());
}

// 1056 by 950 at y 2 is kept exactly, and an exposure on it becomes the frame length itself, 2000
// rather than 2010.
TEST_F(SensorIMX174, TheSpecialWindowKeepsItsSizeAndItsFrameLength) {
    auto head = Running();
    EXPECT_EQ(head->SetWindow(0, 1056, 2, 950, 0), 1);
    EXPECT_EQ(Pair(0x305, 7), 1056);
    EXPECT_EQ(Pair(0x307, 7), 950);
    EXPECT_EQ(head->m_Params.nWindowY, 2);
    EXPECT_EQ(head->SetExposureTime(2000), 1);
    EXPECT_EQ(Pair(0x217, 15), 2000) << "no ten lines added on this window";
}

TEST_F(SensorIMX174, ExposureFromMicrosecondsAndSeconds) {
    auto head = Running();
    EXPECT_EQ(head->SetShutterTime(100), 1);  // (10000 - 13.73) / 9.697 = 1029.8
    EXPECT_EQ(head->m_Params.nExposure, 1029);
    EXPECT_DOUBLE_EQ(head->m_Params.dExposureEx.Get(), 0.01);
    // 5000 tenths of a ms keeps nShutter at 396, and 5.0 s becomes 0.039625 s; dExposureEx is in
    // seconds, as 100 tenths giving 0.01 shows.
    EXPECT_EQ(head->SetShutterTime(5000), 1);
    EXPECT_EQ(head->m_Params.nShutter, 396);
    EXPECT_EQ(head->SetExposureEx(5.0), 1);
    EXPECT_DOUBLE_EQ(head->m_Params.dExposureEx.Get(), 0.039625);
    EXPECT_EQ(head->m_Params.nShutter, 396);
    EXPECT_EQ(head->SetExposureMicroseconds(5), 1);
    EXPECT_EQ(head->m_Params.nExposure, 1) << "below one line gives one";
}

TEST_F(SensorIMX174, GainAndInvertedFlips) {
    auto head = Running();
    // Gain 600 is clamped to 480. The flip bits in 0x216 are cleared to flip: from 3, horizontal
    // clears it to 1 and vertical then to 0.
    EXPECT_EQ(head->SetGain(600), 1);
    EXPECT_EQ(head->m_Params.nGain, 480);
    EXPECT_EQ(Pair(0x404, 1), 480);
    EXPECT_EQ(head->SetMirrorH(1), 1);
    EXPECT_EQ(m_c.sensor[0x216], 1);
    EXPECT_EQ(head->SetMirrorV(1), 1);
    EXPECT_EQ(m_c.sensor[0x216], 0);
    // -1 keeps the fake reporting busy, so SetMirrorH fails and nMirrorH stays 1; it is reset to 0
    // so later calls get through.
    m_c.statusBusyReads = -1;
    EXPECT_EQ(head->SetMirrorH(0), 0) << "the ready wait gives up";
    EXPECT_EQ(head->m_Params.nMirrorH, 1);
    m_c.statusBusyReads = 0;
    int mode = 42;
    // The trigger mode is accepted but not reported: GetTriggerMode returns 1 and leaves the
    // preset 42.
    EXPECT_EQ(head->SetTriggerMode(1), 1);
    EXPECT_EQ(head->GetTriggerMode(&mode), 1);
    EXPECT_EQ(mode, 42);
}

TEST_F(SensorIMX174, ADepthChangeAsksForTheSameWindowAgain) {
    auto head = Running();
    EXPECT_EQ(head->SetWindow(0, 1920, 0, 1200, 1), 1);
    // With the window binned, the depth change asks for the stored 960 by 600 again instead of
    // halving it once more.
    EXPECT_EQ(head->SetBitMode16(1), 1);
    EXPECT_EQ(head->m_Params.nBitsPerPixel, 16);
    EXPECT_EQ(head->m_Params.nWindowWidth, 960);
    EXPECT_EQ(head->m_Params.nWindowHeight, 600);
}

}  // namespace
