#include "image/AdjustImage.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <emmintrin.h>

#include "image/AdjustSse2.h"
#include "image/AdjustTables.h"
#include "image/CpuCaps.h"
#include "image/HueSaturation.h"

namespace {

enum class HslPath : uint8_t { kNone, kRgb24, kRgb48 };

// One row per handled pixel format. lsb / bits of -1 match any value. `runs` says whether types
// 2 to 6 change pixels; a handled format where they do not answers 0.
struct AdjustFormat {
    int bpp, lsb, bits;
    bool runs;
    HslPath hsl;
    int top;
    bool powerGamma;   // full 16-bit range: power-law gamma; the others use the logarithmic one
    int contrastScale, contrastLimit;
};

// clang-format off
constexpr AdjustFormat kFormats[] = {
    // bpp lsb bits runs   hsl path         top    power  scale limit
    {8,   -1, -1, true,  HslPath::kNone,  255,   false, 1,    127},
    {16,   0, -1, true,  HslPath::kNone,  65535, true,  256,  127},
    {16,   1, 10, true,  HslPath::kNone,  1023,  false, 4,    127},
    {16,   1, 12, true,  HslPath::kNone,  4095,  false, 16,   127},
    {16,   1, 13, true,  HslPath::kNone,  8191,  false, 16,   255},
    {16,   1, 14, false, HslPath::kNone,  0,     false, 0,    0},
    {16,   1, 16, true,  HslPath::kNone,  65535, true,  256,  127},
    {24,  -1, -1, true,  HslPath::kRgb24, 255,   false, 1,    127},
    {32,  -1, -1, true,  HslPath::kRgb24, 255,   false, 1,    127},
    {48,  -1, 10, true,  HslPath::kRgb48, 1023,  false, 4,    127},
    {48,  -1, 12, true,  HslPath::kRgb48, 4095,  false, 16,   127},
    {48,  -1, 14, false, HslPath::kRgb48, 0,     false, 0,    0},
    {48,  -1, 16, false, HslPath::kRgb48, 0,     false, 0,    0},
    {64,  -1, 10, true,  HslPath::kRgb48, 1023,  false, 4,    127},
    {64,  -1, 12, true,  HslPath::kRgb48, 4095,  false, 16,   127},
    {64,  -1, 14, false, HslPath::kRgb48, 0,     false, 0,    0},
    {64,  -1, 16, false, HslPath::kRgb48, 0,     false, 0,    0},
};
// clang-format on

const AdjustFormat* FindFormat(int bpp, int32_t bits, int32_t lsbAligned) {
    const int lsb = lsbAligned ? 1 : 0;
    for (const AdjustFormat& f : kFormats) {
        if (f.bpp == bpp && (f.lsb < 0 || f.lsb == lsb) && (f.bits < 0 || f.bits == bits)) return &f;
    }
    return nullptr;
}

// The work area: the common part of the two regions, aligned at their top-left corners.
struct Area {
    uint8_t* dst;
    const uint8_t* src;
    int dstStride, srcStride;
    int width, height;
};

Area MakeArea(const ImageDesc* dst, const ImageDesc* src) {
    return Area{PixelAt(dst, dst->rcRoi.left, dst->rcRoi.top), PixelAt(src, src->rcRoi.left, src->rcRoi.top),
                dst->nStride, src->nStride, std::min(RoiWidth(dst), RoiWidth(src)),
                std::min(RoiHeight(dst), RoiHeight(src))};
}

// Byte span [lo, hi) of a work area's rows.
void AreaSpan(const uint8_t* first, int stride, int width, int height, int pixelBytes, uintptr_t* lo, uintptr_t* hi) {
    const intptr_t last = static_cast<intptr_t>(height - 1) * stride;
    const uintptr_t base = reinterpret_cast<uintptr_t>(first);
    *lo = base + static_cast<uintptr_t>(std::min<intptr_t>(0, last));
    *hi = base + static_cast<uintptr_t>(std::max<intptr_t>(0, last)) + static_cast<uintptr_t>(width) * pixelBytes;
}

bool AreasOverlap(const Area& a, int pixelBytes) {
    uintptr_t dLo, dHi, sLo, sHi;
    AreaSpan(a.dst, a.dstStride, a.width, a.height, pixelBytes, &dLo, &dHi);
    AreaSpan(a.src, a.srcStride, a.width, a.height, pixelBytes, &sLo, &sHi);
    return dLo < sHi && sLo < dHi;
}

// ---- Point operations: one table per channel ----

// A sample above the format's top would index past the table: it reads the top entry.
template <typename T>
inline unsigned TableIndex(T v, unsigned top) {
    if constexpr (sizeof(T) > 1) return std::min(static_cast<unsigned>(v), top);
    return v;
}

template <typename T, int kPix, typename E>
void ApplyTables(const Area& a, const E* tb, const E* tg, const E* tr, int top) {
    const unsigned utop = static_cast<unsigned>(top);
    // One table for every channel of packed pixels (grey, or 24/48-bit colour): a row is one run
    // of samples.
    constexpr bool kPacked = kPix != 4;
    const bool same = tb == tg && tg == tr;
    for (int y = 0; y < a.height; ++y) {
        const T* in = reinterpret_cast<const T*>(a.src + static_cast<intptr_t>(y) * a.srcStride);
        T* out = reinterpret_cast<T*>(a.dst + static_cast<intptr_t>(y) * a.dstStride);
        if (kPix == 1 || (kPacked && same)) {
            const int n = a.width * kPix;
            for (int i = 0; i < n; ++i) out[i] = static_cast<T>(tb[TableIndex(in[i], utop)]);
            continue;
        }
        for (int x = 0; x < a.width; ++x, in += kPix, out += kPix) {
            const T b = static_cast<T>(tb[TableIndex(in[0], utop)]);
            const T g = static_cast<T>(tg[TableIndex(in[1], utop)]);
            const T r = static_cast<T>(tr[TableIndex(in[2], utop)]);
            out[0] = b;
            out[1] = g;
            out[2] = r;
        }
    }
}

template <typename E>
void ApplyTablesFor(const Area& a, int bpp, int top, const E* tb, const E* tg, const E* tr) {
    switch (bpp) {
        case 8: ApplyTables<uint8_t, 1>(a, tb, tg, tr, top); break;
        case 16: ApplyTables<uint16_t, 1>(a, tb, tg, tr, top); break;
        case 24: ApplyTables<uint8_t, 3>(a, tb, tg, tr, top); break;
        case 32: ApplyTables<uint8_t, 4>(a, tb, tg, tr, top); break;
        case 48: ApplyTables<uint16_t, 3>(a, tb, tg, tr, top); break;
        case 64: ApplyTables<uint16_t, 4>(a, tb, tg, tr, top); break;
    }
}

// One table for every byte of grey or 24-bit pixels through a table of byte pairs (entry
// a | b << 8 holds t[a] | t[b] << 8): one read per two bytes instead of one per byte.
constexpr int kPairEntries = 65536;

template <typename E>
void BuildBytePairs(uint16_t* pairs, const E* table) {
    for (int hi = 0; hi < 256; ++hi)
        for (int lo = 0; lo < 256; ++lo)
            pairs[hi << 8 | lo] = static_cast<uint16_t>(static_cast<uint8_t>(table[hi]) << 8 | static_cast<uint8_t>(table[lo]));
}

// Whether the byte-pair form may run: grey or 24-bit, on the same pixels or separate ones.
bool BytePairsFit(const Area& a, const AdjustFormat& f) {
    if (f.bpp != 8 && f.bpp != 24) return false;
    return (a.dst == a.src && a.dstStride == a.srcStride) || !AreasOverlap(a, f.bpp / 8);
}

void ApplyBytePairs(const Area& a, int pixelBytes, const uint16_t* pairs) {
    const int n = a.width * pixelBytes;
    for (int y = 0; y < a.height; ++y) {
        const uint8_t* in = a.src + static_cast<intptr_t>(y) * a.srcStride;
        uint8_t* out = a.dst + static_cast<intptr_t>(y) * a.dstStride;
        int i = 0;
        for (; i + 8 <= n; i += 8) {
            uint32_t w0, w1;
            std::memcpy(&w0, in + i, 4);
            std::memcpy(&w1, in + i + 4, 4);
            w0 = pairs[w0 & 0xFFFF] | static_cast<uint32_t>(pairs[w0 >> 16]) << 16;
            w1 = pairs[w1 & 0xFFFF] | static_cast<uint32_t>(pairs[w1 >> 16]) << 16;
            std::memcpy(out + i, &w0, 4);
            std::memcpy(out + i + 4, &w1, 4);
        }
        for (; i < n; ++i) out[i] = static_cast<uint8_t>(pairs[in[i]]);  // entry v holds t[v] low
    }
}

// Without a cache the pair table lives on this call's stack (128 KB), as the point tables do.
template <typename E>
__attribute__((noinline)) void ApplyBytePairsOnStack(const Area& a, int pixelBytes, const E* table) {
    uint16_t pairs[kPairEntries];
    BuildBytePairs(pairs, table);
    ApplyBytePairs(a, pixelBytes, pairs);
}

// ---- The table pass in 512-bit vectors ----

std::atomic<bool> g_wideTables{true};

bool ProcessorMapsBytesWide() {
    static const bool runs = AdjustWideTablesFor(ProcessorSimdFlags(), ProcessorHasAvx512Vbmi());
    return runs && g_wideTables.load(std::memory_order_relaxed);
}

// The wide forms read a whole step of samples before they write it: the same pixels with the
// same stride, or apart.
bool WideTablesFit(const Area& a, const AdjustFormat& f) {
    return (a.dst == a.src && a.dstStride == a.srcStride) || !AreasOverlap(a, f.bpp / 8);
}

// Whether the byte tables go through the 512-bit form: grey, 24 and 32-bit pixels, where the
// processor runs it and the area fits. (16-bit samples keep their plain pass: gathers of their
// table took about twice as long on the processors measured.)
bool ByteTablesGoWide(const Area& a, const AdjustFormat& f) {
    return (f.bpp == 8 || f.bpp == 24 || f.bpp == 32) && ProcessorMapsBytesWide() && WideTablesFit(a, f);
}

// The bytes through their channel's 256-entry table (entries taken as bytes, as the plain pass
// stores them) by the 512-bit form, where ByteTablesGoWide holds.
template <typename E>
void MapByteTablesWide(const Area& a, const AdjustFormat& f, const E* tb, const E* tg, const E* tr) {
    uint8_t t[3][256];
    const E* from[3] = {tb, f.bpp == 8 ? tb : tg, f.bpp == 8 ? tb : tr};
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v) t[c][v] = static_cast<uint8_t>(from[c][v]);
    // Equal curves take the one-table form.
    const bool one = std::equal(t[0], t[0] + 256, t[1]) && std::equal(t[0], t[0] + 256, t[2]);
    const uint8_t* const tables[3] = {t[0], one ? t[0] : t[1], one ? t[0] : t[2]};
    MapBytesAvx512Vbmi(a.dst, a.dstStride, a.src, a.srcStride, a.width, a.height, f.bpp / 8, tables);
}

