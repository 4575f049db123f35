#include "image/DisplayConvert.h"

#include <tmmintrin.h>

#include <algorithm>
#include <cstring>

#include "image/CpuCaps.h"

// Runs on every frame of a 16-bit grey camera, so the 8-bit row is converted sixteen samples at a
// time with SSE2 (part of the build's baseline), and the 24-bit row with SSSE3 where the processor
// has it; nothing is allocated.

namespace {

bool IsSampleBits(int bits) { return bits == 10 || bits == 12 || bits == 13 || bits == 14 || bits == 16; }

// Samples hold their bits from bit 0: the top 8 of the significant bits, wrapping above the range.
// Otherwise (and always for 16 bits) the high byte.
int DisplayShift(const FlipParams& p) { return (p.bTake8Msb && p.nBits < 16) ? p.nBits - 8 : 8; }

uint8_t LevelOf(const uint8_t* s, int shift) {
    const unsigned v = s[0] | (s[1] << 8u);
    return static_cast<uint8_t>(v >> shift);
}

void RowTo8(uint8_t* d, const uint8_t* s, int width, int shift) {
    int x = 0;
    const __m128i count = _mm_cvtsi32_si128(shift);
    const __m128i lowByte = _mm_set1_epi16(0x00FF);
    for (; x + 16 <= width; x += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * x + 16));
        const __m128i la = _mm_and_si128(_mm_srl_epi16(a, count), lowByte);
        const __m128i lb = _mm_and_si128(_mm_srl_epi16(b, count), lowByte);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(la, lb));
    }
    for (; x < width; ++x) d[x] = LevelOf(s + 2 * x, shift);
}

}  // namespace

// Grey on BGR: four pixels go out as three 32-bit words, so a row costs three stores per four
// pixels rather than twelve byte stores.
void GreyRowTo24Plain(uint8_t* d, const uint8_t* s, int width, int shift) {
    int x = 0;
    for (; x + 4 <= width; x += 4, d += 12) {
        const uint32_t a = LevelOf(s + 2 * x, shift), b = LevelOf(s + 2 * x + 2, shift);
        const uint32_t c = LevelOf(s + 2 * x + 4, shift), e = LevelOf(s + 2 * x + 6, shift);
        const uint32_t words[3] = {a * 0x010101u | b << 24, b * 0x0101u | c * 0x01010000u, c | e * 0x01010100u};
        std::memcpy(d, words, sizeof words);
    }
    for (; x < width; ++x, d += 3) {
        const uint8_t v = LevelOf(s + 2 * x, shift);
        d[0] = v;
        d[1] = v;
        d[2] = v;
    }
}

// Sixteen levels as in RowTo8, each spread to three bytes by three shuffles: 48 bytes a step.
__attribute__((target("ssse3"))) void GreyRowTo24Ssse3(uint8_t* d, const uint8_t* s, int width, int shift) {
    const __m128i count = _mm_cvtsi32_si128(shift);
    const __m128i lowByte = _mm_set1_epi16(0x00FF);
    const __m128i spread0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    const __m128i spread1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    const __m128i spread2 = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
    int x = 0;
    for (; x + 16 <= width; x += 16, d += 48) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * x + 16));
        const __m128i levels = _mm_packus_epi16(_mm_and_si128(_mm_srl_epi16(a, count), lowByte),
                                                _mm_and_si128(_mm_srl_epi16(b, count), lowByte));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(levels, spread0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), _mm_shuffle_epi8(levels, spread1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), _mm_shuffle_epi8(levels, spread2));
    }
    GreyRowTo24Plain(d, s + 2 * x, width - x, shift);
}

bool DisplayShufflesFor(uint32_t simdWord) { return (simdWord & SIMD_SSE42) != 0; }

int ConvertToDisplay(const ImageDesc* dst, const ImageDesc* src, void* params, int, int) {
    bool useDefaults = false;
    if (int st = CheckEntry(dst, src, params, PARAM_KIND_FLIP, true, &useDefaults)) return st;
    const FlipParams& p = useDefaults ? kFlipDefaults : *static_cast<const FlipParams*>(params);
    if (src->nBitCount != 16 || (dst->nBitCount != 8 && dst->nBitCount != 24) || !IsSampleBits(p.nBits))
        return IMG_ERR_FORMAT;

    const int width = std::min(RoiWidth(dst), RoiWidth(src));
    const int height = std::min(RoiHeight(dst), RoiHeight(src));
    const int shift = DisplayShift(p);
    static const bool shuffles = DisplayShufflesFor(ProcessorSimdFlags());
    auto* convert = dst->nBitCount == 8 ? RowTo8 : shuffles ? GreyRowTo24Ssse3 : GreyRowTo24Plain;
    for (int i = 0; i < height; ++i) {
        const int sy = p.bFlipV ? src->rcRoi.bottom - 1 - i : src->rcRoi.top + i;
        convert(PixelAt(dst, dst->rcRoi.left, dst->rcRoi.top + i), PixelAt(src, src->rcRoi.left, sy), width, shift);
    }
    return IMG_OK;
}
