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

void CountSmall8(const Rows& rows, int32_t* count) {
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

// Large regions of 8 and 24 bpp count two neighbouring bytes as one pair in a table of 65536: one
// table update for two levels instead of two, which is what bounds the loop (each update is a load
// and a store). The table (256 KB on the caller's stack, so the frame allocates nothing; it lives in
// the second-level cache) is split into the two bytes' counts at the end; below kPairMinPixels
// clearing and splitting it costs more than it saves.
constexpr int64_t kPairMinPixels = int64_t{1} << 17;

bool CountsPairs(const Rows& rows) { return int64_t{rows.width} * rows.height >= kPairMinPixels; }

inline unsigned Sample16(const uint8_t* p) {
    uint16_t s;
    std::memcpy(&s, p, 2);
    return s;
}

struct PairCounts {
    alignas(64) uint32_t pair[65536];  // entry: first byte + 256 * second byte

    void Clear() { std::memset(pair, 0, sizeof pair); }
    void Add(const uint8_t* p) { ++pair[Sample16(p)]; }

    // Adds the first bytes' counts into first[256] and the second bytes' into second[256]. Sums wrap
    // as the counts do: every count is a number modulo 2^32.
    void Split(uint32_t* first, uint32_t* second) const {
        for (int hi = 0; hi < 256; ++hi) {
            const __m128i* row = reinterpret_cast<const __m128i*>(pair + 256 * hi);
            __m128i* lo = reinterpret_cast<__m128i*>(first);  // 16-byte aligned by its owner
            __m128i sum = _mm_setzero_si128();
            for (int i = 0; i < 64; ++i) {
                const __m128i v = _mm_load_si128(row + i);
                _mm_store_si128(lo + i, _mm_add_epi32(_mm_load_si128(lo + i), v));
                sum = _mm_add_epi32(sum, v);
            }
            sum = _mm_add_epi32(sum, _mm_srli_si128(sum, 8));
            sum = _mm_add_epi32(sum, _mm_srli_si128(sum, 4));
            second[hi] += static_cast<uint32_t>(_mm_cvtsi128_si32(sum));
        }
    }
};

// Adds a level table's counts into the caller's array at `base`; levels no pixel reached are not written.
void AddLevels(int32_t* count, size_t base, const uint32_t* levels) {
    for (int v = 0; v < 256; ++v)
        if (levels[v]) Add(count, base + static_cast<size_t>(v), levels[v]);
}

// Pair K of a sixteen-byte step.
template <size_t... K>
inline void CountPairStep8(PairCounts& c, const uint8_t* p, std::index_sequence<K...>) {
    (c.Add(p + 2 * K), ...);
}

void CountPairs8(const Rows& rows, int32_t* count) {
    PairCounts c;
    c.Clear();
    alignas(16) uint32_t levels[256] = {};
    const uint8_t* row = rows.first;
    for (int y = 0; y < rows.height; ++y, row += rows.stride) {
        int x = 0;
        for (; x + 16 <= rows.width; x += 16) CountPairStep8(c, row + x, std::make_index_sequence<8>{});
        for (; x + 2 <= rows.width; x += 2) c.Add(row + x);
        if (x < rows.width) ++levels[row[x]];
    }
    c.Split(levels, levels);
    AddLevels(count, 0, levels);
}

void Count8(const Rows& rows, int32_t* count) {
    if (CountsPairs(rows))
        CountPairs8(rows, count);
    else
        CountSmall8(rows, count);
}

// 24 bpp: four pixels a step, each into a table of its own.
constexpr int kTables24 = 4;
using Counts24 = PartialCounts<kTables24, 768>;

// A twelve-byte step of 24 bpp (four pixels) as three 32-bit words, held in registers: an array
// here is stored to the stack and read back, and stores are what the counting runs short of.
struct Step24 {
    uint32_t w0, w1, w2;

    explicit Step24(const uint8_t* p) {
        std::memcpy(&w0, p, 4);
        std::memcpy(&w1, p + 4, 4);
        std::memcpy(&w2, p + 8, 4);
    }
    template <size_t I>
    unsigned Byte() const {
        const uint32_t w = I < 4 ? w0 : I < 8 ? w1 : w2;
        return (w >> (8 * (I % 4))) & 0xFF;
    }
};

// Byte K of a twelve-byte step: plane K mod 3 of table K / 3.
template <size_t... K>
inline void CountStep24(Counts24& c, const uint8_t* p, std::index_sequence<K...>) {
    const Step24 s(p);
    (++c.part[K / 3][256 * (K % 3) + s.Byte<K>()], ...);
}

void CountSmall24(const Rows& rows, int32_t* count) {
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

// Large 24 bpp regions: planes 0 and 1 of a pixel as one pair, plane 2 into one of four partial
// tables, so that a run of one level does not wait on its previous increment.
using Planes2 = PartialCounts<4, 256>;

// Pixel K of a four-pixel step: its first two planes as a pair, its third into table K. Loads of
// its own for each (whole words shifted apart measured slower here).
template <size_t... K>
inline void CountPairStep24(PairCounts& c, Planes2& third, const uint8_t* p, std::index_sequence<K...>) {
    ((c.Add(p + 3 * K), ++third.part[K][p[3 * K + 2]]), ...);
}

void CountPairs24(const Rows& rows, int32_t* count) {
    PairCounts c;
    c.Clear();
    Planes2 third;
    third.Clear(0, 256);
    const uint8_t* row = rows.first;
    for (int y = 0; y < rows.height; ++y, row += rows.stride) {
        const uint8_t* px = row;
        int x = 0;
        for (; x + 4 <= rows.width; x += 4, px += 12) CountPairStep24(c, third, px, std::make_index_sequence<4>{});
        for (; x < rows.width; ++x, px += 3) {
            c.Add(px);
            ++third.part[0][px[2]];
        }
    }
    alignas(16) uint32_t first[256] = {};
    uint32_t second[256] = {};
    c.Split(first, second);
    AddLevels(count, 0, first);
    AddLevels(count, 256, second);
    third.AddInto(count + 512, 256);
}

void Count24(const Rows& rows, int32_t* count) {
    if (CountsPairs(rows))
        CountPairs24(rows, count);
    else
        CountSmall24(rows, count);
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

// Eight samples a step, each read on its own (a load that widens the sample), into tables K mod 4.
template <size_t... K>
inline void CountStep16(Counts16& c, const uint8_t* p, int shift, std::index_sequence<K...>) {
    (++c.part[K % kTables16][Sample16(p + 2 * K) >> shift], ...);
}

void CountRowPartial16(Counts16& c, const uint8_t* row, int width, int shift) {
    int x = 0;
    for (; x + 8 <= width; x += 8) CountStep16(c, row + 2 * x, shift, std::make_index_sequence<8>{});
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
