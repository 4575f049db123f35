#include "image/HueSaturation.h"

#include <algorithm>
#include <mutex>

#include "image/CpuCaps.h"

namespace {

// Colour sector s (two copies of six): the channels that are full and the step that adds the
// hue ramp to one channel of a pixel word (B bits 0-7, G 8-15, R 16-23).
struct Sector {
    uint32_t mask;
    int32_t step;
};
constexpr Sector kSectors[12] = {
    {0xFF00FF, -1},      // R hi, G lo, B hi - ramp
    {0xFF0000, +256},    // R hi, G lo + ramp, B lo
    {0xFFFF00, -65536},  // R hi - ramp, G hi, B lo
    {0x00FF00, +1},      // R lo, G hi, B lo + ramp
    {0x00FFFF, -256},    // R lo, G hi - ramp, B hi
    {0x0000FF, +65536},  // R lo + ramp, G lo, B hi
    {0xFF00FF, -1},      {0xFF0000, +256}, {0xFFFF00, -65536},
    {0x00FF00, +1},      {0x00FFFF, -256}, {0x0000FF, +65536},
};

// The 24-bit path indexes its tables with these; outside them it would read past the tables.
constexpr int32_t kMinSaturation = -256;   // removes all colour
constexpr int32_t kMaxSaturation = 32512;  // keeps the scaled value within 32 bits; far past saturation
constexpr int32_t kMaxLightness = 255;

}  // namespace

const HslTables& GetHslTables() {
    static HslTables tables;
    static std::once_flag once;
    std::call_once(once, [] {
        for (uint32_t v = 0; v < 256; ++v) {
            tables.grey[v] = v * 0x010101u;
            tables.recip[v] = v ? 0xFF0000u / v : 0;
        }
        for (uint32_t c = 0; c < 256; ++c)
            for (uint32_t n = 0; n < 256; ++n)
                tables.position[c * 256 + n] = static_cast<uint8_t>(n <= c ? (n * tables.recip[c] + 32768u) >> 16 : 0);
    });
    return tables;
}

void BuildHslTables(HslPairTables& t, int32_t scaledSaturation, int32_t scaledLightness) {
    const int32_t l = (scaledLightness + 128) >> 8;
    const int32_t w = l > 0 ? 256 - l : 256 + l;
    const int32_t flip = l > 0 ? 511 : 0;
    for (int32_t s = 0; s < 512; ++s) {
        const int32_t sum = ((((s ^ flip) * w + 128) >> 8) ^ flip);
        t.sum[s].newSum = sum;
        t.sum[s].limit = sum < 256 ? sum : 511 - sum;
    }
    for (int32_t k = 0; k < 256; ++k) t.chroma[k] = (k * scaledSaturation + 32768) >> 16;
    t.keySat = scaledSaturation;
    t.keyLight = scaledLightness;
    t.built = true;
    // The chroma scale is (k x (scaledSaturation / 256) + 128) >> 8 when the scaled value is a
    // whole multiple of 256, as AdjustHsl makes it.
    t.formulas = l >= -255 && l <= 255 && scaledSaturation >= 0 && scaledSaturation <= 32768 * 256 &&
                 scaledSaturation % 256 == 0;
    t.weight = w;
    t.flip = flip;
    t.satMul = scaledSaturation / 256;
}

void SplitHslHue(int32_t hueDegrees, int32_t* d, int32_t* e) {
    // 64-bit product: a hue far outside one turn must not overflow; within it the value is the same.
    const int64_t h = static_cast<int64_t>(hueDegrees) * 65280 / 360;
    const uint32_t u = static_cast<uint32_t>(h) & 0xFFFFu;
    const int32_t c = static_cast<int32_t>((u * 6) >> 8);  // 0..1535
    *e = ((c + 256) / 512) % 3;
    int32_t rest = c % 512;
    *d = rest >= 256 ? rest - 512 : rest;
}

int32_t HslRotation(int32_t d, int32_t e) {
    int32_t rot = d + 510 * e;
    if (rot < 0) rot += 1530;
    if (rot >= 1530) rot -= 1530;
    return rot;
}

HslForm HslFormFor(uint32_t simdWord, bool avx2, bool avx512) {
    if (!(simdWord & SIMD_SSE42)) return HslForm::kSse2;
    if (avx512) return HslForm::kAvx512;
    return avx2 ? HslForm::kAvx2 : HslForm::kSse2;
}

HslForm ProcessorHslForm() {
    static const HslForm form = HslFormFor(ProcessorSimdFlags(), ProcessorHasAvx2(), ProcessorHasAvx512Vbmi());
    return form;
}

void RotateHslPixels(uint8_t* pixels, int stride, int left, int top, int width, int height, int pixelBytes,
                     int32_t d, int32_t e, const HslPairTables& pair) {
    RotateHslPixels(pixels, stride, left, top, width, height, pixelBytes, d, e, pair, ProcessorHslForm());
}

