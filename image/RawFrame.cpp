#include "image/RawFrame.h"

#include <algorithm>
#include <cstring>

namespace {

// Pixels per packed row: raw format 6 sensors send an even pixel count.
int PackedRowPixels(int right, int rawFormat) { return rawFormat == 6 ? (right + 1) & ~1 : right; }

// One two-field sensor layout in 8-bit units (16-bit frames double every byte count). The first
// line of pair k lies at base1 + pitch * (y/2) + step * k + x, the second at
// base2 + pitch * (y/2) + step * (k + secondLineAhead) + x, step being the pitch, or the source
// stride for the layout that says so.
struct FieldLayout {
    int format;
    int pitch;            // bytes of one field line
    int base1;            // first field's start
    int base2;            // second field's start
    int secondLineAhead;  // the second line is taken this many lines further on
    bool stepIsStride;    // lines advance by the source stride, not the pitch
    int maxPairs;
    bool windowRelative;  // pairs and bytes counted from the window's y and x
};

constexpr FieldLayout kFieldLayouts[] = {
    // fmt  pitch  base1      base2      ahead  stride  pairs  relative
    {1, 1600, 0, 1051200, 0, false, 657, false},
    {2, 2288, 2102100, 0, 1, true, 775, false},
    {3, 2894, 14675, 3089053, 0, false, 960, false},
    {4, 2894, 226052, 3160568, 0, false, 960, true},
    {5, 2560, 12800, 2608640, 0, false, 960, true},
};

const FieldLayout* FindFieldLayout(int format) {
    for (const auto& l : kFieldLayouts)
        if (l.format == format) return &l;
    return nullptr;
}

int64_t BufferBytes(const ImageDesc* d) {
    return d->nStride > 0 ? static_cast<int64_t>(d->nHeight) * d->nStride : 0;
}

// Pairs of lines, one from each field, to consecutive destination rows. Lines that would be read
// outside the source buffer or written outside the destination end the copy.
void ConvertFields(const ImageDesc* dst, const ImageDesc* src, const FieldLayout& l, bool flip) {
    const int64_t s = src->nBitCount / 8;
    const int x = src->rcRoi.left, y = src->rcRoi.top, w = src->rcRoi.right, h = src->rcRoi.bottom;
    int pairs = std::min(h / 2, l.maxPairs);
    if (l.windowRelative) pairs -= y;
    if (pairs <= 0) return;
    int64_t lineBytes = s * (l.windowRelative ? w - x : w);
    lineBytes = std::min<int64_t>(lineBytes, s * dst->nWidth);
    if (lineBytes <= 0) return;

    const int64_t step = l.stepIsStride ? src->nStride : s * l.pitch;
    const int64_t fieldLine = s * (static_cast<int64_t>(l.pitch) * (y / 2)) + s * x;
    const int64_t first0 = s * l.base1 + fieldLine;
    const int64_t second0 = s * l.base2 + fieldLine + step * l.secondLineAhead;
    const int64_t srcBytes = BufferBytes(src);
    int row = flip ? dst->rcRoi.bottom - dst->rcRoi.top - 1 : 0;
    const int rowStep = flip ? -1 : 1;
    for (int k = 0; k < pairs; ++k) {
        const int64_t first = first0 + step * k, second = second0 + step * k;
        if (first + lineBytes > srcBytes || second + lineBytes > srcBytes) return;
        const int row2 = row + rowStep;
        if (row < 0 || row >= dst->nHeight || row2 < 0 || row2 >= dst->nHeight) return;
        std::memcpy(PixelAt(dst, 0, row), src->pBits + first, static_cast<size_t>(lineBytes));
        std::memcpy(PixelAt(dst, 0, row2), src->pBits + second, static_cast<size_t>(lineBytes));
        row = row2 + rowStep;
    }
}

uint8_t ClampByte(double v) {
    const int t = static_cast<int>(v);  // toward zero, then clamped
    return static_cast<uint8_t>(t < 0 ? 0 : t > 255 ? 255 : t);
}

void PutYuvPixel(uint8_t* out, int yv, int u, int v) {
    out[0] = ClampByte(yv + 2.032 * u);
    out[1] = ClampByte(yv - 0.395 * u - 0.581 * v);
    out[2] = ClampByte(yv + 1.14 * v);
}

// YUV 4:2:2 (Y0 U Y1 V) to blue, green, red. Every pixel of the row is converted; the last
// pixel of an odd row borrows the V of the pair before it (neutral when there is none).
void ConvertYuv(const ImageDesc* dst, const ImageDesc* src, bool flip) {
    const int rows = std::min(RoiHeight(dst), RoiHeight(src));
    const int cols = std::min(RoiWidth(dst), RoiWidth(src));
    const int dstStep = dst->nBitCount / 8;
    for (int i = 0; i < rows; ++i) {
        const int sy = flip ? src->rcRoi.bottom - 1 - i : src->rcRoi.top + i;
        const uint8_t* in = PixelAt(src, src->rcRoi.left, sy);
        uint8_t* out = PixelAt(dst, dst->rcRoi.left, dst->rcRoi.top + i);
        int v = 0;
        int c = 0;
        for (; c + 1 < cols; c += 2, in += 4, out += 2 * dstStep) {
            const int u = in[1] - 128;
            v = in[3] - 128;
            PutYuvPixel(out, in[0], u, v);
            PutYuvPixel(out + dstStep, in[2], u, v);
        }
        if (c < cols) PutYuvPixel(out, in[0], in[1] - 128, v);
    }
}

}  // namespace

