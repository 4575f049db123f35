/*
 * CDibImage holds one picture, either as a GDI DIB section with its own memory DC (8, 16, 24 and
 * 32 bits) or as a zero-filled heap buffer (other counts such as 48 and 64, and the fallback when
 * GDI refuses). Create, CreateFromInfo and CreateLike set the geometry and call CreatePixels,
 * while CreateBuffer and KeepBuffer use the heap. Destroy restores objects selected into the DC
 * before deleting them, and copy and move go through Copy and Swap. BMP files are parsed and
 * checked here, and other pictures go through the OLE loader. Process, ProcessClipped and
 * ProcessResize hand the rows to processing functions after GdiFlush.
 */
#include "image/DibImage.h"

#include <ole2.h>
#include <olectl.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {

// A BITMAPINFO with room for a full 8-bit colour table.
struct DibInfo256 {
    BITMAPINFOHEADER h;
    RGBQUAD table[256];
};

void FillGreyTable(RGBQUAD* table) {
    for (int i = 0; i < 256; ++i) table[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
}

// Width, height and bit count a create accepts: positive sizes, whole bytes per pixel, a buffer
// whose size neither overflows nor leaves the limit.
bool ValidGeometry(int64_t width, int64_t height, int bpp) {
    // Only whole bytes per pixel, up to 64 bits, are accepted, and sizes are checked in 64 bits
    // before any is narrowed to int.
    if (width <= 0 || height <= 0 || bpp <= 0 || bpp % 8 != 0 || bpp > 64) return false;
    if (width > INT_MAX || height > INT_MAX) return false;
    // Rows are padded to 4 bytes: 3 pixels of 24 bits take 9 bytes, rounded up to a 12-byte
    // stride.
    const int64_t stride = (width * (bpp / 8) + 3) & ~int64_t{3};
    return stride <= INT_MAX && stride * height <= kDibMaxBytes;
}

bool IsGdiFormat(int bpp) { return bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32; }

uint32_t ReadU32(const BYTE* p) { uint32_t v; std::memcpy(&v, p, 4); return v; }

// Reads a whole file into `out`, refusing files larger than `maxBytes` before allocating.
bool ReadWholeFile(const wchar_t* path, std::vector<BYTE>* out, uint64_t maxBytes) {
    if (!path) return false;
    HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(h, &size) && size.QuadPart >= 0 && static_cast<uint64_t>(size.QuadPart) <= maxBytes;
    if (ok) {
        // A failed allocation is caught and turned into false instead of leaving the function.
        try {
            out->resize(static_cast<size_t>(size.QuadPart));
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    size_t done = 0;
    while (ok && done < out->size()) {
        DWORD got = 0;
        // Reads in pieces of at most 16 MiB because ReadFile takes a DWORD count; a read that
        // returns no bytes before the end fails the whole read.
        DWORD want = static_cast<DWORD>(std::min<size_t>(out->size() - done, 1u << 24));
        if (!ReadFile(h, out->data() + done, want, &got, nullptr) || got == 0) ok = false;
        done += got;
    }
    CloseHandle(h);
    return ok;
}

// What a BMP's info header, colour table and bits say, checked against the bytes that hold them.
struct DibLayout {
    BITMAPINFOHEADER header;  // as the file gives it, biSize 40, compression BI_RGB
    int width = 0;
    int height = 0;           // rows, positive
    bool topDown = false;
    int bpp = 0;              // bits per pixel in the file
    RGBQUAD table[256]{};
    int tableCount = 0;
    size_t tableEnd = 0;      // offset behind the table, from the info header's start
    int64_t rowBytes = 0;     // bytes per file row
};

// Parses the info header and colour table at `info` (`avail` bytes). Only layouts whose bits this
// code can place exactly are accepted: uncompressed 1, 4, 8, 16, 24, 32, 48 and 64 bits, and
// 32 bits with the plain B, G, R masks.
bool ParseDibInfo(const BYTE* info, size_t avail, DibLayout* out) {
    if (avail < sizeof(BITMAPINFOHEADER)) return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, info, sizeof h);
    // biSize may exceed the 40-byte header, but it must still fit in the bytes given, because the
    // masks or table are found behind it.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > avail) return false;
    if (h.biPlanes != 1 || h.biWidth < 1 || h.biHeight == 0 || h.biHeight == INT_MIN) return false;
    static const int kBitCounts[] = {1, 4, 8, 16, 24, 32, 48, 64};
    if (std::find(std::begin(kBitCounts), std::end(kBitCounts), h.biBitCount) == std::end(kBitCounts)) return false;
    size_t tableAt = h.biSize;
    if (h.biCompression == BI_BITFIELDS) {
        if (h.biBitCount != 32) return false;
        size_t masksAt = sizeof(BITMAPINFOHEADER);
        if (h.biSize == sizeof(BITMAPINFOHEADER)) tableAt += 12;  // masks follow a plain header
        if (masksAt + 12 > avail) return false;
        // With these masks the pixels are laid out like 32-bit BI_RGB ones, which is why the
        // header is rewritten as BI_RGB below.
        if (ReadU32(info + masksAt) != 0xFF0000 || ReadU32(info + masksAt + 4) != 0xFF00 ||
            ReadU32(info + masksAt + 8) != 0xFF)
            return false;
    } else if (h.biCompression != BI_RGB) {
        return false;
    }
    // Without biClrUsed, palette formats take the full 1 << bpp entries (2, 16 or 256) and the
    // others none; more than 256 is refused, which also bounds the copy into table.
    int64_t count = h.biClrUsed != 0 ? int64_t{h.biClrUsed} : (h.biBitCount <= 8 ? int64_t{1} << h.biBitCount : 0);
    if (count > 256) return false;
    if (tableAt + count * 4 > avail) return false;
    out->tableCount = static_cast<int>(count);
    std::memcpy(out->table, info + tableAt, static_cast<size_t>(count) * 4);
    out->tableEnd = tableAt + static_cast<size_t>(count) * 4;

    out->width = h.biWidth;
    out->height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    out->topDown = h.biHeight < 0;
    out->bpp = h.biBitCount;
    // File rows are padded to 4 bytes: 10 pixels of 1 bit take (10 + 31) / 32 * 4 = 4 bytes.
    out->rowBytes = (int64_t{h.biBitCount} * h.biWidth + 31) / 32 * 4;
    // Checked as at least 8 bits because 1- and 4-bit files become 8-bit images.
    if (!ValidGeometry(out->width, out->height, std::max(8, out->bpp))) return false;

    // The stored header is a plain BI_RGB one with a positive height; the direction is kept in
    // topDown.
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biCompression = BI_RGB;
    h.biHeight = out->height;
    out->header = h;
    return true;
}

// Copies (or, for 1 and 4 bits, expands to one byte per pixel) the file rows into a new image.
void PlaceRows(const DibLayout& d, const BYTE* bits, CDibImage* img) {
    const int ppb = d.bpp < 8 ? 8 / d.bpp : 0;  // pixels per byte of packed rows
    for (int r = 0; r < d.height; ++r) {
        const BYTE* src = bits + r * d.rowBytes;
        // A top-down file's rows are placed in reverse, so Row(0) receives the picture's bottom
        // row for both file directions.
        BYTE* dst = img->Row(d.topDown ? d.height - 1 - r : r);
        if (ppb == 0) {
            std::memcpy(dst, src, static_cast<size_t>(d.width) * (d.bpp / 8));
            continue;
        }
        const int mask = (1 << d.bpp) - 1;
        for (int x = 0; x < d.width; ++x) {
            // Packed pixels start in the high bits: with 4 bits, x = 0 uses shift 4 and x = 1 uses
            // shift 0; with 1 bit, x = 0 uses shift 7.
            int shift = 8 - d.bpp * (x % ppb + 1);
            dst[x] = static_cast<BYTE>((src[x / ppb] >> shift) & mask);
        }
    }
}

}  // namespace

CDibImage::CDibImage()
    : m_bmih{},
      m_hDC(nullptr),
      m_hBitmap(nullptr),
      m_hBrush(nullptr),
      m_hFont(nullptr),
      m_hPen(nullptr),
      m_pBits(nullptr),
      m_hDrawDib(nullptr),
      m_nWidth(0),
      m_nHeight(0),
      m_nStride(0),
      m_nBpp(0),
      m_hOldBitmap(nullptr),
      m_hOldBrush(nullptr),
      m_hOldFont(nullptr),
      m_hOldPen(nullptr) {
    m_bmih.biSize = sizeof(BITMAPINFOHEADER);
}

// Default construction comes first, so Copy starts from an empty, consistent object, and a failed
// Copy leaves it empty.
CDibImage::CDibImage(const CDibImage& src) : CDibImage() { Copy(&src); }

CDibImage& CDibImage::operator=(const CDibImage& src) {
    if (this != &src) {
        Destroy();
        Copy(&src);
    }
    return *this;
}

// The moved-from object receives the new object's empty state through Swap.
CDibImage::CDibImage(CDibImage&& src) noexcept : CDibImage() { Swap(src); }

CDibImage& CDibImage::operator=(CDibImage&& src) noexcept {
    if (this != &src) {
        Destroy();
        Swap(src);
    }
    return *this;
}

CDibImage::~CDibImage() { Destroy(); }

void CDibImage::Swap(CDibImage& o) noexcept {
    std::swap(m_bmih, o.m_bmih);
    std::swap(m_hDC, o.m_hDC);
    std::swap(m_hBitmap, o.m_hBitmap);
    std::swap(m_hBrush, o.m_hBrush);
    std::swap(m_hFont, o.m_hFont);
    std::swap(m_hPen, o.m_hPen);
    std::swap(m_pBits, o.m_pBits);
    std::swap(m_hDrawDib, o.m_hDrawDib);
    std::swap(m_nWidth, o.m_nWidth);
    std::swap(m_nHeight, o.m_nHeight);
    std::swap(m_nStride, o.m_nStride);
    std::swap(m_nBpp, o.m_nBpp);
    std::swap(m_hOldBitmap, o.m_hOldBitmap);
    std::swap(m_hOldBrush, o.m_hOldBrush);
    std::swap(m_hOldFont, o.m_hOldFont);
    std::swap(m_hOldPen, o.m_hOldPen);
}

// The DC's previous object is put back before deleting, because GDI does not delete an object
// still selected into a DC.
void CDibImage::ReleaseObject(HGDIOBJ* held, HGDIOBJ* old) {
    if (!*held) return;
    if (*old && m_hDC) SelectObject(m_hDC, *old);
    *old = nullptr;
    DeleteObject(*held);
    *held = nullptr;
}

int CDibImage::Destroy() {
    ReleaseObject(&m_hBrush, &m_hOldBrush);
    ReleaseObject(reinterpret_cast<HGDIOBJ*>(&m_hFont), &m_hOldFont);
    ReleaseObject(reinterpret_cast<HGDIOBJ*>(&m_hPen), &m_hOldPen);
    // The DIB section owns its pixel memory, so m_pBits is cleared here; the delete[] below then
    // frees only heap buffers.
    if (m_hBitmap) {
        if (m_hOldBitmap && m_hDC) SelectObject(m_hDC, m_hOldBitmap);
        DeleteObject(m_hBitmap);
        m_hBitmap = nullptr;
        m_hOldBitmap = nullptr;
        m_pBits = nullptr;
    }
    if (m_hDC) {
        DeleteDC(m_hDC);
        m_hDC = nullptr;
    }
    if (m_hDrawDib) {
        DrawDibClose(m_hDrawDib);
        m_hDrawDib = nullptr;
    }
    delete[] m_pBits;
    m_pBits = nullptr;
    m_nWidth = m_nHeight = m_nStride = 0;
    m_nBpp = 0;
    // The header is reset to an empty one whose biSize is still set, as in the constructor.
    m_bmih = BITMAPINFOHEADER{};
    m_bmih.biSize = sizeof(BITMAPINFOHEADER);
    return 0;
}

int CDibImage::CreatePixels(HDC tableSource) {
    // Non-GDI bit counts, and any DIB section GDI refuses, fall through to a heap buffer.
    if (IsGdiFormat(m_nBpp)) {
        DibInfo256 bi{};
        bi.h = m_bmih;
        FillGreyTable(bi.table);
        void* bits = nullptr;
        m_hBitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &bits, nullptr, 0);
        if (m_hBitmap && !bits) {
            DeleteObject(m_hBitmap);
            m_hBitmap = nullptr;
        }
        if (m_hBitmap) {
            m_pBits = static_cast<BYTE*>(bits);
            m_hDC = CreateCompatibleDC(nullptr);
            if (m_hDC) m_hOldBitmap = SelectObject(m_hDC, m_hBitmap);
            // Without a DC holding the bitmap the image cannot be drawn on, so the whole creation
            // is undone and reported as a failure.
            if (!m_hDC || !m_hOldBitmap) {
                Destroy();
                return 0;
            }
            if (m_nBpp == 8) {
                RGBQUAD table[256];
                // The table is taken from tableSource only when all 256 entries can be read;
                // otherwise it is grey.
                if (tableSource && GetDIBColorTable(tableSource, 0, 256, table) == 256)
                    SetColorTable(2, table, 0, 256);
                else
                    SetColorTable(0, nullptr, 0, 0);
            }
            return 1;
        }
    }
    return AllocateHeapPixels();
}

