#include "image/MosaicGains.h"

#include <algorithm>
#include <cstdlib>
#include <type_traits>

#include "image/AdjustSse2.h"
#include "image/CpuCaps.h"

namespace {

int32_t TopValue(int bitDepth, int32_t siteBits) {
    if (bitDepth == 8) return 255;
    switch (siteBits) {
    case 10: return 1023;
    case 12: return 4095;
    case 14: return 16383;
    default: return 65535;
    }
}

// The gain and offset of one site.
struct SiteCoef {
    int32_t gain;
    int32_t offset;
};

// Coefficients of a row state for the two column parities.
void RowCoefs(const SiteGains& g, bool fourRows, int state, SiteCoef out[2]) {
    for (int q = 0; q < 2; ++q) {
        const int k = 2 * state + 1 - q;
        out[q] = {g.anCoef[k], fourRows ? 0 : g.anCoef[4 + k]};
    }
}

bool ProcessorGainsAvx2() {
    static const bool runs = AdjustAvx2For(ProcessorSimdFlags(), ProcessorHasAvx2());
    return runs;
}

// Whether two rows of `count` samples share memory without being the same samples.
bool RowsOverlap(const uint16_t* in, const uint16_t* out, int count) {
    return in != out && in < out + count && out < in + count;
}

// v = offset + gain * s / 128 (truncating), kept within 0..top. Wide arithmetic only when a
// gain could overflow 32 bits against the largest sample.
template <typename T, typename Acc>
void ApplyRows(const ImageDesc* dst, const ImageDesc* src, const SiteGains& g, bool fourRows, int32_t top) {
    const int w = std::min(RoiWidth(dst), RoiWidth(src));
    const int h = std::min(RoiHeight(dst), RoiHeight(src));
    const int k0 = g.nPhase >= 1 && g.nPhase <= 3 ? g.nPhase & 1 : 0;
    const int q0 = g.nPhase >= 1 && g.nPhase <= 3 ? (g.nPhase >> 1) & 1 : 0;
    const int states = fourRows ? 4 : 2;
    for (int i = 0; i < h; ++i) {
        SiteCoef c[2];
        RowCoefs(g, fourRows, (k0 + i) % states, c);
        const T* in = reinterpret_cast<const T*>(PixelAt(src, src->rcRoi.left, src->rcRoi.top + i));
        T* out = reinterpret_cast<T*>(PixelAt(dst, dst->rcRoi.left, dst->rcRoi.top + i));
        if constexpr (std::is_same_v<T, uint16_t> && std::is_same_v<Acc, int32_t>) {
            const int32_t gain[2] = {c[q0].gain, c[q0 ^ 1].gain}, offset[2] = {c[q0].offset, c[q0 ^ 1].offset};
            if (ProcessorGainsAvx2() && !RowsOverlap(in, out, w))
                MosaicGainWordsRowAvx2(in, out, w, gain, offset, top);
            else
                MosaicGainWordsRow(in, out, w, gain, offset, top);
            continue;
        }
        for (int j = 0; j < w; ++j) {
            const SiteCoef& s = c[q0 ^ (j & 1)];
            const Acc v = static_cast<Acc>(s.offset) + static_cast<Acc>(s.gain) * in[j] / 128;
            out[j] = static_cast<T>(v < 0 ? 0 : v > top ? top : v);
        }
    }
}

template <typename T>
void Apply(const ImageDesc* dst, const ImageDesc* src, const SiteGains& g, bool fourRows) {
    const int32_t top = TopValue(8 * sizeof(T), g.nBits);
    // 32 bits hold gain * sample + offset when every gain (and offset) stays within 2^31 / 2^16.
    bool narrow = true;
    for (int k = 0; k < 8; ++k) narrow = narrow && std::abs(static_cast<int64_t>(g.anCoef[k])) < (1 << 14);
    if (narrow)
        ApplyRows<T, int32_t>(dst, src, g, fourRows, top);
    else
        ApplyRows<T, int64_t>(dst, src, g, fourRows, top);
}

}  // namespace

void MosaicGainWordsRow(const uint16_t* in, uint16_t* out, int count, const int32_t gain[2], const int32_t offset[2],
                        int32_t top) {
    for (int j = 0; j < count; ++j) {
        const int32_t v = offset[j & 1] + gain[j & 1] * in[j] / 128;
        out[j] = static_cast<uint16_t>(v < 0 ? 0 : v > top ? top : v);
    }
}

int ApplyMosaicGains(const ImageDesc* dst, const ImageDesc* src, void* params, int, int) {
    // A missing source means in place; a given one is checked like the destination, since its
    // region is read.
    const bool ownSource = src != nullptr && src != dst;
    bool useDefaults = false;
    if (int s = CheckEntry(dst, ownSource ? src : nullptr, params, PARAM_KIND_BAYER, ownSource, &useDefaults))
        return s;
    if (!src) src = dst;
    const int bpp = dst->nBitCount;
    if ((bpp != 8 && bpp != 16) || src->nBitCount != bpp) return IMG_ERR_FORMAT;
    BayerParams own;
    const BayerParams& p = useDefaults ? own : *static_cast<const BayerParams*>(params);
    if (!p.pSiteGains) return IMG_ERR_NULL_ARG;  // nothing to apply: say so rather than pass the frame
    const bool fourRows = p.nSiteMode != 0;
    if (bpp == 8)
        Apply<uint8_t>(dst, src, *p.pSiteGains, fourRows);
    else
        Apply<uint16_t>(dst, src, *p.pSiteGains, fourRows);
    return IMG_OK;
}
