/*
 * Keeps a fixed list of capture formats and translates between its entries and DirectShow media
 * types and stream capabilities. SimFillMediaType builds a VIDEOINFOHEADER from a format, sizing
 * samples with SimFrameBytes. SimFormatFromMediaType goes the other way: it accepts a listed size
 * and subtype, or an uncompressed 24-bit RGB header of any size in range. The copy, clear and free
 * helpers keep format blocks in task memory and balance the counted pUnk reference.
 */
#include "sim/dshow/SimCaptureFormats.h"

#include <uuids.h>

#include <cstring>
#include <iterator>

namespace dv::sim {
namespace {

// One frame in 100 ns units: 333333 is about 30 frames a second. It is also the fallback when a
// media type leaves its frame time unset.
constexpr REFERENCE_TIME k30Fps = 333333;

// Several RGB24 sizes and one other subtype, as a USB video class camera lists them.
const SimVideoFormat kFormats[] = {
    {640, 480, MEDIASUBTYPE_RGB24, k30Fps},
    {320, 240, MEDIASUBTYPE_RGB24, k30Fps},
    {800, 600, MEDIASUBTYPE_RGB24, k30Fps},
    {1280, 720, MEDIASUBTYPE_RGB24, k30Fps},
    {640, 480, MEDIASUBTYPE_YUY2, k30Fps},
};

bool IsRgb24(const GUID& subtype) { return IsEqualGUID(subtype, MEDIASUBTYPE_RGB24) != 0; }

// Every subtype other than RGB24 is treated as YUY2, at 16 bits a pixel.
WORD BitsOf(const GUID& subtype) { return IsRgb24(subtype) ? 24 : 16; }

DWORD CompressionOf(const GUID& subtype) {
    return IsRgb24(subtype) ? BI_RGB : MAKEFOURCC('Y', 'U', 'Y', '2');
}

}  // namespace

int SimFormatCount() { return static_cast<int>(std::size(kFormats)); }

SimVideoFormat SimFormatAt(int index) {
    // An out-of-range index yields a zeroed format (width and height 0, null subtype) rather than
    // failing.
    if (index < 0 || index >= SimFormatCount()) return {};
    return kFormats[index];
}

SimVideoFormat SimDefaultFormat() { return kFormats[0]; }

DWORD SimFrameBytes(const SimVideoFormat& f) {
    // RGB24 rows are rounded up to a multiple of 4 bytes. Width 642 gives 1926 + 3 = 1929, masked
    // to 1928, while width 640 stays 1920. YUY2 rows are width times 2 with no padding.
    const DWORD row = IsRgb24(f.subtype) ? ((static_cast<DWORD>(f.width) * 3 + 3) & ~3u)
                                         : static_cast<DWORD>(f.width) * 2;
    return row * static_cast<DWORD>(f.height);
}

bool SimFillMediaType(const SimVideoFormat& f, AM_MEDIA_TYPE* mt) {
    // Zeroing first leaves pbFormat null, so a failed allocation leaves nothing for the caller to
    // free.
    std::memset(mt, 0, sizeof(*mt));
    auto* vih = static_cast<VIDEOINFOHEADER*>(CoTaskMemAlloc(sizeof(VIDEOINFOHEADER)));
    if (!vih) return false;
    std::memset(vih, 0, sizeof(*vih));
    vih->AvgTimePerFrame = f.frameTime;
    const DWORD bytes = SimFrameBytes(f);
    // Bits per second from bytes per frame and frame time, in 64 bits. 640x480 RGB24 is 921600
    // bytes; times 8 times 10^7, divided by 333333, gives about 221184221.
    vih->dwBitRate = static_cast<DWORD>(bytes * 8ull * 10000000ull / static_cast<unsigned long long>(f.frameTime));
    BITMAPINFOHEADER& bih = vih->bmiHeader;
    bih.biSize = sizeof(BITMAPINFOHEADER);
    bih.biWidth = f.width;
    bih.biHeight = f.height;
    bih.biPlanes = 1;
    bih.biBitCount = BitsOf(f.subtype);
    bih.biCompression = CompressionOf(f.subtype);
    bih.biSizeImage = bytes;
    mt->majortype = MEDIATYPE_Video;
    mt->subtype = f.subtype;
    mt->bFixedSizeSamples = TRUE;
    mt->lSampleSize = bytes;
    mt->formattype = FORMAT_VideoInfo;
    mt->cbFormat = sizeof(VIDEOINFOHEADER);
    mt->pbFormat = reinterpret_cast<BYTE*>(vih);
    return true;
}

AM_MEDIA_TYPE* SimNewMediaType(const SimVideoFormat& f) {
    auto* mt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!mt) return nullptr;
    if (SimFillMediaType(f, mt)) return mt;
    CoTaskMemFree(mt);
    return nullptr;
}

