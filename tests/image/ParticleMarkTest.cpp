#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "image/ParticleMark.h"
#include "tests/image/ImageBufferUtil.h"

namespace {

constexpr uint32_t kUntouched = 0x12345678;

uint32_t Cell(const CDibImage& map, int x, int memoryRow) {
    uint32_t v;
    std::memcpy(&v, MemPixel(map, x, memoryRow), 4);
    return v;
}

CDibImage MarkMap(int w, int h) {
    CDibImage map = FilledBuffer(w, h, 32, 0);
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x) std::memcpy(MemPixel(map, x, r), &kUntouched, 4);
    return map;
}

template <typename Record>
int Mark(CDibImage& map, PixelBlockFn fn, const CDibImage& pic, const Record& record, int x = 0, int y = 0) {
    const Record* p = &record;
    return map.ProcessClipped(fn, &pic, nullptr, x, y, MarkParamsArg(&p));
}

TEST(ParticleMarkTest, ColorDistanceValues) {
    struct Case { int r, g, b, rr, rg, rb; double want, tolerance; } cases[] = {
        {10, 20, 30, 10, 20, 30, 0.0, 1e-12},
        {0, 0, 0, 255, 255, 255, 127.5, 5e-6},
        {255, 255, 255, 0, 0, 0, 127.5, 5e-6},
        {0, 0, 0, 255, 0, 0, 257.85, 5e-3},
        {0, 0, 0, 0, 0, 255, std::sqrt(22.220445 * 22.220445 + 254.012130 * 254.012130 + 75.225 * 75.225), 1e-6},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.want, ColorDistance(c.r, c.g, c.b, c.rr, c.rg, c.rb), c.tolerance) << c.rr << c.rg << c.rb;
}

// The pixel's bytes 2, 1, 0 are its red, green, blue; hit when the distance is below the tolerance.
TEST(ParticleMarkTest, ColorDistanceMarksPixelsNearTheReference) {
    CDibImage pic = FilledBuffer(3, 1, 24, 0), map = MarkMap(3, 1);
    MemPixel(pic, 0, 0)[2] = 255;  // red
    MemPixel(pic, 1, 0)[0] = 255;  // blue
    MemPixel(pic, 2, 0)[2] = 250;  // nearly red: distance about 5.06
    ASSERT_EQ(1, Mark(map, MarkByColorDistance, pic, MarkColorParams{255, 0, 0, 6}));
    EXPECT_EQ(MARK_SET, Cell(map, 0, 0));
    EXPECT_EQ(MARK_CLEAR, Cell(map, 1, 0));
    EXPECT_EQ(MARK_SET, Cell(map, 2, 0));
    ASSERT_EQ(1, Mark(map, MarkByColorDistance, pic, MarkColorParams{255, 0, 0, 5}));
    EXPECT_EQ(MARK_CLEAR, Cell(map, 2, 0));
    ASSERT_EQ(1, Mark(map, MarkByColorDistance, pic, MarkColorParams{255, 0, 0, 0}));
    EXPECT_EQ(MARK_CLEAR, Cell(map, 0, 0));  // a distance of 0 is not below 0
}

TEST(ParticleMarkTest, GrayDistanceTable) {
    struct Case { uint8_t value; uint32_t mark; } cases[] = {
        {100, MARK_SET}, {96, MARK_SET}, {104, MARK_SET}, {95, MARK_CLEAR}, {105, MARK_CLEAR}, {0, MARK_CLEAR},
    };
    const int n = static_cast<int>(std::size(cases));
    CDibImage pic = FilledBuffer(n, 1, 24, 100), map = MarkMap(n, 1);
    for (int i = 0; i < n; ++i) MemPixel(pic, i, 0)[0] = cases[i].value;  // first byte only
    ASSERT_EQ(1, Mark(map, MarkByGrayDistance, pic, MarkGrayParams{100, 5}));
    for (int i = 0; i < n; ++i) EXPECT_EQ(cases[i].mark, Cell(map, i, 0)) << int(cases[i].value);
}

// A dark pixel in a flat field, placed away from the map's origin: every cell of the rectangle
// is written at the map's own pitch and nothing else is touched. Both variants agree on 8- and
// 24-bit pictures (the first byte is the value).
TEST(ParticleMarkTest, NeighbourMeanMarksDarkPixelsAtTheMapPosition) {
    for (int bpp : {8, 24}) {
        for (PixelBlockFn fn : {MarkByNeighbourMean, MarkByNeighbourMeanRect}) {
            CDibImage pic = FilledBuffer(9, 7, bpp, 100), map = MarkMap(20, 12);
            TopPixel(pic, 4, 3)[0] = 40;
            ASSERT_EQ(1, Mark(map, fn, pic, MarkLevelParams{2, 59}, 5, 3));
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 20; ++x) {
                    const uint32_t cell = Cell(map, x, 11 - y);
                    const bool inside = x >= 5 && x < 14 && y >= 3 && y < 10;
                    const uint32_t want = !inside ? kUntouched : (x == 9 && y == 6) ? MARK_SET : MARK_CLEAR;
                    EXPECT_EQ(want, cell) << bpp << " bits at " << x << "," << y;
                }
            ASSERT_EQ(1, Mark(map, fn, pic, MarkLevelParams{2, 60}, 5, 3));
            EXPECT_EQ(MARK_CLEAR, Cell(map, 9, 11 - 6));
        }
    }
}

// At most 2d + 1 rows: the middle row has no diagonal neighbour and stays unmarked, whatever the level.
TEST(ParticleMarkTest, NeighbourMeanLeavesPixelsWithoutNeighboursUnmarked) {
    CDibImage pic = FilledBuffer(3, 3, 8, 100), map = MarkMap(3, 3);
    ASSERT_EQ(1, Mark(map, MarkByNeighbourMeanRect, pic, MarkLevelParams{2, -1}));
    EXPECT_EQ(MARK_CLEAR, Cell(map, 1, 1));
    EXPECT_EQ(MARK_SET, Cell(map, 0, 0));  // one neighbour: 100 - 100 > -1
    EXPECT_EQ(MARK_CLEAR, Cell(map, 0, 1));
}

TEST(ParticleMarkTest, RefusesMapsAndPicturesTheRuleCannotRead) {
    CDibImage grey = FilledBuffer(4, 4, 8, 100), colour = FilledBuffer(4, 4, 24, 100);
    CDibImage notMap = FilledBuffer(4, 4, 24, 1), map = MarkMap(4, 4);
    EXPECT_EQ(0, Mark(notMap, MarkByGrayDistance, grey, MarkGrayParams{100, 5}));
    EXPECT_EQ(0, Mark(notMap, MarkByNeighbourMean, grey, MarkLevelParams{1, 1}));
    EXPECT_EQ(0, Mark(map, MarkByColorDistance, grey, MarkColorParams{1, 2, 3, 4}));
    EXPECT_EQ(0, map.ProcessClipped(MarkByGrayDistance, &grey, nullptr, 0, 0, 0));  // no record
    EXPECT_EQ(1, MemPixel(notMap, 0, 0)[0]);
    EXPECT_EQ(kUntouched, Cell(map, 0, 0));
    EXPECT_EQ(1, Mark(map, MarkByColorDistance, colour, MarkColorParams{100, 100, 100, 1}));
    EXPECT_EQ(MARK_SET, Cell(map, 0, 0));
}

}  // namespace
