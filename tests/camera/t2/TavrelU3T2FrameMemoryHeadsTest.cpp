// The T2 adapter with the frame-memory heads (0x3310 to 0x3340) on simulated cameras: each opens
// with its head, programs its window into the FPGA and reads ten frames of the camera's scene
// from frame memory; the sensor words reach the camera's bridge; the FPGA temperature reads; the
// full 0x3310 window is refused where the program cannot address its frame buffers.
#include <algorithm>
#include <string>
#include <vector>

#include "T2HeadTableAdapter.h"
#include "camera/t2/heads/SensorFpgaBridge.h"

namespace {

using FrameMemoryHeadAdapterTest = T2HeadTableFixture;
using dv::sim::SimSensorWord;

// The frame the camera renders for a counter, as FetchFrame gives it for the head's orientation
// (code 4: rows and columns reversed).
std::vector<uint8_t> Expected(const dv::sim::SimFx3Camera& camera, uint32_t counter, int orientation) {
    std::vector<uint8_t> frame;
    camera.RenderFrame(counter, &frame);
    if (orientation == 4 && camera.BitDepth() <= 8) std::reverse(frame.begin(), frame.end());
    return frame;
}

bool WaitStopped(T2HeadTableAdapter& adapter) {
    for (int i = 0; i < 20000 && adapter.m_bRunning.load(); ++i) Sleep(1);
    return !adapter.m_bRunning.load();
}

TEST_F(FrameMemoryHeadAdapterTest, EachHeadReadsTenFramesOfItsWindowFromFrameMemory) {
    struct Case {
        uint16_t productId;
        int width, height, sixteen;
    };
    for (const Case& c : {Case{0x3310, 1024, 512, 0}, Case{0x3320, 1296, 1024, 0}, Case{0x3330, 2160, 1280, 0},
                          Case{0x3340, 1200, 800, 1}, Case{0x3310, 512, 256, 1}}) {
        SCOPED_TRACE(std::to_string(c.productId) + (c.sixteen ? " 16-bit" : " 8-bit"));
        T2HeadTableAdapter adapter;
        auto camera = m_bus.AddCameraWithProductId(c.productId);
        adapter.CreateController(nullptr, nullptr);
        adapter.GetDeviceCount(c.productId);
        adapter.SetProductId(c.productId);
        ASSERT_EQ(adapter.SelectDevice(0), 0) << adapter.GetOpenError();
        ASSERT_NE(dynamic_cast<CSensorFpgaBridge*>(adapter.m_pSensor), nullptr);
        // As the image window starts: the window, then the depth (which makes the buffers).
        ASSERT_EQ(adapter.SetCaptureWindow(0, 0, c.width, c.height, 0), 1);
        ASSERT_EQ(adapter.SetBitMode16(c.sixteen), 1);
        EXPECT_EQ(camera->Width(), c.width);
        EXPECT_EQ(camera->Height(), c.height);
        EXPECT_EQ(camera->BitDepth() > 8, c.sixteen == 1);
        const int orientation = adapter.m_pSensor->m_Params.nOrientation;
        std::vector<uint8_t> picture(static_cast<size_t>(c.width) * c.height * (c.sixteen ? 2 : 1));
        adapter.SetCaptureMode(1);
        for (uint32_t n = 1; n <= 10; ++n) {
            SCOPED_TRACE(n);
            ASSERT_EQ(adapter.StartCapture(1), 1);
            ASSERT_TRUE(WaitStopped(adapter));
            ASSERT_EQ(adapter.WaitFrame(0), 3);
            adapter.FetchFrame(picture.data(), 0, 0, 0, 1);
            EXPECT_TRUE(picture == Expected(*camera, n, orientation)) << "the camera's frame " << n;
        }
        EXPECT_EQ(camera->FramesSent(), 10u);
        adapter.Release();
        m_bus.RemoveCamera(camera->Path());
    }
}

TEST_F(FrameMemoryHeadAdapterTest, SensorWordsReachTheCamerasBridge) {
    auto camera = Open(0x3340);
    ASSERT_EQ(m_t2.SetGain(2), 1);
    const std::vector<SimSensorWord> words = camera->SensorWords();
    ASSERT_GE(words.size(), 5u);
    const std::vector<SimSensorWord> gain(words.end() - 5, words.end());
    EXPECT_EQ(gain, (std::vector<SimSensorWord>{{4, (0x100000ull << 32) + 0x1000101},
                                                {5, (0x800ull << 32) + 0x8001001},
                                                {16, 0x2030E2},
                                                {31, 0x230000},
                                                {78, (0xFFull << 32) + 0xFFF61D3B}}));
    EXPECT_EQ(words.front(), (SimSensorWord{242, 0})) << "the start-up's first word";
}

TEST_F(FrameMemoryHeadAdapterTest, The3320And3330SpeakTheirOwnBridgeForms) {
    auto c3320 = Open(0x3320);
    ASSERT_EQ(m_t2.m_pSensor->WriteRegister(0x2AB, 0x123456), 1);
    EXPECT_EQ(c3320->SensorWords().back(), (SimSensorWord{0x2AB, 0x123456 & 0x3FFFFF}));
    m_t2.Release();

    auto c3330 = Open(0x3330);
    ASSERT_EQ(m_t2.SetGain(3), 1);
    EXPECT_EQ(c3330->SensorWords().back(), (SimSensorWord{0x21, 0x23}));
    // The last entry loaded: the second table's bytes at 0x10FE and 0x10FF.
    EXPECT_EQ(c3330->FpgaRegister(103), 0x40 + 0x3E);
    EXPECT_EQ(c3330->FpgaRegister(104), 0x40 + 0x3F);
}

TEST_F(FrameMemoryHeadAdapterTest, TheFpgaTemperatureReadsOnEveryFrameMemoryCamera) {
    for (uint16_t productId : {0x3310, 0x3340}) {
        SCOPED_TRACE(productId);
        auto camera = Open(productId);
        ASSERT_EQ(m_t2.HasFpgaTemperature(), 1);
        double celsius = 0;
        ASSERT_EQ(m_t2.GetFpgaTemperature(&celsius), 1);
        EXPECT_NEAR(celsius, 34.45, 0.005);
        m_t2.Release();
        m_bus.RemoveCamera(camera->Path());
    }
}

TEST_F(FrameMemoryHeadAdapterTest, TheFull3310WindowRunsOnlyWhereItsBuffersFit) {
    auto camera = Open(0x3310);
    ASSERT_EQ(m_t2.SetCaptureWindow(0, 0, 19568, 12588, 0), 1);
    if (sizeof(void*) < 8) {
        EXPECT_EQ(m_t2.AllocFrameBuffers(), 0);
        EXPECT_NE(std::wstring(m_t2.GetCaptureError()).find(L"more than this program can address"), std::wstring::npos);
        ASSERT_EQ(m_t2.SetCaptureWindow(0, 0, 4096, 4096, 0), 1);
    }
    ASSERT_EQ(m_t2.AllocFrameBuffers(), 1);
    m_t2.SetCaptureMode(1);
    ASSERT_EQ(m_t2.StartCapture(1), 1);
    ASSERT_TRUE(WaitStopped(m_t2));
    EXPECT_EQ(m_t2.WaitFrame(0), 3);
    EXPECT_EQ(camera->FramesSent(), 1u);
}

}  // namespace
