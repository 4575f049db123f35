// The driver procedure of the lossless test compressor (see TestCodec.h).
#include "sim/vfw/TestCodec.h"

#include <mmsystem.h>
#include <vfw.h>

#include <cstring>

namespace {

using dv::sim::kTestCodecHandler;

// DRV_OPEN returns this nonzero value; the driver keeps no per-open state, so every open gets the
// same id.
constexpr DWORD kDriverId = 1;

// Rows of 24-bit pixels are padded to a multiple of four bytes: width 5 gives 15 bytes, rounded up
// to 16.
DWORD RowBytes(const BITMAPINFOHEADER& h) { return ((static_cast<DWORD>(h.biWidth) * 3) + 3) & ~3u; }

DWORD ImageBytes(const BITMAPINFOHEADER& h) {
    // A negative height (top-down image) counts by its magnitude, so 5 by -2 and 5 by 2 are both
    // 32 bytes.
    const LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    return RowBytes(h) * static_cast<DWORD>(height);
}

bool IsRgb24(const BITMAPINFOHEADER* h) {
    // Only uncompressed 24-bit images with positive size of at most 32768 each way pass. At that
    // limit the image is 98,304 × 32,768 = 3,221,225,472 bytes, which still fits the DWORD that
    // ImageBytes returns.
    return h && h->biCompression == BI_RGB && h->biBitCount == 24 && h->biPlanes == 1 && h->biWidth > 0 &&
           h->biHeight > 0 && h->biWidth <= 32768 && h->biHeight <= 32768;
}

bool IsCoded(const BITMAPINFOHEADER* h) {
    // The coded form has the same 24-bit layout under the codec's own compression code; biPlanes
    // is not checked here.
    return h && h->biCompression == kTestCodecHandler && h->biBitCount == 24 && h->biWidth > 0 &&
           h->biHeight > 0 && h->biWidth <= 32768 && h->biHeight <= 32768;
}

bool SameSize(const BITMAPINFOHEADER* a, const BITMAPINFOHEADER* b) {
    return a->biWidth == b->biWidth && a->biHeight == b->biHeight;
}

// The size of `in` as a 24-bit format of the given compression, into `out` (null: its size).
LRESULT GetFormat(const BITMAPINFOHEADER* in, BITMAPINFOHEADER* out, DWORD compression) {
    if (!out) return sizeof(BITMAPINFOHEADER);
    // Only a bare header is written, with no colour table, and its image size is taken from in.
    std::memset(out, 0, sizeof(*out));
    out->biSize = sizeof(BITMAPINFOHEADER);
    out->biWidth = in->biWidth;
    out->biHeight = in->biHeight;
    out->biPlanes = 1;
    out->biBitCount = 24;
    out->biCompression = compression;
    out->biSizeImage = ImageBytes(*in);
    return ICERR_OK;
}

LRESULT GetInfo(ICINFO* info, DWORD size) {
    // A buffer that is too small returns 0; success returns the full structure size.
    if (!info || size < sizeof(ICINFO)) return 0;
    std::memset(info, 0, sizeof(ICINFO));
    info->dwSize = sizeof(ICINFO);
    info->fccType = ICTYPE_VIDEO;
    info->fccHandler = kTestCodecHandler;
    info->dwFlags = 0;
    info->dwVersion = 1;
    info->dwVersionICM = ICVERSION;
    wcscpy(info->szName, dv::sim::kTestCodecName);
    wcscpy(info->szDescription, dv::sim::kTestCodecDescription);
    return sizeof(ICINFO);
}

LRESULT Compress(ICCOMPRESS* c) {
    // Frames that are not plain RGB24, or that lack a buffer or header, are refused before
    // anything is written.
    if (!c || !IsRgb24(c->lpbiInput) || !c->lpbiOutput || !c->lpInput || !c->lpOutput) return ICERR_BADFORMAT;
    const DWORD bytes = ImageBytes(*c->lpbiInput);
    const BYTE* in = static_cast<const BYTE*>(c->lpInput);
    BYTE* out = static_cast<BYTE*>(c->lpOutput);
    BYTE previous = 0;
    // This is delta coding over the whole image, row padding included: each byte minus the one
    // before, modulo 256, starting from 0. Bytes 10, 12, 9 become 10, 2, 253, and the output is
    // exactly as long as the input.
    for (DWORD i = 0; i < bytes; ++i) {
        out[i] = static_cast<BYTE>(in[i] - previous);
        previous = in[i];
    }
    GetFormat(c->lpbiInput, c->lpbiOutput, kTestCodecHandler);
    c->lpbiOutput->biSizeImage = bytes;
    // Every frame is a key frame because previous restarts at 0 on each call, so no frame depends
    // on another.
    if (c->lpdwFlags) *c->lpdwFlags = AVIIF_KEYFRAME;
    if (c->lpckid) *c->lpckid = 0;
    return ICERR_OK;
}

LRESULT Decompress(ICDECOMPRESS* d) {
    if (!d || !IsCoded(d->lpbiInput) || !IsRgb24(d->lpbiOutput) || !SameSize(d->lpbiInput, d->lpbiOutput) ||
        !d->lpInput || !d->lpOutput)
        return ICERR_BADFORMAT;
    const DWORD bytes = ImageBytes(*d->lpbiOutput);
    // A biSizeImage of 0 is accepted as unknown; a stated size smaller than the image is refused,
    // so the loop does not go beyond the stated input size.
    if (d->lpbiInput->biSizeImage && d->lpbiInput->biSizeImage < bytes) return ICERR_BADFORMAT;
    const BYTE* in = static_cast<const BYTE*>(d->lpInput);
    BYTE* out = static_cast<BYTE*>(d->lpOutput);
    BYTE previous = 0;
    // The running sum undoes Compress: 10, 2, 253 give 10, 12, and 265 mod 256 = 9.
    for (DWORD i = 0; i < bytes; ++i) {
        previous = static_cast<BYTE>(previous + in[i]);
        out[i] = previous;
    }
    return ICERR_OK;
}

LRESULT CompressQuery(const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out) {
    if (!IsRgb24(in)) return ICERR_BADFORMAT;
    // A null out asks only whether the input can be compressed; a given out must be the coded form
    // at the same size.
    if (out && (!IsCoded(out) || !SameSize(in, out))) return ICERR_BADFORMAT;
    return ICERR_OK;
}

LRESULT DecompressQuery(const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out) {
    if (!IsCoded(in)) return ICERR_BADFORMAT;
    // The mirror rule holds for decompressing: coded in, and if given, RGB24 out at the same size.
    if (out && (!IsRgb24(out) || !SameSize(in, out))) return ICERR_BADFORMAT;
    return ICERR_OK;
}

const BITMAPINFOHEADER* Header(LPARAM p) { return reinterpret_cast<const BITMAPINFOHEADER*>(p); }
BITMAPINFOHEADER* OutHeader(LPARAM p) { return reinterpret_cast<BITMAPINFOHEADER*>(p); }

}  // namespace

