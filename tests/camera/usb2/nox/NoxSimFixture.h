// A simulated USB 2.0 driver with a manual clock and helpers that decode what a Nox camera was
// sent: sensor register writes (8-bit address, 16-bit value) and FPGA writes.
#pragma once
#include <memory>
#include <utility>
#include <vector>

#include "camera/CameraUnit.h"
#include "camera/usb2/Usb2SimFixture.h"

namespace noxtest {

using Writes = std::vector<std::pair<int, int>>;

// Streams through the record until `wanted` frames were copied into `buffer` (raw pictures);
// the frames copied, or -1 when the record reported an error.
inline int StreamFrames(CCameraUnit& unit, void* buffer, int wanted) {
    if (unit.StartCapture() != 0) return -1;
    int frames = 0;
    for (int i = 0; i < 20000 && frames < wanted; ++i) {
        const int status = unit.GetFrameStatus();
        if (status == 1) break;
        if (status != 3) {
            Sleep(1);
            continue;
        }
        if (unit.GetImage(buffer, 0, 0, 1) != 0) break;
        ++frames;
    }
    return unit.StopCapture() == 0 ? frames : -1;
}

class NoxTest : public usb2test::Usb2SimTest {
protected:
    // A simulated camera of the type as device 0 of its driver base name, and the model on it.
    template <typename Model>
    std::unique_ptr<Model> Make(int type) {
        m_camera = m_bus.AddCamera(type, 0);
        return std::make_unique<Model>();
    }
    Writes SensorWrites() const { return Decoded(4); }
    Writes FpgaWrites() const { return Decoded(37); }
    std::vector<int> Commands() const {
        std::vector<int> commands;
        for (const dv::sim::SimPacket& p : m_camera->SentPackets()) commands.push_back(p[0]);
        return commands;
    }
    // The value of the last write to a sensor register since the last clear; -1 when none.
    int LastWrite(int address) const {
        int value = -1;
        for (const auto& w : SensorWrites())
            if (w.first == address) value = w.second;
        return value;
    }

    std::shared_ptr<dv::sim::SimUsb2Camera> m_camera;

private:
    Writes Decoded(int command) const {
        Writes writes;
        for (const dv::sim::SimPacket& p : m_camera->SentPackets()) {
            if (p[0] != command) continue;
            writes.push_back(command == 4 ? std::pair<int, int>{p[1], p[2] << 8 | p[3]}
                                          : std::pair<int, int>{p[1], p[2]});
        }
        return writes;
    }
};

}  // namespace noxtest
