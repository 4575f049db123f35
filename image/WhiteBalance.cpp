#include "image/WhiteBalance.h"

#include <cmath>

namespace {

// Colour of a parity pair (row parity, column parity) in the layout of phase 0.
enum Site { GREEN, BLUE, RED };
constexpr Site kSiteOfParity[2][2] = {{GREEN, BLUE}, {RED, GREEN}};

struct ColourSums {
    uint64_t sum[3] = {0, 0, 0};
    uint64_t count[3] = {0, 0, 0};
};

// Rows from the area's top downward, or from its bottom upward when flipped; every row starts
// again at the phase's column parity.
ColourSums SumSites(const ImageDesc* img, int phase, bool flip) {
    if (phase < 0 || phase > 3) phase = 0;
    const int r0 = phase & 1, c0 = (phase >> 1) & 1;
    const RECT& r = img->rcRoi;
    const int w = r.right - r.left, h = r.bottom - r.top;
    ColourSums s;
    for (int i = 0; i < h; ++i) {
        const uint8_t* row = PixelAt(img, r.left, flip ? r.bottom - 1 - i : r.top + i);
        const int rowParity = r0 ^ (i & 1);
        uint64_t even = 0, odd = 0;  // columns of parity c0 and of the other parity
        for (int j = 0; j + 1 < w; j += 2) even += row[j], odd += row[j + 1];
        if (w & 1) even += row[w - 1];
        const Site evenSite = kSiteOfParity[rowParity][c0], oddSite = kSiteOfParity[rowParity][c0 ^ 1];
        s.sum[evenSite] += even;
        s.count[evenSite] += (w + 1) / 2;
        s.sum[oddSite] += odd;
        s.count[oddSite] += w / 2;
    }
    return s;
}

// Integer part of a gain, or the minimum when it is not a finite number (an empty or black colour).
int32_t GainOrMinimum(double g, int32_t minGain) {
    if (!std::isfinite(g)) return minGain;
    if (g >= 2147483647.0) return 2147483647;  // beyond any clamp; keeps the conversion defined
    if (g <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(g);
}

void WriteGains(const ColourSums& s, BayerParams& p) {
    auto mean = [&](Site c) { return static_cast<double>(s.sum[c]) / static_cast<double>(s.count[c]); };
    const double mG = mean(GREEN), mB = mean(BLUE), mR = mean(RED);
    const double total = mG + mB + mR;
    const double kG = total / mG / 3, kB = total / mB / 3, kR = total / mR / 3;
    int32_t gains[3] = {GainOrMinimum(kB * 100 / kG, p.nMinGain), 100, GainOrMinimum(kR * 100 / kG, p.nMinGain)};
    for (int32_t& g : gains)
        if (g < p.nMinGain) g = p.nMinGain;
    for (int32_t& g : gains)
        if (g > p.nMaxGain) g = p.nMaxGain;
    p.nGainB = gains[0];
    p.nGainG = gains[1];
    p.nGainR = gains[2];
}

}  // namespace

int AutoWhiteBalance(const ImageDesc* img, const ImageDesc*, void* params, int, int) {
    bool useDefaults = false;
    if (int s = CheckEntry(img, nullptr, params, PARAM_KIND_BAYER, false, &useDefaults)) return s;
    if (img->nBitCount == 16) return IMG_ERR_NOT_SUPPORTED;
    if (img->nBitCount != 8) return IMG_ERR_FORMAT;
    BayerParams own;
    BayerParams& p = useDefaults ? own : *static_cast<BayerParams*>(params);
    WriteGains(SumSites(img, p.nPhase, p.bFlip != 0), p);
    return IMG_OK;
}
