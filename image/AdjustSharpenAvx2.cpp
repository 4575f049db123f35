// Sharpness of 8-bit pictures with small windows on 256-bit vectors: the arithmetic of the
// 128-bit form (AdjustSharpenSse2.cpp), sixteen samples a step in sixteen 16-bit lanes, so every
// sample gets the same window sum, mean and strength step as there. Run only where the processor
// and system run AVX2.
#include <immintrin.h>

#include <algorithm>

#include "image/AdjustSse2.h"

#pragma GCC push_options
#pragma GCC target("avx2")

namespace {

constexpr int kStripPixels = 2048;  // window columns per strip, as the other forms

inline __m256i Widen16(const uint8_t* p) { return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); }

// The radius is a constant of each form: the window sum of a step is then one run of adds.
template <int kPix, int kRadius>
struct ByteSharpenerAvx2 {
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

    // Adds row `add` and takes row `sub` (when given) off the column sums, modulo 2^16 as the
    // 128-bit form.
    static void Slide(uint16_t* col, const uint8_t* add, const uint8_t* sub, int n) {
        int i = 0;
        for (; i + 16 <= n; i += 16) {
            __m256i d = Widen16(add + i);
            if (sub) d = _mm256_sub_epi16(d, Widen16(sub + i));
            __m256i* c = reinterpret_cast<__m256i*>(col + i);
            _mm256_storeu_si256(c, _mm256_add_epi16(_mm256_loadu_si256(c), d));
        }
        for (; i < n; ++i) col[i] = static_cast<uint16_t>(col[i] + add[i] - (sub ? sub[i] : 0));
    }

    int One(const uint16_t* col, int v) const {
        uint32_t ws = 0;
        for (int j = 0; j <= 2 * r; ++j) ws += col[j * kPix];
        const int m = static_cast<int>((ws * div.magic) >> (16 + div.shift));
        return std::clamp(v + k * (v - m) / 10, 0, 255);
    }

    void Row(const uint16_t* col, const uint8_t* in, uint8_t* out, int count) const {
        const __m256i magic = _mm256_set1_epi16(static_cast<int16_t>(div.magic));
        const __m128i shift = _mm_cvtsi32_si128(div.shift);
        const __m256i strength = _mm256_set1_epi16(static_cast<int16_t>(k));
        const __m256i tenth = _mm256_set1_epi16(26215);
        const __m128i keep = _mm_set1_epi32(kPix == 4 ? static_cast<int32_t>(0xFF000000u) : 0);
        const __m128 factor = _mm_set1_ps(bright ? bright->factor : 1.0f);
        // In locals: byte stores may alias the members, which would be reloaded after every store.
        const bool scaleLanes = bright && bright->integer, scaleBytes = bright && !bright->integer;
        const __m256i scaleMagic = _mm256_set1_epi16(static_cast<int16_t>(scaleLanes ? bright->magic : 0));
        const __m128i preShift = _mm_cvtsi32_si128(scaleLanes ? bright->preShift : 0);
        const __m128i scaleShift = _mm_cvtsi32_si128(scaleLanes ? bright->shift : 0);
        int i = 0;
        for (; i + 16 <= count; i += 16) {
            const uint16_t* c = col + i;
            __m256i ws = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c));
            for (int j = 1; j <= 2 * r; ++j) ws = _mm256_add_epi16(ws, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + j * kPix)));
            const __m256i m = _mm256_srl_epi16(_mm256_mulhi_epu16(ws, magic), shift);
            const __m256i v = Widen16(in + i);
            const __m256i x = _mm256_mullo_epi16(_mm256_sub_epi16(v, m), strength);
            // x / 10 truncated toward zero, as DivideBy10Epi16.
            const __m256i q = _mm256_sub_epi16(_mm256_srai_epi16(_mm256_mulhi_epi16(x, tenth), 2), _mm256_srai_epi16(x, 15));
            __m256i res = _mm256_add_epi16(v, q);
            if (scaleLanes) {
                // As ScaleLanesOfBytes, sixteen lanes.
                res = _mm256_min_epi16(_mm256_max_epi16(res, _mm256_setzero_si256()), _mm256_set1_epi16(255));
                res = _mm256_srl_epi16(_mm256_mulhi_epu16(_mm256_sll_epi16(res, preShift), scaleMagic), scaleShift);
            }
            __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(res), _mm256_extracti128_si256(res, 1));
            if (scaleBytes) bytes = ScaleBytes16(bytes, factor, _mm_setzero_ps());
            __m128i* o = reinterpret_cast<__m128i*>(out + i);
            if constexpr (kPix == 4) bytes = _mm_or_si128(_mm_andnot_si128(keep, bytes), _mm_and_si128(keep, _mm_loadu_si128(o)));
            _mm_storeu_si128(o, bytes);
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
        const int stripOut = kStripPixels - 2 * r;
        alignas(32) uint16_t col[kStripPixels * kPix];
        for (int x0 = r; x0 < xEnd; x0 += stripOut) {
            const int x1 = std::min(x0 + stripOut, xEnd);
            const int n = (x1 - x0 + 2 * r) * kPix;
            const int first = (x0 - r) * kPix;
            std::fill(col, col + n, uint16_t{0});
            for (int yy = 0; yy < win; ++yy) Slide(col, SrcRow(yy) + first, nullptr, n);
            for (int y = r; y < yEnd; ++y) {
                if (y > r) Slide(col, SrcRow(y + r) + first, SrcRow(y - r - 1) + first, n);
                Row(col, SrcRow(y) + x0 * kPix, DstRow(y) + x0 * kPix, (x1 - x0) * kPix);
            }
        }
    }
};

template <int kPix>
bool SharpenWithRadius(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int width, int height, int r,
                       int32_t k, Divider16 div, const ResultScale* bright) {
    switch (r) {
        case 1: ByteSharpenerAvx2<kPix, 1>{dst, dstStride, src, srcStride, k, div, bright}.Run(width, height); return true;
        case 2: ByteSharpenerAvx2<kPix, 2>{dst, dstStride, src, srcStride, k, div, bright}.Run(width, height); return true;
        case 3: ByteSharpenerAvx2<kPix, 3>{dst, dstStride, src, srcStride, k, div, bright}.Run(width, height); return true;
    }
    return false;
}

}  // namespace

bool SharpenBytesAvx2(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int width, int height,
                      int pixelBytes, int r, int32_t k, const ResultScale* bright) {
    if (r < 1 || r > 3 || k < -128 || k > 128) return false;
    Divider16 div;
    if (!ByteWindowDivider(r, &div)) return false;
    if (width - r - 1 <= r || height - r - 1 <= r) return true;
    switch (pixelBytes) {
        case 1: return SharpenWithRadius<1>(dst, dstStride, src, srcStride, width, height, r, k, div, bright);
        case 3: return SharpenWithRadius<3>(dst, dstStride, src, srcStride, width, height, r, k, div, bright);
        case 4: return SharpenWithRadius<4>(dst, dstStride, src, srcStride, width, height, r, k, div, bright);
    }
    return false;
}

#pragma GCC pop_options
