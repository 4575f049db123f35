/*
 * Table-driven tests for the bit-depth entry points: shifting samples down to their significant
 * bits (optionally exchanging R and B), reducing to 8 bits, and expanding to 16 bits with or
 * without flipping the rows. Samples owns a 4-byte-aligned pixel buffer plus the ImageDesc that
 * points into it, and reads and writes whole pixels as per-channel values. RunCases fills every
 * pixel of a 3x2 source with one value and calls an entry either in place (null source) or into a
 * fresh destination. It then compares each pixel or, on an error status, checks that nothing
 * changed. Further tests cover flipped rows with offset regions, row fill bytes, parameter blocks
 * and descriptor checks.
 */
#include <gtest/gtest.h>

#include <vector>

#include "image/BitDepthConvert.h"

namespace {

// An image whose samples are bytes (8, 24, 32 bpp) or little-endian 16-bit words (16, 48, 64 bpp).
struct Samples {
    // desc.pBits points into this vector, so a copy of Samples would keep addressing the original
    // object's buffer.
    std::vector<uint8_t> buf;
    ImageDesc desc{};
    // Set once by the constructor; Get reads exactly channels values per pixel, while Set writes
    // as many as it is given.
    int sampleBytes, channels;
    Samples(int w, int h, int bits, uint8_t fill = 0xEE, int guard = 0) {
        // 16, 48 and 64 bpp hold 2-byte samples; every other depth is treated as bytes, so 40 bpp
        // becomes five 1-byte channels.
        sampleBytes = (bits == 16 || bits == 48 || bits == 64) ? 2 : 1;
        channels = bits / 8 / sampleBytes;
        // Rows are padded to a multiple of 4 bytes: 3 pixels at 16 bpp need 6 bytes, and (6 + 3) &
        // ~3 gives a stride of 8, leaving two fill bytes per row.
        const int stride = (w * bits / 8 + 3) & ~3;
        // The guard bytes after the last row get the same fill value, so a write past the image
        // shows up as a changed guard byte.
        buf.assign(static_cast<size_t>(stride) * h + guard, fill);
        // The region of interest starts out covering the whole image; tests overwrite rcRoi to
        // narrow it.
        desc = ImageDesc{sizeof(ImageDesc), w, h, stride, bits, buf.data(), {0, 0, w, h}};
    }
    // Writes v[c] into channel c as a little-endian word at 2-byte depths, or as its low byte
    // otherwise; channels beyond v.size() keep their previous bytes.
    void Set(int x, int y, const std::vector<unsigned>& v) {
        uint8_t* p = PixelAt(&desc, x, y);
        for (size_t c = 0; c < v.size(); ++c) {
            p[c * sampleBytes] = v[c] & 0xFF;
            if (sampleBytes == 2) p[c * 2 + 1] = (v[c] >> 8) & 0xFF;
        }
    }
    std::vector<unsigned> Get(int x, int y) const {
        const uint8_t* p = PixelAt(&desc, x, y);
        std::vector<unsigned> v;
        // Reassembles each 16-bit sample from its low byte at 2c and its high byte at 2c + 1,
        // matching what Set wrote.
        for (int c = 0; c < channels; ++c) v.push_back(sampleBytes == 2 ? p[2 * c] | (p[2 * c + 1] << 8) : p[c]);
        return v;
    }
};

using Entry = int (*)(const ImageDesc*, const ImageDesc*, void*, int, int);

// One row of a conversion table: the entry to call, the source and destination depths, the
// parameter block contents, the value written to every source pixel, the value expected in every
// result pixel, and the expected status.
struct Case {
    const char* what;
    Entry fn;
    int srcBits;
    int dstBits;  // 0: in place, no source
    // Passed to BitDepthParams as the significant bit count and the LSB-aligned flag.
    int bits, lsb;
    // out is left empty in error cases because no result pixel is compared then.
    std::vector<unsigned> in, out;
    int status;
};

void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BitDepthParams p(c.bits, c.lsb);
        // Every case uses a 3x2 image filled with 0xEE, so padding bytes are nonzero and a stray
        // write would be visible.
        Samples src(3, 2, c.srcBits);
        // All six pixels get the same value, so row order cannot affect the result; the flipped
        // entry's row reversal is checked in a separate test.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) src.Set(x, y, c.in);
        // In-place cases hand the source descriptor over as the destination and pass a null
        // source.
        if (c.dstBits == 0) {
            ASSERT_EQ(c.fn(&src.desc, nullptr, &p, 0, 0), c.status);
            // A refused in-place call must leave the input values in every pixel.
            const std::vector<unsigned>& expect = c.status == IMG_OK ? c.out : c.in;
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x) ASSERT_EQ(src.Get(x, y), expect) << x << "," << y;
            continue;
        }
        Samples dst(3, 2, c.dstBits);
        // Snapshot of the whole destination, padding included, taken before the call.
        const std::vector<uint8_t> untouched = dst.buf;
        ASSERT_EQ(c.fn(&dst.desc, &src.desc, &p, 0, 0), c.status);
        if (c.status != IMG_OK) {
            // On any error status the destination must be byte-for-byte unchanged.
            EXPECT_EQ(dst.buf, untouched);
            continue;
        }
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) ASSERT_EQ(dst.Get(x, y), c.out) << x << "," << y;
    }
}

}  // namespace

