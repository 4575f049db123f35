#include "image/Analysis.h"

#include "image/HistogramCount.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The entry checks of the three measurements; *block is the caller's block or `own`.
int Enter(const ImageDesc* dst, const ImageDesc* src, void* params, AnalysisParams& own, AnalysisParams** block) {
    bool useDefaults = false;
    if (int s = CheckEntry(dst, src, params, PARAM_KIND_ANALYSIS, src != nullptr, &useDefaults)) return s;
    *block = useDefaults ? &own : static_cast<AnalysisParams*>(params);
    return IMG_OK;
}

// Significant bits of 16-bpp samples: 12, 13, 14 and 16 as given, anything else 10.
int SignificantBits(int nBits) { return (nBits >= 12 && nBits <= 14) || nBits == 16 ? nBits : 10; }

// A 16-bpp sample's level is (sample >> shift) & mask.
struct SampleLevel {
    int shift;
    unsigned mask;
};

// An 8-bit window takes the top eight significant bits: of the low N bits when LSB-aligned, of
// the high byte when MSB-aligned. Any other window takes the N-bit value.
SampleLevel LevelOf16(const AnalysisParams& p) {
    const int n = SignificantBits(p.nBits);
    const bool lsb = p.bLsbAligned != 0;
    if (p.meanStats.nMax == 255) return lsb ? SampleLevel{n - 8, 0xFFu} : SampleLevel{8, 0xFFu};
    return lsb ? SampleLevel{0, (1u << n) - 1} : SampleLevel{16 - n, 0xFFFFu};
}

template <typename T, typename LevelFn>
void SumWindow(const ImageDesc* img, LevelStats& st, LevelFn level) {
    const RECT& r = img->rcRoi;
    const int lo = st.nMin, hi = st.nMax;
    for (int y = r.top; y < r.bottom; ++y) {
        const T* row = reinterpret_cast<const T*>(PixelAt(img, r.left, y));
        uint64_t sum = 0;
        int count = 0;
        for (int x = 0; x < r.right - r.left; ++x) {
            const int v = level(row[x]);
            const bool in = v >= lo && v <= hi;
            sum += in ? v : 0;
            count += in;
        }
        st.dSum += static_cast<double>(sum);
        st.nCount += count;
    }
}

void SumChannels(const ImageDesc* img, LevelStats& st) {
    const RECT& r = img->rcRoi;
    for (int y = r.top; y < r.bottom; ++y) {
        const uint8_t* px = PixelAt(img, r.left, y);
        uint64_t sum[3] = {0, 0, 0};
        for (int x = 0; x < r.right - r.left; ++x, px += 3)
            for (int k = 0; k < 3; ++k) sum[k] += px[k];
        for (int k = 0; k < 3; ++k) st.dChannelSum[k] += static_cast<double>(sum[k]);
        st.nCount += r.right - r.left;
    }
}

// Magnitude of a gradient pair as the measurement defines it: the squared sum in single
// precision, its root in double, the result in single.
inline float Magnitude(float squared) { return static_cast<float>(std::sqrt(static_cast<double>(squared))); }

// For kernels up to this size every gradient fits a 16-bit lane and its squared sum 32 bits.
constexpr int kSmallKernel = 14;

bool SmallKernels(const AnalysisParams& p) {
    for (int k = 0; k < 9; ++k)
        if (std::abs(static_cast<int64_t>(p.kernelX[k])) > kSmallKernel ||
            std::abs(static_cast<int64_t>(p.kernelY[k])) > kSmallKernel)
            return false;
    return true;
}

// Squared sums whose magnitude lies strictly inside (lo, hi) form one interval, since the
// magnitude never falls as the squared sum grows. Found once per call, it spares the root for
// every pixel outside the window. Empty when first > last.
struct SquaredWindow {
    int64_t first;
    int64_t last;
};

SquaredWindow FindSquaredWindow(float lo, float hi, int64_t maxSquared) {
    if (std::isnan(lo) || std::isnan(hi)) return {1, 0};
    auto m = [](int64_t s) { return Magnitude(static_cast<float>(s)); };
    // Smallest s with m(s) > lo.
    int64_t a = 0, b = maxSquared + 1;
    while (a < b) {
        const int64_t mid = a + (b - a) / 2;
        if (m(mid) > lo) b = mid; else a = mid + 1;
    }
    const int64_t first = a;
    // Smallest s with m(s) >= hi; the window ends just before it.
    a = first, b = maxSquared + 1;
    while (a < b) {
        const int64_t mid = a + (b - a) / 2;
        if (m(mid) >= hi) b = mid; else a = mid + 1;
    }
    return {first, a - 1};
}

