#include "image/HistogramCount.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

namespace {

// The region as rows: the first row's first pixel, the step to the next row, the size.
struct Rows {
    const uint8_t* first;
    intptr_t stride;
    int width;
    int height;
};

Rows RowsOf(const ImageDesc* img) {
    const RECT& r = img->rcRoi;
    return {PixelAt(img, r.left, r.top), img->nStride, static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top)};
}

// Counts wrap as unsigned 32-bit numbers, whatever the caller's array already holds.
inline void Add(int32_t* count, size_t i, uint32_t n) {
    count[i] = static_cast<int32_t>(static_cast<uint32_t>(count[i]) + n);
}

// A machine word of pixels, read whole: 8 bytes on the 64-bit target, 4 on the 32-bit one.
using Word = uintptr_t;
constexpr int kWordBytes = static_cast<int>(sizeof(Word));

inline Word LoadWord(const uint8_t* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

inline uint32_t Load32(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Partial tables of one count per level: consecutive pixels go to different tables, so a run of
// one level does not wait on the store of its previous increment. Added up at the end.
template <int Tables, int Bins>
struct PartialCounts {
    alignas(64) uint32_t part[Tables][Bins];

    void Clear(int from, int to) {
        for (auto& t : part) std::fill(t + from, t + to, 0u);
    }
    // Adds bins [0, bins) into the caller's array; bins no pixel reached are not written.
    void AddInto(int32_t* count, int bins) const {
        for (int v = 0; v < bins; ++v) {
            uint32_t sum = 0;
            for (const auto& t : part) sum += t[v];
            if (sum) Add(count, static_cast<size_t>(v), sum);
        }
    }
};

// 8 bpp: sixteen pixels a step, read as whole words.
constexpr int kTables8 = 8;
using Counts8 = PartialCounts<kTables8, 256>;

// Byte K of a sixteen-byte step, held in whole words, into table K mod 8.
template <size_t K>
inline void CountByte8(Counts8& c, const Word* w) {
    ++c.part[K % kTables8][(w[K / kWordBytes] >> (8 * (K % kWordBytes))) & 0xFF];
}

template <size_t... K>
inline void CountStep8(Counts8& c, const uint8_t* p, std::index_sequence<K...>) {
    Word w[16 / kWordBytes];
    std::memcpy(w, p, sizeof w);
    (CountByte8<K>(c, w), ...);
}

void Count8(const Rows& rows, int32_t* count) {
    Counts8 c;
    c.Clear(0, 256);
    const uint8_t* row = rows.first;
    for (int y = 0; y < rows.height; ++y, row += rows.stride) {
        int x = 0;
        for (; x + 16 <= rows.width; x += 16) CountStep8(c, row + x, std::make_index_sequence<16>{});
        for (; x < rows.width; ++x) ++c.part[x % kTables8][row[x]];
    }
    c.AddInto(count, 256);
}

// 24 bpp: four pixels a step, each into a table of its own.
constexpr int kTables24 = 4;
using Counts24 = PartialCounts<kTables24, 768>;

// Byte K of a twelve-byte step (three 32-bit words): plane K mod 3 of table K / 3.
template <size_t K>
inline void CountByte24(Counts24& c, const uint32_t* w) {
    ++c.part[K / 3][256 * (K % 3) + ((w[K / 4] >> (8 * (K % 4))) & 0xFF)];
}

template <size_t... K>
inline void CountStep24(Counts24& c, const uint8_t* p, std::index_sequence<K...>) {
    uint32_t w[3];
    std::memcpy(w, p, sizeof w);
    (CountByte24<K>(c, w), ...);
}

void Count24(const Rows& rows, int32_t* count) {
    Counts24 c;
    c.Clear(0, 768);
    const uint8_t* row = rows.first;
    for (int y = 0; y < rows.height; ++y, row += rows.stride) {
        const uint8_t* px = row;
        int x = 0;
        for (; x + 4 <= rows.width; x += 4, px += 12) CountStep24(c, px, std::make_index_sequence<12>{});
        for (; x < rows.width; ++x, px += 3)
            for (int b = 0; b < 3; ++b) ++c.part[0][256 * b + px[b]];
    }
    c.AddInto(count, 768);
}

// 16 bpp: rows whose levels all fall below kBins16 (up to 12 significant bits, the common
// camera depths) are counted into partial tables; a row that reaches higher is counted straight
// into the caller's array. The bound of a row is the OR of its samples, shifted: no level of the
// row exceeds it, and no level the caller's array cannot hold.
constexpr int kBins16 = 4096;
constexpr int kTables16 = 4;
using Counts16 = PartialCounts<kTables16, kBins16>;

unsigned RowOr16(const uint8_t* row, int width) {
    __m128i acc = _mm_setzero_si128();
    int x = 0;
    for (; x + 8 <= width; x += 8) acc = _mm_or_si128(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * x)));
    acc = _mm_or_si128(acc, _mm_srli_si128(acc, 8));
    acc = _mm_or_si128(acc, _mm_srli_si128(acc, 4));
    acc = _mm_or_si128(acc, _mm_srli_si128(acc, 2));
    unsigned bits = static_cast<unsigned>(_mm_cvtsi128_si32(acc)) & 0xFFFFu;
    for (; x < width; ++x) {
        uint16_t s;
        std::memcpy(&s, row + 2 * x, 2);
        bits |= s;
    }
    return bits;
}

