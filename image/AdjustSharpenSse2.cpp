// Sharpness of 8-bit pictures with small windows, sixteen samples at a time: column sums of the
// window's rows in 16 bits (7 x 255 at most), window sums along the row from 2r + 1 shifted
// loads (12,495 at most), the mean by a 16-bit multiplier checked over that whole range, and the
// strength step in 16 bits (|k (v - m)| <= 128 x 255).
#include "image/AdjustSse2.h"

#include <algorithm>
#include <array>
#include <cstring>

bool FindDivider16(uint32_t count, uint32_t maxValue, Divider16* out) {
    if (count < 2 || maxValue > 65535) return false;
    for (int shift = 15; shift >= 0; --shift) {
        const uint64_t m = ((uint64_t{1} << (16 + shift)) + count - 1) / count;
        if (m > 65535) continue;
        bool exact = true;
        for (uint32_t v = 0; v <= maxValue && exact; ++v) exact = ((v * m) >> (16 + shift)) == v / count;
        if (!exact) continue;
        out->magic = static_cast<uint16_t>(m);
        out->shift = shift;
        return true;
    }
    return false;
}

bool ByteWindowDivider(int r, Divider16* out) {
    struct Found {
        bool ok;
        Divider16 div;
    };
    // Searched once for the life of the process: the check runs over every window sum, which
    // would cost more than a few rows of sharpening each call.
    static const auto found = [] {
        std::array<Found, kMaxByteWindowRadius + 1> t{};
        for (int k = 1; k <= kMaxByteWindowRadius; ++k) {
            const uint32_t count = static_cast<uint32_t>((2 * k + 1) * (2 * k + 1));
            t[k].ok = FindDivider16(count, count * 255, &t[k].div);
        }
        return t;
    }();
    if (r < 1 || r > kMaxByteWindowRadius || !found[r].ok) return false;
    *out = found[r].div;
    return true;
}

namespace {

constexpr int kStripPixels = 2048;  // window columns per strip, as the plain path

template <int kPix>
struct ByteSharpener {
    uint8_t* dst;
    int dstStride;
    const uint8_t* src;
    int srcStride;
    int r;
    int32_t k;
    Divider16 div;
    const ResultScale* bright;  // null: none

    const uint8_t* SrcRow(int y) const { return src + static_cast<intptr_t>(y) * srcStride; }
    uint8_t* DstRow(int y) const { return dst + static_cast<intptr_t>(y) * dstStride; }

    static void AddRow(uint16_t* col, const uint8_t* add, int n) {
        const __m128i zero = _mm_setzero_si128();
        int i = 0;
        for (; i + 16 <= n; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(add + i));
            __m128i* c = reinterpret_cast<__m128i*>(col + i);
            _mm_storeu_si128(c, _mm_add_epi16(_mm_loadu_si128(c), _mm_unpacklo_epi8(a, zero)));
            _mm_storeu_si128(c + 1, _mm_add_epi16(_mm_loadu_si128(c + 1), _mm_unpackhi_epi8(a, zero)));
        }
        for (; i < n; ++i) col[i] = static_cast<uint16_t>(col[i] + add[i]);
    }

