// The T2 adapter with the FPGA-register heads and the cooled 0x3200 head on simulated cameras:
// each opens with its head and captures ten frames of its window; the 0x3200 head's temperature
// monitor runs while the capture runs.
#include <string>
#include <vector>

#include "T2HeadTableAdapter.h"
#include "camera/t2/heads/SensorFpgaRegister.h"
#include "camera/t2/heads/SensorPid3200.h"
#include "camera/t2/heads/SensorPid3220.h"
#include "camera/t2/heads/SensorPid3130.h"
#include "camera/t2/heads/SensorPid3140.h"
#include "camera/t2/heads/SensorPid3180.h"
#include "camera/t2/heads/SensorPid33A0.h"
#include "support/WaitUntil.h"

namespace {

using FpgaHeadAdapterTest = T2HeadTableFixture;

TEST_F(FpgaHeadAdapterTest, EachHeadCapturesTenFramesOfItsWindow) {
    struct Case {
        uint16_t productId;
        int width, height;
    };
    for (const Case& c : {Case{0x3150, 640, 512}, Case{0x3170, 320, 256}, Case{0x3220, 320, 256},
                          Case{0x3190, 512, 64}, Case{0x31A0, 256, 256}, Case{0x31D0, 1024, 64},
                          Case{0x3210, 2048, 64}, Case{0x3200, 640, 512}}) {
        SCOPED_TRACE(std::to_string(c.productId));
        T2HeadTableAdapter adapter;
        auto camera = m_bus.AddCameraWithProductId(c.productId);
        adapter.CreateController(nullptr, nullptr);
        adapter.GetDeviceCount(c.productId);
        adapter.SetProductId(c.productId);
        ASSERT_EQ(adapter.SelectDevice(0), 0) << adapter.GetOpenError();
        int x = 0, y = 0, width = 0, height = 0, binning = 0;
        adapter.GetCaptureWindow(&x, &y, &width, &height, &binning);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        ExpectTenFramesOfTheProgrammedSize(adapter, *camera);
        adapter.Release();
        m_bus.RemoveCamera(camera->Path());
    }
}

TEST_F(FpgaHeadAdapterTest, TheLineHeadProgramsItsLines) {
    auto camera = Open(0x31D0, [](dv::sim::SimFx3Camera& c) { c.SetFpgaRegister(146, 7); });
    ASSERT_NE(dynamic_cast<CSensorPid31D0*>(m_t2.m_pSensor), nullptr);
    EXPECT_EQ(camera->FpgaRegister(146), 64) << "the default gain over the camera's";
    ASSERT_EQ(m_t2.SetCaptureWindow(0, 0, 1024, 100, 0), 1);
    EXPECT_EQ(camera->FpgaRegister(64), 100);
}

TEST_F(FpgaHeadAdapterTest, TheCooledAreaHeadTakesItsTarget) {
    auto c3220 = Open(0x3220);
    auto* head = dynamic_cast<CSensorPid3220*>(m_t2.m_pSensor);
    ASSERT_NE(head, nullptr);
    head->SetCoolerTarget(-10);
    ASSERT_EQ(head->SetCoolerOn(1), 1);
    EXPECT_EQ(c3220->FpgaRegister(80), 146);
    c3220->SetFpgaRegister(4, 505 & 0xFF);
    c3220->SetFpgaRegister(5, 505 >> 8);
    double celsius = 0;
    ASSERT_EQ(head->GetTemperature(&celsius), 1);
    EXPECT_NEAR(celsius, 24.9, 0.05);
}

TEST_F(FpgaHeadAdapterTest, TheCooledHeadSamplesWhileCapturing) {
    auto camera = Open(0x3200, [](dv::sim::SimFx3Camera& c) {
        c.SetFpgaRegister(0x11, 1);  // firmware 0x100: cooling
        c.SetFpgaRegister(151, 1);
        c.SetFpgaRegister(4, 0x00);
        c.SetFpgaRegister(5, 0x08);
    });
    auto* head = dynamic_cast<CSensorPid3200*>(m_t2.m_pSensor);
    ASSERT_NE(head, nullptr);
    ASSERT_EQ(m_t2.StartCapture(0), 1);
    EXPECT_EQ(head->IsTemperatureMonitorRunning(), 1);
    testing_support::WaitUntil([&] { return head->SampleCount() != 0; }, testing_support::kGenerousWaitMs, 1);
    double celsius = 0;
    EXPECT_EQ(head->GetTemperature(&celsius), 1);
    EXPECT_NEAR(celsius, -13.7, 0.05);
    EXPECT_EQ(m_t2.SetShutterTime(37), 1);
    m_t2.StopCapture(0);
    EXPECT_EQ(head->IsTemperatureMonitorRunning(), 0);
    EXPECT_EQ(head->SamplingThreads(), 0);
}

}  // namespace

