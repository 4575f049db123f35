#include "camera/usb2/Usb2RowForms.h"

#include <emmintrin.h>

namespace {

constexpr int kVectorBytes = 16;

unsigned SumLowBytes(__m128i sums) {
    return static_cast<unsigned>(_mm_cvtsi128_si32(_mm_add_epi64(sums, _mm_srli_si128(sums, 8))));
}

}  // namespace

unsigned Usb2LineSum8Plain(const unsigned char* line, int n, bool sixteenBit) {
    unsigned sum = 0;
    if (sixteenBit) {
        for (int i = 0; i < n; ++i) sum += line[2 * i] | line[2 * i + 1] << 8;
    } else {
        for (int i = 0; i < n; ++i) sum += line[i];
    }
    return sum & 0xFF;
}

// Only the low 8 bits count, and a word's high byte adds a multiple of 256: the sum of the words'
// low bytes has the same low 8 bits. Byte sums of sixteen bytes at a time (SAD against zero).
unsigned Usb2LineSum8Sse2(const unsigned char* line, int n, bool sixteenBit) {
    const int bytes = sixteenBit ? 2 * n : n;
    const __m128i keep = sixteenBit ? _mm_set1_epi16(0x00FF) : _mm_set1_epi8(-1);
    const __m128i zero = _mm_setzero_si128();
    __m128i sums = zero;
    int i = 0;
    for (; i + kVectorBytes <= bytes; i += kVectorBytes) {
        const __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line + i)), keep);
        sums = _mm_add_epi64(sums, _mm_sad_epu8(v, zero));
    }
    unsigned sum = SumLowBytes(sums);
    for (; i < bytes; i += sixteenBit ? 2 : 1) sum += line[i];
    return sum & 0xFF;
}

void ConvertUsb2WordsPlain(const unsigned char* in, unsigned char* out, int n, int shift, unsigned mask) {
    for (int x = 0; x < n; ++x, in += 2, out += 2) {
        const unsigned v = (static_cast<unsigned>(in[0]) << shift) + (in[1] & mask);
        out[0] = static_cast<unsigned char>(v);
        out[1] = static_cast<unsigned char>(v >> 8);
    }
}

// Eight words at a time: the low byte shifted up plus the masked high byte, which stays below
// 2^16 for every layout (255 << 4 plus 15 at most).
void ConvertUsb2WordsSse2(const unsigned char* in, unsigned char* out, int n, int shift, unsigned mask) {
    const __m128i lowByte = _mm_set1_epi16(0x00FF);
    const __m128i highMask = _mm_set1_epi16(static_cast<short>(mask & 0xFF));
    const __m128i count = _mm_cvtsi32_si128(shift);
    constexpr int kWords = kVectorBytes / 2;
    int x = 0;
    for (; x + kWords <= n; x += kWords) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * x));
        const __m128i low = _mm_sll_epi16(_mm_and_si128(w, lowByte), count);
        const __m128i high = _mm_and_si128(_mm_srli_epi16(w, 8), highMask);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x), _mm_add_epi16(low, high));
    }
    ConvertUsb2WordsPlain(in + 2 * x, out + 2 * x, n - x, shift, mask);
}
