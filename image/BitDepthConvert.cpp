#include "image/BitDepthConvert.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Each entry is a short table of the formats and bit counts it takes, read by one dispatcher. A
// conversion is a per-sample operation (shift, 8-bit level, copy) applied with an optional
// exchange of channels 0 and 2, over the smaller of the two regions.

namespace {

// ---- bit-count sets ------------------------------------------------------------------------

constexpr uint32_t Bit(int n) { return 1u << n; }
constexpr uint32_t kAnyBits = 0xFFFFFFFFu;
constexpr uint32_t kBits10To14 = Bit(10) | Bit(12) | Bit(13) | Bit(14);
constexpr uint32_t kBits10_12_14 = Bit(10) | Bit(12) | Bit(14);
constexpr uint32_t kBits16 = Bit(16);

bool InSet(uint32_t set, int bits) { return bits >= 0 && bits < 32 && (set & Bit(bits)); }

// s = 16 - N moves N significant bits between the bottom and the top of a 16-bit sample;
// r = N - 8 takes the top 8 of N bits held from bit 0.
int ShiftS(const BitDepthParams& p) { return 16 - p.nBits; }
int ShiftR(const BitDepthParams& p) { return p.nBits - 8; }

// ---- per-sample operations -----------------------------------------------------------------

struct ShiftRight {
    int by;
    uint16_t operator()(uint16_t v) const { return static_cast<uint16_t>(v >> by); }
};
struct ShiftLeft {
    int by;
    uint16_t operator()(uint16_t v) const { return static_cast<uint16_t>(v << by); }
};
// 8-bit level: the sample shifted right, its low 8 bits kept (a value above the range wraps).
struct Level8 {
    int by;
    uint8_t operator()(uint16_t v) const { return static_cast<uint8_t>(v >> by); }
};
struct Same {
    uint8_t operator()(uint8_t v) const { return v; }
};

template <typename T>
T Load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename T>
void Store(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// One row: `width` pixels of kIn source samples of type In to kOut destination samples of type
// Out. The whole source pixel is read before the destination pixel is written, so a conversion
// in place is safe.
template <typename In, typename Out, int kIn, int kOut, bool kSwapRB, class Op>
void ConvertRow(uint8_t* d, const uint8_t* s, int width, Op op) {
    for (int x = 0; x < width; ++x, s += kIn * sizeof(In), d += kOut * sizeof(Out)) {
        In px[kIn];
        for (int c = 0; c < kIn; ++c) px[c] = Load<In>(s + c * sizeof(In));
        for (int c = 0; c < kOut; ++c) {
            const int from = kSwapRB && c == 0 ? 2 : (kSwapRB && c == 2 ? 0 : c);
            Store<Out>(d + c * sizeof(Out), static_cast<Out>(op(px[from])));
        }
    }
}

// The region conversion: row i of the smaller region, the source read from its last row upward
// when `flipRows` is set.
template <class RowFn>
void ForRegion(const ImageDesc* dst, const ImageDesc* src, bool flipRows, RowFn rowFn) {
    const int width = std::min(RoiWidth(dst), RoiWidth(src));
    const int height = std::min(RoiHeight(dst), RoiHeight(src));
    for (int i = 0; i < height; ++i) {
        const int sy = flipRows ? src->rcRoi.bottom - 1 - i : src->rcRoi.top + i;
        rowFn(PixelAt(dst, dst->rcRoi.left, dst->rcRoi.top + i), PixelAt(src, src->rcRoi.left, sy), width);
    }
}

template <typename In, typename Out, int kIn, int kOut, bool kSwapRB, class Op>
void Region(const ImageDesc* dst, const ImageDesc* src, bool flipRows, Op op) {
    ForRegion(dst, src, flipRows,
              [op](uint8_t* d, const uint8_t* s, int w) { ConvertRow<In, Out, kIn, kOut, kSwapRB>(d, s, w, op); });
}

// ---- conversions (one per table action) ----------------------------------------------------

using Converter = void (*)(const ImageDesc* dst, const ImageDesc* src, const BitDepthParams& p);

// The destination's bytes copied from the source's first byte, row by row, limited to the
// smaller stride and height so that neither buffer is overrun; in place nothing moves.
void BufferCopy(const ImageDesc* dst, const ImageDesc* src, const BitDepthParams&) {
    if (dst->pBits == src->pBits) return;
    const size_t rowBytes = std::min(std::abs(dst->nStride), std::abs(src->nStride));
    const int rows = std::min(dst->nHeight, src->nHeight);
    if (dst->nStride == src->nStride && dst->nStride > 0) {
        std::memcpy(dst->pBits, src->pBits, static_cast<size_t>(dst->nStride) * rows);
        return;
    }
    for (int y = 0; y < rows; ++y)
        std::memcpy(dst->pBits + static_cast<intptr_t>(y) * dst->nStride,
                    src->pBits + static_cast<intptr_t>(y) * src->nStride, rowBytes);
}

template <int kSamples, bool kSwapRB>
void RightShifted(const ImageDesc* dst, const ImageDesc* src, const BitDepthParams& p) {
    Region<uint16_t, uint16_t, kSamples, kSamples, kSwapRB>(dst, src, false, ShiftRight{ShiftS(p)});
}

template <int kBytes>
void SwappedBytes(const ImageDesc* dst, const ImageDesc* src, bool flipRows) {
    Region<uint8_t, uint8_t, kBytes, kBytes, true>(dst, src, flipRows, Same{});
}
template <int kBytes>
void Swapped(const ImageDesc* dst, const ImageDesc* src, const BitDepthParams&) {
    SwappedBytes<kBytes>(dst, src, false);
}
template <int kBytes>
void SwappedFlipped(const ImageDesc* dst, const ImageDesc* src, const BitDepthParams&) {
    SwappedBytes<kBytes>(dst, src, true);
}

// The shift that takes the top 8 of N significant bits: below the high byte only when the
// samples are LSB-aligned (MSB-aligned ones hold them in the high byte).
int To8Shift(const BitDepthParams& p) { return p.bLsbAligned ? ShiftR(p) : 8; }
// The shift that makes samples MSB-aligned: none when they already are or are full 16-bit ones.
int UpShift(const BitDepthParams& p) { return p.bLsbAligned && p.nBits != 16 ? ShiftS(p) : 0; }

void Grey16To8(const ImageDesc* dst, const ImageDesc* src, const BitDepthParams& p) {
    Region<uint16_t, uint8_t, 1, 1, false>(dst, src, false, Level8{To8Shift(p)});
}
void Bgra32To24(const ImageDesc* dst, const ImageDesc* src, const BitDepthParams&) {
    Region<uint8_t, uint8_t, 4, 3, false>(dst, src, false, Same{});
}
// Colour samples follow the alignment flag as grey ones do: MSB-aligned 48- and 64-bit pictures
// shifted as if LSB-aligned would lose their top bits.
template <int kSamples>
void Colour16To8(const ImageDesc* dst, const ImageDesc* src, const BitDepthParams& p) {
    Region<uint16_t, uint8_t, kSamples, 3, false>(dst, src, false, Level8{To8Shift(p)});
}

// Samples to MSB-aligned: LSB-aligned ones move up by s, MSB-aligned ones stay.
template <int kSamples>
void Samples16Up(const ImageDesc* dst, const ImageDesc* src, const BitDepthParams& p) {
    Region<uint16_t, uint16_t, kSamples, kSamples, false>(dst, src, false, ShiftLeft{UpShift(p)});
}
// The same with the rows reversed; colour samples also get R and B exchanged.
template <int kSamples>
void Samples16UpFlipped(const ImageDesc* dst, const ImageDesc* src, const BitDepthParams& p) {
    Region<uint16_t, uint16_t, kSamples, kSamples, (kSamples > 1)>(dst, src, true, ShiftLeft{UpShift(p)});
}

// 8 bpp, rows reversed: byte rows copied from each region's left column, as long as both rows
// still have bytes (the smaller stride, cut at each buffer row's end).
void Grey8Flipped(const ImageDesc* dst, const ImageDesc* src, const BitDepthParams&) {
    const int rows = std::min(RoiHeight(dst), RoiHeight(src));
    const int bytes = std::min(std::abs(dst->nStride) - dst->rcRoi.left, std::abs(src->nStride) - src->rcRoi.left);
    if (bytes <= 0) return;
    for (int i = 0; i < rows; ++i)
        std::memmove(PixelAt(dst, dst->rcRoi.left, dst->rcRoi.top + i),
                     PixelAt(src, src->rcRoi.left, src->rcRoi.bottom - 1 - i), bytes);
}

// ---- tables --------------------------------------------------------------------------------

// One row of an entry's table: source format, destination format, the bit counts it takes and
// what it does; a null action refuses with the entry's bad-bits status.
struct DepthRoute {
    int srcBits;
    int dstBits;
    uint32_t sampleBits;
    Converter convert;
};

struct DepthEntry {
    const DepthRoute* routes;
    size_t count;
    int badBitsStatus;  // a format the entry knows with a bit count it does not
};

const DepthRoute kShiftRoutes[] = {
    {8, 8, kAnyBits, BufferCopy},
    {24, 24, kAnyBits, BufferCopy},
    {32, 32, kAnyBits, BufferCopy},
    {16, 16, kBits10_12_14, RightShifted<1, false>},
    {48, 48, kBits10_12_14, RightShifted<3, false>},
    {64, 64, kBits10_12_14, RightShifted<4, false>},
};

const DepthRoute kShiftSwapRoutes[] = {
    {8, 8, 0, nullptr},
    {16, 16, kBits10To14, RightShifted<1, false>},
    {24, 24, kAnyBits, Swapped<3>},
    {32, 32, kAnyBits, Swapped<4>},
    {48, 48, kBits10To14, RightShifted<3, true>},
    {64, 64, kBits10To14, RightShifted<4, true>},
};

const DepthRoute kReduceRoutes[] = {
    {8, 8, kAnyBits, BufferCopy},
    {24, 24, kAnyBits, BufferCopy},
    {16, 8, kBits10To14, Grey16To8},
    {32, 24, kAnyBits, Bgra32To24},
    {48, 24, kBits10To14, Colour16To8<3>},
    {64, 24, kBits10To14, Colour16To8<4>},
};

const DepthRoute kExpandRoutes[] = {
    {8, 8, kAnyBits, BufferCopy},
    {24, 24, kAnyBits, BufferCopy},
    {32, 32, kAnyBits, BufferCopy},
    {16, 16, kBits10To14, Samples16Up<1>},
    {48, 48, kBits10To14, Samples16Up<3>},
    {64, 64, kBits10To14, Samples16Up<4>},
    {16, 16, kBits16, BufferCopy},
    {48, 48, kBits16, BufferCopy},
    {64, 64, kBits16, BufferCopy},
};

const DepthRoute kExpandFlippedRoutes[] = {
    {8, 8, kAnyBits, Grey8Flipped},
    {16, 16, kBits10To14 | kBits16, Samples16UpFlipped<1>},
    {24, 24, kAnyBits, SwappedFlipped<3>},
    {32, 32, kAnyBits, SwappedFlipped<4>},
    {48, 48, kBits10To14 | kBits16, Samples16UpFlipped<3>},
    {64, 64, kBits10To14 | kBits16, Samples16UpFlipped<4>},
};

template <size_t N>
constexpr DepthEntry Entry(const DepthRoute (&routes)[N], int badBitsStatus) {
    return {routes, N, badBitsStatus};
}

// Entry steps, then the table: the first row of the formats that takes the bit count runs.
// `sourceOptional`: without a source the conversion works in place on the destination.
int Run(const DepthEntry& entry, const ImageDesc* dst, const ImageDesc* src, void* params, bool sourceOptional,
        bool sameFormat) {
    if (!dst || (!sourceOptional && !src)) return IMG_ERR_NULL_ARG;
    bool useDefaults = false;
    if (int st = CheckEntry(dst, src, params, PARAM_KIND_BIT_DEPTH, src != nullptr, &useDefaults)) return st;
    const BitDepthParams p = useDefaults ? BitDepthParams{} : *static_cast<const BitDepthParams*>(params);
    if (!src) src = dst;
    if (sameFormat && src->nBitCount != dst->nBitCount) return IMG_ERR_FORMAT;

    bool formatKnown = false;
    for (size_t k = 0; k < entry.count; ++k) {
        const DepthRoute& r = entry.routes[k];
        if (r.srcBits != src->nBitCount) continue;
        if (r.dstBits != dst->nBitCount) return IMG_ERR_FORMAT;
        formatKnown = true;
        if (!InSet(r.sampleBits, p.nBits)) continue;
        if (!r.convert) break;
        r.convert(dst, src, p);
        return IMG_OK;
    }
    return formatKnown ? entry.badBitsStatus : IMG_ERR_FORMAT;
}

}  // namespace

int ShiftToSignificantBits(const ImageDesc* dst, const ImageDesc* src, void* params, int, int) {
    return Run(Entry(kShiftRoutes, IMG_ERR_MODE), dst, src, params, true, true);
}

int ShiftToSignificantBitsSwapRB(const ImageDesc* dst, const ImageDesc* src, void* params, int, int) {
    return Run(Entry(kShiftSwapRoutes, IMG_ERR_MODE), dst, src, params, true, true);
}

int ReduceTo8Bit(const ImageDesc* dst, const ImageDesc* src, void* params, int, int) {
    return Run(Entry(kReduceRoutes, IMG_ERR_FORMAT), dst, src, params, false, false);
}

int ExpandTo16Bit(const ImageDesc* dst, const ImageDesc* src, void* params, int, int) {
    return Run(Entry(kExpandRoutes, IMG_ERR_MODE), dst, src, params, false, true);
}

int ExpandTo16BitFlipped(const ImageDesc* dst, const ImageDesc* src, void* params, int, int) {
    return Run(Entry(kExpandFlippedRoutes, IMG_ERR_MODE), dst, src, params, false, true);
}