void RotateHslPixels(uint8_t* pixels, int stride, int left, int top, int width, int height, int pixelBytes,
                     int32_t d, int32_t e, const HslPairTables& pair, HslForm form) {
    const HslTables& tab = GetHslTables();
    const int32_t rot = HslRotation(d, e);
    const int32_t wholeSectors = rot / 255;
    const int32_t partSector = rot % 255;
    if (!pair.formulas) form = HslForm::kTables;
    // The eight-pixel form reads four bytes per pixel: a 24-bit row keeps its last pixel for the
    // tables. The wider forms read only their own pixels; each narrower form takes over where
    // fewer pixels than a step of the wider one are left.
    const int eightCount = form >= HslForm::kSse2 ? (pixelBytes == 4 ? width : width - 1) : 0;
    for (int y = 0; y < height; ++y) {
        uint8_t* px = pixels + static_cast<intptr_t>(top + y) * stride + static_cast<intptr_t>(left) * pixelBytes;
        int done = form == HslForm::kAvx512 ? RotateHslRowAvx512(px, width, pixelBytes, wholeSectors, partSector, pair) : 0;
        if (form >= HslForm::kAvx2 && width - done >= 16)
            done += RotateHslRowAvx2(px + static_cast<intptr_t>(done) * pixelBytes, width - done, pixelBytes,
                                     wholeSectors, partSector, pair);
        if (eightCount - done > 0)
            done += RotateHslRowSse2(px + static_cast<intptr_t>(done) * pixelBytes, eightCount - done, pixelBytes,
                                     wholeSectors, partSector, pair);
        px += static_cast<intptr_t>(done) * pixelBytes;
        for (int x = done; x < width; ++x, px += pixelBytes) {
            const int32_t b = px[0], g = px[1], r = px[2];
            // Largest channel and sector (R, then G, then B), written as selects: camera noise
            // makes the order of close channels unpredictable for a branch.
            const bool gTop = g > r;
            int32_t mx = gTop ? g : r;
            int32_t sector = gTop ? 3 : 1;
            int32_t n = gTop ? b - r : g - b;
            const bool bTop = b > mx;
            mx = bTop ? b : mx;
            sector = bTop ? 5 : sector;
            n = bTop ? r - g : n;
            const int32_t mn = std::min(r, std::min(g, b));
            const int32_t chroma = mx - mn;
            const HslSumEntry& se = pair.sum[mx + mn];
            const bool below = n < 0;
            sector -= below;
            n += below ? chroma : 0;
            const int32_t newSum = se.newSum;
            const int32_t newChroma = std::min(pair.chroma[chroma], se.limit);
            const int32_t lo = (newSum - newChroma) >> 1;
            const int32_t hc = ((newChroma + newSum) >> 1) - lo;
            // A grey pixel (chroma 0) has n 0 and reciprocal 0, so hc and the ramp are 0 and the
            // word below is grey word[lo]: no separate case.
            int32_t pos = static_cast<int32_t>((static_cast<uint32_t>(n) * tab.recip[chroma] + 32768u) >> 16) + partSector;
            int32_t s = sector + wholeSectors;
            const bool wrap = pos >= 255;
            pos -= wrap ? 255 : 0;
            s += wrap;
            const int32_t ramp = (hc * pos + 128) >> 8;
            const uint32_t word = tab.grey[lo] + (tab.grey[hc] & kSectors[s].mask) +
                                  static_cast<uint32_t>(ramp) * static_cast<uint32_t>(kSectors[s].step);
            px[0] = static_cast<uint8_t>(word);
            px[1] = static_cast<uint8_t>(word >> 8);
            px[2] = static_cast<uint8_t>(word >> 16);
        }
    }
}

int AdjustHsl(const ImageDesc* dst, const ImageDesc* /*src*/, const AdjustParams* p, HslPairTables* pair) {
    int32_t d, e;
    SplitHslHue(p->nHue, &d, &e);
    const int32_t sat = std::clamp(p->nSaturation, kMinSaturation, kMaxSaturation);
    const int32_t light = std::clamp(p->nLightness, -kMaxLightness, kMaxLightness);
    const int32_t scaledSat = (sat + 256) * 256;
    const int32_t scaledLight = light * 256;

    HslPairTables local;
    HslPairTables& t = pair ? *pair : local;
    if (!t.built || t.keySat != scaledSat || t.keyLight != scaledLight) BuildHslTables(t, scaledSat, scaledLight);

    RotateHslPixels(dst->pBits, dst->nStride, dst->rcRoi.left, dst->rcRoi.top, RoiWidth(dst), RoiHeight(dst),
                    dst->nBitCount / 8, d, e, t);
    return IMG_OK;
}