int CDibImage::AllocateHeapPixels() {
    // The () zero-fills the buffer, and nothrow turns an allocation failure into a null pointer
    // and then into 0, with the image left empty.
    m_pBits = new (std::nothrow) BYTE[BufferSize()]();
    if (!m_pBits) {
        Destroy();
        return 0;
    }
    return 1;
}

void CDibImage::SetGeometry(int width, int height, int bpp) {
    m_bmih.biWidth = width;
    m_bmih.biHeight = height;
    m_bmih.biPlanes = 1;
    m_bmih.biBitCount = static_cast<WORD>(bpp);
    m_bmih.biCompression = BI_RGB;
    m_nWidth = width;
    m_nHeight = height;
    m_nBpp = static_cast<WORD>(bpp);
    m_nStride = DibStride(width, bpp);
}

int CDibImage::Create(int width, int height, int bpp) {
    if (!ValidGeometry(width, height, bpp)) return 0;
    Destroy();
    SetGeometry(width, height, bpp);
    return CreatePixels(nullptr);
}

int CDibImage::CreateBuffer(int width, int height, int bpp) {
    if (!ValidGeometry(width, height, bpp)) return 0;
    Destroy();
    SetGeometry(width, height, bpp);
    return AllocateHeapPixels();
}

int CDibImage::KeepBuffer(int width, int height, int bpp) {
    // The same size and bit count keep the existing pixels and storage, DIB section or heap;
    // anything else makes a new zero-filled heap buffer.
    if (!IsEmpty() && m_nWidth == width && m_nHeight == height && m_nBpp == bpp) return 1;
    return CreateBuffer(width, height, bpp);
}

