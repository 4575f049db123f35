// The byte table pass of the point adjustments (gamma, tone curve, contrast, brightness) in
// 512-bit vectors: a 256-entry table in four registers, 64 samples a step by two byte permutes of
// two of them (each reads the index's low seven bits) and a choice on the index's top bit.
// Per-channel tables of 24/32-bit pixels take one such look-up per channel and a choice by the
// byte's channel: 64 is one more than a multiple of 3, so 24-bit pixels' channels turn by one
// byte from step to step (three patterns); 32-bit pixels' stay put, and their fourth byte is
// never stored. Row ends go through masked loads and stores: nothing beyond a row's samples is
// read or written. (16-bit samples keep their plain pass: gathers of their table, 512 or 256-bit,
// took about twice as long as it on the processors measured.)
#include "image/AdjustSse2.h"

#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vl,avx512vbmi")

namespace {

// The lanes of the first n of 64 bytes (n <= 64).
inline __mmask64 FirstBytes(int n) { return n >= 64 ? ~__mmask64{0} : (__mmask64{1} << n) - 1; }

// Lanes j of 64 with (phase + j) % period == channel.
constexpr uint64_t ChannelLanes(int period, int phase, int channel) {
    uint64_t m = 0;
    for (int j = 0; j < 64; ++j)
        if ((phase + j) % period == channel) m |= uint64_t{1} << j;
    return m;
}

struct ByteTable {
    __m512i q0, q1, q2, q3;  // entries 0-63, 64-127, 128-191, 192-255

    explicit ByteTable(const uint8_t* t)
        : q0(_mm512_loadu_si512(t)),
          q1(_mm512_loadu_si512(t + 64)),
          q2(_mm512_loadu_si512(t + 128)),
          q3(_mm512_loadu_si512(t + 192)) {}

    __m512i operator()(__m512i v) const {
        const __m512i lo = _mm512_permutex2var_epi8(q0, v, q1);
        const __m512i hi = _mm512_permutex2var_epi8(q2, v, q3);
        return _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), lo, hi);
    }
};

// One step of kPix-byte pixels: channel c of a pixel through table c (one table for every byte
// with kOne). `phase` is the channel of the step's first byte.
template <int kPix, bool kOne>
struct ByteMapper {
    ByteTable t0, t1, t2;
    __mmask64 c1[3], c2[3];  // lanes of channels 1 and 2, by phase

    explicit ByteMapper(const uint8_t* const tables[3])
        : t0(tables[0]), t1(tables[kOne ? 0 : 1]), t2(tables[kOne ? 0 : 2]) {
        const int period = kPix == 1 ? 1 : kPix;
        for (int p = 0; p < 3; ++p) {
            c1[p] = ChannelLanes(period, p % period, 1);
            c2[p] = ChannelLanes(period, p % period, 2);
        }
    }

    __m512i operator()(__m512i v, int phase) const {
        if constexpr (kOne || kPix == 1) {
            return t0(v);
        } else {
            __m512i r = t0(v);
            r = _mm512_mask_blend_epi8(c1[phase], r, t1(v));
            return _mm512_mask_blend_epi8(c2[phase], r, t2(v));
        }
    }
};

template <int kPix, bool kOne>
void MapBytes(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int width, int height,
              const uint8_t* const tables[3]) {
    const ByteMapper<kPix, kOne> map(tables);
    // A 32-bit pixel's fourth byte is kept.
    const __mmask64 keep = kPix == 4 ? ~ChannelLanes(4, 0, 3) : ~__mmask64{0};
    const int n = width * kPix;
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = src + static_cast<intptr_t>(y) * srcStride;
        uint8_t* out = dst + static_cast<intptr_t>(y) * dstStride;
        int i = 0, phase = 0;
        for (; i + 64 <= n; i += 64) {
            const __m512i r = map(_mm512_loadu_si512(in + i), phase);
            if constexpr (kPix == 4)
                _mm512_mask_storeu_epi8(out + i, keep, r);
            else
                _mm512_storeu_si512(out + i, r);
            if constexpr (kPix == 3) phase = phase == 2 ? 0 : phase + 1;
        }
        if (i < n) {
            const __mmask64 lanes = FirstBytes(n - i);
            _mm512_mask_storeu_epi8(out + i, lanes & keep, map(_mm512_maskz_loadu_epi8(lanes, in + i), phase));
        }
    }
}

}  // namespace

void MapBytesAvx512Vbmi(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int width, int height,
                        int pixelBytes, const uint8_t* const tables[3]) {
    const bool one = pixelBytes == 1 || (tables[0] == tables[1] && tables[0] == tables[2]);
    switch (pixelBytes) {
        case 1: return MapBytes<1, true>(dst, dstStride, src, srcStride, width, height, tables);
        case 3:
            return one ? MapBytes<3, true>(dst, dstStride, src, srcStride, width, height, tables)
                       : MapBytes<3, false>(dst, dstStride, src, srcStride, width, height, tables);
        case 4:
            return one ? MapBytes<4, true>(dst, dstStride, src, srcStride, width, height, tables)
                       : MapBytes<4, false>(dst, dstStride, src, srcStride, width, height, tables);
    }
}

#pragma GCC pop_options
