// Body of the sharpness kernels of 16-bit samples (grey, 48 and 64-bit colour; the fourth sample
// is kept), included by AdjustSharpenSse2.cpp (128-bit vectors), AdjustSharpenWordsAvx2.cpp
// (256-bit) and AdjustSharpenAvx512Bw.cpp (512-bit) inside their own namespaces, with
// DV_ADJUST_BITS the vector width (128 unless defined). Needs <emmintrin.h> (<immintrin.h> for the
// wider forms), <algorithm> and image/AdjustSse2.h included before. Every form computes the same
// samples: every lane takes the same 32-bit window sum and the same two single-precision
// divisions, exact as every dividend stays below 2^24.

#ifndef DV_ADJUST_BITS
#define DV_ADJUST_BITS 128
#endif

namespace {

constexpr int kWordStripPixels = 2048;  // window columns per strip, as the other forms

#if DV_ADJUST_BITS == 512
using VecI = __m512i;
using VecF = __m512;
constexpr int kLanes = 16;
inline VecI LoadI(const void* p) { return _mm512_loadu_si512(p); }
inline void StoreI(void* p, VecI v) { _mm512_storeu_si512(p, v); }
inline VecI Add32(VecI a, VecI b) { return _mm512_add_epi32(a, b); }
inline VecI Sub32(VecI a, VecI b) { return _mm512_sub_epi32(a, b); }
inline VecF ToFloat(VecI a) { return _mm512_cvtepi32_ps(a); }
inline VecI Truncate(VecF a) { return _mm512_cvttps_epi32(a); }
inline VecF Mul(VecF a, VecF b) { return _mm512_mul_ps(a, b); }
inline VecF Div(VecF a, VecF b) { return _mm512_div_ps(a, b); }
inline VecF SetF(float f) { return _mm512_set1_ps(f); }
inline VecI SetI(int32_t v) { return _mm512_set1_epi32(v); }
inline VecI Clamp(VecI v, VecI top) { return _mm512_min_epi32(_mm512_max_epi32(v, _mm512_setzero_si512()), top); }
inline void Widen(const uint16_t* p, VecI* lo, VecI* hi) {
    *lo = _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    *hi = _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16)));
}
// The pack interleaves by 128-bit lane.
inline VecI Narrow(VecI lo, VecI hi) {
    return _mm512_permutexvar_epi64(_mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0), _mm512_packus_epi32(lo, hi));
}
inline VecI Select(VecI mask, VecI a, VecI b) { return _mm512_ternarylogic_epi64(mask, a, b, 0xCA); }
inline VecI FourthSamples() { return _mm512_set1_epi64(static_cast<int64_t>(0xFFFF000000000000ull)); }
#elif DV_ADJUST_BITS == 256
using VecI = __m256i;
using VecF = __m256;
constexpr int kLanes = 8;
inline VecI LoadI(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
inline void StoreI(void* p, VecI v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
inline VecI Add32(VecI a, VecI b) { return _mm256_add_epi32(a, b); }
inline VecI Sub32(VecI a, VecI b) { return _mm256_sub_epi32(a, b); }
inline VecF ToFloat(VecI a) { return _mm256_cvtepi32_ps(a); }
inline VecI Truncate(VecF a) { return _mm256_cvttps_epi32(a); }
inline VecF Mul(VecF a, VecF b) { return _mm256_mul_ps(a, b); }
inline VecF Div(VecF a, VecF b) { return _mm256_div_ps(a, b); }
inline VecF SetF(float f) { return _mm256_set1_ps(f); }
inline VecI SetI(int32_t v) { return _mm256_set1_epi32(v); }
inline VecI Clamp(VecI v, VecI top) { return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), top); }
// Samples p[0 .. 2 kLanes) in 32-bit lanes.
inline void Widen(const uint16_t* p, VecI* lo, VecI* hi) {
    *lo = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    *hi = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)));
}
// Lanes of 0..65535 back to samples, in order (the pack interleaves by 128-bit lane).
inline VecI Narrow(VecI lo, VecI hi) { return _mm256_permute4x64_epi64(_mm256_packus_epi32(lo, hi), 0xD8); }
inline VecI Select(VecI mask, VecI a, VecI b) { return _mm256_blendv_epi8(b, a, mask); }
inline VecI FourthSamples() { return _mm256_set1_epi64x(static_cast<int64_t>(0xFFFF000000000000ull)); }
#else
using VecI = __m128i;
using VecF = __m128;
constexpr int kLanes = 4;
inline VecI LoadI(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void StoreI(void* p, VecI v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
inline VecI Add32(VecI a, VecI b) { return _mm_add_epi32(a, b); }
inline VecI Sub32(VecI a, VecI b) { return _mm_sub_epi32(a, b); }
inline VecF ToFloat(VecI a) { return _mm_cvtepi32_ps(a); }
inline VecI Truncate(VecF a) { return _mm_cvttps_epi32(a); }
inline VecF Mul(VecF a, VecF b) { return _mm_mul_ps(a, b); }
inline VecF Div(VecF a, VecF b) { return _mm_div_ps(a, b); }
inline VecF SetF(float f) { return _mm_set1_ps(f); }
inline VecI SetI(int32_t v) { return _mm_set1_epi32(v); }
inline VecI Clamp(VecI v, VecI top) {
    v = _mm_and_si128(v, _mm_cmpgt_epi32(v, _mm_setzero_si128()));
    const __m128i over = _mm_cmpgt_epi32(v, top);
    return _mm_or_si128(_mm_and_si128(over, top), _mm_andnot_si128(over, v));
}
inline void Widen(const uint16_t* p, VecI* lo, VecI* hi) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), zero = _mm_setzero_si128();
    *lo = _mm_unpacklo_epi16(v, zero);
    *hi = _mm_unpackhi_epi16(v, zero);
}
// Unsigned 16-bit packing by way of the signed one.
inline VecI Narrow(VecI lo, VecI hi) {
    const __m128i bias = _mm_set1_epi32(32768);
    return _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(lo, bias), _mm_sub_epi32(hi, bias)),
                         _mm_set1_epi16(static_cast<int16_t>(0x8000)));
}
inline VecI Select(VecI mask, VecI a, VecI b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }
inline VecI FourthSamples() { return _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0); }
#endif