// The 512-bit form where it goes; false, nothing written, where not.
template <typename E>
bool ApplyByteTablesWide(const Area& a, const AdjustFormat& f, const E* tb, const E* tg, const E* tr) {
    if (!ByteTablesGoWide(a, f)) return false;
    MapByteTablesWide(a, f, tb, tg, tr);
    return true;
}

// Whether entries 0..top of each given table hold their own index.
template <typename E>
bool Identity(int top, std::initializer_list<const E*> tables) {
    for (const E* t : tables)
        for (int v = 0; v <= top; ++v)
            if (t[v] != v) return false;
    return true;
}

// Tone tables that change nothing (the usual curve), over the same pixels or separate ones:
// bytes stay (or are copied); 16-bit samples become min(v, top), as a sample above the top reads
// the top entry. False for the layouts that go through the tables (32/64-bit pixels between
// pictures, whose fourth sample the tables leave, and overlapping regions).
bool RunIdentityTone(const Area& a, const AdjustFormat& f) {
    const bool samePixels = a.dst == a.src && a.dstStride == a.srcStride;
    if (f.bpp == 8 || f.bpp == 24 || f.bpp == 32) {
        if (samePixels) return true;
        if (f.bpp == 32 || AreasOverlap(a, f.bpp / 8)) return false;
        for (int y = 0; y < a.height; ++y)
            std::memcpy(a.dst + static_cast<intptr_t>(y) * a.dstStride, a.src + static_cast<intptr_t>(y) * a.srcStride,
                        static_cast<size_t>(a.width) * (f.bpp / 8));
        return true;
    }
    if (f.bpp == 64 || (!samePixels && AreasOverlap(a, f.bpp / 8))) return false;
    const int n = a.width * (f.bpp / 16);
    const __m128i top = _mm_set1_epi16(static_cast<int16_t>(f.top));
    for (int y = 0; y < a.height; ++y) {
        const auto* in = reinterpret_cast<const uint16_t*>(a.src + static_cast<intptr_t>(y) * a.srcStride);
        auto* out = reinterpret_cast<uint16_t*>(a.dst + static_cast<intptr_t>(y) * a.dstStride);
        int i = 0;
        for (; i + 8 <= n; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            // min(v, top) unsigned: v - max(v - top, 0)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_sub_epi16(v, _mm_subs_epu16(v, top)));
        }
        for (; i < n; ++i) out[i] = static_cast<uint16_t>(std::min<int>(in[i], f.top));
    }
    return true;
}

