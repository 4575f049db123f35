#include "image/ResizeInterpolate.h"

#include <algorithm>

// Bilinear and bicubic resampling. Positions and weights are double precision and computed once
// per destination column (into a stack table, a chunk of columns at a time) and once per
// destination row, so a call allocates nothing and each pixel is look-ups and multiply-adds.

namespace {

constexpr int kColumnChunk = 512;

// Weights that sum to 1 do so only up to double rounding, which would turn an exact level such as
// 255 into 254.999... and truncate it to 254. A nudge far below any weight's resolution keeps
// exact results exact (a constant region reproduces its level) and moves nothing else.
constexpr double kExactNudge = 1e-9;

int Truncate(double v) { return static_cast<int>(v + kExactNudge); }

// Source position of destination index k: (srcLen / dstLen) * k, split into whole and fraction.
struct Position {
    int whole;
    double frac;
};

Position MapPosition(int k, int srcLen, int dstLen) {
    const double f = (static_cast<double>(srcLen) / dstLen) * k;
    const int whole = static_cast<int>(f);
    return {whole, f - whole};
}

// Region bounds of the destination that lie in its image: only those pixels are written.
struct Span {
    int first, last;  // [first, last)
};
Span Visible(int regionStart, int regionLen, int imageLen) {
    return {std::max(0, -regionStart), std::min(regionLen, imageLen - regionStart)};
}

// Cubic convolution kernel with a = -1.
double Cubic(double t) {
    if (t <= 1.0) return t * t * t - 2.0 * t * t + 1.0;
    if (t < 2.0) return -t * t * t + 5.0 * t * t - 8.0 * t + 4.0;
    return 0.0;
}

// Neighbours of one axis and their weights. Bilinear uses taps 0 and 1; bicubic taps 0..3 for the
// positions x0 - 1, x0, x0 + 1, x0 + 2. A neighbour outside the region falls back to x0 itself.
template <int kTaps>
struct Taps {
    int32_t index[kTaps];
    double weight[kTaps];
};

Taps<2> LinearTaps(int k, int srcLen, int dstLen) {
    const Position p = MapPosition(k, srcLen, dstLen);
    Taps<2> t;
    t.index[0] = p.whole;
    t.index[1] = p.whole + 1 < srcLen ? p.whole + 1 : p.whole;
    t.weight[0] = 1.0 - p.frac;
    t.weight[1] = p.frac;
    return t;
}

Taps<4> CubicTaps(int k, int srcLen, int dstLen) {
    const Position p = MapPosition(k, srcLen, dstLen);
    const int x0 = p.whole;
    const double f = p.frac;
    Taps<4> t;
    t.index[0] = x0 - 1 >= 0 ? x0 - 1 : x0;
    t.index[1] = x0;
    t.index[2] = x0 + 1 < srcLen ? x0 + 1 : x0;
    t.index[3] = x0 + 2 < srcLen ? x0 + 2 : x0;
    t.weight[0] = Cubic(1.0 + f);
    t.weight[1] = Cubic(f);
    t.weight[2] = Cubic(1.0 - f);
    t.weight[3] = Cubic(2.0 - f);
    return t;
}

template <int kChannels>
struct Bilinear {
    static constexpr int kTaps = 2;
    static Taps<2> Axis(int k, int srcLen, int dstLen) { return LinearTaps(k, srcLen, dstLen); }
    // Column offsets are byte offsets within a row; rows are row pointers.
    static void Pixel(uint8_t* d, const uint8_t* const rows[2], const Taps<2>& col, const Taps<2>& row) {
        const double wx0 = col.weight[0], wx1 = col.weight[1];
        for (int c = 0; c < kChannels; ++c) {
            const int x0 = col.index[0] + c, x1 = col.index[1] + c;
            const double top = wx0 * rows[0][x0] + wx1 * rows[0][x1];
            const double bottom = wx0 * rows[1][x0] + wx1 * rows[1][x1];
            d[c] = static_cast<uint8_t>(Truncate(top * row.weight[0] + bottom * row.weight[1]));
        }
    }
};

template <int kChannels>
struct Bicubic {
    static constexpr int kTaps = 4;
    static Taps<4> Axis(int k, int srcLen, int dstLen) { return CubicTaps(k, srcLen, dstLen); }
    static void Pixel(uint8_t* d, const uint8_t* const rows[4], const Taps<4>& col, const Taps<4>& row) {
        for (int c = 0; c < kChannels; ++c) {
            double sum = 0.0;
            for (int r = 0; r < 4; ++r) {
                const uint8_t* line = rows[r] + c;
                for (int k = 0; k < 4; ++k) sum += line[col.index[k]] * (row.weight[r] * col.weight[k]);
            }
            d[c] = static_cast<uint8_t>(std::clamp(Truncate(sum), 0, 255));
        }
    }
};

template <class Method, int kChannels>
int Interpolate(const ImageDesc* dst, const ImageDesc* src) {
    constexpr int kTaps = Method::kTaps;
    const RECT& dr = dst->rcRoi;
    const RECT& sr = src->rcRoi;
    const int dW = dr.right - dr.left, dH = dr.bottom - dr.top;
    const int sW = sr.right - sr.left, sH = sr.bottom - sr.top;
    const Span cols = Visible(dr.left, dW, dst->nWidth);
    const Span rows = Visible(dr.top, dH, dst->nHeight);
    Taps<kTaps> colTaps[kColumnChunk];
    for (int c0 = cols.first; c0 < cols.last; c0 += kColumnChunk) {
        const int c1 = std::min(cols.last, c0 + kColumnChunk);
        for (int j = c0; j < c1; ++j) {
            Taps<kTaps> t = Method::Axis(j, sW, dW);
            for (int k = 0; k < kTaps; ++k) t.index[k] = (sr.left + t.index[k]) * kChannels;
            colTaps[j - c0] = t;
        }
        for (int i = rows.first; i < rows.last; ++i) {
            const Taps<kTaps> rowTaps = Method::Axis(i, sH, dH);
            const uint8_t* srcRows[kTaps];
            for (int k = 0; k < kTaps; ++k)
                srcRows[k] = src->pBits + static_cast<intptr_t>(sr.top + rowTaps.index[k]) * src->nStride;
            uint8_t* drow = dst->pBits + static_cast<intptr_t>(dr.top + i) * dst->nStride +
                            static_cast<intptr_t>(dr.left) * kChannels;
            for (int j = c0; j < c1; ++j) Method::Pixel(drow + j * kChannels, srcRows, colTaps[j - c0], rowTaps);
        }
    }
    return IMG_OK;
}

}  // namespace

int ResizeBilinearGray(const ImageDesc* dst, const ImageDesc* src, void*, int, int) {
    return Interpolate<Bilinear<1>, 1>(dst, src);
}
int ResizeBilinearRgb(const ImageDesc* dst, const ImageDesc* src, void*, int, int) {
    return Interpolate<Bilinear<3>, 3>(dst, src);
}
int ResizeBicubicGray(const ImageDesc* dst, const ImageDesc* src, void*, int, int) {
    return Interpolate<Bicubic<1>, 1>(dst, src);
}
int ResizeBicubicRgb(const ImageDesc* dst, const ImageDesc* src, void*, int, int) {
    return Interpolate<Bicubic<3>, 3>(dst, src);
}
