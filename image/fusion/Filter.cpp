/*
 * Implements CFilter's line filters in one template form that serves either a single strided line
 * or groups of four image lines. A group type (columns, rows or a strided line) gathers its lines
 * into an interleaved work buffer. A lane type (one float, or one SSE vector across four lines)
 * does the arithmetic. A kernel routine pads the copy at its borders, filters it and scatters the
 * result back. Image passes run this per line through ForEachLine, which also paces progress calls
 * and stops on cancel.
 */
#include "image/fusion/Filter.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <type_traits>

namespace FUSION {

namespace {

// One line per lane: a plain float.
struct Lane1 {
    static constexpr int W = 1;
    using V = float;
    static V Load(const float* p) { return *p; }
    static void Store(float* p, V v) { *p = v; }
    static V Set(float k) { return k; }
    static V Mul(V a, V b) { return a * b; }
    static V Add(V a, V b) { return a + b; }
};

// Four lines side by side: sample j of the four lines is one vector.
struct Lane4 {
    // Sample j of line k sits at float 4j + k, so one unaligned load takes sample j of all four
    // lines.
    static constexpr int W = 4;
    using V = __m128;
    static V Load(const float* p) { return _mm_loadu_ps(p); }
    static void Store(float* p, V v) { _mm_storeu_ps(p, v); }
    static V Set(float k) { return _mm_set1_ps(k); }
    static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V Add(V a, V b) { return _mm_add_ps(a, b); }
};

// Upper bound on taps and filter length. The per-call vector arrays are sized by it, and every
// entry rejects longer kernels.
constexpr int kMaxTaps = 16;

// Non-negative remainder for periodic indexing: Mod(-1, 5) is 4 and Mod(7, 5) is 2.
inline int Mod(int j, int n) {
    const int r = j % n;
    return r < 0 ? r + n : r;
}

// W columns of a view from column x: sample j is row j.
struct ColumnGroup {
    const CFloatImage& v;
    int x;
    template <class L>
    void Gather(int first, int count, float* dst) const {
        // With Lane4, one load reads columns x..x+3 of row first + j, which is already sample j of
        // the four columns, so no transpose is needed.
        for (int j = 0; j < count; ++j) L::Store(dst + j * L::W, L::Load(v.Row(first + j) + x));
    }
    template <class L>
    void Scatter(int first, int count, const float* src) const {
        for (int j = 0; j < count; ++j) L::Store(v.Row(first + j) + x, L::Load(src + j * L::W));
    }
};

// W rows of a view from row y: sample j is column j; four rows are read across in 4 x 4 blocks.
// Written rows may be taken from a minuend (dst = minuend - result) or added to an addend
// (dst = result + addend), rows of the same numbers.
struct RowGroup {
    const CFloatImage& v;
    int y;
    const CFloatImage* minuend = nullptr;
    const CFloatImage* addend = nullptr;

    __m128 Combine(__m128 r, int row, int x) const {
        // Minuend takes precedence when both are set. Both are read at the destination's own row
        // and column numbers.
        if (minuend) return _mm_sub_ps(_mm_loadu_ps(minuend->Row(row) + x), r);
        if (addend) return _mm_add_ps(r, _mm_loadu_ps(addend->Row(row) + x));
        return r;
    }
    float Combine(float r, int row, int x) const {
        if (minuend) return minuend->Row(row)[x] - r;
        if (addend) return r + addend->Row(row)[x];
        return r;
    }