    // The sums only pass through values outside 0..7 x 255 between the two steps, modulo 2^16.
    static void SlideRow(uint16_t* col, const uint8_t* add, const uint8_t* sub, int n) {
        const __m128i zero = _mm_setzero_si128();
        int i = 0;
        for (; i + 16 <= n; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(add + i));
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sub + i));
            __m128i* c = reinterpret_cast<__m128i*>(col + i);
            const __m128i lo = _mm_sub_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(s, zero));
            const __m128i hi = _mm_sub_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(s, zero));
            _mm_storeu_si128(c, _mm_add_epi16(_mm_loadu_si128(c), lo));
            _mm_storeu_si128(c + 1, _mm_add_epi16(_mm_loadu_si128(c + 1), hi));
        }
        for (; i < n; ++i) col[i] = static_cast<uint16_t>(col[i] + add[i] - sub[i]);
    }

    // Eight results in 16-bit lanes for samples i..i + 7 of the strip's output.
    __m128i Eight(const uint16_t* col, __m128i v, __m128i magic, __m128i shift, __m128i strength) const {
        __m128i ws = _mm_loadu_si128(reinterpret_cast<const __m128i*>(col));
        for (int j = 1; j <= 2 * r; ++j) ws = _mm_add_epi16(ws, _mm_loadu_si128(reinterpret_cast<const __m128i*>(col + j * kPix)));
        const __m128i m = DivideEpu16(ws, magic, shift);
        return _mm_add_epi16(v, DivideBy10Epi16(_mm_mullo_epi16(_mm_sub_epi16(v, m), strength)));
    }

    int One(const uint16_t* col, int v) const {
        uint32_t ws = 0;
        for (int j = 0; j <= 2 * r; ++j) ws += col[j * kPix];
        const int m = static_cast<int>((ws * div.magic) >> (16 + div.shift));
        return std::clamp(v + k * (v - m) / 10, 0, 255);
    }

    // Output samples [0, count) of one row; col holds the window columns from r pixels before.
    void Row(const uint16_t* col, const uint8_t* in, uint8_t* out, int count) const {
        const __m128i zero = _mm_setzero_si128();
        const __m128i magic = _mm_set1_epi16(static_cast<int16_t>(div.magic));
        const __m128i shift = _mm_cvtsi32_si128(div.shift);
        const __m128i strength = _mm_set1_epi16(static_cast<int16_t>(k));
        const __m128i keep = _mm_set1_epi32(kPix == 4 ? static_cast<int32_t>(0xFF000000u) : 0);
        const __m128 factor = _mm_set1_ps(bright ? bright->factor : 1.0f);
        // In locals: byte stores may alias the members, which would be reloaded after every store.
        const ResultScale scale = bright ? *bright : ResultScale{};
        const bool scaleLanes = bright && scale.integer, scaleBytes = bright && !scale.integer;
        int i = 0;
        for (; i + 16 <= count; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            __m128i lo = Eight(col + i, _mm_unpacklo_epi8(v, zero), magic, shift, strength);
            __m128i hi = Eight(col + i + 8, _mm_unpackhi_epi8(v, zero), magic, shift, strength);
            if (scaleLanes) {
                lo = ScaleLanesOfBytes(lo, scale);
                hi = ScaleLanesOfBytes(hi, scale);
            }
            __m128i res = _mm_packus_epi16(lo, hi);
            if (scaleBytes) res = ScaleBytes16(res, factor, _mm_setzero_ps());
            __m128i* o = reinterpret_cast<__m128i*>(out + i);
            if constexpr (kPix == 4) res = _mm_or_si128(_mm_andnot_si128(keep, res), _mm_and_si128(keep, _mm_loadu_si128(o)));
            _mm_storeu_si128(o, res);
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
        alignas(16) uint16_t col[kStripPixels * kPix];
        for (int x0 = r; x0 < xEnd; x0 += stripOut) {
            const int x1 = std::min(x0 + stripOut, xEnd);
            const int n = (x1 - x0 + 2 * r) * kPix;
            const int first = (x0 - r) * kPix;
            std::fill(col, col + n, uint16_t{0});
            for (int yy = 0; yy < win; ++yy) AddRow(col, SrcRow(yy) + first, n);
            for (int y = r; y < yEnd; ++y) {
                if (y > r) SlideRow(col, SrcRow(y + r) + first, SrcRow(y - r - 1) + first, n);
                Row(col, SrcRow(y) + x0 * kPix, DstRow(y) + x0 * kPix, (x1 - x0) * kPix);
            }
        }
    }
};

}  // namespace

bool SharpenBytesSse2(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int width, int height,
                      int pixelBytes, int r, int32_t k, const ResultScale* bright) {
    if (r < 1 || r > 3 || k < -128 || k > 128) return false;
    Divider16 div;
    if (!ByteWindowDivider(r, &div)) return false;
    if (width - r - 1 <= r || height - r - 1 <= r) return true;
    switch (pixelBytes) {
        case 1: ByteSharpener<1>{dst, dstStride, src, srcStride, r, k, div, bright}.Run(width, height); return true;
        case 3: ByteSharpener<3>{dst, dstStride, src, srcStride, r, k, div, bright}.Run(width, height); return true;
        case 4: ByteSharpener<4>{dst, dstStride, src, srcStride, r, k, div, bright}.Run(width, height); return true;
    }
    return false;
}

namespace adjust::sse2 {
#include "image/AdjustSharpenWordsKernel.inl"
}  // namespace adjust::sse2

bool SharpenWordsSse2(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int width, int height,
                      int pixelSamples, int top, int r, int32_t k, const ResultScale* bright) {
    return adjust::sse2::SharpenWords(dst, dstStride, src, srcStride, width, height, pixelSamples, top, r, k, bright);
}
