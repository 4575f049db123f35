// The T2 adapter as the factory makes it, with the heads of the product table and a device table
// of the test's own, and a check of one-frame captures through it on a simulated camera.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "T2AdapterFixture.h"
#include "camera/t2/TavrelU3T2Base.h"
#include "sim/SimFx3Camera.h"
#include "support/Fx3Frames.h"

class T2HeadTableAdapter : public CTavrelUSB3T2SimpleSdk {
public:
    T2HeadTableAdapter() : m_mapping(testing_support::UniqueFx3MappingName()) {}
    ~T2HeadTableAdapter() override { Release(); }
    using CTavrelU3T2Base::m_pSensor;
    using CTavrelU3T2Base::m_bRunning;

protected:
    const wchar_t* DeviceTableName() const override { return m_mapping.c_str(); }

private:
    std::wstring m_mapping;
};

// Ten one-frame captures: each frame arrives and carries the size the adapter programmed into
// the camera and keeps as its capture window.
inline void ExpectTenFramesOfTheProgrammedSize(T2HeadTableAdapter& adapter, const dv::sim::SimFx3Camera& camera) {
    int x = 0, y = 0, width = 0, height = 0, binning = 0;
    ASSERT_EQ(adapter.GetCaptureWindow(&x, &y, &width, &height, &binning), 1);
    std::vector<uint8_t> picture;
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(adapter.StartCapture(1), 1);
        for (int i = 0; i < 10000 && adapter.m_bRunning.load(); ++i) Sleep(1);
        ASSERT_FALSE(adapter.m_bRunning.load());
        EXPECT_EQ(camera.Width(), width);
        picture.resize(static_cast<size_t>(camera.Width()) * camera.Height() * 2);
        int counter = 0, word28 = 0, word32 = 0, word40 = 0, word44 = 0;
        ASSERT_EQ(adapter.FetchFrameEx(picture.data(), &counter, &word28, &word32, &word40, &word44, 0, 0, 0, 1), 0);
        EXPECT_EQ(counter, n);
        EXPECT_EQ(word28, camera.Width());
        EXPECT_EQ(word40, camera.Height());
    }
}

// Simulated cameras opened through the adapter with the table's heads.
class T2HeadTableFixture : public T2AdapterFixture {
protected:
    // A camera of the product id (prepared by `before`), opened as device 0.
    std::shared_ptr<dv::sim::SimFx3Camera> Open(uint16_t productId,
                                                const std::function<void(dv::sim::SimFx3Camera&)>& before = {}) {
        auto camera = m_bus.AddCameraWithProductId(productId);
        if (before) before(*camera);
        m_t2.CreateController(nullptr, nullptr);
        m_t2.GetDeviceCount(productId);
        m_t2.SetProductId(productId);
        EXPECT_EQ(m_t2.SelectDevice(0), 0) << std::hex << productId << " " << m_t2.GetOpenError();
        return camera;
    }

    T2HeadTableAdapter m_t2;
};
