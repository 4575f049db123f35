// The per-frame picture adjustments at 5 megapixels: the pass the image window runs (gamma,
// contrast, then sharpness from a fresh copy of the frame), with and without the worker's table
// cache, and hue/saturation.
#include "Bench.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "image/AdjustImage.h"
#include "image/AdjustTables.h"

namespace {

constexpr int kWidth = 2592, kHeight = 1944;
constexpr double kMegapixels = kWidth * double(kHeight) / 1e6;

struct Frame {
    int bpp, stride;
    std::vector<uint8_t> bits, copy;

    // A smooth scene with a little noise, like a camera frame (not white noise, which no camera
    // delivers and which defeats the branch predictor in the colour paths).
    Frame(int bitCount, int top) : bpp(bitCount), stride(((kWidth * bitCount / 8) + 3) & ~3) {
        bits.resize(size_t(stride) * kHeight);
        copy.resize(bits.size());
        std::mt19937 rng(7);
        const int samples = bpp == 16 ? 1 : bpp == 48 ? 3 : bpp / 8;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                for (int c = 0; c < samples; ++c) {
                    const int level = c == 0 ? x * top / kWidth : c == 1 ? y * top / kHeight : (x + y) * top / (kWidth + kHeight);
                    const int noise = int(rng() % 9) - 4;
                    const int v = std::clamp(level + noise * (top / 255), 0, top);
                    uint8_t* p = bits.data() + size_t(y) * stride + size_t(x) * (bpp / 8);
                    if (bpp == 16 || bpp == 48)
                        reinterpret_cast<uint16_t*>(p)[c] = uint16_t(v);
                    else
                        p[c] = uint8_t(v);
                }
            }
        }
    }
    ImageDesc Desc(std::vector<uint8_t>& buf) {
        return ImageDesc{kImageDescSize, kWidth, kHeight, stride, bpp, buf.data(), RECT{0, 0, kWidth, kHeight}};
    }
};

struct Pass {
    Frame frame;
    AdjustCache cache;
    AdjustParamsEx block;

    Pass(int bpp, int bits, bool cached) : frame(bpp, bpp == 16 || bpp == 48 ? (1 << bits) - 1 : 255), block(cached ? &cache : nullptr) {
        block.nBits = bits;
        block.nGamma = 120;
        block.nContrastCut = 20;
        block.nSharpRadius = 2;
        block.nSharpStrength = 30;
        block.nHue = 30;
        block.nSaturation = 40;
        block.nGain = 10;
        if (!cached) block.nSize = kParamKindSize[PARAM_KIND_ADJUST];  // the plain block: tables built on every call
    }
    void Run(int type) {
        ImageDesc d = frame.Desc(frame.bits);
        ImageDesc s = type == ADJUST_SHARPNESS ? frame.Desc(frame.copy) : d;  // sharpness reads a copy
        block.nType = type;
        // Types 2 to 6 report 1 when they ran; hue/saturation reports 0. Anything else is a refusal.
        const int done = type >= ADJUST_GAMMA && type <= ADJUST_BRIGHTNESS ? 1 : IMG_OK;
        const int status = AdjustImage(&d, &s, &block, 0, 0);
        if (status != done) bench::Refused("AdjustImage", status);
    }
    void GammaContrastSharpness() {
        Run(ADJUST_GAMMA);
        Run(ADJUST_CONTRAST);
        std::memcpy(frame.copy.data(), frame.bits.data(), frame.bits.size());
        Run(ADJUST_SHARPNESS);
    }
};

void AddPass(std::vector<bench::Case>& cases, const std::string& name, const std::string& size, int bpp, int bits,
             bool cached) {
    auto pass = std::make_shared<std::unique_ptr<Pass>>();
    cases.push_back({name, size, kMegapixels, [=] { *pass = std::make_unique<Pass>(bpp, bits, cached); },
                     [=] { (*pass)->GammaContrastSharpness(); }});
}

void AddSingle(std::vector<bench::Case>& cases, const std::string& name, const std::string& size, int bpp, int bits,
               bool cached, int type) {
    auto pass = std::make_shared<std::unique_ptr<Pass>>();
    cases.push_back({name, size, kMegapixels, [=] { *pass = std::make_unique<Pass>(bpp, bits, cached); },
                     [=] { (*pass)->Run(type); }});
}

}  // namespace

DV_BENCH {
    AddPass(cases, "adjust gamma+contrast+sharpness, cached", "2592x1944 24-bit", 24, 10, true);
    AddPass(cases, "adjust gamma+contrast+sharpness, no cache", "2592x1944 24-bit", 24, 10, false);
    AddPass(cases, "adjust gamma+contrast+sharpness, cached", "2592x1944 16-bit/12", 16, 12, true);
    AddPass(cases, "adjust gamma+contrast+sharpness, no cache", "2592x1944 16-bit/12", 16, 12, false);
    AddSingle(cases, "adjust gamma only, cached", "2592x1944 16-bit/13", 16, 13, true, ADJUST_GAMMA);
    AddSingle(cases, "adjust gamma only, no cache", "2592x1944 16-bit/13", 16, 13, false, ADJUST_GAMMA);
    AddSingle(cases, "adjust sharpness only", "2592x1944 24-bit", 24, 10, true, ADJUST_SHARPNESS);
    AddSingle(cases, "adjust sharpness only", "2592x1944 16-bit/12", 16, 12, true, ADJUST_SHARPNESS);
    AddSingle(cases, "adjust gamma only, cached", "2592x1944 24-bit", 24, 10, true, ADJUST_GAMMA);
    AddSingle(cases, "adjust contrast only, cached", "2592x1944 24-bit", 24, 10, true, ADJUST_CONTRAST);
    AddSingle(cases, "adjust brightness only, cached", "2592x1944 24-bit", 24, 10, true, ADJUST_BRIGHTNESS);
    AddSingle(cases, "adjust hue/saturation, cached", "2592x1944 24-bit", 24, 10, true, ADJUST_HUE_SATURATION);
    AddSingle(cases, "adjust hue/saturation, no cache", "2592x1944 24-bit", 24, 10, false, ADJUST_HUE_SATURATION);
    AddSingle(cases, "adjust hue/saturation", "2592x1944 48-bit/10", 48, 10, true, ADJUST_HUE_SATURATION);
});
