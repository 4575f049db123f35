// A simulated disk world for the disk-class camera tests: a bus of simulated drives installed in
// both disk seams, and a manual clock so that polls and pauses take no real time.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Clock.h"
#include "DiskDriveIo.h"
#include "DiskEnumRegistry.h"
#include "sim/SimDiskBus.h"

// Polls a condition for up to about ten seconds of real time (capture threads run for real).
inline bool WaitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 10000; ++i) {
        if (condition()) return true;
        Sleep(1);
    }
    return condition();
}

// A model with a small picture, so that frames move quickly.
constexpr int kSmallWidth = 64, kSmallHeight = 48;
template <class Model>
class Small : public Model {
public:
    Small() {
        this->m_nWidth = kSmallWidth;
        this->m_nHeight = kSmallHeight;
    }
};

using Writes = std::vector<std::pair<int, int>>;

// Register writes among the command sectors: 8-bit ones (32, address, value) as (address,
// value) and 16-bit ones ((32, 0, address), (32, 1, value)) as (address, value | 0x10000).
inline Writes RegisterWrites(const std::vector<dv::sim::SimDiskSector>& commands) {
    Writes writes;
    for (size_t i = 0; i < commands.size(); ++i) {
        const dv::sim::SimDiskSector& c = commands[i];
        if (c[0] != 32) continue;
        if (c[1] == 0 && i + 1 < commands.size() && commands[i + 1][0] == 32 && commands[i + 1][1] == 1) {
            writes.emplace_back(c[2] << 8 | c[3], (commands[i + 1][2] << 8 | commands[i + 1][3]) | 0x10000);
            ++i;
            continue;
        }
        writes.emplace_back(c[1] << 8 | c[2], c[3]);
    }
    return writes;
}

// Only the 16-bit register writes, as (address, value).
inline Writes WordWrites(const std::vector<dv::sim::SimDiskSector>& commands) {
    Writes writes;
    int address = -1;
    for (const dv::sim::SimDiskSector& c : commands) {
        if (c[0] != 32) continue;
        if (c[1] == 0) address = c[2] << 8 | c[3];
        else if (c[1] == 1 && address >= 0) writes.emplace_back(address, c[2] << 8 | c[3]), address = -1;
    }
    return writes;
}

// A model's exposure as its GetExposure(out) answers it, 0 when there is none.
template <class Model>
int ExposureOf(Model& model) {
    int value = 0;
    return model.GetExposure(&value) ? value : 0;
}

class DiskSimFixture : public ::testing::Test {
protected:
    DiskSimFixture() : m_clockScope(m_clock), m_drives(&m_bus), m_registry(&m_bus) {}

    // A camera of a type at a drive number, its entry in the disk list.
    std::shared_ptr<dv::sim::SimDiskCamera> AddCamera(int type, int drive) {
        return m_bus.AddCamera(type, drive).front();
    }
    // The camera drive whose register 0x7777 holds the marker 0x5A (cleared again), or -1: a
    // test writes the marker through a handle to learn which drive the handle opened.
    int MarkedDrive() {
        for (const auto& disk : m_bus.Drives())
            if (disk->IsCamera() && disk->RegisterByte(kMarkerRegister) == kMarker) {
                disk->SetRegisterByte(kMarkerRegister, 0);
                return disk->Drive();
            }
        return -1;
    }
    static constexpr int kMarkerRegister = 0x7777;
    static constexpr int kMarker = 0x5A;

    dv::ManualClock m_clock;
    dv::ScopedClock m_clockScope;
    dv::sim::SimDiskBus m_bus;
    dv::ScopedDiskDriveIo m_drives;
    dv::ScopedDiskEnumRegistry m_registry;
};