// The shift is right by 16 - N: N 12 turns 0xABC0 into 0x0ABC and N 10 turns 0xFFC0 into 0x03FF,
// for every 16-bit sample including the fourth at 64 bpp. The plain entry refuses N 13 and 16,
// while the swapping one accepts 13; byte depths are left alone or copied. The swapping entry
// exchanges samples 0 and 2 before shifting: 48 bpp with N 12 turns {0x1000, 0x2000, 0x3000} into
// {0x300, 0x200, 0x100}.
TEST(BitDepth, ShiftTables) {
    RunCases({
        {"16, N 10: MSB to LSB", ShiftToSignificantBits, 16, 0, 10, 1, {0xFFC0}, {0x03FF}, IMG_OK},
        {"16, N 12", ShiftToSignificantBits, 16, 0, 12, 1, {0xABC0}, {0x0ABC}, IMG_OK},
        {"16, N 14, LSB flag not read", ShiftToSignificantBits, 16, 0, 14, 0, {0xFFFC}, {0x3FFF}, IMG_OK},
        {"16, N 13 refused", ShiftToSignificantBits, 16, 0, 13, 1, {0xFFF8}, {}, IMG_ERR_MODE},
        {"16, N 16 refused", ShiftToSignificantBits, 16, 0, 16, 1, {0xFFFF}, {}, IMG_ERR_MODE},
        {"48, N 12", ShiftToSignificantBits, 48, 0, 12, 1, {0x1000, 0x2000, 0x3000}, {0x100, 0x200, 0x300}, IMG_OK},
        {"64, N 10, sample 3 too", ShiftToSignificantBits, 64, 0, 10, 1, {0xFFC0, 0x8000, 0x0040, 0x4000},
         {0x3FF, 0x200, 0x1, 0x100}, IMG_OK},
        {"24: nothing to do in place", ShiftToSignificantBits, 24, 0, 13, 1, {10, 20, 30}, {10, 20, 30}, IMG_OK},
        {"32 copied from a source", ShiftToSignificantBits, 32, 32, 10, 1, {1, 2, 3, 4}, {1, 2, 3, 4}, IMG_OK},
        {"16 from a source", ShiftToSignificantBits, 16, 16, 12, 1, {0xFFF0}, {0x0FFF}, IMG_OK},
        {"source format differs", ShiftToSignificantBits, 16, 8, 12, 1, {0xFFF0}, {}, IMG_ERR_FORMAT},
        {"40 bpp", ShiftToSignificantBits, 40, 0, 12, 1, {1, 2, 3, 4, 5}, {}, IMG_ERR_FORMAT},

        {"swap 16, N 13", ShiftToSignificantBitsSwapRB, 16, 0, 13, 1, {0xFFF8}, {0x1FFF}, IMG_OK},
        {"swap 16, N 16 refused", ShiftToSignificantBitsSwapRB, 16, 0, 16, 1, {0xFFFF}, {}, IMG_ERR_MODE},
        {"swap 8 refused", ShiftToSignificantBitsSwapRB, 8, 0, 10, 1, {7}, {}, IMG_ERR_MODE},
        {"swap 24", ShiftToSignificantBitsSwapRB, 24, 0, 10, 1, {10, 20, 30}, {30, 20, 10}, IMG_OK},
        {"swap 32 keeps byte 3", ShiftToSignificantBitsSwapRB, 32, 0, 16, 1, {10, 20, 30, 40}, {30, 20, 10, 40}, IMG_OK},
        {"swap 48, N 12", ShiftToSignificantBitsSwapRB, 48, 0, 12, 1, {0x1000, 0x2000, 0x3000},
         {0x0300, 0x0200, 0x0100}, IMG_OK},
        {"swap 64, N 13", ShiftToSignificantBitsSwapRB, 64, 0, 13, 1, {0x1000, 0x2000, 0x3000, 0xFFF8},
         {0x0600, 0x0400, 0x0200, 0x1FFF}, IMG_OK},
        {"swap 48 from a source", ShiftToSignificantBitsSwapRB, 48, 48, 10, 1, {0x0040, 0x0080, 0xFFC0},
         {0x3FF, 0x2, 0x1}, IMG_OK},
        {"swap 48, N 16 refused", ShiftToSignificantBitsSwapRB, 48, 0, 16, 1, {1, 2, 3}, {}, IMG_ERR_MODE},
    });
}