int RunToneLut(const Area& a, const AdjustFormat& f, const AdjustParams& p) {
    if (f.bpp == 8 && p.pLut && Identity<uint8_t>(255, {p.pLut}) && RunIdentityTone(a, f)) return 1;
    if ((f.bpp == 24 || f.bpp == 32) && p.pLutB && p.pLutG && p.pLutR && Identity<uint8_t>(255, {p.pLutB, p.pLutG, p.pLutR}) &&
        RunIdentityTone(a, f))
        return 1;
    if ((f.bpp == 16 || f.bpp == 48) && p.pLut16 && Identity<uint16_t>(f.top, {p.pLut16}) && RunIdentityTone(a, f)) return 1;
    if (f.bpp == 8 ? p.pLut && ApplyByteTablesWide<uint8_t>(a, f, p.pLut, p.pLut, p.pLut)
                   : p.pLutB && p.pLutG && p.pLutR && ApplyByteTablesWide<uint8_t>(a, f, p.pLutB, p.pLutG, p.pLutR))
        return 1;
    // One curve for every byte (grey, or the same three colour curves): through byte pairs.
    const bool oneCurve = f.bpp == 8 || (f.bpp == 24 && p.pLutB && p.pLutG && p.pLutR &&
                                         std::memcmp(p.pLutB, p.pLutG, 256) == 0 && std::memcmp(p.pLutB, p.pLutR, 256) == 0);
    const uint8_t* curve = f.bpp == 8 ? p.pLut : p.pLutB;
    if (oneCurve && curve && BytePairsFit(a, f)) {
        ApplyBytePairsOnStack(a, f.bpp / 8, curve);
        return 1;
    }
    if (f.bpp == 8) {
        if (!p.pLut) return IMG_ERR_NOT_SUPPORTED;
        ApplyTablesFor<uint8_t>(a, f.bpp, f.top, p.pLut, p.pLut, p.pLut);
    } else if (f.bpp == 24 || f.bpp == 32) {
        if (!p.pLutB || !p.pLutG || !p.pLutR) return IMG_ERR_NOT_SUPPORTED;
        ApplyTablesFor<uint8_t>(a, f.bpp, f.top, p.pLutB, p.pLutG, p.pLutR);
    } else {
        if (!p.pLut16) return IMG_ERR_NOT_SUPPORTED;
        ApplyTablesFor<uint16_t>(a, f.bpp, f.top, p.pLut16, p.pLut16, p.pLut16);
    }
    return 1;
}

// The table of a point operation (gamma, contrast, brightness) for this format and block.
struct PointTable {
    AdjustCache::Slot slot;
    AdjustCache::Key key;
    const AdjustFormat* f;
    const AdjustParams* p;

    void Build(uint16_t* t) const {
        switch (p->nType) {
            case ADJUST_GAMMA:
                if (f->powerGamma)
                    BuildPowerGammaTable(t, p->nGamma);
                else
                    BuildLogGammaTable(t, f->top, p->nGamma);
                break;
            case ADJUST_CONTRAST: BuildContrastTable(t, f->top, p->nContrastCut, f->contrastScale, f->contrastLimit); break;
            default: BuildBrightnessTable(t, f->top, p->nGain); break;
        }
    }
};

PointTable MakePointTable(const AdjustFormat& f, const AdjustParams& p) {
    switch (p.nType) {
        case ADJUST_GAMMA: return {AdjustCache::kGamma, {f.top, f.powerGamma, p.nGamma, 0}, &f, &p};
        case ADJUST_CONTRAST:
            return {AdjustCache::kContrast, {f.top, f.contrastScale, f.contrastLimit, p.nContrastCut}, &f, &p};
        default: return {AdjustCache::kBrightness, {f.top, p.nGain, 0, 0}, &f, &p};
    }
}

