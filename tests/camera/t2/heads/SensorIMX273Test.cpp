// The IMX273 head: window rules and timing per window, frame and line length with change tracking,
// exposure in lines, 0.1 ms and seconds, black level, and flips with the FPGA offsets.
#include <gtest/gtest.h>

#include <memory>

#include "Clock.h"
#include "camera/t2/heads/ImxFakeController.h"
#include "camera/t2/heads/SensorIMX273.h"

namespace {

// Each test gets its own fake controller and a manual clock that the scope object installs for the
// fixture's lifetime. m_clock is declared before m_clockScope, so it is built before the scope
// that takes it.
class SensorIMX273 : public ::testing::Test {
protected:
    SensorIMX273() : m_clockScope(m_clock) {}
    // Builds a head at bus address 0x48, requires Init to return 1 and sets the bit depth (any
    // value other than 16 selects 8 bits). It then clears the log, so each test sees only the
    // writes made by its own calls.
    std::unique_ptr<CSensorIMX273> Running(int bits = 8) {
        auto head = std::make_unique<CSensorIMX273>(&m_c, 0x48);
        EXPECT_EQ(head->Init(), 1);
        head->SetBitMode16(bits == 16);
        m_c.log.clear();
        return head;
    }
    // Little-endian register pair from the fake sensor. The mask keeps only the high-byte bits the
    // field uses: for example, bytes 0x1E and 0x11 with mask 15 give 0x11E, which is 286.
    int Pair(int low, int mask = 0xFF) const { return m_c.sensor[low] | (m_c.sensor[low + 1] & mask) << 8; }
    // Twenty-bit value over three sensor bytes, keeping the low 4 bits of the third. For example,
    // 1130 is 0x46A, held as bytes 106, 4 and 0.
    int Triple(int low) const { return m_c.sensor[low] | m_c.sensor[low + 1] << 8 | (m_c.sensor[low + 2] & 15) << 16; }
    int Fpga(int low) const { return m_c.fpga[low] | m_c.fpga[low + 1] << 8; }

