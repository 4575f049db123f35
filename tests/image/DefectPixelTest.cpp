#include <gtest/gtest.h>

#include <vector>

#include "image/DefectPixel.h"
#include "tests/image/ImageTestUtil.h"

namespace {

CameraRawParams Block(int threshold, bool color, bool mosaic, int mode = DEFECT_MODE_CORRECT) {
    CameraRawParams p;
    p.nDefectThreshold = threshold;
    p.bColor = color;
    p.bMosaic = mosaic;
    p.nDefectMode = mode;
    return p;
}

}  // namespace

TEST(DefectPixel, EightBitThresholdIsInclusive) {
    struct Case { int threshold; int expect; int found; } cases[] = {{50, 100, 1}, {100, 100, 1}, {101, 200, 0}};
    for (const Case& c : cases) {
        SampleFrame<uint8_t> f(8, 8, 100);
        f.at(4, 3) = 200;
        CameraRawParams p = Block(c.threshold, false, false);
        ASSERT_EQ(CorrectDefectPixels(&f.d, nullptr, &p, 0, 0), IMG_OK);
        EXPECT_EQ(f.at(4, 3), c.expect) << c.threshold;
        EXPECT_EQ(p.nDefectsFound, c.found) << c.threshold;
    }
}

TEST(DefectPixel, ColourMosaicComparesSameColourNeighbours) {
    // A bright plus: the centre's direct neighbours are bright, those two pixels away are not.
    // With threshold 80 no arm deviates enough (75 at most), only the centre may.
    struct Case { bool color, mosaic; int centre; } cases[] = {
        {true, false, 100}, {false, true, 100}, {true, true, 100}, {false, false, 200}};
    for (const Case& c : cases) {
        SampleFrame<uint8_t> f(11, 11, 100);
        f.at(5, 5) = f.at(4, 5) = f.at(6, 5) = f.at(5, 4) = f.at(5, 6) = 200;
        CameraRawParams p = Block(80, c.color, c.mosaic);
        ASSERT_EQ(CorrectDefectPixels(&f.d, nullptr, &p, 0, 0), IMG_OK);
        EXPECT_EQ(f.at(5, 5), c.centre) << c.color << c.mosaic;
        EXPECT_EQ(f.at(5, 4), 200);
        EXPECT_EQ(p.nDefectsFound, c.centre == 100 ? 1 : 0);
    }
}

TEST(DefectPixel, SixteenBitThresholdScales) {
    struct Case { bool shift8; int deviation; bool corrected; } cases[] = {
        {false, 800, true}, {false, 799, false}, {true, 12800, true}, {true, 12799, false}};
    for (const Case& c : cases) {
        SampleFrame<uint16_t> f(7, 7, 1000);
        f.at(3, 3) = static_cast<uint16_t>(1000 + c.deviation);
        CameraRawParams p = Block(50, true, false);  // the colour flag means nothing at 16 bits
        p.bThresholdShift8 = c.shift8;
        ASSERT_EQ(CorrectDefectPixels(&f.d, nullptr, &p, 0, 0), IMG_OK);
        EXPECT_EQ(f.at(3, 3), c.corrected ? 1000 : 1000 + c.deviation) << c.deviation;
        EXPECT_EQ(f.at(3, 2), 1000);  // d = 1 without the mosaic flag: neighbours only see a quarter
    }
}

TEST(DefectPixel, BordersOfTheRegionAreNeverChanged) {
    for (bool mosaic : {false, true}) {
        const int d = mosaic ? 2 : 1;
        SampleFrame<uint16_t> f(12, 10, 1000);
        f.d.rcRoi = {1, 2, 11, 9};
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x) {
                const bool inner = x >= 1 + d && x < 11 - d && y >= 2 + d && y < 9 - d;
                if (!inner) f.at(x, y) = 60000;
            }
        const std::vector<uint16_t> before = f.px;
        CameraRawParams p = Block(50, false, mosaic);
        ASSERT_EQ(CorrectDefectPixels(&f.d, nullptr, &p, 0, 0), IMG_OK);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x) {
                if (f.at(x, y) == 60000) { EXPECT_EQ(before[y * 12 + x], 60000); }
            }
        // Only the ring of interior pixels next to the bright frame is pulled up.
        EXPECT_EQ(f.px[0], 60000);
        EXPECT_EQ(f.at(1 + d, 2 + d), (60000 * 2 + 1000 * 2) / 4);
    }
    SampleFrame<uint8_t> narrow(4, 9, 100);  // narrower than 2d + 1 for d = 2: nothing is done
    narrow.at(2, 4) = 0;
    CameraRawParams p = Block(10, true, false);
    CorrectDefectPixels(&narrow.d, nullptr, &p, 0, 0);
    EXPECT_EQ(narrow.at(2, 4), 0);
}

