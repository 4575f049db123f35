// The two heads of product id 0x3020: the record, the window sequences with their line lengths,
// the start-up sequences (the sequencer block, the bridge handshake) and the bridge's restart and
// resynchronisation.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Clock.h"
#include "RegisterFakeController.h"
#include "camera/t2/heads/SensorMT9F001.h"

namespace {

using S = RegisterFakeController;

// Checks CSensorMT9F001 and its second generation CSensorMT9F002 against RegisterFakeController,
// aliased S. The fake's log shows sensor writes as S::S strings and bridge and FPGA accesses as B
// and F entries. The first generation writes each window as a register block between 0x0104 = 1
// and 0x0104 = 0, after reading the read mode at 0x3040. The second generation writes only the
// window registers that changed, hands narrow widths to the bridge and resynchronises it by
// writing 40 = 3. The fixture installs a ManualClock, so Elapsed gives the simulated milliseconds
// the heads wait.
class MT9F001Test : public ::testing::Test {
protected:
    MT9F001Test() : m_clockScope(m_clock), m_start(m_clock.TimeGetTime()) {}
    DWORD Elapsed() { return m_clock.TimeGetTime() - m_start; }
    dv::ManualClock m_clock;
    dv::ScopedClock m_clockScope;
    DWORD m_start;
    S m_controller;
};

TEST_F(MT9F001Test, RecordOfTheSensor) {
    // With no controller, the record comes from the constructor alone.
    CSensorMT9F001 head;
    const SensorParams& p = head.m_Params;
    EXPECT_EQ(p.nSensorWidth, 4608);
    EXPECT_EQ(p.nSensorHeight, 3288);
    EXPECT_EQ(p.nWindowWidth, 4608);
    EXPECT_EQ(p.nLineLength, 4920);
    EXPECT_EQ(p.nFrameLength, 3431);
    EXPECT_EQ(p.nAttribute16, 1);
    EXPECT_EQ(p.nGainMax, 127);
    EXPECT_EQ(p.nGainDefault, 64);
    EXPECT_EQ(p.nExposure, 3288);
    EXPECT_EQ(p.nExposureMax, 0x7FFF);
    EXPECT_EQ(p.nShutter, 1754);
    EXPECT_EQ(p.bShutterSupported, 1);
    EXPECT_EQ(p.bMirrorHSupported, 0);
    EXPECT_EQ(p.nBitsPerPixel, 12);
    EXPECT_EQ(p.nPixelClock, 96000);
    EXPECT_EQ(head.m_nReadMode, 0x41);
    int value = 0;
    EXPECT_EQ(head.GetColorGainMax(&value), 1);
    EXPECT_EQ(value, 127);
    EXPECT_EQ(p.nWord44, 1) << "the second green channel's group is supported";
    EXPECT_EQ(p.nWord48, 64);
    // Trigger mode is not offered, so the query returns 0.
    EXPECT_EQ(head.GetTriggerMode(&value), 0);
}

TEST_F(MT9F001Test, WindowSequenceOfTheFirstGeneration) {
    CSensorMT9F001 head(&m_controller);
    // The head reads the read mode first and writes it back with the binning bits changed.
    m_controller.sensor[0x3040] = 0x0041;
    ASSERT_EQ(head.SetWindow(0, 2000, 10, 1000, 0), 1);
    // Column 0 sits at sensor column 24, so x runs from 24 to 24 + 2000 - 1 = 2023 and y from 10
    // to 1009. The read mode 0x241 and the shutter 0x3012 follow after the block closes.
    EXPECT_EQ(m_controller.log,
              (std::vector<std::string>{"S0x3040?", S::S(0x0104, 1), S::S(0x0344, 24), S::S(0x0348, 2023),
                                        S::S(0x0346, 10), S::S(0x034A, 1009), S::S(0x0400, 2), S::S(0x0404, 16),
                                        S::S(0x034C, 2000), S::S(0x034E, 1000), S::S(0x0342, 2760),
                                        S::S(0x0340, 1146), S::S(0x3010, 0x100), S::S(0x3014, 0x56A),
                                        S::S(0x301A, 0x10DE), S::S(0x0104, 0), S::S(0x3040, 0x241),
                                        S::S(0x3012, 6100)}))
        << "the minimum line length 2760, not 2312; the shutter through it";
    int x = -1, width = 0, y = 0, height = 0, binning = -1;
    head.GetWindow(&x, &width, &y, &height, &binning);
    EXPECT_EQ(std::vector<int>({x, width, y, height, binning}), std::vector<int>({24, 2000, 10, 1000, 0}))
        << "x is the sensor's column address";
    EXPECT_EQ(head.m_Params.nFrameLength, 1146);
    EXPECT_EQ(head.m_nReadMode, 0x241);
}

TEST_F(MT9F001Test, LineLengthAndOutputPerBinning) {
    struct Case {
        int width, height, binning, output, lineLength;
        uint32_t readMode;
    };
    for (const Case& c : {Case{2000, 1000, 0, 2000, 2760, 0x241}, Case{3008, 1000, 0, 3008, 3320, 0x241},
                          Case{2048, 1000, 1, 1024, 1848, 0x2C3}, Case{4096, 1000, 2, 1024, 1848, 0x3C7},
                          Case{3200, 1000, 1, 1600, 1912, 0x2C3}, Case{4608, 1000, 2, 1152, 1848, 0x3C7}}) {
        SCOPED_TRACE(std::to_string(c.width) + " binning " + std::to_string(c.binning));
        S controller;
        // 0xFFFF shows which bits each binning clears and which it sets.
        controller.sensor[0x3040] = 0xFFFF;  // read mode bits the binning keeps or clears
        CSensorMT9F001 head(&controller);
        ASSERT_EQ(head.SetWindow(0, c.width, 0, c.height, c.binning), 1);
        EXPECT_EQ(head.m_Params.nWindowWidth, c.output);
        EXPECT_EQ(head.m_Params.nLineLength, c.lineLength);
        EXPECT_EQ(controller.sensor[0x034C], static_cast<uint32_t>(c.output));
        EXPECT_EQ(controller.sensor[0x0342], static_cast<uint32_t>(c.lineLength));
        // Pairs of {bits cleared, bits set} per binning. For binning 0, 0xFFFF & ~0xDBE is 0xF241,
        // and OR 0x41 leaves 0xF241.
        const uint32_t bits[3][2] = {{0xDBE, 0x41}, {0xD3C, 0xC3}, {0xC38, 0x1C7}};
        EXPECT_EQ(controller.sensor[0x3040], (0xFFFFu & ~bits[c.binning][0]) | bits[c.binning][1]);
    }
}

// Width 3000 gives 3312 by the rule, but is no multiple of 16: the window rules refuse it.
TEST_F(MT9F001Test, LineLengthRule) {
    EXPECT_EQ(CSensorMT9F001::LineLengthFor(2000, 0), 2760) << "the minimum, not 2312";
    // Unbinned, the rule is columns + 312, so 3000 gives 3312. 2000 would give 2312 and is raised
    // to the 2760 minimum.
    EXPECT_EQ(CSensorMT9F001::LineLengthFor(3000, 0), 3312);
    EXPECT_EQ(CSensorMT9F001::LineLengthFor(2048, 1), 1848);
    // Binning 1 halves and binning 2 quarters the columns, with a floor of 1848. 4096 / 4 = 1024
    // and 6144 / 4 = 1536 land on the floor, while 6144 / 2 = 3072 gives 3072 + 312 = 3384.
    EXPECT_EQ(CSensorMT9F001::LineLengthFor(4096, 2), 1848);
    EXPECT_EQ(CSensorMT9F001::LineLengthFor(6144, 2), 1848);
    EXPECT_EQ(CSensorMT9F001::LineLengthFor(3008, 1), 1848) << "1504 columns";
    EXPECT_EQ(CSensorMT9F001::LineLengthFor(6144, 1), 3384);
    CSensorMT9F001 head(&m_controller);
    EXPECT_EQ(head.SetWindow(0, 3000, 0, 1000, 0), 0);
}

TEST_F(MT9F001Test, InitWritesTheSequencerBlockInOrder) {
    CSensorMT9F001 head(&m_controller);
    // The first write is 0x301A = 1. The block starts at the 0x3ED2 write and spans 237 writes:
    // three setup writes, kSequencerWords words to 0x3D00 upwards in steps of 2, then trailing
    // writes from 0x3ECA to 0x3EE2.
    ASSERT_EQ(head.Init(), 1);
    const std::vector<std::string> writes = m_controller.WritesWith("S");
    auto at = std::find(writes.begin(), writes.end(), S::S(0x3ED2, 0xAF60));
    ASSERT_NE(at, writes.end());
    const std::vector<std::string> block(at, at + 237);
    EXPECT_EQ(block[1], S::S(0x3EE4, 0x630D));
    EXPECT_EQ(block[2], S::S(0x3EE8, 0x0046));
    EXPECT_EQ(block[3], S::S(0x3D00, 0x0439));
    EXPECT_EQ(block[8], S::S(0x3D0A, 0x770A));
    for (int i = 0; i < CSensorMT9F001::kSequencerWords; ++i)
        ASSERT_EQ(block[3 + i].substr(0, 7), "S" + S::Hex(0x3D00 + 2 * i)) << i;
    EXPECT_EQ(block[3 + 229], S::S(0x3ECA, 0));
    EXPECT_EQ(block[233], S::S(0x3EDC, 0x52CF));
    EXPECT_EQ(block[236], S::S(0x3EE2, 0xD163));
    EXPECT_EQ(writes.front(), S::S(0x301A, 1));
    EXPECT_EQ(m_controller.sensor[0x305E], 0x1140u) << "the default gain 64";
    EXPECT_EQ(m_controller.sensor[0x034C], 4608u) << "the default window";
    // Init waits 100 ms in all.
    EXPECT_EQ(Elapsed(), 100u);
    CSensorMT9F001 alone;
    EXPECT_EQ(alone.Init(), 0);
}

TEST_F(MT9F001Test, IsReadyWantsAChipId) {
    CSensorMT9F001 head(&m_controller);
    // Register 0 reads 0 at first, which is no chip id. With the fake's answer set to 0, the check
    // fails again even with the id present.
    EXPECT_EQ(head.IsReady(), 0);
    m_controller.sensor[0] = 0x2E00;
    EXPECT_EQ(head.IsReady(), 1);
    m_controller.answer = 0;
    EXPECT_EQ(head.IsReady(), 0);
}

// Below 1024 output columns the sensor sends 1024 and the bridge is given the width.
TEST_F(MT9F001Test, SecondGenerationNarrowWindow) {
    CSensorMT9F002 head(&m_controller);
    // The sensor is given columns 24 to 4119 and sends 1024 per line. The bridge gets the width
    // minus 12 in registers 11 and 12, high byte first, and 250 rows in 13 and 14.
    ASSERT_EQ(head.SetWindow(0, 2048, 0, 1000, 2), 1);
    EXPECT_EQ(m_controller.sensor[0x0348], 23u + 4096u);
    EXPECT_EQ(m_controller.sensor[0x034C], 1024u);
    EXPECT_EQ(m_controller.sensor[0x034E], 250u);
    EXPECT_EQ(m_controller.sensor[0x0342], 1036u);
    EXPECT_EQ(m_controller.bridge[11] << 8 | m_controller.bridge[12], 500) << "512 - 12";
    EXPECT_EQ(m_controller.bridge[13] << 8 | m_controller.bridge[14], 250);
    EXPECT_EQ(head.m_Params.nWindowWidth, 512);
    // The recorded line length is twice the sensor's: 2 * 1036 = 2072.
    EXPECT_EQ(head.m_Params.nLineLength, 2072);
    EXPECT_EQ(head.m_Params.nWindowX, 24);
    // The streaming start 0x301A = 0x44 comes before the bridge resync 40 = 3, and bridge 16 = 128
    // comes last.
    const std::vector<std::string> tail = {S::S(0x301A, 0x44), "B40=3", "B16=128"};
    std::vector<std::string> seen;
    for (const std::string& e : m_controller.log)
        if (e == tail[0] || e == tail[1] || e == tail[2]) seen.push_back(e);
    EXPECT_EQ(seen, tail);
    EXPECT_EQ(Elapsed(), 800u);
}

TEST_F(MT9F001Test, SecondGenerationWritesOnlyWhatChanged) {
    CSensorMT9F002 head(&m_controller);
    ASSERT_EQ(head.SetWindow(0, 3008, 0, 1000, 0), 1);
    EXPECT_EQ(m_controller.sensor[0x0348], 3031u);
    EXPECT_EQ(m_controller.sensor[0x034C], 3008u);
    m_controller.log.clear();
    // Repeating the window writes no window or bridge size register, yet the 0x0104 pair and the
    // resync still go out once.
    ASSERT_EQ(head.SetWindow(0, 3008, 0, 1000, 0), 1);
    for (int reg : {0x0344, 0x0348, 0x0346, 0x034A, 0x034C, 0x034E, 0x0342, 0x0340})
        EXPECT_TRUE(m_controller.WritesWith("S" + S::Hex(reg)).empty()) << std::hex << reg;
    for (int reg : {11, 12, 13, 14}) EXPECT_TRUE(m_controller.WritesWith("B" + std::to_string(reg) + "=").empty());
    EXPECT_EQ(m_controller.WritesWith(S::S(0x0104, 1)).size(), 1u);
    EXPECT_EQ(m_controller.WritesWith("B40=").size(), 1u) << "the resynchronisation";
}

TEST_F(MT9F001Test, SecondGenerationInitWaitsForTheBridge) {
    struct Case {
        int busyReads, statusReads;
        bool synced;
    };
    // busyReads is how many bridge status polls read busy. Polls run busyReads + 1 but stop at 30,
    // and then the handshake skips its own 40 = 3 while Init still returns 1.
    for (const Case& c : {Case{0, 1, true}, Case{5, 6, true}, Case{100, 30, false}}) {
        SCOPED_TRACE(c.busyReads);
        S controller;
        controller.bridgeBusyReads = c.busyReads;
        CSensorMT9F002 head(&controller);
        ASSERT_EQ(head.Init(), 1);
        EXPECT_EQ(static_cast<int>(controller.With("B10?").size()), c.statusReads);
        // After the bridge start (40 = 3), the handshake's own 40 = 3, the window's resync.
        EXPECT_EQ(controller.With("B40=3").size(), c.synced ? 3u : 2u);
        // In every case the last FPGA write is 144 = 1, and bridge register 9 ends at 0x24.
        EXPECT_EQ(controller.WritesWith("F").back(), "F144=1");
        EXPECT_EQ(controller.bridge[9], 0x24);
    }
}

// Line length from the columns read; an increment register reading 0 counts as the least step.
TEST_F(MT9F001Test, SecondGenerationLineLengthFromColumns) {
    for (uint32_t increment : {1u, 0u}) {
        S controller;
        // Columns 24 to 4631 are 4608 columns read.
        controller.sensor[0x0348] = 4631;
        controller.sensor[0x0344] = 24;
        controller.sensor[0x0382] = increment;
        controller.sensor[0x1148] = 100;
        CSensorMT9F002 head(&controller);
        ASSERT_EQ(head.Init(), 1);
        EXPECT_EQ(controller.WritesWith("S0x300C").front(), S::S(0x300C, increment ? 2404 : 2403));
    }
}

TEST_F(MT9F001Test, SecondGenerationRestartAndResync) {
    CSensorMT9F002 head(&m_controller);
    m_controller.sensor[0x301A] = 0x44;
    m_controller.sensor[0x0342] = 1640;
    m_controller.sensor[0x3012] = 200;
    m_controller.sensor[0x0340] = 3434;
    // The restart sets bit 1 of 0x301A, 0x44 to 0x46, and the bridge sees only 40 = 3.
    head.RestartStreaming();
    EXPECT_EQ(m_controller.sensor[0x301A], 0x46u);
    EXPECT_EQ(m_controller.WritesWith("B"), std::vector<std::string>{"B40=3"});
    EXPECT_EQ(Elapsed(), 100u + 20u + 351u + 500u) << "one exposure and one frame, and a margin";
    m_controller.log.clear();
    // A resync is that single bridge write.
    head.ResyncStreaming();
    EXPECT_EQ(m_controller.log, std::vector<std::string>{"B40=3"});
    m_controller.bridge[17] = 1;
    uint32_t value = 0;
    // 0x8011 with bit 15 removed is 0x11 = 17, the bridge register set above.
    EXPECT_EQ(head.ReadRegister(0x8011, &value), 1) << "bit 15: the bridge's register";
    EXPECT_EQ(value, 1u);
}

}  // namespace
