/*
 * Tests for AdjustImage and AdjustFramePass. They cover the entry checks, dispatch by pixel format
 * and operation type, and exact per-value results for brightness, contrast, gamma, tone tables and
 * sharpness. The ramp helpers write every sample value into one image, so a single in-place call
 * through Apply checks a whole mapping, and Block fills a parameter block with the type,
 * significant bits and alignment flag. Sharpness is compared with a two-pass reference written
 * here. Cache tests run an AdjustParamsEx and a plain block side by side and count table builds.
 * The last test repeats the pipeline on six threads and compares against one-thread results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "image/AdjustImage.h"
#include "image/AdjustTables.h"
#include "tests/image/AdjustTestImage.h"

namespace {

// A 16-bit grey image holding every value 0..top once (wrapping), for exact table checks.
AdjustTestImage Ramp16(int top) {
    // The height is (top + 256) / 256 rows of 256, which is enough for top + 1 values: top 1023
    // gives 4 rows (1024 pixels) and top 8191 gives 32 rows.
    AdjustTestImage img(256, (top + 256) / 256, 16);
    // Value i goes to (i % 256, i / 256), so a result for input v is read back at (v % 256, v /
    // 256), as the at() lambdas below do. std::min caps any pixel past top at top.
    for (int i = 0; i < img.width * img.height; ++i) img.Set(i % 256, i / 256, 0, std::min(i, top));
    return img;
}

// One 8-bit row with value v at x = v, so Get(v, 0) reads the result for input v.
AdjustTestImage Ramp8() {
    AdjustTestImage img(256, 1, 8);
    for (int i = 0; i < 256; ++i) img.Set(i, 0, 0, i);
    return img;
}

// The same descriptor serves as source and destination, so the adjustment runs in place. The
// status is returned unchanged; 1 is what the tests expect when the operation ran.
int Apply(AdjustTestImage& img, AdjustParams& p) {
    ImageDesc d = img.Desc();
    return AdjustImage(&d, &d, &p, 0, 0);
}

// Other fields keep the constructor defaults that DefaultBlock pins down, such as gamma 100 and
// sharp radius 2.
AdjustParams Block(int type, int bits = 10, int lsb = 1) {
    AdjustParams p;
    p.nType = type;
    p.nBits = bits;
    p.bLsbAligned = lsb;
    return p;
}

}  // namespace

TEST(AdjustParams, DefaultBlock) {
    AdjustParams p;
    // nSize records the full struct size; a block claiming less (72 in EntryChecksChangeNothing)
    // is refused with IMG_ERR_TOO_SMALL.
    EXPECT_EQ(p.nSize, static_cast<int32_t>(sizeof(AdjustParams)));
    EXPECT_EQ(p.nKind, PARAM_KIND_ADJUST);
    EXPECT_EQ(p.bFlip, 0);
    EXPECT_EQ(p.nType, 0);
    EXPECT_EQ(p.nBits, 10);
    EXPECT_EQ(p.bLsbAligned, 1);
    EXPECT_EQ(p.nHue | p.nLightness | p.nSaturation, 0);
    EXPECT_EQ(p.nGamma, 100);
    EXPECT_TRUE(!p.pLut && !p.pLutR && !p.pLutG && !p.pLutB && !p.pLut16);
    EXPECT_EQ(p.nContrastCut, 0);
    EXPECT_EQ(p.nSharpRadius, 2);
    EXPECT_EQ(p.nSharpStrength, 0);
    EXPECT_EQ(p.nGain, 0);
    EXPECT_EQ(sizeof(AdjustParams), sizeof(void*) == 4 ? 76u : 96u);  // four table pointers
    // The assignment only compiles if AdjustImage has the ImageProcFn signature.
    ImageProcFn fn = AdjustImage;  // callable through CDibImage::Process
    EXPECT_NE(fn, nullptr);
}

// Every call here is refused, and the final comparison proves that no refusal wrote to the buffer
// first.
TEST(AdjustImage, EntryChecksChangeNothing) {
    AdjustTestImage img(8, 4, 8);
    img.Fill(255, 1);
    const auto before = img.bits;
    ImageDesc d = img.Desc();
    AdjustParams p = Block(ADJUST_BRIGHTNESS);
    p.nGain = 100;
    EXPECT_EQ(AdjustImage(nullptr, &d, &p, 0, 0), IMG_ERR_NULL_ARG);
    EXPECT_EQ(AdjustImage(&d, nullptr, &p, 0, 0), IMG_ERR_NULL_ARG);
    EXPECT_EQ(AdjustImage(&d, &d, nullptr, 0, 0), IMG_ERR_NULL_ARG);
    ImageDesc small = d;
    // A descriptor size of 36 is below what the entry accepts, for either descriptor.
    small.nSize = 36;
    EXPECT_EQ(AdjustImage(&small, &d, &p, 0, 0), IMG_ERR_TOO_SMALL);
    EXPECT_EQ(AdjustImage(&d, &small, &p, 0, 0), IMG_ERR_TOO_SMALL);
    AdjustParams wrongKind = p;
    wrongKind.nKind = PARAM_KIND_THRESHOLD;
    EXPECT_EQ(AdjustImage(&d, &d, &wrongKind, 0, 0), IMG_ERR_PARAM_KIND);
    AdjustParams shortBlock = p;
    shortBlock.nSize = 72;
    EXPECT_EQ(AdjustImage(&d, &d, &shortBlock, 0, 0), IMG_ERR_TOO_SMALL);
    // The region's right edge 9 is past the image width 8.
    ImageDesc badRoi = img.Desc(RECT{0, 0, 9, 4});
    EXPECT_EQ(AdjustImage(&d, &badRoi, &p, 0, 0), IMG_ERR_ROI);
    EXPECT_EQ(img.bits, before);
}

// Dispatch on the two bit counts, the significant bits, the alignment flag and the type.
TEST(AdjustImage, DispatchTable) {
    // Each row holds destination bits per pixel, source bits per pixel, significant bits,
    // alignment flag, type and expected status. Status 1 means the operation ran, and IMG_OK means
    // it was accepted without running. For 16-bit with the alignment flag set, the outcome depends
    // on the significant bits; with the flag clear any count is accepted. A 24/32 pair and 40-bit
    // pixels give IMG_ERR_FORMAT.
    struct Row {
        int dstBpp, srcBpp, bits, lsb, type, expect;
    } rows[] = {
        {8, 8, 10, 1, ADJUST_GAMMA, 1},
        {8, 8, 10, 1, ADJUST_HUE_SATURATION, IMG_ERR_MODE},
        {8, 8, 10, 1, 0, IMG_ERR_MODE},
        {8, 8, 10, 1, ADJUST_GAMMA_TONE_CONTRAST, 1},
        {8, 8, 10, 1, ADJUST_SHARPNESS_BRIGHTNESS, 1},
        {8, 8, 10, 1, 9, IMG_ERR_MODE},
        {16, 16, 12, 1, ADJUST_SHARPNESS_BRIGHTNESS, 1},
        {16, 16, 14, 1, ADJUST_SHARPNESS_BRIGHTNESS, IMG_OK},
        {16, 16, 11, 0, ADJUST_CONTRAST, 1},  // full range: any significant bits
        {16, 16, 10, 1, ADJUST_CONTRAST, 1},
        {16, 16, 13, 1, ADJUST_BRIGHTNESS, 1},
        {16, 16, 14, 1, ADJUST_GAMMA, IMG_OK},  // handled, does nothing
        {16, 16, 14, 1, ADJUST_SHARPNESS, IMG_OK},
        {16, 16, 14, 1, ADJUST_HUE_SATURATION, IMG_ERR_MODE},
        {16, 16, 14, 1, 9, IMG_ERR_MODE},
        {16, 16, 16, 1, ADJUST_GAMMA, 1},
        {16, 16, 11, 1, ADJUST_GAMMA, IMG_ERR_FORMAT},
        {24, 24, 99, 0, ADJUST_HUE_SATURATION, IMG_OK},
        {32, 32, 99, 0, ADJUST_CONTRAST, 1},
        {24, 32, 10, 1, ADJUST_CONTRAST, IMG_ERR_FORMAT},
        {48, 48, 12, 0, ADJUST_GAMMA, 1},  // alignment flag not read
        {48, 48, 14, 1, ADJUST_GAMMA, IMG_OK},
        {64, 64, 16, 1, ADJUST_BRIGHTNESS, IMG_OK},
        {64, 64, 16, 1, ADJUST_HUE_SATURATION, IMG_OK},
        {48, 48, 13, 1, ADJUST_GAMMA, IMG_ERR_FORMAT},
        {40, 40, 10, 1, ADJUST_GAMMA, IMG_ERR_FORMAT},
    };
    for (const Row& r : rows) {
        AdjustTestImage dst(6, 6, r.dstBpp), src(6, 6, r.srcBpp);
        // Source and destination are filled differently, so a run that copied or adjusted pixels
        // would show in the destination.
        dst.Fill(1023, 2);
        src.Fill(1023, 3);
        const auto before = dst.bits;
        ImageDesc dd = dst.Desc(), sd = src.Desc();
        AdjustParams p = Block(r.type, r.bits, r.lsb);
        // Every setting is made non-neutral, so whichever type a row selects would change pixels
        // if it ran.
        p.nGamma = 150;
        p.nContrastCut = 20;
        p.nGain = 50;
        p.nSharpStrength = 20;
        p.nSharpRadius = 1;
        p.nHue = 40;
        // The frame processing's passes through their entry.
        const auto entry = r.type == ADJUST_GAMMA_TONE_CONTRAST || r.type == ADJUST_SHARPNESS_BRIGHTNESS ? AdjustFramePass : AdjustImage;
        EXPECT_EQ(entry(&dd, &sd, &p, 0, 0), r.expect) << r.dstBpp << "/" << r.srcBpp << " bits " << r.bits
                                                        << " type " << r.type;
        // Rows that ran may change the frame, as may 24-bit hue/saturation, which reports IMG_OK.
        // Every error and every no-op row must leave the destination byte-identical.
        if (r.expect != 1 && !(r.expect == IMG_OK && r.type == ADJUST_HUE_SATURATION)) {
            EXPECT_EQ(dst.bits, before) << r.dstBpp << " type " << r.type;
        }
    }
}

// The library entry runs the operations 1 to 6 only: any other type, the frame processing's passes
// among them, gives status 12 (IMG_ERR_MODE) and leaves the frame as it was, on every format;
// the passes run through their own entry.
TEST(AdjustImage, TypesOutsideOneToSixAreRefused) {
    // One accepted format per pixel depth, with significant bits and alignment that DispatchTable
    // shows as handled.
    struct Format {
        int bpp, bits, lsb;
    } formats[] = {{8, 10, 1}, {16, 12, 1}, {24, 99, 0}, {32, 99, 0}, {48, 12, 0}, {64, 16, 1}};
    for (const Format& f : formats)
        for (int type : {0, ADJUST_GAMMA_TONE_CONTRAST, ADJUST_SHARPNESS_BRIGHTNESS, -1, 9}) {
            SCOPED_TRACE(testing::Message() << f.bpp << "-bit, type " << type);
            AdjustTestImage dst(8, 8, f.bpp), src(8, 8, f.bpp);
            dst.Fill(1023, 2);
            src.Fill(1023, 3);
            const auto before = dst.bits;
            ImageDesc dd = dst.Desc(), sd = src.Desc();
            AdjustParams p = Block(type, f.bits, f.lsb);
            p.nGamma = 150;
            p.nContrastCut = 20;
            p.nGain = 50;
            p.nSharpStrength = 20;
            p.nSharpRadius = 1;
            AdjustCache cache;
            // The same block wrapped with a cache must be refused the same way, so the cached path
            // does not bypass the type check.
            AdjustParamsEx cached(p, &cache);
            EXPECT_EQ(AdjustImage(&dd, &sd, &p, 0, 0), IMG_ERR_MODE);
            EXPECT_EQ(AdjustImage(&dd, &sd, &cached, 0, 0), IMG_ERR_MODE);
            EXPECT_EQ(dst.bits, before);
            const bool pass = type == ADJUST_GAMMA_TONE_CONTRAST || type == ADJUST_SHARPNESS_BRIGHTNESS;
            // The 8-bit check shows that the refused pass types do run, and change the frame,
            // through AdjustFramePass.
            if (pass && f.bpp == 8) {
                EXPECT_EQ(AdjustFramePass(&dd, &sd, &p, 0, 0), 1);
                EXPECT_NE(dst.bits, before);
            }
        }
}

// A block of kind 1 carries type 0: status 12 for every handled pair, 7 for any other.
TEST(AdjustImage, DefaultsBlockGivesModeError) {
    // A 12-byte block of the defaults kind is smaller than AdjustParams, yet it gets the mode
    // error rather than IMG_ERR_TOO_SMALL, so the size check depends on the kind.
    ImgParams bare{12, PARAM_KIND_DEFAULTS, 0};
    for (int bpp : {8, 16, 24, 32, 48, 64}) {
        AdjustTestImage img(4, 4, bpp);
        ImageDesc d = img.Desc();
        EXPECT_EQ(AdjustImage(&d, &d, &bare, 0, 0), IMG_ERR_MODE) << bpp;
    }
    AdjustTestImage a(4, 4, 24), b(4, 4, 32);
    ImageDesc da = a.Desc(), db = b.Desc();
    // With mismatched 32-bit destination and 24-bit source, the format error is reported instead
    // of the mode error.
    EXPECT_EQ(AdjustImage(&db, &da, &bare, 0, 0), IMG_ERR_FORMAT);
}

TEST(AdjustImage, BrightnessEdges) {
    AdjustTestImage img = Ramp8();
    AdjustParams p = Block(ADJUST_BRIGHTNESS);
    // Gain 0 is the identity; the loop checks every value.
    p.nGain = 0;
    EXPECT_EQ(Apply(img, p), 1);
    for (int v = 0; v < 256; ++v) ASSERT_EQ(img.Get(v, 0), v);
    // The expected value is v x 11 capped at 255: v = 23 gives 253, and v = 24 already clamps.
    p.nGain = 255;  // x 11, clamped
    EXPECT_EQ(Apply(img, p), 1);
    for (int v = 0; v < 256; ++v) ASSERT_EQ(img.Get(v, 0), std::min(v * 11, 255)) << v;
    // The ramp is rebuilt because the previous call changed it in place.
    img = Ramp8();
    p.nGain = -255;
    Apply(img, p);
    for (int v = 0; v < 256; ++v) ASSERT_EQ(img.Get(v, 0), 0) << v;

    // 10-bit grey, gain 100: the factor rounded to float, the product taken in float.
    AdjustTestImage g = Ramp16(1023);
    p.nGain = 100;
    Apply(g, p);
    // The factor is computed in double, rounded to float, multiplied in float, truncated by int()
    // and capped at 1023. For v = 100 that is 100 x 4.9215686, or 492.
    const float f = static_cast<float>(1.0 + 100 * 0.0392156862745098);
    for (int v = 0; v <= 1023; ++v) ASSERT_EQ(g.Get(v % 256, v / 256), std::min(int(float(v) * f), 1023)) << v;
    // Single precision: gain 30 on 221 is 480.99997 in float (481 exactly), so 480.
    g = Ramp16(1023);
    p.nGain = 30;
    Apply(g, p);
    EXPECT_EQ(g.Get(221, 0), 480);
}

TEST(AdjustImage, ContrastEdges) {
    AdjustParams p = Block(ADJUST_CONTRAST);
    AdjustTestImage img = Ramp8();
    // All these expectations fit out = (v - C) x R / (R - 2C), truncated and clamped to 0..top. R
    // is top + 1 and C is the cut times R / 256. With cut 128 on 8 bits, R - 2C is 0 and every
    // output is 0.
    p.nContrastCut = 128;  // beyond 127: everything 0
    Apply(img, p);
    for (int v = 0; v < 256; ++v) ASSERT_EQ(img.Get(v, 0), 0);

    img = Ramp8();
    // C = 127 and R = 256, so the factor is 128: 128 gives 1 x 128 = 128, 129 gives 256 and clamps
    // to 255, and 127 and below give 0.
    p.nContrastCut = 127;  // factor 256 / 2
    Apply(img, p);
    EXPECT_EQ(img.Get(126, 0), 0);
    EXPECT_EQ(img.Get(127, 0), 0);
    EXPECT_EQ(img.Get(128, 0), 128);
    EXPECT_EQ(img.Get(129, 0), 255);

    img = Ramp8();
    // A negative cut widens the divisor: 0 gives 64 x 256 / 384 = 42.67, or 42, and 255 gives 319
    // x 256 / 384 = 212.67, or 212.
    p.nContrastCut = -64;  // lowers the contrast: factor 256 / 384
    Apply(img, p);
    EXPECT_EQ(img.Get(0, 0), 42);
    EXPECT_EQ(img.Get(255, 0), 212);

    // 13-bit grey: 128 still stretches, scaled by 16 (cut 2,048, factor 2); 256 clears.
    AdjustParams p13 = Block(ADJUST_CONTRAST, 13);
    // R = 8192 and C = 2048, so the factor is 2: 2049 gives 2, 6143 gives 8190, and 6144 gives
    // 8192 clamped to 8191.
    p13.nContrastCut = 128;
    AdjustTestImage g = Ramp16(8191);
    Apply(g, p13);
    auto at = [&](int v) { return g.Get(v % 256, v / 256); };
    EXPECT_EQ(at(2047), 0);
    EXPECT_EQ(at(2048), 0);
    EXPECT_EQ(at(2049), 2);
    EXPECT_EQ(at(4096), 4096);
    EXPECT_EQ(at(6143), 8190);
    EXPECT_EQ(at(6144), 8191);
    g = Ramp16(8191);
    // C = 4096 makes R - 2C zero, the same clearing case as 128 on 8 bits.
    p13.nContrastCut = 256;
    Apply(g, p13);
    for (int v = 0; v <= 8191; ++v) ASSERT_EQ(at(v), 0);

    // 10-bit: cut x 4; full range: cut x 256.
    AdjustParams p10 = Block(ADJUST_CONTRAST, 10);
    // C = 40 and the factor is 1024 / 944: 500 gives 460 x 1024 / 944, and 984 gives exactly 1024,
    // which clamps to 1023.
    p10.nContrastCut = 10;
    g = Ramp16(1023);
    Apply(g, p10);
    EXPECT_EQ(at(40), 0);
    EXPECT_EQ(at(500), int(1024.0 / 944.0 * 460));
    EXPECT_EQ(at(984), 1023);
    // With the alignment flag clear the range is 0..65535 whatever the bit count, so C = 256.
    // 65279 gives 65023 x 65536 / 65024, which is just under 65535, so 65534.
    AdjustParams pFull = Block(ADJUST_CONTRAST, 12, 0);
    pFull.nContrastCut = 1;
    AdjustTestImage full(256, 256, 16);
    for (int v = 0; v < 65536; ++v) full.Set(v % 256, v / 256, 0, v);
    Apply(full, pFull);
    auto fullAt = [&](int v) { return full.Get(v % 256, v / 256); };
    EXPECT_EQ(fullAt(256), 0);
    EXPECT_EQ(fullAt(65279), 65534);
    EXPECT_EQ(fullAt(65280), 65535);
}

TEST(AdjustImage, LogGammaEndPoints) {
    AdjustTestImage img = Ramp8();
    AdjustParams p = Block(ADJUST_GAMMA);
    p.nGamma = 100;
    EXPECT_EQ(Apply(img, p), 1);
    EXPECT_EQ(img.Get(0, 0), 0);
    EXPECT_EQ(img.Get(1, 0), 2);
    EXPECT_EQ(img.Get(2, 0), 2);
    EXPECT_EQ(img.Get(255, 0), 254);

    // Below 100 brightens, above darkens; tiny results give 1.
    img = Ramp8();
    // The brightening side is checked on one value; the darkening side follows.
    p.nGamma = 50;
    Apply(img, p);
    EXPECT_EQ(img.Get(64, 0), 127);  // 255 x sqrt(64/255) = 127.75
    img = Ramp8();
    // Strong darkening drives a middle value to 1 while 255 still gives 254.
    p.nGamma = 200;  // exponent 11
    Apply(img, p);
    EXPECT_EQ(img.Get(100, 0), 1);
    EXPECT_EQ(img.Get(255, 0), 254);
}

// The fast build equals the scan that defines the table, for every entry.
TEST(AdjustImage, LogGammaFastBuildMatchesScan) {
    // First confirms that double log10 is strictly increasing from 1 through 65536, so adjacent
    // sample values never share a logarithm.
    for (int v = 2; v <= 65536; ++v) ASSERT_LT(std::log10(double(v - 1)), std::log10(double(v))) << v;
    // 8192 entries hold the largest top, 8191, plus one; only the first top + 1 entries are
    // compared.
    std::vector<uint16_t> fast(8192), scan(8192);
    struct Case {
        int top;
        std::vector<int> gammas;
    } cases[] = {
        {255, {-20, 0, 1, 10, 37, 50, 99, 100, 101, 150, 200, 1000, 100000}},
        {1023, {30, 100, 140, 999}},
        {4095, {100, 77}},
        {8191, {160}},
    };
    for (const Case& c : cases) {
        for (int gamma : c.gammas) {
            BuildLogGammaTable(fast.data(), c.top, gamma);
            BuildLogGammaTableByScan(scan.data(), c.top, gamma);
            ASSERT_TRUE(std::equal(fast.begin(), fast.begin() + c.top + 1, scan.begin()))
                << "top " << c.top << " gamma " << gamma;
        }
    }
}

TEST(AdjustImage, PowerGammaFullRange) {
    AdjustTestImage full(256, 256, 16);
    for (int v = 0; v < 65536; ++v) full.Set(v % 256, v / 256, 0, v);
    // Aligned 16 significant bits give the same 0..65535 range as the full-range setting.
    AdjustParams p = Block(ADJUST_GAMMA, 16, 1);  // 16 significant bits: full range too
    p.nGamma = 100;
    Apply(full, p);
    // Gamma 100 is the identity across the whole range, so the next call starts from the plain
    // ramp again.
    for (int v = 0; v < 65536; ++v) ASSERT_EQ(full.Get(v % 256, v / 256), v);
    p.nGamma = 200;  // exponent 0.5: brightens
    Apply(full, p);
    // The expectation is 65535 x (v / 65535)^0.5 truncated, and the top value maps to itself.
    EXPECT_EQ(full.Get(16384 % 256, 16384 / 256), int(65535.0 * std::pow(16384 / 65535.0, 0.5)));
    EXPECT_EQ(full.Get(255, 255), 65535);
}

TEST(AdjustImage, ToneTables) {
    // The grey table inverts, and the colour tables divide by 2, 3 and 4 so each channel's source
    // is visible in the result.
    uint8_t lut[256], lutR[256], lutG[256], lutB[256];
    for (int i = 0; i < 256; ++i) {
        lut[i] = uint8_t(255 - i);
        lutR[i] = uint8_t(i / 2);
        lutG[i] = uint8_t(i / 3);
        lutB[i] = uint8_t(i / 4);
    }
    std::vector<uint16_t> lut16(1024);
    for (int i = 0; i < 1024; ++i) lut16[i] = uint16_t(1023 - i);

    AdjustTestImage c32(5, 3, 32);
    c32.Fill(255, 4);
    const AdjustTestImage before = c32;
    AdjustParams p = Block(ADJUST_TONE_LUT);
    p.pLutR = lutR;
    p.pLutG = lutG;
    // The colour path needs all three tables; with one missing the call fails before writing, as
    // the next check confirms.
    EXPECT_EQ(Apply(c32, p), IMG_ERR_NOT_SUPPORTED);  // blue table missing
    EXPECT_EQ(c32.bits, before.bits);
    p.pLutB = lutB;
    EXPECT_EQ(Apply(c32, p), 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // Channel 0 goes through the blue table (/4) and channel 2 through the red table (/2),
            // so samples are stored blue, green, red.
            EXPECT_EQ(c32.Get(x, y, 0), before.Get(x, y, 0) / 4);
            EXPECT_EQ(c32.Get(x, y, 1), before.Get(x, y, 1) / 3);
            EXPECT_EQ(c32.Get(x, y, 2), before.Get(x, y, 2) / 2);
            EXPECT_EQ(c32.Get(x, y, 3), before.Get(x, y, 3));  // fourth byte kept
        }

    AdjustTestImage grey = Ramp8();
    // An 8-bit grey image uses pLut: input 10 gives 255 - 10 = 245.
    p.pLut = lut;
    Apply(grey, p);
    EXPECT_EQ(grey.Get(10, 0), 245);

    // 48-bit and 16-bit: one 16-bit table; a sample above the top reads the top entry.
    AdjustTestImage c48(3, 2, 48);
    c48.Fill(1023, 5);
    // 5000 is above the 10-bit top of 1023, so it reads lut16[1023], which is 0.
    c48.Set(0, 0, 1, 5000);
    const AdjustTestImage before48 = c48;
    p.pLut16 = lut16.data();
    EXPECT_EQ(Apply(c48, p), 1);
    EXPECT_EQ(c48.Get(0, 0, 1), 0);
    EXPECT_EQ(c48.Get(2, 1, 2), 1023 - before48.Get(2, 1, 2));
    AdjustTestImage g16 = Ramp16(1023);
    Apply(g16, p);
    // The block still has 10 significant bits, so the 16-bit grey ramp goes through lut16 as well:
    // 7 gives 1016.
    EXPECT_EQ(g16.Get(7, 0), 1016);
}

// Only the common part of the two regions, aligned at their top-left corners, is written.
TEST(AdjustImage, WorkAreaIsCommonPartOfRegions) {
    AdjustTestImage src(10, 8, 24), dst(12, 9, 24);
    src.Fill(255, 6);
    dst.Fill(255, 7);
    const AdjustTestImage before = dst;
    // The source region is 6 x 6 at (1, 2) and the destination region 8 x 4 at (4, 1), so 6 x 4
    // pixels are written.
    ImageDesc sd = src.Desc(RECT{1, 2, 7, 8});  // 6 x 6
    ImageDesc dd = dst.Desc(RECT{4, 1, 12, 5});  // 8 x 4
    AdjustParams p = Block(ADJUST_BRIGHTNESS);
    p.nGain = -128;
    EXPECT_EQ(AdjustImage(&dd, &sd, &p, 0, 0), 1);
    const float f = static_cast<float>(1.0 - 128 * 0.00392156862745098);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x)
            for (int c = 0; c < 3; ++c) {
                // Destination x = 4..9 and y = 1..4 read source (x - 3, y + 1), the offset between
                // the two regions' top-left corners.
                const bool inside = x >= 4 && x < 10 && y >= 1 && y < 5;
                const int expect = inside ? int(float(src.Get(x - 3, y + 1, c)) * f) : before.Get(x, y, c);
                ASSERT_EQ(dst.Get(x, y, c), expect) << x << "," << y << "," << c;
            }
}

namespace {

// The sharpness as the two passes define it: box means into the destination, then unsharp.
void SharpenReference(AdjustTestImage& dst, const AdjustTestImage& src, int r, int k, int top) {
    const int w = std::min(dst.width, src.width), h = std::min(dst.height, src.height);
    // Colour formats adjust three samples and leave any fourth sample as it was.
    const int ch = src.Samples() == 1 ? 1 : 3;
    // An empty area leaves dst untouched, matching the small-area case in
    // SharpnessBordersAndSmallAreas.
    if (w - r - 1 <= r || h - r - 1 <= r) return;
    const long long count = (2LL * r + 1) * (2LL * r + 1);
    for (int y = r; y <= h - r - 2; ++y)
        for (int x = r; x <= w - r - 2; ++x)
            for (int c = 0; c < ch; ++c) {
                long long s = 0;
                for (int yy = y - r; yy <= y + r; ++yy)
                    for (int xx = x - r; xx <= x + r; ++xx) s += src.Get(xx, yy, c);
                dst.Set(x, y, c, int(s / count));
            }
    for (int y = r; y <= h - r - 2; ++y)
        for (int x = r; x <= w - r - 2; ++x)
            for (int c = 0; c < ch; ++c) {
                const long long v = src.Get(x, y, c), m = dst.Get(x, y, c);
                // The products are taken in long long: strength 40000 times a 16-bit difference
                // exceeds int.
                dst.Set(x, y, c, int(std::clamp<long long>(v + k * (v - m) / 10, 0, top)));
            }
}

}  // namespace

TEST(AdjustImage, SharpnessMatchesTwoPassDefinition) {
    struct Case {
        int bpp, bits, lsb, top, width, height, radius, strength;
        int fillTop = -1;  // samples up to this (default: the format's top)
    } cases[] = {
        {8, 10, 1, 255, 37, 23, 2, 15},
        {8, 10, 1, 255, 2100, 9, 1, 30},  // more than one strip of columns
        {24, 10, 1, 255, 31, 19, 2, -7},
        {24, 10, 1, 255, 40, 30, 5, 18},  // 8-bit window past the mean tables
        {32, 10, 1, 255, 17, 16, 3, 40},
        {16, 10, 1, 1023, 29, 21, 2, 25},
        {16, 10, 1, 1023, 29, 21, 2, 25, 65535},  // samples above the top: clamped, never out of a table
        {16, 13, 1, 8191, 20, 20, 0, 50},
        {16, 12, 0, 65535, 24, 20, 2, 25},
        {16, 12, 0, 65535, 26, 18, 2, 40000},  // strength past 16-bit products
        {16, 16, 1, 65535, 270, 270, 130, 12},  // window sums past 32 bits
        {48, 12, 1, 4095, 15, 14, 2, 33},
        {64, 10, 1, 1023, 14, 15, 1, 20},
        {8, 10, 1, 255, 2070, 2070, 1030, 20},  // window wider than a strip
    };
    for (const Case& c : cases) {
        AdjustTestImage src(c.width, c.height, c.bpp), dst(c.width, c.height, c.bpp);
        // fillTop lets the source exceed the format's top, to check that results are clamped.
        src.Fill(c.fillTop < 0 ? c.top : c.fillTop, 11);
        dst.Fill(c.top, 12);
        // expect starts from dst, so the border outside the work area keeps the destination's
        // pixels.
        AdjustTestImage expect = dst;
        SharpenReference(expect, src, c.radius, c.strength, c.top);
        AdjustParams p = Block(ADJUST_SHARPNESS, c.bits, c.lsb);
        p.nSharpRadius = c.radius;
        p.nSharpStrength = c.strength;
        AdjustCache cache;
        AdjustParamsEx cached(p, &cache);
        // Both the plain and the cached block run on fresh copies of dst and must each give the
        // reference result.
        for (AdjustParams* block : {&p, static_cast<AdjustParams*>(&cached)}) {
            AdjustTestImage out = dst;
            ImageDesc dd = out.Desc(), sd = src.Desc();
            EXPECT_EQ(AdjustImage(&dd, &sd, block, 0, 0), 1);
            EXPECT_EQ(out.bits, expect.bits) << c.bpp << "-bit " << c.width << "x" << c.height << " r " << c.radius
                                             << (block == &p ? "" : " cached");
        }
    }
}

TEST(AdjustImage, SharpnessBordersAndSmallAreas) {
    AdjustTestImage src(12, 10, 8), dst(12, 10, 8);
    src.Fill(255, 21);
    dst.Fill(255, 22);
    const AdjustTestImage before = dst;
    ImageDesc dd = dst.Desc(), sd = src.Desc();
    AdjustParams p = Block(ADJUST_SHARPNESS);
    // With strength 0, v + 0 x (v - m) / 10 is v.
    p.nSharpStrength = 0;  // the work area becomes the source; the border keeps the destination
    EXPECT_EQ(AdjustImage(&dd, &sd, &p, 0, 0), 1);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool inner = x >= 2 && x <= 12 - 2 - 2 && y >= 2 && y <= 10 - 2 - 2;  // r left/top, r + 1 right/bottom
            ASSERT_EQ(dst.Get(x, y), inner ? src.Get(x, y) : before.Get(x, y)) << x << "," << y;
        }

    // W - r - 1 <= r: nothing is written, still reported as run.
    AdjustTestImage s5(5, 10, 8), d5(5, 10, 8);
    s5.Fill(255, 23);
    d5.Fill(255, 24);
    const auto d5Before = d5.bits;
    ImageDesc d5d = d5.Desc(), s5d = s5.Desc();
    p.nSharpStrength = 20;
    EXPECT_EQ(AdjustImage(&d5d, &s5d, &p, 0, 0), 1);
    EXPECT_EQ(d5.bits, d5Before);
    // A negative radius still returns 1; only the status is checked here.
    p.nSharpRadius = -1;
    EXPECT_EQ(AdjustImage(&dd, &sd, &p, 0, 0), 1);
}

// The blur reads around the pixel it writes: a source that shares memory is refused untouched.
TEST(AdjustImage, SharpnessRefusesAliasedSource) {
    AdjustTestImage img(16, 16, 24);
    img.Fill(255, 31);
    const auto before = img.bits;
    AdjustParams p = Block(ADJUST_SHARPNESS);
    p.nSharpStrength = 20;
    ImageDesc d = img.Desc();
    EXPECT_EQ(AdjustImage(&d, &d, &p, 0, 0), IMG_ERR_NOT_SUPPORTED);
    // Rows 0..7 and 6..15 share rows 6 and 7, so the blur would read pixels it has already
    // written.
    ImageDesc lower = img.Desc(RECT{0, 0, 16, 8}), upper = img.Desc(RECT{0, 6, 16, 16});
    EXPECT_EQ(AdjustImage(&lower, &upper, &p, 0, 0), IMG_ERR_NOT_SUPPORTED);
    EXPECT_EQ(img.bits, before);
    ImageDesc top = img.Desc(RECT{0, 8, 16, 16});  // disjoint rows of one buffer are fine
    // Rows 8..15 do not overlap rows 0..7, so the same buffer is accepted.
    EXPECT_EQ(AdjustImage(&lower, &top, &p, 0, 0), 1);
}

// With a cache the results are the same, and a table is built only when a setting changes.
TEST(AdjustImage, CacheBuildsOnSettingChangeOnly) {
    AdjustCache cache;
    AdjustParamsEx ex(&cache);
    ex.nBits = 13;
    ex.nGamma = 130;
    ex.nContrastCut = 40;
    ex.nGain = 30;
    AdjustParams plain = ex;
    // Setting nSize to the plain adjust size makes this copy read as a plain block, so it never
    // touches the cache.
    plain.nSize = kParamKindSize[PARAM_KIND_ADJUST];

    AdjustTestImage src(64, 48, 16);
    src.Fill(8191, 41);
    for (int frame = 0; frame < 3; ++frame) {
        for (int type : {ADJUST_GAMMA, ADJUST_CONTRAST, ADJUST_BRIGHTNESS}) {
            AdjustTestImage a = src, b = src;
            ex.nType = plain.nType = type;
            EXPECT_EQ(Apply(a, ex), 1);
            EXPECT_EQ(Apply(b, plain), 1);
            ASSERT_EQ(a.bits, b.bits) << "type " << type;
        }
    }
    // Three frames of three types build three tables: each type's table is built once and reused
    // by the later frames.
    EXPECT_EQ(cache.Builds(), 3);
    ex.nGamma = 90;  // only the gamma table follows
    ex.nType = ADJUST_GAMMA;
    AdjustTestImage a = src;
    Apply(a, ex);
    ex.nType = ADJUST_CONTRAST;
    Apply(a, ex);
    // Changing gamma rebuilds only the gamma table; the contrast call reuses its table, so the
    // count rises by one.
    EXPECT_EQ(cache.Builds(), 4);
    ex.nBits = 12;  // a different format rebuilds too
    Apply(a, ex);
    // Only the contrast table is rebuilt here, because the call runs the contrast type.
    EXPECT_EQ(cache.Builds(), 5);

    // A larger block without the tag is read as a plain block.
    AdjustParamsEx untagged(&cache);
    untagged.nTag = 0;
    untagged.nType = ADJUST_GAMMA;
    untagged.nGamma = 50;
    Apply(a, untagged);
    // With nTag 0 the cache is ignored, so a new gamma value adds no build.
    EXPECT_EQ(cache.Builds(), 5);
}

// Six workers, each with its own settings, cache and frames, give what one thread gives.
TEST(AdjustImage, ConcurrentWorkersMatchOneThread) {
    struct Setting {
        int bpp, bits, lsb, gamma, cut, strength, gain, hue, sat;
    } settings[] = {
        {24, 10, 1, 140, 20, 15, 30, 40, 50},   {24, 10, 1, 70, -10, 30, -40, -100, -80},
        {16, 13, 1, 120, 60, 20, 10, 0, 0},     {16, 12, 0, 80, 5, 10, -20, 0, 0},
        {48, 12, 1, 110, 30, 25, 15, 60, 40},   {32, 10, 1, 95, 0, 5, 60, 200, 120},
    };
    constexpr int kSettings = 6;
    // Runs hue/saturation (colour formats only), then gamma, contrast, sharpness and brightness,
    // and returns the resulting bytes.
    auto process = [&](const Setting& s, AdjustCache* cache, const AdjustTestImage& input) {
        AdjustTestImage frame = input;
        AdjustParamsEx p(cache);
        p.nBits = s.bits;
        p.bLsbAligned = s.lsb;
        p.nGamma = s.gamma;
        p.nContrastCut = s.cut;
        p.nSharpStrength = s.strength;
        p.nGain = s.gain;
        p.nHue = s.hue;
        p.nSaturation = s.sat;
        ImageDesc d = frame.Desc();
        if (s.bpp != 16) {
            p.nType = ADJUST_HUE_SATURATION;
            AdjustImage(&d, &d, &p, 0, 0);
        }
        for (int type : {ADJUST_GAMMA, ADJUST_CONTRAST, ADJUST_SHARPNESS, ADJUST_BRIGHTNESS}) {
            p.nType = type;
            if (type == ADJUST_SHARPNESS) {
                // Sharpness refuses a source that shares memory with the destination, so it reads
                // from a copy of the frame.
                AdjustTestImage copy = frame;
                ImageDesc sd = copy.Desc();
                AdjustImage(&d, &sd, &p, 0, 0);
            } else {
                AdjustImage(&d, &d, &p, 0, 0);
            }
        }
        return frame.bits;
    };
    std::vector<AdjustTestImage> inputs;
    std::vector<std::vector<uint8_t>> expected;
    for (int i = 0; i < kSettings; ++i) {
        const Setting& s = settings[i];
        // The top matches each format's range: aligned 16-bit uses the significant bits, 16-bit
        // with the flag clear uses 65535, 48-bit uses the bits and the rest use 255.
        const int top = s.bpp == 16 ? (s.lsb ? (1 << s.bits) - 1 : 65535) : s.bpp == 48 ? (1 << s.bits) - 1 : 255;
        inputs.emplace_back(96, 64, s.bpp);
        inputs.back().Fill(top, 50 + i);
        // The reference runs on one thread with no cache.
        expected.push_back(process(s, nullptr, inputs.back()));
    }
    std::vector<int> mismatches(kSettings, 0);
    std::vector<std::thread> workers;
    for (int i = 0; i < kSettings; ++i) {
        // Each worker owns its cache and writes only its own mismatch slot; settings, inputs and
        // expected are only read.
        workers.emplace_back([&, i] {
            AdjustCache cache;
            for (int round = 0; round < 20; ++round) {
                // Alternate cached and uncached calls so both paths run side by side.
                if (process(settings[i], round % 2 ? &cache : nullptr, inputs[i]) != expected[i]) ++mismatches[i];
            }
        });
    }
    for (auto& t : workers) t.join();
    for (int i = 0; i < kSettings; ++i) EXPECT_EQ(mismatches[i], 0) << "setting " << i;
}