// With LSB-aligned N the result is bits N-1 to N-8: 4095 >> 4 = 255, while 4096 >> 4 = 256 wraps
// to 0 in a byte. MSB-aligned input gives its high byte whatever N is, so 0xAB00 gives 0xAB. The
// accepted pairs are 16 to 8, 48 or 64 to 24 (the fourth sample dropped), 32 to 24, and same-size
// 8 or 24 copies. N 16 at 2-byte depths and any other pair are format errors.
TEST(BitDepth, ReduceTable) {
    RunCases({
        {"16 to 8, N 12 LSB", ReduceTo8Bit, 16, 8, 12, 1, {4095}, {255}, IMG_OK},
        {"16 to 8, a 13th bit wraps", ReduceTo8Bit, 16, 8, 12, 1, {4096}, {0}, IMG_OK},
        {"16 to 8, N 12 MSB", ReduceTo8Bit, 16, 8, 12, 0, {0xFFF0}, {255}, IMG_OK},
        {"16 to 8, N 10 LSB", ReduceTo8Bit, 16, 8, 10, 1, {0x0155}, {0x55}, IMG_OK},
        {"16 to 8, N 13 LSB", ReduceTo8Bit, 16, 8, 13, 1, {0x1FE0}, {0xFF}, IMG_OK},
        {"16 to 8, N 14 MSB takes the high byte", ReduceTo8Bit, 16, 8, 14, 0, {0xAB00}, {0xAB}, IMG_OK},
        {"16 to 8, N 16 refused", ReduceTo8Bit, 16, 8, 16, 1, {0xFFFF}, {}, IMG_ERR_FORMAT},
        {"16 to 24 refused", ReduceTo8Bit, 16, 24, 12, 1, {0xFFF}, {}, IMG_ERR_FORMAT},
        {"48 to 24, N 14", ReduceTo8Bit, 48, 24, 14, 1, {0x3FFF, 0x2000, 0x0040}, {255, 128, 1}, IMG_OK},
        {"48 to 24, N 13 LSB", ReduceTo8Bit, 48, 24, 13, 1, {0x1FFF, 0x1000, 0x20}, {255, 128, 1}, IMG_OK},
        {"48 to 24, N 13 MSB takes the high bytes", ReduceTo8Bit, 48, 24, 13, 0, {0xFFF8, 0x8000, 0x0100},
         {255, 128, 1}, IMG_OK},
        {"64 to 24, N 10 MSB", ReduceTo8Bit, 64, 24, 10, 0, {0xFFC0, 0x8040, 0x0140, 0x1234}, {255, 128, 1}, IMG_OK},
        {"64 to 24 drops sample 3", ReduceTo8Bit, 64, 24, 10, 1, {1023, 512, 4, 77}, {255, 128, 1}, IMG_OK},
        {"48 to 24, N 16 refused", ReduceTo8Bit, 48, 24, 16, 1, {1, 2, 3}, {}, IMG_ERR_FORMAT},
        {"32 to 24 drops byte 3", ReduceTo8Bit, 32, 24, 16, 1, {1, 2, 3, 4}, {1, 2, 3}, IMG_OK},
        {"8 to 8 copies", ReduceTo8Bit, 8, 8, 16, 1, {9}, {9}, IMG_OK},
        {"24 to 24 copies", ReduceTo8Bit, 24, 24, 11, 1, {9, 8, 7}, {9, 8, 7}, IMG_OK},
        {"24 to 8 refused", ReduceTo8Bit, 24, 8, 10, 1, {9, 8, 7}, {}, IMG_ERR_FORMAT},
        {"32 to 32 refused", ReduceTo8Bit, 32, 32, 10, 1, {9, 8, 7, 6}, {}, IMG_ERR_FORMAT},
    });
}

