// Vector pieces of the picture adjustments, kept apart so that tests can check them over their
// whole input range.
#pragma once
#include <cstdint>
#include <emmintrin.h>

// Unsigned division of 16-bit lanes by a fixed count as (v x magic) >> (16 + shift).
struct Divider16 {
    uint16_t magic = 0;
    int shift = 0;
};

// A divider equal to v / count for every v in 0..maxValue, checked value by value; false when
// none exists (count 1, or no 16-bit multiplier is exact over the range).
bool FindDivider16(uint32_t count, uint32_t maxValue, Divider16* out);

// The divider of the window sums of 8-bit samples, (2r + 1)^2 x 255 at most, for radii 1 to
// kMaxByteWindowRadius: FindDivider16's, found once per radius.
constexpr int kMaxByteWindowRadius = 3;
bool ByteWindowDivider(int r, Divider16* out);

inline __m128i DivideEpu16(__m128i v, __m128i magic, __m128i shift) { return _mm_srl_epi16(_mm_mulhi_epu16(v, magic), shift); }

// Signed 16-bit lanes divided by 10, truncated toward zero (as C++ integer division).
inline __m128i DivideBy10Epi16(__m128i x) {
    const __m128i q = _mm_srai_epi16(_mm_mulhi_epi16(x, _mm_set1_epi16(26215)), 2);
    return _mm_sub_epi16(q, _mm_srai_epi16(x, 15));
}

// Sixteen bytes as clamp(trunc((v - offset) x factor), 0, 255) in single precision.
inline __m128i ScaleBytes16(__m128i v, __m128 factor, __m128 offset) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
    auto four = [factor, offset](__m128i x32) {
        return _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(_mm_cvtepi32_ps(x32), offset), factor));
    };
    const __m128i a = _mm_packs_epi32(four(_mm_unpacklo_epi16(lo, zero)), four(_mm_unpackhi_epi16(lo, zero)));
    const __m128i b = _mm_packs_epi32(four(_mm_unpacklo_epi16(hi, zero)), four(_mm_unpackhi_epi16(hi, zero)));
    return _mm_packus_epi16(a, b);  // clamps to 0..255
}

// Four 32-bit lanes of 0..top as clamp(trunc(v x factor), 0, top) in single precision.
inline __m128i ScaleWords4(__m128i v, __m128 factor, __m128i top) {
    __m128i x = _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(v), factor));
    x = _mm_and_si128(x, _mm_cmpgt_epi32(x, _mm_setzero_si128()));
    const __m128i over = _mm_cmpgt_epi32(x, top);
    return _mm_or_si128(_mm_and_si128(over, top), _mm_andnot_si128(over, x));
}

// A brightness the sharpness kernels apply to the samples they write: trunc(v x factor) clamped to
// 0..top in single precision, made only where that form equals the brightness table at every
// value 0..top (the kernels' row ends read the table).
struct ResultScale {
    float factor = 1.0f;
    const uint16_t* table = nullptr;  // entries 0..top
    // Bytes: the same results as min(((v << preShift) x magic) >> (16 + shift), 255) where one
    // such multiplier equals the table at every value (a multiply costs less than the conversions).
    bool integer = false;
    uint16_t magic = 0;
    int preShift = 0, shift = 0;
};

// Eight results in 16-bit lanes (any signed values) clamped to 0..255 and scaled by the byte
// form of `bright`, before the pack to bytes clamps them again.
inline __m128i ScaleLanesOfBytes(__m128i v, const ResultScale& bright) {
    v = _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), _mm_set1_epi16(255));
    v = _mm_sll_epi16(v, _mm_cvtsi32_si128(bright.preShift));
    return _mm_srl_epi16(_mm_mulhi_epu16(v, _mm_set1_epi16(static_cast<int16_t>(bright.magic))),
                         _mm_cvtsi32_si128(bright.shift));
}

// Checks the form of bytes (top 255) or of 16-bit samples against `table` at every value; false
// where any value differs.
bool MakeResultScale(const uint16_t* table, int top, bool bytes, float factor, ResultScale* out);

