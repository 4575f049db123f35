// The image-processing library's common ground: the image descriptor, the parameter-block header,
// block kinds, status codes, the descriptor check and the entry steps every operation takes.
// Operations see raw rows only; CDibImage::Process builds the descriptors.
#pragma once
#include <windows.h>
#include <cstdint>

struct ImageDesc {
    int32_t nSize;       // kImageDescSize, never less
    int32_t nWidth;
    int32_t nHeight;
    int32_t nStride;     // bytes from one row to the next
    int32_t nBitCount;   // 8, 16, 24, 32, 48 or 64
    uint8_t* pBits;      // first byte of row 0 (memory order: bottom row of a DIB)
    RECT rcRoi;          // right and bottom exclusive
};
static_assert(sizeof(ImageDesc) == 40 || sizeof(void*) != 4, "ImageDesc is 40 bytes on 32-bit Windows");
// The descriptor size callers put in nSize: 40 in the 32-bit program, 48 in the 64-bit one.
inline constexpr int32_t kImageDescSize = sizeof(ImageDesc);

struct ImgParams {
    int32_t nSize;  // size of the whole block
    int32_t nKind;
    int32_t bFlip;  // vertical-flip flag in the kinds that read one
};
static_assert(sizeof(ImgParams) == 12);

enum ParamKind : int32_t {
    PARAM_KIND_DEFAULTS = 1,
    PARAM_KIND_BAYER = 2,
    PARAM_KIND_RESIZE = 3,
    PARAM_KIND_ADJUST = 4,
    PARAM_KIND_THRESHOLD = 5,
    PARAM_KIND_CAMERA_RAW = 6,
    PARAM_KIND_ANALYSIS = 7,
    PARAM_KIND_FLIP = 8,
    PARAM_KIND_GRADIENT = 9,
    PARAM_KIND_BIT_DEPTH = 10,
};

// Size in bytes of each block kind; index = kind. The Bayer, adjustment and camera-raw blocks hold
// pointers, so they are larger in the 64-bit program; each block's header asserts its entry.
inline constexpr bool kPointers64 = sizeof(void*) == 8;
inline constexpr int32_t kParamKindSize[] = {
    0, 12, kPointers64 ? 72 : 60, 28, kPointers64 ? 96 : 76, 24, kPointers64 ? 80 : 68, 320, 24, 20, 20};

enum ImgStatus : int {
    IMG_OK = 0,
    IMG_ERR_NULL_ARG = 1,
    IMG_ERR_PARAM_KIND = 2,
    IMG_ERR_TOO_SMALL = 3,
    IMG_ERR_WIDTH = 4,
    IMG_ERR_HEIGHT = 5,
    IMG_ERR_STRIDE = 6,
    IMG_ERR_FORMAT = 7,
    IMG_ERR_PIXELS = 8,
    IMG_ERR_ROI = 9,
    IMG_ERR_NOT_SUPPORTED = 11,
    IMG_ERR_MODE = 12,
};

// Every library operation has this shape: destination, optional source, block, two pass-through ints.
using ImageProcFn = int (*)(const ImageDesc* dst, const ImageDesc* src, void* params, int a, int b);

// Per-pixel-block callbacks of CDibImage::ProcessClipped and CDibImage::ProcessResize. The two
// pass-through values are pointer-wide: the marking callbacks receive the address of a pointer to
// their parameter record in `a`, which an int cannot hold in the 64-bit program.
using PixelBlockFn = int (*)(uint8_t* dst, uint8_t* src, const RECT* srcRect, int x, int y, int dstBpp, int srcBpp,
                             int dstStride, int srcStride, intptr_t a, intptr_t b);
using ResizeBlockFn = int (*)(uint8_t* dst, uint8_t* src, const RECT* dstRect, const RECT* srcRect, int dstWidth,
                              int dstHeight, int srcWidth, int srcHeight, int dstBpp, int srcBpp, int dstStride,
                              int srcStride, intptr_t a, intptr_t b);

// Width, height, stride, bit count, pixels, region: the first failing check's status, else IMG_OK.
int CheckImageDesc(const ImageDesc* d);

// Entry steps 1 to 4 shared by the operations. `kind` is the operation's own block kind; on
// return *useDefaults tells whether the caller must substitute its built-in default block
// (kind 1). `readsSource` says whether a source descriptor is required and checked.
int CheckEntry(const ImageDesc* dst, const ImageDesc* src, const void* params, int32_t kind, bool readsSource,
               bool* useDefaults);

// Address of pixel (x, y) in memory-row numbering.
inline uint8_t* PixelAt(const ImageDesc* d, int x, int y) {
    return d->pBits + static_cast<intptr_t>(y) * d->nStride + static_cast<intptr_t>(x) * (d->nBitCount / 8);
}

// Width and height processed when destination and source regions differ: the smaller of each.
inline int RoiWidth(const ImageDesc* d) { return d->rcRoi.right - d->rcRoi.left; }
inline int RoiHeight(const ImageDesc* d) { return d->rcRoi.bottom - d->rcRoi.top; }
