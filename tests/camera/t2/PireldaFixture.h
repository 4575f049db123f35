// A T2 controller on one simulated camera: the device table enumerated, the device selected and
// booted, the clock manual. Helpers read the camera's log of driver operations.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "Fx3DriverIo.h"
#include "camera/t2/Pirelda.h"
#include "sim/SimFx3Bus.h"
#include "support/Fx3Frames.h"

class PireldaFixture : public ::testing::Test {
protected:
    explicit PireldaFixture(uint16_t productId = 0x3020)
        : m_io(m_bus), m_clockScope(m_clock) {
        m_camera = m_bus.AddCameraWithProductId(productId);
    }
    void SetUp() override {
        ASSERT_EQ(m_pirelda.EnumerateDevices(), 1);
        ASSERT_EQ(m_pirelda.SelectDevice(0), 1);
        ASSERT_EQ(m_pirelda.Boot(), 1);
        m_camera->ClearLogs();
    }

    std::vector<dv::sim::SimFx3Request> Log(DWORD code) const {
        std::vector<dv::sim::SimFx3Request> found;
        for (const auto& r : m_camera->Requests())
            if (r.code == code) found.push_back(r);
        return found;
    }
    std::vector<dv::sim::SimFx3Request> Controls() const {
        return Log(dv::kFx3IoctlControlTransfer);
    }
    std::vector<dv::sim::SimFx3Request> Directs() const {
        return Log(dv::kFx3IoctlDirectTransfer);
    }
    // The endpoint of a logged direct transfer and the size of its buffer.
    static int EndpointOf(const dv::sim::SimFx3Request& r) { return r.header[13]; }

    dv::sim::SimFx3Bus m_bus;
    dv::ScopedFx3DriverIo m_io;
    dv::ManualClock m_clock;
    dv::ScopedClock m_clockScope;
    std::shared_ptr<dv::sim::SimFx3Camera> m_camera;
    CPirelda m_pirelda{nullptr, testing_support::UniqueFx3MappingName().c_str()};
};