namespace {

// The 0x33A0 head opens by product id and streams the window the adapter programs.
TEST_F(FpgaHeadAdapterTest, The33A0HeadCapturesTenFrames) {
    auto camera = Open(0x33A0);
    ASSERT_NE(dynamic_cast<CSensorPid33A0*>(m_t2.m_pSensor), nullptr);
    ASSERT_EQ(m_t2.SetShutterTime(150), 1);
    EXPECT_EQ(camera->FpgaRegister(241), 0x98);
    ExpectTenFramesOfTheProgrammedSize(m_t2, *camera);
}

}  // namespace

namespace {

// The converter head on its simulated camera: a text goes out framed and comes back acknowledged,
// and ten frames of three planes arrive.
TEST_F(FpgaHeadAdapterTest, The3130ConverterExchangesTextsAndCapturesTenFrames) {
    auto camera = Open(0x3130);
    ASSERT_NE(dynamic_cast<CSensorPid3130*>(m_t2.m_pSensor), nullptr);
    uint8_t text[9] = {3, 'a', 'b', 'c'};
    ASSERT_EQ(m_t2.m_pSensor->UserDataAccess(0, text), 1);
    uint8_t reply[64] = {};
    ASSERT_EQ(m_t2.m_pSensor->UserDataAccess(1, reply), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(reply), "ABCo");
    EXPECT_EQ(m_t2.m_pSensor->UserDataAccess(1, reply), 0) << "nothing more waiting";

    std::vector<uint8_t> picture(1920u * 1080 * 3);
    m_t2.SetCaptureMode(1);
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(m_t2.StartCapture(1), 1);
        for (int i = 0; i < 10000 && m_t2.m_bRunning.load(); ++i) Sleep(1);
        ASSERT_EQ(m_t2.WaitFrame(0), 3);
        int counter = 0;
        m_t2.FetchFrameEx(picture.data(), &counter, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 1);
        EXPECT_EQ(counter, n);
    }
    EXPECT_EQ(camera->Width(), 1920);
}

}  // namespace

namespace {

// The 0x3140 head loads its tables into the simulated sensor and streams its window.
TEST_F(FpgaHeadAdapterTest, The3140HeadStartsFromItsTablesAndCapturesTenFrames) {
    auto camera = Open(0x3140);
    ASSERT_NE(dynamic_cast<CSensorPid3140*>(m_t2.m_pSensor), nullptr);
    EXPECT_EQ(camera->SensorRegister(0x6C, 0xFF), 1u) << "the configuration block's last row";
    EXPECT_EQ(camera->SensorRegister(0x6C, 0x0F), 1240u);
    ASSERT_EQ(m_t2.SetGain(5), 1);
    EXPECT_EQ(camera->SensorRegister(0x6C, 0x23), 0x1717u);
    ExpectTenFramesOfTheProgrammedSize(m_t2, *camera);
}

}  // namespace

namespace {

// The text-command head on its simulated camera: the open runs the handshake, the head takes
// exposure and trigger texts, and ten frames arrive.
TEST_F(FpgaHeadAdapterTest, The3180HeadShakesHandsTakesTextsAndCapturesTenFrames) {
    auto camera = Open(0x3180);
    ASSERT_NE(dynamic_cast<CSensorPid3180*>(m_t2.m_pSensor), nullptr);
    EXPECT_EQ(camera->TextCommands(), (std::vector<std::string>{"n", "x -c"}));
    EXPECT_EQ(camera->FpgaRegister(255), 4);
    ASSERT_EQ(m_t2.m_pSensor->SetExposureTime(1234), 1);
    ASSERT_EQ(m_t2.m_pSensor->SetTriggerMode(1), 1);
    const auto commands = camera->TextCommands();
    EXPECT_EQ(std::vector<std::string>(commands.begin() + 2, commands.end()),
              (std::vector<std::string>{"i -v 1234", "d -y 5738625", "q -w x30 x01", "q -w x3c x00", "q -w x3c x01"}));
    camera->SetTextAnswer(dv::sim::SimFx3Camera::kTextNg);
    EXPECT_EQ(m_t2.m_pSensor->SetGain(3), 0);
    ExpectTenFramesOfTheProgrammedSize(m_t2, *camera);
}

// A head that stops answering on the bus fails each command at its first failed read: a trigger
// change (three commands, each asking for the debug mode again) takes no longer than three
// commands that the head answers, each a character at a time with 10 ms pauses each way: about
// 100 to 300 ms a command (on the test's clock), never a silent head's 60 s limit.
TEST_F(FpgaHeadAdapterTest, AnUnplugged3180HeadEndsATriggerChangeInSeconds) {
    constexpr DWORD kAnsweredCommandMs = 300;
    constexpr DWORD kTriggerChangeCommands = 3;
    auto camera = Open(0x3180);
    auto* head = dynamic_cast<CSensorPid3180*>(m_t2.m_pSensor);
    ASSERT_NE(head, nullptr);
    camera->Unplug();
    const DWORD start = m_clock.TickCount();
    head->SetTriggerMode(1);
    EXPECT_LE(m_clock.TickCount() - start, kTriggerChangeCommands * kAnsweredCommandMs);
    EXPECT_EQ(head->DebugMode(), 0);
    EXPECT_EQ(head->SendCommand(3, "x -c\r\n", 7, nullptr, 0), 0);
    camera->Plug();
}

}  // namespace