// Without a cache the table lives on this call's stack (up to 65,536 entries), as the frame
// processing's workers have ample stacks; nothing is allocated.
__attribute__((noinline)) void RunPointOpOnStack(const Area& a, const AdjustFormat& f, const PointTable& pt) {
    uint16_t table[65536];
    pt.Build(table);
    ApplyTablesFor<uint16_t>(a, f.bpp, f.top, table, table, table);
}

// Brightness and contrast of grey and 24-bit bytes by arithmetic (the same single-precision
// product as the brightness table; the contrast's in single instead of double precision, used
// only where every value agrees), on the same pixels or separate ones.
bool RunScaledBytes(const Area& a, const AdjustFormat& f, const AdjustParams& p, const uint16_t* table) {
    if (!(a.dst == a.src && a.dstStride == a.srcStride) && AreasOverlap(a, f.bpp / 8)) return false;
    float offset = 0, factor = BrightnessFactor(p.nGain);
    if (p.nType == ADJUST_CONTRAST) {
        const double cut = static_cast<double>(p.nContrastCut) * f.contrastScale;
        offset = p.nContrastCut > f.contrastLimit ? 0.0f : static_cast<float>(cut);
        factor = p.nContrastCut > f.contrastLimit ? 0.0f : static_cast<float>((f.top + 1.0) / (f.top + 1.0 - 2.0 * cut));
    }
    return ScaleBytesSse2(a.dst, a.dstStride, a.src, a.srcStride, a.width * (f.bpp / 8), a.height, offset, factor, table);
}

int RunPointOp(const Area& a, const AdjustFormat& f, const AdjustParams& p, AdjustCache* cache) {
    const PointTable pt = MakePointTable(f, p);
    if (ByteTablesGoWide(a, f)) {
        uint16_t local[256];
        const uint16_t* table = local;
        if (cache)
            table = cache->Table(pt.slot, pt.key, f.top + 1, [&pt](uint16_t* t) { pt.Build(t); });
        else
            pt.Build(local);
        MapByteTablesWide<uint16_t>(a, f, table, table, table);
        return 1;
    }
    if (p.nType == ADJUST_GAMMA && BytePairsFit(a, f)) {
        if (!cache) {
            uint16_t table[256];
            pt.Build(table);
            ApplyBytePairsOnStack(a, f.bpp / 8, table);
            return 1;
        }
        const uint16_t* pairs = cache->Table(AdjustCache::kGammaBytePairs, pt.key, kPairEntries, [&pt](uint16_t* t) {
            uint16_t table[256];
            pt.Build(table);
            BuildBytePairs(t, table);
        });
        ApplyBytePairs(a, f.bpp / 8, pairs);
        return 1;
    }
    if ((p.nType == ADJUST_BRIGHTNESS || p.nType == ADJUST_CONTRAST) && (f.bpp == 8 || f.bpp == 24)) {
        uint16_t table[256];
        pt.Build(table);
        if (RunScaledBytes(a, f, p, table)) return 1;
        if (BytePairsFit(a, f)) {
            ApplyBytePairsOnStack(a, f.bpp / 8, table);
            return 1;
        }
    }
    if (!cache) {
        RunPointOpOnStack(a, f, pt);
        return 1;
    }
    const uint16_t* table = cache->Table(pt.slot, pt.key, f.top + 1, [&pt](uint16_t* t) { pt.Build(t); });
    ApplyTablesFor<uint16_t>(a, f.bpp, f.top, table, table, table);
    return 1;
}

// ---- Gamma, tone tables and contrast in one pass ----

// Composes the steps into one table of entries 0..top: each step reads entry min(x, top) of its
// table, as the step alone does; a missing step leaves x.
template <typename T>
void ComposeChain(uint16_t* out, int top, const uint16_t* gamma, const T* tone, const uint16_t* contrast) {
    const unsigned utop = static_cast<unsigned>(top);
    for (int v = 0; v <= top; ++v) {
        unsigned x = gamma ? gamma[v] : static_cast<unsigned>(v);
        if (tone) x = tone[std::min(x, utop)];
        if (contrast) x = contrast[std::min(x, utop)];
        out[v] = static_cast<uint16_t>(x);
    }
}

// The table of one point step (gamma or contrast), from the cache or built into `local`.
const uint16_t* StepTable(const AdjustFormat& f, const AdjustParams& p, int type, AdjustCache* cache, uint16_t* local) {
    AdjustParams step = p;
    step.nType = type;
    const PointTable pt = MakePointTable(f, step);
    if (cache) return cache->Table(pt.slot, pt.key, f.top + 1, [&pt](uint16_t* t) { pt.Build(t); });
    pt.Build(local);
    return local;
}

// The steps one after another, for regions that overlap without being the same pixels: the first
// that runs reads the source, the others work in place.
int RunChainByStep(const Area& a, const AdjustFormat& f, const AdjustParams& p, AdjustCache* cache, bool gamma,
                   bool contrast) {
    Area next = a;
    auto ran = [&next] { next.src = next.dst, next.srcStride = next.dstStride; };
    AdjustParams step = p;
    if (gamma) step.nType = ADJUST_GAMMA, RunPointOp(next, f, step, cache), ran();
    if (RunToneLut(next, f, p) == 1) ran();
    if (contrast) step.nType = ADJUST_CONTRAST, RunPointOp(next, f, step, cache);
    return 1;
}

