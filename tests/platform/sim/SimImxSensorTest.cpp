// The simulated IMX sensor: 16-bit addresses with consecutive registers, the fixed chip id and
// the read-back switch.
#include <gtest/gtest.h>

#include "sim/SimImxSensor.h"

namespace {

using dv::sim::SimImxSensor;

TEST(SimImxSensor, WritesGoToConsecutiveRegistersAndReadBack) {
    SimImxSensor sensor(183);
    // The first two bytes are the big-endian register address 0x30FF; the data bytes 1, 2 and 3
    // land in 0x30FF, 0x3100 and 0x3101.
    const uint8_t write[] = {0x30, 0xFF, 1, 2, 3};
    EXPECT_TRUE(sensor.Write(write, 5));
    EXPECT_EQ(sensor.Register(0x30FF), 1u);
    EXPECT_EQ(sensor.Register(0x3101), 3u);
    // A write of the address alone only moves the read pointer, so the next read starts at 0x3100
    // and returns 2, then 3.
    const uint8_t address[] = {0x31, 0x00};
    EXPECT_TRUE(sensor.Write(address, 2));
    uint8_t read[2] = {};
    EXPECT_TRUE(sensor.Read(read, 2));
    EXPECT_EQ(read[0], 2);
    EXPECT_EQ(read[1], 3);
    // One byte cannot carry a 16-bit address, so the write is refused.
    EXPECT_FALSE(sensor.Write(address, 1));
}

TEST(SimImxSensor, TheChipIdStaysAndReadsWithoutReadBack) {
    SimImxSensor sensor(265);
    const uint8_t overwrite[] = {0x03, 0x48, 0x11, 0x22, 0x33};
    sensor.Write(overwrite, 5);
    sensor.SetReadBack(false);
    const uint8_t address[] = {0x03, 0x48};
    sensor.Write(address, 2);
    uint8_t read[3] = {};
    sensor.Read(read, 3);
    // For 265, the low seven bits of read[1] hold 66 and the top two bits of read[0] hold 1: 66 ×
    // 4 + 1 = 265.
    EXPECT_EQ(((read[1] & 0x7F) << 2) + ((read[0] >> 6) & 3), 265) << "the id as the heads decode it";
    EXPECT_EQ(read[0] & 0x3F, 0);
    EXPECT_EQ(read[2], 0) << "0x34A was written but does not read back";
    // The register keeps 0x33 even though the read returned 0.
    EXPECT_EQ(sensor.Register(0x34A), 0x33u);
}

TEST(SimImxSensor, OnlyImxHeadsHaveAChipId) {
    EXPECT_EQ(dv::sim::SimImxChipIdOf(0x3110), 183);
    EXPECT_EQ(dv::sim::SimImxChipIdOf(0x3270), 990);
    // A product id that is no IMX head maps to 0.
    EXPECT_EQ(dv::sim::SimImxChipIdOf(0x3180), 0);
    EXPECT_EQ(dv::sim::SimImxChipIdOf(0x3050), 0);
}

}  // namespace