struct FocusResult {
    float sum = 0.0f;
    int count = 0;
};

// Squared gradient sums of columns c .. c + n - 1 of the middle row. With kernels of at most
// kSmallKernel every product and both gradients fit 16-bit lanes exactly, and the squared sum
// fits 32 bits, so eight pixels are done at a time.
void SquaredGradients(const uint8_t* const rows[3], int c, int n, const int16_t kx[9], const int16_t ky[9],
                      int32_t* sq) {
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m128i gx = zero, gy = zero;
        for (int k = 0; k < 9; ++k) {
            const uint8_t* at = rows[k / 3] + c + i + k % 3 - 1;
            const __m128i v = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)), zero);
            gx = _mm_add_epi16(gx, _mm_mullo_epi16(v, _mm_set1_epi16(kx[k])));
            gy = _mm_add_epi16(gy, _mm_mullo_epi16(v, _mm_set1_epi16(ky[k])));
        }
        const __m128i lo = _mm_unpacklo_epi16(gx, gy), hi = _mm_unpackhi_epi16(gx, gy);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sq + i), _mm_madd_epi16(lo, lo));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sq + i + 4), _mm_madd_epi16(hi, hi));
    }
    for (; i < n; ++i) {
        int32_t gx = 0, gy = 0;
        for (int k = 0; k < 9; ++k) {
            const int32_t v = rows[k / 3][c + i + k % 3 - 1];
            gx += kx[k] * v, gy += ky[k] * v;
        }
        sq[i] = gx * gx + gy * gy;
    }
}

// The edge image's value of a magnitude: clamped to 0..255, truncated.
inline void PutEdge(uint8_t* e, int step, float m) {
    const uint8_t v = m >= 255.0f ? 255 : static_cast<uint8_t>(m);
    for (int k = 0; k < std::min(step, 3); ++k) e[k] = v;
}

// The measured area: the interior of the smaller of the two regions, taken from each region's
// own top-left corner. `edges` (8 or 24 bpp) receives the clamped magnitudes, or is null.
struct FocusArea {
    int w, h;
};

FocusArea AreaOf(const ImageDesc* src, const ImageDesc* edges) {
    const ImageDesc* region = edges ? edges : src;
    return {std::min(RoiWidth(src), RoiWidth(region)), std::min(RoiHeight(src), RoiHeight(region))};
}

void RowsAround(const ImageDesc* src, int r, const uint8_t* rows[3]) {
    for (int k = 0; k < 3; ++k) rows[k] = PixelAt(src, src->rcRoi.left, src->rcRoi.top + r - 1 + k);
}

// row(rows, e) for each interior row of the area: the three source rows around it, and the edge
// image's pixel of its column 1 (null without an edge image).
template <class Row>
void ForEachInteriorRow(const ImageDesc* src, const ImageDesc* edges, const FocusArea& a, Row row) {
    for (int r = 1; r < a.h - 1; ++r) {
        const uint8_t* rows[3];
        RowsAround(src, r, rows);
        uint8_t* e = edges ? PixelAt(edges, edges->rcRoi.left + 1, edges->rcRoi.top + r) : nullptr;
        row(rows, e);
    }
}

// Small kernels: squared sums a chunk at a time, the root only where it is needed. The running
// sum still grows pixel by pixel in scan order.
void MeasureSmall(const ImageDesc* src, const ImageDesc* edges, const AnalysisParams& p, FocusResult& out) {
    const FocusArea a = AreaOf(src, edges);
    if (a.w < 3 || a.h < 3) return;
    int16_t kx[9], ky[9];
    for (int k = 0; k < 9; ++k) kx[k] = static_cast<int16_t>(p.kernelX[k]), ky[k] = static_cast<int16_t>(p.kernelY[k]);
    const int64_t maxGradient = 9 * 255 * kSmallKernel;
    const SquaredWindow win = FindSquaredWindow(p.fMagMin, p.fMagMax, 2 * maxGradient * maxGradient);
    const int32_t first = static_cast<int32_t>(win.first), last = static_cast<int32_t>(win.last);  // both fit 32 bits
    const int edgeStep = edges ? edges->nBitCount / 8 : 0;
    constexpr int kChunk = 256;
    int32_t sq[kChunk];
    float sum = 0.0f;
    int count = 0;
    ForEachInteriorRow(src, edges, a, [&](const uint8_t* const rows[3], uint8_t* e) {
        for (int c = 1; c < a.w - 1; c += kChunk) {
            const int n = std::min(kChunk, a.w - 1 - c);
            SquaredGradients(rows, c, n, kx, ky, sq);
            for (int i = 0; i < n; ++i) {
                const bool counted = sq[i] >= first && sq[i] <= last;
                if (!counted && !e) continue;
                const float m = Magnitude(static_cast<float>(sq[i]));
                if (counted) sum += m, ++count;
                if (e) PutEdge(e + (c - 1 + i) * edgeStep, edgeStep, m);
            }
        }
    });
    out.sum = sum;
    out.count = count;
}

