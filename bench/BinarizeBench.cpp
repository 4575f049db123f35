// Binarisation and grey conversion of a 5-megapixel picture, as the live view's binarised display
// and the focus value run them on every frame.
#include "Bench.h"

#include <string>
#include <vector>

#include "image/Binarize.h"

namespace {

constexpr int kW = 2592, kH = 1944;
constexpr double kMp = kW * kH / 1e6;

// A colour scene of soft gradients with noise, its 8-bit grey and destinations for both.
struct Pictures {
    std::vector<uint8_t> colour, grey, out24, out8;
    ImageDesc colour24{}, grey8{}, dst24{}, dst8{};
    Pictures() {
        const size_t n = static_cast<size_t>(kW) * kH;
        colour.resize(n * 3), grey.resize(n), out24.resize(n * 3), out8.resize(n);
        unsigned seed = 7;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                seed = seed * 1103515245u + 12345u;
                const size_t i = static_cast<size_t>(y) * kW + x;
                const int noise = static_cast<int>(seed >> 27);
                colour[3 * i] = static_cast<uint8_t>((x * 255 / kW + noise) & 0xFF);
                colour[3 * i + 1] = static_cast<uint8_t>(((x + y) % 256 + noise) & 0xFF);
                colour[3 * i + 2] = static_cast<uint8_t>((y * 255 / kH + noise) & 0xFF);
                grey[i] = static_cast<uint8_t>(WeightedBrightness(&colour[3 * i]) / 100);
            }
        colour24 = {kImageDescSize, kW, kH, kW * 3, 24, colour.data(), {0, 0, kW, kH}};
        dst24 = {kImageDescSize, kW, kH, kW * 3, 24, out24.data(), {0, 0, kW, kH}};
        grey8 = {kImageDescSize, kW, kH, kW, 8, grey.data(), {0, 0, kW, kH}};
        dst8 = {kImageDescSize, kW, kH, kW, 8, out8.data(), {0, 0, kW, kH}};
    }
};

Pictures& P() {
    static Pictures p;
    return p;
}

void Binarize(const ImageDesc& dst, const ImageDesc& src, int method) {
    ThresholdParams t{{sizeof(ThresholdParams), PARAM_KIND_THRESHOLD, 0}, 100, method, 2};
    bench::Check(BinarizeImage(&dst, &src, &t, 0, 0) == IMG_OK, "BinarizeImage");
}

}  // namespace

DV_BENCH {
    const std::string size24 = std::to_string(kW) + "x" + std::to_string(kH) + " 24-bit";
    const std::string size8 = std::to_string(kW) + "x" + std::to_string(kH) + " 8-bit";
    cases.push_back({"BinarizeImage brightness", size24, kMp, [] { P(); },
                     [] { Binarize(P().dst24, P().colour24, THRESHOLD_BRIGHTNESS); }});
    cases.push_back({"BinarizeImage brightness", size8, kMp, [] { P(); },
                     [] { Binarize(P().dst8, P().grey8, THRESHOLD_BRIGHTNESS); }});
    cases.push_back({"BinarizeImage local mean d=2", size24, kMp, [] { P(); },
                     [] { Binarize(P().dst24, P().colour24, THRESHOLD_LOCAL_MEAN); }});
    cases.push_back({"BinarizeImage local mean d=2", size8, kMp, [] { P(); },
                     [] { Binarize(P().dst8, P().grey8, THRESHOLD_LOCAL_MEAN); }});
    cases.push_back({"ToGrayImage 24 -> 8 bits", size24, kMp, [] { P(); }, [] {
                         ImgParams defaults{12, PARAM_KIND_DEFAULTS, 0};
                         bench::Check(ToGrayImage(&P().dst8, &P().colour24, &defaults, 0, 0) == IMG_OK, "ToGrayImage");
                     }});
});
