// The profile graph's full scale and grid steps, and the CSV text of its samples.
#include <gtest/gtest.h>

#include "view/ProfileGraph.h"

using namespace dv::view;

TEST(ProfileGraph, FullScaleByBitDepth) {
    const int cases[][2] = {{8, 256}, {10, 1024}, {12, 4096}, {14, 16384}, {16, 65536}, {9, 256}, {0, 256}};
    for (const auto& c : cases) EXPECT_EQ(ProfileFullScale(c[0]), c[1]) << c[0];
}

TEST(ProfileGraph, GridSteps) {
    struct Case {
        int width, height, count, full;
        int f, o, g, m;
    } cases[] = {
        // 640 samples over 500 - 50 pixels: 9 divisions of 71, down to 50; 12 across.
        // 256 levels over 300 pixels: no multiple of 1000, 500 or 100 fits; 6 divisions of 42, down to 40.
        {450, 300, 640, 256, 50, 12, 40, 6},
        // Few samples: no multiple of 50 fits; at 80 pixels, 5 divisions of 20.
        {450, 300, 100, 256, 20, 5, 40, 6},
        // Nothing fits at all: 2.
        {450, 300, 3, 256, 2, 1, 40, 6},
        // 16-bit levels over 270 pixels: 5 divisions of 13107, down to 13000.
        {450, 270, 640, 65536, 50, 12, 13000, 5},
        // A plot narrower than one spacing: steps of 2, and more divisions than pixels draw none.
        {40, 40, 640, 4096, 2, 0, 2, 0},
        {40, 40, 640, 65536, 2, 0, 2, 0},
        // Steps of 2 that the pixels still hold: 15 divisions across 40 pixels.
        {40, 40, 30, 256, 2, 15, 2, 0},
    };
    for (const Case& c : cases) {
        const ProfileGrid g = LayoutProfileGrid(c.width, c.height, c.count, c.full);
        EXPECT_EQ(g.f, c.f) << c.width << " " << c.count;
        EXPECT_EQ(g.o, c.o) << c.width << " " << c.count;
        EXPECT_EQ(g.g, c.g) << c.height << " " << c.full;
        EXPECT_EQ(g.m, c.m) << c.height << " " << c.full;
    }
}

TEST(ProfileGraph, CsvHoldsTheShownCurvesInOrder) {
    const std::vector<ProfileSample> samples = {{10, 20, 30, 40}, {static_cast<int16_t>(65535), 1, 2, 3}};
    EXPECT_EQ(ProfileCsv(samples, {false, false, false, false}), "0\r\n1\r\n") << "only the sample numbers";
    EXPECT_EQ(ProfileCsv(samples, {true, true, false, false}), "0,10,20\r\n1,65535,1\r\n");
    EXPECT_EQ(ProfileCsv(samples, {false, true, true, true}), "0,20,30,40\r\n1,1,2,3\r\n");
    EXPECT_EQ(ProfileCsv({}, {}), "");
}
