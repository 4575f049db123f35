// A simulated disk world for the disk-class camera tests: a bus of simulated drives installed in
// both disk seams, and a manual clock so that polls and pauses take no real time.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Clock.h"
#include "DiskDriveIo.h"
#include "DiskEnumRegistry.h"
#include "sim/SimDiskBus.h"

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