__attribute__((noinline)) void RunChainTables(const Area& a, const AdjustFormat& f, const AdjustParams& p,
                                              AdjustCache* cache, bool gamma, bool contrast) {
    uint16_t gammaLocal[65536], contrastLocal[65536];
    const uint16_t* g = gamma ? StepTable(f, p, ADJUST_GAMMA, cache, gammaLocal) : nullptr;
    const uint16_t* c = contrast ? StepTable(f, p, ADJUST_CONTRAST, cache, contrastLocal) : nullptr;
    if (f.bpp == 8 || f.bpp == 24 || f.bpp == 32) {
        const uint8_t* tones[3] = {f.bpp == 8 ? p.pLut : p.pLutB, f.bpp == 8 ? p.pLut : p.pLutG, f.bpp == 8 ? p.pLut : p.pLutR};
        uint16_t t[3][256];
        for (int ch = 0; ch < 3; ++ch) ComposeChain<uint8_t>(t[ch], 255, g, tones[ch], c);
        if (ApplyByteTablesWide<uint16_t>(a, f, t[0], t[1], t[2])) return;
        const bool oneCurve = std::equal(t[0], t[0] + 256, t[1]) && std::equal(t[0], t[0] + 256, t[2]);
        if (oneCurve && BytePairsFit(a, f) && cache)
            ApplyBytePairs(a, f.bpp / 8, cache->CurvePairs(t[0], [&t](uint16_t* pairs) { BuildBytePairs(pairs, t[0]); }));
        else if (oneCurve && BytePairsFit(a, f))
            ApplyBytePairsOnStack(a, f.bpp / 8, t[0]);
        else
            ApplyTablesFor<uint16_t>(a, f.bpp, f.top, t[0], t[1], t[2]);
        return;
    }
    // The composed table goes where no step's table is read: over the gamma table when both were
    // built here (entry v is read before it is written), else into a buffer neither uses.
    uint16_t* t = g == gammaLocal && c != contrastLocal ? contrastLocal : gammaLocal;
    ComposeChain<uint16_t>(t, f.top, g, p.pLut16, c);
    ApplyTablesFor<uint16_t>(a, f.bpp, f.top, t, t, t);
}

// The tone step runs only with its tables (a colour picture needs all three).
bool ChainHasTone(const AdjustFormat& f, const AdjustParams& p) {
    const bool byteFormat = f.bpp == 8 || f.bpp == 24 || f.bpp == 32;
    return f.bpp == 8 ? p.pLut != nullptr : byteFormat ? (p.pLutB && p.pLutG && p.pLutR) : p.pLut16 != nullptr;
}

bool ChainRuns(const AdjustFormat& f, const AdjustParams& p) {
    return f.runs && (p.nGamma != 100 || p.nContrastCut != 0 || ChainHasTone(f, p));
}

int RunChain(const Area& a, const AdjustFormat& f, const AdjustParams& p, AdjustCache* cache) {
    const bool gamma = p.nGamma != 100, contrast = p.nContrastCut != 0;
    const bool tone = ChainHasTone(f, p);
    if (!ChainRuns(f, p)) return 1;
    AdjustParams q = p;
    if (!tone) q.pLut = q.pLutB = q.pLutG = q.pLutR = nullptr, q.pLut16 = nullptr;
    const bool samePixels = a.dst == a.src && a.dstStride == a.srcStride;
    if (!samePixels && AreasOverlap(a, f.bpp / 8)) return RunChainByStep(a, f, q, cache, gamma, contrast);
    RunChainTables(a, f, q, cache, gamma, contrast);
    return 1;
}

// ---- Sharpness: unsharp masking with a square box blur ----

// Exact unsigned division by a fixed count: a multiply by the truncated reciprocal, one step short
// at most, then corrected.
struct Divider {
    uint32_t count, magic;
    explicit Divider(uint32_t c) : count(c), magic(c > 1 ? static_cast<uint32_t>(0x100000000ull / c) : 0) {}
    uint32_t operator()(uint32_t n) const {
        if (count == 1) return n;
        uint32_t q = static_cast<uint32_t>((static_cast<uint64_t>(n) * magic) >> 32);
        if (n - q * count >= count) ++q;
        return q;
    }
    uint64_t operator()(uint64_t n) const { return n / count; }
};

// Column sums of one strip of the window's rows, every sample of a pixel (the fourth too, so a
// row of samples maps straight onto the sums): 2,048 columns x 4 on the stack.
constexpr int kStripColumns = 2048;

// Adds row `add` and takes row `sub` off the column sums, n samples.
template <typename T>
inline void UpdateColumns(uint32_t* col, const T* add, const T* sub, int n) {
    int i = 0;
    if constexpr (sizeof(T) == 1) {
        const __m128i zero = _mm_setzero_si128();
        for (; i + 16 <= n; i += 16) {
            const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(add + i));
            const __m128i vs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sub + i));
            const __m128i lo = _mm_sub_epi16(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vs, zero));
            const __m128i hi = _mm_sub_epi16(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vs, zero));
            const __m128i d[4] = {_mm_srai_epi32(_mm_unpacklo_epi16(lo, lo), 16), _mm_srai_epi32(_mm_unpackhi_epi16(lo, lo), 16),
                                  _mm_srai_epi32(_mm_unpacklo_epi16(hi, hi), 16), _mm_srai_epi32(_mm_unpackhi_epi16(hi, hi), 16)};
            for (int q = 0; q < 4; ++q) {
                __m128i* c = reinterpret_cast<__m128i*>(col + i + 4 * q);
                _mm_storeu_si128(c, _mm_add_epi32(_mm_loadu_si128(c), d[q]));
            }
        }
    } else {
        const __m128i zero = _mm_setzero_si128();
        for (; i + 8 <= n; i += 8) {
            const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(add + i));
            const __m128i vs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sub + i));
            const __m128i dlo = _mm_sub_epi32(_mm_unpacklo_epi16(va, zero), _mm_unpacklo_epi16(vs, zero));
            const __m128i dhi = _mm_sub_epi32(_mm_unpackhi_epi16(va, zero), _mm_unpackhi_epi16(vs, zero));
            __m128i* c0 = reinterpret_cast<__m128i*>(col + i);
            __m128i* c1 = reinterpret_cast<__m128i*>(col + i + 4);
            _mm_storeu_si128(c0, _mm_add_epi32(_mm_loadu_si128(c0), dlo));
            _mm_storeu_si128(c1, _mm_add_epi32(_mm_loadu_si128(c1), dhi));
        }
    }
    for (; i < n; ++i) col[i] += static_cast<uint32_t>(add[i]) - static_cast<uint32_t>(sub[i]);
}