inline unsigned Sample16(const uint8_t* p) {
    uint16_t s;
    std::memcpy(&s, p, 2);
    return s;
}

// Two levels of a 32-bit word of shifted samples, into tables t and t + 1.
inline void CountPair16(Counts16& c, int t, uint32_t w) {
    ++c.part[t][w & 0xFFFF];
    ++c.part[t + 1][w >> 16];
}

void CountRowPartial16(Counts16& c, const uint8_t* row, int width, int shift) {
    const __m128i sh = _mm_cvtsi32_si128(shift);  // 16 and more give 0, as the shift of a sample does
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m128i v = _mm_srl_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * x)), sh);
        CountPair16(c, 0, static_cast<uint32_t>(_mm_cvtsi128_si32(v)));
        CountPair16(c, 2, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(v, 4))));
        CountPair16(c, 0, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(v, 8))));
        CountPair16(c, 2, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(v, 12))));
    }
    for (; x < width; ++x) ++c.part[x % kTables16][Sample16(row + 2 * x) >> shift];
}

void CountRowDirect16(int32_t* count, const uint8_t* row, int width, int shift) {
    for (int x = 0; x < width; ++x) Add(count, Sample16(row + 2 * x) >> shift, 1);
}

void Count16(const Rows& rows, int shift, int32_t* count) {
    Counts16 c;
    int bins = 0;  // tables cleared and in use below this level
    const uint8_t* row = rows.first;
    for (int y = 0; y < rows.height; ++y, row += rows.stride) {
        const unsigned top = RowOr16(row, rows.width) >> shift;
        if (top >= static_cast<unsigned>(kBins16)) {
            CountRowDirect16(count, row, rows.width, shift);
            continue;
        }
        if (static_cast<int>(top) >= bins) {
            c.Clear(bins, static_cast<int>(top) + 1);
            bins = static_cast<int>(top) + 1;
        }
        CountRowPartial16(c, row, rows.width, shift);
    }
    c.AddInto(count, bins);
}

}  // namespace

void CountHistogramPlain(const ImageDesc* img, int shift, int32_t* count) {
    const Rows rows = RowsOf(img);
    const uint8_t* row = rows.first;
    for (int y = 0; y < rows.height; ++y, row += rows.stride) {
        for (int x = 0; x < rows.width; ++x) {
            switch (img->nBitCount) {
            case 8: Add(count, row[x], 1); break;
            case 16: Add(count, Sample16(row + 2 * x) >> shift, 1); break;
            default:
                for (int b = 0; b < 3; ++b) Add(count, 256 * b + row[3 * x + b], 1);
                break;
            }
        }
    }
}

void CountHistogram(const ImageDesc* img, int shift, int32_t* count) {
    const Rows rows = RowsOf(img);
    switch (img->nBitCount) {
    case 8: Count8(rows, count); break;
    case 16: Count16(rows, shift, count); break;
    default: Count24(rows, count); break;
    }
}
