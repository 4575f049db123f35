// JPEG through the libjpeg API. libjpeg reports errors by calling error_exit, which must not
// return: ours jumps back to the coder function that armed the jump buffer, which cleans up and
// returns 0. The coder functions hold no object with a destructor, so the jump skips nothing;
// the images they fill belong to their callers.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "image/DibImage.h"
#include "image/PictureFile.h"
#include "image/PictureFileDetail.h"

namespace {

struct JpegError {
    jpeg_error_mgr mgr;  // first: libjpeg hands back a pointer to it
    jmp_buf jump;
    bool damaged;        // a warning said data is missing or corrupt
};

void JpegErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }

// libjpeg only warns about a file that ends early or holds corrupt data, and fills in the rest;
// such a picture is refused instead of shown with a grey part.
void JpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;  // trace messages
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    switch (err->mgr.msg_code) {
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_ARITH_BAD_CODE:
        case JWRN_MUST_RESYNC:
        case JWRN_BOGUS_PROGRESSION:
        case JWRN_NOT_SEQUENTIAL:
            err->damaged = true;
            break;
        default:
            break;
    }
    ++err->mgr.num_warnings;
}

void SetUpErrors(JpegError* err) {
    jpeg_std_error(&err->mgr);
    err->mgr.error_exit = JpegErrorExit;
    err->mgr.emit_message = JpegEmitMessage;
    err->damaged = false;
}

// Decodes the JPEG at the stream's position into `out` (an empty image). `colour`: always 24-bit.
// A picture wider than `maxWidth` or higher than `maxHeight` (where above 0) is refused from its
// header, before anything is allocated for it.
int DecodeJpeg(FILE* stream, CDibImage* out, bool colour, int maxWidth = 0, int maxHeight = 0) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    SetUpErrors(&err);
    cinfo.err = &err.mgr;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, stream);
    jpeg_read_header(&cinfo, TRUE);
    int bpp = 24;
    if (cinfo.jpeg_color_space == JCS_GRAYSCALE && !colour) {
        cinfo.out_color_space = JCS_GRAYSCALE;
        bpp = 8;
    } else if (cinfo.jpeg_color_space == JCS_GRAYSCALE || cinfo.jpeg_color_space == JCS_YCbCr ||
               cinfo.jpeg_color_space == JCS_RGB) {
        cinfo.out_color_space = JCS_EXT_BGR;  // decoded straight into the image's B, G, R order
    } else {
        jpeg_destroy_decompress(&cinfo);  // CMYK and other layouts have no image format here
        return 0;
    }
    const bool tooLarge = (maxWidth > 0 && cinfo.image_width > static_cast<JDIMENSION>(maxWidth)) ||
                          (maxHeight > 0 && cinfo.image_height > static_cast<JDIMENSION>(maxHeight));
    if (tooLarge || !CDibImage::FitsLimits(cinfo.image_width, cinfo.image_height, bpp)) {
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    jpeg_start_decompress(&cinfo);
    const int height = static_cast<int>(cinfo.output_height);
    if (!out->Create(static_cast<int>(cinfo.output_width), height, bpp)) {
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out->Row(height - 1 - static_cast<int>(cinfo.output_scanline));  // first row on top
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return err.damaged ? 0 : 1;
}

// Thumbnail-cache destination: a Win32 file handle behind a 4096-byte buffer.
struct JpegHandleDestMgr {
    jpeg_destination_mgr pub;
    HANDLE file;
    JOCTET buffer[4096];
};

void JpegHandleInit(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<JpegHandleDestMgr*>(cinfo->dest);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = sizeof dest->buffer;
}

bool WriteAll(HANDLE file, const void* data, DWORD size) {
    DWORD written = 0;
    return WriteFile(file, data, size, &written, nullptr) && written == size;
}

boolean JpegHandleEmptyBuffer(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<JpegHandleDestMgr*>(cinfo->dest);
    if (!WriteAll(dest->file, dest->buffer, sizeof dest->buffer)) ERREXIT(cinfo, JERR_FILE_WRITE);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = sizeof dest->buffer;
    return TRUE;
}

void JpegHandleTermDest(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<JpegHandleDestMgr*>(cinfo->dest);
    DWORD used = static_cast<DWORD>(sizeof dest->buffer - dest->pub.free_in_buffer);
    if (used > 0 && !WriteAll(dest->file, dest->buffer, used)) ERREXIT(cinfo, JERR_FILE_WRITE);
}

void JpegHandleDest(j_compress_ptr cinfo, HANDLE file) {
    if (!cinfo->dest) {
        cinfo->dest = static_cast<jpeg_destination_mgr*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegHandleDestMgr)));
    }
    auto* dest = reinterpret_cast<JpegHandleDestMgr*>(cinfo->dest);
    dest->pub.init_destination = JpegHandleInit;
    dest->pub.empty_output_buffer = JpegHandleEmptyBuffer;
    dest->pub.term_destination = JpegHandleTermDest;
    dest->file = file;
}

