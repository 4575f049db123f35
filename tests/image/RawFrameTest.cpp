/*
 * Tests the camera-raw path. It checks CameraRawParams defaults and InitForFormat, and
 * RepitchRows, which moves packed rows in place out to the image stride. It also checks
 * ConvertRawFrame, which interleaves two fields of a sensor frame into destination rows or turns
 * YUV pairs into 24-bit colour. Img pairs a byte vector with an ImageDesc over it, so tests can
 * fill rows, set rcRoi and compare bytes; Raw builds a parameter block for a format and flip.
 * Destinations are often filled with 0xEE, so bytes a call must leave alone can be checked, and
 * refusal tests compare the returned error code.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "image/RawFrame.h"

namespace {

// A buffer with its descriptor; the region defaults to the whole image.
struct Img {
    std::vector<uint8_t> buf;
    ImageDesc d{};
    Img(int w, int h, int bpp, int stride = 0, uint8_t fill = 0) {
        // The default stride rounds each row up to a multiple of 4 bytes. Width 6 at 24 bits is 18
        // bytes, stored as 20.
        if (!stride) stride = ((w * bpp + 31) / 32) * 4;
        buf.assign(static_cast<size_t>(stride) * h, fill);
        d = {kImageDescSize, w, h, stride, bpp, buf.data(), {0, 0, w, h}};
    }
    // Rows are addressed through the descriptor's stride, not the packed width.
    uint8_t* Row(int y) { return buf.data() + static_cast<size_t>(y) * d.nStride; }
};

// Every call goes through InitForFormat, so each test starts from the reset defaults that
// DefaultsAndReset checks.
CameraRawParams Raw(int format, int flip = 0) {
    CameraRawParams p;
    p.InitForFormat(format, flip);
    return p;
}

}  // namespace

TEST(CameraRawParams, DefaultsAndReset) {
    CameraRawParams p;
    EXPECT_EQ(p.nSize, static_cast<int32_t>(sizeof(CameraRawParams)));
    EXPECT_EQ(p.nKind, PARAM_KIND_CAMERA_RAW);
    EXPECT_EQ(p.bFlip, 0);
    EXPECT_EQ(p.nRawFormat, 0);
    EXPECT_EQ(p.bThresholdShift8, 1);
    EXPECT_EQ(p.bColor, 1);
    EXPECT_EQ(p.nDefectThreshold, 50);
    EXPECT_EQ(p.nGainB + p.nGainG + p.nGainR, 300);
    EXPECT_EQ(p.nDefectMode, DEFECT_MODE_CORRECT);
    // The defect list and threshold are changed first, so the test can show that InitForFormat
    // resets them while storing the new format and flip.
    p.defects.push_back({1, 2});
    p.nDefectThreshold = 7;
    p.InitForFormat(5, 1);
    EXPECT_EQ(p.nRawFormat, 5);
    EXPECT_EQ(p.bFlip, 1);
    EXPECT_EQ(p.nDefectThreshold, 50);
    EXPECT_TRUE(p.defects.empty());
}

TEST(RawFrame, RepitchPlainMovesPackedRowsToStride) {
    // Width 10 at 8 bits packs 10 bytes a row, but the stride is 12. Packed row 1 therefore starts
    // at byte 10 and must end up at byte 12.
    Img img(10, 2, 8, 12);
    for (int i = 0; i < 20; ++i) img.buf[i] = static_cast<uint8_t>(i + 1);
    CameraRawParams p = Raw(0);
    ASSERT_EQ(RepitchRows(&img.d, nullptr, &p, 0, 0), IMG_OK);
    for (int c = 0; c < 10; ++c) {
        EXPECT_EQ(img.Row(0)[c], c + 1);
        EXPECT_EQ(img.Row(1)[c], c + 11);
    }
}

TEST(RawFrame, RepitchFormat6TakesEvenPackedRows) {
    // Width 9: packed rows are 10 pixels and the tenth lands in column 9, in the row fill.
    Img img(9, 3, 16, 20);
    auto* s = reinterpret_cast<uint16_t*>(img.buf.data());
    // Thirty packed samples, 1000 + 10r + c, make three runs of 10. Each run must read back in
    // order from its stride-20 row.
    for (int i = 0; i < 30; ++i) s[i] = static_cast<uint16_t>(1000 + i);
    CameraRawParams p = Raw(6);
    ASSERT_EQ(RepitchRows(&img.d, nullptr, &p, 0, 0), IMG_OK);
    for (int r = 0; r < 3; ++r) {
        auto* row = reinterpret_cast<uint16_t*>(img.Row(r));
        for (int c = 0; c < 10; ++c) EXPECT_EQ(row[c], 1000 + 10 * r + c) << r << "," << c;
    }
}

TEST(RawFrame, RepitchRegionMovesOnlyFromLeftAndRows) {
    // Region columns 2..5, rows 1..2 of a 24-bit image: rows 1 and 2 move their last 4 pixels.
    Img img(6, 3, 24, 20);
    for (int i = 0; i < 54; ++i) img.buf[i] = static_cast<uint8_t>(i + 1);
    const std::vector<uint8_t> before = img.buf;
    img.d.rcRoi = {2, 1, 6, 3};
    CameraRawParams p = Raw(0);
    ASSERT_EQ(RepitchRows(&img.d, nullptr, &p, 0, 0), IMG_OK);
    for (int r = 1; r < 3; ++r)
        for (int b = 6; b < 18; ++b) EXPECT_EQ(img.Row(r)[b], before[r * 18 + b]) << r << "," << b;
    for (int b = 0; b < 20; ++b) EXPECT_EQ(img.buf[b], before[b]);  // row 0 untouched
}

TEST(RawFrame, RepitchRefusals) {
    CameraRawParams p = Raw(6);
    Img odd(1, 2, 24, 4);  // the padded second pixel has no room in a 4-byte row
    odd.buf.assign(odd.buf.size(), 9);
    EXPECT_EQ(RepitchRows(&odd.d, nullptr, &p, 0, 0), IMG_ERR_NOT_SUPPORTED);
    // The refused call left every byte at its fill of 9.
    EXPECT_EQ(odd.buf, std::vector<uint8_t>(8, 9));
    Img wide(4, 2, 32);
    EXPECT_EQ(RepitchRows(&wide.d, nullptr, &p, 0, 0), IMG_ERR_FORMAT);
    // A block of size 12 with the camera-raw kind is refused as too small, and a block of another
    // kind is refused as the wrong kind. A defaults block of size 12 is accepted.
    ImgParams shortBlock{12, PARAM_KIND_CAMERA_RAW, 0}, other{68, PARAM_KIND_THRESHOLD, 0},
        defaults{12, PARAM_KIND_DEFAULTS, 0};
    Img img(10, 2, 8, 12);
    EXPECT_EQ(RepitchRows(&img.d, nullptr, &shortBlock, 0, 0), IMG_ERR_TOO_SMALL);
    EXPECT_EQ(RepitchRows(&img.d, nullptr, &other, 0, 0), IMG_ERR_PARAM_KIND);
    EXPECT_EQ(RepitchRows(&img.d, nullptr, nullptr, 0, 0), IMG_ERR_NULL_ARG);
    EXPECT_EQ(RepitchRows(&img.d, nullptr, &defaults, 0, 0), IMG_OK);
}

TEST(RawFrame, Format1InterleavesTheTwoFields) {
    // Source rows of 1600 bytes: field line L is source row L, the second field starts at row 657.
    Img src(1600, 1400, 8);
    for (int r = 0; r < 1400; ++r)
        for (int c = 0; c < 1600; c += 97) src.Row(r)[c] = static_cast<uint8_t>(r * 3 + c);
    Img dst(1600, 1400, 8, 0, 0xEE);
    src.d.rcRoi = {0, 0, 1600, 1400};  // taller than 1314: still 657 pairs
    CameraRawParams p = Raw(1);
    ASSERT_EQ(ConvertRawFrame(&dst.d, &src.d, &p, 0, 0), IMG_OK);
    for (int k = 0; k < 657; k += 41)
        for (int c = 0; c < 1600; c += 97) {
            EXPECT_EQ(dst.Row(2 * k)[c], src.Row(k)[c]);
            EXPECT_EQ(dst.Row(2 * k + 1)[c], src.Row(657 + k)[c]);
        }
    EXPECT_EQ(dst.Row(1314)[0], 0xEE);
}

TEST(RawFrame, Format2PutsSecondFieldLineFirst) {
    const int S = 2288;
    Img src(S, 1850, 8);
    for (size_t i = 0; i < src.buf.size(); ++i) src.buf[i] = static_cast<uint8_t>(i * 7 + i / 251);
    src.d.rcRoi = {4, 0, 100, 20};  // x 4, w 100, h 20: ten pairs of 100 bytes
    Img dst(100, 20, 8);
    CameraRawParams p = Raw(2);
    ASSERT_EQ(ConvertRawFrame(&dst.d, &src.d, &p, 0, 0), IMG_OK);
    for (int k = 0; k < 10; ++k)
        for (int c = 0; c < 96; ++c) {
            // Even rows come from the block at 2102100 and odd rows from line k + 1 of the block
            // at 0, each starting at column 4 of a line S bytes long.
            EXPECT_EQ(dst.Row(2 * k)[c], src.buf[2102100 + S * k + 4 + c]);
            EXPECT_EQ(dst.Row(2 * k + 1)[c], src.buf[S * (k + 1) + 4 + c]);
        }
}

TEST(RawFrame, Format4CountsPairsFromTheWindowTop) {
    Img src(2894, 2100, 8);
    for (size_t i = 0; i < src.buf.size(); ++i) src.buf[i] = static_cast<uint8_t>(i % 253);
    Img dst(2894, 1920, 8, 0, 0xEE);
    CameraRawParams p = Raw(4);
    src.d.rcRoi = {0, 0, 2894, 1920};
    ASSERT_EQ(ConvertRawFrame(&dst.d, &src.d, &p, 0, 0), IMG_OK);
    // The 1920 rows make 960 pairs, so row 1919 is the odd row of pair 959.
    EXPECT_EQ(dst.Row(1919)[2893], src.buf[3160568 + 2894 * 959 + 2893]);
    EXPECT_EQ(dst.Row(0)[0], src.buf[226052]);

    dst.buf.assign(dst.buf.size(), 0xEE);
    src.d.rcRoi = {0, 100, 2894, 1920};  // 860 pairs starting at field line 50
    ASSERT_EQ(ConvertRawFrame(&dst.d, &src.d, &p, 0, 0), IMG_OK);
    EXPECT_EQ(dst.Row(0)[5], src.buf[226052 + 2894 * 50 + 5]);
    EXPECT_EQ(dst.Row(1)[5], src.buf[3160568 + 2894 * 50 + 5]);
    EXPECT_EQ(dst.Row(1719)[0], src.buf[3160568 + 2894 * 909]);
    EXPECT_EQ(dst.Row(1720)[0], 0xEE);
}

TEST(RawFrame, Format3SixteenBitFlipFillsFromTheRegionBottom) {
    Img src(3000, 2100, 16);
    auto* s = reinterpret_cast<uint16_t*>(src.buf.data());
    for (size_t i = 0; i < src.buf.size() / 2; ++i) s[i] = static_cast<uint16_t>(i * 13);
    src.d.rcRoi = {2, 0, 6, 4};  // two pairs of 6 samples from sample 2 of each line
    Img dst(6, 4, 16, 0, 0xEE);
    CameraRawParams p = Raw(3, 1);
    ASSERT_EQ(ConvertRawFrame(&dst.d, &src.d, &p, 0, 0), IMG_OK);
    auto at = [&](int row, int c) { return reinterpret_cast<uint16_t*>(dst.Row(row))[c]; };
    auto field = [&](size_t byteOffset, int c) { return s[byteOffset / 2 + c]; };
    for (int c = 0; c < 6; ++c) {
        // With flip, pair 0 fills the region's bottom two rows: row 3 from the block at 29350 and
        // row 2 from the block at 6178106. Pair 1, one 5788-byte line further on, fills rows 1 and
        // 0. The added 4 bytes are the region's left edge of 2 samples.
        EXPECT_EQ(at(3, c), field(29350 + 4, c));
        EXPECT_EQ(at(2, c), field(6178106 + 4, c));
        EXPECT_EQ(at(1, c), field(29350 + 5788 + 4, c));
        EXPECT_EQ(at(0, c), field(6178106 + 5788 + 4, c));
    }
}

TEST(RawFrame, FieldLayoutNeverReadsPastTheSource) {
    Img src(1600, 10, 8, 0, 5);  // far too small for the second field
    src.d.rcRoi = {0, 0, 1600, 10};
    Img dst(1600, 10, 8, 0, 0xEE);
    CameraRawParams p = Raw(1);
    // The second field would start far past this 16000-byte buffer. No pair is written, even
    // though first-field lines fit, and the call still returns IMG_OK.
    EXPECT_EQ(ConvertRawFrame(&dst.d, &src.d, &p, 0, 0), IMG_OK);
    EXPECT_EQ(dst.buf, std::vector<uint8_t>(dst.buf.size(), 0xEE));
}

TEST(RawFrame, YuvPixels) {
    // Each case is one pair: bytes Y0 U Y1 V of a 2-pixel 16-bit source, whose shared U and V
    // produce two BGR pixels.
    struct Case { uint8_t y0, u, y1, v; uint8_t b0, g0, r0, b1, g1, r1; } cases[] = {
        {128, 128, 128, 128, 128, 128, 128, 128, 128, 128},
        {255, 128, 255, 255, 255, 181, 255, 255, 181, 255},  // R clamped at 255
        // u 72, v -78: B 246.3, G 116.9, R 11.08; Y 10: R below 0 becomes 0
        {100, 200, 10, 50, 246, 116, 11, 156, 26, 0},
        {0, 0, 0, 0, 0, 124, 0, 0, 124, 0},
    };
    for (const Case& k : cases) {
        Img src(2, 1, 16);
        src.buf[0] = k.y0, src.buf[1] = k.u, src.buf[2] = k.y1, src.buf[3] = k.v;
        Img dst(2, 1, 24);
        CameraRawParams p = Raw(7);
        ASSERT_EQ(ConvertRawFrame(&dst.d, &src.d, &p, 0, 0), IMG_OK);
        const uint8_t* o = dst.Row(0);
        EXPECT_EQ(o[0], k.b0); EXPECT_EQ(o[1], k.g0); EXPECT_EQ(o[2], k.r0);
        EXPECT_EQ(o[3], k.b1); EXPECT_EQ(o[4], k.g1); EXPECT_EQ(o[5], k.r1);
    }
}

TEST(RawFrame, YuvRowsFlipRegionsAndOddWidth) {
    // Three pixels per row; each row's luma is its row number x 50, chroma neutral except the
    // odd last pixel, whose V would come from a partner it lacks.
    Img src(4, 3, 16);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            src.Row(r)[2 * c] = static_cast<uint8_t>(50 * r + 10);
            src.Row(r)[2 * c + 1] = 128;
        }
    src.Row(0)[3] = 228;  // V of pair 0 in row 0: +100 red
    // The 3-pixel-wide source region makes the third pixel the odd one. The destination region
    // starts at column 1, row 1, so converted pixel x lands at byte 3 * (x + 1) of rows 1..3.
    src.d.rcRoi = {0, 0, 3, 3};
    Img dst(5, 4, 24, 16, 0xEE);
    dst.d.rcRoi = {1, 1, 5, 4};
    CameraRawParams p = Raw(8, 1);
    ASSERT_EQ(ConvertRawFrame(&dst.d, &src.d, &p, 0, 0), IMG_OK);
    // Flipped: destination row 1 is source row 2 (luma 110), row 3 is source row 0 (luma 10).
    EXPECT_EQ(dst.Row(1)[3], 110);
    EXPECT_EQ(dst.Row(3)[3 + 2], 123);            // 10 + 1.14 x 100 is 123.999... in double
    EXPECT_EQ(dst.Row(3)[3 * 3 + 2], 123);        // odd last pixel keeps the pair's V
    EXPECT_EQ(dst.Row(3)[3 * 4], 0xEE);           // beyond the three converted pixels
    EXPECT_EQ(dst.Row(0)[3], 0xEE);               // outside the region
    EXPECT_EQ(dst.Row(1)[0], 0xEE);
}

TEST(RawFrame, ConvertRefusals) {
    Img src8(8, 4, 8), src16(8, 4, 16), dst8(8, 4, 8), dst24(8, 4, 24);
    CameraRawParams f6 = Raw(6), f1 = Raw(1), f7 = Raw(7), f9 = Raw(9);
    // ConvertRawFrame refuses format 6 with IMG_ERR_MODE, though RepitchRows accepts it. Format 9
    // is refused the same way.
    EXPECT_EQ(ConvertRawFrame(&dst8.d, &src8.d, &f6, 0, 0), IMG_ERR_MODE);
    EXPECT_EQ(ConvertRawFrame(&dst8.d, &src8.d, &f9, 0, 0), IMG_ERR_MODE);
    // Field format 1 is refused when the source and destination depths differ. YUV format 7 needs
    // a 16-bit source and a 24-bit destination.
    EXPECT_EQ(ConvertRawFrame(&dst8.d, &src16.d, &f1, 0, 0), IMG_ERR_FORMAT);
    EXPECT_EQ(ConvertRawFrame(&dst24.d, &src8.d, &f1, 0, 0), IMG_ERR_FORMAT);
    EXPECT_EQ(ConvertRawFrame(&dst8.d, &src16.d, &f7, 0, 0), IMG_ERR_FORMAT);
    EXPECT_EQ(ConvertRawFrame(&dst24.d, &src16.d, &f7, 0, 0), IMG_OK);
    EXPECT_EQ(ConvertRawFrame(&dst8.d, nullptr, &f1, 0, 0), IMG_ERR_NULL_ARG);
    ImgParams defaults{12, PARAM_KIND_DEFAULTS, 0};  // raw format 0
    EXPECT_EQ(ConvertRawFrame(&dst8.d, &src8.d, &defaults, 0, 0), IMG_ERR_MODE);
    // A region whose right edge of 9 passes the 8-pixel width is refused with IMG_ERR_ROI.
    src8.d.rcRoi = {0, 0, 9, 4};
    EXPECT_EQ(ConvertRawFrame(&dst8.d, &src8.d, &f1, 0, 0), IMG_ERR_ROI);
}

TEST(RawFrame, FieldLayoutOffsetsOfEveryFormatAndDepth) {
    // Window x 2, y 2, right 10, bottom 8; source stride 4096. Offsets as the sensor layouts give
    // them, in bytes, for pair k.
    struct Case { int format, bits, pairs, bytes; int64_t a0, aStep, b0, bStep; } cases[] = {
        {1, 8, 4, 10, 1600 + 2, 1600, 1600 + 2 + 1051200, 1600},
        {1, 16, 4, 20, 3200 + 4, 3200, 3200 + 4 + 2102400, 3200},
        {2, 8, 4, 10, 2102100 + 2288 + 2, 4096, 2288 + 4096 + 2, 4096},
        {2, 16, 4, 20, 4204200 + 4576 + 4, 4096, 4576 + 4096 + 4, 4096},
        {3, 8, 4, 10, 14675 + 2894 + 2, 2894, 3089053 + 2894 + 2, 2894},
        {3, 16, 4, 20, 29350 + 5788 + 4, 5788, 6178106 + 5788 + 4, 5788},
        {4, 8, 2, 8, 226052 + 2894 + 2, 2894, 3160568 + 2894 + 2, 2894},
        {4, 16, 2, 16, 452104 + 5788 + 4, 5788, 6321136 + 5788 + 4, 5788},
        {5, 8, 2, 8, 12800 + 2560 + 2, 2560, 2608640 + 2560 + 2, 2560},
        {5, 16, 2, 16, 25600 + 5120 + 4, 5120, 5217280 + 5120 + 4, 5120},
    };
    std::vector<uint8_t> raw(4096u * 2048);
    // Bytes come from a multiplicative hash of their offset, so a copy from a wrong offset is
    // unlikely to match.
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
    for (const Case& c : cases) {
        const int s = c.bits / 8;
        // The width is 4096 bytes divided by the sample size, so 8- and 16-bit cases share the
        // same bytes and stride.
        ImageDesc src{kImageDescSize, 4096 / s, 2048, 4096, c.bits, raw.data(), {2, 2, 10, 8}};
        Img dst(10, 10, c.bits, 0, 0xEE);
        CameraRawParams p = Raw(c.format);
        ASSERT_EQ(ConvertRawFrame(&dst.d, &src, &p, 0, 0), IMG_OK);
        for (int k = 0; k < c.pairs; ++k) {
            // Pair k fills row 2k from the a block and row 2k + 1 from the b block, each c.bytes
            // long, stepping one source line per pair.
            const uint8_t* a = raw.data() + c.a0 + c.aStep * k;
            const uint8_t* b = raw.data() + c.b0 + c.bStep * k;
            EXPECT_TRUE(std::equal(a, a + c.bytes, dst.Row(2 * k))) << c.format << "/" << c.bits << " pair " << k;
            EXPECT_TRUE(std::equal(b, b + c.bytes, dst.Row(2 * k + 1))) << c.format << "/" << c.bits << " pair " << k;
            if (c.bytes < 10 * s) {  // window-relative width: the rest of the row stays
                EXPECT_EQ(dst.Row(2 * k)[c.bytes], 0xEE);
            }
        }
        // The row after the last pair keeps its fill, so no extra pair was written.
        EXPECT_EQ(dst.Row(2 * c.pairs)[0], 0xEE) << c.format << "/" << c.bits;
    }
}