int CDibImage::CreateFromInfo(const BITMAPINFOHEADER* header) {
    if (!header || header->biWidth < 1 || header->biHeight < 1) return 0;
    if (!ValidGeometry(header->biWidth, header->biHeight, header->biBitCount)) return 0;
    BITMAPINFOHEADER h = *header;
    Destroy();
    m_bmih = h;
    m_bmih.biSize = sizeof(BITMAPINFOHEADER);  // a larger header's tail is not held
    m_nWidth = h.biWidth;
    m_nHeight = h.biHeight;
    m_nBpp = h.biBitCount;
    m_nStride = DibStride(m_nWidth, m_nBpp);
    return CreatePixels(nullptr);
}

int CDibImage::CreateLike(const CDibImage& src) {
    if (src.m_nWidth < 1 || src.m_nHeight < 1 || src.m_nBpp == 0) return 0;
    // Destroy would erase the very geometry being copied, so the result is built in a temporary
    // and swapped in; the old pixels are freed with the temporary.
    if (&src == this) {
        CDibImage fresh;
        if (!fresh.CreateLike(src)) return 0;
        Swap(fresh);
        return 1;
    }
    if (!ValidGeometry(src.m_nWidth, src.m_nHeight, src.m_nBpp)) return 0;
    Destroy();
    m_bmih = src.m_bmih;
    m_nWidth = src.m_nWidth;
    m_nHeight = src.m_nHeight;
    m_nStride = src.m_nStride;
    m_nBpp = src.m_nBpp;
    // The source's DC, if it has one, provides the 8-bit colour table.
    return CreatePixels(src.m_hDC);
}