// Encodes an 8- or 24-bit image, rows top-down, to the stdio stream or else the handle.
int EncodeJpeg(const CDibImage* img, FILE* stream, HANDLE handle, int quality, bool progressive) {
    jpeg_compress_struct cinfo;
    JpegError err;
    SetUpErrors(&err);
    cinfo.err = &err.mgr;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return 0;
    }
    jpeg_create_compress(&cinfo);
    if (stream)
        jpeg_stdio_dest(&cinfo, stream);
    else
        JpegHandleDest(&cinfo, handle);
    cinfo.image_width = static_cast<JDIMENSION>(img->m_nWidth);
    cinfo.image_height = static_cast<JDIMENSION>(img->m_nHeight);
    const bool grey = img->m_nBpp == 8;
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = img->Row(img->m_nHeight - 1 - static_cast<int>(cinfo.next_scanline));
        if (jpeg_write_scanlines(&cinfo, &row, 1) != 1) ERREXIT(&cinfo, JERR_CANT_SUSPEND);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return 1;
}

bool Encodable(const CDibImage& img) { return img.m_pBits && (img.m_nBpp == 8 || img.m_nBpp == 24); }

}  // namespace

int LoadJpegFile(const wchar_t* path, CDibImage& img) {
    if (!path) return 0;
    FILE* f = _wfopen(path, L"rb");
    if (!f) return 0;
    unsigned char magic[2] = {0, 0};
    bool isJpeg = std::fread(magic, 1, 2, f) == 2 && magic[0] == 0xFF && magic[1] == 0xD8;
    CDibImage fresh;
    int ok = isJpeg && std::fseek(f, 0, SEEK_SET) == 0 && DecodeJpeg(f, &fresh, false);
    std::fclose(f);
    if (ok) img.Swap(fresh);
    return ok;
}

int LoadJpegStream(FILE* stream, CDibImage& img, int maxWidth, int maxHeight) {
    if (!stream) return 0;
    CDibImage fresh;
    int ok = DecodeJpeg(stream, &fresh, true, maxWidth, maxHeight);
    if (ok) img.Swap(fresh);
    return ok;
}

int SaveJpegFile(const wchar_t* path, const CDibImage& img, int quality, int progressive) {
    if (!path || !Encodable(img)) return 0;
    FILE* f = _wfopen(path, L"wb");
    if (!f) return 0;
    GdiFlush();
    bool ok = EncodeJpeg(&img, f, nullptr, quality, progressive != 0);
    return picture_detail::FinishWrittenFile(f, path, ok);
}

int SaveJpegHandle(HANDLE file, const CDibImage& img, int quality, int progressive) {
    if (!file || file == INVALID_HANDLE_VALUE || !Encodable(img)) return 0;
    GdiFlush();
    return EncodeJpeg(&img, nullptr, file, quality, progressive != 0);
}
