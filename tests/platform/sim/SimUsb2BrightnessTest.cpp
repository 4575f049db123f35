// The light of the simulated USB 2.0 cameras' pictures from their exposure and gain registers:
// nominal at the values the program starts each camera with, proportional to exposure times gain, clipped, the
// split registers put together and the Nox CCD's long exposures.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "sim/SimScene.h"
#include "sim/SimUsb2Brightness.h"

namespace {

using dv::sim::FindSimBrightnessRow;
using dv::sim::SimBrightness;
using dv::sim::SimBrightnessRow;
using dv::sim::SimUsb2RegisterField;

// Registers holding a value spread over the row's fields.
void Put(std::map<int, int>& registers, const SimUsb2RegisterField (&fields)[2], int value) {
    for (const SimUsb2RegisterField& f : fields)
        if (f.address >= 0) registers[f.address] |= (value >> f.shift) & f.mask;
}

int BrightnessOf(const SimBrightnessRow& row, int exposure, int gain) {
    std::map<int, int> registers;
    Put(registers, row.exposure, exposure);
    Put(registers, row.gain, gain);
    return SimBrightness(row, [&](int address) { return registers[address]; });
}

TEST(SimUsb2Brightness, FollowsExposureTimesGainWithinItsLimits) {
    for (int type : {67, 74, 76, 79, 45, 54, 56, 101}) {
        SCOPED_TRACE(type);
        const SimBrightnessRow* row = FindSimBrightnessRow(type);
        ASSERT_NE(row, nullptr);
        const int e = row->nominalExposure, g = row->nominalGain;
        EXPECT_EQ(BrightnessOf(*row, e, g), dv::sim::kSimNominalBrightness);
        EXPECT_NEAR(BrightnessOf(*row, e / 2, g), 128, 1);
        EXPECT_EQ(BrightnessOf(*row, 0, g), dv::sim::kSimBrightnessMin);
        EXPECT_EQ(dv::sim::SimBrightnessFor(*row, 8 * e, g), dv::sim::kSimBrightnessMax);
        EXPECT_GT(BrightnessOf(*row, e, g + std::max(1, g / 2)), dv::sim::kSimNominalBrightness);
    }
    EXPECT_EQ(FindSimBrightnessRow(70), nullptr);  // keeps the chart as drawn
}

// Type 56 in its long regime (timing register 154 set) exposes register 155 plus 1067 lines.
TEST(SimUsb2Brightness, NoxCcdLongExposureCountsFromTheShortRegimesEnd) {
    const SimBrightnessRow& row = *FindSimBrightnessRow(56);
    std::map<int, int> registers;
    Put(registers, row.gain, 4);
    registers[158] = 7;  // what the switch to the long regime leaves in the short registers
    registers[154] = 1;
    registers[155] = 5;
    const int expected = 256 * (1067 + 5) * 4 / (row.nominalExposure * row.nominalGain);
    EXPECT_EQ(SimBrightness(row, [&](int address) { return registers[address]; }), expected);
}

}  // namespace
