// The T2 adapter with the 0x32C0/0x33B0 and 0x32B0 CMOS heads on simulated cameras: each opens
// with its head, reads its timing from the simulated sensor and captures ten frames; trigger
// mode reaches the head and frames still arrive.
#include <string>
#include <vector>

#include "T2HeadTableAdapter.h"
#include "camera/t2/heads/SensorPid32B0.h"
#include "camera/t2/heads/SensorPid32C0.h"

namespace {

using LineFrameHeadsTest = T2HeadTableFixture;

// Ten one-frame captures in trigger mode: each waits for the FPGA's frame counter and brings a
// frame of the programmed width, counted on from the frames before.
void ExpectTenTriggeredFrames(T2HeadTableAdapter& adapter, const dv::sim::SimFx3Camera& camera) {
    // Two bytes per pixel, sized from the simulated camera's current width and height.
    std::vector<uint8_t> picture(static_cast<size_t>(camera.Width()) * camera.Height() * 2);
    // Starts at -1 so that a first counter of 0 still passes the greater-than check.
    int last = -1;
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(adapter.StartCapture(1), 1);
        // Polls in 1 ms sleeps, up to 10000 of them, for the capture thread to clear m_bRunning.
        // The ASSERT after the loop fails if it never does.
        for (int i = 0; i < 10000 && adapter.m_bRunning.load(); ++i) Sleep(1);
        ASSERT_FALSE(adapter.m_bRunning.load());
        int counter = 0, word28 = 0, word32 = 0, word40 = 0, word44 = 0;
        // FetchFrameEx returns 0 here on success; the second out-word is checked against the
        // width.
        ASSERT_EQ(adapter.FetchFrameEx(picture.data(), &counter, &word28, &word32, &word40, &word44, 0, 0, 0, 1), 0);
        EXPECT_GT(counter, last);
        EXPECT_EQ(word28, camera.Width());
        last = counter;
    }
}

TEST_F(LineFrameHeadsTest, The32C0HeadsCaptureTenFrames) {
    for (uint16_t productId : {0x32C0, 0x33B0}) {
        SCOPED_TRACE(std::to_string(productId));
        T2HeadTableAdapter adapter;
        auto camera = m_bus.AddCameraWithProductId(productId);
        adapter.CreateController(nullptr, nullptr);
        adapter.GetDeviceCount(productId);
        adapter.SetProductId(productId);
        ASSERT_EQ(adapter.SelectDevice(0), 0) << adapter.GetOpenError();
        auto* head = dynamic_cast<CSensorPid32C0*>(adapter.m_pSensor);
        ASSERT_NE(head, nullptr);
        // Both product ids open the same head class with variant 114. Its 1344-clock line length
        // is read from the sensor and appears in FPGA registers 84/85, next to 1082 in 80/81.
        EXPECT_EQ(head->m_nModelVariant, 114);
        EXPECT_EQ(head->m_Params.nLineLength, 1344) << "read from the sensor";
        EXPECT_EQ(camera->FpgaRegister(84) | camera->FpgaRegister(85) << 8, 1344);
        EXPECT_EQ(camera->FpgaRegister(80) | camera->FpgaRegister(81) << 8, 1082);
        double celsius = 0;
        EXPECT_EQ(adapter.GetTemperature(&celsius), 1);
        EXPECT_NEAR(celsius, 25.0, 0.5);
        ExpectTenFramesOfTheProgrammedSize(adapter, *camera);
        adapter.Release();
        m_bus.RemoveCamera(camera->Path());
    }
}

TEST_F(LineFrameHeadsTest, A32C0HeadThatIsDownIsResetUntilItComesUp) {
    // Registers 19 and 33 read 0 before the open, so the head starts down. The open keeps
    // resetting it until register 33 reads 3, and bit 1 of register 164 ends clear.
    auto camera = Open(0x32C0, [](dv::sim::SimFx3Camera& c) {
        c.SetFpgaRegister(19, 0);
        c.SetFpgaRegister(33, 0);
    });
    EXPECT_EQ(camera->FpgaRegister(33), 3) << "the reset brought the head up";
    EXPECT_EQ(camera->FpgaRegister(164) & 2, 0);
}

TEST_F(LineFrameHeadsTest, The32C0HeadTakesTheTriggerTimer) {
    auto camera = Open(0x32C0);
    ASSERT_EQ(m_t2.SetTriggerMode(1, nullptr), 1);
    // Trigger mode sets register 88 to 1 and writes 0x5F into register 84, the low byte of the
    // line length, which 1344 (0x540) held as 0x40. Leaving trigger mode clears register 88 and
    // puts the sensor's 1344 back in m_Params.
    EXPECT_EQ(camera->FpgaRegister(88), 1);
    EXPECT_EQ(camera->FpgaRegister(84), 0x5F);
    ASSERT_EQ(m_t2.SetTriggerMode(0, nullptr), 1);
    EXPECT_EQ(camera->FpgaRegister(88), 0);
    EXPECT_EQ(m_t2.m_pSensor->m_Params.nLineLength, 1344) << "the sensor's line length again";
}

TEST_F(LineFrameHeadsTest, The32C0HeadCapturesTriggeredFrames) {
    auto camera = Open(0x32C0);
    ASSERT_EQ(m_t2.SetTriggerMode(1, nullptr), 1);
    ExpectTenTriggeredFrames(m_t2, *camera);
}

TEST_F(LineFrameHeadsTest, The32B0HeadCapturesInBothTriggerModes) {
    auto camera = Open(0x32B0);
    auto* head = dynamic_cast<CSensorPid32B0*>(m_t2.m_pSensor);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->m_nModelVariant, 61);
    // These values are read at open. At 0.01 s the exposure value comes out at 575, and the same
    // head then streams both free-running and in trigger mode 1.
    EXPECT_EQ(head->m_nLineClocksM1, 562);
    EXPECT_EQ(head->m_nFrameLines, 1420);
    EXPECT_EQ(m_t2.SetExposureEx(0.01), 1);
    EXPECT_EQ(head->m_nExposureValue, 575);
    ExpectTenFramesOfTheProgrammedSize(m_t2, *camera);
    ASSERT_EQ(m_t2.SetTriggerMode(1, nullptr), 1) << "type 34's trigger mode is not refused";
    EXPECT_EQ(head->m_nTriggerMode, 1);
    ExpectTenTriggeredFrames(m_t2, *camera);
}

}  // namespace
