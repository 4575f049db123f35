// The IMX174, IMX178, IMX226 and IMX273 cameras through the camera record on simulated cameras:
// the record opens the camera of its type code, and its window, exposure and gain reach the head
// and the simulated sensor; the adapter keeps the window the sensor sends.
#include <vector>

#include "T2AdapterFixture.h"
#include "camera/CameraAdapterFactory.h"
#include "camera/CameraUnit.h"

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
        // One frame of a one-frame capture: the camera sends the programmed size.
        auto& adapter = static_cast<RecordAdapter&>(*record.m_pT2Camera);
        ASSERT_EQ(adapter.StartCapture(1), 1);
        for (int i = 0; i < 10000 && adapter.m_bRunning.load(); ++i) Sleep(1);
        EXPECT_EQ(camera->Width(), c.storedWidth);
        EXPECT_EQ(camera->Height(), c.storedHeight);
        std::vector<uint8_t> picture(static_cast<size_t>(c.storedWidth) * c.storedHeight * 2);
        int counter = 0, word28 = 0, word32 = 0, word40 = 0, word44 = 0;
        EXPECT_EQ(adapter.FetchFrameEx(picture.data(), &counter, &word28, &word32, &word40, &word44, 0, 0, 0, 1), 0);
        EXPECT_EQ(counter, 1);
        EXPECT_EQ(word28, c.storedWidth);
        EXPECT_EQ(word40, c.storedHeight);
        adapter.StopCapture(0);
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

}  // namespace