// The difference table D[d] = trunc(k d / 10) over d = -top..top + 1, for formats up to 13 bits
// (16,384 ints on the stack); the full range works the same value out per sample.
constexpr int kMaxDiffTableTop = 8191;

template <typename T, int kPix, bool kWide>
struct Sharpener {
    static constexpr int kCh = kPix == 1 ? 1 : 3;
    using Sum = std::conditional_t<kWide, uint64_t, uint32_t>;
    using Diff = std::conditional_t<kWide, int64_t, int32_t>;

    const Area& a;
    int top, r;
    Diff k;
    Divider div;
    const int32_t* diff;  // D, indexed by d + top; null: worked out per sample
    const uint8_t* means = nullptr;    // 8-bit small windows: window sum -> mean
    const uint8_t* results = nullptr;  // 8-bit small windows: sample x 256 + mean -> result

    Sharpener(const Area& area, int top_, int radius, int32_t strength, const int32_t* diffTable)
        : a(area),
          top(top_),
          r(radius),
          k(strength),
          div(static_cast<uint32_t>((2 * radius + 1) * (2 * radius + 1))),
          diff(diffTable) {}

    const T* SrcRow(int y) const { return reinterpret_cast<const T*>(a.src + static_cast<intptr_t>(y) * a.srcStride); }
    T* DstRow(int y) const { return reinterpret_cast<T*>(a.dst + static_cast<intptr_t>(y) * a.dstStride); }

    // v + trunc(k (v - m) / 10), clamped to the format.
    T Sharpen(int v, Sum windowSum) const {
        if constexpr (sizeof(T) == 1 && !kWide) {
            if (results) return results[v * 256 + means[windowSum]];
        }
        const int m = static_cast<int>(div(windowSum));
        Diff out;
        if (!kWide && diff && (sizeof(T) == 1 || (v <= top && m <= top)))
            out = v + diff[v - m + top];
        else
            out = v + k * static_cast<Diff>(v - m) / 10;
        return static_cast<T>(out < 0 ? 0 : out > top ? top : out);
    }

    // One channel of one output row: the window sum slides along the row's column sums. The
    // settings are copied into locals: byte stores may alias members, which would otherwise be
    // reloaded after every store.
    void SharpenRow(const uint32_t* col, const T* in, T* out, int count, int c) const {
        const Sharpener self = *this;
        const int lead = 2 * r * kPix;
        Sum ws = 0;
        for (int j = 0; j <= 2 * r; ++j) ws += col[j * kPix + c];
        out[c] = self.Sharpen(in[c], ws);
        for (int i = 1; i < count; ++i) {
            const int at = i * kPix + c;
            ws += Sum{col[at + lead]} - Sum{col[at - kPix]};
            out[at] = self.Sharpen(in[at], ws);
        }
    }

    void Run() {
        const int yEnd = a.height - r - 1, xEnd = a.width - r - 1;  // exclusive ends of the written range
        const int win = 2 * r + 1;
        if (win > kStripColumns) return RunWide(yEnd, xEnd);
        const int stripOut = kStripColumns - 2 * r;
        uint32_t col[kStripColumns * kPix];
        for (int x0 = r; x0 < xEnd; x0 += stripOut) {
            const int x1 = std::min(x0 + stripOut, xEnd);
            const int n = (x1 - x0 + 2 * r) * kPix;  // samples of window columns x0 - r .. x1 + r - 1
            std::fill(col, col + n, 0u);
            for (int yy = 0; yy < win; ++yy) {
                const T* in = SrcRow(yy) + (x0 - r) * kPix;
                for (int i = 0; i < n; ++i) col[i] += in[i];
            }
            for (int y = r; y < yEnd; ++y) {
                if (y > r) UpdateColumns(col, SrcRow(y + r) + (x0 - r) * kPix, SrcRow(y - r - 1) + (x0 - r) * kPix, n);
                for (int c = 0; c < kCh; ++c) SharpenRow(col, SrcRow(y) + x0 * kPix, DstRow(y) + x0 * kPix, x1 - x0, c);
            }
        }
    }

    // Radii wider than a strip: the column sums are taken afresh as the window slides.
    void RunWide(int yEnd, int xEnd) {
        auto column = [&](int y, int x, int c) {
            Sum s = 0;
            for (int yy = y - r; yy <= y + r; ++yy) s += SrcRow(yy)[x * kPix + c];
            return s;
        };
        for (int y = r; y < yEnd; ++y) {
            for (int c = 0; c < kCh; ++c) {
                Sum ws = 0;
                for (int x = 0; x <= 2 * r; ++x) ws += column(y, x, c);
                for (int x = r; x < xEnd; ++x) {
                    if (x > r) ws += column(y, x + r, c) - column(y, x - r - 1, c);
                    DstRow(y)[x * kPix + c] = Sharpen(SrcRow(y)[x * kPix + c], ws);
                }
            }
        }
    }
};

// 8-bit samples and windows up to 7 x 7: the mean of every window sum and the result for every
// (sample, mean) pair come from two tables (12.5 KB and 64 KB), kept in the caller's cache or
// built on the call's stack.
constexpr int kMaxTabledRadius = 3;

void BuildSharpMeans(uint8_t* means, int r) {
    const int count = (2 * r + 1) * (2 * r + 1);
    for (int h = 0; h <= count * 255; ++h) means[h] = static_cast<uint8_t>(h / count);
}

void BuildSharpResults(uint8_t* results, int32_t k) {
    for (int v = 0; v < 256; ++v)
        for (int m = 0; m < 256; ++m) results[v * 256 + m] = static_cast<uint8_t>(std::clamp(v + k * (v - m) / 10, 0, 255));
}

