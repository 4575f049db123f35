// Body of the sharpness kernels of 8-bit samples (grey, 24 and 32-bit colour; the fourth byte of a
// 32-bit pixel is kept), included by AdjustSharpenSse2.cpp (128-bit vectors), AdjustSharpenAvx2.cpp
// (256-bit) and AdjustSharpenAvx512Bw.cpp (512-bit) inside their own namespaces, with
// DV_ADJUST_BITS the vector width (128 unless defined). Needs <emmintrin.h> (<immintrin.h> for the
// wider forms), <algorithm> and image/AdjustSse2.h included before.
//
// Small windows in 16-bit lanes: column sums of the window's rows (7 x 255 at most), window sums
// along the row from 2r + 1 shifted loads (12,495 at most), the mean by the 16-bit multiplier
// ByteWindowDivider checked over that whole range, and the strength step in 16 bits
// (|k (v - m)| <= 128 x 255). Every form computes the same lanes, so they write the same bytes;
// only the number of lanes a step takes differs.

#ifndef DV_ADJUST_BITS
#define DV_ADJUST_BITS 128
#endif

namespace {

constexpr int kByteStripPixels = 2048;  // window columns per strip, as the plain path

#if DV_ADJUST_BITS == 512
using Vec = __m512i;
inline Vec Load(const void* p) { return _mm512_loadu_si512(p); }
inline void Store(void* p, Vec v) { _mm512_storeu_si512(p, v); }
inline Vec Set16(int v) { return _mm512_set1_epi16(static_cast<int16_t>(v)); }
inline Vec Zero() { return _mm512_setzero_si512(); }
inline Vec Add16(Vec a, Vec b) { return _mm512_add_epi16(a, b); }
inline Vec Sub16(Vec a, Vec b) { return _mm512_sub_epi16(a, b); }
inline Vec MulHiU16(Vec a, Vec b) { return _mm512_mulhi_epu16(a, b); }
inline Vec MulHi16(Vec a, Vec b) { return _mm512_mulhi_epi16(a, b); }
inline Vec MulLo16(Vec a, Vec b) { return _mm512_mullo_epi16(a, b); }
inline Vec Min16(Vec a, Vec b) { return _mm512_min_epi16(a, b); }
inline Vec Max16(Vec a, Vec b) { return _mm512_max_epi16(a, b); }
inline Vec Srl16(Vec a, __m128i n) { return _mm512_srl_epi16(a, n); }
inline Vec Sll16(Vec a, __m128i n) { return _mm512_sll_epi16(a, n); }
template <int kShift>
inline Vec Srai16(Vec a) { return _mm512_srai_epi16(a, kShift); }
// Bytes p[0 .. 2 kLanes) in 16-bit lanes.
inline void Widen(const uint8_t* p, Vec* lo, Vec* hi) {
    *lo = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    *hi = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)));
}
// Lanes clamped to bytes, in order (the pack interleaves by 128-bit lane).
inline Vec Narrow(Vec lo, Vec hi) {
    return _mm512_permutexvar_epi64(_mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0), _mm512_packus_epi16(lo, hi));
}
// Bytes of a 32-bit picture, its fourth bytes left as they are in memory.
inline void StoreKeepingFourth(uint8_t* p, Vec v) { _mm512_mask_storeu_epi8(p, 0x7777777777777777ull, v); }
// ScaleBytes16 on each sixteen bytes (through memory: GCC's 128-bit extracts warn of an undefined
// value; the brightness's single-precision form is the rare one).
inline Vec ScaleBytes(Vec v, __m128 factor) {
    alignas(16) uint8_t b[64];
    Store(b, v);
    for (int q = 0; q < 64; q += 16) {
        __m128i* p = reinterpret_cast<__m128i*>(b + q);
        _mm_storeu_si128(p, ScaleBytes16(_mm_loadu_si128(p), factor, _mm_setzero_ps()));
    }
    return Load(b);
}
#elif DV_ADJUST_BITS == 256
using Vec = __m256i;
inline Vec Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
inline void Store(void* p, Vec v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
inline Vec Set16(int v) { return _mm256_set1_epi16(static_cast<int16_t>(v)); }
inline Vec Zero() { return _mm256_setzero_si256(); }
inline Vec Add16(Vec a, Vec b) { return _mm256_add_epi16(a, b); }
inline Vec Sub16(Vec a, Vec b) { return _mm256_sub_epi16(a, b); }
inline Vec MulHiU16(Vec a, Vec b) { return _mm256_mulhi_epu16(a, b); }
inline Vec MulHi16(Vec a, Vec b) { return _mm256_mulhi_epi16(a, b); }
inline Vec MulLo16(Vec a, Vec b) { return _mm256_mullo_epi16(a, b); }
inline Vec Min16(Vec a, Vec b) { return _mm256_min_epi16(a, b); }
inline Vec Max16(Vec a, Vec b) { return _mm256_max_epi16(a, b); }
inline Vec Srl16(Vec a, __m128i n) { return _mm256_srl_epi16(a, n); }
inline Vec Sll16(Vec a, __m128i n) { return _mm256_sll_epi16(a, n); }
template <int kShift>
inline Vec Srai16(Vec a) { return _mm256_srai_epi16(a, kShift); }
inline void Widen(const uint8_t* p, Vec* lo, Vec* hi) {
    *lo = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    *hi = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
}
inline Vec Narrow(Vec lo, Vec hi) { return _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8); }
inline void StoreKeepingFourth(uint8_t* p, Vec v) {
    const Vec keep = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    Store(p, _mm256_blendv_epi8(v, Load(p), keep));
}
inline Vec ScaleBytes(Vec v, __m128 factor) {
    return _mm256_set_m128i(ScaleBytes16(_mm256_extracti128_si256(v, 1), factor, _mm_setzero_ps()),
                            ScaleBytes16(_mm256_castsi256_si128(v), factor, _mm_setzero_ps()));
}
#else
using Vec = __m128i;
inline Vec Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store(void* p, Vec v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
inline Vec Set16(int v) { return _mm_set1_epi16(static_cast<int16_t>(v)); }
inline Vec Zero() { return _mm_setzero_si128(); }
inline Vec Add16(Vec a, Vec b) { return _mm_add_epi16(a, b); }
inline Vec Sub16(Vec a, Vec b) { return _mm_sub_epi16(a, b); }
inline Vec MulHiU16(Vec a, Vec b) { return _mm_mulhi_epu16(a, b); }
inline Vec MulHi16(Vec a, Vec b) { return _mm_mulhi_epi16(a, b); }
inline Vec MulLo16(Vec a, Vec b) { return _mm_mullo_epi16(a, b); }
inline Vec Min16(Vec a, Vec b) { return _mm_min_epi16(a, b); }
inline Vec Max16(Vec a, Vec b) { return _mm_max_epi16(a, b); }
inline Vec Srl16(Vec a, __m128i n) { return _mm_srl_epi16(a, n); }
inline Vec Sll16(Vec a, __m128i n) { return _mm_sll_epi16(a, n); }
template <int kShift>
inline Vec Srai16(Vec a) { return _mm_srai_epi16(a, kShift); }
inline void Widen(const uint8_t* p, Vec* lo, Vec* hi) {
    const __m128i v = Load(p), zero = _mm_setzero_si128();
    *lo = _mm_unpacklo_epi8(v, zero);
    *hi = _mm_unpackhi_epi8(v, zero);
}
inline Vec Narrow(Vec lo, Vec hi) { return _mm_packus_epi16(lo, hi); }
inline void StoreKeepingFourth(uint8_t* p, Vec v) {
    const Vec keep = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    Store(p, _mm_or_si128(_mm_andnot_si128(keep, v), _mm_and_si128(keep, Load(p))));
}
inline Vec ScaleBytes(Vec v, __m128 factor) { return ScaleBytes16(v, factor, _mm_setzero_ps()); }
#endif

constexpr int kLanes = static_cast<int>(sizeof(Vec) / 2);  // 16-bit lanes of a vector
constexpr int kStep = 2 * kLanes;                           // samples a step: one vector of bytes

// The radius is a constant of each form: the window sum of a step is then one run of adds.
template <int kPix, int kRadius>
struct ByteSharpener {
    static constexpr int r = kRadius;
    uint8_t* dst;
    int dstStride;
    const uint8_t* src;
    int srcStride;
    int32_t k;
    Divider16 div;
    const ResultScale* bright;  // null: none

    const uint8_t* SrcRow(int y) const { return src + static_cast<intptr_t>(y) * srcStride; }
    uint8_t* DstRow(int y) const { return dst + static_cast<intptr_t>(y) * dstStride; }

    // Adds row `add` and takes row `sub` (with kSub) off the column sums; the sums only pass
    // through values outside 0..7 x 255 between the two steps, modulo 2^16.
    template <bool kSub>
    static void Slide(uint16_t* col, const uint8_t* add, const uint8_t* sub, int n) {
        int i = 0;
        for (; i + kStep <= n; i += kStep) {
            Vec lo, hi;
            Widen(add + i, &lo, &hi);
            if constexpr (kSub) {
                Vec slo, shi;
                Widen(sub + i, &slo, &shi);
                lo = Sub16(lo, slo);
                hi = Sub16(hi, shi);
            }
            Store(col + i, Add16(Load(col + i), lo));
            Store(col + i + kLanes, Add16(Load(col + i + kLanes), hi));
        }
        for (; i < n; ++i) col[i] = static_cast<uint16_t>(col[i] + add[i] - (kSub ? sub[i] : 0));
    }

    // The constants of a row's steps, in locals: byte stores may alias the kernel's members,
    // which would be reloaded after every store.
    struct Consts {
        Vec magic, strength, tenth, scaleMagic, top;
        __m128i shift, preShift, scaleShift;
        __m128 factor;
        bool scaleLanes, scaleBytes;
    };

    Consts MakeConsts() const {
        Consts c;
        c.magic = Set16(div.magic);
        c.shift = _mm_cvtsi32_si128(div.shift);
        c.strength = Set16(k);
        c.tenth = Set16(26215);
        c.scaleLanes = bright && bright->integer;
        c.scaleBytes = bright && !bright->integer;
        c.scaleMagic = Set16(c.scaleLanes ? bright->magic : 0);
        c.preShift = _mm_cvtsi32_si128(c.scaleLanes ? bright->preShift : 0);
        c.scaleShift = _mm_cvtsi32_si128(c.scaleLanes ? bright->shift : 0);
        c.top = Set16(255);
        c.factor = _mm_set1_ps(bright ? bright->factor : 1.0f);
        return c;
    }

    // Results in 16-bit lanes for the samples v over the window columns from col.
    static Vec Lanes(const uint16_t* col, Vec v, const Consts& c) {
        Vec ws = Load(col);
        for (int j = 1; j <= 2 * r; ++j) ws = Add16(ws, Load(col + j * kPix));
        const Vec m = Srl16(MulHiU16(ws, c.magic), c.shift);
        const Vec x = MulLo16(Sub16(v, m), c.strength);
        // x / 10 truncated toward zero, as DivideBy10Epi16.
        const Vec q = Sub16(Srai16<2>(MulHi16(x, c.tenth)), Srai16<15>(x));
        Vec res = Add16(v, q);
        if (c.scaleLanes) {
            // As ScaleLanesOfBytes.
            res = Min16(Max16(res, Zero()), c.top);
            res = Srl16(MulHiU16(Sll16(res, c.preShift), c.scaleMagic), c.scaleShift);
        }
        return res;
    }

    // Output samples [i, i + kStep) of a row.
    static void Step(const uint16_t* col, const uint8_t* in, uint8_t* out, int i, const Consts& c) {
        Vec lo, hi;
        Widen(in + i, &lo, &hi);
        Vec res = Narrow(Lanes(col + i, lo, c), Lanes(col + i + kLanes, hi, c));
        if (c.scaleBytes) res = ScaleBytes(res, c.factor);
        if constexpr (kPix == 4)
            StoreKeepingFourth(out + i, res);
        else
            Store(out + i, res);
    }

    int One(const uint16_t* col, int v) const {
        uint32_t ws = 0;
        for (int j = 0; j <= 2 * r; ++j) ws += col[j * kPix];
        const int m = static_cast<int>((ws * div.magic) >> (16 + div.shift));
        return std::clamp(v + k * (v - m) / 10, 0, 255);
    }

    // Output samples [0, count) of one row; col holds the window columns from r pixels before.
    // A row of a step or more ends with a step that overlaps the one before: it writes the same
    // bytes there again (its source and window columns are unchanged).
    void Row(const uint16_t* col, const uint8_t* in, uint8_t* out, int count) const {
        const Consts c = MakeConsts();
        int i = 0;
        for (; i + kStep <= count; i += kStep) Step(col, in, out, i, c);
        if (i == count) return;
        if (count >= kStep) {
            Step(col, in, out, count - kStep, c);  // kStep is a multiple of 4: the fourth bytes stay in place
            return;
        }
        for (; i < count; ++i) {
            if (kPix == 4 && i % 4 == 3) continue;
            const int v = One(col + i, in[i]);
            out[i] = static_cast<uint8_t>(bright ? bright->table[v] : v);
        }
    }

    void Run(int width, int height) const {
        const int yEnd = height - r - 1, xEnd = width - r - 1;
        const int win = 2 * r + 1;
        const int stripOut = kByteStripPixels - 2 * r;
        alignas(16) uint16_t col[kByteStripPixels * kPix];
        for (int x0 = r; x0 < xEnd; x0 += stripOut) {
            const int x1 = std::min(x0 + stripOut, xEnd);
            const int n = (x1 - x0 + 2 * r) * kPix;
            const int first = (x0 - r) * kPix;
            std::fill(col, col + n, uint16_t{0});
            for (int yy = 0; yy < win; ++yy) Slide<false>(col, SrcRow(yy) + first, nullptr, n);
            for (int y = r; y < yEnd; ++y) {
                if (y > r) Slide<true>(col, SrcRow(y + r) + first, SrcRow(y - r - 1) + first, n);
                Row(col, SrcRow(y) + x0 * kPix, DstRow(y) + x0 * kPix, (x1 - x0) * kPix);
            }
        }
    }
};

template <int kPix>
void SharpenWithRadius(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int width, int height, int r,
                       int32_t k, Divider16 div, const ResultScale* bright) {
    switch (r) {
        case 1: ByteSharpener<kPix, 1>{dst, dstStride, src, srcStride, k, div, bright}.Run(width, height); return;
        case 2: ByteSharpener<kPix, 2>{dst, dstStride, src, srcStride, k, div, bright}.Run(width, height); return;
        case 3: ByteSharpener<kPix, 3>{dst, dstStride, src, srcStride, k, div, bright}.Run(width, height); return;
    }
}

}  // namespace

inline bool SharpenBytes(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int width, int height,
                         int pixelBytes, int r, int32_t k, const ResultScale* bright) {
    if (r < 1 || r > kMaxByteWindowRadius || k < -128 || k > 128) return false;
    Divider16 div;
    if (!ByteWindowDivider(r, &div)) return false;
    if (width - r - 1 <= r || height - r - 1 <= r) return true;
    switch (pixelBytes) {
        case 1: SharpenWithRadius<1>(dst, dstStride, src, srcStride, width, height, r, k, div, bright); return true;
        case 3: SharpenWithRadius<3>(dst, dstStride, src, srcStride, width, height, r, k, div, bright); return true;
        case 4: SharpenWithRadius<4>(dst, dstStride, src, srcStride, width, height, r, k, div, bright); return true;
    }
    return false;
}