int CDibImage::Copy(const CDibImage* src) {
    if (!src || src->m_nWidth <= 0 || src->m_nHeight <= 0 || src->m_nBpp == 0 || !src->m_pBits) return 0;
    if (src == this) return 1;
    // Pixels are copied as bytes, never through GDI: a blit would read 16-bit samples as RGB 5-5-5
    // and lose their top bit.
    int ok = src->m_hDC ? CreateLike(*src) : CreateBuffer(src->m_nWidth, src->m_nHeight, src->m_nBpp);
    if (!ok) return 0;
    // Header fields that creation does not set, such as biSizeImage and resolution, are taken from
    // the source so that both headers match.
    m_bmih = src->m_bmih;
    // GdiFlush lets pending GDI drawing reach both buffers before they are copied byte for byte.
    GdiFlush();
    std::memcpy(m_pBits, src->m_pBits, BufferSize());
    return 1;
}

bool CDibImage::FitsLimits(int64_t width, int64_t height, int bpp) { return ValidGeometry(width, height, bpp); }

BITMAPINFOHEADER* CDibImage::GetHeader(BITMAPINFOHEADER* out) const {
    if (out) *out = m_bmih;
    return out;
}

void CDibImage::RectOrFull(const CDibImage& img, const RECT* rect, RECT* out) {
    *out = rect ? *rect : RECT{0, 0, img.m_nWidth, img.m_nHeight};
}

void CDibImage::RectToExtent(const CDibImage& img, const RECT* rect, int* left, int* top, int* width, int* height) {
    RECT r;
    RectOrFull(img, rect, &r);
    *left = r.left;
    *top = r.top;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
}

BOOL CDibImage::Blt(const CDibImage& src, const RECT* srcRect, int x, int y) {
    int l, t, w, h;
    RectToExtent(src, srcRect, &l, &t, &w, &h);
    // Both images need a DC, so heap images cannot take part in a blit.
    if (!m_hDC || !src.m_hDC) return FALSE;
    return BitBlt(m_hDC, x, y, w, h, src.m_hDC, l, t, SRCCOPY);
}