constexpr int kMaxMeans = (2 * kMaxTabledRadius + 1) * (2 * kMaxTabledRadius + 1) * 255 + 1;

template <int kPix>
void SharpenBytesCached(const Area& a, int r, int32_t k, AdjustCache& cache) {
    Sharpener<uint8_t, kPix, false> sharpener(a, 255, r, k, nullptr);
    sharpener.means = cache.Bytes(AdjustCache::kSharpMeans, {r, 0, 0, 0}, kMaxMeans,
                                  [r](uint8_t* t) { BuildSharpMeans(t, r); });
    sharpener.results = cache.Bytes(AdjustCache::kSharpResults, {k, 0, 0, 0}, 256 * 256,
                                    [k](uint8_t* t) { BuildSharpResults(t, k); });
    sharpener.Run();
}

template <int kPix>
__attribute__((noinline)) void SharpenBytesOnStack(const Area& a, int r, int32_t k) {
    uint8_t means[kMaxMeans];
    uint8_t results[256 * 256];
    BuildSharpMeans(means, r);
    BuildSharpResults(results, k);
    Sharpener<uint8_t, kPix, false> sharpener(a, 255, r, k, nullptr);
    sharpener.means = means;
    sharpener.results = results;
    sharpener.Run();
}

template <typename T, int kPix>
__attribute__((noinline)) void SharpenWithDiffTable(const Area& a, int top, int r, int32_t k) {
    int32_t diff[2 * (kMaxDiffTableTop + 1)];
    for (int d = -top; d <= top + 1; ++d) diff[d + top] = k * d / 10;
    Sharpener<T, kPix, false>(a, top, r, k, diff).Run();
}

}  // namespace

bool AdjustAvx2For(uint32_t simdWord, bool avx2) { return (simdWord & SIMD_SSE42) != 0 && avx2; }

bool AdjustWideTablesFor(uint32_t simdWord, bool vbmi) { return AdjustAvx2For(simdWord, vbmi); }

namespace {

bool ProcessorAdjustAvx2() {
    static const bool runs = AdjustAvx2For(ProcessorSimdFlags(), ProcessorHasAvx2());
    return runs;
}

// The 512-bit forms only where the 256-bit ones run as well.
bool ProcessorAdjustAvx512Bw() {
    static const bool runs = ProcessorAdjustAvx2() && ProcessorHasAvx512Bw();
    return runs;
}

// The vector kernels, where they take the radius and strength (the samples they write then
// through `bright` when given); false where none ran. The widest form the processor runs.
template <typename T, int kPix>
bool SharpenVector(const Area& a, int top, int r, int32_t k, const ResultScale* bright) {
    if constexpr (sizeof(T) == 1) {
        if (ProcessorAdjustAvx512Bw() &&
            SharpenBytesAvx512Bw(a.dst, a.dstStride, a.src, a.srcStride, a.width, a.height, kPix, r, k, bright))
            return true;
        if (ProcessorAdjustAvx2() &&
            SharpenBytesAvx2(a.dst, a.dstStride, a.src, a.srcStride, a.width, a.height, kPix, r, k, bright))
            return true;
        return SharpenBytesSse2(a.dst, a.dstStride, a.src, a.srcStride, a.width, a.height, kPix, r, k, bright);
    }
    if (ProcessorAdjustAvx512Bw() &&
        SharpenWordsAvx512Bw(a.dst, a.dstStride, a.src, a.srcStride, a.width, a.height, kPix, top, r, k, bright))
        return true;
    if (ProcessorAdjustAvx2() &&
        SharpenWordsAvx2(a.dst, a.dstStride, a.src, a.srcStride, a.width, a.height, kPix, top, r, k, bright))
        return true;
    return SharpenWordsSse2(a.dst, a.dstStride, a.src, a.srcStride, a.width, a.height, kPix, top, r, k, bright);
}

template <typename T, int kPix>
void SharpenFormat(const Area& a, int top, int r, int32_t k, AdjustCache* cache) {
    const uint64_t win = 2 * static_cast<uint64_t>(r) + 1;
    const bool wide = win * win * static_cast<uint64_t>(top) >= 0xFFFFFFFFull || k > 32767 || k < -32767;
    if (wide)
        Sharpener<T, kPix, true>(a, top, r, k, nullptr).Run();
    else if (SharpenVector<T, kPix>(a, top, r, k, nullptr))
        return;
    else if (sizeof(T) == 1 && r <= kMaxTabledRadius && cache)
        SharpenBytesCached<kPix>(a, r, k, *cache);
    else if (sizeof(T) == 1 && r <= kMaxTabledRadius)
        SharpenBytesOnStack<kPix>(a, r, k);
    else if (top <= kMaxDiffTableTop)
        SharpenWithDiffTable<T, kPix>(a, top, r, k);
    else
        Sharpener<T, kPix, false>(a, top, r, k, nullptr).Run();
}

int RunSharpness(const Area& a, const AdjustFormat& f, const AdjustParams& p, AdjustCache* cache) {
    // The blur reads source pixels around each one it writes: a source sharing memory with the
    // destination's work area would read pixels already sharpened.
    if (AreasOverlap(a, f.bpp / 8)) return IMG_ERR_NOT_SUPPORTED;
    const int r = p.nSharpRadius;
    if (r < 0 || a.width - r - 1 <= r || a.height - r - 1 <= r) return 1;
    switch (f.bpp) {
        case 8: SharpenFormat<uint8_t, 1>(a, f.top, r, p.nSharpStrength, cache); break;
        case 16: SharpenFormat<uint16_t, 1>(a, f.top, r, p.nSharpStrength, cache); break;
        case 24: SharpenFormat<uint8_t, 3>(a, f.top, r, p.nSharpStrength, cache); break;
        case 32: SharpenFormat<uint8_t, 4>(a, f.top, r, p.nSharpStrength, cache); break;
        case 48: SharpenFormat<uint16_t, 3>(a, f.top, r, p.nSharpStrength, cache); break;
        case 64: SharpenFormat<uint16_t, 4>(a, f.top, r, p.nSharpStrength, cache); break;
    }
    return 1;
}

// The kernels' fused form for the format, where one runs.
bool SharpenVectorFor(const Area& a, const AdjustFormat& f, int r, int32_t k, const ResultScale* bright) {
    switch (f.bpp) {
        case 8: return SharpenVector<uint8_t, 1>(a, f.top, r, k, bright);
        case 16: return SharpenVector<uint16_t, 1>(a, f.top, r, k, bright);
        case 24: return SharpenVector<uint8_t, 3>(a, f.top, r, k, bright);
        case 32: return SharpenVector<uint8_t, 4>(a, f.top, r, k, bright);
        case 48: return SharpenVector<uint16_t, 3>(a, f.top, r, k, bright);
        case 64: return SharpenVector<uint16_t, 4>(a, f.top, r, k, bright);
    }
    return false;
}

// Sharpness, then the brightness of the samples it wrote: in the sharpness's own write where a
// vector kernel runs and the brightness's single-precision form equals its table at every value;
// else the two steps one after another. The brightness table lives in the cache or on this
// call's stack.
__attribute__((noinline)) int RunSharpnessBrightness(const Area& a, const AdjustFormat& f, const AdjustParams& p,
                                                     AdjustCache* cache) {
    if (AreasOverlap(a, f.bpp / 8)) return IMG_ERR_NOT_SUPPORTED;
    const int r = p.nSharpRadius;
    if (r < 0 || a.width - r - 1 <= r || a.height - r - 1 <= r) return 1;
    uint16_t local[65536];
    const uint16_t* table = StepTable(f, p, ADJUST_BRIGHTNESS, cache, local);
    const bool bytes = f.bpp == 8 || f.bpp == 24 || f.bpp == 32;
    ResultScale bright;
    if (MakeResultScale(table, f.top, bytes, BrightnessFactor(p.nGain), &bright) &&
        SharpenVectorFor(a, f, r, p.nSharpStrength, &bright))
        return 1;
    if (int s = RunSharpness(a, f, p, cache); s != 1) return s;
    // The samples the sharpness wrote: rows and columns r .. size - r - 2.
    const int pixelBytes = f.bpp / 8;
    const Area inner{a.dst + static_cast<intptr_t>(r) * a.dstStride + r * pixelBytes,
                     nullptr, a.dstStride, a.dstStride, a.width - 2 * r - 1, a.height - 2 * r - 1};
    Area same = inner;
    same.src = inner.dst;
    ApplyTablesFor<uint16_t>(same, f.bpp, f.top, table, table, table);
    return 1;
}

AdjustCache* CacheOf(const void* params) {
    const auto* ex = static_cast<const AdjustParamsEx*>(params);
    if (ex->nSize < static_cast<int32_t>(sizeof(AdjustParamsEx)) || ex->nTag != AdjustParamsEx::kTag) return nullptr;
    return ex->pCache;
}

}  // namespace

