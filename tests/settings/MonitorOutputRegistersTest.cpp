/*
 * Checks the pure helpers behind the monitor output dialogs. These cover merging numbers into FPGA
 * register words while keeping the other bits, the picture and auto-exposure state words, per-type
 * startup values, centre ranges from the format register, palette cell hit-testing and per-type
 * field limits. Each call takes plain numbers, so the tests share no state.
 */
#include <gtest/gtest.h>

#include "settings/MonitorOutputRegisters.h"

using namespace monitor;

TEST(MonitorOutputRegisters, MarkFieldKeepsTheHighBitsAndCutsTo11Bits) {
    // 3000 & 0x7FF gives 952, and bit 15 of the old word stays set.
    EXPECT_EQ(MergeMarkField(0x8000 | 100, 3000), 0x8000 | 952);
    EXPECT_EQ(MergeMarkField(0xF800, 2047), 0xFFFF);
    EXPECT_EQ(MergeMarkField(0x07FF, 0), 0);
    EXPECT_EQ(WithBit(0x8000 | 952, kShownBit, false), 952);  // unchecking the mark keeps the field
    EXPECT_EQ(WithBit(952, kShownBit, true), 0x8000 | 952);
}

TEST(MonitorOutputRegisters, PictureStateWords) {
    // The low byte becomes 0x12 and the high byte is kept, as 0xFF13 becomes 0xFF12.
    EXPECT_EQ(LivePictureWord(0x0001), 0x0012);
    EXPECT_EQ(LivePictureWord(0xFF13), 0xFF12);
    EXPECT_TRUE(StillShown(0x0002));
    EXPECT_FALSE(StillShown(0x0012));
    // The state is the top two bits: 0xC000 gives 3 and 0x4001 gives 1.
    EXPECT_EQ(AutoExposureState(0xC000), 3);
    EXPECT_EQ(AutoExposureState(0x4001), 1);
}

TEST(MonitorOutputRegisters, StartupValuesByType) {
    struct Row {
        int type, mode, clock;
        bool sensor;
    };
    // Types 91, 94 and 95 start with mode 9 and clock 53 and store a sensor register; 96 and 97
    // use 1 and 2; 98 uses 0 and 0; 99 and 44 have no startup values (-1).
    const Row rows[] = {{91, 9, 53, true},  {94, 9, 53, true},  {95, 9, 53, true},  {96, 1, 2, false},
                        {97, 1, 2, false},  {98, 0, 0, false},  {99, -1, -1, false}, {44, -1, -1, false}};
    for (const Row& r : rows) {
        EXPECT_EQ(StartupMode(r.type), r.mode) << r.type;
        EXPECT_EQ(StartupClock(r.type), r.clock) << r.type;
        EXPECT_EQ(StoresSensorRegister(r.type), r.sensor) << r.type;
    }
}

TEST(MonitorOutputRegisters, CentreRangesFollowTheFormatRegister) {
    struct Row {
        int type, format, x, y;
    };
    const Row rows[] = {{95, 0, 1920, 1080}, {95, 0x101, 1920, 1080}, {95, 2, 1280, 720},
                        {97, 1, 1280, 1024}, {97, 0, 1280, 720},      {92, 0x101, 1280, 720}};
    for (const Row& r : rows) {
        const CentreRanges c = CentreRangesOf(r.type, r.format);
        EXPECT_EQ(c.x, r.x) << r.type << " " << r.format;
        EXPECT_EQ(c.y, r.y) << r.type << " " << r.format;
    }
}

TEST(MonitorOutputRegisters, SmallValuesAndPaletteIndex) {
    EXPECT_EQ(MergeSmallValue(0xABC8, 13), 0xABCD);  // 13 & 7 = 5, bits 3..15 kept
    EXPECT_EQ(MergeSmallValue(0, 180), 4);
    // Only the low nibble is replaced: 0x1230 with 15 gives 0x123F.
    EXPECT_EQ(MergePaletteIndex(0x1230, 15), 0x123F);
}

TEST(MonitorOutputRegisters, PaletteHitTest) {
    // A strip of 170 pixels: cells of 10, the last one reaching the right edge.
    EXPECT_EQ(PaletteCellAt(1, 171, 1), 0);
    EXPECT_EQ(PaletteCellAt(1, 171, 10), 0);
    EXPECT_EQ(PaletteCellAt(1, 171, 11), 1);
    // Cells start at x 1 and are 10 wide: (155 - 1) / 10 = 15. At 170 the division would give 16,
    // but the cell is held at 15.
    EXPECT_EQ(PaletteCellAt(1, 171, 155), 15);  // 16th cell
    EXPECT_EQ(PaletteCellAt(1, 171, 170), 15);  // the remainder belongs to the last cell
    EXPECT_EQ(PaletteCellAt(1, 171, 0), -1);
    EXPECT_EQ(PaletteCellAt(1, 171, 171), -1);
    EXPECT_EQ(PaletteCellAt(1, 10, 5), -1);  // too narrow for 16 cells
}

TEST(MonitorOutputRegisters, ByteWideCamerasStopFieldsAt255) {
    // Types 44 and 20 are held to 255; a maximum already under 255 stays, and types 91 and 67 keep
    // 2047.
    EXPECT_EQ(RegisterFieldMax(44, 2047), 255);
    EXPECT_EQ(RegisterFieldMax(20, 1023), 255);
    EXPECT_EQ(RegisterFieldMax(54, 100), 100);
    EXPECT_EQ(RegisterFieldMax(91, 2047), 2047);
    EXPECT_EQ(RegisterFieldMax(67, 2047), 2047);
}
