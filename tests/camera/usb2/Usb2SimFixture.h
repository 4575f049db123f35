// A simulated USB 2.0 driver with a manual clock, installed for one test, and a small adapter
// whose selection allocates a ring for a small readout of the simulated camera.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "Clock.h"
#include "Usb2DriverIo.h"
#include "camera/usb2/QVMSdkLib.h"
#include "sim/SimUsb2Bus.h"

namespace usb2test {

// A small readout so that streams of hundreds of frames stay quick.
constexpr dv::sim::SimReadout kSmallReadout = {200, 24, 160, 130, 4, 120};
constexpr const char* kBaseName = "vlmu2test";

class TestAdapter : public CQVMSdkLib {
public:
    explicit TestAdapter(int ringCount = 10) : m_ring(ringCount) {
        std::snprintf(m_szDriverBaseName, sizeof(m_szDriverBaseName), "%s", kBaseName);
        ProbeDevices();
    }
    int SelectDevice(int deviceNumber, int = 0) override {
        int result = OpenDevice(deviceNumber);
        if (result != USB2_OK) return result;
        const dv::sim::SimReadout& r = kSmallReadout;
        return AllocFrameBuffers(r.lineLength, r.lineOffset, r.pictureWidth, r.frameLines,
                                 r.firstLine, r.lines, m_ring);
    }
    CaptureThreadBlock& Block() { return m_Capture; }
    void SetSecondPair(int on) { m_bSecondPair = on, m_bSyncSecondPair = on; }
    HANDLE StreamHandle() const { return m_hStream; }
    void SetInterlace(int on) { m_bInterlace = on; }
    int FirstLine() const { return m_nFirstLine; }
    int FrameLines() const { return m_nFrameLines; }

private:
    int m_ring;
};

class Usb2SimTest : public ::testing::Test {
protected:
    Usb2SimTest() : m_clockScope(m_clock), m_ioScope(m_bus) {}

    // A simulated camera of type 67 at device n of the test base name, sending the small readout.
    std::shared_ptr<dv::sim::SimUsb2Camera> AddCamera(int deviceNumber = 0) {
        auto camera = m_bus.AddCamera(67, kBaseName, deviceNumber);
        camera->SetReadout(kSmallReadout);
        return camera;
    }

    dv::ManualClock m_clock;
    dv::sim::SimUsb2Bus m_bus;

private:
    dv::ScopedClock m_clockScope;
    dv::ScopedUsb2DriverIo m_ioScope;
};

// The 64-byte packet of the given leading bytes.
inline dv::sim::SimPacket Packet(std::initializer_list<int> bytes) {
    dv::sim::SimPacket p{};
    int i = 0;
    for (int b : bytes) p[i++] = static_cast<unsigned char>(b);
    return p;
}

}  // namespace usb2test
