// The 0x3140 head: its start-up tables (shape and named rows), the twelve-step gain, shutter
// times through the line time of each depth, the rounded window and the flips.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "RegisterFakeController.h"
#include "camera/t2/heads/SensorPid3140.h"

namespace {

using S = RegisterFakeController;

// Each test gets a fresh controller and a head bound to it, so register contents and the write log
// start empty.
class Pid3140Test : public ::testing::Test {
protected:
    S f{0x6C, 2};
    CSensorPid3140 head{&f};
};

// Table A and table B hold 1536 rows each and table C holds 136 rows. Every address in C appears
// exactly once, and C's last row sets register 0xFF to 1.
TEST(Pid3140Tables, KeepTheirShapeAndNamedRows) {
    EXPECT_EQ(kPid3140TableA.size(), 1536u);
    EXPECT_EQ(kPid3140TableB.size(), 1536u);
    EXPECT_EQ(kPid3140TableC.size(), 136u);
    EXPECT_EQ(kPid3140TableA[0].address, 0x8000);
    EXPECT_EQ(kPid3140TableA[2].address, 0x8002);
    EXPECT_EQ(kPid3140TableA[3].address, 0x8004) << "three addresses of every four";
    EXPECT_EQ(kPid3140TableB[0].address, 0x8800);
    EXPECT_EQ(kPid3140TableB.back().address, 0x8FFE);
    EXPECT_EQ(kPid3140TableC.back().address, 0xFF);
    EXPECT_EQ(kPid3140TableC.back().value, 0x0001);
    std::set<int> addresses;
    for (const auto& row : kPid3140TableC) addresses.insert(row.address);
    EXPECT_EQ(addresses.size(), 136u) << "each register once";
    EXPECT_EQ(kPid3140TableC[0x0F].value, 0x05A9);
    EXPECT_EQ(kPid3140TableC[0x3E].value, 0x0001);
}

TEST_F(Pid3140Test, StartWritesTheTablesThenTheDefaults) {
    ASSERT_EQ(head.Init(), 1);
    // Init first writes register 0x3E to 0. Table A follows from write 1, table B from write 1 +
    // 1536, and table C ends at write 1 + 3072 + 135. After the tables, 1240 goes to register 0x0F
    // and 1280 to 0x07.
    const auto writes = f.WritesWith("S");
    ASSERT_GE(writes.size(), 1u + 1536 + 1536 + 136);
    EXPECT_EQ(writes[0], S::S(0x3E, 0));
    EXPECT_EQ(writes[1], S::S(0x8000, 0));
    EXPECT_EQ(writes[1 + 1536], S::S(0x8800, 0));
    EXPECT_EQ(writes[1 + 3072 + 135], S::S(0xFF, 1));
    EXPECT_EQ(f.sensor[0x0F], 1240u);
    EXPECT_EQ(f.sensor[0x07], 1280u) << "the full window";
    // With answer at 0 every write fails, but Init still returns 1.
    f.answer = 0;
    EXPECT_EQ(head.Init(), 1) << "write results are not examined";
}

TEST_F(Pid3140Test, GainStepsPickTheirCode) {
    struct Case {
        int step;
        uint32_t value;
    };
    // Only the low byte of the step is used, so 0x105 acts as step 5 and gives 0x1717. Steps of 12
    // and above give code 0. Whatever the step, nGain keeps the value as asked.
    for (const Case& c : {Case{5, 0x1717}, Case{0, 0x0202}, Case{11, 0x3D3D}, Case{12, 0}, Case{40, 0}, Case{0x105, 0x1717}}) {
        SCOPED_TRACE(c.step);
        ASSERT_EQ(head.SetGain(c.step), 1);
        // The same code goes to both 0x23 and 0x24.
        EXPECT_EQ(f.sensor[0x23], c.value);
        EXPECT_EQ(f.sensor[0x24], c.value);
        EXPECT_EQ(head.m_Params.nGain, c.step);
    }
}

TEST_F(Pid3140Test, ShutterTimesGoThroughTheLineTimeOfTheDepth) {
    // At the starting depth, 100 becomes 100 / 0.3448 = 290 lines in register 0x0F.
    ASSERT_EQ(head.SetShutterTime(100), 1);
    EXPECT_EQ(f.sensor[0x0F], 290u) << "0.3448 per line";
    EXPECT_EQ(head.m_Params.nShutter, 100);
    // Depth 0 writes 720 to 0x21A and 0x21B as low and high bytes and sets the line length to
    // 5760. After that the same 100 gives 100 / 1.5515 = 64 lines.
    ASSERT_EQ(head.SetBitMode16(0), 1);
    EXPECT_EQ(f.sensor[0x21A], 720u & 0xFF);
    EXPECT_EQ(f.sensor[0x21B], 720u >> 8);
    EXPECT_EQ(head.m_Params.nLineLength, 5760);
    ASSERT_EQ(head.SetShutterTime(100), 1);
    EXPECT_EQ(f.sensor[0x0F], 64u) << "1.5515 per line";
    // 30000 would need about 19336 lines, but only 1372 is written. nShutter then holds the capped
    // time: 1372 × 5760 × 10 / 37125 = 2128.
    ASSERT_EQ(head.SetShutterTime(30000), 1);
    EXPECT_EQ(f.sensor[0x0F], 1372u);
    EXPECT_EQ(head.m_Params.nShutter, static_cast<int>(1372 * 5760 * 10.0 / 37125)) << "the time programmed";
    // A zero time is refused.
    EXPECT_EQ(head.SetShutterTime(0), 0);
    f.answer = 0;
    // The depth change depends on reading 0x21C, so a failed read returns 0 and leaves the line
    // length unchanged.
    EXPECT_EQ(head.SetBitMode16(1), 0) << "register 0x21C unreadable";
    EXPECT_EQ(head.m_Params.nLineLength, 5760);
}

TEST_F(Pid3140Test, WindowsAreRoundedAndMustFit) {
    // A rejected window writes no register at all.
    EXPECT_EQ(head.SetWindow(1, 1279, 0, 1024, 0), 0) << "x 4 + width 1280 > 1280";
    EXPECT_TRUE(f.log.empty());
    // x 1 becomes 4 and height 9 becomes 10 before registers 0x04 to 0x07 are written in that
    // order.
    ASSERT_EQ(head.SetWindow(1, 100, 1, 9, 0), 1);
    EXPECT_EQ(f.WritesWith("S"), (std::vector<std::string>{S::S(0x04, 70), S::S(0x05, 10), S::S(0x06, 136), S::S(0x07, 100)}));
    EXPECT_EQ(head.m_Params.nWindowX, 4);
    EXPECT_EQ(head.m_Params.nWindowHeight, 10);
}

TEST_F(Pid3140Test, FlipsShareRegister2AndReportTheirWrites) {
    f.sensor[0x02] = 0x10;
    // MirrorH sets bit 1 of register 2 (0x10 becomes 0x12) and keeps the other bits. Register 1 is
    // set to 1 before this write and cleared after it.
    ASSERT_EQ(head.SetMirrorH(1), 1);
    EXPECT_EQ(f.WritesWith("S"), (std::vector<std::string>{S::S(0x01, 1), S::S(0x02, 0x12), S::S(0x01, 0)}));
    // MirrorV sets bit 0, so both flips give 0x13; turning H off then leaves 0x11.
    ASSERT_EQ(head.SetMirrorV(1), 1);
    EXPECT_EQ(f.sensor[0x02], 0x13u);
    ASSERT_EQ(head.SetMirrorH(0), 1);
    EXPECT_EQ(f.sensor[0x02], 0x11u);
    f.answer = 0;
    EXPECT_EQ(head.SetMirrorV(0), 0) << "a failed write is reported";
}

}  // namespace