// With LSB-aligned N the value shifts left by 16 - N and keeps 16 bits: N 14 turns 0xC001 into
// 0x30004, stored as 0x0004. MSB-aligned input and N 16 are copied unchanged, as are byte depths
// in the plain entry. The plain entry refuses N 11, and the flipped one refuses 15 and 11. The
// flipped entry also exchanges the first and third channels at 24, 32, 48 and 64 bpp, leaving the
// fourth, then shifts: 48 bpp with N 12 turns {1, 2, 3} into {0x30, 0x20, 0x10}.
TEST(BitDepth, ExpandTables) {
    RunCases({
        {"16, N 10 LSB", ExpandTo16Bit, 16, 16, 10, 1, {1023}, {0xFFC0}, IMG_OK},
        {"16, N 12 MSB copied", ExpandTo16Bit, 16, 16, 12, 0, {0x1234}, {0x1234}, IMG_OK},
        {"16, N 14 LSB, high bits drop", ExpandTo16Bit, 16, 16, 14, 1, {0xC001}, {0x0004}, IMG_OK},
        {"16, N 16 copied", ExpandTo16Bit, 16, 16, 16, 1, {0xBEEF}, {0xBEEF}, IMG_OK},
        {"16, N 11 refused", ExpandTo16Bit, 16, 16, 11, 1, {1}, {}, IMG_ERR_MODE},
        {"48, N 12 LSB", ExpandTo16Bit, 48, 48, 12, 1, {0xFFF, 0x1, 0x800}, {0xFFF0, 0x10, 0x8000}, IMG_OK},
        {"48, N 12 MSB copied", ExpandTo16Bit, 48, 48, 12, 0, {0xFFF0, 0x10, 0x8000}, {0xFFF0, 0x10, 0x8000}, IMG_OK},
        {"64, N 14 MSB copied", ExpandTo16Bit, 64, 64, 14, 0, {0xFFFC, 4, 8, 12}, {0xFFFC, 4, 8, 12}, IMG_OK},
        {"64, N 13, all four samples", ExpandTo16Bit, 64, 64, 13, 1, {0x1FFF, 0x1FFF, 0x1FFF, 0x1FFF},
         {0xFFF8, 0xFFF8, 0xFFF8, 0xFFF8}, IMG_OK},
        {"64, N 16 copied", ExpandTo16Bit, 64, 64, 16, 1, {1, 2, 3, 4}, {1, 2, 3, 4}, IMG_OK},
        {"24 copied", ExpandTo16Bit, 24, 24, 9, 1, {1, 2, 3}, {1, 2, 3}, IMG_OK},
        {"16 to 8 refused", ExpandTo16Bit, 16, 8, 10, 1, {1}, {}, IMG_ERR_FORMAT},
        {"40 bpp refused", ExpandTo16Bit, 40, 40, 10, 1, {1, 2, 3, 4, 5}, {}, IMG_ERR_FORMAT},

        {"flipped 16, N 10 LSB", ExpandTo16BitFlipped, 16, 16, 10, 1, {1023}, {0xFFC0}, IMG_OK},
        {"flipped 16, N 10 MSB", ExpandTo16BitFlipped, 16, 16, 10, 0, {0x1234}, {0x1234}, IMG_OK},
        {"flipped 16, N 16", ExpandTo16BitFlipped, 16, 16, 16, 1, {0x1234}, {0x1234}, IMG_OK},
        {"flipped 16, N 15 refused", ExpandTo16BitFlipped, 16, 16, 15, 1, {1}, {}, IMG_ERR_MODE},
        {"flipped 24 swaps", ExpandTo16BitFlipped, 24, 24, 10, 1, {1, 2, 3}, {3, 2, 1}, IMG_OK},
        {"flipped 32 swaps, keeps 3", ExpandTo16BitFlipped, 32, 32, 10, 1, {1, 2, 3, 4}, {3, 2, 1, 4}, IMG_OK},
        {"flipped 48, N 12", ExpandTo16BitFlipped, 48, 48, 12, 1, {0x1, 0x2, 0x3}, {0x30, 0x20, 0x10}, IMG_OK},
        {"flipped 48, N 16", ExpandTo16BitFlipped, 48, 48, 16, 0, {0x1, 0x2, 0x3}, {0x3, 0x2, 0x1}, IMG_OK},
        {"flipped 64, N 14", ExpandTo16BitFlipped, 64, 64, 14, 1, {0x1, 0x2, 0x3, 0x4}, {0xC, 0x8, 0x4, 0x10}, IMG_OK},
        {"flipped 48, N 12 MSB only swaps", ExpandTo16BitFlipped, 48, 48, 12, 0, {0x10, 0x20, 0xFFF0},
         {0xFFF0, 0x20, 0x10}, IMG_OK},
        {"flipped 64, N 13 MSB only swaps", ExpandTo16BitFlipped, 64, 64, 13, 0, {0x8, 0x10, 0x18, 0xFFF8},
         {0x18, 0x10, 0x8, 0xFFF8}, IMG_OK},
        {"flipped 64, N 11 refused", ExpandTo16BitFlipped, 64, 64, 11, 1, {1, 2, 3, 4}, {}, IMG_ERR_MODE},
        {"flipped 8", ExpandTo16BitFlipped, 8, 8, 3, 1, {42}, {42}, IMG_OK},
    });
}

