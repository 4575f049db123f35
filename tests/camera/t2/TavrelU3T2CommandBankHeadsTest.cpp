// The T2 adapter with the command-bank heads on simulated cameras: each opens with its head and
// captures ten frames of its window; two 0x32D0 cameras each take their readout mode.
#include <vector>

#include "T2HeadTableAdapter.h"
#include "camera/t2/heads/SensorPid31E0.h"
#include "camera/t2/heads/SensorPid32D0.h"

namespace {

using CommandBankAdapterTest = T2HeadTableFixture;

TEST_F(CommandBankAdapterTest, The31E0HeadCapturesTenFullFrames) {
    auto camera = Open(0x31E0);
    auto* head = dynamic_cast<CSensorPid31E0*>(m_t2.m_pSensor);
    ASSERT_NE(head, nullptr);
    int x = 0, y = 0, width = 0, height = 0, binning = 0;
    m_t2.GetCaptureWindow(&x, &y, &width, &height, &binning);
    EXPECT_EQ(width, 2048);
    EXPECT_EQ(height, 2048);
    EXPECT_EQ(camera->FpgaRegister(153), 0x56) << "the head's start-up ran";
    ExpectTenFramesOfTheProgrammedSize(m_t2, *camera);
}

}  // namespace

namespace {

// A settled, healthy 0x32D0 head.
void MakeHealthy(dv::sim::SimFx3Camera& camera) {
    camera.SetFpgaRegister(162, 1);
    camera.SetFpgaRegister(33, 3);
    camera.SetFpgaRegister(34, 1);
}

TEST_F(CommandBankAdapterTest, The32D0HeadCapturesTenFrames) {
    auto camera = Open(0x32D0, MakeHealthy);
    auto* head = dynamic_cast<CSensorPid32D0*>(m_t2.m_pSensor);
    ASSERT_NE(head, nullptr);
    // This head's one-frame capture reads straight into slot 0, so the frame counter it reports
    // runs its own count: each capture delivers a full frame with a later counter.
    std::vector<uint8_t> picture(static_cast<size_t>(2048) * 2048 * 2);
    int previous = -1;
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(m_t2.StartCapture(1), 1);
        for (int i = 0; i < 10000 && m_t2.m_bRunning.load(); ++i) Sleep(1);
        ASSERT_FALSE(m_t2.m_bRunning.load());
        int counter = 0, word28 = 0, word32 = 0, word40 = 0, word44 = 0;
        ASSERT_EQ(m_t2.FetchFrameEx(picture.data(), &counter, &word28, &word32, &word40, &word44, 0, 0, 0, 1), 0);
        EXPECT_GT(counter, previous);
        EXPECT_EQ(word28, 2048);
        EXPECT_EQ(word40, 2048);
        previous = counter;
    }
}

TEST_F(CommandBankAdapterTest, Two32D0CamerasKeepTheirModes) {
    T2HeadTableAdapter second;
    auto first = Open(0x32D0, MakeHealthy);
    auto other = m_bus.AddCameraWithProductId(0x32D0);
    MakeHealthy(*other);
    second.CreateController(nullptr, nullptr);
    second.GetDeviceCount(0x32D0);
    second.SetProductId(0x32D0);
    ASSERT_EQ(second.SelectDevice(1), 0) << second.GetOpenError();
    ASSERT_EQ(m_t2.m_pSensor->SetReadoutMode(1), 1);
    ASSERT_EQ(second.m_pSensor->SetReadoutMode(1), 1);
    ASSERT_EQ(m_t2.m_pSensor->SetTriggerMode(0), 1);
    ASSERT_EQ(second.m_pSensor->SetTriggerMode(0), 1);
    EXPECT_EQ(first->FpgaRegister(128), 1);
    EXPECT_EQ(other->FpgaRegister(128), 1) << "the second camera is programmed as well";
    EXPECT_EQ(other->FpgaRegister(96), 0x5F);
    second.Release();
}

}  // namespace
