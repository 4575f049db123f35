/*
 * Checks the picture-file layer against real files: SaveImageFile and LoadImageFile choose a codec
 * (BMP, PNG, TIFF, JPEG, GIF) by extension, and format-specific loaders and writers are also
 * called directly. Synthetic pictures come from Level(), whose value depends only on position and
 * channel, so a loaded image can be checked against a formula rather than against a stored copy.
 * Other helpers write files straight through libpng, libtiff, libjpeg or hand-built GIF bytes, or
 * corrupt saved files at known offsets. The tests check the loaded depth, row order, channel order
 * and sample alignment. They also check that failed loads and saves leave the caller's image and
 * any existing file as they were, that a declared chunk length does not drive memory use, and that
 * PNG work can run on two threads at once.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include "image/DibImage.h"
#include "image/PictureFile.h"
#include "support/WindowHarness.h"

using testing_support::MakeScratchDir;

namespace {

// Default picture size. MakePicture, MakeDeepPicture and every comparison loop in the deep-sample
// test use it, and the round trips assert the loaded width and height against it.
const int kW = 64, kH = 48;

// A smooth picture (JPEG keeps it well): channel c of pixel x of memory row y.
int Level(int x, int y, int c) { return (x * 2 + y + c * 30) & 0xFF; }

// 8-bit levels in 8-, 24- and 32-bit images; 12-bit LSB-aligned samples (the level << 4) in deep
// ones, so that every reduction to 8 bits gives the level back.
CDibImage MakePicture(int bpp, int w = kW, int h = kH) {
    // EXPECT rather than ASSERT: gtest's ASSERT macros can only be used in functions that return
    // void, and this helper returns the image.
    CDibImage img;
    EXPECT_TRUE(img.Create(w, h, bpp));
    // The depths 16, 48 and 64 hold 16-bit samples (1, 3 or 4 per pixel). Every other depth holds
    // one byte per channel.
    const bool deep = bpp == 16 || bpp == 48 || bpp == 64;
    // For example, 48 bits give 3 channels of uint16_t and 32 bits give 4 channels of bytes.
    // Sample() uses the same rule, so writer and reader agree on the layout.
    const int channels = deep ? bpp / 16 : bpp / 8;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < channels; ++c) {
                // A deep sample is the level shifted up by 4, so level 200 becomes 3200 (0x0C80).
                // That is a 12-bit value whose top 8 bits are the level again.
                if (deep)
                    reinterpret_cast<uint16_t*>(img.Row(y))[x * channels + c] = static_cast<uint16_t>(Level(x, y, c) << 4);
                else
                    img.Row(y)[x * channels + c] = static_cast<BYTE>(Level(x, y, c));
            }
        }
    }
    return img;
}

// Reads channel c of pixel x in memory row y as a raw sample: a uint16_t for the deep depths, a
// byte otherwise. No shift or scaling is applied.
int Sample(const CDibImage& img, int x, int y, int c) {
    const bool deep = img.m_nBpp == 16 || img.m_nBpp == 48 || img.m_nBpp == 64;
    const int channels = deep ? img.m_nBpp / 16 : img.m_nBpp / 8;
    return deep ? reinterpret_cast<const uint16_t*>(img.Row(y))[x * channels + c] : img.Row(y)[x * channels + c];
}

// Largest and mean difference of the first `channels` channels against Level() << shift.
struct Diff { int max = 0; double mean = 0; };
// Compares the first `channels` channels of every pixel with Level() shifted by `shift`. It
// returns the largest absolute error and the mean error over all compared samples.
Diff Compare(const CDibImage& img, int channels, int shift) {
    Diff d;
    long total = 0;
    for (int y = 0; y < img.m_nHeight; ++y)
        for (int x = 0; x < img.m_nWidth; ++x)
            for (int c = 0; c < channels; ++c) {
                // With shift 4 the expectation is the 12-bit LSB-aligned sample MakePicture wrote,
                // so a deep image that kept its samples compares with a difference of 0.
                int e = std::abs(Sample(img, x, y, c) - (Level(x, y, c) << shift));
                d.max = std::max(d.max, e);
                total += e;
            }
    // The mean is taken over width × height × channels samples. A JPEG row with maxDiff 12 allows
    // a mean of up to 3.
    d.mean = static_cast<double>(total) / (img.m_nWidth * img.m_nHeight * channels);
    return d;
}

// Returns the file's bytes, or an empty vector when the file cannot be opened, so a missing file
// looks like an empty one to callers.
std::vector<BYTE> ReadBytes(const std::wstring& path) {
    std::vector<BYTE> data;
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f) return data;
    int ch;
    while ((ch = std::fgetc(f)) != EOF) data.push_back(static_cast<BYTE>(ch));
    std::fclose(f);
    return data;
}

// ASSERT_TRUE in a void helper only returns from this helper; the calling test goes on, with the
// failure recorded.
void WriteBytes(const std::wstring& path, const std::vector<BYTE>& data) {
    FILE* f = _wfopen(path.c_str(), L"wb");
    ASSERT_TRUE(f);
    // An empty vector still creates a zero-length file. The "jpeg empty" case relies on this.
    if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

// True for any existing path, folders included. The tests use it to prove that a refused save left
// no file behind.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

// The table covers every depth against every format. BMP and TIFF keep the depth. PNG files load
// at 8 bits per sample (16 to 8, 48 to 24, 64 to 32). JPEG keeps 8-bit grey, or loads as 24-bit
// colour and drops alpha.
TEST(PictureFile, RoundTripsEveryDepth) {
    std::wstring dir = MakeScratchDir(L"pic_roundtrip");
    // What each format gives back: the loaded depth, channels compared, the shift of the
    // expected samples (4: 12-bit samples, 0: 8-bit levels) and the largest allowed difference.
    struct Row { const wchar_t* ext; int bpp; int loadedBpp; int channels; int shift; int maxDiff; } rows[] = {
        {L".bmp", 8, 8, 1, 0, 0},    {L".bmp", 16, 16, 1, 4, 0},  {L".bmp", 24, 24, 3, 0, 0},
        {L".bmp", 32, 32, 4, 0, 0},  {L".bmp", 48, 48, 3, 4, 0},  {L".bmp", 64, 64, 4, 4, 0},
        {L".png", 8, 8, 1, 0, 0},    {L".png", 16, 8, 1, 0, 0},   {L".png", 24, 24, 3, 0, 0},
        {L".png", 32, 32, 4, 0, 0},  {L".png", 48, 24, 3, 0, 0},  {L".png", 64, 32, 4, 0, 0},
        {L".tif", 8, 8, 1, 0, 0},    {L".tif", 16, 16, 1, 4, 0},  {L".tiff", 24, 24, 3, 0, 0},
        {L".tif", 32, 32, 4, 0, 0},  {L".tif", 48, 48, 3, 4, 0},  {L".TIF", 64, 64, 4, 4, 0},
        {L".jpg", 8, 8, 1, 0, 6},    {L".jpg", 16, 8, 1, 0, 6},   {L".jpeg", 24, 24, 3, 0, 12},
        {L".jpg", 32, 24, 3, 0, 12}, {L".jpg", 48, 24, 3, 0, 12}, {L".JPG", 64, 24, 3, 0, 12},
    };
    // Each row saves a fresh picture, checks that the source survived the save, loads it back and
    // compares the samples.
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.bpp << " bits");
        CDibImage img = MakePicture(r.bpp);
        CDibImage before(img);
        // The file name holds only the depth and extension, so the two ".bmp" rows with different
        // depths write different files.
        std::wstring path = dir + L"\\p" + std::to_wstring(r.bpp) + r.ext;
        // The last two arguments are the bit count and LSB-alignment flag, as the deep test names
        // them: 12-bit samples held LSB-aligned, matching MakePicture.
        ASSERT_EQ(SaveImageFile(path.c_str(), img, 95, 12, 1), 1);
        // A byte-for-byte check of the whole pixel buffer. A save that reduces or realigns deep
        // samples must do it on a copy, not on the caller's image.
        EXPECT_EQ(std::memcmp(img.m_pBits, before.m_pBits, img.BufferSize()), 0) << "the caller's image is kept";
        CDibImage back;
        // The loader is told the samples are 12-bit. For a 16-bit PNG read from disk, this still
        // yields 8-bit levels, as loadedBpp shows.
        ASSERT_EQ(LoadImageFile(path.c_str(), back, 12), 1);
        ASSERT_EQ(back.m_nBpp, r.loadedBpp);
        ASSERT_EQ(back.m_nWidth, kW);
        ASSERT_EQ(back.m_nHeight, kH);
        Diff d = Compare(back, r.channels, r.shift);
        EXPECT_LE(d.max, r.maxDiff);
        // Along with the maximum, the mean must stay within a quarter of maxDiff. For lossless
        // rows both must therefore be exactly 0.
        EXPECT_LE(d.mean, r.maxDiff / 4.0);
        // Only 8-bit images that own a device context are checked. There, the colour table must be
        // the grey ramp, so that level 77 displays as grey 77.
        if (r.loadedBpp == 8 && back.m_hDC) {
            RGBQUAD t[256];
            // GetDIBColorTable returns the number of entries it copied. All 256 must be present.
            ASSERT_EQ(GetDIBColorTable(back.m_hDC, 0, 256, t), 256u);
            EXPECT_EQ(t[77].rgbRed, 77);
            EXPECT_EQ(t[77].rgbBlue, 77);
        }
    }
}

namespace {

// A deep picture of N-bit samples: the 8-bit level on top with low bits below it that differ
// from pixel to pixel, held LSB-aligned or MSB-aligned.
int DeepSample(int x, int y, int c, int bits) {
    // At 8 bits or fewer there are no low bits: the sample is just the level.
    if (bits <= 8) return Level(x, y, c);
    // For example, x=3, y=0, c=1, bits=12: Level is 36, 36 << 4 is 576, and the low bits are
    // (21+1) & 15 = 6, giving 582.
    return (Level(x, y, c) << (bits - 8)) | ((x * 7 + c) & ((1 << (bits - 8)) - 1));
}
// MSB-aligned samples move the N-bit value to the top of 16 bits: the 12-bit 582 is held as 582 <<
// 4 = 9312. At 16 bits both alignments are the same.
int HeldSample(int x, int y, int c, int bits, int lsb) { return lsb ? DeepSample(x, y, c, bits) : DeepSample(x, y, c, bits) << (16 - bits); }

// Only for the 16-bit-per-sample depths 16, 48 and 64; channels are bpp / 16. Every sample goes
// through HeldSample, so the same formula can be used to check it.
CDibImage MakeDeepPicture(int bpp, int bits, int lsb) {
    CDibImage img;
    EXPECT_TRUE(img.Create(kW, kH, bpp));
    const int channels = bpp / 16;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < channels; ++c)
                reinterpret_cast<uint16_t*>(img.Row(y))[x * channels + c] = static_cast<uint16_t>(HeldSample(x, y, c, bits, lsb));
    return img;
}

// What a loaded deep picture holds: its top 8 bits, the N-bit sample LSB-aligned, or the samples
// as they were held.
enum class Back { Top8, Significant, AsHeld };

}  // namespace

// Every format × depth × bit count × alignment combination is saved and then loaded with the same
// bit count. Each format's expected result is fixed in the table below.
TEST(PictureFile, DeepPicturesOfEveryBitCountAndAlignmentLoadBack) {
    std::wstring dir = MakeScratchDir(L"pic_deepalign");
    // Per format: the loaded depth of 16-, 48- and 64-bit pictures, the channels compared, what
    // the samples are, the largest allowed difference and whether full 16-bit samples are taken.
    struct Format {
        // Extension that picks the codec in SaveImageFile and LoadImageFile.
        const wchar_t* ext;
        // Loaded depths, indexed like depths[] below (16, 48, 64).
        int loadedBpp[3];
        int channels[3];
        // Kind of value expected after loading, checked with Level, DeepSample or HeldSample.
        Back back;
        int maxDiff;
        // False for JPEG, which must refuse 16-bit samples and leave no file.
        bool takes16;
    } formats[] = {
        {L".png", {8, 24, 32}, {1, 3, 4}, Back::Top8, 0, true},
        {L".tif", {16, 48, 64}, {1, 3, 4}, Back::Significant, 0, true},
        {L".jpg", {8, 24, 24}, {1, 3, 3}, Back::Top8, 12, false},
        {L".bmp", {16, 48, 64}, {1, 3, 4}, Back::AsHeld, 0, true},
    };
    // The three deep depths: one, three and four 16-bit samples per pixel.
    const int depths[3] = {16, 48, 64};
    for (const auto& f : formats) {
        for (int d = 0; d < 3; ++d) {
            // 10, 12, 13 and 14 bits leave low bits below the level; 16 bits uses the whole word.
            for (int bits : {10, 12, 13, 14, 16}) {
                for (int lsb : {0, 1}) {
                    // The trace names the format, depth, bit count and alignment, so a failure
                    // points at one file.
                    SCOPED_TRACE(testing::Message() << std::string(f.ext, f.ext + wcslen(f.ext)) << " " << depths[d]
                                                    << " bpp, " << bits << " bits, LSB-aligned " << lsb);
                    CDibImage img = MakeDeepPicture(depths[d], bits, lsb);
                    // Each combination gets its own file, e.g. "d48_12_0.png".
                    std::wstring path = dir + L"\\d" + std::to_wstring(depths[d]) + L"_" + std::to_wstring(bits) +
                                        L"_" + std::to_wstring(lsb) + f.ext;
                    // The save reports 1 on success and 0 on refusal.
                    const int saved = SaveImageFile(path.c_str(), img, 95, bits, lsb);
                    // JPEG has no path for full 16-bit samples, so both the refusal and the
                    // absence of the file are checked.
                    if (bits == 16 && !f.takes16) {
                        EXPECT_EQ(saved, 0) << "no reduction of full 16-bit samples";
                        EXPECT_FALSE(Exists(path));
                        continue;
                    }
                    ASSERT_EQ(saved, 1);
                    CDibImage back;
                    // Loading with the same bit count the file was saved with.
                    ASSERT_EQ(LoadImageFile(path.c_str(), back, bits), 1);
                    ASSERT_EQ(back.m_nBpp, f.loadedBpp[d]);
                    // BMP shifts MSB-aligned 16-bit samples of 12 to 14 bits down; all else stays.
                    Back kind = f.back;
                    // Other BMP cases (48 and 64 bits, 10 or 16 bits, or LSB-aligned samples) stay
                    // exactly as held in memory.
                    if (kind == Back::AsHeld && depths[d] == 16 && !lsb && bits >= 12 && bits <= 14) kind = Back::Significant;
                    int maxDiff = 0;
                    long total = 0;
                    for (int y = 0; y < kH; ++y)
                        for (int x = 0; x < kW; ++x)
                            for (int c = 0; c < f.channels[d]; ++c) {
                                // Top8 compares with the 8-bit level, Significant with the N-bit
                                // sample LSB-aligned, and AsHeld with the 16-bit word as it was in
                                // memory before saving.
                                const int expect = kind == Back::Top8 ? Level(x, y, c)
                                                   : kind == Back::Significant ? DeepSample(x, y, c, bits)
                                                                               : HeldSample(x, y, c, bits, lsb);
                                const int e = std::abs(Sample(back, x, y, c) - expect);
                                maxDiff = std::max(maxDiff, e);
                                total += e;
                            }
                    EXPECT_LE(maxDiff, f.maxDiff);
                    // The mean bound uses the same quarter-of-maxDiff rule as the round-trip test,
                    // so lossless formats must match every sample.
                    EXPECT_LE(static_cast<double>(total) / (kW * kH * f.channels[d]), f.maxDiff / 4.0);
                }
            }
        }
    }
}

namespace {

// The top row of a PNG file as libpng gives it without any transformation.
std::vector<BYTE> ReadPngTopRow(const std::wstring& path) {
    // Reads through libpng with PNG_TRANSFORM_IDENTITY. The row keeps the file's own layout:
    // 16-bit samples most significant byte first, colour as R, G, B.
    std::vector<BYTE> row;
    FILE* f = _wfopen(path.c_str(), L"rb");
    // An unopenable file gives an empty row. The caller's ASSERT_GE on the size catches this.
    if (!f) return row;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    // rows[0] is the first row stored in the file, which is the picture's top row.
    png_bytepp rows = png_get_rows(png, info);
    // Copies exactly png_get_rowbytes bytes, e.g. 64 × 3 × 2 = 384 for a 48-bit picture.
    row.assign(rows[0], rows[0] + png_get_rowbytes(png, info));
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return row;
}

}  // namespace

// Saves 16-, 48- and 64-bit pictures as PNG, reads the file's raw bytes, and then loads them
// through the memory loader, which keeps the depth.
TEST(PictureFile, SixteenBitSamplesKeepTheirDepthInMemoryPngAndTiff) {
    std::wstring dir = MakeScratchDir(L"pic_deep");
    for (int bpp : {16, 48, 64}) {
        CDibImage img = MakePicture(bpp);
        std::wstring png = dir + L"\\d" + std::to_wstring(bpp) + L".png";
        ASSERT_EQ(SaveImageFile(png.c_str(), img, 90, 12, 1), 1);
        auto bytes = ReadBytes(png);
        // 8 signature bytes plus the 25-byte IHDR chunk make 33. Byte 24 (8 + length 4 + type 4 +
        // width 4 + height 4) is IHDR's bit depth.
        ASSERT_GT(bytes.size(), 33u);
        EXPECT_EQ(bytes[24], 16) << "16 bits per sample in the file";
        // The file holds MSB-aligned samples, most significant byte first, R before B, top row first.
        auto top = ReadPngTopRow(png);
        const int channels = bpp / 16;
        // Memory holds B, G, R, so the file's red is memory channel 2.
        const int first = channels == 1 ? 0 : 2;  // the file's first channel: grey, or red
        ASSERT_GE(top.size(), 2u);
        // The file's top row is memory row kH - 1 because memory rows run bottom-up. The sample
        // must be Level << 8: the 12-bit value (Level << 4) moved up 4 more bits to the top of 16.
        EXPECT_EQ((top[0] << 8) | top[1], Level(0, kH - 1, first) << 8) << bpp;
        CDibImage back;
        // Unlike LoadImageFile, which strips 16-bit PNG samples to 8 bits, the memory loader keeps
        // 16 bits and brings the 12-bit samples back LSB-aligned.
        ASSERT_EQ(LoadPngMemory(bytes.data(), bytes.size(), back, 12), 1);
        EXPECT_EQ(back.m_nBpp, bpp);
        // Shift 4: the loaded samples must equal the 12-bit values MakePicture wrote, with no
        // difference at all.
        EXPECT_EQ(Compare(back, bpp / 16, 4).max, 0) << bpp;
    }
    // Full 16-bit samples: no shift, and TIFF's R, G, B order still becomes B, G, R.
    CDibImage img = MakePicture(48);
    // 0xFFFF uses all 16 bits, so any shift or 12-bit masking during the round trip would show up
    // here.
    reinterpret_cast<uint16_t*>(img.Row(0))[0] = 0xFFFF;
    std::wstring tif = dir + L"\\full.tif";
    // Bit count 16 with LSB flag 1: the samples already fill the word.
    ASSERT_EQ(SaveImageFile(tif.c_str(), img, 90, 16, 1), 1);
    CDibImage back;
    ASSERT_EQ(LoadImageFile(tif.c_str(), back, 16), 1);
    // The whole buffer must match, which also proves the R, G, B order in the file became B, G, R
    // again.
    EXPECT_EQ(std::memcmp(back.m_pBits, img.m_pBits, img.BufferSize()), 0);
    // MSB-aligned 12-bit samples are written as they are and loaded as 12-bit.
    CDibImage msb = MakePicture(16);
    // Shifting each sample left by 4 turns the 12-bit LSB-aligned values into MSB-aligned ones.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) reinterpret_cast<uint16_t*>(msb.Row(y))[x] <<= 4;
    // Flag 0 tells the writer the 12-bit samples sit at the top of each word.
    ASSERT_EQ(SaveImageFile(tif.c_str(), msb, 90, 12, 0), 1);
    ASSERT_EQ(LoadImageFile(tif.c_str(), back, 12), 1);
    // They load back LSB-aligned, so Compare with shift 4 finds the original 12-bit values.
    EXPECT_EQ(Compare(back, 1, 4).max, 0);
}

// A 3 × 2 grey 16-bit image; only its first two samples are set.
TEST(PictureFile, BmpOfMsbAlignedSamplesLeavesTheImageUntouched) {
    std::wstring path = MakeScratchDir(L"pic_bmp16") + L"\\m.bmp";
    CDibImage img;
    ASSERT_TRUE(img.Create(3, 2, 16));
    auto* s = reinterpret_cast<uint16_t*>(img.m_pBits);
    // 0xFFF0 and 0x1230 are the 12-bit values 0xFFF and 0x123 held MSB-aligned.
    s[0] = 0xFFF0;
    s[1] = 0x1230;
    // Saved with bit count 12 and flag 0 (MSB-aligned).
    ASSERT_EQ(SaveImageFile(path.c_str(), img, 90, 12, 0), 1);
    // After the save, the source must still hold the MSB-aligned words.
    EXPECT_EQ(s[0], 0xFFF0);
    EXPECT_EQ(s[1], 0x1230);
    CDibImage back;
    // Loaded with the BMP loader alone, which takes no bit count.
    ASSERT_EQ(back.LoadBmpFile(path.c_str()), 1);
    // The file holds the samples shifted down by 4: 0xFFF0 comes back as 0x0FFF.
    EXPECT_EQ(reinterpret_cast<uint16_t*>(back.m_pBits)[0], 0x0FFF);
    EXPECT_EQ(reinterpret_cast<uint16_t*>(back.m_pBits)[1], 0x0123);
}

// The extension alone picks the codec, case-insensitively, from a fixed list. An extension outside
// the list, or one on a folder, is refused both ways. So is content that does not match its
// extension.
TEST(PictureFile, ExtensionRules) {
    std::wstring dir = MakeScratchDir(L"pic_ext");
    CDibImage img = MakePicture(24);
    // ".JPG" in capitals and the four-letter ".tiff" are both accepted; ".jpe" is not.
    std::wstring jpg = dir + L"\\PICTURE.JPG", tiff = dir + L"\\picture.tiff", jpe = dir + L"\\picture.jpe";
    ASSERT_EQ(SaveImageFile(jpg.c_str(), img, 90, 10, 1), 1);
    ASSERT_EQ(SaveImageFile(tiff.c_str(), img, 90, 10, 1), 1);
    // A JPEG file begins with byte 0xFF.
    EXPECT_EQ(ReadBytes(jpg)[0], 0xFF);
    // The TIFF writer produces a file whose first byte is 'I'.
    EXPECT_EQ(ReadBytes(tiff)[0], 'I');
    CDibImage back;
    EXPECT_EQ(LoadImageFile(jpg.c_str(), back, 10), 1);
    EXPECT_EQ(LoadImageFile(tiff.c_str(), back, 10), 1);
    // An unknown extension is refused before any file is created.
    EXPECT_EQ(SaveImageFile(jpe.c_str(), img, 90, 10, 1), 0);
    EXPECT_FALSE(Exists(jpe));
    // A valid JPEG under the ".jpe" name is still refused on load, so detection does not fall back
    // to the content.
    WriteBytes(jpe, ReadBytes(jpg));
    EXPECT_EQ(LoadImageFile(jpe.c_str(), back, 10), 0);
    // The extension belongs to the file name, not to a folder.
    CreateDirectoryW((dir + L"\\folder.png").c_str(), nullptr);
    std::wstring noExt = dir + L"\\folder.png\\picture";
    WriteBytes(noExt, ReadBytes(jpg));
    EXPECT_EQ(LoadImageFile(noExt.c_str(), back, 10), 0);
    EXPECT_EQ(SaveImageFile(noExt.c_str(), img, 90, 10, 1), 0);
    // A ".jpg" that is a BMP is refused by the JPEG check.
    std::wstring bmp = dir + L"\\real.bmp", fake = dir + L"\\fake.jpg";
    // A real BMP is saved and then copied under a ".jpg" name.
    ASSERT_EQ(SaveImageFile(bmp.c_str(), img, 90, 10, 1), 1);
    WriteBytes(fake, ReadBytes(bmp));
    // A 4 × 4 8-bit picture whose size and depth must survive the refused load.
    CDibImage kept = MakePicture(8, 4, 4);
    EXPECT_EQ(LoadImageFile(fake.c_str(), kept, 10), 0);
    EXPECT_EQ(kept.m_nBpp, 8);
    EXPECT_EQ(kept.m_nWidth, 4);
}

// 40 bits per pixel has no writer in any format. Each attempt must return 0 and create nothing.
TEST(PictureFile, FortyBitSaveRefusedInEveryFormat) {
    std::wstring dir = MakeScratchDir(L"pic_40");
    CDibImage img;
    ASSERT_TRUE(img.Create(8, 8, 40));
    for (const wchar_t* ext : {L".bmp", L".jpg", L".png", L".tif", L".tiff"}) {
        std::wstring path = dir + L"\\forty" + ext;
        EXPECT_EQ(SaveImageFile(path.c_str(), img, 90, 10, 1), 0) << ext;
        EXPECT_FALSE(Exists(path)) << ext;
    }
    // An image that was never created is refused too.
    CDibImage empty;
    EXPECT_EQ(SaveImageFile((dir + L"\\empty.png").c_str(), empty, 90, 10, 1), 0);
    // JPEG of 16-bit samples needs N below 16 (the reduction has no 16-bit form).
    CDibImage full = MakePicture(16);
    // JPEG can only take reduced deep samples, so bit count 16 on a 16-bit picture is refused and
    // no file appears.
    EXPECT_EQ(SaveImageFile((dir + L"\\full.jpg").c_str(), full, 90, 16, 1), 0);
    EXPECT_FALSE(Exists(dir + L"\\full.jpg"));
}

namespace {

// Writes a PNG with libpng directly (rows given top row first).
void WritePng(const std::wstring& path, int w, int h, int colourType, int depth, const std::vector<BYTE>& rows,
              bool interlace = false, const std::vector<png_color>& palette = {}, const std::vector<BYTE>& trns = {},
              const png_color_16* trnsColour = nullptr) {
    // Writes a PNG straight through libpng, without the program's writer. This gives layouts that
    // writer never produces: palette, grey-alpha, 1-bit, interlaced, and 16-bit RGB.
    FILE* f = _wfopen(path.c_str(), L"wb");
    ASSERT_TRUE(f);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    // With interlace set, libpng writes the image as Adam7 passes; png_write_image sends all
    // passes from the same full row table.
    png_set_IHDR(png, info, w, h, depth, colourType, interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette is written only when one is given, as palette files need.
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    // tRNS takes either per-index alphas (palette files) or a single transparent colour, whichever
    // the caller gives.
    if (!trns.empty() || trnsColour)
        png_set_tRNS(png, info, trns.empty() ? nullptr : trns.data(), static_cast<int>(trns.size()), trnsColour);
    png_write_info(png, info);
    // rows must hold h rows of equal length, e.g. 189 bytes for 7 rows gives 27 bytes per row (9
    // pixels × 3).
    size_t rowBytes = rows.size() / h;
    std::vector<png_bytep> table(h);
    // libpng takes non-const row pointers but only reads them when writing.
    for (int y = 0; y < h; ++y) table[y] = const_cast<BYTE*>(rows.data()) + y * rowBytes;
    png_write_image(png, table.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

}  // namespace

// Reads PNGs written by libpng directly and checks how each layout is mapped into memory: depth,
// row order and channel order.
TEST(PictureFile, PngLayoutsFromOtherWriters) {
    std::wstring dir = MakeScratchDir(L"pic_pnglayout");
    CDibImage img;
    // Palette with transparency: 32-bit B, G, R, A; the first file row is the top memory row.
    std::wstring pal = dir + L"\\pal.png";
    // 2 × 2 with indices {0, 1 / 1, 0}: entry 0 is red with alpha 128, entry 1 is blue with alpha
    // 255.
    WritePng(pal, 2, 2, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 1, 0}, false, {{255, 0, 0}, {0, 0, 255}}, {128, 255});
    ASSERT_EQ(LoadPngFile(pal.c_str(), img, 10), 1);
    EXPECT_EQ(img.m_nBpp, 32);
    // In a 2-row bottom-up image, Row(1) is the top row.
    const BYTE* top = img.Row(1);
    EXPECT_EQ(top[0], 0);     // blue of red
    EXPECT_EQ(top[2], 255);   // red
    EXPECT_EQ(top[3], 128);   // its alpha
    EXPECT_EQ(top[4], 255);   // second pixel blue
    // Grey with alpha becomes colour with alpha (a 16-bit image holds one sample per pixel).
    std::wstring ga = dir + L"\\ga.png";
    // One grey-alpha pixel: grey 200, alpha 60.
    WritePng(ga, 1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {200, 60});
    ASSERT_EQ(LoadPngFile(ga.c_str(), img, 10), 1);
    EXPECT_EQ(img.m_nBpp, 32);
    // Grey is copied into blue, green and red (bytes 0 to 2) and alpha goes to byte 3.
    EXPECT_EQ(img.m_pBits[0], 200);
    EXPECT_EQ(img.m_pBits[2], 200);
    EXPECT_EQ(img.m_pBits[3], 60);
    // 1-bit grey expands to 8-bit levels; interlaced files are read whole.
    std::wstring bits1 = dir + L"\\one.png";
    // 0xA0 is bits 1010 0000, so the first eight pixels expand to 255, 0, 255, 0, 0, 0, 0, 0.
    WritePng(bits1, 8, 1, PNG_COLOR_TYPE_GRAY, 1, {0xA0});
    ASSERT_EQ(LoadPngFile(bits1.c_str(), img, 10), 1);
    EXPECT_EQ(img.m_nBpp, 8);
    EXPECT_EQ(img.m_pBits[0], 255);
    EXPECT_EQ(img.m_pBits[1], 0);
    EXPECT_EQ(img.m_pBits[2], 255);
    // Values i × 5 wrap modulo 256, so neighbouring bytes differ and a swapped channel or row
    // would show up.
    std::vector<BYTE> rgb(9 * 7 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<BYTE>(i * 5);
    // An interlaced 9 × 7 file, an odd size, so the Adam7 passes do not cover the picture evenly.
    std::wstring inter = dir + L"\\inter.png";
    WritePng(inter, 9, 7, PNG_COLOR_TYPE_RGB, 8, rgb, true);
    ASSERT_EQ(LoadPngFile(inter.c_str(), img, 10), 1);
    EXPECT_EQ(img.m_nBpp, 24);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            // File row y is memory row 6 - y.
            const BYTE* p = img.Row(6 - y) + x * 3;
            const BYTE* q = rgb.data() + (y * 9 + x) * 3;
            // Memory byte 0 (blue) comes from file byte 2, and memory byte 2 (red) from file byte
            // 0.
            ASSERT_EQ(p[0], q[2]);
            ASSERT_EQ(p[2], q[0]);
        }
    // A 16-bit RGB file loads stripped to 24-bit; from memory it keeps 48 bits, N-bit LSB-aligned.
    std::vector<BYTE> rgb16 = {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xC0};
    std::wstring deep = dir + L"\\deep.png";
    WritePng(deep, 1, 1, PNG_COLOR_TYPE_RGB, 16, rgb16);
    // The file loader strips to 8 bits per sample by keeping each sample's high byte.
    ASSERT_EQ(LoadPngFile(deep.c_str(), img, 10), 1);
    EXPECT_EQ(img.m_nBpp, 24);
    // Blue is 0xFF (from 0xFFC0) and red is 0x12 (from 0x1234).
    EXPECT_EQ(img.m_pBits[0], 0xFF);
    EXPECT_EQ(img.m_pBits[2], 0x12);
    auto bytes = ReadBytes(deep);
    // The memory loader keeps 48 bits and shifts the 16-bit samples down to the requested bit
    // count.
    ASSERT_EQ(LoadPngMemory(bytes.data(), bytes.size(), img, 10), 1);
    EXPECT_EQ(img.m_nBpp, 48);
    const auto* s = reinterpret_cast<const uint16_t*>(img.m_pBits);
    // With 10 bits the shift is 16 - 10 = 6: 0xFFC0 >> 6 is 0x3FF.
    EXPECT_EQ(s[0], 0xFFC0 >> 6);
    EXPECT_EQ(s[1], 0xABCD >> 6);
    EXPECT_EQ(s[2], 0x1234 >> 6);
    // With 13 bits the shift is 3.
    ASSERT_EQ(LoadPngMemory(bytes.data(), bytes.size(), img, 13), 1);
    s = reinterpret_cast<const uint16_t*>(img.m_pBits);
    EXPECT_EQ(s[0], 0xFFC0 >> 3);
    EXPECT_EQ(s[2], 0x1234 >> 3);
    // With 16 bits nothing is shifted.
    ASSERT_EQ(LoadPngMemory(bytes.data(), bytes.size(), img, 16), 1);
    s = reinterpret_cast<const uint16_t*>(img.m_pBits);
    EXPECT_EQ(s[0], 0xFFC0);
    EXPECT_EQ(s[1], 0xABCD);
    EXPECT_EQ(s[2], 0x1234);
}

// Loads PNG resource 301 of type "PNG" from the running program. It holds a 2-pixel-wide, 16-bit
// RGB picture that loads as 48 bits at 10 bits per sample.
TEST(PictureFile, PngResourceOfTheProgram) {
    CDibImage img;
    // The bit count 10 is implied by the checks below, which shift by 6.
    ASSERT_EQ(LoadAppPngResource(img, 301, L"PNG"), 1);
    EXPECT_EQ(img.m_nBpp, 48);
    EXPECT_EQ(img.m_nWidth, 2);
    // Row(0) is the bottom row, which is the resource file's second row.
    const auto* s = reinterpret_cast<const uint16_t*>(img.Row(0));  // bottom row
    EXPECT_EQ(s[0], 0x0FC0 >> 6);  // blue of the file's second row, first pixel
    EXPECT_EQ(s[2], 0xFFC0 >> 6);
    // Resource 302 does not exist. The load fails and the image keeps its depth from the earlier
    // load.
    EXPECT_EQ(LoadAppPngResource(img, 302, L"PNG"), 0);
    EXPECT_EQ(img.m_nBpp, 48);
}

namespace {

// A TIFF written with libtiff directly, one row at a time or as tiles.
struct TiffFixture {
    // An aggregate filled in braces in field order: w, h, bits per sample, samples per pixel,
    // photometric, then the defaulted planar, tiled, orientation, palette and jpeg.
    int w, h, bps, spp, photometric, planar = PLANARCONFIG_CONTIG;
    bool tiled = false;
    int orientation = ORIENTATION_TOPLEFT;
    bool palette = false;
    // Rows are given as R, G, B; libtiff turns them into YCbCr when compressing.
    bool jpeg = false;  // JPEG-compressed YCbCr, written from RGB rows
};

// Writes a TIFF through libtiff with the fixture's layout: either scan lines plane by plane, or 16
// × 16 tiles.
void WriteTiff(const std::wstring& path, const TiffFixture& s, const std::vector<BYTE>& data) {
    TIFF* tif = TIFFOpenW(path.c_str(), "w");
    ASSERT_TRUE(tif);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, s.w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, s.h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, s.bps);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, s.spp);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, s.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, s.planar);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, s.orientation);
    // Room for three colour-map tables of 1 << bps entries each: red, then green, then blue.
    std::vector<uint16_t> map(3 << s.bps);
    if (s.palette) {
        int n = 1 << s.bps;
        for (int i = 0; i < n; ++i) {
            // Multiplying by 257 spreads an 8-bit value over 16 bits: index 1 gives 2570, whose
            // high byte is red 10.
            map[i] = static_cast<uint16_t>(i * 10 * 257);            // red
            map[n + i] = 0;                                          // green
            map[2 * n + i] = static_cast<uint16_t>((255 - i) * 257); // blue
        }
        // The three tables are passed as separate pointers into the one vector.
        TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + n, map.data() + 2 * n);
    }
    if (s.jpeg) {
        // The JPEG settings override the fixture's photometric with YCbCr.
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        // JPEGCOLORMODE_RGB lets libtiff accept RGB rows and do the conversion to YCbCr itself.
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 95);
    }
    if (s.tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
        // data holds one 16 x 16 tile per tile position, row-major.
        tmsize_t tileBytes = TIFFTileSize(tif);
        int n = 0;
        // n counts tile positions row-major; data must hold n full tiles, even for tiles at the
        // picture's edge.
        for (int y = 0; y < s.h; y += 16)
            for (int x = 0; x < s.w; x += 16, ++n)
                TIFFWriteTile(tif, const_cast<BYTE*>(data.data()) + n * tileBytes, x, y, 0, 0);
    } else {
        // JPEG strips are 16 rows, so the 16 × 16 test picture is one strip. Other files get one
        // row per strip.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, s.jpeg ? 16 : 1);
        // Separate planes write each sample plane as its own run of rows.
        size_t planes = s.planar == PLANARCONFIG_SEPARATE ? s.spp : 1;
        // For example, the planes file: 6 bytes / 1 row / 3 planes = 2 bytes per plane row.
        size_t rowBytes = data.size() / s.h / planes;
        for (size_t p = 0; p < planes; ++p)
            for (int y = 0; y < s.h; ++y)
                TIFFWriteScanline(tif, const_cast<BYTE*>(data.data()) + (p * s.h + y) * rowBytes, y,
                                  static_cast<uint16_t>(p));
    }
    TIFFClose(tif);
}

}  // namespace

// Each file below uses a layout that LoadTiffFile must decode without its plain scan-line path.
// Each is checked for depth, row order and channel order.
TEST(PictureFile, TiffLayoutsTheScanLinePathCannotTake) {
    std::wstring dir = MakeScratchDir(L"pic_tifflayout");
    CDibImage probe;
    // The result is ignored; only the call's side effect matters.
    LoadTiffFile(L"Z:\\none.tif", probe, 10);  // quiets libtiff's process-wide handlers first
    CDibImage img;
    // Palette: index i is (R = 10 i, G = 0, B = 255 - i).
    WriteTiff(dir + L"\\pal.tif", {4, 2, 8, 1, PHOTOMETRIC_PALETTE, PLANARCONFIG_CONTIG, false, 1, true},
              {0, 1, 2, 3, 4, 5, 6, 7});
    // Pal.tif is 4 × 2 with indices 0 to 7 (top row 0 to 3, bottom row 4 to 7) and loads as 24-bit
    // colour.
    ASSERT_EQ(LoadTiffFile((dir + L"\\pal.tif").c_str(), img, 10), 1);
    EXPECT_EQ(img.m_nBpp, 24);
    // Pixel 1 of the top row is index 1: red 10 at byte 3 + 2, blue 255 - 1 = 254 at byte 3 + 0.
    EXPECT_EQ(img.Row(1)[3 + 2], 10);   // top row, pixel 1: red 10
    EXPECT_EQ(img.Row(1)[3 + 0], 254);  // blue 254
    // Pixel 0 of the bottom row is index 4: red 4 × 10 = 40.
    EXPECT_EQ(img.Row(0)[2], 40);       // bottom row, pixel 0: index 4
    // Min-is-white grey: 0 is white.
    WriteTiff(dir + L"\\white.tif", {2, 1, 8, 1, PHOTOMETRIC_MINISWHITE}, {0, 200});
    // Samples are inverted: 0 becomes 255 and 200 becomes 55.
    ASSERT_EQ(LoadTiffFile((dir + L"\\white.tif").c_str(), img, 10), 1);
    EXPECT_EQ(img.m_nBpp, 8);
    EXPECT_EQ(img.m_pBits[0], 255);
    EXPECT_EQ(img.m_pBits[1], 55);
    // 1-bit min-is-black.
    WriteTiff(dir + L"\\one.tif", {8, 1, 1, 1, PHOTOMETRIC_MINISBLACK}, {0x81});
    // 0x81 is bits 1000 0001, so only the first and the eighth pixel are white.
    ASSERT_EQ(LoadTiffFile((dir + L"\\one.tif").c_str(), img, 10), 1);
    EXPECT_EQ(img.m_pBits[0], 255);
    EXPECT_EQ(img.m_pBits[1], 0);
    EXPECT_EQ(img.m_pBits[7], 255);
    // Separate planes: R plane, G plane, B plane.
    WriteTiff(dir + L"\\planes.tif", {2, 1, 8, 3, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE}, {10, 11, 20, 21, 30, 31});
    // The three 2-byte planes hold R (10, 11), G (20, 21) and B (30, 31), and are interleaved as
    // B, G, R in memory.
    ASSERT_EQ(LoadTiffFile((dir + L"\\planes.tif").c_str(), img, 10), 1);
    EXPECT_EQ(img.m_nBpp, 24);
    EXPECT_EQ(img.m_pBits[0], 30);
    EXPECT_EQ(img.m_pBits[1], 20);
    EXPECT_EQ(img.m_pBits[2], 10);
    // Byte 5 is red of pixel 1, from the second byte of the R plane.
    EXPECT_EQ(img.m_pBits[5], 11);
    // Tiled RGB, 32 x 16: two tiles, the second one all (1, 2, 3).
    std::vector<BYTE> tiles(2 * 16 * 16 * 3, 0);
    for (size_t i = 16 * 16 * 3; i < tiles.size(); i += 3) tiles[i] = 1, tiles[i + 1] = 2, tiles[i + 2] = 3;
    WriteTiff(dir + L"\\tiled.tif", {32, 16, 8, 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, true}, tiles);
    ASSERT_EQ(LoadTiffFile((dir + L"\\tiled.tif").c_str(), img, 10), 1);
    EXPECT_EQ(img.m_nWidth, 32);
    // x = 20 lies in the second tile (x 16 to 31), so memory holds B = 3 and R = 1.
    EXPECT_EQ(img.Row(5)[20 * 3 + 0], 3);
    EXPECT_EQ(img.Row(5)[20 * 3 + 2], 1);
    // x = 3 lies in the first tile, which is all zeros.
    EXPECT_EQ(img.Row(5)[3 * 3 + 2], 0);
    // Bottom-up orientation: the file's first row is the bottom row.
    WriteTiff(dir + L"\\botleft.tif", {1, 2, 8, 1, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, false,
                                       ORIENTATION_BOTLEFT},
              {10, 20});
    // With ORIENTATION_BOTLEFT the file's first row (10) is the bottom row, so it lands in memory
    // row 0 without the usual flip.
    ASSERT_EQ(LoadTiffFile((dir + L"\\botleft.tif").c_str(), img, 10), 1);
    EXPECT_EQ(img.Row(0)[0], 10);
    EXPECT_EQ(img.Row(1)[0], 20);
    // JPEG-compressed YCbCr strips.
    std::vector<BYTE> ycc(16 * 16 * 3);
    // The bytes are RGB rows (50, 100, 150); the writer converts them to YCbCr.
    for (size_t i = 0; i < ycc.size(); i += 3) ycc[i] = 50, ycc[i + 1] = 100, ycc[i + 2] = 150;
    TiffFixture jpegTiff{16, 16, 8, 3, PHOTOMETRIC_RGB};
    jpegTiff.jpeg = true;
    WriteTiff(dir + L"\\jpeg.tif", jpegTiff, ycc);
    ASSERT_EQ(LoadTiffFile((dir + L"\\jpeg.tif").c_str(), img, 10), 1);
    EXPECT_EQ(img.m_nBpp, 24);
    // Memory is B, G, R, so blue 150 is byte 0. The tolerance of 4 allows for JPEG loss.
    EXPECT_NEAR(img.Row(7)[8 * 3 + 0], 150, 4);
    EXPECT_NEAR(img.Row(7)[8 * 3 + 1], 100, 4);
    EXPECT_NEAR(img.Row(7)[8 * 3 + 2], 50, 4);
    // 12-bit samples: neither path decodes them correctly, so the file is refused.
    WriteTiff(dir + L"\\twelve.tif", {2, 1, 12, 1, PHOTOMETRIC_MINISBLACK}, {0xFF, 0xF0, 0x00});
    CDibImage kept = MakePicture(24, 4, 4);
    // Refused, and the 4 × 4 picture passed in keeps its size.
    EXPECT_EQ(LoadTiffFile((dir + L"\\twelve.tif").c_str(), kept, 12), 0);
    EXPECT_EQ(kept.m_nWidth, 4);
}

namespace {

// A GIF with a 256-entry grey-ramp palette whose entry 7 is pure red. The LZW stream sends every
// pixel as a literal code of 9 bits with a clear code often enough that the width never grows.
std::vector<BYTE> MakeGif(int w, int h, const std::vector<BYTE>& pixels) {
    // The GIF header and logical screen descriptor, with width and height little-endian. The
    // packed byte announces the 256-entry global table that the loop below writes.
    std::vector<BYTE> g = {'G', 'I', 'F', '8', '9', 'a', BYTE(w), BYTE(w >> 8), BYTE(h), BYTE(h >> 8), 0xF7, 0, 0};
    // A grey ramp: entry i is (i, i, i), except entry 7, which is red.
    for (int i = 0; i < 256; ++i) {
        BYTE c[3] = {BYTE(i), BYTE(i), BYTE(i)};
        if (i == 7) c[0] = 255, c[1] = 0, c[2] = 0;
        g.insert(g.end(), c, c + 3);
    }
    // The image descriptor covers the whole screen at (0, 0) with no local table. The trailing 8
    // is the LZW minimum code size, so codes start 9 bits wide.
    g.insert(g.end(), {0x2C, 0, 0, 0, 0, BYTE(w), BYTE(w >> 8), BYTE(h), BYTE(h >> 8), 0, 8});
    std::vector<BYTE> lzw;
    uint32_t acc = 0;
    int nbits = 0;
    // Packs 9-bit codes least significant bit first, pushing whole bytes as they fill.
    auto emit = [&](int code) {
        // For example, code 256 at nbits 0 leaves acc = 0x100. The loop pushes 0x00 and keeps acc
        // = 1 with nbits = 1.
        acc |= static_cast<uint32_t>(code) << nbits;
        nbits += 9;
        while (nbits >= 8) {
            lzw.push_back(static_cast<BYTE>(acc));
            acc >>= 8;
            nbits -= 8;
        }
    };
    for (size_t i = 0; i < pixels.size(); ++i) {
        // A clear code before every 200 pixels. After a clear, entries start at 258 and at most
        // 200 are added, so the table stays below 512 and codes stay 9 bits wide.
        if (i % 200 == 0) emit(256);
        emit(pixels[i]);
    }
    // Code 257 ends the stream.
    emit(257);
    // Flushes the last partial byte, if any.
    if (nbits > 0) lzw.push_back(static_cast<BYTE>(acc));
    // Splits the code bytes into sub-blocks of at most 255 bytes, each preceded by its length.
    for (size_t i = 0; i < lzw.size(); i += 255) {
        size_t n = std::min<size_t>(255, lzw.size() - i);
        g.push_back(static_cast<BYTE>(n));
        g.insert(g.end(), lzw.begin() + i, lzw.begin() + i + n);
    }
    // A zero-length block ends the image data, and 0x3B ends the file.
    g.push_back(0);
    g.push_back(0x3B);
    return g;
}

}  // namespace

// A GIF has no codec of its own here. LoadImageFile goes through the system picture loader and
// must still give a 24-bit image with memory rows bottom-up.
TEST(PictureFile, GifThroughTheSystemLoader) {
    std::wstring dir = MakeScratchDir(L"pic_gif");
    std::vector<BYTE> pixels(20 * 10, 100);
    // Index 7 is red in MakeGif's palette.
    pixels[0] = 7;  // top-left pixel red
    std::wstring path = dir + L"\\p.gif";
    WriteBytes(path, MakeGif(20, 10, pixels));
    CDibImage img;
    ASSERT_EQ(LoadImageFile(path.c_str(), img, 10), 1);
    EXPECT_EQ(img.m_nBpp, 24);
    EXPECT_EQ(img.m_nWidth, 20);
    EXPECT_EQ(img.m_nHeight, 10);
    // Row(9) is the top row: its first pixel has red 255 and blue 0.
    EXPECT_EQ(img.Row(9)[2], 255);
    EXPECT_EQ(img.Row(9)[0], 0);
    // Green of the bottom-left pixel is the grey level 100.
    EXPECT_EQ(img.Row(0)[1], 100);
    // An image with a DC keeps its size.
    CDibImage big;
    ASSERT_TRUE(big.Create(40, 30, 24));
    ASSERT_EQ(big.LoadPictureFile(path.c_str()), 1);
    EXPECT_EQ(big.m_nWidth, 40);
    std::wstring bad = dir + L"\\bad.gif";
    // A header and one stray byte: too short to be a picture.
    WriteBytes(bad, {'G', 'I', 'F', '8', '9', 'a', 1});
    EXPECT_EQ(LoadImageFile(bad.c_str(), img, 10), 0);
    // After the refused load, img still holds the earlier 20-pixel-wide picture.
    EXPECT_EQ(img.m_nWidth, 20);
}

namespace {

// A JPEG written with libjpeg directly (rows top row first), quality 100 without subsampling.
void WriteJpeg(const std::wstring& path, int w, int h, int components, J_COLOR_SPACE space,
               const std::vector<BYTE>& rows) {
    // Writes a JPEG straight through libjpeg so the loader meets grey, colour and CMYK files that
    // the program's own writer does not produce.
    FILE* f = _wfopen(path.c_str(), L"wb");
    ASSERT_TRUE(f);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    // in_color_space must be set before jpeg_set_defaults, which chooses the file's colour space
    // from it.
    jpeg_set_defaults(&cinfo);
    // Quality 100, with TRUE forcing baseline-compatible quantisation tables.
    jpeg_set_quality(&cinfo, 100, TRUE);
    // Sampling factors of 1 for every component mean no chroma subsampling. This has to come after
    // jpeg_set_defaults, which sets the factors.
    for (int c = 0; c < cinfo.num_components; ++c) cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&cinfo, TRUE);
    for (int y = 0; y < h; ++y) {
        // Input rows are packed without padding: w × components bytes each.
        JSAMPROW row = const_cast<BYTE*>(rows.data()) + y * w * components;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(f);
}

}  // namespace

// Reads JPEGs written by libjpeg directly and checks depth, row order and channel order for colour
// and grey, and refusal of CMYK.
TEST(PictureFile, JpegLayoutsFromOtherWriters) {
    std::wstring dir = MakeScratchDir(L"pic_jpeglayout");
    // Colour, 16 x 16: the top half red, the bottom half blue. The first file row is the last
    // memory row, and R, G, B become B, G, R.
    std::vector<BYTE> rgb(16 * 16 * 3, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) rgb[(y * 16 + x) * 3 + (y < 8 ? 0 : 2)] = 255;
    std::wstring colour = dir + L"\\colour.jpg";
    WriteJpeg(colour, 16, 16, 3, JCS_RGB, rgb);
    CDibImage img;
    ASSERT_EQ(LoadJpegFile(colour.c_str(), img), 1);
    EXPECT_EQ(img.m_nBpp, 24);
    // Row(15) is the top row; byte 2 is red. The tolerance of 8 allows for JPEG loss.
    EXPECT_NEAR(img.Row(15)[2], 255, 8);  // top row: red
    EXPECT_NEAR(img.Row(15)[0], 0, 8);
    EXPECT_NEAR(img.Row(0)[0], 255, 8);   // bottom row: blue
    EXPECT_NEAR(img.Row(0)[2], 0, 8);
    // Grey: 8-bit with the grey table, top row first.
    std::vector<BYTE> grey(16 * 16, 30);
    // The first 8 rows, the top half, are 220; the rest stay 30.
    std::fill(grey.begin(), grey.begin() + 16 * 8, 220);
    std::wstring g = dir + L"\\grey.jpg";
    WriteJpeg(g, 16, 16, 1, JCS_GRAYSCALE, grey);
    ASSERT_EQ(LoadJpegFile(g.c_str(), img), 1);
    EXPECT_EQ(img.m_nBpp, 8);
    // The grey load is 8-bit, one byte per pixel, and its top row is memory row 15.
    EXPECT_NEAR(img.Row(15)[3], 220, 4);
    EXPECT_NEAR(img.Row(0)[3], 30, 4);
    // CMYK has no image format here: refused, the image kept.
    std::vector<BYTE> cmyk(8 * 8 * 4, 100);
    std::wstring c = dir + L"\\cmyk.jpg";
    WriteJpeg(c, 8, 8, 4, JCS_CMYK, cmyk);
    EXPECT_EQ(LoadImageFile(c.c_str(), img, 10), 0);
    // After the refusal, img keeps the 8-bit grey picture from the previous load.
    EXPECT_EQ(img.m_nBpp, 8);
    FILE* f = _wfopen(c.c_str(), L"rb");
    ASSERT_TRUE(f);
    // The stream reader refuses the CMYK file as well.
    EXPECT_EQ(LoadJpegStream(f, img), 0);
    std::fclose(f);
}

// Writes through an open Win32 handle and reads back through a FILE* stream, for colour and grey
// pictures.
TEST(PictureFile, JpegStreamAndHandle) {
    std::wstring dir = MakeScratchDir(L"pic_jpeghandle");
    std::wstring path = dir + L"\\thumb.jpg";
    for (int bpp : {24, 8}) {
        CDibImage img = MakePicture(bpp);
        // CREATE_ALWAYS truncates the file left by the previous pass.
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        // Quality 80; the last argument is the progressive flag, as the progressive test below
        // shows.
        EXPECT_EQ(SaveJpegHandle(h, img, 80, 1), 1);
        CloseHandle(h);
        FILE* f = _wfopen(path.c_str(), L"rb");
        ASSERT_TRUE(f);
        CDibImage back;
        EXPECT_EQ(LoadJpegStream(f, back), 1);
        std::fclose(f);
        EXPECT_EQ(back.m_nBpp, 24) << "the stream reader always gives colour";
        if (bpp == 24) {
            // Colour is compared on all three channels, with a mean error of at most 3.
            EXPECT_LE(Compare(back, 3, 0).mean, 3.0);
        } else {
            // A grey picture comes back as colour: red near the level and blue equal to red.
            EXPECT_LE(std::abs(back.Row(10)[20 * 3 + 2] - Level(20, 10, 0)), 6);
            EXPECT_EQ(back.Row(10)[20 * 3 + 0], back.Row(10)[20 * 3 + 2]);
        }
    }
    // A handle that cannot be written: the error comes back as 0.
    HANDLE ro = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(ro, INVALID_HANDLE_VALUE);
    CDibImage img = MakePicture(24);
    EXPECT_EQ(SaveJpegHandle(ro, img, 80, 1), 0);
    CloseHandle(ro);
    CDibImage deep = MakePicture(48);
    // SaveImageFile accepts 48-bit pictures for JPEG (see the round-trip table), but the direct
    // JPEG writer refuses them.
    EXPECT_EQ(SaveJpegFile((dir + L"\\deep.jpg").c_str(), deep, 80, 1), 0);
}

namespace {

// Recomputes a PNG chunk's CRC after an edit. The CRC covers the type and data (len + 4 bytes from
// chunkAt + 4) and sits after the data. For IHDR at 8, len 13: the CRC covers 17 bytes from offset
// 12 and is written at offsets 29 to 32.
void FixPngCrc(std::vector<BYTE>& f, size_t chunkAt) {
    uint32_t len = (f[chunkAt] << 24) | (f[chunkAt + 1] << 16) | (f[chunkAt + 2] << 8) | f[chunkAt + 3];
    uint32_t crc = crc32(0, f.data() + chunkAt + 4, len + 4);
    for (int i = 0; i < 4; ++i) f[chunkAt + 8 + len + i] = static_cast<BYTE>(crc >> (24 - 8 * i));
}

// Writes a 32-bit big-endian value, as PNG and JPEG store numbers.
void PutBe32(std::vector<BYTE>& f, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<BYTE>(v >> (24 - 8 * i));
}
// Writes a 16-bit big-endian value, e.g. a JPEG frame's height or width.
void PutBe16(std::vector<BYTE>& f, size_t at, uint16_t v) {
    f[at] = static_cast<BYTE>(v >> 8);
    f[at + 1] = static_cast<BYTE>(v);
}
// Copies in host byte order, which gives TIFF's little-endian layout only on a little-endian host.
void PutLe32(std::vector<BYTE>& f, size_t at, uint32_t v) { std::memcpy(f.data() + at, &v, 4); }

// Offset of the first JPEG start-of-frame marker's height field.
size_t JpegFrameSize(const std::vector<BYTE>& f) {
    // Looks for FF C0 or FF C2 as raw bytes. The height follows the marker (2), the length (2) and
    // the precision (1), hence i + 5, and the width starts at i + 7.
    for (size_t i = 2; i + 9 < f.size(); ++i)
        if (f[i] == 0xFF && (f[i + 1] == 0xC0 || f[i + 1] == 0xC2)) return i + 5;
    // Returns 0 when no such marker appears.
    return 0;
}

// Offset of the value of a TIFF tag in the first directory (little-endian, SHORT or LONG).
size_t TiffTagValue(const std::vector<BYTE>& f, uint16_t tag) {
    // Offset of the first directory, read from bytes 4 to 7 of a little-endian TIFF.
    uint32_t ifd;
    std::memcpy(&ifd, f.data() + 4, 4);
    uint16_t n;
    // The directory starts with a 2-byte entry count, followed by 12-byte entries.
    std::memcpy(&n, f.data() + ifd, 2);
    for (uint16_t i = 0; i < n; ++i) {
        size_t e = ifd + 2 + i * 12;
        uint16_t t;
        std::memcpy(&t, f.data() + e, 2);
        // Each entry is tag (2), type (2), count (4), then the value at +8. A SHORT value is in
        // the first two of those bytes, so a 4-byte write also clears the two bytes after it.
        if (t == tag) return e + 8;
    }
    // 0 when the tag is absent.
    return 0;
}

}  // namespace

namespace {

// Peak working set of this process so far.
size_t PeakWorkingSet() {
    // cb must hold the structure size before the call.
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof pmc;
    // Returns 0 when the query fails; the memory test asserts that the value is above 0.
    return K32GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc) ? pmc.PeakWorkingSetSize : 0;
}

// 57 bytes: a valid header of a 1 x 1 grey picture, then a text chunk that declares almost
// 1 GB and ends after 16 bytes.
std::vector<BYTE> PngWithHugeTextChunk() {
    // The 8-byte PNG signature.
    std::vector<BYTE> f = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // IHDR of 13 data bytes: width 1, height 1, depth 8, colour type 0 (grey), no interlace. The
    // last four zero bytes are the CRC slot that FixPngCrc fills.
    const BYTE ihdr[] = {0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0, 0, 0, 0, 0};
    f.insert(f.end(), std::begin(ihdr), std::end(ihdr));
    FixPngCrc(f, 8);
    // A tEXt chunk whose length field declares 0x3FFFFFF0 bytes, followed by only 16 bytes of
    // content and no CRC.
    const BYTE text[] = {0x3F, 0xFF, 0xFF, 0xF0, 't', 'E', 'X', 't', 'C', 'o', 'm', 'm', 'e', 'n', 't', 0,
                         'h', 'e', 'l', 'l', 'o', ' ', ' ', ' '};
    // 8 + 25 + 24 = 57 bytes in all, as the test asserts.
    f.insert(f.end(), std::begin(text), std::end(text));
    return f;
}

// An 8-bit grey PNG with a text chunk before and after the picture data and the file gamma given.
void WritePngWithTextAndGamma(const std::wstring& path, BYTE level, double gamma) {
    // The gAMA chunk and the text chunk are set before png_write_info, so they are written ahead
    // of the picture data.
    FILE* f = _wfopen(path.c_str(), L"wb");
    ASSERT_TRUE(f);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, 1, 1, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_gAMA(png, info, gamma);
    char key[] = "Comment", value[] = "a picture with words";
    png_text t = {};
    t.compression = PNG_TEXT_COMPRESSION_NONE;
    t.key = key;
    t.text = value;
    png_set_text(png, info, &t, 1);
    png_write_info(png, info);
    // The single pixel's row is the one level byte.
    png_bytep row = &level;
    png_write_rows(png, &row, 1);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

}  // namespace

// The test passes only if loading a file whose chunk declares about 1 GB keeps the growth of the
// peak working set under 64 MB and refuses the file.
TEST(PictureFile, ChunkDeclaringAGigabyteIsRefusedWithLittleMemory) {
    std::wstring path = MakeScratchDir(L"pic_hugechunk") + L"\\text.png";
    const std::vector<BYTE> file = PngWithHugeTextChunk();
    ASSERT_EQ(file.size(), 57u);
    WriteBytes(path, file);
    // The peak is a running maximum, so only growth past this point counts against the load.
    const size_t before = PeakWorkingSet();
    ASSERT_GT(before, 0u);
    // A 5 × 5 picture whose width must survive both refusals.
    CDibImage img = MakePicture(8, 5, 5);
    EXPECT_EQ(LoadImageFile(path.c_str(), img, 10), 0);
    EXPECT_EQ(LoadPngMemory(file.data(), file.size(), img, 10), 0);
    EXPECT_EQ(img.m_nWidth, 5);
    // 64 << 20 is 67,108,864 bytes, far below the 0x3FFFFFF0 bytes the chunk declares.
    EXPECT_LT(PeakWorkingSet() - before, size_t{64} << 20) << "the chunk's declared length was allocated";
}

// Loads an 8-bit grey PNG that carries a text chunk and a gAMA chunk. The text must not stop the
// load, and the gamma must change the level.
TEST(PictureFile, TextChunksAreSkippedAndTheFileGammaStillApplies) {
    std::wstring dir = MakeScratchDir(L"pic_textgamma");
    // Screen gamma 2.2 against a file gamma of 1/2.2 leaves the level; a linear file brightens it.
    struct Row { double gamma; int low, high; } rows[] = {{1 / 2.2, 127, 129}, {1.0, 180, 192}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.gamma);
        // The name comes from gamma × 100 truncated: 45 and 100.
        std::wstring path = dir + L"\\g" + std::to_wstring(static_cast<int>(r.gamma * 100)) + L".png";
        WritePngWithTextAndGamma(path, 128, r.gamma);
        CDibImage img;
        ASSERT_EQ(LoadImageFile(path.c_str(), img, 10), 1);
        ASSERT_EQ(img.m_nBpp, 8);
        EXPECT_GE(img.m_pBits[0], r.low);
        EXPECT_LE(img.m_pBits[0], r.high);
    }
}

// Each case edits a valid saved file at a known offset and must fail to load. The 5 × 5 8-bit
// picture passed in must keep its size, depth and pixels.
TEST(PictureFile, BrokenFilesAreRefusedAndLoseNothing) {
    std::wstring dir = MakeScratchDir(L"pic_broken");
    CDibImage source = MakePicture(24);
    // The good files come from the program's own writer, so the offsets edited below match its
    // layout.
    std::vector<BYTE> good[4];
    const wchar_t* exts[4] = {L".jpg", L".png", L".tif", L".bmp"};
    for (int i = 0; i < 4; ++i) {
        std::wstring p = dir + L"\\good" + exts[i];
        ASSERT_EQ(SaveImageFile(p.c_str(), source, 90, 10, 1), 1);
        good[i] = ReadBytes(p);
    }
    const auto& jpg = good[0];
    const auto& png = good[1];
    const auto& tif = good[2];
    const auto& bmp = good[3];
    struct Case { const char* name; const wchar_t* ext; std::vector<BYTE> data; };
    std::vector<Case> cases;
    // Copies the base bytes, applies the edit and records the case.
    auto with = [&](const char* name, const wchar_t* ext, const std::vector<BYTE>& base, auto edit) {
        auto f = base;
        edit(f);
        cases.push_back({name, ext, f});
    };
    auto none = [](auto&) {};
    // JPEG
    with("jpeg truncated", L".jpg", jpg, [](auto& f) { f.resize(f.size() / 2); });
    with("jpeg header only", L".jpg", jpg, [](auto& f) { f.resize(200); });
    // Changes the start-of-image marker's second byte.
    with("jpeg wrong magic", L".jpg", jpg, [](auto& f) { f[1] = 0xD9; });
    // Sets the frame height to 0.
    with("jpeg zero height", L".jpg", jpg, [](auto& f) { size_t at = JpegFrameSize(f); f[at] = f[at + 1] = 0; });
    with("jpeg huge size", L".jpg", jpg, [](auto& f) {
        size_t at = JpegFrameSize(f);
        PutBe16(f, at, 65000);
        PutBe16(f, at + 2, 65000);
    });
    // Declares a height of 4000 while the data covers 48 rows.
    with("jpeg lying size", L".jpg", jpg, [](auto& f) { PutBe16(f, JpegFrameSize(f), 4000); });
    with("jpeg empty", L".jpg", {}, none);
    // PNG (IHDR at 8: length, type, width at 16, height at 20)
    with("png truncated", L".png", png, [](auto& f) { f.resize(f.size() / 2); });
    // Drops the last 12 bytes, the IEND chunk (4 length + 4 type + 0 data + 4 CRC).
    with("png without end", L".png", png, [](auto& f) { f.resize(f.size() - 12); });
    with("png wrong magic", L".png", png, [](auto& f) { f[1] = 'Q'; });
    // The width becomes 0 and the CRC is recomputed, so only the size check can refuse the file.
    with("png zero width", L".png", png, [](auto& f) { PutBe32(f, 16, 0); FixPngCrc(f, 8); });
    with("png huge size", L".png", png, [](auto& f) { PutBe32(f, 16, 60000); PutBe32(f, 20, 60000); FixPngCrc(f, 8); });
    with("png lying size", L".png", png, [](auto& f) { PutBe32(f, 20, 4000); FixPngCrc(f, 8); });
    // The width is changed without fixing the CRC, so the CRC check must refuse the file.
    with("png bad crc", L".png", png, [](auto& f) { PutBe32(f, 16, 65); });
    // Just the 8-byte signature.
    with("png signature only", L".png", png, [](auto& f) { f.resize(8); });
    // TIFF
    with("tiff truncated", L".tif", tif, [](auto& f) { f.resize(f.size() / 2); });
    with("tiff wrong magic", L".tif", tif, [](auto& f) { f[0] = 'X'; });
    // Tags 256 and 257 are TIFF's image width and length; 273 holds the strip offsets.
    with("tiff zero width", L".tif", tif, [](auto& f) { PutLe32(f, TiffTagValue(f, 256), 0); });
    with("tiff huge size", L".tif", tif, [](auto& f) {
        PutLe32(f, TiffTagValue(f, 256), 0x7FFFFFF);
        PutLe32(f, TiffTagValue(f, 257), 0x7FFFFFF);
    });
    with("tiff lying height", L".tif", tif, [](auto& f) { PutLe32(f, TiffTagValue(f, 257), 4000); });
    with("tiff strip past end", L".tif", tif, [](auto& f) { PutLe32(f, TiffTagValue(f, 273), 0x7FFFFFF0); });
    // Points the first-directory offset at bytes 4 to 7 past the end of the file.
    with("tiff directory past end", L".tif", tif, [](auto& f) { PutLe32(f, 4, 0x7FFFFFF0); });
    // BMP
    with("bmp truncated", L".bmp", bmp, [](auto& f) { f.resize(f.size() / 2); });
    // Offset 22 is the height in the BMP info header (14-byte file header + header size 4 + width
    // 4).
    with("bmp lying size", L".bmp", bmp, [](auto& f) { PutLe32(f, 22, 4000); });

    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        // Each case gets its own file, named by its index and extension.
        std::wstring path = dir + L"\\broken" + std::to_wstring(i) + c.ext;
        WriteBytes(path, c.data);
        CDibImage img = MakePicture(8, 5, 5);
        EXPECT_EQ(LoadImageFile(path.c_str(), img, 10), 0) << c.name;
        EXPECT_EQ(img.m_nWidth, 5) << c.name;
        EXPECT_EQ(img.m_nBpp, 8) << c.name;
        // Checks one pixel's level, so a load that failed after partly writing pixels would still
        // be caught.
        EXPECT_EQ(img.Row(2)[3], Level(3, 2, 0)) << c.name;
        // The PNG cases are also fed to the memory loader with the same bytes.
        if (std::wstring(c.ext) == L".png") {
            EXPECT_EQ(LoadPngMemory(c.data.data(), c.data.size(), img, 10), 0) << c.name;
            EXPECT_EQ(img.m_nWidth, 5) << c.name;
        }
    }
    CDibImage img;
    // A missing file, a null path and null memory with a nonzero size must all return 0.
    EXPECT_EQ(LoadImageFile((dir + L"\\missing.png").c_str(), img, 10), 0);
    EXPECT_EQ(LoadImageFile(nullptr, img, 10), 0);
    EXPECT_EQ(LoadPngMemory(nullptr, 100, img, 10), 0);
    // LastPngError must hold a message after the failed memory load.
    EXPECT_FALSE(LastPngError().empty());
}

// Each of the four writers must report failure when the target folder does not exist.
TEST(PictureFile, SavesIntoAMissingFolderFail) {
    CDibImage img = MakePicture(24);
    for (const wchar_t* ext : {L".bmp", L".jpg", L".png", L".tif"}) {
        std::wstring path = std::wstring(L"Z:\\nonexistent-folder-dv\\x") + ext;
        EXPECT_EQ(SaveImageFile(path.c_str(), img, 90, 10, 1), 0) << ext;
    }
}

namespace {

// Names of the files in `dir`.
std::vector<std::wstring> FilesIn(const std::wstring& dir) {
    // Lists only the non-folder entries of dir, in the order FindNextFileW gives them. Returns an
    // empty list when the folder cannot be read.
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return names;
}

}  // namespace

// Saving over a picture that is there: a save the codec gives up on half way (pictures too wide
// for the format) leaves the old picture whole and no stray file; a save that works replaces it.
TEST(PictureFile, AFailedSaveOverAPictureKeepsIt) {
    struct Case { const wchar_t* name; int width, bpp; } cases[] = {
        {L"wide.jpg", 70000, 24},   // past the JPEG size limit, found once the file is open
        {L"wide.png", 1000001, 8},  // past libpng's width limit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const std::wstring dir = MakeScratchDir(L"pic_overwrite");
        const std::wstring path = dir + L"\\" + c.name;
        // First a normal 64 × 48 picture, saved in the same format, whose bytes must survive the
        // failed save.
        ASSERT_EQ(SaveImageFile(path.c_str(), MakePicture(c.bpp), 90, 10, 1), 1);
        const std::vector<BYTE> before = ReadBytes(path);

        CDibImage wide;
        // One row of the width under test, in the depth the format's limit applies to.
        ASSERT_EQ(wide.Create(c.width, 1, c.bpp), 1);
        EXPECT_EQ(SaveImageFile(path.c_str(), wide, 90, 10, 1), 0);
        EXPECT_EQ(ReadBytes(path), before) << "the old picture was lost";
        // Exactly one file remains: the old one, with no partial output next to it.
        EXPECT_EQ(FilesIn(dir), std::vector<std::wstring>{c.name});

        // A small picture that fits the format must then replace the old file in place.
        const CDibImage small = MakePicture(c.bpp, 16, 8);
        ASSERT_EQ(SaveImageFile(path.c_str(), small, 90, 10, 1), 1);
        CDibImage back;
        ASSERT_EQ(LoadImageFile(path.c_str(), back, 10), 1);
        EXPECT_EQ(back.m_nWidth, 16);
        EXPECT_EQ(back.m_nHeight, 8);
        // The successful save must also leave no extra file.
        EXPECT_EQ(FilesIn(dir), std::vector<std::wstring>{c.name});
    }
}

// Two threads run the PNG file loader, the memory loader on a truncated file, and the file writer
// at the same time. Any wrong result is counted.
TEST(PictureFile, PngLoadsAndSavesOnTwoThreadsAtOnce) {
    std::wstring dir = MakeScratchDir(L"pic_threads");
    CDibImage source = MakePicture(24);
    std::wstring good = dir + L"\\good.png";
    ASSERT_EQ(SavePngFile(good.c_str(), source), 1);
    auto bytes = ReadBytes(good);
    // The first half of a valid file, which must always fail to load.
    std::vector<BYTE> broken(bytes.begin(), bytes.begin() + bytes.size() / 2);
    // Shared by both threads, so increments must be atomic.
    std::atomic<int> failures{0};
    auto worker = [&](int id) {
        for (int i = 0; i < 25; ++i) {
            CDibImage img;
            // A good load must give back 24 bits with no sample difference.
            if (LoadPngFile(good.c_str(), img, 10) != 1 || Compare(img, 3, 0).max != 0) ++failures;
            if (LoadPngMemory(broken.data(), broken.size(), img, 10) != 0) ++failures;
            // Each thread writes its own file, so the threads never share an output path.
            std::wstring out = dir + L"\\t" + std::to_wstring(id) + L".png";
            if (SavePngFile(out.c_str(), source) != 1) ++failures;
            CDibImage back;
            if (LoadPngFile(out.c_str(), back, 10) != 1 || Compare(back, 3, 0).max != 0) ++failures;
        }
    };
    std::thread a(worker, 1), b(worker, 2);
    a.join();
    b.join();
    // Checked only after both joins, when no thread still writes the counter.
    EXPECT_EQ(failures.load(), 0);
}

namespace {

// The marker of a JPEG file's frame header, found by walking its segments: 0xC0 baseline, 0xC2
// progressive; 0 when the file has none before its scan.
int JpegFrameMarker(const std::vector<BYTE>& f) {
    // Starts after the 2-byte start-of-image marker.
    size_t i = 2;
    // Stops at anything that is not a marker.
    while (i + 4 <= f.size() && f[i] == 0xFF) {
        const int marker = f[i + 1];
        // C0 to CF are frame markers, except C4 (Huffman tables), C8 and CC.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) return marker;
        // DA starts the scan: no frame header came before it.
        if (marker == 0xDA) return 0;
        // The length field counts itself but not the marker, so an APP0 of length 16 moves i
        // forward by 18.
        i += 2 + ((f[i + 2] << 8) | f[i + 3]);
    }
    return 0;
}

}  // namespace

// Baseline or progressive exactly as the flag says, through the file and the handle writers, for
// grey and colour; the program's picture files are always progressive, whatever depth they hold.
TEST(PictureFile, JpegIsProgressiveOnlyWhenAsked) {
    // The file writer and the handle writer are each checked for both flag values, for grey and
    // colour pictures.
    std::wstring dir = MakeScratchDir(L"pic_jpegsof");
    for (int bpp : {8, 24}) {
        const CDibImage img = MakePicture(bpp);
        for (int progressive : {0, 1}) {
            // 0xC2 marks a progressive frame and 0xC0 a baseline one.
            const int expected = progressive ? 0xC2 : 0xC0;
            const std::wstring byPath = dir + L"\\path.jpg";
            ASSERT_EQ(SaveJpegFile(byPath.c_str(), img, 90, progressive), 1);
            EXPECT_EQ(JpegFrameMarker(ReadBytes(byPath)), expected) << bpp << " bpp, SaveJpegFile " << progressive;

            const std::wstring byHandle = dir + L"\\handle.jpg";
            HANDLE h = CreateFileW(byHandle.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            ASSERT_NE(h, INVALID_HANDLE_VALUE);
            EXPECT_EQ(SaveJpegHandle(h, img, 80, progressive), 1);
            CloseHandle(h);
            EXPECT_EQ(JpegFrameMarker(ReadBytes(byHandle)), expected) << bpp << " bpp, SaveJpegHandle " << progressive;
        }
    }
    // SaveImageFile has no progressive argument. For each depth tried here, including the reduced
    // 16- and 48-bit ones, its JPEG output must be progressive.
    for (int bpp : {8, 16, 24, 32, 48}) {
        const std::wstring path = dir + L"\\picture.jpg";
        ASSERT_EQ(SaveImageFile(path.c_str(), MakePicture(bpp), 90, 10, 1), 1) << bpp;
        EXPECT_EQ(JpegFrameMarker(ReadBytes(path)), 0xC2) << bpp << " bpp, SaveImageFile";
    }
}