TEST(BitDepth, FlippedRowsAndRegions) {
    // Two rows of 24 bpp: the destination's first memory row is the source's last, R and B exchanged.
    Samples src(2, 2, 24), dst(2, 2, 24);
    src.Set(0, 0, {1, 2, 3});
    src.Set(1, 0, {4, 5, 6});
    src.Set(0, 1, {7, 8, 9});
    src.Set(1, 1, {10, 11, 12});
    // Byte samples are never shifted, so N 12 here only matters for the row and channel reordering
    // being exercised.
    BitDepthParams p(12, 1);
    ASSERT_EQ(ExpandTo16BitFlipped(&dst.desc, &src.desc, &p, 0, 0), IMG_OK);
    EXPECT_EQ(dst.Get(0, 0), (std::vector<unsigned>{9, 8, 7}));
    EXPECT_EQ(dst.Get(1, 0), (std::vector<unsigned>{12, 11, 10}));
    EXPECT_EQ(dst.Get(0, 1), (std::vector<unsigned>{3, 2, 1}));

    // 8 bpp rows reversed from a region that starts inside the row: nothing past either buffer
    // is read or written (the guard bytes after the destination stay).
    Samples g8(6, 3, 8, 0, 16), d8(6, 3, 8, 0xEE, 16);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) g8.Set(x, y, {static_cast<unsigned>(10 * y + x)});
    g8.desc.rcRoi = {2, 0, 6, 3};
    // The destination region starts one column further right than the source region and is one
    // column narrower.
    d8.desc.rcRoi = {3, 0, 6, 3};
    ASSERT_EQ(ExpandTo16BitFlipped(&d8.desc, &g8.desc, &p, 0, 0), IMG_OK);
    // Destination (3, 0) takes source (2, 2) = 22, because the regions' first columns line up and
    // the first row takes the source's last; (5, 2) likewise takes source (4, 0) = 4.
    EXPECT_EQ(d8.Get(3, 0)[0], 22u);
    EXPECT_EQ(d8.Get(5, 2)[0], 4u);
    // Column 2 lies left of the destination region and keeps its fill.
    EXPECT_EQ(d8.Get(2, 1)[0], 0xEEu);
    // The bytes from 3 * stride = 24 to the end are the guard.
    for (size_t k = static_cast<size_t>(d8.desc.nStride) * 3; k < d8.buf.size(); ++k) ASSERT_EQ(d8.buf[k], 0xEE);
}