BOOL CDibImage::StretchFrom(const CDibImage& src, const RECT* dstRect, const RECT* srcRect) {
    int dl, dt, dw, dh, sl, st, sw, sh;
    RectToExtent(*this, dstRect, &dl, &dt, &dw, &dh);
    RectToExtent(src, srcRect, &sl, &st, &sw, &sh);
    if (!m_hDC || !src.m_hDC) return FALSE;
    return StretchBlt(m_hDC, dl, dt, dw, dh, src.m_hDC, sl, st, sw, sh, SRCCOPY);
}

void CDibImage::SetBitsFrom(const CDibImage& src, const RECT* srcRect, int x, int y) {
    if (!src.m_pBits) return;
    int l, t, w, h;
    RectToExtent(src, srcRect, &l, &t, &w, &h);
    DibInfo256 bi{};
    bi.h = src.m_bmih;
    // An 8-bit source is drawn with its own colours.
    if (src.m_nBpp == 8 && !(src.m_hDC && GetDIBColorTable(src.m_hDC, 0, 256, bi.table) == 256))
        FillGreyTable(bi.table);
    GdiFlush();
    SetDIBitsToDevice(m_hDC, x, y, w, h, l, t, 0, src.m_nHeight, src.m_pBits, reinterpret_cast<BITMAPINFO*>(&bi),
                      DIB_RGB_COLORS);
}

int CDibImage::FillColor(const RECT* rect, COLORREF color) {
    if (!m_hDC) return 0;  // a heap image cannot be drawn on (not every GDI reports that itself)
    HBRUSH brush = CreateSolidBrush(color);
    if (!brush) return 0;
    RECT r;
    RectOrFull(*this, rect, &r);
    int result = FillRect(m_hDC, &r, brush);
    DeleteObject(brush);
    return result;
}

int CDibImage::SetColorTable(int mode, const RGBQUAD* table, UINT first, UINT count) {
    // Mode 0 restores grey on a DIB section and does nothing on a heap image; mode 2 needs a DC
    // and a table; other modes do nothing. The result is 1 in every case.
    if (mode == 0) {
        RGBQUAD grey[256];
        FillGreyTable(grey);
        if (m_hDC) SetDIBColorTable(m_hDC, 0, 256, grey);
    } else if (mode == 2 && m_hDC && table) {
        SetDIBColorTable(m_hDC, first, count, table);
    }
    return 1;
}

// The object is recorded as held before it is selected, so a later ReleaseObject deletes it even
// when SelectObject failed; the result is 1 only when a previous object came back.
int CDibImage::HoldObject(HGDIOBJ obj, HGDIOBJ* held, HGDIOBJ* old) {
    *held = obj;
    *old = SelectObject(m_hDC, obj);
    return *old != nullptr && *old != HGDI_ERROR ? 1 : 0;
}

int CDibImage::SelectPen(int style, int width, COLORREF color) {
    // Any pen held before is released first, even when the new one cannot be made.
    ReleaseObject(reinterpret_cast<HGDIOBJ*>(&m_hPen), &m_hOldPen);
    if (!m_hDC) return 0;
    LOGPEN lp{static_cast<UINT>(style), POINT{width, 0}, color};
    HPEN pen = CreatePenIndirect(&lp);
    if (!pen) return 0;
    return HoldObject(pen, reinterpret_cast<HGDIOBJ*>(&m_hPen), &m_hOldPen);
}

int CDibImage::SelectSolidPen(int width, COLORREF color) { return SelectPen(PS_SOLID, width, color); }

int CDibImage::SelectFont(const LOGFONTW* font) {
    ReleaseObject(reinterpret_cast<HGDIOBJ*>(&m_hFont), &m_hOldFont);
    if (!m_hDC || !font) return 0;
    HFONT f = CreateFontIndirectW(font);
    if (!f) return 0;
    return HoldObject(f, reinterpret_cast<HGDIOBJ*>(&m_hFont), &m_hOldFont);
}

int CDibImage::SelectSolidBrush(UINT style, COLORREF color, ULONG_PTR hatch) {
    ReleaseObject(&m_hBrush, &m_hOldBrush);
    if (!m_hDC) return 0;
    LOGBRUSH lb{style, color, hatch};
    HBRUSH brush = CreateBrushIndirect(&lb);
    if (!brush) return 0;
    return HoldObject(brush, &m_hBrush, &m_hOldBrush);
}

// A stock object takes the brush slot and replaces any brush held there.
int CDibImage::SelectStockObject(int index) {
    ReleaseObject(&m_hBrush, &m_hOldBrush);
    if (!m_hDC) return 0;
    HGDIOBJ obj = GetStockObject(index);
    if (!obj) return 0;
    return HoldObject(obj, &m_hBrush, &m_hOldBrush);
}

// --- BMP ---

