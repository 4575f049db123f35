// The per-model methods the camera record calls by type: which types have which, and the record
// reaching the models' own methods on simulated cameras.
#include <gtest/gtest.h>

#include <memory>

#include "DiskSimFixture.h"
#include "camera/CameraUnit.h"
#include "camera/usb2/Usb3Models.h"
#include "camera/usb2/disk/DiskModelCalls.h"

namespace {

// Returns true as soon as one entry equals `type`; an empty list gives false.
bool In(int type, std::initializer_list<int> types) {
    for (int t : types)
        if (t == type) return true;
    return false;
}

// Only types 2 to 17 have a record, and each of them has gain and exposure in both directions.
// Colour gain belongs to types 3 to 6 alone, register reads to 3, 5 and 6, and register writes to
// 5, 6, 7 and 10 to 17.
TEST(DiskModelCalls, WhichTypesHaveWhichMethods) {
    EXPECT_EQ(FindDiskModelCalls(1), nullptr);
    EXPECT_EQ(FindDiskModelCalls(18), nullptr);
    for (int type = 2; type <= 17; ++type) {
        SCOPED_TRACE(type);
        const DiskModelCalls* calls = FindDiskModelCalls(type);
        ASSERT_NE(calls, nullptr);
        EXPECT_TRUE(calls->setGain && calls->getGain && calls->setExposure && calls->getExposure);
        const bool colour = type >= 3 && type <= 6;
        EXPECT_EQ(calls->setColorGain != nullptr, colour);
        EXPECT_EQ(calls->readColorGain != nullptr, colour);
        EXPECT_EQ(calls->readRegister != nullptr, In(type, {3, 5, 6}));
        EXPECT_EQ(calls->writeRegister != nullptr, In(type, {5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17}));
    }
}

class DiskRecord : public DiskSimFixture {};

// An object of another class answers 0 and sends nothing.
TEST_F(DiskRecord, AMethodOfAnotherClassIsNotCalled) {
    // Commands are cleared after the camera is set up, so anything recorded later came from the
    // two calls with the wrong records.
    auto camera = AddCamera(7, 1);
    CModel07Sdk seven;
    camera->ClearCommands();
    EXPECT_EQ(FindDiskModelCalls(5)->setGain(seven, 10), 0);
    EXPECT_EQ(FindDiskModelCalls(2)->setExposure(seven, 10), 0);
    EXPECT_TRUE(camera->Commands().empty());
}

TEST_F(DiskRecord, TheRecordReachesEachModelsOwnMethods) {
    {
        // A type 5 camera on drive 1. The drive is removed after the adapter is destroyed, so the
        // type 2 block below finds only its own disks.
        auto camera = AddCamera(5, 1);
        CCameraUnit unit;
        ASSERT_EQ(unit.CreateCamera(5), 1);
        camera->ClearCommands();
        EXPECT_EQ(unit.SetGain(5), 1);
        // The gain of 5 is checked in the register word the camera holds, and not only through
        // GetGain.
        EXPECT_EQ(camera->RegisterWord(0x305E), 0x1105);
        EXPECT_EQ(unit.GetGain(), 5);
        EXPECT_EQ(unit.WriteRegister(0x3070, 0x0102), 1);
        int ok = 0;
        EXPECT_EQ(unit.ReadRegister(0x3070, &ok), 0x0102);
        EXPECT_EQ(ok, 1);
        EXPECT_EQ(unit.SetExposure(1234), 1);
        EXPECT_EQ(unit.GetExposure(), 1234);
        unit.DestroyAdapter();
        m_bus.RemoveDrive(1);
    }
    {
        // Type 2 is added with two disks. The exposure of 74565 must reach register word 44 on
        // both of them before GetExposure returns the same value.
        auto disks = m_bus.AddCamera(2, 1);
        CCameraUnit unit;
        ASSERT_EQ(unit.CreateCamera(2), 1);
        EXPECT_EQ(unit.SetExposure(74565), 1);
        for (auto& disk : disks) EXPECT_EQ(disk->RegisterWord(44), 1);
        EXPECT_EQ(unit.GetExposure(), 74565);
        unit.DestroyAdapter();
    }
}

}  // namespace
