// The 0x33A0 head: verified FPGA writes of gain, flips and the exposure in microseconds, the
// values kept only when the head took them, and the window only stored.
#include <gtest/gtest.h>

#include <set>

#include "Clock.h"
#include "RegisterFakeController.h"
#include "camera/t2/heads/SensorPid33A0.h"

namespace {

// An FPGA whose listed registers do not keep what is written to them.
class DeafRegisterController : public RegisterFakeController {
public:
    // Saves the byte the register held, lets the base log the write and store the value, then puts
    // the old byte back when the register is deaf. The write is still logged and returns the
    // base's result, but a read-back sees the old byte.
    int WriteFpgaRegister(uint8_t reg, uint8_t value) override {
        const uint8_t kept = fpga[reg];
        const int written = RegisterFakeController::WriteFpgaRegister(reg, value);
        if (deaf.count(reg)) fpga[reg] = kept;
        return written;
    }
    std::set<int> deaf;
};

// m_clock is declared before m_scope, and f before head, so each is built before the member that
// takes it and outlives it on destruction.
class Pid33A0Test : public ::testing::Test {
protected:
    Pid33A0Test() : m_scope(m_clock) {}
    dv::ManualClock m_clock;
    dv::ScopedClock m_scope;
    DeafRegisterController f;
    CSensorPid33A0 head{&f};
};

// 150 becomes 15000 us, which is 0x3A98, stored low byte first. Times clamp at 200. Seconds
// truncate to whole microseconds (0.0123456 gives 12345 and nShutter 123) and have a floor of 100
// us.
TEST_F(Pid33A0Test, TimeSettersWriteMicrosecondsLowByteFirst) {
    ASSERT_EQ(head.SetShutterTime(150), 1);
    EXPECT_EQ(f.fpga[241], 0x98);
    EXPECT_EQ(f.fpga[242], 0x3A) << "15000 us";
    EXPECT_EQ(head.m_Params.nShutter, 150);
    EXPECT_DOUBLE_EQ(head.m_Params.dExposureEx.Get(), 0.015);
    ASSERT_EQ(head.SetShutterTime(5000), 1);
    EXPECT_EQ(f.fpga[241] | f.fpga[242] << 8, 20000) << "clamped to 200";
    ASSERT_EQ(head.SetShutterTime(-5), 1);
    EXPECT_EQ(head.m_Params.nShutter, 200) << "a negative time is a huge unsigned one";
    ASSERT_EQ(head.SetExposureEx(0.0123456), 1);
    EXPECT_EQ(f.fpga[241] | f.fpga[242] << 8, 12345);
    EXPECT_EQ(head.m_Params.nShutter, 123);
    ASSERT_EQ(head.SetExposureEx(0.0), 1);
    EXPECT_EQ(f.fpga[241] | f.fpga[242] << 8, 100) << "at least 0.0001 s";
}

// The successful write of 150 plus ten tries of 100 make eleven F242 entries. Register 225 is held
// at 7, so gain 1 never reads back.
TEST_F(Pid33A0Test, AWriteThatDoesNotReadBackFailsAndKeepsTheValue) {
    ASSERT_EQ(head.SetShutterTime(150), 1);
    f.deaf = {242};
    EXPECT_EQ(head.SetShutterTime(100), 0);
    EXPECT_EQ(head.m_Params.nShutter, 150);
    EXPECT_EQ(f.WritesWith("F242=").size(), 1u + 10) << "ten attempts";
    f.deaf = {225, 177, 178};
    f.fpga[225] = 7;
    EXPECT_EQ(head.SetGain(1), 0);
    EXPECT_EQ(head.m_Params.nGain, 0);
    EXPECT_EQ(head.SetMirrorH(1), 0);
    EXPECT_EQ(head.SetMirrorV(1), 0);
    EXPECT_EQ(head.m_Params.nMirrorH + head.m_Params.nMirrorV, 0);
    f.deaf.clear();
    ASSERT_EQ(head.SetGain(9), 1);
    EXPECT_EQ(head.m_Params.nGain, 1) << "at most the maximum";
    ASSERT_EQ(head.SetMirrorV(1), 1);
    EXPECT_EQ(f.fpga[178], 1);
}

// Init writes 0 to registers 225, 177 and 178 in that order. A head built without a controller
// refuses the trigger.
TEST_F(Pid33A0Test, StartAndWindow) {
    ASSERT_EQ(head.Init(), 1);
    EXPECT_EQ(f.WritesWith("F"), (std::vector<std::string>{"F225=0", "F177=0", "F178=0"}));
    f.log.clear();
    ASSERT_EQ(head.SetWindow(8, 320, 4, 256, 1), 1);
    ASSERT_EQ(head.SetBitMode16(1), 1);
    EXPECT_TRUE(f.log.empty()) << "the window is only stored";
    EXPECT_EQ(head.m_Params.nBitsPerPixel, 16);
    EXPECT_EQ(head.m_Params.nWindowWidth, 320);
    EXPECT_EQ(head.IsColorSupported(), 0);
    EXPECT_EQ(head.SetTriggerMode(1), 1);
    CSensorPid33A0 alone;
    EXPECT_EQ(alone.SetTriggerMode(1), 0);
}

}  // namespace
