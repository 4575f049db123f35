// TIFF through libtiff. Paths are opened wide (no code-page round trip). libtiff's messages go to
// per-file handlers that only note them, never to message boxes; any error noted while reading
// makes the load fail.
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include <tiffio.h>

#include "image/BitDepthConvert.h"
#include "image/DibImage.h"
#include "image/PictureFile.h"
#include "image/PictureFileDetail.h"

namespace {

struct TiffJob {
    int errors = 0;
};

int NoteError(TIFF*, void* user, const char*, const char*, va_list) {
    if (user) ++static_cast<TiffJob*>(user)->errors;
    return 1;  // handled: libtiff's own handler stays quiet
}

int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The process-wide handlers would show message boxes for messages that reach them.
void SilenceGlobalHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

// Closes the TIFF on every path.
struct TiffHandle {
    TIFF* tif = nullptr;
    ~TiffHandle() {
        if (tif) TIFFClose(tif);
    }
};

bool Open(TiffHandle* h, const wchar_t* path, const char* mode, TiffJob* job) {
    SilenceGlobalHandlers();
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (!opts) return false;
    TIFFOpenOptionsSetErrorHandlerExtR(opts, NoteError, job);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, IgnoreWarning, job);
    h->tif = TIFFOpenWExt(path, mode, opts);
    TIFFOpenOptionsFree(opts);
    return h->tif != nullptr;
}

int SignificantShift(int bits) { return picture_detail::ShiftedBits(bits) ? 16 - bits : 0; }

// Places one file row (R, G, B order, MSB-aligned 16-bit samples) as an image row in place:
// channels 0 and 2 exchanged, 16-bit samples shifted down to N bits.
void ToImageRow(BYTE* row, int width, int samples, int bitsPerSample, int shift) {
    if (bitsPerSample == 8) {
        if (samples < 3) return;
        for (int x = 0; x < width; ++x, row += samples) std::swap(row[0], row[2]);
        return;
    }
    auto* s = reinterpret_cast<uint16_t*>(row);
    for (int x = 0; x < width; ++x, s += samples) {
        if (samples >= 3) std::swap(s[0], s[2]);
        for (int c = 0; c < samples; ++c) s[c] = static_cast<uint16_t>(s[c] >> shift);
    }
}

struct TiffInfo {
    uint32_t width = 0, height = 0;
    uint16_t bitsPerSample = 1, samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT, orientation = ORIENTATION_TOPLEFT, extraCount = 0;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t* extra = nullptr;
    bool tiled = false;
};

void ReadInfo(TIFF* tif, TiffInfo* t) {
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &t->width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &t->height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &t->bitsPerSample);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &t->samples);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &t->photometric)) t->photometric = 0xFFFF;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &t->planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &t->sampleFormat);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &t->orientation);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &t->extraCount, &t->extra);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &t->compression);
    t->tiled = TIFFIsTiled(tif) != 0;
}

// Layouts the scan-line path places exactly: strips of contiguous 8- or 16-bit unsigned grey
// (min-is-black) or RGB(A) samples, top row first, not JPEG-compressed (whose colour handling
// the RGBA reader does).
bool ScanLineLayout(const TiffInfo& t) {
    if (t.tiled || t.sampleFormat != SAMPLEFORMAT_UINT || t.orientation != ORIENTATION_TOPLEFT) return false;
    if (t.compression == COMPRESSION_JPEG || t.compression == COMPRESSION_OJPEG) return false;
    if (t.bitsPerSample != 8 && t.bitsPerSample != 16) return false;
    if (t.samples > 1 && t.planar != PLANARCONFIG_CONTIG) return false;
    if (t.photometric == PHOTOMETRIC_MINISBLACK) return t.samples == 1;
    if (t.photometric == PHOTOMETRIC_RGB) return t.samples == 3 || t.samples == 4;
    return false;
}

int ReadScanLines(TIFF* tif, const TiffInfo& t, int bits, CDibImage* out) {
    const int bpp = t.bitsPerSample * t.samples;
    if (!CDibImage::FitsLimits(t.width, t.height, bpp)) return 0;
    const int width = static_cast<int>(t.width), height = static_cast<int>(t.height);
    if (TIFFScanlineSize64(tif) != static_cast<uint64_t>(width) * (bpp / 8)) return 0;
    if (!out->Create(width, height, bpp)) return 0;
    const int shift = SignificantShift(bits);
    for (int i = 0; i < height; ++i) {
        BYTE* row = out->Row(height - 1 - i);
        if (TIFFReadScanline(tif, row, static_cast<uint32_t>(i), 0) < 0) return 0;
        ToImageRow(row, width, t.samples, t.bitsPerSample, shift);
    }
    return 1;
}