// Any other kernels: 64-bit gradients, pixel by pixel.
void MeasureLarge(const ImageDesc* src, const ImageDesc* edges, const AnalysisParams& p, FocusResult& out) {
    const FocusArea a = AreaOf(src, edges);
    if (a.w < 3 || a.h < 3) return;
    const int edgeStep = edges ? edges->nBitCount / 8 : 0;
    float sum = 0.0f;
    int count = 0;
    ForEachInteriorRow(src, edges, a, [&](const uint8_t* const rows[3], uint8_t* e) {
        for (int c = 1; c < a.w - 1; ++c) {
            int64_t gx = 0, gy = 0;
            for (int k = 0; k < 9; ++k) {
                const int64_t v = rows[k / 3][c + k % 3 - 1];
                gx += p.kernelX[k] * v, gy += p.kernelY[k] * v;
            }
            const float m =
                Magnitude(static_cast<float>(static_cast<double>(gx) * gx + static_cast<double>(gy) * gy));
            if (p.fMagMin < m && m < p.fMagMax) sum += m, ++count;
            if (e) PutEdge(e + (c - 1) * edgeStep, edgeStep, m);
        }
    });
    out.sum = sum;
    out.count = count;
}

}  // namespace

int MeasureMeanLevel(const ImageDesc* dst, const ImageDesc*, void* params, int, int) {
    AnalysisParams own;
    AnalysisParams* p = nullptr;
    if (int s = Enter(dst, nullptr, params, own, &p)) return s;
    LevelStats& st = p->meanStats;
    switch (dst->nBitCount) {
    case 8:
        SumWindow<uint8_t>(dst, st, [](uint8_t v) { return static_cast<int>(v); });
        break;
    case 16: {
        const SampleLevel l = LevelOf16(*p);
        SumWindow<uint16_t>(dst, st, [l](uint16_t v) { return static_cast<int>((v >> l.shift) & l.mask); });
        break;
    }
    case 24:
        SumChannels(dst, st);
        if (st.nCount == 0) return IMG_ERR_MODE;
        for (int k = 0; k < 3; ++k) {
            st.dChannelMean[k] = st.dChannelSum[k] / st.nCount;
            st.nChannelMean[k] = static_cast<int32_t>(st.dChannelMean[k]);
        }
        return IMG_OK;
    default:
        return IMG_ERR_FORMAT;
    }
    if (st.nCount == 0) return IMG_ERR_MODE;
    st.dMean = st.dSum / st.nCount;
    st.nMean = static_cast<int32_t>(st.dMean);
    return IMG_OK;
}

int ComputeHistogram(const ImageDesc* dst, const ImageDesc*, void* params, int, int) {
    AnalysisParams own;
    AnalysisParams* p = nullptr;
    if (int s = Enter(dst, nullptr, params, own, &p)) return s;
    const int bpp = dst->nBitCount;
    if (bpp != 8 && bpp != 16 && bpp != 24) return IMG_ERR_FORMAT;
    int32_t* count = p->pHistogram;
    if (!count) return IMG_ERR_NULL_ARG;
    // Unsigned, so that no nBits overflows the subtraction.
    const int shift = p->bLsbAligned ? 0 : static_cast<int>((16u - static_cast<uint32_t>(p->nBits)) & 31u);
    CountHistogram(dst, shift, count);
    return IMG_OK;
}

int MeasureEdgeFocus(const ImageDesc* dst, const ImageDesc* src, void* params, int, int) {
    AnalysisParams own;
    AnalysisParams* p = nullptr;
    if (int s = Enter(dst, src, params, own, &p)) return s;
    if (src ? (src->nBitCount != 8 || (dst->nBitCount != 8 && dst->nBitCount != 24)) : dst->nBitCount != 8)
        return IMG_ERR_FORMAT;
    FocusResult res;
    const ImageDesc* measured = src ? src : dst;
    const ImageDesc* edges = src ? dst : nullptr;
    if (SmallKernels(*p))
        MeasureSmall(measured, edges, *p, res);
    else
        MeasureLarge(measured, edges, *p, res);
    p->fMagSum = res.sum;
    p->nMagCount = res.count;
    if (res.count > 0) {
        p->fMagMean = res.sum / static_cast<float>(res.count);
        p->nFocusValue = static_cast<int32_t>(p->fMagMean);
    }
    return IMG_OK;
}
