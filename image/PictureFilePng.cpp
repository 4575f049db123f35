// PNG through libpng. Every read and write keeps its own structures and jump buffer in a job
// record on the caller's stack (libpng hands the record back to the error handler), so loads and
// saves on several threads never share state; only the last error message is kept process-wide.
// The error handler jumps back into the coder function, which holds no object with a destructor.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <png.h>

#include "platform/FileData.h"
#include "image/BitDepthConvert.h"
#include "image/DibImage.h"
#include "image/PictureFile.h"
#include "image/PictureFileDetail.h"

namespace {

// "LoadPngFile : メモリ確保に失敗" (memory allocation failed), in code page 932.
const char kLoadNoMemory[] = "LoadPngFile : \x83\x81\x83\x82\x83\x8a\x8a\x6d\x95\xdb\x82\xc9\x8e\xb8\x94\x73";

std::mutex g_lastErrorLock;
std::string g_lastError;

struct PngJob {
    jmp_buf jump;
    FILE* file = nullptr;         // file source or destination
    const BYTE* data = nullptr;   // memory source
    size_t size = 0;
    size_t offset = 0;
};

void PngErrorHandler(png_structp png, png_const_charp message) {
    {
        std::lock_guard<std::mutex> lock(g_lastErrorLock);
        g_lastError = message ? message : "";
    }
    longjmp(static_cast<PngJob*>(png_get_error_ptr(png))->jump, 1);
}

void PngWarningHandler(png_structp, png_const_charp) {}

// The largest chunk libpng may buffer whole. The loader reads only IHDR, PLTE, tRNS and gAMA
// (at most 768 bytes); libpng's own length check merely warns, so a chunk that declares a huge
// length would otherwise be allocated and zero-filled before its data turns out to be missing.
constexpr png_alloc_size_t kPngChunkMax = 64 * 1024;
// Width and height a PNG header may give (the image limits refuse larger pictures later anyway).
constexpr png_uint_32 kPngSideMax = 1000000;
// Ancillary chunks kept in memory at once.
constexpr png_uint_32 kPngChunkCacheMax = 128;

// Limits for one read: every ancillary chunk the loader has no use for (texts, profiles, palettes
// of suggestions, unknown chunks) is skipped as it streams past instead of being buffered, and no
// chunk is buffered above kPngChunkMax.
void LimitPngRead(png_structp png) {
    static const png_byte kUsed[] = {'g', 'A', 'M', 'A', '\0'};
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kUsed, 1);
    png_set_chunk_malloc_max(png, kPngChunkMax);
    png_set_chunk_cache_max(png, kPngChunkCacheMax);
    png_set_user_limits(png, kPngSideMax, kPngSideMax);
}

// Reads from the PNG in memory; a read past its end is an error, never a read past the block.
void PngMemoryRead(png_structp png, png_bytep out, png_size_t length) {
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    if (length > job->size - job->offset) png_error(png, "PNG data ends early");
    std::memcpy(out, job->data + job->offset, length);
    job->offset += length;
}

using picture_detail::ShiftedBits;

// Decodes into `out` (an empty image). Files (`keep16` false) are reduced to 8-bit samples;
// memory keeps 16-bit samples, little-endian as every image of the program holds them. Deep
// samples that are to be shifted down to `bits` are left in R, G, B order: the shift that follows
// also turns them into B, G, R.
int DecodePng(PngJob* job, CDibImage* out, bool keep16, int bits) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job, PngErrorHandler, PngWarningHandler);
    if (!png) return 0;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return 0;
    }
    if (setjmp(job->jump)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return 0;
    }
    if (job->file)
        png_init_io(png, job->file);
    else
        png_set_read_fn(png, job, PngMemoryRead);
    LimitPngRead(png);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, nullptr, nullptr, nullptr);

    if (depth == 16 && !keep16) png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_expand(png);
    if (depth < 8) png_set_expand(png);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (transparency) png_set_expand(png);
    // Grey with alpha has no image format of its own (a 16-bit image holds one sample per
    // pixel): it becomes colour with alpha.
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0 && ((colourType & PNG_COLOR_MASK_ALPHA) || transparency))
        png_set_gray_to_rgb(png);
    const bool deep = depth == 16 && keep16;
    if (!deep || !ShiftedBits(bits)) png_set_bgr(png);
    if (deep) png_set_swap(png);
    double fileGamma = 0;
    if (png_get_gAMA(png, info, &fileGamma)) png_set_gamma(png, 2.2, fileGamma);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const int bpp = png_get_channels(png, info) * png_get_bit_depth(png, info);
    if (!CDibImage::FitsLimits(width, height, bpp) || !out->Create(static_cast<int>(width), static_cast<int>(height), bpp))
        png_error(png, kLoadNoMemory);
    if (png_get_rowbytes(png, info) > static_cast<size_t>(out->m_nStride)) png_error(png, "unexpected row size");
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, out->Row(static_cast<int>(height - 1 - y)), nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return 1;
}