// libtiff's RGBA reader: 8 bits per channel, whatever the file's layout, when libtiff can decode
// it. Grey files become 8-bit grey, files with alpha 32-bit, the rest 24-bit.
int ReadRgba(TIFF* tif, const TiffInfo& t, CDibImage* out) {
    char message[1024];
    if (!TIFFRGBAImageOK(tif, message)) return 0;
    const bool grey = (t.photometric == PHOTOMETRIC_MINISBLACK || t.photometric == PHOTOMETRIC_MINISWHITE) &&
                      t.samples - t.extraCount == 1 && t.extraCount == 0;
    const bool alpha = t.extraCount > 0 && (t.extra[0] == EXTRASAMPLE_ASSOCALPHA || t.extra[0] == EXTRASAMPLE_UNASSALPHA);
    const int bpp = grey ? 8 : alpha ? 32 : 24;
    if (!CDibImage::FitsLimits(t.width, t.height, 32)) return 0;
    const int width = static_cast<int>(t.width), height = static_cast<int>(t.height);
    std::vector<uint32_t> raster;
    try {
        raster.resize(static_cast<size_t>(width) * height);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!TIFFReadRGBAImageOriented(tif, t.width, t.height, raster.data(), ORIENTATION_BOTLEFT, 1)) return 0;
    if (!out->Create(width, height, bpp)) return 0;
    for (int y = 0; y < height; ++y) {
        const uint32_t* src = raster.data() + static_cast<size_t>(y) * width;  // row 0 is the bottom row
        BYTE* dst = out->Row(y);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = src[x];
            if (grey) {
                dst[x] = static_cast<BYTE>(TIFFGetR(p));
                continue;
            }
            BYTE* d = dst + x * (bpp / 8);
            d[0] = static_cast<BYTE>(TIFFGetB(p));
            d[1] = static_cast<BYTE>(TIFFGetG(p));
            d[2] = static_cast<BYTE>(TIFFGetR(p));
            if (alpha) d[3] = static_cast<BYTE>(TIFFGetA(p));
        }
    }
    return 1;
}

struct TiffLayout {
    int bpp;
    uint16_t bitsPerSample, photometric, samples;
};
const TiffLayout kTiffLayouts[] = {
    {8, 8, PHOTOMETRIC_MINISBLACK, 1}, {16, 16, PHOTOMETRIC_MINISBLACK, 1}, {24, 8, PHOTOMETRIC_RGB, 3},
    {32, 8, PHOTOMETRIC_RGB, 4},       {48, 16, PHOTOMETRIC_RGB, 3},        {64, 16, PHOTOMETRIC_RGB, 4},
};

}  // namespace

int LoadTiffFile(const wchar_t* path, CDibImage& img, int bits) {
    if (!path) return 0;
    TiffJob job;
    TiffHandle h;
    if (!Open(&h, path, "r", &job)) return 0;
    TiffInfo t;
    ReadInfo(h.tif, &t);
    if (t.width == 0 || t.height == 0 || job.errors) return 0;
    CDibImage fresh;
    int ok = ScanLineLayout(t) ? ReadScanLines(h.tif, t, bits, &fresh) : ReadRgba(h.tif, t, &fresh);
    if (!ok || job.errors) return 0;
    img.Swap(fresh);
    return 1;
}

int SaveTiffFile(const wchar_t* path, const CDibImage& img, int bits, int lsbAligned) {
    if (!path || img.IsEmpty()) return 0;
    const TiffLayout* layout = nullptr;
    for (const auto& l : kTiffLayouts)
        if (l.bpp == img.m_nBpp) layout = &l;
    if (!layout) return 0;  // a file without these tags could not be read back
    // Rows top-down, R, G, B order, MSB-aligned 16-bit samples, as the file holds them.
    CDibImage fileOrder;
    BitDepthParams params(bits, lsbAligned);
    if (!fileOrder.CreateBuffer(img.m_nWidth, img.m_nHeight, img.m_nBpp)) return 0;
    if (fileOrder.Process(ExpandTo16BitFlipped, &img, &params) != IMG_OK) return 0;

    const size_t rowBytes = static_cast<size_t>(img.m_nWidth) * (img.m_nBpp / 8);
    std::vector<BYTE> packed;
    const BYTE* strip = fileOrder.m_pBits;
    if (rowBytes != static_cast<size_t>(fileOrder.m_nStride)) {
        try {
            packed.resize(rowBytes * img.m_nHeight);
        } catch (const std::bad_alloc&) {
            return 0;
        }
        for (int y = 0; y < img.m_nHeight; ++y) std::memcpy(packed.data() + y * rowBytes, fileOrder.Row(y), rowBytes);
        strip = packed.data();
    }

    TiffJob job;
    bool ok = false;
    {
        TiffHandle h;
        if (!Open(&h, path, "w", &job)) return 0;
        TIFF* tif = h.tif;
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(img.m_nWidth));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(img.m_nHeight));
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, layout->bitsPerSample);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, layout->photometric);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, layout->samples);
        if (layout->samples == 4) {
            uint16_t extra = EXTRASAMPLE_UNSPECIFIED;  // the fourth byte or sample is carried, not alpha
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
        }
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(img.m_nHeight));
        const tmsize_t size = static_cast<tmsize_t>(rowBytes * img.m_nHeight);
        ok = TIFFWriteEncodedStrip(tif, 0, const_cast<BYTE*>(strip), size) == size && TIFFFlush(tif) == 1;
    }
    ok = ok && job.errors == 0;
    if (!ok) DeleteFileW(path);
    return ok ? 1 : 0;
}
