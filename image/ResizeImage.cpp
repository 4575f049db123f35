#include "image/ResizeImage.h"

#include <algorithm>
#include <cstring>

#include "image/ResizeBoxPairs.h"
#include "image/ResizeInterpolate.h"

// The direct methods (nearest, fast nearest, area average) and the entry's dispatch. Positions are
// mapped in single precision and truncated toward zero. The per-column mapping is computed once
// per call into a table on the stack, so a call allocates nothing and the per-pixel work is
// look-ups and adds. No method writes outside the destination image or reads outside the source
// image, whatever regions the caller passes.

namespace {

constexpr int kColumnChunk = 2048;  // destination columns mapped per pass (stack tables)

int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// ---- 32-bpp compositing --------------------------------------------------------------------

struct OpacityTables {
    int ts[256];  // source weight: k * opacity / 100, clamped
    int td[256];  // destination weight: k * (100 - opacity) / 100, clamped

    explicit OpacityTables(int opacity) {
        for (int k = 0; k < 256; ++k) {
            ts[k] = Clamp255(static_cast<int>(static_cast<long long>(k) * opacity / 100));
            td[k] = Clamp255(static_cast<int>(static_cast<long long>(k) * (100LL - opacity) / 100));
        }
    }
};

// The source pixel s (B, G, R, alpha) over the destination pixel d as stored before this call.
void Composite(const uint8_t* s, const uint8_t* d, const OpacityTables& o, int out[3]) {
    const int alpha = s[3];
    if (alpha == 255) {
        for (int k = 0; k < 3; ++k) out[k] = Clamp255(o.ts[s[k]] + o.td[d[k]]);
    } else if (alpha == 0) {
        for (int k = 0; k < 3; ++k) out[k] = d[k];
    } else {
        for (int k = 0; k < 3; ++k) {
            const double mix = s[k] * alpha / 255.0 + d[k] * (255 - alpha) / 255.0;
            const int b = Clamp255(static_cast<int>(mix));
            out[k] = Clamp255(o.td[d[k]] + o.ts[b]);
        }
    }
}

// ---- nearest-neighbour pixel operations: write one destination pixel from one source pixel ----

struct Gray8Op {
    static constexpr int kSrcBytes = 1, kDstBytes = 1;
    explicit Gray8Op(const ResizeParams&) {}
    void operator()(uint8_t* d, const uint8_t* s) const { d[0] = s[0]; }
};

struct GrayToRgbOp {
    static constexpr int kSrcBytes = 1, kDstBytes = 3;
    explicit GrayToRgbOp(const ResizeParams&) {}
    void operator()(uint8_t* d, const uint8_t* s) const { d[0] = d[1] = d[2] = s[0]; }
};

struct Rgb24Op {
    static constexpr int kSrcBytes = 3, kDstBytes = 3;
    explicit Rgb24Op(const ResizeParams&) {}
    void operator()(uint8_t* d, const uint8_t* s) const {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
    }
};

// 8-bit level of a 16-bit sample: the top 8 of the significant bits when they sit from bit 0,
// else the high byte. A sample above the significant range wraps (the level keeps its low 8 bits).
int LevelShift(const ResizeParams& p) { return (p.nBits == 16 || !p.bLsbAligned) ? 8 : p.nBits - 8; }

struct Level16ToRgbOp {
    static constexpr int kSrcBytes = 2, kDstBytes = 3;
    int shift;
    explicit Level16ToRgbOp(const ResizeParams& p) : shift(LevelShift(p)) {}
    void operator()(uint8_t* d, const uint8_t* s) const {
        const unsigned v = s[0] | (s[1] << 8);
        d[0] = d[1] = d[2] = static_cast<uint8_t>(v >> shift);
    }
};

// Composites s over d and writes the result; a transparent pixel is not written.
void CompositeInto(const OpacityTables& tables, uint8_t* d, const uint8_t* s) {
    if (s[3] == 0) return;
    int out[3];
    Composite(s, d, tables, out);
    for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>(out[k]);
}

// Unflipped nearest: composited with the opacity.
struct CompositeOp {
    static constexpr int kSrcBytes = 4, kDstBytes = 3;
    OpacityTables tables;
    explicit CompositeOp(const ResizeParams& p) : tables(p.nOpacity) {}
    void operator()(uint8_t* d, const uint8_t* s) const { CompositeInto(tables, d, s); }
};

// Flipped: alpha alone; the opacity is not used.
struct AlphaOnlyOp {
    static constexpr int kSrcBytes = 4, kDstBytes = 3;
    explicit AlphaOnlyOp(const ResizeParams&) {}
    void operator()(uint8_t* d, const uint8_t* s) const {
        const int alpha = s[3];
        if (alpha == 0) return;
        for (int k = 0; k < 3; ++k) {
            const int v = alpha == 255 ? s[k]
                                       : Clamp255(static_cast<int>(s[k] * alpha / 255.0 + d[k] * (255 - alpha) / 255.0));
            d[k] = static_cast<uint8_t>(v);
        }
    }
};

// ---- shared geometry ---------------------------------------------------------------------

struct Geometry {
    int dW, dH, sW, sH;
    float rx, ry;  // source pixels per destination pixel, single precision
    // Destination columns [j0, j1) and rows [i0, i1) of the region that lie in the destination
    // image: only those are written, so a region reaching past the image cannot write outside it.
    int j0, j1, i0, i1;

