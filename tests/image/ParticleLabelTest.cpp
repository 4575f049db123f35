/*
 * Tests LabelParticles, which groups 8-connected MARK_SET cells of a mark map into particles,
 * writes labels back into the map and fills ParticleRecord entries. The records hold the pixel
 * count, truncated centre, inclusive bounds and sum of picture values. MarkedPicture builds a
 * zeroed CDibImage with a clear map, and the tests check limits, borders, formats, rectangles, the
 * label cap, and agreement with a plain flood fill.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "image/ParticleLabel.h"
#include "tests/image/ImageBufferUtil.h"

namespace {

// A picture and its mark map; coordinates are picture coordinates from the top (map row h - 1 - y).
struct MarkedPicture {
    int w, h;
    CDibImage pic;
    std::vector<uint32_t> marks;
    std::vector<ParticleRecord> out;

    // The picture's bytes start at zero and every cell starts as MARK_CLEAR.
    MarkedPicture(int w_, int h_, int bpp = 8)
        : w(w_), h(h_), pic(FilledBuffer(w_, h_, bpp, 0)), marks(static_cast<size_t>(w_) * h_, MARK_CLEAR) {}
    // Rows top-down, '#' marked.
    explicit MarkedPicture(const std::vector<std::string>& rows)
        : MarkedPicture(static_cast<int>(rows[0].size()), static_cast<int>(rows.size())) {
        // Every row must be as long as the first; a shorter row leaves its remaining cells clear.
        for (const auto& r : rows) EXPECT_EQ(rows[0].size(), r.size()) << r;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < static_cast<int>(rows[y].size()) && x < w; ++x)
                if (rows[y][x] == '#') Set(x, y);
    }
    // Flips the top-down y to map row h - 1 - y, the same flip TopPixel applies to the bottom-up
    // picture, so a cell and its pixel share one location.
    uint32_t& Cell(int x, int y) { return marks[static_cast<size_t>(h - 1 - y) * w + x]; }
    void Set(int x, int y) { Cell(x, y) = MARK_SET; }
    // The default count and aspect limits are far beyond every shape these tests label.
    int Label(const RECT* rect = nullptr, int minPixels = 1, int maxPixels = 1 << 30, double aspect = 1e7) {
        return LabelParticles(marks.data(), &pic, rect, minPixels, maxPixels, aspect, &out);
    }
};

// Checks every record field, including that the unused words come back zero.
void ExpectRecord(const ParticleRecord& r, int pixels, int cx, int cy, RECT bounds) {
    EXPECT_EQ(pixels, r.nPixels);
    EXPECT_EQ(cx, r.nCenterX);
    EXPECT_EQ(cy, r.nCenterY);
    EXPECT_EQ(bounds.left, r.rcBounds.left);
    EXPECT_EQ(bounds.top, r.rcBounds.top);
    EXPECT_EQ(bounds.right, r.rcBounds.right);
    EXPECT_EQ(bounds.bottom, r.rcBounds.bottom);
    for (int32_t v : r.nUnused) EXPECT_EQ(0, v);
}

// One pixel gives centre (3, 2) and bounds {3, 2, 3, 2}, because bounds are inclusive. The map
// cell then holds the first label, 0. A minimum of 2 drops the particle and leaves the list empty.
TEST(ParticleLabelTest, SinglePixelCountedFromThePictureTop) {
    MarkedPicture m(10, 8);
    m.Set(3, 2);  // map row 5
    ASSERT_EQ(&m.Cell(3, 2), &m.marks[5 * 10 + 3]);
    ASSERT_EQ(1, m.Label());
    ExpectRecord(m.out[0], 1, 3, 2, RECT{3, 2, 3, 2});
    EXPECT_EQ(0u, m.Cell(3, 2));  // the map keeps the label

    MarkedPicture again(10, 8);
    again.Set(3, 2);
    EXPECT_EQ(0, again.Label(nullptr, 2));
    EXPECT_TRUE(again.out.empty());
}

// A mark in the outermost row or column is never labelled and stays MARK_CLEAR, so only (5, 5)
// counts. The stale record placed in out must not be counted.
TEST(ParticleLabelTest, BorderCellsNeverCount) {
    struct Case { int x, y; } cases[] = {{0, 4}, {9, 4}, {4, 0}, {4, 7}, {0, 0}, {9, 7}};
    for (const auto& c : cases) {
        MarkedPicture m(10, 8);
        m.Set(c.x, c.y);
        m.Set(5, 5);
        m.out.push_back(ParticleRecord{});  // emptied first
        EXPECT_EQ(1, m.Label()) << c.x << "," << c.y;
        EXPECT_EQ(MARK_CLEAR, m.Cell(c.x, c.y));
    }
}

// Shapes that are one 8-connected particle however their arms meet the scan.
TEST(ParticleLabelTest, ConnectedShapesAreOneParticle) {
    const std::vector<std::vector<std::string>> shapes = {
        {"......", ".#....", "..#...", "......"},  // corner pair
        {"......", "..#...", ".#....", "......"},  // the other diagonal
        {".......", ".#...#.", ".#...#.", ".#####.", "......."},  // U
        {".......", ".#...#.", "..#.#..", "...#...", "......."},  // V joined at a corner
        {".........", ".#.#.#.#.", ".#.#.#.#.", ".#######.", "........."},  // comb
        {"........", ".#..#.#.", "..##..#.", "...#..#.", ".#####..", "........"},  // arms joined late
        {"...........", ".#########.", ".........#.", ".#######.#.", ".#.....#.#.", ".#.###.#.#.",
         ".#.#...#.#.", ".#.#####.#.", ".#.......#.", ".#########.", "..........."},  // spiral
    };
    // The single record must hold every '#' in the shape; the message prints row 1 to identify the
    // shape.
    for (const auto& rows : shapes) {
        MarkedPicture m(rows);
        int marked = 0;
        for (const auto& r : rows) marked += static_cast<int>(std::count(r.begin(), r.end(), '#'));
        ASSERT_EQ(1, m.Label()) << rows[1];
        EXPECT_EQ(marked, m.out[0].nPixels) << rows[1];
    }
}

// For the 3 x 3 square, the centre is (3, 4) and the bounds are {2, 3, 4, 5}. A maximum of 9 keeps
// it and 8 drops it, so the upper count limit is inclusive.
TEST(ParticleLabelTest, SquareAndLine) {
    MarkedPicture sq(9, 9);
    for (int y = 3; y <= 5; ++y)
        for (int x = 2; x <= 4; ++x) sq.Set(x, y);
    ASSERT_EQ(1, sq.Label(nullptr, 1, 9, 1.0001));  // aspect 1
    ExpectRecord(sq.out[0], 9, 3, 4, RECT{2, 3, 4, 5});
    EXPECT_EQ(0, sq.Label(nullptr, 1, 8));

    // A 1 x 10 line: width 0 taken as 1, height 9.
    struct Case { double aspect; int records; } cases[] = {{9, 0}, {9.5, 1}, {10, 1}};
    // The line's aspect is 9 / 1. A limit of 9 drops it while 9.5 and 10 keep it, so the ratio
    // must be below the limit. Its centre y is (2 + ... + 11) / 10 = 65 / 10, truncated to 6.
    for (const auto& c : cases) {
        MarkedPicture line(5, 14);
        for (int y = 2; y < 12; ++y) line.Set(2, y);
        ASSERT_EQ(c.records, line.Label(nullptr, 1, 100, c.aspect)) << c.aspect;
        if (c.records) {
            ExpectRecord(line.out[0], 10, 2, 6, RECT{2, 2, 2, 11});
        }
    }
}

TEST(ParticleLabelTest, CountLimitsAreInclusive) {
    struct Case { int minPixels, maxPixels, records; } cases[] = {
        {1, 100, 2}, {2, 3, 2}, {3, 3, 1}, {2, 2, 1}, {4, 10, 0}, {3, 2, 0},
    };
    for (const auto& c : cases) {
        MarkedPicture m({".........", ".##..###.", "........."});
        EXPECT_EQ(c.records, m.Label(nullptr, c.minPixels, c.maxPixels)) << c.minPixels << ".." << c.maxPixels;
    }
}

// The value sum is the 16-bit sample of a 16-bit picture, else the first byte.
TEST(ParticleLabelTest, ValueSumPerFormat) {
    // For 16-bit, 0x03E8 = 1000 per pixel, giving 2000. For 24 and 32-bit, only the first byte
    // counts: 7 + 7 = 14 with the 250 ignored.
    struct Case { int bpp; uint8_t lo, hi; uint64_t sum; } cases[] = {
        {8, 200, 0, 400}, {16, 0xE8, 0x03, 2000}, {24, 7, 250, 14}, {32, 255, 255, 510},
    };
    for (const auto& c : cases) {
        MarkedPicture m(6, 5, c.bpp);
        for (int x : {2, 3}) {
            m.Set(x, 2);
            uint8_t* p = TopPixel(m.pic, x, 2);
            p[0] = c.lo;
            if (c.bpp > 8) p[1] = c.hi;
        }
        ASSERT_EQ(1, m.Label()) << c.bpp;
        EXPECT_EQ(c.sum, m.out[0].llValueSum) << c.bpp;
    }
}

// Only the rectangle's cells are scanned; a rectangle past the picture is kept inside it.
TEST(ParticleLabelTest, ScanRectangle) {
    // The block covers 4..6 both ways. {5, 0, 12, 12} takes columns 5 and 6, so 6 pixels, and {0,
    // 0, 12, 5} takes only row 4, so right and bottom are exclusive. {-5, -5, 20, 20} is held to
    // the picture, and {6, 6, 3, 3} holds nothing.
    struct Case { RECT rect; int records, pixels; } cases[] = {
        {{5, 0, 12, 12}, 1, 6},   {{0, 0, 12, 5}, 1, 3},   {{7, 0, 12, 12}, 0, 0},
        {{-5, -5, 20, 20}, 1, 9}, {{0, 0, 12, 12}, 1, 9},  {{6, 6, 3, 3}, 0, 0},
    };
    for (const auto& c : cases) {
        MarkedPicture m(12, 12);
        for (int y = 4; y <= 6; ++y)
            for (int x = 4; x <= 6; ++x) m.Set(x, y);
        ASSERT_EQ(c.records, m.Label(&c.rect)) << c.rect.left << "," << c.rect.top;
        if (c.records) {
            EXPECT_EQ(c.pixels, m.out[0].nPixels);
        }
    }
}

// 500,000 labels fit; one more is an error with an empty list, never an overflow.
TEST(ParticleLabelTest, LabelLimit) {
    // Marks sit two cells apart, so none touch even diagonally and each is its own particle. The
    // odd positions inside the border offer 749 × 749 cells, enough for both counts.
    for (int n : {500000, 500001}) {
        MarkedPicture m(1500, 1500);
        int placed = 0;
        for (int y = 1; y < 1499 && placed < n; y += 2)
            for (int x = 1; x < 1499 && placed < n; x += 2, ++placed) m.Set(x, y);
        ASSERT_EQ(n, placed);
        const int got = m.Label();
        if (n == 500000) {
            EXPECT_EQ(500000, got);
        } else {
            EXPECT_EQ(kParticleLabelOverflow, got);
            EXPECT_TRUE(m.out.empty());
        }
    }
}

// Random maps against a plain flood fill: same particles, same order (the scan order of their
// first pixels), same sums and bounds.
std::vector<ParticleRecord> FloodFill(MarkedPicture& m, const RECT& r) {  // reads m only
    // Mirrors the rules the tests expect: the rectangle clamped to exclude the border, an
    // exclusive right and bottom, inclusive bounds, first-byte sums and truncated centres.
    // Particles are found in top-down scan order.
    std::vector<ParticleRecord> found;
    std::vector<char> seen(m.marks.size(), 0);
    auto inside = [&](int x, int y) {
        return x >= std::max<LONG>(r.left, 1) && x < std::min<LONG>(r.right, m.w - 1) &&
               y >= std::max<LONG>(r.top, 1) && y < std::min<LONG>(r.bottom, m.h - 1);
    };
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            if (!inside(x, y) || m.Cell(x, y) != MARK_SET || seen[y * m.w + x]) continue;
            ParticleRecord p{};
            int64_t sx = 0, sy = 0;
            p.rcBounds = RECT{x, y, x, y};
            std::vector<std::pair<int, int>> todo{{x, y}};
            // Cells are marked seen when pushed, not when popped, so a cell reachable from several
            // neighbours is counted once.
            seen[y * m.w + x] = 1;
            while (!todo.empty()) {
                auto [px, py] = todo.back();
                todo.pop_back();
                ++p.nPixels, sx += px, sy += py, p.llValueSum += TopPixel(m.pic, px, py)[0];
                p.rcBounds = RECT{std::min<LONG>(p.rcBounds.left, px), std::min<LONG>(p.rcBounds.top, py),
                                  std::max<LONG>(p.rcBounds.right, px), std::max<LONG>(p.rcBounds.bottom, py)};
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = px + dx, ny = py + dy;
                        if (!inside(nx, ny) || m.Cell(nx, ny) != MARK_SET || seen[ny * m.w + nx]) continue;
                        seen[ny * m.w + nx] = 1;
                        todo.push_back({nx, ny});
                    }
            }
            p.nCenterX = static_cast<int32_t>(sx / p.nPixels);
            p.nCenterY = static_cast<int32_t>(sy / p.nPixels);
            found.push_back(p);
        }
    return found;
}

TEST(ParticleLabelTest, MatchesFloodFillOnRandomMaps) {
    uint32_t seed = 12345;
    // A fixed-seed linear congruential step, so every run builds the same maps; the shift drops
    // the weakest low bits.
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    struct Case { int w, h, densityPercent; RECT rect; } cases[] = {
        {40, 30, 45, {0, 0, 40, 30}}, {64, 48, 55, {0, 0, 64, 48}}, {33, 57, 35, {3, 5, 30, 50}},
        {80, 60, 60, {10, 10, 70, 50}}, {17, 9, 50, {0, 0, 17, 9}},
    };
    for (const auto& c : cases) {
        for (int round = 0; round < 20; ++round) {
            MarkedPicture m(c.w, c.h);
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x) {
                    // Random pixel bytes under the marks make the value sums a real check, not
                    // just zeros.
                    TopPixel(m.pic, x, y)[0] = static_cast<uint8_t>(next());
                    if (static_cast<int>(next() % 100) < c.densityPercent) m.Set(x, y);
                }
            const auto want = FloodFill(m, c.rect);
            // The count must match first, and then each record in order, so both the particles
            // found and the order they are listed in are compared.
            ASSERT_EQ(static_cast<int>(want.size()), m.Label(&c.rect)) << c.w << "x" << c.h << " round " << round;
            for (size_t i = 0; i < want.size(); ++i) {
                SCOPED_TRACE(i);
                ExpectRecord(m.out[i], want[i].nPixels, want[i].nCenterX, want[i].nCenterY, want[i].rcBounds);
                EXPECT_EQ(want[i].llValueSum, m.out[i].llValueSum);
            }
        }
    }
}

}  // namespace
