/*
 * Checks image descriptors and the arguments every operation receives. CheckEntry tests the
 * pointers and sizes and the block's kind, then runs CheckImageDesc on the destination and, when
 * it is read, the source. Each returns the first failing status.
 */
#include "image/ImageDesc.h"

int CheckImageDesc(const ImageDesc* d) {
    if (d->nWidth == 0) return IMG_ERR_WIDTH;
    if (d->nHeight == 0) return IMG_ERR_HEIGHT;
    if (d->nStride == 0) return IMG_ERR_STRIDE;
    if (d->nBitCount == 0) return IMG_ERR_FORMAT;
    if (!d->pBits) return IMG_ERR_PIXELS;
    const RECT& r = d->rcRoi;
    // The region must lie inside the image and hold at least one column and one row. For width
    // 100, left runs 0..99, right runs 1..100, and left must be below right.
    if (r.left < 0 || r.top < 0 || r.right < 1 || r.bottom < 1 || r.left >= d->nWidth || r.right > d->nWidth ||
        r.top >= d->nHeight || r.bottom > d->nHeight || r.left >= r.right || r.top >= r.bottom)
        return IMG_ERR_ROI;
    return IMG_OK;
}

int CheckEntry(const ImageDesc* dst, const ImageDesc* src, const void* params, int32_t kind, bool readsSource,
               bool* useDefaults) {
    *useDefaults = false;
    if (!dst || !params || (readsSource && !src)) return IMG_ERR_NULL_ARG;
    if (dst->nSize < static_cast<int32_t>(sizeof(ImageDesc))) return IMG_ERR_TOO_SMALL;
    if (readsSource && src->nSize < static_cast<int32_t>(sizeof(ImageDesc))) return IMG_ERR_TOO_SMALL;
    const auto* head = static_cast<const ImgParams*>(params);
    // A kind-1 block is accepted for any operation, and its size is never compared with
    // kParamKindSize.
    if (head->nKind == PARAM_KIND_DEFAULTS) {
        *useDefaults = true;
    } else if (head->nKind != kind) {
        return IMG_ERR_PARAM_KIND;
    } else if (head->nSize < kParamKindSize[kind]) {
        return IMG_ERR_TOO_SMALL;
    }
    // Block faults are reported before any descriptor fault.
    if (int s = CheckImageDesc(dst)) return s;
    if (readsSource) {
        if (int s = CheckImageDesc(src)) return s;
    }
    return IMG_OK;
}
