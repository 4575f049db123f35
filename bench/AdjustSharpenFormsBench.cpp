// The sharpness kernels' vector forms side by side, each called directly on the 5 MP pictures of
// the "all adjustments" frames (the 8-bit Bayer frame's 24-bit colour picture, the 12-bit grey
// frame) with the frame's settings (radius 2, strength 20, brightness 10 in the kernels' write),
// so that one run shows what each wider form gains; forms the processor lacks get no row. Each
// row is read against a copy of the bytes it writes.
#include "Bench.h"

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "image/AdjustSse2.h"
#include "image/AdjustTables.h"
#include "image/CpuCaps.h"

namespace {

constexpr int kWidth = 2592, kHeight = 1944, kRadius = 2, kStrength = 20, kGain = 10;

struct Pictures {
    int pixelBytes, top, stride;
    std::vector<uint8_t> src, dst;
    std::vector<uint16_t> table;
    ResultScale bright;

    // A smooth scene with a little noise, as the camera delivers it.
    Pictures(int bytesPerPixel, int sampleTop)
        : pixelBytes(bytesPerPixel), top(sampleTop), stride(kWidth * bytesPerPixel), table(size_t(sampleTop) + 1) {
        src.resize(size_t(stride) * kHeight);
        dst.resize(src.size());
        std::mt19937 rng(7);
        const bool words = top > 255;
        const int samples = words ? pixelBytes / 2 : pixelBytes;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < samples; ++c) {
                    const int level = c == 0 ? x * top / kWidth : c == 1 ? y * top / kHeight : (x + y) * top / (kWidth + kHeight);
                    const int v = std::clamp(level + (int(rng() % 9) - 4) * (top / 255), 0, top);
                    uint8_t* p = src.data() + size_t(y) * stride + size_t(x) * pixelBytes;
                    if (words)
                        reinterpret_cast<uint16_t*>(p)[c] = uint16_t(v);
                    else
                        p[c] = uint8_t(v);
                }
        BuildBrightnessTable(table.data(), top, kGain);
        bench::Check(MakeResultScale(table.data(), top, !words, BrightnessFactor(kGain), &bright),
                     "the brightness's vector form equals its table");
    }
};

using BytesForm = bool (*)(uint8_t*, int, const uint8_t*, int, int, int, int, int, int32_t, const ResultScale*);
using WordsForm = bool (*)(uint8_t*, int, const uint8_t*, int, int, int, int, int, int, int32_t, const ResultScale*);

std::unique_ptr<Pictures> g_pictures;

void AddBytes(std::vector<bench::Case>& cases, const char* form, BytesForm run) {
    cases.push_back({std::string("sharpness with brightness of bytes, ") + form + " form (the 8-bit Bayer frame's)",
                     "2592x1944 24-bit", kWidth * double(kHeight) / 1e6,
                     [] { g_pictures = std::make_unique<Pictures>(3, 255); },
                     [run] {
                         Pictures& p = *g_pictures;
                         bench::Check(run(p.dst.data(), p.stride, p.src.data(), p.stride, kWidth, kHeight, 3, kRadius,
                                          kStrength, &p.bright),
                                      "the byte kernel ran");
                     },
                     bench::CopyFloor(size_t(kWidth) * kHeight * 3)});
}

void AddWords(std::vector<bench::Case>& cases, const char* form, WordsForm run) {
    cases.push_back({std::string("sharpness with brightness of 16-bit samples, ") + form + " form (the 12-bit grey frame's)",
                     "2592x1944 16/12", kWidth * double(kHeight) / 1e6,
                     [] { g_pictures = std::make_unique<Pictures>(2, 4095); },
                     [run] {
                         Pictures& p = *g_pictures;
                         bench::Check(run(p.dst.data(), p.stride, p.src.data(), p.stride, kWidth, kHeight, 1, p.top,
                                          kRadius, kStrength, &p.bright),
                                      "the 16-bit kernel ran");
                     },
                     bench::CopyFloor(size_t(kWidth) * kHeight * 2)});
}

}  // namespace

DV_BENCH {
    AddBytes(cases, "128-bit", SharpenBytesSse2);
    if (ProcessorHasAvx2()) AddBytes(cases, "256-bit", SharpenBytesAvx2);
    if (ProcessorHasAvx512Bw()) AddBytes(cases, "512-bit", SharpenBytesAvx512Bw);
    AddWords(cases, "128-bit", SharpenWordsSse2);
    if (ProcessorHasAvx2()) AddWords(cases, "256-bit", SharpenWordsAvx2);
    if (ProcessorHasAvx512Bw()) AddWords(cases, "512-bit", SharpenWordsAvx512Bw);
});