    dv::ManualClock m_clock;
    dv::ScopedClock m_clockScope;
    ImxFakeController m_c;
};

TEST_F(SensorIMX273, InitRunsTheHandshakeThenTheDefaults) {
    auto head = Running();
    EXPECT_EQ(m_c.fpga[96], 1);
    EXPECT_EQ(Pair(0x454, 15), 15) << "black level default";
    EXPECT_EQ(Triple(0x210), 1130);
    EXPECT_EQ(Pair(0x214), 286);
    EXPECT_EQ(head->LineLengthInForce(), 286);
    EXPECT_EQ(m_c.fpga[72], 19) << "full window, no flip";
    // A controller that reports the device as busy for 1000 status reads makes Init return 0.
    ImxFakeController stuck;
    stuck.statusDeviceBusyReads = 1000;
    CSensorIMX273 late(&stuck, 0x48);
    EXPECT_EQ(late.Init(), 0);
}

TEST_F(SensorIMX273, ALongExposureStretchesTheFrame) {
    auto head = Running();
    EXPECT_EQ(head->SetShutterTime(100), 1);  // (10000 - 14.26) / 3.8133651 = 2618.6
    EXPECT_EQ(head->m_Params.nExposure, 2618);
    // The frame is stretched to the exposure plus 14 lines (2618 + 14 = 2632), and the shutter
    // start at 0x28D holds that difference of 14.
    EXPECT_EQ(Triple(0x210), 2632);
    EXPECT_EQ(Triple(0x28D), 14);
    EXPECT_DOUBLE_EQ(head->m_Params.dExposureEx.Get(), 0.01);
    m_c.log.clear();
    EXPECT_EQ(head->SetExposureTime(1000), 1);
    // At 1000 lines the exposure fits the default frame of 1130 again, so the shutter start is
    // 1130 - 1000 = 130.
    EXPECT_EQ(Triple(0x210), 1130);
    EXPECT_EQ(Triple(0x28D), 130);
    const std::vector<std::string> order = {"S0x211=4", "S0x212=0", "S0x210=106"};
    std::vector<std::string> frame;
    for (const std::string& e : m_c.With("S0x21")) frame.push_back(e);
    EXPECT_EQ(frame, order) << "the shrinking middle byte goes first";
    m_c.log.clear();
    EXPECT_EQ(head->SetExposureTime(900), 1);
    // 900 lines still fits the 1130-line frame, so no write reaches 0x210 to 0x212.
    EXPECT_TRUE(m_c.With("S0x21").empty()) << "the frame length in force is not rewritten";
}

TEST_F(SensorIMX273, SecondsAreClampedToTheHeadsRange) {
    auto head = Running();
    EXPECT_EQ(head->SetExposureEx(5.0), 1);
    EXPECT_DOUBLE_EQ(head->m_Params.dExposureEx.Get(), 2.0);
    // 5.0 s is clamped to 2.0 s, which the head also keeps as 20000 tenths of a millisecond. A
    // request of 0 s is raised to the minimum and one line.
    EXPECT_EQ(head->m_Params.nShutter, 20000);
    EXPECT_EQ(head->SetExposureEx(0.0), 1);
    EXPECT_DOUBLE_EQ(head->m_Params.dExposureEx.Get(), 0.00001807);
    EXPECT_EQ(head->m_Params.nExposure, 1);
}

TEST_F(SensorIMX273, BinningProgramsTheWholeSensorAndStoresHalfTheWindow) {
    auto head = Running();
    EXPECT_EQ(head->SetWindow(0, 1440, 0, 1080, 1), 1);
    // With binning the sensor is given offsets of 4 and 2 and the whole 1440 x 1080 area, while
    // the stored window is halved to 720 x 540.
    EXPECT_EQ(Pair(0x510, 31), 4);
    EXPECT_EQ(Pair(0x512, 15), 2);
    EXPECT_EQ(Pair(0x514, 31), 1440);
    EXPECT_EQ(Pair(0x516, 15), 1080);
    EXPECT_EQ(m_c.sensor[0x20D], 17);
    EXPECT_EQ(m_c.sensor[0x500], 0);
    EXPECT_EQ(head->m_Params.nWindowWidth, 720);
    EXPECT_EQ(head->m_Params.nWindowHeight, 540);
    EXPECT_EQ(head->StandardFrameLength(), 586);
    EXPECT_EQ(Pair(0x214), 218);
    EXPECT_DOUBLE_EQ(head->m_Params.dExposureExMin.Get(), 0.000017165);
    EXPECT_EQ(head->SetBitMode16(1), 1);
    EXPECT_EQ(head->m_Params.nWindowWidth, 720) << "a depth change keeps the window";
    EXPECT_EQ(head->SetWindow(0, 1440, 0, 1080, 17), 1);
    EXPECT_EQ(m_c.sensor[0x20D], 34);
    m_c.log.clear();
    // None of these three refused calls may write anything, which the empty log confirms
    // afterwards.
    EXPECT_EQ(head->SetWindow(8, 1432, 0, 1080, 1), 0) << "binning only at the origin";
    EXPECT_EQ(head->SetWindow(0, 1440, 0, 1078, 1), 0);
    EXPECT_EQ(head->SetWindow(0, 1440, 0, 1080, 2), 0);
    EXPECT_TRUE(m_c.log.empty());
}

TEST_F(SensorIMX273, TheWindowRulesFollowTheBitDepth) {
    struct Case {
        int bits, x, width, y, height, result;
    };
    // At 8 bits a width of 520 is accepted and 512 refused; at 16 bits 264 is accepted and 256
    // refused. An x of 4, a y of 1, a height of 2, or an x of 928 (928 + 520 = 1448, past 1440)
    // are all refused.
    for (const Case c : {Case{8, 8, 512, 0, 480, 0}, Case{8, 8, 520, 0, 480, 1}, Case{16, 8, 264, 0, 480, 1},
                         Case{16, 8, 256, 0, 480, 0}, Case{8, 4, 520, 0, 480, 0}, Case{8, 8, 520, 1, 480, 0},
                         Case{8, 8, 520, 0, 2, 0}, Case{8, 928, 520, 0, 480, 0}}) {
        auto head = Running(c.bits);
        EXPECT_EQ(head->SetWindow(c.x, c.width, c.y, c.height, 0), c.result) << c.bits << " " << c.width;
        if (!c.result) {
            EXPECT_TRUE(m_c.log.empty()) << c.width;
        }
    }
    auto head = Running();
    EXPECT_EQ(head->SetWindow(8, 520, 6, 480, 0), 1);
    EXPECT_EQ(m_c.sensor[0x500], 3);
    // The offsets count from the far edge with a pad: 1440 - 8 - 520 + 8 = 920 and 1080 - 6 - 480
    // + 4 = 598.
    EXPECT_EQ(Pair(0x510, 31), 1440 - 8 - 520 + 8);
    EXPECT_EQ(Pair(0x512, 15), 1080 - 6 - 480 + 4);
    EXPECT_EQ(head->StandardFrameLength(), 522);
    EXPECT_EQ(Pair(0x214), 238);
    EXPECT_EQ(head->SetShutterTime(100), 1);  // cropped: 173.1 clocks a line
    // 173.1 clocks at 54.545 MHz is about 3.1735 us per line, so (10000 - 14.26) / 3.1735 gives
    // about 3146 lines.
    EXPECT_EQ(head->m_Params.nExposure, static_cast<int>((10000 - 14.26) / (173.1 * 1000 / 54545)));
}

TEST_F(SensorIMX273, BlackLevelGainAndFlips) {
    auto head = Running();
    EXPECT_EQ(head->SetBlackLevel(300), 1);
    int black = 0;
    EXPECT_EQ(head->GetBlackLevel(&black), 1);
    EXPECT_EQ(black, 300);
    // 4096 is refused and the stored 300 stays. Gain 999 is stored as 480.
    EXPECT_EQ(head->SetBlackLevel(4096), 0);
    EXPECT_EQ(head->m_Params.nBlack, 300);
    EXPECT_EQ(head->SetGain(300), 1);
    EXPECT_EQ(Pair(0x404, 1), 300);
    EXPECT_EQ(head->SetGain(999), 1);
    EXPECT_EQ(head->m_Params.nGain, 480);
    m_c.sensor[0x20E] = 0x40;
    // The flips set bit 1 (horizontal) and bit 0 (vertical) of 0x20E and keep its other bits, such
    // as 0x40.
    EXPECT_EQ(head->SetMirrorH(1), 1);
    EXPECT_EQ(m_c.sensor[0x20E], 0x42);
    EXPECT_EQ(head->SetMirrorV(1), 1);
    EXPECT_EQ(m_c.sensor[0x20E], 0x43);
    EXPECT_EQ(Fpga(72), 11);
    EXPECT_EQ(head->SetMirrorV(0), 1);
    EXPECT_EQ(Fpga(72), 19);
    head->SetWindow(0, 1440, 0, 1080, 1);
    EXPECT_EQ(head->SetMirrorV(0), 1);
    // FPGA 72 reads 19 unflipped, 11 with the vertical flip, and 15 unflipped once binning is on.
    EXPECT_EQ(Fpga(72), 15);
    EXPECT_EQ(head->UserDataAccess(1, nullptr), 0);
}

}  // namespace
