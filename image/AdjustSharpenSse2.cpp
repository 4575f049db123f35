// Sharpness of 8-bit and 16-bit pictures on 128-bit vectors (the kernels' bodies are shared with
// the wider forms: AdjustSharpenBytesKernel.inl, AdjustSharpenWordsKernel.inl), and the exact 16-bit
// dividers of the byte kernels' window means.
#include "image/AdjustSse2.h"

#include <algorithm>
#include <array>
#include <cstring>

bool FindDivider16(uint32_t count, uint32_t maxValue, Divider16* out) {
    if (count < 2 || maxValue > 65535) return false;
    for (int shift = 15; shift >= 0; --shift) {
        const uint64_t m = ((uint64_t{1} << (16 + shift)) + count - 1) / count;
        if (m > 65535) continue;
        bool exact = true;
        for (uint32_t v = 0; v <= maxValue && exact; ++v) exact = ((v * m) >> (16 + shift)) == v / count;
        if (!exact) continue;
        out->magic = static_cast<uint16_t>(m);
        out->shift = shift;
        return true;
    }
    return false;
}

bool ByteWindowDivider(int r, Divider16* out) {
    struct Found {
        bool ok;
        Divider16 div;
    };
    // Searched once for the life of the process: the check runs over every window sum, which
    // would cost more than a few rows of sharpening each call.
    static const auto found = [] {
        std::array<Found, kMaxByteWindowRadius + 1> t{};
        for (int k = 1; k <= kMaxByteWindowRadius; ++k) {
            const uint32_t count = static_cast<uint32_t>((2 * k + 1) * (2 * k + 1));
            t[k].ok = FindDivider16(count, count * 255, &t[k].div);
        }
        return t;
    }();
    if (r < 1 || r > kMaxByteWindowRadius || !found[r].ok) return false;
    *out = found[r].div;
    return true;
}

namespace adjust::sse2::bytes {
#include "image/AdjustSharpenBytesKernel.inl"
}  // namespace adjust::sse2::bytes

bool SharpenBytesSse2(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int width, int height,
                      int pixelBytes, int r, int32_t k, const ResultScale* bright) {
    return adjust::sse2::bytes::SharpenBytes(dst, dstStride, src, srcStride, width, height, pixelBytes, r, k, bright);
}

namespace adjust::sse2::words {
#include "image/AdjustSharpenWordsKernel.inl"
}  // namespace adjust::sse2::words

bool SharpenWordsSse2(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int width, int height,
                      int pixelSamples, int top, int r, int32_t k, const ResultScale* bright) {
    return adjust::sse2::words::SharpenWords(dst, dstStride, src, srcStride, width, height, pixelSamples, top, r, k, bright);
}