namespace {

// Places a checked layout into `img`. An image without a DC is replaced by a new one of the
// file's format (1- and 4-bit files become 8-bit with their table); an image with a DC keeps its
// size and format and receives the picture through GDI.
int LoadDib(CDibImage* img, const DibLayout& d, const BYTE* bits, size_t bitsAvail) {
    // Every row the layout describes must lie in the bytes that follow: 100 rows of 4 bytes need
    // 400.
    if (static_cast<uint64_t>(d.rowBytes) * static_cast<uint64_t>(d.height) > bitsAvail) return 0;
    // On the DC route, GDI receives the file's own bit count, direction and table and converts the
    // picture into the image's existing size and format.
    if (img->m_hDC) {
        DibInfo256 bi{};
        bi.h = d.header;
        bi.h.biBitCount = static_cast<WORD>(d.bpp);
        bi.h.biHeight = d.topDown ? -d.height : d.height;
        bi.h.biClrUsed = static_cast<DWORD>(d.tableCount);
        std::memcpy(bi.table, d.table, sizeof(RGBQUAD) * d.tableCount);
        int lines = SetDIBitsToDevice(img->m_hDC, 0, 0, d.width, d.height, 0, 0, 0, d.height, bits,
                                      reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS);
        return lines > 0 ? 1 : 0;
    }
    // The new image's header has at least 8 bits, no table count, and a biSizeImage covering the
    // padded rows.
    BITMAPINFOHEADER h = d.header;
    h.biBitCount = static_cast<WORD>(std::max(8, d.bpp));
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    h.biSizeImage = static_cast<DWORD>(DibStride(d.width, h.biBitCount)) * static_cast<DWORD>(d.height);
    CDibImage fresh;
    if (!fresh.CreateFromInfo(&h)) return 0;
    // The file's table, zero-padded to 256 entries, colours 8-bit results, including 1- and 4-bit
    // files whose indices were widened.
    if (d.tableCount > 0 && fresh.m_nBpp == 8) {
        RGBQUAD table[256]{};
        std::memcpy(table, d.table, sizeof(RGBQUAD) * d.tableCount);
        fresh.SetColorTable(2, table, 0, 256);
    }
    PlaceRows(d, bits, &fresh);
    // The old picture is replaced only after the new one is complete, and it is freed with the
    // temporary.
    img->Swap(fresh);
    return 1;
}

}  // namespace

int CDibImage::LoadBmpMemory(const void* packedDib, size_t size) {
    if (!packedDib) return 0;
    DibLayout d;
    const BYTE* p = static_cast<const BYTE*>(packedDib);
    if (!ParseDibInfo(p, size, &d)) return 0;
    // In a packed DIB the bits follow the info header and table directly.
    return LoadDib(this, d, p + d.tableEnd, size - d.tableEnd);
}

int CDibImage::LoadBmpData(const void* file, size_t size) {
    const size_t fileHeader = sizeof(BITMAPFILEHEADER);
    if (!file || size < fileHeader) return 0;
    const BYTE* p = static_cast<const BYTE*>(file);
    BITMAPFILEHEADER fh;
    std::memcpy(&fh, p, fileHeader);
    if (fh.bfType != 0x4D42) return 0;
    DibLayout d;
    if (!ParseDibInfo(p + fileHeader, size - fileHeader, &d)) return 0;
    // The bits start at bfOffBits; it may not point into the headers or past the file. Writers
    // that leave it 0 put the bits directly behind the table.
    size_t bitsAt = fh.bfOffBits != 0 ? fh.bfOffBits : fileHeader + d.tableEnd;
    // A bfOffBits inside the headers or past the file is refused; LoadDib then checks that the
    // rows fit behind it.
    if (bitsAt < fileHeader + d.tableEnd || bitsAt > size) return 0;
    return LoadDib(this, d, p + bitsAt, size - bitsAt);
}

int CDibImage::LoadBmpFile(const wchar_t* path) {
    std::vector<BYTE> data;
    // The 65536 bytes beyond the pixel limit leave room for the file header, info header and
    // colour table.
    if (!ReadWholeFile(path, &data, static_cast<uint64_t>(kDibMaxBytes) + 65536)) return 0;
    return LoadBmpData(data.data(), data.size());
}