// Deep images of a memory load: samples down to N bits and R, G, B to B, G, R in one pass (the
// conversion that takes every N, 13 included).
void ToSignificantBits(CDibImage& img, int bits) {
    if ((img.m_nBpp != 16 && img.m_nBpp != 48 && img.m_nBpp != 64) || !ShiftedBits(bits)) return;
    BitDepthParams params(bits, 1);
    img.Process(ShiftToSignificantBitsSwapRB, nullptr, &params);
}

struct PngLayout {
    int bpp;
    int colourType;
    int depth;
};
const PngLayout kPngLayouts[] = {
    {8, PNG_COLOR_TYPE_GRAY, 8},       {16, PNG_COLOR_TYPE_GRAY, 16},      {24, PNG_COLOR_TYPE_RGB, 8},
    {48, PNG_COLOR_TYPE_RGB, 16},      {32, PNG_COLOR_TYPE_RGB_ALPHA, 8}, {64, PNG_COLOR_TYPE_RGB_ALPHA, 16},
};

int EncodePng(PngJob* job, const CDibImage* img, const PngLayout* layout) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, job, PngErrorHandler, PngWarningHandler);
    if (!png) return 0;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return 0;
    }
    if (setjmp(job->jump)) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    png_init_io(png, job->file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(img->m_nWidth), static_cast<png_uint_32>(img->m_nHeight),
                 layout->depth, layout->colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    if (layout->depth == 16) png_set_swap(png);  // the file holds the most significant byte first
    for (int y = img->m_nHeight - 1; y >= 0; --y) png_write_row(png, img->Row(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return 1;
}

bool IsPngSignature(const BYTE* bytes) { return png_sig_cmp(bytes, 0, 8) == 0; }

}  // namespace

std::string LastPngError() {
    std::lock_guard<std::mutex> lock(g_lastErrorLock);
    return g_lastError;
}

int LoadPngFile(const wchar_t* path, CDibImage& img, int bits) {
    if (!path) return 0;
    FILE* f = _wfopen(path, L"rb");
    if (!f) return 0;
    BYTE signature[8];
    CDibImage fresh;
    PngJob job;
    job.file = f;
    int ok = std::fread(signature, 1, 8, f) == 8 && IsPngSignature(signature) && DecodePng(&job, &fresh, false, bits);
    std::fclose(f);
    if (!ok) return 0;
    img.Swap(fresh);  // 8-bit samples only: nothing to shift
    return 1;
}

int LoadPngMemory(const void* data, size_t size, CDibImage& img, int bits) {
    if (!data || size < 8 || !IsPngSignature(static_cast<const BYTE*>(data))) return 0;
    CDibImage fresh;
    PngJob job;
    job.data = static_cast<const BYTE*>(data);
    job.size = size;
    job.offset = 8;
    if (!DecodePng(&job, &fresh, true, bits)) return 0;
    ToSignificantBits(fresh, bits);
    img.Swap(fresh);
    return 1;
}

int LoadPngResource(CDibImage& img, HMODULE module, WORD id, const wchar_t* type) {
    CFileData res;
    if (!type || !res.Load(MAKEINTRESOURCEW(id), module, type, 0)) return 0;
    return LoadPngMemory(res.m_pData, res.m_nSize, img, 10);
}

int LoadAppPngResource(CDibImage& img, WORD id, const wchar_t* type) {
    return LoadPngResource(img, GetModuleHandleW(nullptr), id, type);
}

int SavePngFile(const wchar_t* path, const CDibImage& img) {
    if (!path || img.IsEmpty()) return 0;
    const PngLayout* layout = nullptr;
    for (const auto& l : kPngLayouts)
        if (l.bpp == img.m_nBpp) layout = &l;
    if (!layout) return 0;
    FILE* f = _wfopen(path, L"wb");
    if (!f) return 0;
    GdiFlush();
    PngJob job;
    job.file = f;
    bool ok = EncodePng(&job, &img, layout);
    return picture_detail::FinishWrittenFile(f, path, ok);
}
