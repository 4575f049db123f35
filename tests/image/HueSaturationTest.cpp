/*
 * Exercises the hue, saturation and lightness adjustment through AdjustImage on AdjustTestImage
 * buffers, checking exact pixels at 24, 32, 48 and 64 bits per pixel. It also checks that pixels
 * outside the region and the fourth sample stay untouched, that out-of-range settings are clamped,
 * that cached and uncached runs agree, and that concurrent threads get single-thread results.
 * Convert pushes one pixel through a fresh 1 x 1 image, and several tests use it as the reference
 * for whole images. Samples are stored blue, green, red at channels 0, 1 and 2.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "image/AdjustImage.h"
#include "image/AdjustTables.h"
#include "image/HueSaturation.h"
#include "tests/image/AdjustTestImage.h"

namespace {

// A plain pixel value whose defaulted equality lets EXPECT_EQ compare all three channels at once;
// the stream operator below makes gtest print failures readably.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << "(R " << c.r << ", G " << c.g << ", B " << c.b << ")"; }

// One pixel through the whole operation, 24-bit (or 48-bit with samples as given).
Rgb Convert(Rgb in, const AdjustParams& p, int bpp = 24) {
    // A new image on every call, so no pixel or state carries over between conversions.
    AdjustTestImage img(1, 1, bpp);
    // Channel 0 takes blue and channel 2 takes red, and the read-back below uses the same order,
    // so callers think only in R, G, B.
    img.Set(0, 0, 0, in.b);
    img.Set(0, 0, 1, in.g);
    img.Set(0, 0, 2, in.r);
    ImageDesc d = img.Desc();
    // AdjustImage takes a non-const pointer, so it gets a copy and the caller's const parameters
    // are passed to it unchanged.
    AdjustParams copy = p;
    // Source and destination are the same descriptor, so the pixel is adjusted in place.
    EXPECT_EQ(AdjustImage(&d, &d, &copy, 0, 0), IMG_OK);
    return Rgb{img.Get(0, 0, 2), img.Get(0, 0, 1), img.Get(0, 0, 0)};
}

}  // namespace

// SplitHslHue turns degrees into the pair (d, e) and HslRotation turns that pair into rotation
// units. 60 degrees gives 255, and -60 wraps to 300 degrees, which is 5 × 255 = 1275. 120 gives
// 508 rather than 510; its split is also pinned down directly below.
TEST(HueSaturation, HueRotationUnits) {
    struct Row {
        int hue, rotation;
    } rows[] = {
        {0, 0},
        {60, 255},
        {120, 508},  // c = 510 splits as d = -2, e = 1
        {-60, 1275},  // 300 degrees
    };
    for (const Row& r : rows) {
        int32_t d, e;
        SplitHslHue(r.hue, &d, &e);
        EXPECT_EQ(HslRotation(d, e), r.rotation) << "hue " << r.hue;
    }
    int32_t d, e;
    SplitHslHue(120, &d, &e);
    EXPECT_EQ(d, -2);
    EXPECT_EQ(e, 1);
}

// Traced rows: taking all saturation from (200, 77, 10) leaves (200 + 10) / 2 = 105 in every
// channel. Pure red turned by 120 degrees lands near pure green, at (3, 255, 0). Lightness at +255
// and -255 stops one level short of white and black.
TEST(HueSaturation, ExactPixels24) {
    struct Row {
        Rgb in;
        int hue, sat, light;
        Rgb out;
    } rows[] = {
        {{0, 3, 90}, 0, 0, 0, {0, 4, 90}},        // the middle channel may move by one
        {{200, 77, 10}, 0, -256, 0, {105, 105, 105}},  // no colour left: (max + min) / 2
        {{255, 0, 0}, 120, 0, 0, {3, 255, 0}},    // sector 2, position 253, ramp 252
        {{77, 77, 77}, 90, 100, 0, {77, 77, 77}},  // grey stays grey
        {{0, 0, 0}, 0, 0, 255, {254, 254, 254}},  // lightness at its ends
        {{255, 255, 255}, 0, 0, -255, {1, 1, 1}},
    };
    for (const Row& r : rows) EXPECT_EQ(Convert(r.in, HslBlock(r.hue, r.sat, r.light)), r.out) << r.in;
}

// Row 0 is overwritten with the grey ramp 0, 4, ..., 252. With no change requested, every pixel
// must keep its largest and smallest channel exactly, and each channel may move by at most one.
TEST(HueSaturation, NoChangeKeepsExtremesAndGreys) {
    AdjustTestImage img(64, 64, 24);
    img.Fill(255, 3);
    for (int x = 0; x < 64; ++x)
        for (int c = 0; c < 3; ++c) img.Set(x, 0, c, x * 4);  // a grey row
    // A copy taken before the in-place call, so it can serve as the reference.
    const AdjustTestImage before = img;
    ImageDesc d = img.Desc();
    AdjustParams p = HslBlock(0, 0);
    ASSERT_EQ(AdjustImage(&d, &d, &p, 0, 0), IMG_OK);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            int in[3], out[3];
            for (int c = 0; c < 3; ++c) {
                in[c] = before.Get(x, y, c);
                out[c] = img.Get(x, y, c);
            }
            EXPECT_EQ(*std::max_element(out, out + 3), *std::max_element(in, in + 3));
            EXPECT_EQ(*std::min_element(out, out + 3), *std::min_element(in, in + 3));
            for (int c = 0; c < 3; ++c) ASSERT_LE(std::abs(out[c] - in[c]), 1) << x << "," << y;
        }
}

// Saturation -256 must turn every pixel into grey at (max + min) / 2, whatever the hue of 77. The
// return code is not checked here.
TEST(HueSaturation, GreyAtOwnLightnessWhenSaturationRemoved) {
    AdjustTestImage img(40, 30, 24);
    img.Fill(255, 4);
    const AdjustTestImage before = img;
    ImageDesc d = img.Desc();
    AdjustParams p = HslBlock(77, -256);
    AdjustImage(&d, &d, &p, 0, 0);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const int b = before.Get(x, y, 0), g = before.Get(x, y, 1), r = before.Get(x, y, 2);
            const int grey = (std::max({r, g, b}) + std::min({r, g, b})) / 2;
            for (int c = 0; c < 3; ++c) ASSERT_EQ(img.Get(x, y, c), grey);
        }
}

// In place on the destination's region; the fourth byte and everything outside stay.
TEST(HueSaturation, RegionAndFourthByte32) {
    // The source image is filled differently from the destination. The expected inside pixels come
    // only from the destination's own earlier values, so the source's contents must not influence
    // a 32-bit run.
    AdjustTestImage img(10, 8, 32), other(10, 8, 32);
    img.Fill(255, 5);
    other.Fill(255, 6);
    const AdjustTestImage before = img;
    // RECT is left, top, right, bottom with right and bottom exclusive, so the region covers
    // columns 2 to 6 and rows 1 to 4, which is the same test used for inside below.
    ImageDesc d = img.Desc(RECT{2, 1, 7, 5}), s = other.Desc();
    AdjustParams p = HslBlock(120, 0);
    EXPECT_EQ(AdjustImage(&d, &s, &p, 0, 0), IMG_OK);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && x < 7 && y >= 1 && y < 5;
            // The fourth byte is compared for every pixel, inside the region as well as outside
            // it.
            EXPECT_EQ(img.Get(x, y, 3), before.Get(x, y, 3));
            if (!inside) {
                for (int c = 0; c < 3; ++c) ASSERT_EQ(img.Get(x, y, c), before.Get(x, y, c));
                continue;
            }
            const Rgb expect =
                Convert({before.Get(x, y, 2), before.Get(x, y, 1), before.Get(x, y, 0)}, HslBlock(120, 0));
            EXPECT_EQ((Rgb{img.Get(x, y, 2), img.Get(x, y, 1), img.Get(x, y, 0)}), expect);
        }
}

// Out-of-range settings are held to the tables' range instead of reading past them.
TEST(HueSaturation, SettingsBeyondTableRangeAreHeld) {
    // Saturation -1000 must equal -256, and lightness 400 and -400 must equal 255 and -255. These
    // samples include black, white and near-saturated colours.
    const Rgb samples[] = {{200, 77, 10}, {10, 20, 30}, {0, 0, 0}, {255, 255, 255}, {5, 250, 128}};
    for (const Rgb& in : samples) {
        EXPECT_EQ(Convert(in, HslBlock(10, -1000)), Convert(in, HslBlock(10, -256))) << in;
        EXPECT_EQ(Convert(in, HslBlock(10, 0, 400)), Convert(in, HslBlock(10, 0, 255))) << in;
        EXPECT_EQ(Convert(in, HslBlock(10, 0, -400)), Convert(in, HslBlock(10, 0, -255))) << in;
        // Extreme hue and saturation have no clamped twin to compare with, so only the range is
        // checked. Rgb holds ints, so any wrap below 0 or past 255 would show.
        const Rgb strong = Convert(in, HslBlock(100000, 1000000));
        EXPECT_TRUE(strong.r >= 0 && strong.r <= 255 && strong.g >= 0 && strong.g <= 255 && strong.b >= 0 &&
                    strong.b <= 255);
    }
}

// Results with an AdjustCache must match the uncached run byte for byte. After each run the cache
// keys must read (sat + 256) × 256 and light × 256; for example, sat 40 gives 296 × 256 = 75776,
// and light 20 gives 5120. The pair list repeats, changes and returns to (30, 40, 0).
TEST(HueSaturation, PairTablesFollowTheSettings) {
    AdjustCache cache;
    AdjustTestImage src(32, 16, 24);
    src.Fill(255, 7);
    const int pairs[][3] = {{30, 40, 0}, {30, 40, 0}, {-90, -100, 20}, {30, 40, 0}};
    for (const auto& pr : pairs) {
        AdjustTestImage a = src, b = src;
        AdjustParamsEx ex(HslBlock(pr[0], pr[1], pr[2]), &cache);
        AdjustParams plain = HslBlock(pr[0], pr[1], pr[2]);
        ImageDesc da = a.Desc(), db = b.Desc();
        AdjustImage(&da, &da, &ex, 0, 0);
        AdjustImage(&db, &db, &plain, 0, 0);
        ASSERT_EQ(a.bits, b.bits);
        EXPECT_EQ(cache.Hsl().keySat, (pr[1] + 256) * 256);
        EXPECT_EQ(cache.Hsl().keyLight, pr[2] * 256);
    }
}

// The last HslBlock argument is the sample depth. The outputs are multiples of 2^(bits - 8): at 10
// bits, 1023 grey gives 1020 = 255 × 4; at 12 bits, 4080 = 255 × 16; at 16 bits, 64768 = 253 ×
// 256.
TEST(HueSaturation, ExactPixels48) {
    struct Row {
        int bits;
        Rgb in;
        int hue, sat, light;
        Rgb out;
    } rows[] = {
        {10, {1023, 1023, 1023}, 0, 0, 0, {1020, 1020, 1020}},  // grey, rounded down to a multiple of 4
        {10, {517, 517, 517}, 45, 0, 0, {516, 516, 516}},
        {10, {1020, 0, 0}, 120, 0, 0, {4, 1012, 4}},
        {10, {800, 200, 400}, 0, 20, 0, {832, 168, 384}},
        {12, {4080, 0, 0}, 120, 0, 0, {16, 4048, 16}},  // 12-bit samples keep their range
        {12, {4095, 4095, 4095}, 0, 0, 0, {4080, 4080, 4080}},
        {16, {65535, 0, 0}, 120, 0, 0, {256, 64768, 256}},
    };
    // The same expected colour at 48 and 64 bits per pixel, so the fourth sample has no effect on
    // the colour result.
    for (const Row& r : rows) {
        EXPECT_EQ(Convert(r.in, HslBlock(r.hue, r.sat, r.light, r.bits), 48), r.out) << r.bits << " " << r.in;
        EXPECT_EQ(Convert(r.in, HslBlock(r.hue, r.sat, r.light, r.bits), 64), r.out) << r.bits << " " << r.in;
    }
}

// Bright 12-bit pixels whose levels would sum past 510 at 10 bits (a division by zero there).
TEST(HueSaturation, Bright12BitPixelsStayInRange) {
    // Pixel (0, 0) is set to B 1000, G 840, R 1200 among random 12-bit fills. Every colour channel
    // must stay at or below 4095, and the fourth sample must be unchanged everywhere.
    AdjustTestImage img(64, 64, 64);
    img.Fill(4095, 8);
    img.Set(0, 0, 0, 1000);
    img.Set(0, 0, 1, 840);
    img.Set(0, 0, 2, 1200);
    const AdjustTestImage before = img;
    ImageDesc d = img.Desc();
    AdjustParams p = HslBlock(30, 10, 0, 12);
    EXPECT_EQ(AdjustImage(&d, &d, &p, 0, 0), IMG_OK);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            for (int c = 0; c < 3; ++c) ASSERT_LE(img.Get(x, y, c), 4095);
            ASSERT_EQ(img.Get(x, y, 3), before.Get(x, y, 3));
        }
}

// Workers with different (saturation, lightness) pairs at the same time: each gets what it would
// get alone.
TEST(HueSaturation, ConcurrentPairsMatchOneThread) {
    // The expected images are made first on one thread without a cache. Then six threads each run
    // 30 rounds on their own copies, alternating between a thread-local cache and none, and count
    // the rounds that differ.
    constexpr int kWorkers = 6;
    const int pairs[kWorkers][3] = {{0, 0, 0}, {40, 80, 0}, {-120, -200, 10}, {200, 255, -30}, {90, -256, 0}, {-30, 30, 60}};
    AdjustTestImage input(200, 120, 24);
    input.Fill(255, 9);
    std::vector<std::vector<uint8_t>> expected;
    for (const auto& pr : pairs) {
        AdjustTestImage img = input;
        ImageDesc d = img.Desc();
        AdjustParams p = HslBlock(pr[0], pr[1], pr[2]);
        AdjustImage(&d, &d, &p, 0, 0);
        expected.push_back(img.bits);
    }
    // One counter per worker, so no two threads write the same element; the counters are read only
    // after every join.
    std::vector<int> mismatches(kWorkers, 0);
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i)
        workers.emplace_back([&, i] {
            AdjustCache cache;
            for (int round = 0; round < 30; ++round) {
                AdjustTestImage img = input;
                ImageDesc d = img.Desc();
                AdjustParamsEx p(HslBlock(pairs[i][0], pairs[i][1], pairs[i][2]), round % 2 ? &cache : nullptr);
                AdjustImage(&d, &d, &p, 0, 0);
                if (img.bits != expected[i]) ++mismatches[i];
            }
        });
    for (auto& t : workers) t.join();
    for (int i = 0; i < kWorkers; ++i) EXPECT_EQ(mismatches[i], 0) << "worker " << i;
}

// The 48-bit path reads the source's work area and writes the destination's; nothing else.
TEST(HueSaturation, WorkArea48FromSourceToDestination) {
    // The source region is 6 x 3 from (3, 2) and the destination region is 4 x 4 from (1, 4). Only
    // their overlap, 4 wide and 3 tall, is written, which is why inside stops at row 6 although
    // the destination region reaches row 7.
    AdjustTestImage src(9, 7, 48), dst(8, 8, 48);
    src.Fill(1023, 10);
    dst.Fill(1023, 11);
    const AdjustTestImage before = dst;
    ImageDesc sd = src.Desc(RECT{3, 2, 9, 5});  // 6 x 3
    ImageDesc dd = dst.Desc(RECT{1, 4, 5, 8});  // 4 x 4
    AdjustParams p = HslBlock(-45, 30);
    EXPECT_EQ(AdjustImage(&dd, &sd, &p, 0, 0), IMG_OK);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const Rgb got{dst.Get(x, y, 2), dst.Get(x, y, 1), dst.Get(x, y, 0)};
            const bool inside = x >= 1 && x < 5 && y >= 4 && y < 7;
            if (!inside) {
                EXPECT_EQ(got, (Rgb{before.Get(x, y, 2), before.Get(x, y, 1), before.Get(x, y, 0)})) << x << "," << y;
                continue;
            }
            // The destination's left edge 1 lines up with the source's 3, and its top 4 lines up
            // with the source's 2, giving the offsets +2 and -2.
            const int sx = x + 2, sy = y - 2;
            // The reference reuses p through Convert at 48 bits; Convert copies p, so
            // AdjustImage's non-const pointer cannot alter it between pixels.
            EXPECT_EQ(got, Convert({src.Get(sx, sy, 2), src.Get(sx, sy, 1), src.Get(sx, sy, 0)}, p, 48)) << x << "," << y;
        }
}