    template <class L>
    void Gather(int first, int count, float* dst) const {
        if constexpr (L::W == 1) {
            std::copy_n(v.Row(y) + first, count, dst);
        } else {
            const float *r0 = v.Row(y) + first, *r1 = v.Row(y + 1) + first, *r2 = v.Row(y + 2) + first,
                        *r3 = v.Row(y + 3) + first;
            int j = 0;
            for (; j + 4 <= count; j += 4) {
                __m128 a = _mm_loadu_ps(r0 + j), b = _mm_loadu_ps(r1 + j), c = _mm_loadu_ps(r2 + j),
                       d = _mm_loadu_ps(r3 + j);
                // Turns samples j..j+3 of four rows into four vectors, each holding one sample of
                // all four rows, the interleaved layout the kernels expect.
                _MM_TRANSPOSE4_PS(a, b, c, d);
                _mm_storeu_ps(dst + 4 * j, a), _mm_storeu_ps(dst + 4 * j + 4, b);
                _mm_storeu_ps(dst + 4 * j + 8, c), _mm_storeu_ps(dst + 4 * j + 12, d);
            }
            // Columns past the last full block of four are interleaved one at a time.
            for (; j < count; ++j) _mm_storeu_ps(dst + 4 * j, _mm_setr_ps(r0[j], r1[j], r2[j], r3[j]));
        }
    }
    template <class L>
    void Scatter(int first, int count, const float* src) const {
        if constexpr (L::W == 1) {
            float* row = v.Row(y) + first;
            for (int j = 0; j < count; ++j) row[j] = Combine(src[j], y, first + j);
        } else {
            float* rows[4] = {v.Row(y) + first, v.Row(y + 1) + first, v.Row(y + 2) + first, v.Row(y + 3) + first};
            int j = 0;
            for (; j + 4 <= count; j += 4) {
                __m128 r[4] = {_mm_loadu_ps(src + 4 * j), _mm_loadu_ps(src + 4 * j + 4), _mm_loadu_ps(src + 4 * j + 8),
                               _mm_loadu_ps(src + 4 * j + 12)};
                // Undoes the gather transpose, so each vector again holds four consecutive samples
                // of one row before combining and storing.
                _MM_TRANSPOSE4_PS(r[0], r[1], r[2], r[3]);
                for (int k = 0; k < 4; ++k) _mm_storeu_ps(rows[k] + j, Combine(r[k], y + k, first + j));
            }
            for (; j < count; ++j)
                for (int k = 0; k < 4; ++k) rows[k][j] = Combine(src[4 * j + k], y + k, first + j);
        }
    }
};

// One line with a stride (the line entries).
struct StridedLine {
    float* p;
    ptrdiff_t stride;
    template <class L>
    void Gather(int first, int count, float* dst) const {
        // Works one float at a time and ignores the lane type; the stride lets a plane's column
        // serve as one line.
        for (int j = 0; j < count; ++j) dst[j] = p[(first + j) * stride];
    }
    template <class L>
    void Scatter(int first, int count, const float* src) const {
        for (int j = 0; j < count; ++j) p[(first + j) * stride] = src[j];
    }
};

// Samples -reach..-1 and len..len+reach-1 of a gathered line, periodic.
template <class L>
void PadPeriodic(float* line, int len, int reach) {
    // Example: len 8 and reach 3 fill samples -3..-1 from 5..7 and samples 8..10 from 0..2. Mod
    // also wraps when reach exceeds len.
    for (int j = -reach; j < 0; ++j) L::Store(line + j * L::W, L::Load(line + Mod(j, len) * L::W));
    for (int j = len; j < len + reach; ++j) L::Store(line + j * L::W, L::Load(line + Mod(j, len) * L::W));
}

// The same, every outside sample a copy of sample `index`.
template <class L>
void PadWith(float* line, int len, int reach, int index) {
    const typename L::V v = L::Load(line + index * L::W);
    for (int j = -reach; j < 0; ++j) L::Store(line + j * L::W, v);
    for (int j = len; j < len + reach; ++j) L::Store(line + j * L::W, v);
}

template <class L>
void Broadcast(const float* taps, int n, typename L::V* out) {
    for (int k = 0; k < n; ++k) out[k] = L::Set(taps[k]);
}

// Calls f with the tap count as a compile-time constant for the lengths in use (3, 5, 10), so
// that the inner loops unroll; 0 for any other length.
template <class F>
void WithTaps(int taps, F&& f) {
    switch (taps) {
        case 3: f(std::integral_constant<int, 3>{}); break;
        case 5: f(std::integral_constant<int, 5>{}); break;
        case 10: f(std::integral_constant<int, 10>{}); break;
        // Other lengths still run, through the runtime tap count in Dot.
        default: f(std::integral_constant<int, 0>{}); break;
    }
}

// sum_k kernel[k] * in[at + k], accumulated in the order of k; T the tap count when fixed.
template <class L, int T>
typename L::V Dot(const typename L::V* kernel, int taps, const float* in, int at) {
    // T is 0 for lengths without a fixed instance, and the runtime count is used then. kernel[0]
    // starts the sum, so at least one tap is required.
    const int n = T > 0 ? T : taps;
    typename L::V acc = L::Mul(kernel[0], L::Load(in + at * L::W));
    for (int k = 1; k < n; ++k) acc = L::Add(acc, L::Mul(kernel[k], L::Load(in + (at + k) * L::W)));
    return acc;
}

// Work layout of one group: [reach | line | reach] then the output line.
template <class L, class In, class Out>
void ReduceGroup(const In& g, const Out& sink, int n, const float* kernel, int taps, float* work) {
    // A pad of taps samples on each side covers every read. Output i reads in[2i - taps/2 .. 2i -
    // taps/2 + taps - 1], so taps 5 and i 0 read in[-2..2].
    const int reach = taps;
    float* in = work + reach * L::W;
    float* out = in + (n + reach) * L::W;
    // The whole line is copied before anything is written, so source and sink may share samples,
    // as in-place Reduce requires.
    g.template Gather<L>(0, n, in);
    PadPeriodic<L>(in, n, reach);
    typename L::V k[kMaxTaps];
    Broadcast<L>(kernel, taps, k);
    WithTaps(taps, [&](auto fixed) {
        for (int i = 0; i < n / 2; ++i) L::Store(out + i * L::W, Dot<L, fixed>(k, taps, in, 2 * i - taps / 2));
    });
    // Only n/2 outputs are written, rounded down for odd n (n 7 gives 3).
    sink.template Scatter<L>(0, n / 2, out);
}

template <class L, class In, class Out>
void ExpandGroup(const In& g, const Out& sink, int n, const float* kernel, int taps, float* work) {
    const int reach = taps, half = n / 2;
    float* in = work + reach * L::W;
    float* out = in + (n + reach) * L::W;
    // idx(a) = 2 outside the input half (the last input sample of a shorter line).
    g.template Gather<L>(0, half, in);
    // When half is at least 3, every outside sample copies sample 2. When half is 1 or 2, the last
    // input sample is copied instead.
    PadWith<L>(in, half, reach, std::min(2, half - 1));
    typename L::V k[kMaxTaps];
    Broadcast<L>(kernel, taps, k);
    WithTaps(taps, [&](auto fixed) {
        // Each input sample feeds two neighbouring outputs: with taps 3, outputs 2 and 3 both read
        // in[0..2].
        for (int i = 0; i < n; ++i) L::Store(out + i * L::W, Dot<L, fixed>(k, taps, in, i / 2 - taps / 2));
    });
    sink.template Scatter<L>(0, n, out);
}

template <class L, class G>
void AnalysisGroup(const G& g, int n, const float* h0, const float* h1, int length, float* work) {
    const int reach = length, half = n / 2;
    float* in = work + reach * L::W;
    float* out = in + (n + reach) * L::W;
    g.template Gather<L>(0, n, in);
    PadPeriodic<L>(in, n, reach);
    typename L::V lo[kMaxTaps], hi[kMaxTaps];
    // x[2m + length/2 - i] for i = 0..length-1 is, read forwards, x[2m + length/2 - length + 1 + r]
    // with r = length-1-i: reverse the filters once.
    for (int r = 0; r < length; ++r) lo[r] = L::Set(h0[length - 1 - r]), hi[r] = L::Set(h1[length - 1 - r]);
    WithTaps(length, [&](auto fixed) {
        for (int m = 0; m < half; ++m) {
            // Example, length 5: at is 2m - 2, so output m reads x[2m-2..2m+2] against h0[4..0].
            const int at = 2 * m + length / 2 - (length - 1);
            L::Store(out + m * L::W, Dot<L, fixed>(lo, length, in, at));
            L::Store(out + (half + m) * L::W, Dot<L, fixed>(hi, length, in, at));
        }
    });
    // Lowpass m lands at position m and highpass m at half + m. For odd n the last sample keeps
    // its value.
    g.template Scatter<L>(0, 2 * half, out);
}

// y[m] = sum over taps i of m's parity of g0[i] lo[(m - i)/2] + g1[i] hi[(m - i)/2], periodic over
// the halves (the full convolution of the upsampled halves folded onto n samples); y[m] goes to
// position m + 1 - length/2.
template <class L, class G>
void SynthesisGroup(const G& g, int n, const float* g0, const float* g1, int length, float* work) {
    const int reach = length, half = n / 2;
    float* lo = work + reach * L::W;
    // hi starts 2*reach past lo's end, so both padded halves fit without overlap. out follows hi's
    // right pad.
    float* hi = lo + (half + 2 * reach) * L::W;
    float* out = hi + (half + reach) * L::W;
    g.template Gather<L>(0, half, lo);
    g.template Gather<L>(half, half, hi);
    PadPeriodic<L>(lo, half, reach);
    PadPeriodic<L>(hi, half, reach);
    typename L::V k0[kMaxTaps], k1[kMaxTaps];
    Broadcast<L>(g0, length, k0);
    Broadcast<L>(g1, length, k1);
    WithTaps(length, [&](auto fixed) {
        const int taps = fixed > 0 ? int{fixed} : length;
        for (int m = 0; m < 2 * half; ++m) {
            typename L::V a = L::Set(0.0f), b = a;
            // Only taps of m's parity meet a sample of the upsampled halves, so (m - i)/2 is
            // exact. Negative values land in the left pad.
            for (int i = m & 1; i < taps; i += 2) {
                const int at = (m - i) / 2;
                a = L::Add(a, L::Mul(k0[i], L::Load(lo + at * L::W)));
                b = L::Add(b, L::Mul(k1[i], L::Load(hi + at * L::W)));
            }
            // The shift realigns the output with the analysis input, wrapping periodically. With
            // length 10 and half 4, y[0] goes to position 4.
            L::Store(out + Mod(m + 1 - length / 2, 2 * half) * L::W, L::Add(a, b));
        }
    });
    g.template Scatter<L>(0, 2 * half, out);
}

}  // namespace

float* CFilter::Work(int lineLength, int reach) {
    // Four lanes of: two padded halves or one padded line, and the output line.
    const size_t need = 4 * (static_cast<size_t>(std::max(lineLength, 3)) * 2 + 6 * static_cast<size_t>(reach) + 16);
    // The buffer only grows and is shared by every pass. A later growth can leave an earlier
    // pointer stale, so each pass fetches it once, before its loop. The synthesis layout uses
    // reach + (half + 2reach) + (half + reach) + n lane slots, which is at most 2n + 4reach.
    if (m_work.size() < need) m_work.resize(need);
    return m_work.data();
}

void CFilter::BeginSteps(const CFloatImage& image) {
    m_nLines = 0;
    if (!m_callback) return;
    // Lines count as width + height, the rows and columns of a full Analysis or Synthesis.
    // Example: 640 x 480 with 100 steps calls Step every 12 lines (1120 / 100, rounded up).
    const long long lines = static_cast<long long>(image.Width()) + image.Height();
    const long long steps = std::max(1, m_callback->Count());
    m_nStepEvery = std::max(1LL, (lines + steps - 1) / steps);
}

bool CFilter::LineDone() {
    if (!m_callback) return true;
    // Every m_nStepEvery-th line calls Step(1), and a false result means cancel. Other lines pass
    // without calling it.
    return ++m_nLines % m_nStepEvery != 0 || m_callback->Step(1);
}

template <class Body>
int CFilter::ForEachLine(int lines, Body&& body) {
    int line = 0;
    for (; line + 4 <= lines; line += 4) {
        body(Lane4{}, line);
        // The whole group is written before its four lines are counted, so a cancel leaves only
        // complete groups done.
        for (int k = 0; k < 4; ++k)
            if (!LineDone()) return kCancelled;
    }
    for (; line < lines; ++line) {
        body(Lane1{}, line);
        if (!LineDone()) return kCancelled;
    }
    return kDone;
}

void CFilter::ReduceLine(float* line, int n, ptrdiff_t stride, const float* kernel, int taps) {
    // Lines that are too short, or tap counts out of range, leave the line unchanged.
    if (n < 2 || taps < 1 || taps > kMaxTaps) return;
    const StridedLine l{line, stride};
    ReduceGroup<Lane1>(l, l, n, kernel, taps, Work(n, taps));
}

void CFilter::ExpandLine(float* line, int n, ptrdiff_t stride, const float* kernel, int taps) {
    if (n < 2 || taps < 1 || taps > kMaxTaps) return;
    const StridedLine l{line, stride};
    ExpandGroup<Lane1>(l, l, n, kernel, taps, Work(n, taps));
}

void CFilter::AnalysisLine(float* line, int n, ptrdiff_t stride, const float* h0, const float* h1, int length) {
    if (n < 2 || length < 1 || length > kMaxTaps) return;
    AnalysisGroup<Lane1>(StridedLine{line, stride}, n, h0, h1, length, Work(n, length));
}

void CFilter::SynthesisLine(float* line, int n, ptrdiff_t stride, const float* g0, const float* g1, int length) {
    if (n < 2 || length < 1 || length > kMaxTaps) return;
    SynthesisGroup<Lane1>(StridedLine{line, stride}, n, g0, g1, length, Work(n, length));
}

int CFilter::Reduce(const CFloatImage& image, const float* columnKernel, const float* rowKernel, int taps) {
    const int w = image.Width(), h = image.Height();
    // Rows go first into the left half, then the columns read the row results. A cancel during the
    // rows skips the columns.
    if (ReduceRows(image, image.SubImage(0, 0, w / 2, h), rowKernel, taps) != kDone) return kCancelled;
    return ReduceColumns(image, image.SubImage(0, 0, w, h / 2), columnKernel, taps);
}

int CFilter::Expand(const CFloatImage& image, const float* columnKernel, const float* rowKernel, int taps) {
    const int w = image.Width(), h = image.Height();
    // Runs in the reverse order of Reduce: columns spread the top half downwards, then rows spread
    // the left half rightwards.
    if (ExpandColumns(image.SubImage(0, 0, w, h / 2), image, columnKernel, taps) != kDone) return kCancelled;
    return ExpandRows(image.SubImage(0, 0, w / 2, h), image, rowKernel, taps);
}

int CFilter::ReduceRows(const CFloatImage& src, const CFloatImage& dst, const float* kernel, int taps) {
    const int n = src.Width();
    // Lines under two samples or unsupported taps filter nothing and return kDone. Every pass has
    // the same guard.
    if (n < 2 || taps < 1 || taps > kMaxTaps) return kDone;
    BeginSteps(src);
    float* work = Work(n, taps);
    // ForEachLine hands out Lane4 only when rows y..y+3 all exist, which RowGroup's four-row reads
    // need.
    return ForEachLine(src.Height(), [&](auto lanes, int y) {
        ReduceGroup<decltype(lanes)>(RowGroup{src, y}, RowGroup{dst, y}, n, kernel, taps, work);
    });
}

int CFilter::ReduceColumns(const CFloatImage& src, const CFloatImage& dst, const float* kernel, int taps) {
    const int n = src.Height();
    if (n < 2 || taps < 1 || taps > kMaxTaps) return kDone;
    BeginSteps(src);
    float* work = Work(n, taps);
    return ForEachLine(src.Width(), [&](auto lanes, int x) {
        ReduceGroup<decltype(lanes)>(ColumnGroup{src, x}, ColumnGroup{dst, x}, n, kernel, taps, work);
    });
}

int CFilter::ExpandColumns(const CFloatImage& src, const CFloatImage& dst, const float* kernel, int taps) {
    const int n = dst.Height();
    if (n < 2 || taps < 1 || taps > kMaxTaps) return kDone;
    BeginSteps(dst);
    float* work = Work(n, taps);
    return ForEachLine(dst.Width(), [&](auto lanes, int x) {
        ExpandGroup<decltype(lanes)>(ColumnGroup{src, x}, ColumnGroup{dst, x}, n, kernel, taps, work);
    });
}

int CFilter::ExpandRows(const CFloatImage& src, const CFloatImage& dst, const float* kernel, int taps,
                        const CFloatImage* minuend, const CFloatImage* addend) {
    const int n = dst.Width();
    if (n < 2 || taps < 1 || taps > kMaxTaps) return kDone;
    BeginSteps(dst);
    float* work = Work(n, taps);
    return ForEachLine(dst.Height(), [&](auto lanes, int y) {
        // Only the destination group carries minuend and addend, because the combination happens
        // on scatter.
        ExpandGroup<decltype(lanes)>(RowGroup{src, y}, RowGroup{dst, y, minuend, addend}, n, kernel, taps, work);
    });
}

int CFilter::Analysis(const CFloatImage& image, const float* columnH0, const float* columnH1, const float* rowH0,
                      const float* rowH1, int length) {
    const int w = image.Width(), h = image.Height();
    if (w < 2 || h < 2 || length < 1 || length > kMaxTaps) return kDone;
    BeginSteps(image);
    // Sized once for the longer side, so the column pass after the rows reuses the buffer without
    // growing it.
    float* work = Work(std::max(w, h), length);
    const int rows = ForEachLine(h, [&](auto lanes, int y) {
        AnalysisGroup<decltype(lanes)>(RowGroup{image, y}, w, rowH0, rowH1, length, work);
    });
    // A cancel in the row pass is returned without running the column pass.
    if (rows != kDone) return rows;
    return ForEachLine(w, [&](auto lanes, int x) {
        AnalysisGroup<decltype(lanes)>(ColumnGroup{image, x}, h, columnH0, columnH1, length, work);
    });
}

int CFilter::Synthesis(const CFloatImage& image, const float* columnG0, const float* columnG1, const float* rowG0,
                       const float* rowG1, int length) {
    const int w = image.Width(), h = image.Height();
    if (w < 2 || h < 2 || length < 1 || length > kMaxTaps) return kDone;
    BeginSteps(image);
    float* work = Work(std::max(w, h), length);
    // Columns come before rows here, the reverse of Analysis, whose column pass ran last.
    const int cols = ForEachLine(w, [&](auto lanes, int x) {
        SynthesisGroup<decltype(lanes)>(ColumnGroup{image, x}, h, columnG0, columnG1, length, work);
    });
    if (cols != kDone) return cols;
    return ForEachLine(h, [&](auto lanes, int y) {
        SynthesisGroup<decltype(lanes)>(RowGroup{image, y}, w, rowG0, rowG1, length, work);
    });
}

}  // namespace FUSION
