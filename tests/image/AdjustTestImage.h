// Small pixel buffers with descriptors, and parameter blocks, for the adjustment tests.
#pragma once
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "image/AdjustParams.h"
#include "image/ImageDesc.h"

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
