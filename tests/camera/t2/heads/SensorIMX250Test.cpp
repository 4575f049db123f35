// The IMX250 and IMX264 heads: the model variant from the chip id, window registers from the
// request, the long exposure that sets the frame length itself, the exposure in 0.1 ms and the
// IMX264's frame rate.
#include "camera/t2/heads/ImxHeadFixture.h"
#include "camera/t2/heads/SensorIMX250.h"

namespace {

using SensorIMX250 = ImxHeadFixture;

// Known ids map the same on both heads (264 to 57, 265 to 58, 250 to 59), and 252 gives 59 on the
// IMX264. An unknown id keeps the variant on the IMX250 (3 leaves 113) but gives 58 on the IMX264
// (100).
TEST_F(SensorIMX250, TheChipIdCorrectsTheModelVariant) {
    struct Case {
        bool imx264;
        int chipId, variantBefore, variant;
    };
    for (const Case c : {Case{false, 264, 59, 57}, Case{false, 265, 59, 58}, Case{false, 250, 59, 59},
                         Case{false, 3, 113, 113}, Case{true, 265, 57, 58}, Case{true, 250, 57, 59},
                         Case{true, 252, 57, 59}, Case{true, 264, 57, 57}, Case{true, 100, 57, 58}}) {
        SetChipId(c.chipId);
        // Both kinds are held through a CSensorIMX250 pointer, so CSensorIMX264 derives from it.
        std::unique_ptr<CSensorIMX250> head =
            c.imx264 ? std::make_unique<CSensorIMX264>(&m_c, 0x48) : std::make_unique<CSensorIMX250>(&m_c, 0x48);
        head->SetModelVariant(c.variantBefore);
        EXPECT_EQ(head->Init(), 1);
        EXPECT_EQ(head->m_nModelVariant, c.variant) << c.imx264 << " " << c.chipId;
    }
    // All nine heads share the fake, so these checks cover the nine Inits together, with register
    // 0x455 written 0 nine times.
    EXPECT_EQ(m_c.sensor[0x454], 240);
    EXPECT_EQ(m_c.Count("S0x455=0"), 9);
}

TEST_F(SensorIMX250, TheWindowRegistersComeFromTheRoundedRequest) {
    auto head = Running<CSensorIMX250>();
    // x 2, width 1000, height 802 come out 4, 992 and 800, and the offsets are 2448 - 992 - 4 =
    // 1452 and 2048 - 800 - 4 = 1244. The frame length is 802 + 46 = 848, taken from the requested
    // height.
    EXPECT_EQ(head->SetWindow(2, 1000, 2, 802, 0), 1);
    EXPECT_EQ(m_c.sensor[0x500], 3);
    EXPECT_EQ(Pair(0x510, 0x1F), 2448 - 992 - 4);
    EXPECT_EQ(Pair(0x512, 0x0F), 2048 - 800 - 4);
    EXPECT_EQ(Pair(0x514, 0x1F), 992);
    EXPECT_EQ(Pair(0x516, 0x0F), 800);
    EXPECT_EQ(Pair(0x214), 582);
    const SensorParams& p = head->m_Params;
    EXPECT_EQ(p.nWindowX, 4);
    EXPECT_EQ(p.nWindowWidth, 992);
    EXPECT_EQ(p.nFrameLength, 802 + 46);
    EXPECT_EQ(p.nShutterMin, 1);
    // The binned full sensor gives 0x20D 17, 0x500 0, a 1216 by 1024 window and a 1066-line frame,
    // and a depth change keeps 1216.
    EXPECT_EQ(head->SetWindow(0, 2448, 0, 2048, 1), 1);
    EXPECT_EQ(m_c.sensor[0x20D], 17);
    EXPECT_EQ(m_c.sensor[0x500], 0);
    EXPECT_EQ(p.nWindowWidth, 1216);
    EXPECT_EQ(p.nWindowHeight, 1024);
    EXPECT_EQ(p.nFrameLength, 1066);
    EXPECT_EQ(head->SetBitMode16(1), 1);
    EXPECT_EQ(p.nWindowWidth, 1216) << "a depth change keeps the binned window";
    EXPECT_EQ(head->SetWindow(0, 2448, 0, 2048, 0), 1);
    // After the 16-bit switch the unbinned line length is 1164, twice the 582 at 8 bits.
    EXPECT_EQ(Pair(0x214), 1164);
    m_c.log.clear();
    // 2444 + 16 passes the 2448 columns, and width 8 is refused; neither call writes anything.
    EXPECT_EQ(head->SetWindow(2444, 16, 0, 2048, 0), 0) << "leaves the sensor";
    EXPECT_EQ(head->SetWindow(0, 8, 0, 2048, 0), 0);
    EXPECT_TRUE(m_c.log.empty());
}

TEST_F(SensorIMX250, ALongExposureTakesTheFrameLengthItself) {
    auto head = Running<CSensorIMX250>();
    // 1582 lines fit the 2094-line frame with a 512-line start. 3000 becomes the frame length with
    // a start of 10, written high byte first: 3000 = 0x000BB8 gives 0, 11 and 184.
    EXPECT_EQ(head->SetExposureTime(1582), 1);
    EXPECT_EQ(Triple(0x210, 0x0F), 2094);
    EXPECT_EQ(Triple(0x28D, 0x0F), 512);
    m_c.log.clear();
    const DWORD before = m_clock.TimeGetTime();
    EXPECT_EQ(head->SetExposureTime(3000), 1);
    EXPECT_EQ(Triple(0x210, 0x0F), 3000);
    EXPECT_EQ(Triple(0x28D, 0x0F), 10);
    EXPECT_EQ(m_c.With("S0x21"), (std::vector<std::string>{"S0x212=0", "S0x211=11", "S0x210=184"}));
    EXPECT_GE(m_clock.TimeGetTime() - before, 2u) << "pauses of at least 1 ms between timing writes";
    m_c.log.clear();
    // 3005 changes the frame but not the start.
    EXPECT_EQ(head->SetExposureTime(3005), 1);
    EXPECT_EQ(Triple(0x210, 0x0F), 3005);
    EXPECT_EQ(Writes(0x28D), 0) << "within 10 lines of the last: the start stays";
    // 2000000 is lowered to 1048575 (0xFFFFF). With failSensorWrites at -1, 5000 returns 0 and
    // nExposure keeps that value.
    EXPECT_EQ(head->SetExposureTime(2000000), 1);
    EXPECT_EQ(Triple(0x210, 0x0F), 1048575) << "lowered to the longest exposure";
    m_c.failSensorWrites = -1;
    EXPECT_EQ(head->SetExposureTime(5000), 0);
    EXPECT_EQ(head->m_Params.nExposure, 1048575);
}

TEST_F(SensorIMX250, TheShutterTimeFollowsTheLineLength) {
    auto head = Running<CSensorIMX250>();
    // 10 ms gives 1292 lines, and 30000 is lowered to 20000 tenths, 258591 lines. The trigger
    // calls both return 1 but leave mode at -1, and UserDataAccess returns 0 on the IMX250.
    EXPECT_EQ(head->SetShutterTime(100), 1);
    EXPECT_EQ(head->m_Params.nExposure, 1292);  // 582 clocks of 13.29 ns
    EXPECT_EQ(head->SetShutterTime(30000), 1);
    EXPECT_EQ(head->m_Params.nShutter, 20000);
    EXPECT_EQ(head->m_Params.nExposure, 258591);
    int mode = -1;
    EXPECT_EQ(head->SetTriggerMode(1), 1);
    EXPECT_EQ(head->GetTriggerMode(&mode), 1);
    EXPECT_EQ(mode, -1) << "no trigger mode on this head";
    int rate = 100;
    EXPECT_EQ(head->UserDataAccess(0, &rate), 0);
}

TEST_F(SensorIMX250, TheImx264KeepsItsLineLengthAndTakesAFrameRate) {
    auto head = Running<CSensorIMX264>();
    // The IMX264 keeps 0x214 at 996 (228 + 3 x 256) and a 2656 line length, and 0x500 reads 2 for
    // a width of 2040.
    EXPECT_EQ(Pair(0x214), 228 | 3 << 8);
    EXPECT_EQ(head->m_Params.nLineLength, 2656);
    EXPECT_EQ(head->SetWindow(0, 2040, 0, 1000, 0), 1);
    EXPECT_EQ(m_c.sensor[0x500], 2) << "a width from 2033 on counts as whole";
    EXPECT_EQ(head->SetShutterTime(100), 1);
    EXPECT_EQ(head->m_Params.nExposure, 755);
    int rate = 50;
    // Rate 50 sets the frame to 15110 and the start to 15110 - 755, keeping the exposure. Binned,
    // the frame is (2048 + 46) / 2 = 1047, and rate 50 gives 6853 at the binned line time.
    EXPECT_EQ(head->UserDataAccess(0, &rate), 1);
    EXPECT_EQ(head->m_Params.nFrameLength, 15110);
    EXPECT_EQ(Triple(0x210, 0x0F), 15110);
    EXPECT_EQ(Triple(0x28D, 0x0F), 15110 - 755);
    EXPECT_EQ(head->SetWindow(0, 2448, 0, 2048, 1), 1);
    EXPECT_EQ(head->m_Params.nFrameLength, (2048 + 46) / 2);
    EXPECT_EQ(head->SetFrameRate(50), 1);
    EXPECT_EQ(head->m_Params.nFrameLength, 6853) << "the binned line time";
    m_c.log.clear();
    const DWORD before = m_clock.TimeGetTime();
    // At least 6 ms of fake time pass during the long-exposure writes.
    EXPECT_EQ(head->SetExposureTime(8000), 1);
    EXPECT_GE(m_clock.TimeGetTime() - before, 6u) << "a pause after each long-exposure write";
}

}  // namespace