// Sharpness of 8-bit samples (grey, 24 and 32-bit colour; the fourth byte of a 32-bit pixel is
// kept) over the work area from src to dst, which do not overlap: each sample of rows and columns
// r..height - r - 2 / width - r - 2 becomes clamp(v + trunc(k (v - m) / 10), 0, 255) with m the
// truncated mean of its (2r + 1)^2 window, then through `bright` when given. Handles radii 1 to 3
// and |k| <= 128; returns false and writes nothing otherwise.
bool SharpenBytesSse2(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int width, int height,
                      int pixelBytes, int r, int32_t k, const ResultScale* bright = nullptr);

// The same thirty-two samples a step with AVX2 (run only where the processor and system run it),
// writing the same bytes.
bool SharpenBytesAvx2(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int width, int height,
                      int pixelBytes, int r, int32_t k, const ResultScale* bright = nullptr);
// The same sixty-four samples a step with AVX-512 BW (run only where the processor and system run
// it), writing the same bytes.
bool SharpenBytesAvx512Bw(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int width, int height,
                          int pixelBytes, int r, int32_t k, const ResultScale* bright = nullptr);
// Whether the AVX2 forms of the adjustments run for a capability word, as the demosaic's kernels
// are chosen: where the word reports SSE4.2 and the processor and system run AVX2.
bool AdjustAvx2For(uint32_t simdWord, bool avx2);
// Whether the 512-bit table pass (MapBytesAvx512Vbmi) runs for a capability word, as the other
// wide forms are chosen: where the word reports SSE4.2 and the processor and system run AVX-512
// VBMI.
bool AdjustWideTablesFor(uint32_t simdWord, bool vbmi);

// The same for 16-bit samples (grey, 48 and 64-bit colour; the fourth sample is kept), clamped to
// 0..top (then through `bright` when given), with 32-bit sums and the two divisions in single
// precision, exact as every dividend stays below 2^24. Handles radii 1 to 7 and |k| <= 256;
// returns false and writes nothing otherwise.
bool SharpenWordsSse2(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int width, int height,
                      int pixelSamples, int top, int r, int32_t k, const ResultScale* bright = nullptr);
// The same sixteen samples a step with AVX2 (run only where the processor and system run it),
// writing the same samples.
bool SharpenWordsAvx2(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int width, int height,
                      int pixelSamples, int top, int r, int32_t k, const ResultScale* bright = nullptr);
// The same thirty-two samples a step with AVX-512 BW.
bool SharpenWordsAvx512Bw(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int width, int height,
                          int pixelSamples, int top, int r, int32_t k, const ResultScale* bright = nullptr);

// trunc(n / d) for four lanes of integers in single precision, |n| < 2^24 and 0 < d: the rounded
// quotient lies nearer to n / d than any integer other than its truncation does.
inline __m128i DivideExactPs(__m128 n, __m128 d) { return _mm_cvttps_epi32(_mm_div_ps(n, d)); }

// Byte point operations: clamp(trunc((v - offset) x factor), 0, 255) in single precision over
// `rowBytes` bytes of `height` rows from src to dst (the same rows, or separate ones). First checks
// that form against `table` at every one of the 256 values: up to four values where they differ
// take the table's entry; with more, returns false and writes nothing.
bool ScaleBytesSse2(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int rowBytes, int height,
                    float offset, float factor, const uint16_t* table);

// Bytes through 256-entry tables 64 at a time with AVX-512 VBMI (run only where the processor and
// system run it): `width` pixels of `pixelBytes` (1, 3 or 4) bytes in each of `height` rows, from
// src to dst (the same pixels with the same stride, or apart). Byte c of a pixel becomes
// tables[c][byte] (grey reads tables[0]); the fourth byte of a 4-byte pixel is kept.
void MapBytesAvx512Vbmi(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int width, int height,
                        int pixelBytes, const uint8_t* const tables[3]);