template <int kPix>
struct WordSharpener {
    uint8_t* dst;
    int dstStride;
    const uint8_t* src;
    int srcStride;
    int top, r;
    int32_t k;
    const ResultScale* bright;  // null: none

    const uint16_t* SrcRow(int y) const { return reinterpret_cast<const uint16_t*>(src + static_cast<intptr_t>(y) * srcStride); }
    uint16_t* DstRow(int y) const { return reinterpret_cast<uint16_t*>(dst + static_cast<intptr_t>(y) * dstStride); }

    // Adds row `add` and takes row `sub` (with kSub) off the column sums, a vector's width a step.
    template <bool kSub>
    static void Slide(uint32_t* col, const uint16_t* add, const uint16_t* sub, int n) {
        int i = 0;
        for (; i + 2 * kLanes <= n; i += 2 * kLanes) {
            VecI lo, hi;
            Widen(add + i, &lo, &hi);
            if constexpr (kSub) {
                VecI slo, shi;
                Widen(sub + i, &slo, &shi);
                lo = Sub32(lo, slo);
                hi = Sub32(hi, shi);
            }
            StoreI(col + i, Add32(LoadI(col + i), lo));
            StoreI(col + i + kLanes, Add32(LoadI(col + i + kLanes), hi));
        }
        for (; i < n; ++i) col[i] += static_cast<uint32_t>(add[i]) - (kSub ? static_cast<uint32_t>(sub[i]) : 0u);
    }

    // Results in 32-bit lanes for the samples v (32-bit lanes) over col.
    VecI Lanes(const uint32_t* col, VecI v, VecF count, VecF strength, VecI topV, VecF factor) const {
        VecI ws = LoadI(col);
        for (int j = 1; j <= 2 * r; ++j) ws = Add32(ws, LoadI(col + j * kPix));
        const VecI m = Truncate(Div(ToFloat(ws), count));
        const VecF x = Mul(ToFloat(Sub32(v, m)), strength);
        const VecI out = Clamp(Add32(v, Truncate(Div(x, SetF(10.0f)))), topV);
        return bright ? Clamp(Truncate(Mul(ToFloat(out), factor)), topV) : out;
    }

