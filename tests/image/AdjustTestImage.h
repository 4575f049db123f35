// Small pixel buffers with descriptors, and parameter blocks, for the adjustment tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "image/AdjustImage.h"
#include "image/AdjustParams.h"
#include "image/ImageDesc.h"
#include "tests/support/GuardedBytes.h"

struct AdjustTestImage {
    int width, height, bpp, stride;
    std::vector<uint8_t> bits;

    AdjustTestImage(int w, int h, int bitCount)
        : width(w), height(h), bpp(bitCount), stride(((w * bitCount / 8) + 3) & ~3), bits(size_t(stride) * h) {}

    ImageDesc Desc() { return Desc(RECT{0, 0, width, height}); }
    ImageDesc Desc(RECT roi) { return ImageDesc{kImageDescSize, width, height, stride, bpp, bits.data(), roi}; }

    // Sample c of pixel (x, y): bytes for 8/24/32-bit images, 16-bit words for the others.
    int Get(int x, int y, int c = 0) const {
        const uint8_t* row = bits.data() + size_t(y) * stride;
        if (ByteSamples()) return row[x * (bpp / 8) + c];
        uint16_t v;
        std::memcpy(&v, row + x * (bpp / 8) + 2 * c, 2);
        return v;
    }
    void Set(int x, int y, int c, int value) {
        uint8_t* row = bits.data() + size_t(y) * stride;
        if (ByteSamples()) {
            row[x * (bpp / 8) + c] = uint8_t(value);
            return;
        }
        uint16_t v = uint16_t(value);
        std::memcpy(row + x * (bpp / 8) + 2 * c, &v, 2);
    }
    // 16, 48 and 64 bits per pixel hold 16-bit samples; every other bit count is taken as bytes.
    bool ByteSamples() const { return bpp != 16 && bpp != 48 && bpp != 64; }
    int Samples() const { return ByteSamples() ? bpp / 8 : bpp / 16; }

    // Every sample random in 0..top (the fourth sample too, to see that it is kept).
    void Fill(int top, unsigned seed) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> dist(0, top);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < Samples(); ++c) Set(x, y, c, dist(rng));
    }
};

// A hue and saturation parameter block.
inline AdjustParams HslBlock(int hue, int sat, int light = 0, int bits = 10) {
    AdjustParams p;
    p.nType = ADJUST_HUE_SATURATION;
    p.nHue = hue;
    p.nSaturation = sat;
    p.nLightness = light;
    p.nBits = bits;
    return p;
}

// Four random byte curves: grey, then blue, green and red, as a parameter block takes them;
// `oneCurve` makes the three colour curves the same.
struct RandomCurves {
    uint8_t luts[4][256];

    RandomCurves(std::mt19937& rng, bool oneCurve) {
        for (auto& t : luts)
            for (auto& e : t) e = uint8_t(rng());
        if (oneCurve) std::memcpy(luts[2], luts[1], 256), std::memcpy(luts[3], luts[1], 256);
    }
    void Into(AdjustParams& p) { p.pLut = luts[0], p.pLutB = luts[1], p.pLutG = luts[2], p.pLutR = luts[3]; }
};

// Random settings of the point operations, drawn in this order: gamma 40..239 (or 100, the plain
// curve, undrawn), the contrast cut, `cutSpan` values from `cutLow` (or 0, none, undrawn), and
// the gain -255..255 (or left, undrawn).
struct PointDraw {
    bool plainGamma = false;
    bool noCut = false;
    int cutLow = -60, cutSpan = 200;
    bool gain = true;
};
inline void DrawPointSettings(AdjustParams& p, std::mt19937& rng, const PointDraw& d = {}) {
    p.nGamma = d.plainGamma ? 100 : 40 + int(rng() % 200);
    p.nContrastCut = d.noCut ? 0 : int(rng() % unsigned(d.cutSpan)) + d.cutLow;
    if (d.gain) p.nGain = int(rng() % 511) - 255;
}

// The layout of a picture in guarded bytes: rows `gap` bytes further apart than their pixels,
// top-down or bottom-up (a negative stride: row 0 last in memory).
struct GuardedLayout {
    int width, height, bpp, gap;
    bool bottomUp;

    int RowBytes() const { return width * (bpp / 8); }
    int Stride() const { return (RowBytes() + gap) * (bottomUp ? -1 : 1); }
    size_t Size() const { return size_t(height - 1) * size_t(RowBytes() + gap) + size_t(RowBytes()); }
    ImageDesc Desc(uint8_t* bytes, RECT roi) const {
        uint8_t* row0 = bottomUp ? bytes + (Size() - size_t(RowBytes())) : bytes;
        return ImageDesc{kImageDescSize, width, height, Stride(), bpp, row0, roi};
    }
};

// AdjustFramePass (AdjustImage's operations and the frame processing's passes) over region `roi`
// of a picture of `layout` holding `dstBytes` (Size() of them), from a second such picture holding *srcBytes (its own region `roi`) or in place without: both in
// bytes that end right before an inaccessible page, then in bytes that start right after one, so
// that any access outside the pictures faults. The destination's bytes after each run must agree;
// returns them (and the status in *status).
inline std::vector<uint8_t> AdjustGuarded(const GuardedLayout& layout, const std::vector<uint8_t>& dstBytes,
                                          const std::vector<uint8_t>* srcBytes, RECT roi, AdjustParams* p, int* status) {
    std::vector<uint8_t> out[2];
    int st[2] = {-1, -1};
    const size_t size = layout.Size();
    for (GuardedBytes::Side side : {GuardedBytes::Side::kAfter, GuardedBytes::Side::kBefore}) {
        const int run = side == GuardedBytes::Side::kBefore;
        GuardedBytes dst(size, side), src(size, side);
        if (!dst.data() || !src.data()) {
            ADD_FAILURE() << "no guarded bytes";
            return {};
        }
        std::memcpy(dst.data(), dstBytes.data(), size);
        if (srcBytes) std::memcpy(src.data(), srcBytes->data(), size);
        ImageDesc dd = layout.Desc(dst.data(), roi);
        ImageDesc sd = layout.Desc(srcBytes ? src.data() : dst.data(), roi);
        st[run] = AdjustFramePass(&dd, &sd, p, 0, 0);
        out[run].assign(dst.data(), dst.data() + size);
    }
    EXPECT_EQ(st[1], st[0]);
    EXPECT_EQ(out[1], out[0]);
    *status = st[0];
    return out[0];
}