    Geometry(const ImageDesc* dst, const ImageDesc* src) {
        const RECT& dr = dst->rcRoi;
        dW = dr.right - dr.left;
        dH = dr.bottom - dr.top;
        sW = src->rcRoi.right - src->rcRoi.left;
        sH = src->rcRoi.bottom - src->rcRoi.top;
        rx = static_cast<float>(sW) / static_cast<float>(dW);
        ry = static_cast<float>(sH) / static_cast<float>(dH);
        j0 = std::max<int>(0, -dr.left);
        j1 = std::min<int>(dW, dst->nWidth - dr.left);
        i0 = std::max<int>(0, -dr.top);
        i1 = std::min<int>(dH, dst->nHeight - dr.top);
    }
    static int Map(int k, float ratio) { return static_cast<int>(static_cast<float>(k) * ratio); }
};

const uint8_t* RowAt(const ImageDesc* d, int y) { return d->pBits + static_cast<intptr_t>(y) * d->nStride; }
uint8_t* RowAtMut(const ImageDesc* d, int y) { return d->pBits + static_cast<intptr_t>(y) * d->nStride; }

// Nearest neighbour. Unflipped: a source position outside the source image leaves the destination
// pixel as it was. Flipped: rows are read from the region's last memory row upward and positions
// are clamped into the source image.
template <class Op, bool kFlip>
int NearestWorker(const ImageDesc* dst, const ImageDesc* src, void* params, int, int) {
    const Op op(*static_cast<const ResizeParams*>(params));
    const Geometry g(dst, src);
    const RECT& dr = dst->rcRoi;
    const RECT& sr = src->rcRoi;
    int32_t srcOffset[kColumnChunk];
    for (int c0 = g.j0; c0 < g.j1; c0 += kColumnChunk) {
        const int c1 = std::min(g.j1, c0 + kColumnChunk);
        // Source columns grow with j, so the usable ones form one run [a, b) of the chunk.
        int a = c1, b = c0;
        for (int j = c0; j < c1; ++j) {
            int sx = sr.left + Geometry::Map(j, g.rx);
            if (kFlip) {
                sx = std::clamp(sx, 0, src->nWidth - 1);
            } else if (sx < 0 || sx >= src->nWidth) {
                continue;
            }
            srcOffset[j - c0] = sx * Op::kSrcBytes;
            a = std::min(a, j);
            b = j + 1;
        }
        for (int i = g.i0; i < g.i1; ++i) {
            const int y = Geometry::Map(i, g.ry);
            int sy = kFlip ? sr.bottom - 1 - y : sr.top + y;
            if (kFlip) {
                sy = std::clamp(sy, 0, src->nHeight - 1);
            } else if (sy < 0 || sy >= src->nHeight) {
                continue;
            }
            const uint8_t* srow = RowAt(src, sy);
            uint8_t* drow = RowAtMut(dst, dr.top + i) + static_cast<intptr_t>(dr.left) * Op::kDstBytes;
            for (int j = a; j < b; ++j) op(drow + j * Op::kDstBytes, srow + srcOffset[j - c0]);
        }
    }
    return IMG_OK;
}

// ---- area average --------------------------------------------------------------------------

// Exact trunc(float(sum) / float(n)) for sum <= 255 * n. For n <= 256 a multiply by a rounded-up
// reciprocal gives the same quotient (the error stays below 1/n); larger boxes divide in float.
class BoxDivider {
public:
    explicit BoxDivider(long long maxSamples) : useTable_(maxSamples <= kMaxTable) {
        if (!useTable_) return;
        recip_[0] = 0;
        recip_[1] = 0;
        for (int n = 2; n <= maxSamples; ++n) recip_[n] = static_cast<uint32_t>(0xFFFFFFFFu / n + 1);
    }
    template <typename Sum>
    int operator()(Sum sum, int n) const {
        if (n == 1) return static_cast<int>(sum);
        if (useTable_) return static_cast<int>((static_cast<uint64_t>(static_cast<uint32_t>(sum)) * recip_[n]) >> 32);
        return static_cast<int>(static_cast<float>(sum) / static_cast<float>(n));
    }

private:
    static constexpr int kMaxTable = 256;
    bool useTable_;
    uint32_t recip_[kMaxTable + 1];
};

// Accumulators: Add one box sample (s) seen against the destination pixel (d); Store the means.
struct GrayAcc {
    static constexpr int kSrcBytes = 1, kDstBytes = 1, kSums = 1;
    static constexpr bool kFixedBoxes = true;
    explicit GrayAcc(const ResizeParams&) {}
    template <typename Sum>
    void Add(Sum* sum, const uint8_t* s, const uint8_t*) const { sum[0] += s[0]; }
    template <typename Sum, class Mean>
    void Store(uint8_t* d, const Sum* sum, Mean mean) const {
        d[0] = static_cast<uint8_t>(mean(sum[0]));
    }
    void Single(uint8_t* d, const uint8_t* s) const { d[0] = s[0]; }
};

struct GrayToRgbAcc {
    static constexpr int kSrcBytes = 1, kDstBytes = 3, kSums = 1;
    static constexpr bool kFixedBoxes = true;
    explicit GrayToRgbAcc(const ResizeParams&) {}
    template <typename Sum>
    void Add(Sum* sum, const uint8_t* s, const uint8_t*) const { sum[0] += s[0]; }
    template <typename Sum, class Mean>
    void Store(uint8_t* d, const Sum* sum, Mean mean) const {
        d[0] = d[1] = d[2] = static_cast<uint8_t>(mean(sum[0]));
    }
    void Single(uint8_t* d, const uint8_t* s) const { d[0] = d[1] = d[2] = s[0]; }
};

struct RgbAcc {
    static constexpr int kSrcBytes = 3, kDstBytes = 3, kSums = 3;
    static constexpr bool kFixedBoxes = true;
    explicit RgbAcc(const ResizeParams&) {}
    template <typename Sum>
    void Add(Sum* sum, const uint8_t* s, const uint8_t*) const {
        sum[0] += s[0];
        sum[1] += s[1];
        sum[2] += s[2];
    }
    template <typename Sum, class Mean>
    void Store(uint8_t* d, const Sum* sum, Mean mean) const {
        for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>(mean(sum[k]));
    }
    void Single(uint8_t* d, const uint8_t* s) const { Rgb24Op{kResizeDefaults}(d, s); }
};

// Every sample is composited over the same destination pixel, then the composites are averaged.
struct CompositeAcc {
    static constexpr int kSrcBytes = 4, kDstBytes = 3, kSums = 3;
    static constexpr bool kFixedBoxes = false;  // rarely drawn; one general pass is enough
    OpacityTables tables;
    explicit CompositeAcc(const ResizeParams& p) : tables(p.nOpacity) {}
    template <typename Sum>
    void Add(Sum* sum, const uint8_t* s, const uint8_t* d) const {
        int c[3];
        Composite(s, d, tables, c);
        sum[0] += c[0];
        sum[1] += c[1];
        sum[2] += c[2];
    }
    template <typename Sum, class Mean>
    void Store(uint8_t* d, const Sum* sum, Mean mean) const {
        for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>(mean(sum[k]));
    }
    void Single(uint8_t* d, const uint8_t* s) const { CompositeInto(tables, d, s); }
};

// Source range of one box axis: the usable samples as a run of absolute positions, and the
// position taken alone when the box holds none (-1 when that one lies outside the image too).
struct BoxSpan {
    int32_t first;   // first absolute position used
    int32_t count;   // samples used
    int32_t single;  // absolute position of the nearest sample, or -1
};

// Box of offsets [start, start + size) from the region's first column (or row); when `fromEnd`
// offsets count back from `edge` - 1 (flipped rows). A sample is used when its offset lies in
// [0, extent) and its absolute position inside the image, so nothing outside the image is read.
BoxSpan SpanOf(int start, int size, int nearest, int edge, int extent, bool fromEnd) {
    BoxSpan span{};
    int lo = std::max(start, 0), hi = std::min(start + size, extent);
    int nearestAbs;
    if (fromEnd) {  // absolute = edge - 1 - offset must lie in [0, extent)
        lo = std::max(lo, edge - extent);
        hi = std::min(hi, edge);
        span.first = edge - hi;
        nearestAbs = edge - 1 - nearest;
    } else {  // absolute = edge + offset
        lo = std::max(lo, -edge);
        hi = std::min(hi, extent - edge);
        span.first = edge + lo;
        nearestAbs = edge + nearest;
    }
    span.count = std::max(0, hi - lo);
    span.single = (nearestAbs >= 0 && nearestAbs < extent) ? nearestAbs : -1;
    return span;
}

// The columns of a chunk whose boxes lie whole in the image: one run [begin, end) of the chunk
// (the edges cut only its ends), whose box starts lo..hi fit the means buffer. Empty otherwise.
struct PairRun {
    int begin = 0, end = 0;
    int lo = 0, hi = -1;
};

constexpr int kMeansPad = 16;  // bytes after the means that a 4-byte copy may read

PairRun PairRunOf(const BoxSpan* cols, int count, int pixelBytes, int bufferBytes) {
    PairRun run;
    int j = 0;
    while (j < count && cols[j].count != 2) ++j;
    run.begin = j;
    while (j < count && cols[j].count == 2) ++j;
    run.end = j;
    for (; j < count; ++j)
        if (cols[j].count == 2) return PairRun{};  // not one run: every pixel takes the box path
    if (run.end == run.begin) return PairRun{};
    run.lo = cols[run.begin].first;
    run.hi = cols[run.end - 1].first;
    if (run.hi < run.lo || (run.hi - run.lo + 1) * pixelBytes + kMeansPad > bufferBytes) return PairRun{};
    return run;
}

inline uint32_t LoadWord(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Writes `count` destination pixels from the means of their box starts (means[0] is box start lo).
// Colour moves four bytes per pixel, the fourth overwritten by the next pixel; the last pixel
// writes its own bytes alone, so nothing past the run is touched.
template <int kSrcBytes, int kDstBytes>
void CopyMeans(uint8_t* d, const uint8_t* means, const BoxSpan* cols, int count, int lo) {
    for (int k = 0; k < count; ++k, d += kDstBytes) {
        const uint8_t* s = means + (cols[k].first - lo) * kSrcBytes;
        if constexpr (kDstBytes == 1) {
            d[0] = s[0];
        } else if (k + 1 < count) {
            const uint32_t v = kSrcBytes == 1 ? s[0] * 0x010101u : LoadWord(s);
            std::memcpy(d, &v, 4);
        } else {
            d[0] = s[0];
            d[1] = s[kSrcBytes == 1 ? 0 : 1];
            d[2] = s[kSrcBytes == 1 ? 0 : 2];
        }
    }
}

// Sums a box of `rows` rows by kCols columns (kCols 0: `cols` columns) starting at `line`.
template <int kCols, class Acc, typename Sum>
inline void SumBox(const Acc& acc, Sum* sum, const uint8_t* line, int stride, int rows, const uint8_t* d,
                   int cols = kCols) {
    for (int r = 0; r < rows; ++r, line += stride) {
        if constexpr (kCols > 0) {
            for (int c = 0; c < kCols; ++c) acc.Add(sum, line + c * Acc::kSrcBytes, d);
        } else {
            for (int c = 0; c < cols; ++c) acc.Add(sum, line + c * Acc::kSrcBytes, d);
        }
    }
}

// Area average: each destination pixel is the mean of a box of at least 2 x 2 source samples
// that starts half a box before the nearest position.
// kBoxW x kBoxH > 0: the box size of this call, whose full boxes (all but those at the image's
// edges) are summed with fixed loops and divided by a constant.
template <class Acc, bool kFlip, typename Sum, int kBoxW = 0, int kBoxH = 0>
void AreaPass(const ImageDesc* dst, const ImageDesc* src, const Acc& acc, const Geometry& g) {
    const RECT& dr = dst->rcRoi;
    const RECT& sr = src->rcRoi;
    const int bw = std::max(2, static_cast<int>(g.rx));
    const int bh = std::max(2, static_cast<int>(g.ry));
    const int halfX = static_cast<int>(g.rx * 0.5f);
    const int halfY = static_cast<int>(g.ry * 0.5f);
    const BoxDivider div(static_cast<long long>(bw) * bh);
    BoxSpan cols[kColumnChunk];
    // 2 x 2 boxes: the means of every box start along the row pair, worked out once per pair and
    // copied out per destination pixel (the same truncated quotients as summing box by box).
    constexpr bool kPairMeans = kBoxW == 2 && kBoxH == 2;
    constexpr int kMeansBytes = kPairMeans ? (3 * kColumnChunk + 2) * Acc::kSrcBytes + kMeansPad : 1;
    alignas(16) uint8_t means[kMeansBytes];
    const MeanPairBoxesFn meanPairs = ProcessorMeanPairBoxes();
    for (int c0 = g.j0; c0 < g.j1; c0 += kColumnChunk) {
        const int c1 = std::min(g.j1, c0 + kColumnChunk);
        for (int j = c0; j < c1; ++j) {
            const int cx = Geometry::Map(j, g.rx);
            cols[j - c0] = SpanOf(cx - halfX, bw, cx, sr.left, src->nWidth, false);
        }
        const PairRun run = kPairMeans ? PairRunOf(cols, c1 - c0, Acc::kSrcBytes, kMeansBytes) : PairRun{};
        int meansRow = -1;  // the first row of the pair `means` holds
        for (int i = g.i0; i < g.i1; ++i) {
            const int cy = Geometry::Map(i, g.ry);
            const BoxSpan row = kFlip ? SpanOf(cy - halfY, bh, cy, sr.bottom, src->nHeight, true)
                                      : SpanOf(cy - halfY, bh, cy, sr.top, src->nHeight, false);
            uint8_t* drow = RowAtMut(dst, dr.top + i) + static_cast<intptr_t>(dr.left) * Acc::kDstBytes;
            const uint8_t* firstRow = RowAt(src, row.first);
            // One destination pixel from its box as the box lies: cut by an edge or whole.
            auto boxPixel = [&](int j) {
                const BoxSpan& col = cols[j - c0];
                uint8_t* d = drow + j * Acc::kDstBytes;
                if constexpr (kBoxW > 0) {
                    if (col.count == kBoxW && row.count == kBoxH) {
                        Sum sum[Acc::kSums] = {};
                        const uint8_t* line = firstRow + col.first * Acc::kSrcBytes;
                        for (int r = 0; r < kBoxH; ++r, line += src->nStride)
                            for (int c = 0; c < kBoxW; ++c) acc.Add(sum, line + c * Acc::kSrcBytes, d);
                        // Integer division equals the float quotient's truncation for such boxes.
                        acc.Store(d, sum, [](Sum v) { return static_cast<int>(v / (kBoxW * kBoxH)); });
                        return;
                    }
                }
                const int n = col.count * row.count;
                if (n == 0) {
                    if (col.single >= 0 && row.single >= 0) acc.Single(d, RowAt(src, row.single) + col.single * Acc::kSrcBytes);
                    return;
                }
                Sum sum[Acc::kSums] = {};
                const uint8_t* line = firstRow + col.first * Acc::kSrcBytes;
                switch (col.count) {  // the usual box widths get unrolled column loops
                    case 2: SumBox<2>(acc, sum, line, src->nStride, row.count, d); break;
                    case 3: SumBox<3>(acc, sum, line, src->nStride, row.count, d); break;
                    case 4: SumBox<4>(acc, sum, line, src->nStride, row.count, d); break;
                    default: SumBox<0>(acc, sum, line, src->nStride, row.count, d, col.count); break;
                }
                acc.Store(d, sum, [&div, n](Sum v) { return div(v, n); });
            };
            if (kPairMeans && run.end > run.begin && row.count == kBoxH) {
                if (meansRow != row.first) {
                    meanPairs(firstRow, firstRow + src->nStride, Acc::kSrcBytes, run.lo * Acc::kSrcBytes,
                              (run.hi + 1) * Acc::kSrcBytes, means);
                // Defined bytes after the last mean, where a 4-byte copy of it reads one beyond.
                std::memset(means + (run.hi + 1 - run.lo) * Acc::kSrcBytes, 0, 4);
                    meansRow = row.first;
                }
                for (int j = c0; j < c0 + run.begin; ++j) boxPixel(j);
                CopyMeans<Acc::kSrcBytes, Acc::kDstBytes>(drow + (c0 + run.begin) * Acc::kDstBytes, means, cols + run.begin,
                                                         run.end - run.begin, run.lo);
                for (int j = c0 + run.end; j < c1; ++j) boxPixel(j);
                continue;
            }
            for (int j = c0; j < c1; ++j) boxPixel(j);
        }
    }
}

// Picks the pass for the box size: fixed loops for the boxes of frames scaled to a drawing area
// (2x to 5x reductions), 64-bit sums only when a box could hold more than 2^32 / 255 samples.
template <class Acc, bool kFlip>
void AreaBySize(const ImageDesc* dst, const ImageDesc* src, const Acc& acc, const Geometry& g) {
    const int bw = std::max(2, static_cast<int>(g.rx)), bh = std::max(2, static_cast<int>(g.ry));
    if constexpr (Acc::kFixedBoxes) {
        if (bw == 2 && bh == 2) return AreaPass<Acc, kFlip, uint32_t, 2, 2>(dst, src, acc, g);
        if (bw == 3 && bh == 3) return AreaPass<Acc, kFlip, uint32_t, 3, 3>(dst, src, acc, g);
        if (bw == 4 && bh == 3) return AreaPass<Acc, kFlip, uint32_t, 4, 3>(dst, src, acc, g);
        if (bw == 4 && bh == 4) return AreaPass<Acc, kFlip, uint32_t, 4, 4>(dst, src, acc, g);
        if (bw == 5 && bh == 5) return AreaPass<Acc, kFlip, uint32_t, 5, 5>(dst, src, acc, g);
    }
    if (static_cast<long long>(bw) * bh <= (1LL << 24)) return AreaPass<Acc, kFlip, uint32_t>(dst, src, acc, g);
    AreaPass<Acc, kFlip, uint64_t>(dst, src, acc, g);
}

template <class Acc, bool kFlip>
int AreaWorker(const ImageDesc* dst, const ImageDesc* src, void* params, int, int) {
    AreaBySize<Acc, kFlip>(dst, src, Acc(*static_cast<const ResizeParams*>(params)), Geometry(dst, src));
    return IMG_OK;
}

// ---- dispatch ------------------------------------------------------------------------------

constexpr int kAnyMethod = -1;

struct ResizeRoute {
    int dstBits;
    int srcBits;
    int method;           // kAnyMethod: the method is not read
    ImageProcFn plain;    // bFlip == 0
    ImageProcFn flipped;  // bFlip != 0; nullptr: IMG_ERR_MODE
    bool needsSourceInside;  // reads its neighbours without range tests
};

// One row per format pair and method; a reader can check it against the method table line by line.
const ResizeRoute kRoutes[] = {
    {8, 8, RESIZE_NEAREST, NearestWorker<Gray8Op, false>, NearestWorker<Gray8Op, true>, false},
    {8, 8, RESIZE_AREA, AreaWorker<GrayAcc, false>, AreaWorker<GrayAcc, true>, false},
    {8, 8, RESIZE_FAST_NEAREST, NearestWorker<Gray8Op, false>, nullptr, false},
    {8, 8, RESIZE_BILINEAR, ResizeBilinearGray, nullptr, true},
    {8, 8, RESIZE_BICUBIC, ResizeBicubicGray, nullptr, true},
    {24, 8, RESIZE_NEAREST, NearestWorker<GrayToRgbOp, false>, NearestWorker<GrayToRgbOp, true>, false},
    {24, 8, RESIZE_AREA, AreaWorker<GrayToRgbAcc, false>, AreaWorker<GrayToRgbAcc, true>, false},
    {24, 16, kAnyMethod, NearestWorker<Level16ToRgbOp, false>, NearestWorker<Level16ToRgbOp, true>, false},
    {24, 24, RESIZE_NEAREST, NearestWorker<Rgb24Op, false>, NearestWorker<Rgb24Op, true>, false},
    {24, 24, RESIZE_AREA, AreaWorker<RgbAcc, false>, AreaWorker<RgbAcc, true>, false},
    {24, 24, RESIZE_FAST_NEAREST, NearestWorker<Rgb24Op, false>, nullptr, false},
    {24, 24, RESIZE_BILINEAR, ResizeBilinearRgb, nullptr, true},
    {24, 24, RESIZE_BICUBIC, ResizeBicubicRgb, nullptr, true},
    {24, 32, RESIZE_NEAREST, NearestWorker<CompositeOp, false>, NearestWorker<AlphaOnlyOp, true>, false},
    {24, 32, RESIZE_AREA, AreaWorker<CompositeAcc, false>, AreaWorker<CompositeAcc, true>, false},
};

bool IsSampleBits(int bits) { return bits == 10 || bits == 12 || bits == 13 || bits == 14 || bits == 16; }

// The route for the formats, method and flip flag, or the refusal status.
const ResizeRoute* FindRoute(int dstBits, int srcBits, const ResizeParams& p, int* status) {
    bool pairKnown = false;
    for (const ResizeRoute& r : kRoutes) {
        if (r.dstBits != dstBits || r.srcBits != srcBits) continue;
        pairKnown = true;
        if (r.method != kAnyMethod && r.method != p.nMethod) continue;
        if (srcBits == 16 && !IsSampleBits(p.nBits)) break;
        if (p.bFlip && !r.flipped) {
            *status = IMG_ERR_MODE;
            return nullptr;
        }
        return &r;
    }
    *status = pairKnown && srcBits != 16 ? IMG_ERR_MODE : IMG_ERR_FORMAT;
    return nullptr;
}

// Picture rows to memory rows: the pixel rows of an image are stored bottom-up.
void TurnRegion(ImageDesc* d) {
    const LONG top = d->rcRoi.top;
    d->rcRoi.top = d->nHeight - d->rcRoi.bottom;
    d->rcRoi.bottom = d->nHeight - top;
}

bool RegionInside(const ImageDesc* d) {
    const RECT& r = d->rcRoi;
    return r.left >= 0 && r.top >= 0 && r.right <= d->nWidth && r.bottom <= d->nHeight;
}

// The workers need pixels to address; the descriptor check proper is not run here because an
// empty destination region is a valid request that writes nothing.
int CheckPixels(const ImageDesc* d) {
    if (d->nWidth <= 0) return IMG_ERR_WIDTH;
    if (d->nHeight <= 0) return IMG_ERR_HEIGHT;
    if (d->nStride == 0) return IMG_ERR_STRIDE;
    if (!d->pBits) return IMG_ERR_PIXELS;
    return IMG_OK;
}

}  // namespace

int ResizeImage(const ImageDesc* dst, const ImageDesc* src, void* params, int a, int b) {
    if (!dst || !src || !params) return IMG_ERR_NULL_ARG;
    const int32_t descSize = sizeof(ImageDesc);
    if (dst->nSize < descSize || src->nSize < descSize) return IMG_ERR_TOO_SMALL;
    const auto* head = static_cast<const ImgParams*>(params);
    ResizeParams p = kResizeDefaults;
    if (head->nKind == PARAM_KIND_RESIZE) {
        if (head->nSize < static_cast<int32_t>(sizeof(ResizeParams))) return IMG_ERR_TOO_SMALL;
        p = *static_cast<const ResizeParams*>(params);
    } else if (head->nKind != PARAM_KIND_DEFAULTS) {
        return IMG_ERR_PARAM_KIND;
    }

    // Work on copies: the caller's descriptors keep their picture-row rectangles.
    ImageDesc d = *dst, s = *src;
    TurnRegion(&d);
    TurnRegion(&s);

    int status = IMG_OK;
    const ResizeRoute* route = FindRoute(d.nBitCount, s.nBitCount, p, &status);
    if (!route) return status;
    if (RoiWidth(&d) <= 0 || RoiHeight(&d) <= 0) return IMG_OK;
    if (int st = CheckPixels(&d)) return st;
    if (int st = CheckPixels(&s)) return st;
    if (route->needsSourceInside && (!RegionInside(&s) || RoiWidth(&s) <= 0 || RoiHeight(&s) <= 0)) return IMG_ERR_ROI;
    return (p.bFlip ? route->flipped : route->plain)(&d, &s, &p, a, b);
}