namespace {

// One channel from hue h (any value; brought into 0..359) and the two HSL levels.
inline int32_t HslChannel(int32_t h, int32_t m1, int32_t m2) {
    h %= 360;
    if (h < 0) h += 360;
    int32_t v;
    if (h < 60)
        v = m1 + (((m2 - m1) * h) >> 6);
    else if (h < 180)
        v = m2;
    else if (h < 240)
        v = m1 + (((m2 - m1) * (240 - h)) >> 6);
    else
        v = m1;
    return std::clamp(v, 0, 255);
}

// Beyond these the results no longer change; clamping keeps the arithmetic within 32 bits.
constexpr int32_t kHsl48Limit = 2048;

template <int kPixelSamples>
void Hsl48Area(uint8_t* dstBase, int dstStride, const uint8_t* srcBase, int srcStride, int width, int height,
               int shift, int32_t hue, int32_t sat, int32_t light) {
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<uint16_t*>(dstBase + static_cast<intptr_t>(y) * dstStride);
        auto* in = reinterpret_cast<const uint16_t*>(srcBase + static_cast<intptr_t>(y) * srcStride);
        for (int x = 0; x < width; ++x, in += kPixelSamples, out += kPixelSamples) {
            const int32_t b = std::min(in[0] >> shift, 255);
            const int32_t g = std::min(in[1] >> shift, 255);
            const int32_t r = std::min(in[2] >> shift, 255);
            const int32_t mx = std::max(r, std::max(g, b));
            const int32_t mn = std::min(r, std::min(g, b));
            int32_t l = (mx + mn) >> 1, s = 0, h = 0;
            if (mx != mn) {
                const int32_t c = mx - mn;
                s = l < 128 ? c * 255 / (mx + mn) : c * 255 / (510 - mx - mn);
                if (r == mx)
                    h = ((g - b) * 64) / c;
                else if (g == mx)
                    h = ((b - r) * 64) / c + 120;
                else
                    h = ((r - g) * 64) / c + 240;
                if (h < 0) h += 360;
                if (h >= 360) h -= 360;
            }
            s += sat;
            h += hue;
            l += light;
            int32_t outR, outG, outB;
            if (s <= 0) {
                outR = outG = outB = std::clamp(l, 0, 255);
            } else {
                s = std::min(s, 255);
                const int32_t m2 = l < 128 ? (l * (s + 255)) >> 8 : l + s - ((l * s) >> 8);
                const int32_t m1 = 2 * l - m2;
                outR = HslChannel(h + 120, m1, m2);
                outG = HslChannel(h, m1, m2);
                outB = HslChannel(h - 120, m1, m2);
            }
            out[0] = static_cast<uint16_t>(outB << shift);
            out[1] = static_cast<uint16_t>(outG << shift);
            out[2] = static_cast<uint16_t>(outR << shift);
        }
    }
}

// Whether the byte spans of two areas of `rowBytes` x `rows` meet.
bool SpansOverlap(const uint8_t* a, int aStride, const uint8_t* b, int bStride, int rowBytes, int rows) {
    auto span = [rowBytes, rows](const uint8_t* p, int stride, uintptr_t* lo, uintptr_t* hi) {
        const intptr_t last = static_cast<intptr_t>(rows - 1) * stride;
        const uintptr_t base = reinterpret_cast<uintptr_t>(p);
        *lo = base + static_cast<uintptr_t>(std::min<intptr_t>(0, last));
        *hi = base + static_cast<uintptr_t>(std::max<intptr_t>(0, last)) + static_cast<uintptr_t>(rowBytes);
    };
    uintptr_t aLo, aHi, bLo, bHi;
    span(a, aStride, &aLo, &aHi);
    span(b, bStride, &bLo, &bHi);
    return aLo < bHi && bLo < aHi;
}

}  // namespace

int AdjustHsl48(const ImageDesc* dst, const ImageDesc* src, const AdjustParams* p) {
    const int width = std::min(RoiWidth(dst), RoiWidth(src));
    const int height = std::min(RoiHeight(dst), RoiHeight(src));
    // The conversion works on 8-bit levels: samples of N significant bits are scaled by N - 8 bits
    // each way (2 for 10-bit samples), so 12- to 16-bit pictures keep their range.
    const int shift = (p->nBits >= 9 && p->nBits <= 16) ? p->nBits - 8 : 2;
    const int32_t hue = p->nHue % 360;
    const int32_t sat = std::clamp(p->nSaturation, -kHsl48Limit, kHsl48Limit);
    const int32_t light = std::clamp(p->nLightness, -kHsl48Limit, kHsl48Limit);
    uint8_t* d = PixelAt(dst, dst->rcRoi.left, dst->rcRoi.top);
    const uint8_t* s = PixelAt(src, src->rcRoi.left, src->rcRoi.top);
    const int samples = dst->nBitCount == 64 ? 4 : 3;
    if (width > 0 && height > 0 && ((d == s && dst->nStride == src->nStride) ||
                                    !SpansOverlap(d, dst->nStride, s, src->nStride, width * samples * 2, height))) {
        // Block by block within a row: the same pixels, or separate ones.
        for (int y = 0; y < height; ++y)
            Hsl48RowSse2(reinterpret_cast<uint16_t*>(d + static_cast<intptr_t>(y) * dst->nStride),
                         reinterpret_cast<const uint16_t*>(s + static_cast<intptr_t>(y) * src->nStride), width, samples,
                         shift, hue, sat, light);
        return IMG_OK;
    }
    if (dst->nBitCount == 64)
        Hsl48Area<4>(d, dst->nStride, s, src->nStride, width, height, shift, hue, sat, light);
    else
        Hsl48Area<3>(d, dst->nStride, s, src->nStride, width, height, shift, hue, sat, light);
    return IMG_OK;
}
