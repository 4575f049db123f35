// Byte point operations of the form clamp(trunc((v - offset) x factor), 0, 255) sixteen samples at
// a time in single precision (a table read per byte costs more than the arithmetic of sixteen),
// used where that form equals the operation's table at every value but a few, which are then set
// from the table by comparison.
#include "image/AdjustSse2.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxExceptions = 4;

struct Scaler {
    __m128 factor, offset;
    int exceptions = 0;
    __m128i value[kMaxExceptions], result[kMaxExceptions];

    __m128i operator()(__m128i v) const {
        __m128i out = ScaleBytes16(v, factor, offset);
        for (int e = 0; e < exceptions; ++e) {
            const __m128i hit = _mm_cmpeq_epi8(v, value[e]);
            out = _mm_or_si128(_mm_andnot_si128(hit, out), _mm_and_si128(hit, result[e]));
        }
        return out;
    }
    // The form at every value, compared with the table.
    bool Matches(const uint16_t* table, uint8_t* all) const {
        for (int v = 0; v < 256; ++v) all[v] = static_cast<uint8_t>(v);
        for (int v = 0; v < 256; v += 16) {
            __m128i* p = reinterpret_cast<__m128i*>(all + v);
            _mm_store_si128(p, (*this)(_mm_load_si128(p)));
        }
        for (int v = 0; v < 256; ++v)
            if (all[v] != table[v]) return false;
        return true;
    }
};

}  // namespace

bool ScaleBytesSse2(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int rowBytes, int height,
                    float offset, float factor, const uint16_t* table) {
    Scaler scale;
    scale.factor = _mm_set1_ps(factor);
    scale.offset = _mm_set1_ps(offset);
    alignas(16) uint8_t all[256];
    if (!scale.Matches(table, all)) {
        // A few values where the single-precision product falls on the other side of a whole
        // number than the table's: those take the table's entry.
        for (int v = 0; v < 256; ++v) {
            if (table[v] > 255) return false;
            if (all[v] == table[v]) continue;
            if (scale.exceptions == kMaxExceptions) return false;
            scale.value[scale.exceptions] = _mm_set1_epi8(static_cast<char>(v));
            scale.result[scale.exceptions] = _mm_set1_epi8(static_cast<char>(table[v]));
            ++scale.exceptions;
        }
        if (!scale.Matches(table, all)) return false;
    }
    // The row's last bytes through the checked table.
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = src + static_cast<intptr_t>(y) * srcStride;
        uint8_t* out = dst + static_cast<intptr_t>(y) * dstStride;
        int i = 0;
        for (; i + 16 <= rowBytes; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), scale(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i))));
        for (; i < rowBytes; ++i) out[i] = static_cast<uint8_t>(table[in[i]]);
    }
    return true;
}

namespace {

// A multiplier and shifts with min(((v << a) x m) >> (16 + s), 255) == table[v] at every byte v.
bool FindByteMultiplier(const uint16_t* table, float factor, ResultScale* out) {
    if (!(factor >= 0.0f) || factor > 256.0f) return false;
    for (int a = 0; a <= 8; ++a)
        for (int s = 0; s <= 15; ++s) {
            const double m = std::ceil(static_cast<double>(factor) * std::ldexp(1.0, 16 + s - a));
            if (m > 65535.0) continue;
            const uint32_t magic = static_cast<uint32_t>(m);
            if (((255u << a) * magic) >> (16 + s) > 32767u) continue;  // the pack to bytes reads lanes as signed
            bool exact = true;
            for (uint32_t v = 0; v < 256 && exact; ++v)
                exact = std::min<uint32_t>(((v << a) * magic) >> (16 + s), 255u) == table[v];
            if (!exact) continue;
            out->magic = static_cast<uint16_t>(magic);
            out->preShift = a;
            out->shift = s;
            return true;
        }
    return false;
}

}  // namespace

bool MakeResultScale(const uint16_t* table, int top, bool bytes, float factor, ResultScale* out) {
    const __m128 f = _mm_set1_ps(factor);
    if (bytes) {
        alignas(16) uint8_t all[256];
        for (int v = 0; v < 256; ++v) all[v] = static_cast<uint8_t>(v);
        for (int v = 0; v < 256; v += 16) {
            __m128i* p = reinterpret_cast<__m128i*>(all + v);
            _mm_store_si128(p, ScaleBytes16(_mm_load_si128(p), f, _mm_setzero_ps()));
        }
        for (int v = 0; v < 256; ++v)
            if (all[v] != table[v]) return false;
        out->integer = FindByteMultiplier(table, factor, out);
    } else {
        const __m128i t = _mm_set1_epi32(top);
        for (int v = 0; v <= top; v += 4) {
            alignas(16) int32_t four[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(four), ScaleWords4(_mm_setr_epi32(v, v + 1, v + 2, v + 3), f, t));
            for (int i = 0; i < 4 && v + i <= top; ++i)
                if (four[i] != table[v + i]) return false;
        }
    }
    out->factor = factor;
    out->table = table;
    return true;
}
