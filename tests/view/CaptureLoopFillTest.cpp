/*
 * Tests the helpers that fill a capture slot: repairing listed defect pixels, placing the defect
 * list inside the shown part of the sensor, copying a wide raw frame, choosing its start row,
 * mapping raw Bayer types, deciding when a frame needs conversion, and repacking rows. Each test
 * builds its images with Numbered, which gives every pixel a value from its position, and reads
 * them back with At, so each expected value can be traced from its coordinates.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "view/FrameFill.h"

using namespace dv::view;

namespace {

// An image whose pixel at (u, r) from the top-left holds 10 r + u (8 bit) or 1000 r + u (16 bit).
CDibImage Numbered(int w, int h, int bpp) {
    // Row 0 of the buffer is the bottom line, so row r counted from the top is stored at Row(h - 1
    // - r); At uses the same mapping to read it back.
    CDibImage img;
    EXPECT_EQ(1, img.CreateBuffer(w, h, bpp));
    for (int r = 0; r < h; ++r)
        for (int u = 0; u < w; ++u) {
            BYTE* p = img.Row(h - 1 - r) + u * (bpp / 8);
            if (bpp == 8) p[0] = static_cast<BYTE>(10 * r + u);
            else {
                // 16-bit pixels are stored low byte first; a 5 x 3 image reaches at most 2004.
                const int v = 1000 * r + u;
                p[0] = static_cast<BYTE>(v), p[1] = static_cast<BYTE>(v >> 8);
            }
        }
    return img;
}

int At(const CDibImage& img, int u, int r) {
    const BYTE* p = img.Row(img.m_nHeight - 1 - r) + u * (img.m_nBpp / 8);
    return img.m_nBpp == 16 ? (p[0] | (p[1] << 8)) : p[0];
}

TEST(CaptureLoopFillTest, DefectTakesNearestUnlistedNeighbours) {
    CDibImage slot = Numbered(6, 4, 8);
    const SensorWindow whole{0, 0, 6, 4};
    // (2, 1) has a listed left neighbour (1, 1): its left value comes from (0, 1).
    // (0, 2) sits in column 0: no left neighbour, mean of right, above and below.
    std::vector<std::pair<int, int>> defects = {{2, 1}, {1, 1}, {0, 2}, {9, 9}};
    // (2, 1) holds 12; its listed left neighbour (1, 1) is skipped for (0, 1) = 10, with right 13,
    // above 2 and below 22, giving 47 / 4 = 11. (9, 9) lies outside the 6 x 4 image and changes
    // nothing.
    ASSERT_EQ(1, RepairDefectPixels(slot, defects, whole));
    EXPECT_EQ((10 + 13 + 2 + 22) / 4, At(slot, 2, 1));
    EXPECT_EQ((10 + 13 + 1 + 21) / 4, At(slot, 1, 1));  // its right neighbour (2, 1) is listed too
    // Right 21, above 10 and below 30 give 61 / 3 = 20.
    EXPECT_EQ((21 + 10 + 30) / 3, At(slot, 0, 2));
    EXPECT_EQ(33, At(slot, 3, 3)) << "others untouched";
}

TEST(CaptureLoopFillTest, DefectsAreFoundThroughTheOutputWindow) {
    // A sensor of 100 rows; the slot shows rows 87..89 (height 3, y start 10) from column 20.
    const SensorWindow w = DefectRepairWindow(1, 20, 5, 10, 3, 64, 100);
    EXPECT_EQ(20, w.left);
    EXPECT_EQ(25, w.right);
    // Rows are counted from the far edge of the sensor: 100 - 10 - 3 = 87, and bottom 90 is one
    // past the last shown row.
    EXPECT_EQ(87, w.top);
    EXPECT_EQ(90, w.bottom);
    // With a first argument of 0 the window is the whole 64 x 100 sensor.
    const SensorWindow whole = DefectRepairWindow(0, 20, 5, 10, 3, 64, 100);
    EXPECT_EQ(0, whole.left);
    EXPECT_EQ(64, whole.right);
    EXPECT_EQ(0, whole.top);
    EXPECT_EQ(100, whole.bottom);

    CDibImage slot = Numbered(5, 3, 16);
    // (22, 88) falls on slot pixel (2, 1). (19, 88) lies left of column 20, and (22, 90) is on row
    // 90, which the window excludes, so neither is repaired.
    std::vector<std::pair<int, int>> defects = {{22, 88}, {19, 88}, {22, 90}};
    ASSERT_EQ(1, RepairDefectPixels(slot, defects, w));
    // Slot pixel (2, 1) holds 1002; its neighbours are 1001, 1003, 2 and 2002, which sum to 4008,
    // and 4008 / 4 = 1002.
    EXPECT_EQ((1001 + 1003 + 2 + 2002) / 4, At(slot, 2, 1));
    EXPECT_EQ(1000, At(slot, 0, 1)) << "a defect outside the window is skipped";
}

TEST(CaptureLoopFillTest, WideFrameCopiesStayInsideTheRawSlot) {
    CDibImage raw = Numbered(8, 4, 8);
    CDibImage target;
    ASSERT_EQ(1, target.CreateBuffer(4, 4, 8));
    std::memset(target.m_pBits, 0xEE, target.BufferSize());
    // From byte 6 only two bytes of each raw row remain; from buffer row 2 only two rows.
    ASSERT_EQ(1, ConvertWideFrame(raw, target, 6, 2));
    EXPECT_EQ(raw.Row(2)[6], target.Row(0)[0]);
    EXPECT_EQ(raw.Row(3)[7], target.Row(1)[1]);
    EXPECT_EQ(0xEE, target.Row(0)[2]) << "bytes past the raw row are not read";
    EXPECT_EQ(0xEE, target.Row(2)[0]) << "rows past the raw slot are not read";
    EXPECT_EQ(1, ConvertWideFrame(raw, target, 100, 0)) << "a start past the row copies nothing";
    // A frame cannot be copied onto itself, and an empty source gives 0.
    EXPECT_EQ(0, ConvertWideFrame(raw, raw, 0, 0));
    EXPECT_EQ(0, ConvertWideFrame(CDibImage(), target, 0, 0));

    CDibImage inside;
    ASSERT_EQ(1, inside.CreateBuffer(4, 2, 8));
    // A target that fits takes 4 bytes from byte 2 of raw rows 1 and 2.
    ASSERT_EQ(1, ConvertWideFrame(raw, inside, 2, 1));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(0, std::memcmp(raw.Row(1 + i) + 2, inside.Row(i), 4)) << i;
}

TEST(CaptureLoopFillTest, WideFrameStartRowFollowsTheMirror) {
    struct Case {
        int type, mirrorV, hardware, expect;
    } cases[] = {
        {67, 0, 0, 100 - 30 - 10},  // rows arrive upside down: counted from the bottom
        {67, 1, 0, 10},
        {67, 0, 1, 10},
        {22, 1, 1, 100 - 30 - 10},  // always for type 22
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expect, WideFrameStartRow(c.type, c.mirrorV, c.hardware, 100, 30, 10)) << c.type << c.mirrorV;
}

TEST(CaptureLoopFillTest, RawBayerTypesAndTheirFormats) {
    const int expect[][2] = {{59, 5}, {82, 1}, {83, 2}, {84, 3}, {85, 4}, {67, 0}, {86, 0}};
    for (const auto& e : expect) EXPECT_EQ(e[1], RawBayerFormat(e[0])) << e[0];
    CDibImage raw = Numbered(8, 4, 8), target = Numbered(8, 4, 8);
    // Type 67 has format 0, so the Bayer conversion returns 0 for it.
    EXPECT_EQ(0, ConvertBayerFrame(raw, target, 67, 0, RECT{0, 0, 8, 4}));
}

TEST(CaptureLoopFillTest, ConversionIsNeededForCutsAndSoftwareSubsampling) {
    struct Case {
        int type, w, h, sub, canSet, swSub, expect;
    } cases[] = {
        {29, 4000, 3000, 0, 1, 0, 0}, {29, 4000, 3000, 1, 1, 0, 1}, {29, 2048, 1080, 1, 1, 0, 0},
        {29, 2048, 1080, 0, 1, 0, 1}, {67, 640, 480, 0, 0, 0, 1},   {67, 1280, 1024, 0, 0, 0, 0},
        {67, 640, 480, 0, 1, 0, 0},   {67, 640, 480, 2, 1, 1, 1},
    };
    // For type 29, 4000 x 3000 needs conversion only with subsampling, and 2048 x 1080 only
    // without it. For type 67 at 640 x 480, the frame is converted when the size cannot be set, or
    // when software subsampling is on. A size equal to the last two limits, 1280 x 1024, needs no
    // conversion.
    for (const Case& c : cases)
        EXPECT_EQ(c.expect, NeedsConversionFor(c.type, c.w, c.h, c.sub, c.canSet, 1280, 1024, c.swSub))
            << c.type << " " << c.w << "x" << c.h;
}

TEST(CaptureLoopFillTest, RepackSpreadsPackedRowsAndFlipsTypes91To95) {
    // Packed rows of 3 pixels at the buffer's start (stride 4).
    CDibImage slot;
    ASSERT_EQ(1, slot.CreateBuffer(3, 2, 8));
    const BYTE packed[] = {1, 2, 3, 4, 5, 6};
    std::memcpy(slot.m_pBits, packed, sizeof(packed));
    // Rows of 3 bytes sit at a stride of 4, so the packed bytes 4..6 must move from offset 3 into
    // Row(1).
    ASSERT_EQ(1, RepackFrame(slot, 67));
    EXPECT_EQ(0, std::memcmp(slot.Row(0), packed, 3));
    EXPECT_EQ(0, std::memcmp(slot.Row(1), packed + 3, 3));

    CDibImage flipped = Numbered(4, 3, 8);
    // Type 93 is turned upside down: the top left now reads 20, the old row 2, and the bottom
    // right reads 3, the old row 0.
    ASSERT_EQ(1, RepackFrame(flipped, 93));
    EXPECT_EQ(20, At(flipped, 0, 0));
    EXPECT_EQ(3, At(flipped, 3, 2));

    CDibImage last = Numbered(4, 4, 8);
    // The stored last row becomes a byte-for-byte copy of stored row 1.
    PatchLastRowType95(last);
    EXPECT_EQ(0, std::memcmp(last.Row(3), last.Row(1), last.m_nStride));
}

}  // namespace