int CDibImage::SaveBmpFile(const wchar_t* path) const {
    if (!path || !m_pBits || (!IsGdiFormat(m_nBpp) && m_nBpp != 48 && m_nBpp != 64)) return 0;
    const bool withTable = m_nBpp <= 8;
    // An 8-bit picture gets a 1024-byte table, 256 entries of 4 bytes, right after the info
    // header.
    const DWORD headers = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + (withTable ? 1024 : 0);
    std::vector<BYTE> head(headers);
    BITMAPFILEHEADER fh{};
    fh.bfType = 0x4D42;
    fh.bfOffBits = headers;
    fh.bfSize = headers + static_cast<DWORD>(BufferSize());
    std::memcpy(head.data(), &fh, sizeof fh);
    std::memcpy(head.data() + sizeof fh, &m_bmih, sizeof m_bmih);
    if (withTable) {
        // The program's 8-bit pictures are grey whatever table they are shown with.
        RGBQUAD grey[256];
        FillGreyTable(grey);
        std::memcpy(head.data() + sizeof fh + sizeof m_bmih, grey, sizeof grey);
    }
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 0;
    GdiFlush();
    DWORD written = 0;
    bool ok = WriteFile(h, head.data(), headers, &written, nullptr) && written == headers;
    // The pixels are written in pieces of at most 16 MiB, and each piece must be written in full.
    size_t done = 0;
    while (ok && done < BufferSize()) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(BufferSize() - done, 1u << 24));
        ok = WriteFile(h, m_pBits + done, chunk, &written, nullptr) && written == chunk;
        done += chunk;
    }
    // CloseHandle runs even after a failed write, and its own failure also fails the save.
    ok = CloseHandle(h) && ok;
    if (!ok) DeleteFileW(path);  // never leave a cut picture behind
    return ok ? 1 : 0;
}

// --- Pictures through the system's OLE loader (GIF) ---

namespace {

// COM for this call on threads that have not started it (the OLE loader may need it).
struct ComScope {
    // CoInitializeEx also succeeds (S_FALSE) on a thread already in a single-threaded apartment,
    // which needs the matching CoUninitialize. A thread in another mode gets a failure and is left
    // alone.
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ~ComScope() {
        if (SUCCEEDED(hr)) CoUninitialize();
    }
};

constexpr uint64_t kMaxPictureFile = uint64_t{256} << 20;

}  // namespace

int CDibImage::LoadPictureFile(const wchar_t* path) {
    std::vector<BYTE> data;
    if (!ReadWholeFile(path, &data, kMaxPictureFile) || data.empty()) return 0;
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, data.size());
    if (!mem) return 0;
    void* dst = GlobalLock(mem);
    if (!dst) {
        GlobalFree(mem);
        return 0;
    }
    std::memcpy(dst, data.data(), data.size());
    GlobalUnlock(mem);

    ComScope com;
    IStream* stream = nullptr;
    // With TRUE the stream frees the memory block on its last release, so the block is freed here
    // only when no stream was made.
    if (FAILED(CreateStreamOnHGlobal(mem, TRUE, &stream))) {
        GlobalFree(mem);
        return 0;
    }
    IPicture* picture = nullptr;
    HRESULT hr = OleLoadPicture(stream, static_cast<LONG>(data.size()), TRUE, IID_IPicture,
                                reinterpret_cast<void**>(&picture));
    if (FAILED(hr) || !picture) {
        stream->Release();
        return 0;
    }
    OLE_XSIZE_HIMETRIC hmWidth = 0;
    OLE_YSIZE_HIMETRIC hmHeight = 0;
    picture->get_Width(&hmWidth);
    picture->get_Height(&hmHeight);
    int dpiX = 96, dpiY = 96;
    if (HDC probe = CreateCompatibleDC(nullptr)) {
        dpiX = GetDeviceCaps(probe, LOGPIXELSX);
        dpiY = GetDeviceCaps(probe, LOGPIXELSY);
        DeleteDC(probe);
    }
    // The picture's size is in HIMETRIC, hundredths of a millimetre with 2540 to the inch, scaled
    // to the screen resolution (96 dpi when no DC can be made): 25400 units at 96 dpi give 960
    // pixels.
    int width = MulDiv(hmWidth, dpiX, 2540);
    int height = MulDiv(hmHeight, dpiY, 2540);
    int result = 0;
    CDibImage fresh;
    CDibImage* target = this;
    // An image with a DC draws into its own size; otherwise a new 24-bit image of the picture's
    // size is made and swapped in only after a successful render.
    if (!m_hDC) {
        target = fresh.Create(width, height, 24) ? &fresh : nullptr;
    }
    if (target && ValidGeometry(width, height, 24)) {
        // The source rectangle starts at the bottom edge with a negative height, the
        // IPicture::Render form for an upright picture.
        result = SUCCEEDED(picture->Render(target->m_hDC, 0, 0, width, height, 0, hmHeight, hmWidth, -hmHeight,
                                           nullptr))
                     ? 1
                     : 0;
        if (result && target == &fresh) Swap(fresh);
    }
    picture->Release();
    stream->Release();
    return result;
}

// --- Processing frame ---

void CDibImage::Describe(ImageDesc* desc, const RECT* roi) const {
    desc->nSize = sizeof(ImageDesc);
    desc->nWidth = m_nWidth;
    desc->nHeight = m_nHeight;
    desc->nStride = m_nStride;
    desc->nBitCount = m_nBpp;
    desc->pBits = m_pBits;
    RectOrFull(*this, roi, &desc->rcRoi);
}

