/*
 * Exercises CDibImage from every side: creating images by size and depth, refused inputs that must
 * leave the old contents alone, buffer reuse, copies and moves, colour tables, GDI drawing and
 * object selection, BMP saving and loading, and the callback plumbing of Process, ClipRects,
 * ProcessClipped and ProcessResize. Small helpers fill images with a repeatable pattern, compare
 * only the pixel bytes of each row, read a DC's colour table and build BMP files byte by byte so
 * that single fields can be falsified. The capture callbacks near the end store what they receive
 * in file-level globals. Each test resets g_calls before it counts calls, so the tests do not
 * depend on the order in which they run.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "image/DibImage.h"
#include "support/WindowHarness.h"

using testing_support::MakeScratchDir;

namespace {

// Each byte mixes its index, the seed and i >> 9, so the bytes do not repeat in a short cycle and
// different seeds give different contents; for example, seed 1 gives 13 at i = 0 and 20 at i = 1,
// with the BYTE cast wrapping larger values.
void FillPattern(CDibImage& img, int seed = 1) {
    for (size_t i = 0; i < img.BufferSize(); ++i) img.m_pBits[i] = static_cast<BYTE>(i * 7 + seed * 13 + (i >> 9));
}

// Only the pixel bytes of each row; the fill bytes behind them carry no meaning.
bool SamePixels(const CDibImage& a, const CDibImage& b) {
    // The width, height and depth must match before any row is read; rowBytes then counts only the
    // pixel bytes. For example, 13 pixels at 24 bpp are 39 bytes, which leaves the 40th byte of
    // the row unchecked.
    if (a.m_nWidth != b.m_nWidth || a.m_nHeight != b.m_nHeight || a.m_nBpp != b.m_nBpp) return false;
    size_t rowBytes = static_cast<size_t>(a.m_nWidth) * (a.m_nBpp / 8);
    for (int r = 0; r < a.m_nHeight; ++r)
        if (std::memcmp(a.Row(r), b.Row(r), rowBytes) != 0) return false;
    return true;
}

std::vector<RGBQUAD> Table(const CDibImage& img) {
    // The 256 entries are value-initialised, so a failed read leaves zeros as well as failing the
    // EXPECT; only an 8-bit image with a DC returns the full 256.
    std::vector<RGBQUAD> t(256);
    EXPECT_EQ(GetDIBColorTable(img.m_hDC, 0, 256, t.data()), 256u);
    return t;
}

template <typename T>
void Put(std::vector<BYTE>& v, size_t at, T value) {
    // Grows the vector when the write runs past its end, then copies the value in the machine's
    // byte order, which is the little-endian order of BMP fields on Windows hosts.
    if (v.size() < at + sizeof(T)) v.resize(at + sizeof(T));
    std::memcpy(v.data() + at, &value, sizeof(T));
}

// A BMP file image built field by field, so that tests can make it lie.
std::vector<BYTE> MakeBmp(int width, int height, int bpp, int tableCount, const std::vector<BYTE>& rows,
                          DWORD compression = BI_RGB) {
    // 54 bytes are the 14-byte file header plus the 40-byte info header, followed by 4 bytes per
    // colour-table entry. Fields that are never written, such as the image size and resolution,
    // stay zero.
    std::vector<BYTE> f(54 + tableCount * 4);
    Put<WORD>(f, 0, 0x4D42);
    // The bits offset points just past the header and the colour table, before the rows are
    // appended.
    Put<DWORD>(f, 10, static_cast<DWORD>(f.size()));
    Put<DWORD>(f, 14, 40);
    Put<LONG>(f, 18, width);
    Put<LONG>(f, 22, height);
    Put<WORD>(f, 26, 1);
    Put<WORD>(f, 28, static_cast<WORD>(bpp));
    Put<DWORD>(f, 30, compression);
    Put<DWORD>(f, 46, static_cast<DWORD>(tableCount));
    // RGBQUAD is ordered blue, green, red, so entry 1 is blue 1, green 254, red 0, and entry 2 has
    // red 1; the palette tests check these values.
    for (int i = 0; i < tableCount; ++i) Put<RGBQUAD>(f, 54 + i * 4, RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i / 2), 0});
    f.insert(f.end(), rows.begin(), rows.end());
    // The file size is written last because only now does the vector hold the rows.
    Put<DWORD>(f, 2, static_cast<DWORD>(f.size()));
    return f;
}

}  // namespace

// The stride is width times bytes per pixel, rounded up to 4: 641 x 1 = 641 becomes 644, 3 x 2 = 6
// becomes 8, and 7 x 5 = 35 becomes 36. The 40-, 48- and 64-bit images have no DC.
TEST(DibImage, StrideAndStorageByFormat) {
    struct Row { int w, bpp, stride; bool dc; } rows[] = {
        {640, 24, 1920, true}, {641, 8, 644, true}, {3, 16, 8, true}, {5, 32, 20, true},
        {3, 48, 20, false},    {3, 64, 24, false},  {7, 40, 36, false},
    };
    for (const auto& r : rows) {
        CDibImage img;
        ASSERT_TRUE(img.Create(r.w, 4, r.bpp)) << r.bpp;
        EXPECT_EQ(img.m_nStride, r.stride) << r.w << "x" << r.bpp;
        EXPECT_EQ(img.m_hDC != nullptr, r.dc) << r.bpp;
        EXPECT_EQ(img.m_bmih.biSize, 40u);
        EXPECT_EQ(img.m_bmih.biHeight, 4);
        for (size_t i = 0; i < img.BufferSize(); ++i) ASSERT_EQ(img.m_pBits[i], 0) << "zero-filled";
    }
}

TEST(DibImage, RefusedCreateKeepsOldContents) {
    CDibImage img;
    ASSERT_TRUE(img.Create(8, 8, 24));
    FillPattern(img);
    CDibImage before(img);
    // The cases are zero and negative sizes, unsupported depths, 70000 x 70000 x 24 (about 14.7
    // GB) and an INT_MAX width at 8 bytes per pixel, whose stride cannot be represented.
    struct Bad { int w, h, bpp; } bad[] = {{0, 8, 24}, {8, 0, 24}, {-1, 8, 24}, {8, 8, 0},
                                           {8, 8, 12}, {8, 8, 4},  {70000, 70000, 24}, {INT_MAX, 2, 64}};
    for (const auto& b : bad) {
        EXPECT_EQ(img.Create(b.w, b.h, b.bpp), 0) << b.w << "x" << b.h << "x" << b.bpp;
        EXPECT_EQ(img.CreateBuffer(b.w, b.h, b.bpp), 0);
    }
    EXPECT_TRUE(SamePixels(img, before));
    EXPECT_NE(img.m_hDC, nullptr);

    // The fields are biSize 40, width 8, height 0, one plane and 24 bpp, so the zero height alone
    // is the reason for the refusal.
    BITMAPINFOHEADER h{40, 8, 0, 1, 24, BI_RGB};
    EXPECT_EQ(img.CreateFromInfo(&h), 0);
    EXPECT_EQ(img.CreateFromInfo(nullptr), 0);
    CDibImage empty;
    // An empty source, or no source at all, is refused by CreateLike and Copy just as bad sizes
    // are.
    EXPECT_EQ(img.CreateLike(empty), 0);
    EXPECT_EQ(img.Copy(&empty), 0);
    EXPECT_EQ(img.Copy(nullptr), 0);
    EXPECT_TRUE(SamePixels(img, before));
}

// Work memory kept between uses: the same size and depth keep the pixels, another is made anew,
// a refused one leaves the image as it was.
TEST(DibImage, KeepBufferMakesANewBufferOnlyWhenTheSizeOrDepthChanges) {
    CDibImage img;
    // On an empty image the first call always allocates; the next call with the same arguments
    // must return the same buffer pointer.
    ASSERT_EQ(img.KeepBuffer(8, 4, 24), 1);
    FillPattern(img);
    CDibImage before(img);
    const BYTE* bits = img.m_pBits;
    EXPECT_EQ(img.KeepBuffer(8, 4, 24), 1);
    EXPECT_EQ(img.m_pBits, bits);
    EXPECT_TRUE(SamePixels(img, before));
    EXPECT_EQ(img.KeepBuffer(8, 4, 0), 0);
    EXPECT_TRUE(SamePixels(img, before));
    const struct { int w, h, bpp; } changes[] = {{9, 4, 24}, {9, 5, 24}, {9, 5, 32}};
    for (const auto& c : changes) {
        ASSERT_EQ(img.KeepBuffer(c.w, c.h, c.bpp), 1);
        EXPECT_EQ(img.m_nWidth, c.w);
        EXPECT_EQ(img.m_nHeight, c.h);
        EXPECT_EQ(img.m_nBpp, c.bpp);
        // Every new buffer made by KeepBuffer has no DC, even at 24 and 32 bpp.
        EXPECT_EQ(img.m_hDC, nullptr);
    }
}

TEST(DibImage, DestroyEmptiesEverything) {
    CDibImage img;
    ASSERT_TRUE(img.Create(4, 4, 8));
    EXPECT_EQ(img.Destroy(), 0);
    EXPECT_EQ(img.m_hDC, nullptr);
    EXPECT_EQ(img.m_hBitmap, nullptr);
    EXPECT_EQ(img.m_pBits, nullptr);
    EXPECT_EQ(img.m_nWidth + img.m_nHeight + img.m_nStride + img.m_nBpp, 0);
    BITMAPINFOHEADER h;
    // An emptied image still reports a well-formed 40-byte header, with every dimension zero.
    img.GetHeader(&h);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth | h.biHeight | h.biBitCount | h.biPlanes, 0);
}

TEST(DibImage, CopyIsExactForEveryFormat) {
    // 16-bit samples use all 16 bits; a GDI blit would treat them as RGB 5-5-5.
    for (int bpp : {8, 16, 24, 32, 48, 64}) {
        CDibImage src;
        ASSERT_TRUE(src.Create(13, 5, bpp));
        FillPattern(src, bpp);
        // A first sample of 0xFFFF sets the top bit, which a 5-5-5 conversion would drop.
        if (bpp == 16) reinterpret_cast<uint16_t*>(src.m_pBits)[0] = 0xFFFF;
        CDibImage copy(src);
        EXPECT_TRUE(SamePixels(copy, src)) << bpp;
        // A copy has a DC only when its source has one, and it always owns its own buffer.
        EXPECT_EQ(copy.m_hDC != nullptr, src.m_hDC != nullptr);
        EXPECT_NE(copy.m_pBits, src.m_pBits);
        CDibImage assigned;
        assigned = src;
        EXPECT_TRUE(SamePixels(assigned, src)) << bpp;
        BYTE* pixels = assigned.m_pBits;
        CDibImage moved(std::move(assigned));
        // A move hands over the same pixel buffer and leaves the source empty.
        EXPECT_EQ(moved.m_pBits, pixels);
        EXPECT_TRUE(assigned.IsEmpty());
        EXPECT_TRUE(SamePixels(moved, src)) << bpp;
    }
    // Growing the vector from 3 to 10 reallocates it; the new slots are default-constructed and
    // empty.
    std::vector<CDibImage> ring(3);
    for (auto& slot : ring) ASSERT_TRUE(slot.Create(8, 8, 24));
    ring.resize(10);  // slots move, they are not copied
    EXPECT_NE(ring[0].m_hDC, nullptr);
    EXPECT_TRUE(ring[9].IsEmpty());
}

TEST(DibImage, ColourTables) {
    CDibImage grey;
    ASSERT_TRUE(grey.Create(4, 4, 8));
    // A new 8-bit image starts with a grey ramp, where entry i has i in every channel.
    auto t = Table(grey);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(t[i].rgbRed, i);
        ASSERT_EQ(t[i].rgbBlue, i);
    }
    RGBQUAD red[256];
    for (int i = 0; i < 256; ++i) red[i] = RGBQUAD{0, 0, BYTE(i), 0};
    EXPECT_EQ(grey.SetColorTable(1, red, 0, 256), 1);  // mode 1 does nothing
    EXPECT_EQ(Table(grey)[200].rgbGreen, 200);
    // Mode 2 writes the given entries; the red-only table then travels to the image made by
    // CreateLike.
    EXPECT_EQ(grey.SetColorTable(2, red, 0, 256), 1);
    CDibImage like;
    ASSERT_TRUE(like.CreateLike(grey));
    auto lt = Table(like);
    EXPECT_EQ(lt[200].rgbRed, 200);
    EXPECT_EQ(lt[200].rgbGreen, 0);
    // Mode 0 with no entries puts the grey ramp back, so green at 200 is 200 again.
    EXPECT_EQ(grey.SetColorTable(0, nullptr, 0, 0), 1);
    EXPECT_EQ(Table(grey)[200].rgbGreen, 200);
}

TEST(DibImage, GdiDrawingReachesRows) {
    CDibImage img;
    ASSERT_TRUE(img.Create(10, 6, 24));
    RECT top{0, 0, 10, 1};
    EXPECT_TRUE(img.FillColor(&top, RGB(255, 0, 0)));
    // GDI may batch drawing calls, so the pending ones are flushed before the bits are read
    // directly.
    GdiFlush();
    const BYTE* topRow = img.Row(5);  // the top row as drawn is the last memory row
    EXPECT_EQ(topRow[0], 0);
    // The pixels are in blue, green, red order, so byte 2 is red.
    EXPECT_EQ(topRow[2], 255);
    EXPECT_EQ(img.Row(0)[2], 0);

    CDibImage dst;
    ASSERT_TRUE(dst.Create(20, 12, 24));
    // The 10 x 1 top row goes to x 3 and drawn row 2 of the 12-row image, which is memory row 9.
    // Its red byte at pixel 3 is offset 3 x 3 + 2, while pixel 2 stays black.
    EXPECT_TRUE(dst.Blt(img, &top, 3, 2));
    GdiFlush();
    EXPECT_EQ(dst.Row(12 - 1 - 2)[3 * 3 + 2], 255);
    EXPECT_EQ(dst.Row(12 - 1 - 2)[2 * 3 + 2], 0);
    // A 10 x 6 image stretched to 20 x 12 doubles in both directions, so its single red row
    // becomes two rows.
    EXPECT_TRUE(dst.StretchFrom(img, nullptr, nullptr));  // whole onto whole: top two rows red
    GdiFlush();
    EXPECT_EQ(dst.Row(11)[2], 255);
    EXPECT_EQ(dst.Row(10)[2], 255);
    EXPECT_EQ(dst.Row(0)[2], 0);

    // Rows of an 8-bit source through its own colour table.
    CDibImage grey;
    ASSERT_TRUE(grey.Create(4, 4, 8));
    std::memset(grey.m_pBits, 3, grey.BufferSize());
    RGBQUAD green{0, 200, 0, 0};
    grey.SetColorTable(2, &green, 3, 1);
    // Index 3 maps through the source's own table to green 200. The 4 x 4 block lands at the top
    // left, which is memory row 11 of the destination.
    dst.SetBitsFrom(grey, nullptr, 0, 0);
    GdiFlush();
    EXPECT_EQ(dst.Row(11)[1], 200);
    EXPECT_EQ(dst.Row(11)[2], 0);

    CDibImage heap;
    ASSERT_TRUE(heap.Create(4, 4, 48));
    // A 48-bit image lives on the heap without a DC, so GDI-based calls report failure.
    EXPECT_FALSE(heap.FillColor(nullptr, RGB(1, 2, 3)));  // no DC
    EXPECT_FALSE(heap.Blt(img, nullptr, 0, 0));
}

TEST(DibImage, PenFontAndBrushGiveBackWhatTheyDisplaced) {
    CDibImage img;
    ASSERT_TRUE(img.Create(16, 16, 24));
    HGDIOBJ original = GetCurrentObject(img.m_hDC, OBJ_PEN);
    ASSERT_TRUE(img.SelectSolidPen(1, RGB(255, 0, 0)));
    HPEN first = img.m_hPen;
    ASSERT_TRUE(img.SelectPen(PS_DASH, 1, RGB(0, 255, 0)));
    EXPECT_EQ(img.m_hOldPen, original);          // the DC's own pen was selected back first
    // GetObjectType returns 0 for a handle that has already been deleted.
    EXPECT_EQ(GetObjectType(first), 0u);         // and the earlier pen deleted
    EXPECT_EQ(GetCurrentObject(img.m_hDC, OBJ_PEN), img.m_hPen);

    LOGFONTW lf{};
    lf.lfHeight = 12;
    wcscpy(lf.lfFaceName, L"Arial");
    EXPECT_TRUE(img.SelectFont(&lf));
    EXPECT_TRUE(img.SelectSolidBrush(BS_SOLID, RGB(0, 0, 255), 0));
    EXPECT_TRUE(img.SelectStockObject(NULL_BRUSH));
    HPEN pen = img.m_hPen;
    HFONT font = img.m_hFont;
    // Destroy must also delete the pen and font it created, as the two checks after it show.
    img.Destroy();
    EXPECT_EQ(GetObjectType(pen), 0u);
    EXPECT_EQ(GetObjectType(font), 0u);

    CDibImage heap;
    ASSERT_TRUE(heap.Create(4, 4, 64));
    // A 64-bit image has no DC to select a pen into.
    EXPECT_EQ(heap.SelectSolidPen(1, 0), 0);
}

TEST(DibImage, BmpRoundTripEveryDepth) {
    std::wstring dir = MakeScratchDir(L"dib_bmp");
    for (int bpp : {8, 16, 24, 32, 48, 64}) {
        CDibImage img;
        ASSERT_TRUE(img.Create(37, 11, bpp));
        FillPattern(img, bpp);
        std::wstring path = dir + L"\\r" + std::to_wstring(bpp) + L".bmp";
        ASSERT_EQ(img.SaveBmpFile(path.c_str()), 1) << bpp;
        WIN32_FILE_ATTRIBUTE_DATA fa{};
        ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &fa));
        // An 8-bit file adds a 1024-byte colour table to the 54 bytes of headers. For example, 37
        // pixels at 24 bpp give 111 bytes, rounded to a stride of 112, so the file is 54 + 11 x
        // 112 = 1286 bytes.
        EXPECT_EQ(fa.nFileSizeLow, (bpp == 8 ? 1078u : 54u) + 11u * img.m_nStride);
        CDibImage back;
        ASSERT_EQ(back.LoadBmpFile(path.c_str()), 1) << bpp;
        EXPECT_TRUE(SamePixels(back, img)) << bpp;
    }
    CDibImage odd;
    ASSERT_TRUE(odd.Create(3, 3, 40));
    // A 40-bit image cannot be written as a BMP, and saving it returns 0.
    EXPECT_EQ(odd.SaveBmpFile((dir + L"\\odd.bmp").c_str()), 0);
}

TEST(DibImage, BmpSavesGreyTableForEightBit) {
    std::wstring path = MakeScratchDir(L"dib_grey") + L"\\g.bmp";
    CDibImage img;
    ASSERT_TRUE(img.Create(5, 3, 8));
    RGBQUAD red[256];
    for (int i = 0; i < 256; ++i) red[i] = RGBQUAD{0, 0, BYTE(i), 0};
    // The image's table is now red only, yet the saved file holds a grey table, as the green and
    // blue checks after loading show.
    img.SetColorTable(2, red, 0, 256);
    ASSERT_EQ(img.SaveBmpFile(path.c_str()), 1);
    CDibImage back;
    ASSERT_EQ(back.LoadBmpFile(path.c_str()), 1);
    auto t = Table(back);
    EXPECT_EQ(t[100].rgbGreen, 100);
    EXPECT_EQ(t[100].rgbBlue, 100);
}

TEST(DibImage, PaletteBmpIntoEmptyAndIntoExistingImage) {
    // 4 x 2, 8 bits, 3 colours; rows of 4 bytes.
    std::vector<BYTE> rows = {0, 1, 2, 1, 2, 2, 0, 0};
    auto file = MakeBmp(4, 2, 8, 3, rows);
    CDibImage img;
    // BMP rows are stored bottom-up, so the file's second row {2, 2, 0, 0} becomes memory row 1.
    ASSERT_EQ(img.LoadBmpData(file.data(), file.size()), 1);
    EXPECT_EQ(img.m_nBpp, 8);
    EXPECT_EQ(img.Row(1)[0], 2);
    auto t = Table(img);
    EXPECT_EQ(t[1].rgbGreen, 254);
    EXPECT_EQ(t[2].rgbRed, 1);
    EXPECT_EQ(t[3].rgbGreen, 0);  // entries behind the file's table are zero

    CDibImage rgb;
    ASSERT_TRUE(rgb.Create(6, 6, 24));
    // Loading into an image that already exists keeps its 6 x 6 x 24 format and draws the file
    // into it through the colour table, instead of replacing the image.
    ASSERT_EQ(rgb.LoadBmpData(file.data(), file.size()), 1);
    GdiFlush();
    EXPECT_EQ(rgb.m_nWidth, 6);
    EXPECT_EQ(rgb.m_nBpp, 24);
    // The file's bottom row is drawn at y = 1 (GDI top-down), memory row 6 - 1 - 1 = 4.
    const BYTE* r = rgb.Row(4);
    EXPECT_EQ(r[1], 255);      // index 0: green 255
    EXPECT_EQ(r[3 + 1], 254);  // index 1: green 254
}

TEST(DibImage, PackedAndTopDownBmps) {
    // 1-bit, 10 x 2: rows of 4 bytes, first pixel of the bottom row set.
    std::vector<BYTE> rows1 = {0x80, 0x40, 0, 0, 0xFF, 0xC0, 0, 0};
    // At 1 bpp, 10 pixels need 2 bytes, padded to 4, with the most significant bit first. 0x80
    // 0x40 sets pixels 0 and 9, and 0xFF 0xC0 sets all ten; the loaded image is expanded to 8-bit
    // indices.
    auto f1 = MakeBmp(10, 2, 1, 2, rows1);
    CDibImage one;
    ASSERT_EQ(one.LoadBmpData(f1.data(), f1.size()), 1);
    EXPECT_EQ(one.m_nBpp, 8);
    EXPECT_EQ(one.Row(0)[0], 1);
    EXPECT_EQ(one.Row(0)[1], 0);
    EXPECT_EQ(one.Row(0)[9], 1);
    EXPECT_EQ(one.Row(1)[9], 1);
    EXPECT_EQ(one.Row(1)[8], 1);

    std::vector<BYTE> rows4 = {0x12, 0x30, 0, 0};
    // At 4 bpp the high nibble comes first, so 0x12 0x30 gives indices 1, 2 and 3.
    auto f4 = MakeBmp(3, 1, 4, 16, rows4);
    CDibImage four;
    ASSERT_EQ(four.LoadBmpData(f4.data(), f4.size()), 1);
    EXPECT_EQ(four.Row(0)[0], 1);
    EXPECT_EQ(four.Row(0)[1], 2);
    EXPECT_EQ(four.Row(0)[2], 3);

    // Top-down 24-bit: the file's first row is the top row, memory row height - 1.
    std::vector<BYTE> rows24 = {1, 2, 3, 0, 4, 5, 6, 0};
    // A negative height marks a top-down file; it is loaded into the usual bottom-up layout with a
    // positive height.
    auto td = MakeBmp(1, -2, 24, 0, rows24);
    CDibImage down;
    ASSERT_EQ(down.LoadBmpData(td.data(), td.size()), 1);
    EXPECT_EQ(down.m_bmih.biHeight, 2);
    EXPECT_EQ(down.Row(1)[0], 1);
    EXPECT_EQ(down.Row(0)[0], 4);
}

TEST(DibImage, BitsTakenAtOffBits) {
    std::vector<BYTE> rows = {9, 8, 7, 0};
    auto f = MakeBmp(1, 1, 24, 0, rows);
    f.insert(f.begin() + 54, {0xEE, 0xEE, 0xEE, 0xEE});  // a gap before the bits
    // The bits are read from the offset field (58), not from the end of the header, so the four
    // 0xEE gap bytes are skipped.
    Put<DWORD>(f, 10, 58);
    CDibImage img;
    ASSERT_EQ(img.LoadBmpData(f.data(), f.size()), 1);
    EXPECT_EQ(img.Row(0)[0], 9);
}

TEST(DibImage, BrokenBmpsAreRefusedAndLoseNothing) {
    std::vector<BYTE> rows(4 * 4 * 3, 0x55);
    auto good = MakeBmp(4, 4, 24, 0, rows);
    struct Case { const char* name; std::vector<BYTE> data; };
    std::vector<Case> cases;
    auto with = [&](const char* name, auto edit) {
        auto f = good;
        edit(f);
        cases.push_back({name, f});
    };
    with("wrong magic", [](auto& f) { f[0] = 'P'; });
    with("empty", [](auto& f) { f.clear(); });
    with("file header only", [](auto& f) { f.resize(14); });
    with("truncated bits", [](auto& f) { f.resize(f.size() - 1); });
    // 40 bytes cannot hold the 54-byte pair of headers.
    with("truncated header", [](auto& f) { f.resize(40); });
    with("offset past end", [](auto& f) { Put<DWORD>(f, 10, 100000); });
    // 20 points inside the headers, before any pixel data can start.
    with("offset into header", [](auto& f) { Put<DWORD>(f, 10, 20); });
    // A 4000-pixel width needs far more row bytes than the file holds.
    with("lying width", [](auto& f) { Put<LONG>(f, 18, 4000); });
    with("huge dimensions", [](auto& f) { Put<LONG>(f, 18, 0x7FFFFFFF); Put<LONG>(f, 22, 0x7FFFFFFF); });
    with("zero width", [](auto& f) { Put<LONG>(f, 18, 0); });
    with("zero height", [](auto& f) { Put<LONG>(f, 22, 0); });
    with("negative width", [](auto& f) { Put<LONG>(f, 18, -4); });
    with("most negative height", [](auto& f) { Put<LONG>(f, 22, INT_MIN); });
    with("two planes", [](auto& f) { Put<WORD>(f, 26, 2); });
    with("odd bit count", [](auto& f) { Put<WORD>(f, 28, 12); });
    with("run-length", [](auto& f) { Put<DWORD>(f, 30, BI_RLE8); });
    with("header size 12", [](auto& f) { Put<DWORD>(f, 14, 12); });
    with("header size past end", [](auto& f) { Put<DWORD>(f, 14, 0x10000000); });
    // 1000 colours is more than the 256 an 8-bit table can hold; in the next case, 200 entries
    // need 800 bytes that the file does not have.
    with("colour count too big", [](auto& f) { Put<DWORD>(f, 46, 1000); });
    with("colour table past end", [](auto& f) { Put<DWORD>(f, 46, 200); });
    with("odd bitfields", [](auto& f) { Put<WORD>(f, 28, 32); Put<DWORD>(f, 30, BI_BITFIELDS); });

    for (const auto& c : cases) {
        CDibImage img;
        ASSERT_TRUE(img.Create(2, 2, 8));
        // The marker byte and the width show that a refused load changes nothing, while the second
        // image shows that an empty image stays empty.
        img.m_pBits[0] = 77;
        EXPECT_EQ(img.LoadBmpData(c.data.data(), c.data.size()), 0) << c.name;
        EXPECT_EQ(img.m_nWidth, 2) << c.name;
        EXPECT_EQ(img.m_pBits[0], 77) << c.name;
        CDibImage empty;
        EXPECT_EQ(empty.LoadBmpData(c.data.data(), c.data.size()), 0) << c.name;
        EXPECT_TRUE(empty.IsEmpty()) << c.name;
    }
    CDibImage img;
    EXPECT_EQ(img.LoadBmpFile(L"Z:\\nonexistent\\none.bmp"), 0);
    EXPECT_EQ(img.LoadBmpData(nullptr, 100), 0);
    // The packed form (no file header) is bounded the same way.
    EXPECT_EQ(img.LoadBmpMemory(good.data() + 14, good.size() - 15), 0);
    EXPECT_EQ(img.LoadBmpMemory(good.data() + 14, good.size() - 14), 1);
}

namespace {
// Capture stores copies of both descriptors, the parameter pointer and the two integers. It
// returns 7 when there is a source and 3 when there is not, so a test can see which status was
// passed back to it.
ImageDesc g_dst, g_src;
void* g_params;
int g_a, g_b, g_calls;
int Capture(const ImageDesc* d, const ImageDesc* s, void* p, int a, int b) {
    ++g_calls;
    g_dst = *d;
    if (s) g_src = *s;
    g_params = p;
    g_a = a;
    g_b = b;
    return s ? 7 : 3;
}
RECT g_rect;
int g_x, g_y, g_dbpp, g_sbpp;
intptr_t g_passA, g_passB;
// CaptureBlock records the clipped rectangle, the destination point, the two bytes-per-pixel
// values and both pointer-wide pass-through values, and returns 42 so that the test can tell the
// callback ran.
int CaptureBlock(uint8_t*, uint8_t*, const RECT* r, int x, int y, int dbpp, int sbpp, int, int, intptr_t a,
                 intptr_t b) {
    ++g_calls;
    g_passA = a;
    g_passB = b;
    g_rect = *r;
    g_x = x;
    g_y = y;
    g_dbpp = dbpp;
    g_sbpp = sbpp;
    return 42;
}
RECT g_dr, g_sr;
int CaptureResize(uint8_t*, uint8_t*, const RECT* d, const RECT* s, int dw, int dh, int sw, int sh, int, int, int,
                  int, intptr_t a, intptr_t) {
    g_dr = *d;
    g_sr = *s;
    // Returns the destination width times 1000, plus the source width, plus the pass-through
    // value. For example, 20 x 1000 + 30 + 3 = 20033 confirms which sizes were passed.
    return dw * 1000 + sw + static_cast<int>(a);
}
// RECT has no equality operator of its own, so one is defined for the comparisons below.
bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
}  // namespace

TEST(DibImage, ProcessBuildsDescriptors) {
    CDibImage dst, src;
    ASSERT_TRUE(dst.Create(10, 6, 24));
    ASSERT_TRUE(src.Create(4, 3, 48));
    // With no callback, Process still reports success without calling anything.
    EXPECT_EQ(dst.Process(nullptr), 1);

    g_calls = 0;
    EXPECT_EQ(dst.Process(Capture), 3);
    EXPECT_EQ(g_dst.nSize, kImageDescSize);
    EXPECT_EQ(g_dst.nWidth, 10);
    // 10 pixels x 3 bytes = 30, rounded up to a stride of 32, and the region defaults to the whole
    // image.
    EXPECT_EQ(g_dst.nStride, 32);
    EXPECT_EQ(g_dst.nBitCount, 24);
    EXPECT_EQ(g_dst.pBits, dst.m_pBits);
    EXPECT_TRUE(g_dst.rcRoi == (RECT{0, 0, 10, 6}));
    // Without a caller's block, Process passes a 12-byte defaults block with the flip flag clear.
    const auto* bare = static_cast<const ImgParams*>(g_params);
    EXPECT_EQ(bare->nSize, 12);
    EXPECT_EQ(bare->nKind, PARAM_KIND_DEFAULTS);
    EXPECT_EQ(bare->bFlip, 0);

    ImgParams block{20, PARAM_KIND_BIT_DEPTH, 0};
    RECT dr{1, 2, 3, 4}, sr{0, 1, 2, 3};
    EXPECT_EQ(dst.Process(Capture, &src, &block, &dr, &sr, 5, 6), 7);  // status passed through
    EXPECT_EQ(g_params, &block);
    EXPECT_TRUE(g_dst.rcRoi == dr);
    EXPECT_TRUE(g_src.rcRoi == sr);
    EXPECT_EQ(g_src.nBitCount, 48);  // a heap image takes part like any other
    EXPECT_EQ(g_src.pBits, src.m_pBits);
    EXPECT_EQ(g_a, 5);
    EXPECT_EQ(g_b, 6);
    EXPECT_EQ(g_calls, 2);
}

TEST(DibImage, ClipRectsTable) {
    CDibImage dst, src;
    ASSERT_TRUE(dst.Create(100, 50, 8));
    ASSERT_TRUE(src.Create(40, 30, 24));
    // The result rectangle is in source memory rows, and y becomes a destination memory row. For
    // example, in the second row y 40 leaves 10 rows, the drawn source rows 0 to 10 are memory
    // rows 20 to 30, and 50 - 40 - 10 gives 0.
    struct Row { RECT in; int x, y; int ok; RECT out; int ox, oy; } rows[] = {
        {{0, 0, 40, 30}, 0, 0, 1, {0, 0, 40, 30}, 0, 20},      // whole source at the top left
        {{0, 0, 40, 30}, 80, 40, 1, {0, 20, 20, 30}, 80, 0},   // cut at the right and bottom
        {{0, 0, 40, 30}, -10, -5, 1, {10, 0, 40, 25}, 0, 25},  // cut at the left and top
        {{0, 0, 40, 30}, 100, 0, 0, {0, 0, 0, 0}, 0, 0},       // wholly right of the image
        {{0, 0, 40, 30}, -40, 0, 0, {0, 0, 0, 0}, 0, 0},       // wholly left
        {{50, 0, 60, 10}, 0, 0, 0, {0, 0, 0, 0}, 0, 0},        // outside the source
        {{-5, 0, 10, 10}, 0, 0, 1, {0, 20, 10, 30}, 5, 40},    // source edge cut: the destination moves too
    };
    for (const auto& r : rows) {
        RECT rc = r.in;
        int x = r.x, y = r.y;
        EXPECT_EQ(dst.ClipRects(src, &rc, &x, &y), r.ok);
        EXPECT_TRUE(rc == r.out) << rc.left << "," << rc.top << "," << rc.right << "," << rc.bottom;
        EXPECT_EQ(x, r.ox);
        EXPECT_EQ(y, r.oy);
    }
}

TEST(DibImage, ProcessClippedAndResizeCallbacks) {
    CDibImage dst, big;
    ASSERT_TRUE(dst.Create(20, 10, 8));
    ASSERT_TRUE(big.Create(30, 15, 24));
    g_calls = 0;
    // With no rectangle, the overlap is the destination's 20 x 10, taken from the top of the
    // 15-row source, so memory rows 5 to 15. The depths arrive as bytes per pixel, 1 and 3.
    EXPECT_EQ(dst.ProcessClipped(CaptureBlock, &big, nullptr, 0, 0), 42);
    EXPECT_TRUE(g_rect == (RECT{0, 5, 20, 15}));  // the top 20 x 10 of the source, in memory rows
    EXPECT_EQ(g_x, 0);
    EXPECT_EQ(g_y, 0);
    EXPECT_EQ(g_dbpp, 1);
    EXPECT_EQ(g_sbpp, 3);
    EXPECT_EQ(g_passA, 0);
    EXPECT_EQ(g_passB, 0);
    // An offset of 25 lies outside the 20-pixel-wide destination, so nothing is called; the null
    // callback also returns 0, which leaves a single recorded call.
    EXPECT_EQ(dst.ProcessClipped(CaptureBlock, &big, nullptr, 25, 0), 0);
    EXPECT_EQ(dst.ProcessClipped(nullptr, &big, nullptr, 0, 0), 0);
    EXPECT_EQ(g_calls, 1);

    // Null rectangles mean the whole of each image, 20 x 10 and 30 x 15.
    EXPECT_EQ(dst.ProcessResize(CaptureResize, &big, nullptr, nullptr, 3), 20 * 1000 + 30 + 3);
    EXPECT_TRUE(g_dr == (RECT{0, 0, 20, 10}));
    EXPECT_TRUE(g_sr == (RECT{0, 0, 30, 15}));
    EXPECT_EQ(dst.ProcessResize(nullptr, &big, nullptr, nullptr), 0);
}

// The pass-through values reach a callback whole: a pointer-wide value (a parameter record's
// address) is not cut to 32 bits in the 64-bit program.
TEST(DibImage, ProcessClippedPassesPointerWideValues) {
    CDibImage dst, src;
    ASSERT_TRUE(dst.Create(4, 4, 8));
    ASSERT_TRUE(src.Create(4, 4, 8));
    // These values lie far outside the 32-bit range, so any narrowing would change them.
    const intptr_t wide = INTPTR_MAX - 5, low = INTPTR_MIN + 3;
    ASSERT_EQ(dst.ProcessClipped(CaptureBlock, &src, nullptr, 0, 0, wide, low), 42);
    EXPECT_EQ(g_passA, wide);
    EXPECT_EQ(g_passB, low);
}