extern "C" __declspec(dllexport) LRESULT WINAPI DriverProc(DWORD_PTR id, HDRVR driver, UINT message, LPARAM p1,
                                                          LPARAM p2) {
    switch (message) {
    case DRV_LOAD:
    case DRV_FREE:
    case DRV_ENABLE:
    case DRV_DISABLE:
    case DRV_INSTALL:
    case DRV_REMOVE:
        // Driver lifetime messages need no work, and 1 reports success.
        return 1;
    case DRV_OPEN: {
        const ICOPEN* open = reinterpret_cast<const ICOPEN*>(p2);
        // A null ICOPEN is accepted; one for a type other than video is refused with 0.
        if (open && open->fccType != ICTYPE_VIDEO) return 0;
        return kDriverId;
    }
    case DRV_CLOSE:
        return 1;
    case DRV_QUERYCONFIGURE:
        return 0;
    case ICM_GETINFO:
        return GetInfo(reinterpret_cast<ICINFO*>(p1), static_cast<DWORD>(p2));
    case ICM_GETSTATE:
    case ICM_SETSTATE:
        // The codec has no settings, so there is no state to save or load.
        return 0;
    case ICM_COMPRESS_QUERY:
        return CompressQuery(Header(p1), Header(p2));
    case ICM_COMPRESS_GET_FORMAT:
        if (!IsRgb24(Header(p1))) return ICERR_BADFORMAT;
        return GetFormat(Header(p1), OutHeader(p2), kTestCodecHandler);
    case ICM_COMPRESS_GET_SIZE:
        // Coding keeps the length, so the largest output equals the image size; input the codec
        // does not take gives 0.
        return IsRgb24(Header(p1)) ? ImageBytes(*Header(p1)) : 0;
    case ICM_COMPRESS_BEGIN:
        // BEGIN runs the same checks as QUERY, since nothing is prepared between frames.
        return CompressQuery(Header(p1), Header(p2));
    case ICM_COMPRESS:
        return Compress(reinterpret_cast<ICCOMPRESS*>(p1));
    case ICM_COMPRESS_END:
    case ICM_COMPRESS_FRAMES_INFO:
    case ICM_DECOMPRESS_END:
        return ICERR_OK;
    case ICM_DECOMPRESS_QUERY:
        return DecompressQuery(Header(p1), Header(p2));
    case ICM_DECOMPRESS_GET_FORMAT:
        if (!IsCoded(Header(p1))) return ICERR_BADFORMAT;
        return GetFormat(Header(p1), OutHeader(p2), BI_RGB);
    case ICM_DECOMPRESS_BEGIN:
        return DecompressQuery(Header(p1), Header(p2));
    case ICM_DECOMPRESS:
        return Decompress(reinterpret_cast<ICDECOMPRESS*>(p1));
    default:
        // Private messages from ICM_USER up are refused outright; other system messages go to the
        // default driver handling.
        if (message >= ICM_USER) return ICERR_UNSUPPORTED;
        return DefDriverProc(id, driver, message, p1, p2);
    }
}
