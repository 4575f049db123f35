// The IMX174, IMX178, IMX226 and IMX273 cameras through the camera record on simulated cameras:
// the record opens the camera of its type code, and its window, exposure and gain reach the head
// and the simulated sensor; the adapter keeps the window the sensor sends.
#include <atomic>
#include <thread>
#include <vector>

#include "T2AdapterFixture.h"
#include "camera/CameraAdapterFactory.h"
#include "camera/CameraUnit.h"
#include "support/WaitUntil.h"

namespace {

// The adapter the factory makes, with a device table of its own.
class RecordAdapter : public CTavrelUSB3T2SimpleSdk {
public:
    RecordAdapter() : m_mapping(testing_support::UniqueFx3MappingName()) {}
    ~RecordAdapter() override { Release(); }
    using CTavrelU3T2Base::m_bRunning;

protected:
    const wchar_t* DeviceTableName() const override { return m_mapping.c_str(); }

private:
    std::wstring m_mapping;
};

CameraAdapterFactory RecordFactory() {
    CameraAdapterFactory factory = DefaultCameraAdapterFactory();
    factory.newT2Camera = []() -> CTavrelU3T2Base* { return new RecordAdapter; };
    return factory;
}

// One frame of a one-frame capture: the camera sends the programmed size and the adapter hands
// it on with that size.
void ExpectOneFrameOfSize(CCameraUnit& record, const dv::sim::SimFx3Camera& camera, int width, int height) {
    auto& adapter = static_cast<RecordAdapter&>(*record.m_pT2Camera);
    ASSERT_EQ(adapter.StartCapture(1), 1);
    for (int i = 0; i < 10000 && adapter.m_bRunning.load(); ++i) Sleep(1);
    EXPECT_EQ(camera.Width(), width);
    EXPECT_EQ(camera.Height(), height);
    std::vector<uint8_t> picture(static_cast<size_t>(width) * height * 2);
    int counter = 0, word28 = 0, word32 = 0, word40 = 0, word44 = 0;
    EXPECT_EQ(adapter.FetchFrameEx(picture.data(), &counter, &word28, &word32, &word40, &word44, 0, 0, 0, 1), 0);
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(word28, width);
    EXPECT_EQ(word40, height);
    adapter.StopCapture(0);
}

class ImxCameraRecord : public T2AdapterFixture {
protected:
    ImxCameraRecord() : m_factoryScope(m_factory) {}
    CameraAdapterFactory m_factory = RecordFactory();
    ScopedCameraAdapterFactory m_factoryScope;
};

TEST_F(ImxCameraRecord, EachTypeOpensAndTakesWindowExposureAndGain) {
    struct Case {
        int type;
        uint16_t productId;
        int x, y, width, height, binning;  // asked through the record
        int storedWidth, storedHeight;     // the window the sensor sends
        int exposure, gain;
        int gainRegister;  // low byte of the gain on the sensor
    };
    const Case cases[] = {
        {23, 0x3100, 2, 4, 1000, 602, 0, 992, 600, 100, 300, 0x404},
        {22, 0x30F0, 8, 8, 1000, 600, 0, 3072, 2048, 200, 300, 0x21F},  // always the whole sensor
        {29, 0x31F0, 0, 0, 2000, 1000, 0, 2000, 1000, 281, 300, 0x009},
        {36, 0x3300, 0, 0, 1440, 1080, 1, 720, 540, 100, 300, 0x404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto camera = m_bus.AddCameraWithProductId(c.productId);
        CCameraUnit record;
        ASSERT_EQ(record.CreateCamera(c.type), 1);
        ASSERT_EQ(record.SelectDevice(0, 0), 0);
        EXPECT_EQ(camera->ImxChipId(), std::stoi(FindT2Head(c.productId).row->headClass + 10));
        EXPECT_EQ(record.SetOutputSize(c.x, c.y, c.width, c.height, c.binning, 0, GUID{}), 0);
        int x = -1, y = -1, width = 0, height = 0, binning = -1;
        EXPECT_EQ(record.m_pT2Camera->GetCaptureWindow(&x, &y, &width, &height, &binning), 1);
        EXPECT_EQ(width, c.storedWidth);
        EXPECT_EQ(height, c.storedHeight);
        EXPECT_EQ(binning, c.binning);
        EXPECT_EQ(record.SetExposure(c.exposure), 1);
        EXPECT_EQ(record.GetExposure(), c.exposure);
        EXPECT_EQ(record.SetGain(c.gain), 1);
        EXPECT_EQ(record.GetGain(), c.gain);
        EXPECT_EQ(camera->SensorRegister(0x48, c.gainRegister), static_cast<uint32_t>(c.gain & 0xFF));
        ExpectOneFrameOfSize(record, *camera, c.storedWidth, c.storedHeight);
        record.DestroyAdapter();
        m_bus.RemoveCamera(camera->Path());
    }
}

TEST_F(ImxCameraRecord, TheImx273BlackLevelReachesTheSensorAndReadsBack) {
    auto camera = m_bus.AddCameraWithProductId(0x3300);
    CCameraUnit record;
    ASSERT_EQ(record.CreateCamera(36), 1);
    ASSERT_EQ(record.SelectDevice(0, 0), 0);
    EXPECT_EQ(record.m_pT2Camera->SetBlackLevel(300), 1);
    EXPECT_EQ(camera->SensorRegister(0x48, 0x454) | camera->SensorRegister(0x48, 0x455) << 8, 300u);
    EXPECT_EQ(record.m_pT2Camera->GetBlackLevel(), 300);
    EXPECT_EQ(record.m_pT2Camera->SetShutterTime(100), 1);
    EXPECT_EQ(camera->SensorRegister(0x48, 0x210) | camera->SensorRegister(0x48, 0x211) << 8, 2632u);
    EXPECT_EQ(camera->SensorRegister(0x48, 0x28D), 14u);
}

// The record passes the window's frame wait and its release on to the T2 adapter: the capture
// thread's frames wake the waiter, and at a stop only the release ends a wait.
TEST_F(ImxCameraRecord, TheRecordWaitsForItsT2AdaptersFramesAndReleasesTheWait) {
    m_bus.AddCameraWithProductId(0x3300);
    CCameraUnit record;
    ASSERT_EQ(record.CreateCamera(36), 1);
    ASSERT_EQ(record.SelectDevice(0, 0), 0);
    ASSERT_EQ(record.StartCapture(), 1);  // the T2 family answers 1 for a started capture
    int status = 0;
    for (int wakes = 0; status != 3 && wakes < 1000; ++wakes) {
        ASSERT_TRUE(record.WaitFrameSignal(testing_support::kGenerousWaitMs)) << wakes;
        status = record.GetFrameStatus();
    }
    EXPECT_EQ(status, 3);
    record.StopCapture();
    while (record.WaitFrameSignal(0)) {
    }
    std::atomic<bool> woke{false};
    std::thread waiter([&] { woke = record.WaitFrameSignal(600000); });
    record.ReleaseFrameWait();
    const bool ended = testing_support::WaitUntil([&] { return woke.load(); });
    if (!ended) record.m_pT2Camera->StartCapture(1);  // its frame lets the waiter go; the test fails
    waiter.join();
    EXPECT_TRUE(ended);
    record.StopCapture();
}

TEST_F(ImxCameraRecord, TheLaterImxTypesSendFramesOfTheProgrammedWindow) {
    struct Case {
        int type;
        uint16_t productId;
        int x, y, width, height, binning;  // asked through the record
        int storedWidth, storedHeight;     // the window the sensor sends
        int gainRegister;                  // low byte of the gain on the sensor; 0: none to set
    };
    const Case cases[] = {
        {28, 0x31C4, 0, 0, 1024, 768, 0, 1024, 768, 0x404},   {30, 0x31B0, 4, 4, 1000, 800, 0, 992, 800, 0x404},
        {31, 0x31C0, 16, 8, 1024, 768, 0, 1024, 768, 0x404},  {32, 0x31B4, 0, 0, 2448, 2048, 1, 1216, 1024, 0x404},
        {33, 0x32A0, 0, 0, 1280, 960, 0, 1280, 960, 0x404},   {35, 0x32E0, 0, 0, 2848, 2848, 1, 1424, 1424, 0x714},
        {37, 0x3360, 0, 0, 1280, 1024, 0, 1280, 1024, 0},     {43, 0x33E0, 0, 16, 2048, 1024, 0, 2048, 1024, 0x714},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto camera = m_bus.AddCameraWithProductId(c.productId);
        CCameraUnit record;
        ASSERT_EQ(record.CreateCamera(c.type), 1);
        ASSERT_EQ(record.SelectDevice(0, 0), 0);
        EXPECT_EQ(record.SetBitMode16(0), 1);  // the capture start sets the depth first
        EXPECT_EQ(record.SetOutputSize(c.x, c.y, c.width, c.height, c.binning, 0, GUID{}), 0);
        int x = -1, y = -1, width = 0, height = 0, binning = -1;
        EXPECT_EQ(record.m_pT2Camera->GetCaptureWindow(&x, &y, &width, &height, &binning), 1);
        EXPECT_EQ(width, c.storedWidth);
        EXPECT_EQ(height, c.storedHeight);
        const int programmed = c.gainRegister ? 1 : 0;  // the IMX675 head has no exposure or gain register
        EXPECT_EQ(record.SetExposure(100), programmed);
        if (programmed) {
            EXPECT_EQ(record.GetExposure(), 100);
        }
        EXPECT_EQ(record.SetGain(300), programmed);
        if (programmed) {
            EXPECT_EQ(camera->SensorRegister(0x48, c.gainRegister), 300u & 0xFF);
        }
        ExpectOneFrameOfSize(record, *camera, c.storedWidth, c.storedHeight);
        record.DestroyAdapter();
        m_bus.RemoveCamera(camera->Path());
    }
}

// The capture start sets the depth before the exposure: the IMX252 and IMX265 heads take no
// exposure before they know their depth.
TEST_F(ImxCameraRecord, TheExposureFollowsTheDepthOnTheImx252AndImx265) {
    for (const int type : {31, 28}) {
        SCOPED_TRACE(type);
        auto camera = m_bus.AddCameraWithProductId(static_cast<uint16_t>(T2ProductIdOfType(type)));
        CCameraUnit record;
        ASSERT_EQ(record.CreateCamera(type), 1);
        ASSERT_EQ(record.SelectDevice(0, 0), 0);
        EXPECT_EQ(record.SetExposure(50), 0) << "no depth yet";
        EXPECT_EQ(record.SetBitMode16(1), 1);
        EXPECT_EQ(record.SetExposure(50), 1);
        EXPECT_EQ(record.GetExposure(), 50);
        const uint32_t start = camera->SensorRegister(0x48, 0x28D) | camera->SensorRegister(0x48, 0x28E) << 8;
        const uint32_t frame = camera->SensorRegister(0x48, 0x210) | camera->SensorRegister(0x48, 0x211) << 8;
        EXPECT_EQ(frame - start, type == 31 ? 422u : 443u) << "5 ms in lines of the 16-bit line time";
        record.DestroyAdapter();
        m_bus.RemoveCamera(camera->Path());
    }
}

}  // namespace
