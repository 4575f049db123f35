#include "image/Binarize.h"

#include <algorithm>

#include "image/DiagonalMean.h"

namespace {

// The walk shared by both operations: the smaller region of the two, rows in memory order, each
// image stepping by its own bytes per pixel.
struct Walk {
    int rows, cols;
    const ImageDesc* dst;
    const ImageDesc* src;
    int dstBytes, srcBytes;

    Walk(const ImageDesc* d, const ImageDesc* s)
        : rows(std::min(RoiHeight(d), RoiHeight(s))),
          cols(std::min(RoiWidth(d), RoiWidth(s))),
          dst(d),
          src(s),
          dstBytes(d->nBitCount / 8),
          srcBytes(s->nBitCount / 8) {}
    uint8_t* DstRow(int i) const { return PixelAt(dst, dst->rcRoi.left, dst->rcRoi.top + i); }
    const uint8_t* SrcRow(int i) const { return PixelAt(src, src->rcRoi.left, src->rcRoi.top + i); }
};

// White is 255 and black 0 in the first byte, and in the first three of a colour destination; the
// fourth byte of a 32-bit destination is left alone.
inline void Put(uint8_t* p, int dstBytes, bool white) {
    const uint8_t v = white ? 255 : 0;
    p[0] = v;
    if (dstBytes >= 3) p[1] = p[2] = v;
}

bool IsOutputFormat(int bpp) { return bpp == 8 || bpp == 24 || bpp == 32; }
bool IsColour(int bpp) { return bpp == 24 || bpp == 32; }

template <typename Rule>
void EachPixel(const Walk& w, Rule rule) {
    for (int i = 0; i < w.rows; ++i) {
        uint8_t* d = w.DstRow(i);
        const uint8_t* s = w.SrcRow(i);
        for (int j = 0; j < w.cols; ++j, d += w.dstBytes, s += w.srcBytes) Put(d, w.dstBytes, rule(s));
    }
}

// Black when the pixel is darker than the mean of its diagonal neighbours by more than `limit`
// (values: the byte of a grey source, the weighted brightness of a colour one). A pixel with no
// qualifying neighbour has nothing to be darker than: white.
template <typename Value>
void LocalMean(const Walk& w, int d, int64_t limit, Value value) {
    d = DiagonalDistance(d, w.rows, w.cols);
    for (int i = 0; i < w.rows; ++i) {
        const DiagonalRows around = DiagonalRowsOf([&w](int k) { return w.SrcRow(k); }, i, d, w.rows);
        uint8_t* dp = w.DstRow(i);
        const uint8_t* sp = w.SrcRow(i);
        for (int j = 0; j < w.cols; ++j, dp += w.dstBytes, sp += w.srcBytes) {
            int m = 0;
            const bool dark = DiagonalMean(around, j, d, w.cols, w.srcBytes, value, &m) && m - value(sp) > limit;
            Put(dp, w.dstBytes, !dark);
        }
    }
}

// Value readers as function objects, so the per-pixel calls inline.
constexpr auto GreyValue = [](const uint8_t* p) { return int{p[0]}; };
constexpr auto BrightnessValue = [](const uint8_t* p) { return WeightedBrightness(p); };
int Sample16(const uint8_t* p) { return p[0] | (p[1] << 8); }

int Binarize16(const Walk& w, int t) {
    const int64_t limit = 4 * int64_t{t};  // wide, so no threshold overflows
    EachPixel(w, [limit](const uint8_t* s) { return Sample16(s) > limit; });
    return IMG_OK;
}

int BinarizeGrey(const Walk& w, const ThresholdParams& p) {
    const int t = p.nThreshold;
    switch (p.nMethod) {
    case THRESHOLD_BRIGHTNESS:
        EachPixel(w, [t](const uint8_t* s) { return s[0] > t; });
        return IMG_OK;
    case THRESHOLD_LOCAL_MEAN:
        LocalMean(w, p.nDistance, t, GreyValue);
        return IMG_OK;
    default:  // a grey source has no colour channels
        return IMG_ERR_MODE;
    }
}

int BinarizeColour(const Walk& w, const ThresholdParams& p) {
    const int t = p.nThreshold;
    switch (p.nMethod) {
    case THRESHOLD_BLUE:
    case THRESHOLD_GREEN:
    case THRESHOLD_RED:
        EachPixel(w, [t, m = p.nMethod](const uint8_t* s) { return s[m] > t; });
        return IMG_OK;
    case THRESHOLD_BRIGHTNESS:
        EachPixel(w, [limit = 100 * int64_t{t}](const uint8_t* s) { return WeightedBrightness(s) > limit; });
        return IMG_OK;
    case THRESHOLD_LOCAL_MEAN:
        LocalMean(w, p.nDistance, 100 * int64_t{t}, BrightnessValue);
        return IMG_OK;
    default:
        return IMG_ERR_MODE;
    }
}

}  // namespace

int BinarizeImage(const ImageDesc* dst, const ImageDesc* src, void* params, int, int) {
    bool useDefaults = false;
    if (int st = CheckEntry(dst, src, params, PARAM_KIND_THRESHOLD, true, &useDefaults)) return st;
    const ThresholdParams& p = useDefaults ? kThresholdDefaults : *static_cast<const ThresholdParams*>(params);
    const int sb = src->nBitCount;
    if (!IsOutputFormat(dst->nBitCount)) return IMG_ERR_FORMAT;
    const Walk w(dst, src);
    if (sb == 16) return Binarize16(w, p.nThreshold);  // whatever the method
    if (sb == 8) return BinarizeGrey(w, p);
    if (IsColour(sb)) return BinarizeColour(w, p);
    return IMG_ERR_FORMAT;
}

int ToGrayImage(const ImageDesc* dst, const ImageDesc* src, void* params, int, int) {
    bool useDefaults = false;
    if (int st = CheckEntry(dst, src, params, PARAM_KIND_THRESHOLD, true, &useDefaults)) return st;
    if (!IsColour(src->nBitCount) || !IsOutputFormat(dst->nBitCount)) return IMG_ERR_FORMAT;
    const Walk w(dst, src);
    for (int i = 0; i < w.rows; ++i) {
        uint8_t* d = w.DstRow(i);
        const uint8_t* s = w.SrcRow(i);
        for (int j = 0; j < w.cols; ++j, d += w.dstBytes, s += w.srcBytes) {
            const auto g = static_cast<uint8_t>(WeightedBrightness(s) / 100);
            d[0] = g;
            if (w.dstBytes >= 3) d[1] = d[2] = g;
        }
    }
    return IMG_OK;
}