bool SimCopyMediaType(AM_MEDIA_TYPE* to, const AM_MEDIA_TYPE& from) {
    *to = from;
    // The shallow copy shares the source's format pointer. Resetting it before the deep copy means
    // a failure never leaves two types owning one block.
    to->pbFormat = nullptr;
    to->cbFormat = 0;
    if (from.cbFormat && from.pbFormat) {
        to->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(from.cbFormat));
        if (!to->pbFormat) {
            // When the format block cannot be allocated, the copy takes no pUnk reference. The
            // pointer is dropped so a later SimClearMediaType does not release it.
            to->pUnk = nullptr;
            return false;
        }
        std::memcpy(to->pbFormat, from.pbFormat, from.cbFormat);
        to->cbFormat = from.cbFormat;
    }
    if (to->pUnk) to->pUnk->AddRef();
    return true;
}

void SimClearMediaType(AM_MEDIA_TYPE* mt) {
    if (!mt) return;
    CoTaskMemFree(mt->pbFormat);
    mt->pbFormat = nullptr;
    mt->cbFormat = 0;
    if (mt->pUnk) mt->pUnk->Release();
    mt->pUnk = nullptr;
}

void SimFreeMediaType(AM_MEDIA_TYPE* mt) {
    if (!mt) return;
    SimClearMediaType(mt);
    CoTaskMemFree(mt);
}

bool SimFormatFromMediaType(const AM_MEDIA_TYPE& mt, SimVideoFormat* out) {
    if (!IsEqualGUID(mt.majortype, MEDIATYPE_Video) || !IsEqualGUID(mt.formattype, FORMAT_VideoInfo)) return false;
    if (mt.cbFormat < sizeof(VIDEOINFOHEADER) || !mt.pbFormat) return false;
    const auto& vih = *reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
    SimVideoFormat f;
    f.width = vih.bmiHeader.biWidth;
    f.height = vih.bmiHeader.biHeight;
    f.subtype = mt.subtype;
    // A zero or negative frame time falls back to 30 frames a second before the range check.
    f.frameTime = vih.AvgTimePerFrame > 0 ? vih.AvgTimePerFrame : k30Fps;
    if (f.frameTime < kSimMinFrameTime || f.frameTime > kSimMaxFrameTime) return false;
    // A listed entry matches on size and subtype only; the requested frame time is kept, not the
    // listed one.
    for (const SimVideoFormat& listed : kFormats) {
        if (listed.width == f.width && listed.height == f.height && IsEqualGUID(listed.subtype, f.subtype)) {
            *out = f;
            return true;
        }
    }
    // Beyond the list: an uncompressed 24-bit RGB header of a size in range.
    const BITMAPINFOHEADER& bih = vih.bmiHeader;
    if (bih.biBitCount != 24 || bih.biCompression != BI_RGB || bih.biPlanes != 1) return false;
    // A negative (top-down) height falls below kSimMinSide and is refused.
    if (f.width < kSimMinSide || f.width > kSimMaxSide || f.height < kSimMinSide || f.height > kSimMaxSide) return false;
    f.subtype = MEDIASUBTYPE_RGB24;
    *out = f;
    return true;
}

void SimFillCaps(const SimVideoFormat& f, VIDEO_STREAM_CONFIG_CAPS* caps) {
    std::memset(caps, 0, sizeof(*caps));
    caps->guid = FORMAT_VideoInfo;
    caps->VideoStandard = 0;
    caps->InputSize = {f.width, f.height};
    caps->MinCroppingSize = caps->MaxCroppingSize = caps->InputSize;
    caps->CropGranularityX = caps->CropGranularityY = 1;
    caps->CropAlignX = caps->CropAlignY = 1;
    caps->MinOutputSize = caps->MaxOutputSize = caps->InputSize;
    caps->OutputGranularityX = caps->OutputGranularityY = 1;
    caps->MinFrameInterval = kSimMinFrameTime;
    caps->MaxFrameInterval = kSimMaxFrameTime;
    const LONG bits = static_cast<LONG>(SimFrameBytes(f)) * 8;
    // The bit-rate bounds come from the slowest and fastest frame times. 1280x720 RGB24 is
    // 22118400 bits a frame, giving 22118400 at one frame a second and about 1327101345 at 60.
    caps->MinBitsPerSecond = static_cast<LONG>(static_cast<long long>(bits) * 10000000 / kSimMaxFrameTime);
    caps->MaxBitsPerSecond = static_cast<LONG>(static_cast<long long>(bits) * 10000000 / kSimMinFrameTime);
}

}  // namespace dv::sim