    int One(const uint32_t* col, int v) const {
        uint32_t ws = 0;
        for (int j = 0; j <= 2 * r; ++j) ws += col[j * kPix];
        const int count = (2 * r + 1) * (2 * r + 1);
        const int m = static_cast<int>(ws / static_cast<uint32_t>(count));
        const int out = std::clamp(v + k * (v - m) / 10, 0, top);
        return bright ? bright->table[out] : out;
    }

    void Row(const uint32_t* col, const uint16_t* in, uint16_t* out, int n) const {
        const VecF count = SetF(static_cast<float>((2 * r + 1) * (2 * r + 1)));
        const VecF strength = SetF(static_cast<float>(k));
        const VecF factor = SetF(bright ? bright->factor : 1.0f);
        const VecI topV = SetI(top);
        const VecI keep = FourthSamples();
        auto step = [&](int i) {
            VecI vlo, vhi;
            Widen(in + i, &vlo, &vhi);
            const VecI lo = Lanes(col + i, vlo, count, strength, topV, factor);
            const VecI hi = Lanes(col + i + kLanes, vhi, count, strength, topV, factor);
            VecI res = Narrow(lo, hi);
            if constexpr (kPix == 4) res = Select(keep, LoadI(out + i), res);
            StoreI(out + i, res);
        };
        int i = 0;
        for (; i + 2 * kLanes <= n; i += 2 * kLanes) step(i);
        if (i == n) return;
        // A row of a step or more ends with a step that overlaps the one before: it writes the
        // same samples there again (its source and window columns are unchanged), and the fourth
        // samples stay in place as a step is a multiple of 4 samples.
        if (n >= 2 * kLanes) {
            step(n - 2 * kLanes);
            return;
        }
        for (; i < n; ++i) {
            if (kPix == 4 && i % 4 == 3) continue;
            out[i] = static_cast<uint16_t>(One(col + i, in[i]));
        }
    }

    void Run(int width, int height) const {
        const int yEnd = height - r - 1, xEnd = width - r - 1;
        const int win = 2 * r + 1;
        const int stripOut = kWordStripPixels - 2 * r;
        alignas(16) uint32_t col[kWordStripPixels * kPix];
        for (int x0 = r; x0 < xEnd; x0 += stripOut) {
            const int x1 = std::min(x0 + stripOut, xEnd);
            const int n = (x1 - x0 + 2 * r) * kPix;
            const int first = (x0 - r) * kPix;
            std::fill(col, col + n, 0u);
            for (int yy = 0; yy < win; ++yy) Slide<false>(col, SrcRow(yy) + first, nullptr, n);
            for (int y = r; y < yEnd; ++y) {
                if (y > r) Slide<true>(col, SrcRow(y + r) + first, SrcRow(y - r - 1) + first, n);
                Row(col, SrcRow(y) + x0 * kPix, DstRow(y) + x0 * kPix, (x1 - x0) * kPix);
            }
        }
    }
};

}  // namespace

// Window sums up to 225 x 65,535 and strength products up to 256 x 65,535 stay below 2^24.
inline bool SharpenWords(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int width, int height,
                         int pixelSamples, int top, int r, int32_t k, const ResultScale* bright) {
    if (r < 1 || r > 7 || k < -256 || k > 256 || top < 0 || top > 65535) return false;
    if (width - r - 1 <= r || height - r - 1 <= r) return true;
    switch (pixelSamples) {
        case 1: WordSharpener<1>{dst, dstStride, src, srcStride, top, r, k, bright}.Run(width, height); return true;
        case 3: WordSharpener<3>{dst, dstStride, src, srcStride, top, r, k, bright}.Run(width, height); return true;
        case 4: WordSharpener<4>{dst, dstStride, src, srcStride, top, r, k, bright}.Run(width, height); return true;
    }
    return false;
}