TEST(BitDepth, OddWidthKeepsFillBytes) {
    // Three 16-bit samples a row leave two fill bytes; the conversion touches every sample only.
    Samples src(3, 2, 16, 0), dst(3, 2, 16, 0xEE);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) src.Set(x, y, {static_cast<unsigned>(x + 3 * y + 1)});
    // N 10 LSB-aligned, so each value is shifted left by 6.
    BitDepthParams p(10, 1);
    ASSERT_EQ(ExpandTo16Bit(&dst.desc, &src.desc, &p, 0, 0), IMG_OK);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(dst.Get(x, y)[0], static_cast<unsigned>((x + 3 * y + 1) << 6));
        // With a stride of 8, bytes 6 and 7 of each row follow the third sample and are not part
        // of any pixel.
        EXPECT_EQ(dst.buf[y * 8 + 6], 0xEE);
        EXPECT_EQ(dst.buf[y * 8 + 7], 0xEE);
    }
}

TEST(BitDepth, BlocksAndDescriptors) {
    Samples img(2, 2, 16);
    img.Set(0, 0, {0xFFC0});
    // A 12-byte block of kind PARAM_KIND_DEFAULTS makes the entry fall back to 10 bits
    // LSB-aligned, so 0xFFC0 becomes 0xFFC0 >> 6 = 0x3FF.
    ImgParams bare{12, PARAM_KIND_DEFAULTS, 0};  // defaults: 10 bits, LSB-aligned
    ASSERT_EQ(ShiftToSignificantBits(&img.desc, nullptr, &bare, 0, 0), IMG_OK);
    EXPECT_EQ(img.Get(0, 0)[0], 0x3FFu);
    // A default-constructed block is 20 bytes of the bit-depth kind, with N 10 and LSB alignment.
    BitDepthParams defaults;
    EXPECT_EQ(defaults.nSize, 20);
    EXPECT_EQ(defaults.nKind, PARAM_KIND_BIT_DEPTH);
    EXPECT_EQ(defaults.nBits, 10);
    EXPECT_EQ(defaults.bLsbAligned, 1);

    Samples other(2, 2, 8);
    BitDepthParams p(12, 1);
    BitDepthParams shortBlock(12, 1);
    // It claims 16 bytes, fewer than a full bit-depth block's 20, and every entry reports that as
    // too small.
    shortBlock.nSize = 16;
    // Full size but the wrong kind.
    ImgParams wrongKind{20, PARAM_KIND_FLIP, 0};
    Entry converting[] = {ReduceTo8Bit, ExpandTo16Bit, ExpandTo16BitFlipped};
    for (Entry fn : converting) {
        // The converting entries need both a source and parameters; the two shifting entries work
        // in place and accept a null source.
        EXPECT_EQ(fn(&other.desc, nullptr, &p, 0, 0), IMG_ERR_NULL_ARG);
        EXPECT_EQ(fn(&other.desc, &img.desc, nullptr, 0, 0), IMG_ERR_NULL_ARG);
    }
    Entry all[] = {ShiftToSignificantBits, ShiftToSignificantBitsSwapRB, ReduceTo8Bit, ExpandTo16Bit,
                   ExpandTo16BitFlipped};
    for (Entry fn : all) {
        // The same descriptor serves as source and destination here; each call must still fail on
        // the block or descriptor check.
        EXPECT_EQ(fn(&img.desc, &img.desc, &shortBlock, 0, 0), IMG_ERR_TOO_SMALL);
        EXPECT_EQ(fn(&img.desc, &img.desc, &wrongKind, 0, 0), IMG_ERR_PARAM_KIND);
        ImageDesc small = img.desc;
        // A source descriptor declaring only 36 bytes is rejected as too small.
        small.nSize = 36;
        EXPECT_EQ(fn(&img.desc, &small, &p, 0, 0), IMG_ERR_TOO_SMALL);
        ImageDesc badRoi = img.desc;
        // A bottom of 3 exceeds the 2-row height.
        badRoi.rcRoi.bottom = 3;
        EXPECT_EQ(fn(&img.desc, &badRoi, &p, 0, 0), IMG_ERR_ROI);
        EXPECT_EQ(fn(nullptr, &img.desc, &p, 0, 0), IMG_ERR_NULL_ARG);
    }
}
