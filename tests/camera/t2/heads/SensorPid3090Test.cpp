// The three four-output CCD heads: their records, the exposure register that runs against the
// time, gain and black level in the front ends (or the FPGA), taps, mirror senses, the shadow that
// answers front-end reads, and the start-up's 514 front-end writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "RegisterFakeController.h"
#include "camera/t2/heads/SensorPid3090.h"

namespace {

// Any id other than 0x30B0 and 0x30C0 gets the base 0x3090 head.
std::unique_ptr<CSensorPid3090> MakeHead(int productId, CControllerBase* controller) {
    if (productId == 0x30B0) return std::make_unique<CSensorPid30B0>(controller);
    if (productId == 0x30C0) return std::make_unique<CSensorPid30C0>(controller);
    return std::make_unique<CSensorPid3090>(controller);
}

// "D0 <address>=<value> 3000" of a front-end write.
std::string D0(int address, uint32_t value) {
    // Numbers are in decimal, so the expected strings must be built with this helper and not
    // written out by hand in hex.
    return "D0 " + std::to_string(address) + "=" + std::to_string(value) + " 3000";
}
// B is ORed into a register number to select front end B; bare numbers address front end A.
constexpr int B = CSensorPid3090::kFrontEndB;

// As in the other fixtures, m_clock is declared before m_clockScope so that it is constructed
// first.
class CcdHeadTest : public ::testing::Test {
protected:
    CcdHeadTest() : m_clockScope(m_clock) {}
    dv::ManualClock m_clock;
    dv::ScopedClock m_clockScope;
    RegisterFakeController m_controller;
};

TEST_F(CcdHeadTest, EachHeadHasItsRecord) {
    struct Case {
        int productId, width, height, lineLength, frameLength, gainMin, gain, exposureMax, shutterMax,
            shutter, blackMax, black, blackSupported, clock, orientation;
    };
    // In every record the line length is the width plus 500 (2336 + 500 = 2836) and the frame
    // length is the height plus 200 (1752 + 200 = 1952).
    for (const Case& c : {Case{0x3090, 2336, 1752, 2836, 1952, 15, 350, 901, 8191, 774, 0, 0, 0, 60000, 4},
                          Case{0x30B0, 4896, 3264, 5396, 3464, 15, 15, 1711, 8191, 774, 0, 0, 0, 40000, 0},
                          Case{0x30C0, 6576, 4384, 7076, 4584, 0, 100, 2227, 2233, 2233, 1023, 492, 1, 40000, 0}}) {
        SCOPED_TRACE(std::to_string(c.productId));
        // A null controller is enough here, because only the record and the calls that fail
        // without a device are checked.
        auto head = MakeHead(c.productId, nullptr);
        const SensorParams& p = head->m_Params;
        EXPECT_EQ(p.nSensorWidth, c.width);
        EXPECT_EQ(p.nWindowWidth, c.width);
        EXPECT_EQ(p.nDefaultHeight, c.height);
        EXPECT_EQ(p.nLineLength, c.lineLength);
        EXPECT_EQ(p.nFrameLength, c.frameLength);
        EXPECT_EQ(p.nGainMin, c.gainMin);
        EXPECT_EQ(p.nGainMax, 1023);
        EXPECT_EQ(p.nGain, c.gain);
        EXPECT_EQ(p.nExposureMax, c.exposureMax);
        EXPECT_EQ(p.nExposure, 1);
        EXPECT_EQ(p.nShutterMax, c.shutterMax);
        EXPECT_EQ(p.nShutter, c.shutter);
        EXPECT_EQ(p.bShutterSupported, 0);
        EXPECT_EQ(p.nBlackMax, c.blackMax);
        EXPECT_EQ(p.nBlackDefault, c.black);
        EXPECT_EQ(head->IsBlackLevelSupported(), c.blackSupported);
        EXPECT_EQ(p.nPixelClock, c.clock);
        EXPECT_EQ(p.nOrientation, c.orientation);
        int mode = 0;
        EXPECT_EQ(head->GetTriggerMode(&mode), 0) << "the trigger mode is reported as not supported";
        uint32_t value = 0;
        // Front-end reads are answered from the shadow, which starts empty, so a read before any
        // write fails.
        EXPECT_EQ(head->ReadRegister(0x8005, &value), 0) << "nothing written yet";
    }
}

// The exposure register runs against the time; requests beyond either end take that end.
TEST_F(CcdHeadTest, ShutterTimeBecomesTheReversedExposureRegister) {
    struct Case {
        int productId, t, reg, reported;
    };
    // For 0x3090, 100 gives register 514 and 1 gives 898. Times past either end are pinned: 3000
    // and -1 both give register 1, reported as 232.
    for (const Case& c : {Case{0x3090, 100, 514, 100}, Case{0x3090, 3000, 1, 232}, Case{0x3090, 1, 898, 1},
                          Case{0x30C0, 1, 2227, 1}, Case{0x30B0, 100, 1565, 100}, Case{0x3090, -1, 1, 232}}) {
        SCOPED_TRACE(std::to_string(c.productId) + " t " + std::to_string(c.t));
        RegisterFakeController controller;
        auto head = MakeHead(c.productId, &controller);
        ASSERT_EQ(head->SetShutterTime(c.t), 1);
        // The register is written low byte first, so 514 = 0x202 gives F226=2 and F227=2.
        EXPECT_EQ(controller.log, (std::vector<std::string>{"F226=" + std::to_string(c.reg & 0xFF),
                                                            "F227=" + std::to_string(c.reg >> 8)}));
        int value = 0;
        head->GetExposureTime(&value);
        EXPECT_EQ(value, c.reg);
        head->GetShutterTime(&value);
        EXPECT_EQ(value, c.reported);
    }
    auto head = MakeHead(0x3090, &m_controller);
    // Zero is refused before any write, unlike the negative time, which is pinned.
    EXPECT_EQ(head->SetShutterTime(0), 0);
    EXPECT_TRUE(m_controller.log.empty());
    m_controller.answer = 0;
    EXPECT_EQ(head->SetShutterTime(100), 0) << "a failed exposure write";
    int shutter = 0;
    head->GetShutterTime(&shutter);
    // A failed write keeps the previous shutter, here the default 774.
    EXPECT_EQ(shutter, 774);
}

TEST_F(CcdHeadTest, GainGoesToBothFrontEndsOrToTheFpga) {
    auto head = MakeHead(0x3090, &m_controller);
    ASSERT_EQ(head->SetGain(1500), 1);
    // The gain goes to front end B first, then to A, with the same value.
    EXPECT_EQ(m_controller.log, (std::vector<std::string>{D0(B | 5, 476), D0(5, 476)}));
    EXPECT_EQ(head->m_Params.nGain, 476);

    RegisterFakeController fpga;
    auto c0 = MakeHead(0x30C0, &fpga);
    ASSERT_EQ(c0->SetGain(1500), 1);
    // The 0x30C0 head writes its gain to the FPGA and keeps the requested 1500, not a converted
    // value.
    EXPECT_EQ(fpga.log, (std::vector<std::string>{"F160=0", "F161=119"})) << "96000 = 0x17700";
    EXPECT_EQ(c0->m_Params.nGain, 1500);

    m_controller.answer = 0;
    EXPECT_EQ(head->SetGain(3), 0);
    // The failed call leaves nGain at the 476 of the earlier call, not at 3.
    EXPECT_EQ(head->m_Params.nGain, 476);
}

TEST_F(CcdHeadTest, BlackLevelGoesToTheFpgaAndBothFrontEnds) {
    auto head = MakeHead(0x30C0, &m_controller);
    ASSERT_EQ(head->SetBlackLevel(0x1234), 1);
    // The FPGA gets the full value low byte first (0x34 = 52, 0x12 = 18). The front ends get the
    // low ten bits, 0x1234 & 0x3FF = 0x234, which is also what is reported.
    EXPECT_EQ(m_controller.log, (std::vector<std::string>{"F162=52", "F163=18", D0(B | 6, 0x234), D0(6, 0x234)}));
    int black = 0;
    head->GetBlackLevel(&black);
    EXPECT_EQ(black, 0x234);
    // A default-constructed head has no controller.
    CSensorPid3090 alone;
    EXPECT_EQ(alone.SetBlackLevel(5), 0) << "no controller";
}

TEST_F(CcdHeadTest, FrontEndReadsComeFromTheShadow) {
    auto head = MakeHead(0x3090, &m_controller);
    ASSERT_EQ(head->SetGain(350), 1);
    m_controller.log.clear();
    // A read answered from the shadow still succeeds with the controller set to fail, which shows
    // no device is asked.
    m_controller.answer = 0;  // an absent device changes nothing for the shadow
    uint32_t value = 0;
    EXPECT_EQ(head->ReadRegister(0x8005, &value), 1);
    EXPECT_EQ(value, 350u);
    // Front end A's register 5 was written by the same gain call, so it is in the shadow too.
    EXPECT_EQ(head->ReadRegister(0x0005, &value), 1);
    EXPECT_EQ(head->ReadRegister(0x8006, &value), 0) << "never written";
    EXPECT_EQ(head->ReadRegister(0x0FFF, &value), 0);
    EXPECT_TRUE(m_controller.log.empty()) << "no USB traffic";
    // The bank is bit 15 and the register bits 0 to 11: the address bits between are ignored.
    m_controller.answer = 1;
    ASSERT_EQ(head->WriteRegister(0x8123, 77), 1);
    // 0xF123 differs from 0x8123 only in bits 12 to 14, so it reads the same entry; 0x0123 is in
    // bank A and was never written.
    EXPECT_EQ(head->ReadRegister(0xF123, &value), 1);
    EXPECT_EQ(value, 77u);
    EXPECT_EQ(head->ReadRegister(0x0123, &value), 0);
}

TEST_F(CcdHeadTest, TapsOneToFourHaveTheirRegisterPairs) {
    auto head = MakeHead(0x3090, &m_controller);
    // Taps are numbered 1 to 4, so 0, 5 and -1 are refused for gains, offsets and reads alike.
    for (int tap : {0, 5, -1}) {
        EXPECT_EQ(head->SetChannelGain(tap, 100), 0) << tap;
        EXPECT_EQ(head->SetChannelOffset(tap, 100), 0) << tap;
        int value = 0;
        EXPECT_EQ(head->GetChannelGain(tap, &value), 0) << tap;
    }
    EXPECT_TRUE(m_controller.log.empty()) << "a refused tap writes nothing";
    EXPECT_EQ(head->SetChannelGain(2, 0x1234), 1);
    EXPECT_EQ(head->SetChannelOffset(4, 0xABCD), 1);
    // Tap 2's gain lands in F122/F123 and tap 4's offset in F118/F119, each low byte first: 0x1234
    // gives 52 then 18, and 0xABCD gives 205 then 171.
    EXPECT_EQ(m_controller.log, (std::vector<std::string>{"F122=52", "F123=18", "F118=205", "F119=171"}));
    int value = 0;
    EXPECT_EQ(head->GetChannelGain(2, &value), 1);
    EXPECT_EQ(value, 0x1234);
    EXPECT_EQ(head->GetChannelOffset(4, &value), 1);
    EXPECT_EQ(value, 0xABCD);
    m_controller.answer = 0;
    // Channel values are read back from the FPGA, not from a shadow, so a failing controller makes
    // the read fail.
    EXPECT_EQ(head->GetChannelGain(2, &value), 0) << "a failed read";
    int min = -1, max = -1, def = -1;
    head->GetChannelGainMin(&min);
    head->GetChannelGainMax(&max);
    head->GetChannelGainDefault(&def);
    EXPECT_EQ(std::vector<int>({min, max, def}), std::vector<int>({0, 0xFFFF, 4096}));
    head->GetChannelOffsetDefault(&def);
    EXPECT_EQ(def, 0);
}

// The 0x3090 head sets a mirror bit for on; the two others clear it.
TEST_F(CcdHeadTest, MirrorBitsHaveTheHeadsSense) {
    struct Case {
        int productId, on;
        uint8_t before, afterH, afterV;
    };
    // Bit 0 of FPGA register 0x3F is the horizontal mirror and bit 1 the vertical one. Each case
    // starts from the before value, so the other bit is left alone.
    for (const Case& c : {Case{0x3090, 1, 0x00, 0x01, 0x03}, Case{0x3090, 0, 0x03, 0x02, 0x00},
                          Case{0x30B0, 1, 0x03, 0x02, 0x00}, Case{0x30C0, 1, 0x03, 0x02, 0x00},
                          Case{0x30C0, 0, 0x00, 0x01, 0x03}}) {
        SCOPED_TRACE(std::to_string(c.productId) + " on " + std::to_string(c.on));
        RegisterFakeController controller;
        controller.fpga[0x3F] = c.before;
        auto head = MakeHead(c.productId, &controller);
        ASSERT_EQ(head->SetMirrorH(c.on), 1);
        EXPECT_EQ(controller.fpga[0x3F], c.afterH);
        ASSERT_EQ(head->SetMirrorV(c.on), 1);
        EXPECT_EQ(controller.fpga[0x3F], c.afterV);
        EXPECT_EQ(head->m_Params.nMirrorH, c.on);
        EXPECT_EQ(head->m_Params.nMirrorV, c.on);
    }
    auto head = MakeHead(0x3090, &m_controller);
    m_controller.answer = 0;
    EXPECT_EQ(head->SetMirrorH(1), 0);
    // Writing 0 to answer makes the read of 0x3F fail, and nMirrorH stays 0.
    EXPECT_EQ(head->m_Params.nMirrorH, 0) << "a failed read keeps the state";
}

// The start-up: 514 front-end writes in the order of the head's blocks, the FPGA enables, then
// the head's own operations.
TEST_F(CcdHeadTest, InitWritesTheFrontEndsInOrder) {
    for (int productId : {0x3090, 0x30B0, 0x30C0}) {
        SCOPED_TRACE(std::to_string(productId));
        // A fresh controller per head keeps each log separate, while the shared manual clock keeps
        // running, which is why start is taken inside the loop.
        RegisterFakeController controller;
        auto head = MakeHead(productId, &controller);
        const DWORD start = m_clock.TimeGetTime();
        ASSERT_EQ(head->Init(), 1);
        const std::vector<std::string> frontEnd = controller.With("D0 ");
        // Only 0x3090 and 0x30B0 end with the two front-end gain writes, because 0x30C0 puts its
        // gain in the FPGA.
        const int own = productId == 0x30C0 ? 0 : 2;  // the gain's two writes at the end
        ASSERT_EQ(static_cast<int>(frontEnd.size()), 514 + own);
        // The reset block is written twice, first at indices 0 to 8 and again at 9 to 17.
        const std::vector<std::string> reset = {D0(B | 0x25, 0x1C018A0), D0(B | 0x26, 0x1C018A0), D0(B | 0x1C, 0),
                                                D0(B | 0xD1, 0x100000),  D0(0xD1, 0x100000),      D0(B, 4),
                                                D0(0, 4),                D0(B | 0x15, 0),         D0(0x15, 0)};
        EXPECT_EQ(std::vector<std::string>(frontEnd.begin(), frontEnd.begin() + 9), reset);
        EXPECT_EQ(std::vector<std::string>(frontEnd.begin() + 9, frontEnd.begin() + 18), reset);
        EXPECT_EQ(frontEnd[18], D0(B | 0x17, 0));
        // The sequencer: front end B's 192 registers, then front end A's, each in ascending order.
        for (int i = 0; i < 2 * kCcdSequencerWords; ++i) {
            // The sequencer occupies indices 23 to 406: the first kCcdSequencerWords go to front
            // end B and the rest to A, at addresses 0x400 upward.
            const int address = (i < kCcdSequencerWords ? B : 0) | (0x400 + i % kCcdSequencerWords);
            ASSERT_EQ(frontEnd[23 + i].rfind("D0 " + std::to_string(address) + "=", 0), 0u) << i;
        }
        // From index 407 on, the gain default sits at offset 8 for B and offset 15 for A, with
        // 0x32 on 0x30C0 and 0x120 on the other two.
        const uint32_t g = productId == 0x30C0 ? 0x32 : 0x120;
        EXPECT_EQ(frontEnd[407 + 8], D0(B | 0x05, g));
        EXPECT_EQ(frontEnd[407 + 15], D0(0x05, g));
        EXPECT_EQ(frontEnd[428], D0(B | 0x40, 2)) << "the identification block";
        EXPECT_EQ(frontEnd[431], D0(B | 0x44, 'V' << 8 | 'E')) << "two characters, the first high";
        // The identification block has 16 writes per front end: B starts at 428 and A at 444, so
        // the same offset 12 gives 0x4D in each, with different values.
        EXPECT_EQ(frontEnd[428 + 16 + 12], D0(0x4D, 0x4000));
        EXPECT_EQ(frontEnd[428 + 12], D0(B | 0x4D, 0x4018));
        // Index 470 starts a 12-write block for B and 482 the matching block for A. 0x3090 has its
        // own value at offset 10, and the other two heads share theirs.
        EXPECT_EQ(frontEnd[470 + 10], D0(B | 0x3A, productId == 0x3090 ? 0x29C026u : 0x54C026u));
        EXPECT_EQ(frontEnd[482 + 10], D0(0x3A, productId == 0x3090 ? 0x254002u : 0x504002u));
        EXPECT_EQ(std::vector<std::string>(frontEnd.begin() + 510, frontEnd.begin() + 514),
                  (std::vector<std::string>{D0(B | 0x11, 1), D0(B | 0x13, 0x3038063), D0(0x11, 1), D0(0x13, 0x3038063)}));
        if (own) {
            // The head's own gain write after the 514 uses the record's default, written to front
            // end B first.
            EXPECT_EQ(frontEnd[514], D0(B | 5, static_cast<uint32_t>(head->m_Params.nGainDefault)));
        }
        // The FPGA: the reset enable first, the seven enables after the front ends, then the
        // exposure default (1), the mirrors.
        const std::vector<std::string> fpga = controller.WritesWith("F");
        EXPECT_EQ(fpga.front(), "F33=1");
        const std::vector<std::string> enables = {"F32=1", "F34=1", "F35=1", "F31=1", "F36=1", "F37=1", "F224=1"};
        EXPECT_EQ(std::vector<std::string>(fpga.begin() + 1, fpga.begin() + 8), enables);
        // Only the presence of the exposure default 1 is checked, not its position.
        EXPECT_NE(std::find(fpga.begin(), fpga.end(), "F226=1"), fpga.end());
        uint32_t value = 0;
        EXPECT_EQ(head->ReadRegister(B | 0x25, &value), 1) << "the start-up fills the shadow";
        EXPECT_EQ(value, 0x1C018A0u);
        EXPECT_EQ(head->ReadRegister(0x0400 + 191, &value), 1);
        // The waits total 11 on 0x3090 and 0x30B0 and 111 on 0x30C0.
        EXPECT_EQ(m_clock.TimeGetTime() - start, productId == 0x30C0 ? 111u : 11u) << "the waits";
    }
    CSensorPid3090 alone;
    EXPECT_EQ(alone.Init(), 0) << "no controller";
}

TEST_F(CcdHeadTest, WithoutAControllerOnlyTheDeviceFreeOperationsSucceed) {
    // Without a controller, the calls that need no device still return 1, and every call that
    // writes returns 0.
    CSensorPid30C0 head;
    EXPECT_EQ(head.IsReady(), 1);
    EXPECT_EQ(head.SetWindow(0, 10, 0, 10, 1), 1);
    EXPECT_EQ(head.SetTriggerMode(1), 1);
    EXPECT_EQ(head.UserDataAccess(1, nullptr), 1);
    EXPECT_EQ(head.SetExposureTime(5), 0);
    EXPECT_EQ(head.SetGain(5), 0);
    EXPECT_EQ(head.SetMirrorV(1), 0);
    EXPECT_EQ(head.SetChannelGain(1, 5), 0);
    EXPECT_EQ(head.WriteRegister(5, 5), 0);
    // The window request is accepted but ignored.
    EXPECT_EQ(head.m_Params.nWindowWidth, 6576) << "the picture is always the full frame";
    // SetTriggerMode(1) returned 1, yet the member keeps its initial 15.
    EXPECT_EQ(head.m_nTriggerMode, 15) << "the mode is not stored";
}

}  // namespace
