// The T2 adapter with the command-bank heads on simulated cameras: each opens with its head and
// captures ten frames of its window.
#include "T2HeadTableAdapter.h"
#include "camera/t2/heads/SensorPid31E0.h"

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
