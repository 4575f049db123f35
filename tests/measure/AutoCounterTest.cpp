// The automatic counter on synthetic pictures: dark squares on a bright ground counted by similar
// colour (8 and 24 bits) and by brightness difference, the 10-pixel margin, the closing of the
// colour marks, the largest and smallest particle and the result text, the preview marks, the
// refusal of tiny pictures, and the counting item of a final run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/MeasureApp.h"
#include "image/DibImage.h"
#include "measure/AutoCounter.h"
#include "measure/MeasureWorkspace.h"

namespace {

constexpr int kGround = 200, kDark = 40;

struct Square {
    int x, y, side;
};

// A picture of `bpp` bits with the squares in `dark` on a bright ground (top-down coordinates).
void Paint(CDibImage& img, int w, int h, int bpp, const std::vector<Square>& squares, COLORREF dark = RGB(kDark, kDark, kDark)) {
    // CreateBuffer returns 1 on success; if it fails, the assertion leaves Paint early with the
    // picture unpainted.
    ASSERT_EQ(img.CreateBuffer(w, h, bpp), 1);
    const int bytes = bpp / 8;
    for (int y = 0; y < h; ++y) {
        // The rows are indexed from the other end, so the flip to h - 1 - y lets the squares be
        // given in top-down coordinates.
        uint8_t* row = img.Row(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            bool in = false;
            // A pixel is dark if any square covers it, so squares that overlap or touch merge into
            // one dark area.
            for (const Square& s : squares) in = in || (x >= s.x && x < s.x + s.side && y >= s.y && y < s.y + s.side);
            uint8_t* p = row + x * bytes;
            // An 8-bit picture gets only the red part of `dark`. A 24-bit pixel is written as
            // blue, green, red.
            if (bytes == 1) {
                p[0] = static_cast<uint8_t>(in ? GetRValue(dark) : kGround);
            } else {
                p[0] = static_cast<uint8_t>(in ? GetBValue(dark) : kGround);
                p[1] = static_cast<uint8_t>(in ? GetGValue(dark) : kGround);
                p[2] = static_cast<uint8_t>(in ? GetRValue(dark) : kGround);
            }
        }
    }
}

// The particle sizes in ascending order, so checks do not depend on the order in which the counter
// records particles.
std::vector<int> Sizes(const CAutoCounter& c) {
    std::vector<int> sizes;
    for (const ParticleRecord& p : c.m_particles) sizes.push_back(p.nPixels);
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

class AutoCounter : public ::testing::Test {
protected:
    // The colour equals Paint's default dark, and the range 1..10000 admits every square used here
    // unless a test narrows it.
    void SetUp() override {
        counter_.m_crColor = RGB(kDark, kDark, kDark);
        counter_.m_nLevel = 20;
        counter_.m_nMin = 1;
        counter_.m_nMax = 10000;
    }
    CAutoCounter counter_;
    // A CountView left at its defaults, used by every run that does not set a preview.
    CountView none_;
};

}  // namespace

// The squares' sides are 5, 7, 3 and 4, so their areas are 25, 49, 9 and 16, which sort to 9, 16,
// 25, 49. The brightness case uses level 50 against the 160-step gap between ground and dark.
TEST_F(AutoCounter, BothMethodsFindTheSquaresWithTheirSizes) {
    const std::vector<Square> squares = {{30, 30, 5}, {60, 40, 7}, {100, 50, 3}, {150, 20, 4}};
    struct {
        int bpp;
        CountMethod method;
        int level;
    } const cases[] = {
        {8, CountMethod::SimilarColour, 20},
        {24, CountMethod::SimilarColour, 20},
        {8, CountMethod::BrightnessDifference, 50},
        {24, CountMethod::BrightnessDifference, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bpp << " bits, method " << static_cast<int>(c.method));
        CDibImage img;
        Paint(img, 200, 100, c.bpp, squares);
        // counter_ is reused across the cases, so getting exactly 4 each time also shows that a
        // run replaces the previous run's particles.
        counter_.m_nLevel = c.level;
        EXPECT_EQ(CountParticles(img, c.method, counter_, none_), 4);
        EXPECT_EQ(counter_.m_nResultCount, 4);
        EXPECT_EQ(Sizes(counter_), (std::vector<int>{9, 16, 25, 49}));
    }
}

TEST_F(AutoCounter, TheSizeRangeAndTheMarginLeaveParticlesOut) {
    CDibImage img;
    // (2, 2) lies inside the 10-pixel margin; (12, 12) just inside the scanned area.
    Paint(img, 120, 80, 8, {{2, 2, 4}, {12, 12, 4}, {50, 30, 6}, {80, 50, 2}});
    // With the range 5..30, the square at (2, 2) is lost to the margin, the 6-px square (36 px) is
    // too big and the 2-px square (4 px) too small. Only the 16-px square at (12, 12) remains.
    counter_.m_nMin = 5;
    counter_.m_nMax = 30;
    EXPECT_EQ(CountParticles(img, CountMethod::SimilarColour, counter_, none_), 1);
    EXPECT_EQ(Sizes(counter_), (std::vector<int>{16})) << "4 px below the minimum, 36 px above the maximum";
    // Raising the maximum to 100 admits the 36-px square as well, giving 2.
    counter_.m_nMax = 100;
    EXPECT_EQ(CountParticles(img, CountMethod::SimilarColour, counter_, none_), 2);
}

TEST_F(AutoCounter, ClosingJoinsColourMarksAcrossAOnePixelGap) {
    CDibImage img;
    // The first square covers columns 30..33 and the second 35..38, so column 34 is ground.
    Paint(img, 80, 60, 8, {{30, 20, 4}, {35, 20, 4}});  // one column of ground between them
    counter_.m_nLevel = 50;
    EXPECT_EQ(CountParticles(img, CountMethod::SimilarColour, counter_, none_), 1) << "closed into one";
    EXPECT_EQ(CountParticles(img, CountMethod::BrightnessDifference, counter_, none_), 2) << "no closing";
}

TEST_F(AutoCounter, An8BitPictureIsComparedWithTheRedByteOnly) {
    CDibImage img;
    Paint(img, 100, 60, 8, {{30, 20, 5}, {60, 30, 5}});
    // Only the red byte 40 matches the 8-bit grey 40; green and blue 250 are ignored. In the next
    // colour it is red 250 that fails to match.
    counter_.m_crColor = RGB(kDark, 250, 250);
    EXPECT_EQ(CountParticles(img, CountMethod::SimilarColour, counter_, none_), 2);
    counter_.m_crColor = RGB(250, kDark, kDark);
    EXPECT_EQ(CountParticles(img, CountMethod::SimilarColour, counter_, none_), 0);
}

TEST_F(AutoCounter, TinyPicturesAreRefusedAndOtherDepthsFindNothing) {
    // Three stale particles and a count of 3 are set up first, to show that a refused run leaves
    // them untouched.
    counter_.m_particles.resize(3);
    counter_.m_nResultCount = 3;
    // Each of these sizes has a side of 20 or less and is refused, while 21x21 below is scanned.
    for (const SIZE size : {SIZE{20, 20}, SIZE{20, 100}, SIZE{100, 20}, SIZE{5, 5}}) {
        SCOPED_TRACE(::testing::Message() << size.cx << "x" << size.cy);
        CDibImage img;
        Paint(img, size.cx, size.cy, 8, {});
        EXPECT_EQ(CountParticles(img, CountMethod::BrightnessDifference, counter_, none_), kCountRefused);
        EXPECT_EQ(counter_.m_particles.size(), 3u) << "the last run's particles stay";
        EXPECT_EQ(counter_.m_nResultCount, 3);
    }
    CDibImage smallest;
    Paint(smallest, 21, 21, 8, {});
    EXPECT_EQ(CountParticles(smallest, CountMethod::BrightnessDifference, counter_, none_), 0);
    CDibImage deep;
    // A 16-bit picture is neither 8 nor 24 bits: the run returns 0 and, unlike a refusal, empties
    // the particle list.
    ASSERT_EQ(deep.CreateBuffer(100, 60, 16), 1);
    std::memset(deep.m_pBits, 0, deep.BufferSize());
    EXPECT_EQ(CountParticles(deep, CountMethod::SimilarColour, counter_, none_), 0);
    EXPECT_TRUE(counter_.m_particles.empty());
}

TEST(AutoCounterSummary, TheFirstOfEqualsIsLargestOrSmallest) {
    std::vector<ParticleRecord> particles(5);
    // Ties: 49 first appears at index 1 and 9 first at index 3. The total 25+49+49+9+9 = 141 gives
    // a mean of 28.2.
    const int sizes[] = {25, 49, 49, 9, 9};
    for (int i = 0; i < 5; ++i) particles[i].nPixels = sizes[i];
    const CountSummary s = SummariseParticles(particles);
    EXPECT_EQ(s.count, 5);
    EXPECT_EQ(s.largest, 49);
    EXPECT_EQ(s.largestIndex, 1);
    EXPECT_EQ(s.smallest, 9);
    EXPECT_EQ(s.smallestIndex, 3);
    EXPECT_DOUBLE_EQ(s.mean, 141.0 / 5);
    wchar_t text[128];
    FormatCountResult(text, 128, s);
    // Lines are joined by CR LF, each label and value is separated by a tab, and the mean is shown
    // with one decimal.
    EXPECT_STREQ(text, L"Count:\t5\r\nMax:\t49px\r\nMin:\t9px\r\nAvg:\t28.2px");
}

namespace {

// Counts the pixels of a 32-bit picture that equal `colour`. GdiFlush lets pending GDI drawing
// reach the bits before they are read.
int CountColour(const CDibImage& img, COLORREF colour) {
    ::GdiFlush();
    int n = 0;
    for (int y = 0; y < img.m_nHeight; ++y) {
        const auto* cell = reinterpret_cast<const uint32_t*>(img.Row(y));
        for (int x = 0; x < img.m_nWidth; ++x)
            n += (cell[x] & 0xFFFFFF) == (((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF));
    }
    return n;
}

}  // namespace

TEST_F(AutoCounter, ThePreviewShowsTheMarksAndMaxAloneForOneParticle) {
    CDibImage preview;
    ASSERT_EQ(preview.Create(280, 210, 32), 1);
    CountView view;
    // The preview is set, so this run draws its marks into `preview`.
    view.preview = &preview;
    CDibImage one;
    Paint(one, 200, 150, 24, {{90, 70, 8}});
    ASSERT_EQ(CountParticles(one, CountMethod::SimilarColour, counter_, view), 1);
    EXPECT_GT(CountColour(preview, RGB(255, 255, 255)), 0) << "hit marks in the preview";
    EXPECT_GT(CountColour(preview, RGB(0, 255, 0)), 0) << "the green Max mark";
    // With one particle, largest and smallest are the same particle, and only the green Max mark
    // is drawn for it.
    EXPECT_EQ(CountColour(preview, RGB(255, 0, 0)), 0) << "no Min mark for a single particle";
    const CountSummary s = SummariseParticles(counter_.m_particles);
    EXPECT_EQ(s.largest, s.smallest);

    CDibImage two;
    // Areas of 64 and 16 px differ, so now the red Min mark appears too.
    Paint(two, 200, 150, 24, {{40, 40, 8}, {120, 90, 4}});
    ASSERT_EQ(CountParticles(two, CountMethod::SimilarColour, counter_, view), 2);
    EXPECT_GT(CountColour(preview, RGB(255, 0, 0)), 0) << "the red Min mark";
}

TEST_F(AutoCounter, AFinalRunsItemHoldsTheCentresInTheCountersStyle) {
    CDibImage img;
    // Centres are the mean pixel position: columns 20..24 give 22 and columns 70..72 give 71, and
    // rows likewise.
    Paint(img, 120, 80, 8, {{20, 20, 5}, {70, 40, 3}});
    // The item takes its line colour and width from m_proto.
    counter_.m_proto.m_crLine = RGB(1, 2, 3);
    counter_.m_proto.m_nLineWidth = 2;
    ASSERT_EQ(CountParticles(img, CountMethod::SimilarColour, counter_, none_), 2);
    // MakeCountItem hands back a new item owned by the caller, here the unique_ptr; the second
    // argument becomes m_nCamera.
    std::unique_ptr<CMeasureBase> item(MakeCountItem(counter_, 1));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_nKind, kKindCountPoints);
    EXPECT_EQ(item->m_nCamera, 1);
    EXPECT_EQ(item->m_crLine, RGB(1, 2, 3));
    EXPECT_EQ(item->m_nLineWidth, 2);
    // m_nPoints is the number of points used, while the arrays may hold more elements, hence the
    // GE checks.
    ASSERT_EQ(item->m_nPoints, 2);
    ASSERT_GE(item->m_points.m_nCount, 2);
    EXPECT_GE(item->m_selected.m_nCount, 2) << "a row flag per point";
    // The first value holds the particle count.
    EXPECT_DOUBLE_EQ(item->m_values[0], 2.0);
    std::vector<std::pair<double, double>> centres = {{item->m_points[0].x, item->m_points[0].y},
                                                      {item->m_points[1].x, item->m_points[1].y}};
    // Sorted because the particle order is not fixed.
    std::sort(centres.begin(), centres.end());
    EXPECT_EQ(centres[0], std::make_pair(22.0, 22.0));
    EXPECT_EQ(centres[1], std::make_pair(71.0, 41.0));

    // Repainting recreates the picture with ground only, so the next run finds no particles.
    Paint(img, 120, 80, 8, {});
    EXPECT_EQ(CountParticles(img, CountMethod::SimilarColour, counter_, none_), 0);
    EXPECT_EQ(MakeCountItem(counter_, 0), nullptr) << "no particles, no item";
}
