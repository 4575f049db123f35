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
    static std::wstring DriveName(int drive) {
        return L"\\\\.\\PhysicalDrive" + std::to_wstring(drive);
    }

    dv::ManualClock m_clock;
    dv::ScopedClock m_clockScope;
    dv::sim::SimDiskBus m_bus;
    dv::ScopedDiskDriveIo m_drives;
    dv::ScopedDiskEnumRegistry m_registry;
};
