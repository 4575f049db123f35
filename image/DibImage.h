// CDibImage: the one picture container. A device-independent bitmap selected into a memory DC, so
// GDI can draw on it and the image library can read its raw rows (CDibImage::Process). Formats GDI
// cannot hold (48 and 64 bits per pixel) live in a zero-filled heap buffer with the same row
// layout and have no DC. Rows are bottom-up (memory row 0 is the bottom row as drawn), each row
// padded to a multiple of 4 bytes.
#pragma once
#include <windows.h>
#include <vfw.h>
#include <cstddef>
#include <cstdint>

#include "image/ImageDesc.h"

// Bytes per row for a width and bit count: whole bytes per pixel, padded to 4.
inline int DibStride(int width, int bpp) { return (width * (bpp / 8) + 3) & ~3; }

class CDibImage {
public:
    BITMAPINFOHEADER m_bmih;
    HDC m_hDC;
    HBITMAP m_hBitmap;
    HGDIOBJ m_hBrush;
    HFONT m_hFont;
    HPEN m_hPen;
    BYTE* m_pBits;
    HDRAWDIB m_hDrawDib;
    int m_nWidth;
    int m_nHeight;
    int m_nStride;
    WORD m_nBpp;
    HGDIOBJ m_hOldBitmap;
    HGDIOBJ m_hOldBrush;
    HGDIOBJ m_hOldFont;
    HGDIOBJ m_hOldPen;

    CDibImage();
    CDibImage(const CDibImage& src);
    CDibImage& operator=(const CDibImage& src);  // Destroy, then Copy (empty source: empty result)
    CDibImage(CDibImage&& src) noexcept;         // takes the pixels and handles; src is left empty
    CDibImage& operator=(CDibImage&& src) noexcept;
    ~CDibImage();

    // Exchanges everything with `other` (handles included); loaders decode into a temporary
    // image and swap it in only on success, so a failed load leaves the caller's image as it was.
    void Swap(CDibImage& other) noexcept;

    // Creation. Arguments are checked before the old contents are released: a refused create
    // leaves the image as it was. Bit counts must be whole bytes per pixel (8 to 64).
    int Create(int width, int height, int bpp);
    int CreateBuffer(int width, int height, int bpp);     // always a heap buffer, no DC
    // Work memory kept between uses: CreateBuffer unless the image already has this size and
    // depth (its pixels are then kept as they are).
    int KeepBuffer(int width, int height, int bpp);
    int CreateFromInfo(const BITMAPINFOHEADER* header);   // takes the 40 header bytes as they are
    int CreateLike(const CDibImage& src);                 // same header; an 8-bit image gets src's table
    int Copy(const CDibImage* src);
    int Destroy();  // always 0

    bool IsEmpty() const { return m_pBits == nullptr; }
    size_t BufferSize() const { return static_cast<size_t>(m_nStride) * static_cast<size_t>(m_nHeight); }
    BYTE* Row(int memoryRow) const { return m_pBits + static_cast<ptrdiff_t>(memoryRow) * m_nStride; }

    BITMAPINFOHEADER* GetHeader(BITMAPINFOHEADER* out) const;

    // Drawing (DIB-section images only; a heap image fails through GDI). Rectangles are top-down
    // GDI coordinates; NULL is the whole image.
    BOOL Blt(const CDibImage& src, const RECT* srcRect, int x, int y);
    BOOL StretchFrom(const CDibImage& src, const RECT* dstRect, const RECT* srcRect);
    void SetBitsFrom(const CDibImage& src, const RECT* srcRect, int x, int y);
    int FillColor(const RECT* rect, COLORREF color);
    // mode 0: grey table; mode 2: entries [first, first + count) from `table`; others: nothing.
    int SetColorTable(int mode, const RGBQUAD* table, UINT first, UINT count);
    int SelectPen(int style, int width, COLORREF color);
    int SelectSolidPen(int width, COLORREF color);
    int SelectFont(const LOGFONTW* font);
    int SelectSolidBrush(UINT style, COLORREF color, ULONG_PTR hatch);
    int SelectStockObject(int index);

    // BMP. Every size the data gives is checked against the data before anything is allocated;
    // the pixel bits of a file are taken at bfOffBits. A failed load leaves the image unchanged.
    // An image with a DC keeps its size and format and receives the picture converted by GDI.
    int LoadBmpMemory(const void* packedDib, size_t size);  // BITMAPINFO, table, bits
    int LoadBmpData(const void* file, size_t size);         // a whole BMP file image
    int LoadBmpFile(const wchar_t* path);
    int SaveBmpFile(const wchar_t* path) const;
    // Any picture the system's OLE loader reads (GIF). An empty image becomes 24-bit.
    int LoadPictureFile(const wchar_t* path);

    // Processing frame. `op` gets descriptors of this image and of `src`; regions in memory rows;
    // NULL block = the bare header {12, 1, 0}. No operation: 1.
    int Process(ImageProcFn op, const CDibImage* src = nullptr, void* params = nullptr, const RECT* dstRoi = nullptr,
                const RECT* srcRoi = nullptr, int a = 0, int b = 0);
    int ProcessClipped(PixelBlockFn fn, const CDibImage* src, const RECT* srcRect, int x, int y, intptr_t a = 0,
                       intptr_t b = 0);
    int ProcessResize(ResizeBlockFn fn, const CDibImage* src, const RECT* srcRect, const RECT* dstRect,
                      intptr_t a = 0, intptr_t b = 0);

    // Clips a source rectangle placed at (x, y) of this image (top-down in) and turns both into
    // memory rows (out). 0 with an empty rectangle and x = y = 0 when nothing remains.
    int ClipRects(const CDibImage& src, RECT* srcRect, int* x, int* y) const;

    // Whether a create of this size and format would be accepted (whole bytes per pixel, buffer
    // within kDibMaxBytes): file readers ask before they allocate anything.
    static bool FitsLimits(int64_t width, int64_t height, int bpp);

    static void RectOrFull(const CDibImage& img, const RECT* rect, RECT* out);
    static void RectToExtent(const CDibImage& img, const RECT* rect, int* left, int* top, int* width, int* height);

    // Descriptor of this image with the given region (NULL: the whole image).
    void Describe(ImageDesc* desc, const RECT* roi) const;

private:
    // Header and sizes of a new image of this geometry (after Destroy).
    void SetGeometry(int width, int height, int bpp);
    int CreatePixels(HDC tableSource);
    // A zeroed heap buffer for the current geometry; on failure the image is emptied.
    int AllocateHeapPixels();
    void ReleaseObject(HGDIOBJ* held, HGDIOBJ* old);
    int HoldObject(HGDIOBJ obj, HGDIOBJ* held, HGDIOBJ* old);
};

// Largest pixel buffer any create accepts (a 32-bit process: keep well inside the address space).
inline constexpr int64_t kDibMaxBytes = int64_t{1} << 30;