int RepitchRows(const ImageDesc* dst, const ImageDesc*, void* params, int, int) {
    bool useDefaults = false;
    if (int s = CheckEntry(dst, nullptr, params, PARAM_KIND_CAMERA_RAW, false, &useDefaults)) return s;
    const int bpp = dst->nBitCount;
    if (bpp != 8 && bpp != 16 && bpp != 24) return IMG_ERR_FORMAT;
    const int rawFormat = useDefaults ? 0 : static_cast<const CameraRawParams*>(params)->nRawFormat;

    const int p = bpp / 8;
    const int left = dst->rcRoi.left, top = dst->rcRoi.top, bottom = dst->rcRoi.bottom;
    const int w = PackedRowPixels(dst->rcRoi.right, rawFormat);
    // A packed row must fit its stride row: the padded pixel of an odd 24-bit row may not.
    if (static_cast<int64_t>(w) * p > dst->nStride) return IMG_ERR_NOT_SUPPORTED;
    // Last row first: the stride layout lies at or beyond the packed one, so nothing unread is
    // overwritten (memmove keeps the backward order within a row).
    for (int r = bottom - 1; r >= top; --r) {
        const uint8_t* from = dst->pBits + (static_cast<intptr_t>(w) * r + left) * p;
        uint8_t* to = PixelAt(dst, left, r);
        std::memmove(to, from, static_cast<size_t>(w - left) * p);
    }
    return IMG_OK;
}

int ConvertRawFrame(const ImageDesc* dst, const ImageDesc* src, void* params, int, int) {
    bool useDefaults = false;
    if (int s = CheckEntry(dst, src, params, PARAM_KIND_CAMERA_RAW, true, &useDefaults)) return s;
    CameraRawParams defaults;
    const CameraRawParams* p = useDefaults ? &defaults : static_cast<const CameraRawParams*>(params);
    const bool flip = p->bFlip != 0;

    if (const FieldLayout* layout = FindFieldLayout(p->nRawFormat)) {
        const int bpp = dst->nBitCount;
        if (bpp != src->nBitCount || (bpp != 8 && bpp != 16)) return IMG_ERR_FORMAT;
        ConvertFields(dst, src, *layout, flip);
        return IMG_OK;
    }
    if (p->nRawFormat == 7 || p->nRawFormat == 8) {
        if (dst->nBitCount != 24 || src->nBitCount != 16) return IMG_ERR_FORMAT;
        ConvertYuv(dst, src, flip);
        return IMG_OK;
    }
    return IMG_ERR_MODE;
}
