/*
 * Repairs outlying pixels of an 8- or 16-bit single-sample region in place. CorrectDefectPixels
 * validates the call and picks the caller's block or local defaults. Correct then either replays
 * the learned list or scans the region, clearing the list first when learning. Both replace a
 * pixel with the truncated mean of its four neighbours at distance d.
 */
#include "image/DefectPixel.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Neighbour distance: colour mosaics compare same-colour sites two pixels away.
int NeighbourDistance(const ImageDesc* img, const CameraRawParams& p) {
    if (img->nBitCount == 8) return (p.bColor || p.bMosaic) ? 2 : 1;
    return p.bMosaic ? 2 : 1;
}

int EffectiveThreshold(const ImageDesc* img, const CameraRawParams& p) {
    if (img->nBitCount == 8) return p.nDefectThreshold;
    // 16-bit samples scale the threshold: 50 becomes 12800 with bThresholdShift8 set and 800
    // without; the product is formed in 64 bits and clamped into int.
    const int64_t t = static_cast<int64_t>(p.nDefectThreshold) * (p.bThresholdShift8 ? 256 : 16);
    return static_cast<int>(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX));
}

template <typename T>
struct Frame {
    uint8_t* bits;
    intptr_t stride;

    T* Row(int y) const { return reinterpret_cast<T*>(bits + y * stride); }
    // Truncated mean of the four neighbours d rows and d columns away.
    int NeighbourMean(int x, int y, int d) const {
        // Neighbours 10, 20, 30 and 41 give 101 / 4 = 25.
        return (static_cast<int>(Row(y - d)[x]) + Row(y + d)[x] + Row(y)[x - d] + Row(y)[x + d]) / 4;
    }
};

template <typename T>
void ApplyList(const ImageDesc* img, const CameraRawParams& p, int d) {
    const Frame<T> f{img->pBits, img->nStride};
    const RECT& r = img->rcRoi;
    for (const DefectPoint& pt : p.defects) {
        const int x = r.left + pt.x, y = r.top + pt.y;
        // A position learned on another region may leave it; its neighbours must lie inside.
        if (x - d < r.left || x + d >= r.right || y - d < r.top || y + d >= r.bottom) continue;
        f.Row(y)[x] = static_cast<T>(f.NeighbourMean(x, y, d));
    }
}

template <typename T>
void ScanAndCorrect(const ImageDesc* img, CameraRawParams& p, int d, int t, bool learn) {
    const Frame<T> f{img->pBits, img->nStride};
    const RECT& r = img->rcRoi;
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Only pixels at least d from every region edge are scanned, so all four neighbours lie
    // inside. Corrections are written as the scan goes, so a later pixel's mean may use neighbours
    // above and to the left that were already replaced.
    for (int i = d; i < h - d; ++i) {
        T* row = f.Row(r.top + i);
        for (int j = d; j < w - d; ++j) {
            const int x = r.left + j;
            const int m = f.NeighbourMean(x, r.top + i, d);
            // A difference equal to the threshold is corrected; a threshold of 0 or less corrects
            // every scanned pixel.
            if (std::abs(static_cast<int>(row[x]) - m) < t) continue;
            row[x] = static_cast<T>(m);
            ++p.nDefectsFound;
            // The position is stored relative to the region, and ApplyList adds it back to its own
            // region's corner.
            if (learn) p.defects.push_back({j, i});
        }
    }
}

template <typename T>
void Correct(const ImageDesc* img, CameraRawParams& p) {
    const int d = NeighbourDistance(img, p);
    if (p.nDefectMode == DEFECT_MODE_APPLY) return ApplyList<T>(img, p, d);
    const bool learn = p.nDefectMode == DEFECT_MODE_LEARN;
    if (learn) p.defects.clear();
    ScanAndCorrect<T>(img, p, d, EffectiveThreshold(img, p), learn);
}

}  // namespace

int CorrectDefectPixels(const ImageDesc* dst, const ImageDesc* src, void* params, int, int) {
    if (!dst || !params) return IMG_ERR_NULL_ARG;
    // The source's pixels are never used, so a missing source is accepted; a given one is size-checked.
    if (src && src->nSize < static_cast<int32_t>(sizeof(ImageDesc))) return IMG_ERR_TOO_SMALL;
    bool useDefaults = false;
    if (int s = CheckEntry(dst, nullptr, params, PARAM_KIND_CAMERA_RAW, false, &useDefaults)) return s;
    if (dst->nBitCount != 8 && dst->nBitCount != 16) return IMG_ERR_FORMAT;
    CameraRawParams defaults;
    // When the entry check asks for defaults, a local block is used, so the defect count and any
    // learned list are dropped on return.
    CameraRawParams& p = useDefaults ? defaults : *static_cast<CameraRawParams*>(params);
    if (dst->nBitCount == 8)
        Correct<uint8_t>(dst, p);
    else
        Correct<uint16_t>(dst, p);
    return IMG_OK;
}