int CDibImage::Process(ImageProcFn op, const CDibImage* src, void* params, const RECT* dstRoi, const RECT* srcRoi,
                       int a, int b) {
    // A null operation counts as success, with nothing done.
    if (!op) return 1;
    GdiFlush();  // GDI drawing reaches the rows before the library reads them
    ImageDesc dst, source;
    Describe(&dst, dstRoi);
    if (src) src->Describe(&source, srcRoi);
    // Without params, the operation gets a bare block of the defaults kind whose size is only the
    // header.
    ImgParams bare{sizeof(ImgParams), PARAM_KIND_DEFAULTS, 0};
    return op(&dst, src ? &source : nullptr, params ? params : &bare, a, b);
}

int CDibImage::ClipRects(const CDibImage& src, RECT* srcRect, int* x, int* y) const {
    RECT s = *srcRect;
    RECT d{*x, *y, *x + (s.right - s.left), *y + (s.bottom - s.top)};
    auto fail = [&] {
        *srcRect = RECT{0, 0, 0, 0};
        *x = *y = 0;
        return 0;
    };
    // The destination is clipped to this image and the source is cut by the same amounts. For a
    // 100x50 image and a 40x30 source at (-10, 5), the destination {-10,5,30,35} clips to
    // {0,5,30,35} and the source becomes {10,0,40,30}.
    if (d.right <= 0 || d.bottom <= 0 || d.left >= m_nWidth || d.top >= m_nHeight) return fail();
    RECT dc{std::max<LONG>(d.left, 0), std::max<LONG>(d.top, 0), std::min<LONG>(d.right, m_nWidth),
            std::min<LONG>(d.bottom, m_nHeight)};
    // Whatever the destination lost on the left or top is cut from the source as well.
    s.left += dc.left - d.left;
    s.top += dc.top - d.top;
    s.right = s.left + (dc.right - dc.left);
    s.bottom = s.top + (dc.bottom - dc.top);
    if (s.right <= 0 || s.bottom <= 0 || s.left >= src.m_nWidth || s.top >= src.m_nHeight) return fail();
    // A source edge cut off on the left or top moves the destination with it, so that every
    // source pixel still lands where it was placed.
    if (s.left < 0) { dc.left -= s.left; s.left = 0; }
    if (s.top < 0) { dc.top -= s.top; s.top = 0; }
    if (s.right > src.m_nWidth) { dc.right -= s.right - src.m_nWidth; s.right = src.m_nWidth; }
    if (s.bottom > src.m_nHeight) { dc.bottom -= s.bottom - src.m_nHeight; s.bottom = src.m_nHeight; }
    // After the last emptiness check, rows are counted from the bottom edge: in the example, y
    // becomes 50 - 35 = 15 and the source rows become 30 - 30 = 0 to 30 - 0 = 30.
    if (dc.left >= dc.right || dc.top >= dc.bottom) return fail();
    *x = dc.left;
    *y = m_nHeight - dc.bottom;
    *srcRect = RECT{s.left, src.m_nHeight - s.bottom, s.right, src.m_nHeight - s.top};
    return 1;
}

int CDibImage::ProcessClipped(PixelBlockFn fn, const CDibImage* src, const RECT* srcRect, int x, int y, intptr_t a,
                              intptr_t b) {
    // Both images need pixels; a failed clip or a null function returns 0 without calling
    // anything.
    if (!src || !m_pBits || !src->m_pBits) return 0;
    RECT r;
    RectOrFull(*src, srcRect, &r);
    if (!ClipRects(*src, &r, &x, &y) || !fn) return 0;
    GdiFlush();
    // Pixel sizes are passed in bytes as bit count / 8, with x, y and the rectangle already
    // clipped and counted from the bottom.
    return fn(m_pBits, src->m_pBits, &r, x, y, m_nBpp / 8, src->m_nBpp / 8, m_nStride, src->m_nStride, a, b);
}

int CDibImage::ProcessResize(ResizeBlockFn fn, const CDibImage* src, const RECT* srcRect, const RECT* dstRect,
                             intptr_t a, intptr_t b) {
    // No rectangle is clipped here: the function receives both rectangles as given, together with
    // both full image sizes.
    if (!fn || !src) return 0;
    RECT s, d;
    RectOrFull(*src, srcRect, &s);
    RectOrFull(*this, dstRect, &d);
    GdiFlush();
    return fn(m_pBits, src->m_pBits, &d, &s, m_nWidth, m_nHeight, src->m_nWidth, src->m_nHeight, m_nBpp / 8,
              src->m_nBpp / 8, m_nStride, src->m_nStride, a, b);
}
