// The pseudo-colour palette and its HLS channel function.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/PseudoColorPalette.h"

TEST(PseudoColorPalette, ListedEntries) {
    uint32_t palette[kPaletteEntries];
    for (auto& e : palette) e = 0xFFFFFFFFu;  // an entry left unwritten keeps this
    ASSERT_EQ(BuildPseudoColorPalette(palette), 1);
    struct Row { int index, r, g, b; };
    const Row rows[] = {
        {0, 5, 0, 6},       {1, 13, 0, 14},     {32, 45, 0, 196},   {64, 0, 131, 254},
        {96, 0, 254, 186},  {128, 4, 254, 0},   {160, 194, 254, 0}, {192, 254, 122, 0},
        {208, 254, 25, 0},  {224, 255, 65, 115}, {240, 255, 163, 222}, {255, 255, 253, 255},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        EXPECT_EQ(palette[r.index], static_cast<uint32_t>(r.r | r.g << 8 | r.b << 16));
    }
    for (int i = 0; i < kPaletteEntries; ++i) EXPECT_EQ(palette[i] >> 24, 0u) << i;
}

TEST(PseudoColorPalette, HueToChannelSegments) {
    struct Row { int m1, m2, h, expected; };
    const Row rows[] = {
        {0, 255, -30, 0},     // a negative remainder gives m1
        {0, 255, 30, 127},    // rising edge, truncated
        {0, 255, 390, 127},   // reduced modulo 360
        {0, 255, 60, 255},    {0, 255, 179, 255},
        {0, 255, 210, 127},   // falling edge
        {0, 255, 240, 0},     {10, 20, 359, 10},
        {255, 0, 30, 128},    // m2 below m1: truncation toward zero
    };
    for (const Row& r : rows) EXPECT_EQ(HueToChannel(r.m1, r.m2, r.h), r.expected) << r.h;
}