TEST(DefectPixel, LearnThenApplyTheList) {
    // Learn on a region starting at (1, 1): positions are counted from it, scan order kept.
    SampleFrame<uint8_t> learnt(10, 8, 100);
    learnt.d.rcRoi = {1, 1, 10, 8};
    learnt.at(2, 2) = 255;  // first interior pixel of the region
    learnt.at(6, 4) = 0;
    learnt.at(8, 6) = 255;  // last interior pixel
    CameraRawParams p = Block(60, false, false, DEFECT_MODE_LEARN);
    p.defects.push_back({5, 5});  // learning starts from an empty list
    ASSERT_EQ(CorrectDefectPixels(&learnt.d, nullptr, &p, 0, 0), IMG_OK);
    ASSERT_EQ(p.defects.size(), 3u);
    EXPECT_EQ(p.defects[0].x, 1); EXPECT_EQ(p.defects[0].y, 1);
    EXPECT_EQ(p.defects[1].x, 5); EXPECT_EQ(p.defects[1].y, 3);
    EXPECT_EQ(p.defects[2].x, 7); EXPECT_EQ(p.defects[2].y, 5);
    EXPECT_EQ(p.nDefectsFound, 3);

    // Apply on a checkerboard that deviates nowhere: exactly those three take the neighbour mean.
    SampleFrame<uint8_t> next(10, 8, 0);
    next.d.rcRoi = learnt.d.rcRoi;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) next.at(x, y) = ((x + y) & 1) ? 70 : 50;
    const std::vector<uint8_t> before = next.px;
    p.nDefectMode = DEFECT_MODE_APPLY;
    ASSERT_EQ(CorrectDefectPixels(&next.d, nullptr, &p, 0, 0), IMG_OK);
    int changed = 0;
    for (size_t i = 0; i < before.size(); ++i) changed += before[i] != next.px[i];
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(next.at(2, 2), 70);
    EXPECT_EQ(next.at(6, 4), 70);
    EXPECT_EQ(next.at(8, 6), 70);
    EXPECT_EQ(p.nDefectsFound, 3);  // applying does not count

    // A smaller region later: positions whose neighbours would leave it are skipped.
    next.px = before;
    next.d.rcRoi = {1, 1, 8, 7};
    p.defects.push_back({40, -3});
    ASSERT_EQ(CorrectDefectPixels(&next.d, nullptr, &p, 0, 0), IMG_OK);
    EXPECT_EQ(next.at(2, 2), 70);
    EXPECT_EQ(next.at(8, 6), 50);
}

TEST(DefectPixel, EntryChecks) {
    SampleFrame<uint8_t> f(6, 6, 100);
    f.at(3, 3) = 0;
    CameraRawParams p = Block(50, false, false);
    std::vector<uint8_t> rgb(6 * 6 * 3);
    ImageDesc rgbDesc{kImageDescSize, 6, 6, 18, 24, rgb.data(), {0, 0, 6, 6}};
    EXPECT_EQ(CorrectDefectPixels(&rgbDesc, nullptr, &p, 0, 0), IMG_ERR_FORMAT);
    ImageDesc smallSrc = f.d;
    smallSrc.nSize = 36;
    EXPECT_EQ(CorrectDefectPixels(&f.d, &smallSrc, &p, 0, 0), IMG_ERR_TOO_SMALL);
    ImgParams shortBlock{12, PARAM_KIND_CAMERA_RAW, 0}, other{68, PARAM_KIND_THRESHOLD, 0};
    EXPECT_EQ(CorrectDefectPixels(&f.d, nullptr, &shortBlock, 0, 0), IMG_ERR_TOO_SMALL);
    EXPECT_EQ(CorrectDefectPixels(&f.d, nullptr, &other, 0, 0), IMG_ERR_PARAM_KIND);
    EXPECT_EQ(f.at(3, 3), 0);
    // Defaults: colour 8-bit, d = 2, threshold 50; the source's pixels are never read.
    ImgParams defaults{12, PARAM_KIND_DEFAULTS, 0};
    ImageDesc noPixels = f.d;
    noPixels.pBits = nullptr;
    EXPECT_EQ(CorrectDefectPixels(&f.d, &noPixels, &defaults, 0, 0), IMG_OK);
    EXPECT_EQ(f.at(3, 3), 100);
}