void SetAdjustWideTables(bool on) { g_wideTables.store(on, std::memory_order_relaxed); }
bool AdjustWideTablesRun() { return ProcessorMapsBytesWide(); }

bool AdjustChainWrites(const AdjustParams& p, int bitCount) {
    const AdjustFormat* f = FindFormat(bitCount, p.nBits, p.bLsbAligned);
    return f && ChainRuns(*f, p);
}

namespace {

// AdjustImage's operations, and the frame processing's passes where `passes` is set.
int Adjust(const ImageDesc* dst, const ImageDesc* src, void* params, bool passes) {
    bool useDefaults = false;
    if (int s = CheckEntry(dst, src, params, PARAM_KIND_ADJUST, true, &useDefaults)) return s;
    const AdjustParams defaults;
    const AdjustParams& p = useDefaults ? defaults : *static_cast<const AdjustParams*>(params);
    AdjustCache* cache = useDefaults ? nullptr : CacheOf(params);

    if (dst->nBitCount != src->nBitCount) return IMG_ERR_FORMAT;
    const AdjustFormat* f = FindFormat(dst->nBitCount, p.nBits, p.bLsbAligned);
    if (!f) return IMG_ERR_FORMAT;

    if (p.nType == ADJUST_HUE_SATURATION) {
        switch (f->hsl) {
            case HslPath::kRgb24: return AdjustHsl(dst, src, &p, cache ? &cache->Hsl() : nullptr);
            case HslPath::kRgb48: return AdjustHsl48(dst, src, &p);
            default: return IMG_ERR_MODE;
        }
    }
    const int last = passes ? ADJUST_SHARPNESS_BRIGHTNESS : ADJUST_BRIGHTNESS;
    if (p.nType < ADJUST_GAMMA || p.nType > last) return IMG_ERR_MODE;
    if (!f->runs) return IMG_OK;

    const Area area = MakeArea(dst, src);
    switch (p.nType) {
        case ADJUST_TONE_LUT: return RunToneLut(area, *f, p);
        case ADJUST_SHARPNESS: return RunSharpness(area, *f, p, cache);
        case ADJUST_GAMMA_TONE_CONTRAST: return RunChain(area, *f, p, cache);
        case ADJUST_SHARPNESS_BRIGHTNESS: return RunSharpnessBrightness(area, *f, p, cache);
        default: return RunPointOp(area, *f, p, cache);
    }
}

}  // namespace

int AdjustImage(const ImageDesc* dst, const ImageDesc* src, void* params, int /*a*/, int /*b*/) {
    return Adjust(dst, src, params, false);
}

int AdjustFramePass(const ImageDesc* dst, const ImageDesc* src, void* params, int /*a*/, int /*b*/) {
    return Adjust(dst, src, params, true);
}
