#include "image/Binarize.h"

#include <algorithm>

namespace {

// The walk shared by both operations: the smaller region of the two, rows in memory order.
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
    uint8_t* Dst(int i, int j) const { return PixelAt(dst, dst->rcRoi.left + j, dst->rcRoi.top + i); }
    const uint8_t* Src(int i, int j) const { return PixelAt(src, src->rcRoi.left + j, src->rcRoi.top + i); }
    void Put(int i, int j, bool white) const {
        uint8_t* p = Dst(i, j);
        const uint8_t v = white ? 255 : 0;
        p[0] = v;
        if (dstBytes >= 3) p[1] = p[2] = v;
    }
};

bool IsOutputFormat(int bpp) { return bpp == 8 || bpp == 24 || bpp == 32; }
bool IsColour(int bpp) { return bpp == 24 || bpp == 32; }

// The value the local mean compares: the byte of a grey source, the weighted brightness of colour.
int LocalValue(const Walk& w, int i, int j) {
    const uint8_t* p = w.Src(i, j);
    return w.srcBytes == 1 ? p[0] : WeightedBrightness(p);
}

void LocalMean(const Walk& w, int d, int t) {
    const int limit = w.srcBytes == 1 ? t : 100 * t;
    for (int i = 0; i < w.rows; ++i) {
        for (int j = 0; j < w.cols; ++j) {
            int sum = 0, n = 0;
            auto take = [&](bool ok, int y, int x) {
                if (ok) sum += LocalValue(w, y, x), ++n;
            };
            take(i > d && j > d, i - d, j - d);
            take(i + d < w.rows && j > d, i + d, j - d);
            take(i > d && j + d < w.cols, i - d, j + d);
            take(i + d < w.rows && j + d < w.cols, i + d, j + d);
            // Without a neighbour the pixel counts as its own mean (white).
            const int m = n ? sum / n : LocalValue(w, i, j);
            w.Put(i, j, !(m - LocalValue(w, i, j) > limit));
        }
    }
}

template <typename Rule>
void EachPixel(const Walk& w, Rule rule) {
    for (int i = 0; i < w.rows; ++i)
        for (int j = 0; j < w.cols; ++j) w.Put(i, j, rule(w.Src(i, j)));
}

}  // namespace

int BinarizeImage(const ImageDesc* dst, const ImageDesc* src, void* params, int, int) {
    bool useDefaults = false;
    if (int st = CheckEntry(dst, src, params, PARAM_KIND_THRESHOLD, true, &useDefaults)) return st;
    const ThresholdParams& p = useDefaults ? kThresholdDefaults : *static_cast<const ThresholdParams*>(params);
    const int sb = src->nBitCount;
    if (!IsOutputFormat(dst->nBitCount) || !(sb == 8 || sb == 16 || IsColour(sb))) return IMG_ERR_FORMAT;
    const Walk w(dst, src);
    const int t = p.nThreshold;
    if (sb == 16) {
        EachPixel(w, [t](const uint8_t* s) { return (s[0] | (s[1] << 8)) > 4 * t; });
        return IMG_OK;
    }
    switch (p.nMethod) {
    case THRESHOLD_BLUE:
    case THRESHOLD_GREEN:
    case THRESHOLD_RED:
        if (sb == 8) return IMG_ERR_MODE;
        EachPixel(w, [t, m = p.nMethod](const uint8_t* s) { return s[m] > t; });
        return IMG_OK;
    case THRESHOLD_BRIGHTNESS:
        if (sb == 8) EachPixel(w, [t](const uint8_t* s) { return s[0] > t; });
        else EachPixel(w, [t](const uint8_t* s) { return WeightedBrightness(s) > 100 * t; });
        return IMG_OK;
    case THRESHOLD_LOCAL_MEAN:
        LocalMean(w, std::max(0, p.nDistance), t);
        return IMG_OK;
    default:
        return IMG_ERR_MODE;
    }
}

int ToGrayImage(const ImageDesc* dst, const ImageDesc* src, void* params, int, int) {
    bool useDefaults = false;
    if (int st = CheckEntry(dst, src, params, PARAM_KIND_THRESHOLD, true, &useDefaults)) return st;
    if (!IsColour(src->nBitCount) || !IsOutputFormat(dst->nBitCount)) return IMG_ERR_FORMAT;
    const Walk w(dst, src);
    for (int i = 0; i < w.rows; ++i) {
        for (int j = 0; j < w.cols; ++j) {
            const auto g = static_cast<uint8_t>(WeightedBrightness(w.Src(i, j)) / 100);
            uint8_t* d = w.Dst(i, j);
            d[0] = g;
            if (w.dstBytes >= 3) d[1] = d[2] = g;
        }
    }
    return IMG_OK;
}
