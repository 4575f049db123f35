// Picture files: BMP, JPEG, PNG, TIFF and GIF read into a CDibImage and written out of one, chosen
// by the file name's extension. Deep images (16, 48, 64 bits) carry N significant bits per 16-bit
// sample, LSB- or MSB-aligned; files hold them MSB-aligned, the loaders give them back as N-bit
// LSB-aligned samples.
//
// Every entry returns 1 on success and 0 on failure and shows no message. A failed load leaves the
// caller's image as it was (pictures are decoded into a temporary image that replaces the caller's
// only at the end); a failed save removes the partly written file. Sizes a file gives are checked
// before anything is allocated; a layout a reader cannot convert exactly is refused. The library
// error paths return to the caller; nothing here ends the process. All state is per call, so any
// of these may run on several threads at once.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdio>
#include <string>

class CDibImage;

// ".bmp", ".jpg"/".jpeg", ".gif", ".png", ".tif"/".tiff" (any case); `bits` is N for 16-bit data.
int LoadImageFile(const wchar_t* path, CDibImage& img, int bits);
// By extension and the image's bits per pixel (8, 16, 24, 32, 48, 64; other depths are refused).
// Deep images are converted into temporary images first; the caller's image is never changed.
// A picture already under the name is replaced only by a complete new one.
int SaveImageFile(const wchar_t* path, const CDibImage& img, int quality, int bits, int lsbAligned);
// As SaveImageFile, in the format of the extension of `typePath`, written straight to `path` (a
// name of no picture type, that a later move puts in place).
int SaveImageFileAs(const wchar_t* path, const wchar_t* typePath, const CDibImage& img, int quality, int bits,
                    int lsbAligned);

// A loaded 48- or 64-bit picture as 24-bit B, G, R levels: the top 8 bits of each sample as the
// file held it, whatever depth `bits` (the loader's) made of it. 0 for other depths.
int ReduceLoadedPictureTo24(const CDibImage& picture, int bits, CDibImage& rgb);

// Grey JPEGs load as 8-bit with the grey table, colour ones as 24-bit B, G, R. A file whose data
// ends early or is damaged is refused rather than shown with a filled-in part.
int LoadJpegFile(const wchar_t* path, CDibImage& img);
// From an open stream at a JPEG, always as 24-bit; the stream stays open (its position is then
// behind the data libjpeg read ahead). With `maxWidth` and `maxHeight` above 0, a picture larger
// than that is refused from its header (a thumbnail cache entry claiming a huge picture).
int LoadJpegStream(FILE* stream, CDibImage& img, int maxWidth = 0, int maxHeight = 0);
// 8- or 24-bit images only.
int SaveJpegFile(const wchar_t* path, const CDibImage& img, int quality, int progressive);
// Into an open Win32 file handle through a 4096-byte buffer; the handle stays open.
int SaveJpegHandle(HANDLE file, const CDibImage& img, int quality, int progressive);

// Files: 16-bit samples are reduced to 8 bits; palettes and transparency are expanded (grey with
// transparency becomes colour with alpha, 32-bit). Memory and resources keep 16-bit samples:
// grey 16-bit, RGB 48-bit, with alpha 64-bit, shifted down to N bits.
int LoadPngFile(const wchar_t* path, CDibImage& img, int bits);
int LoadPngMemory(const void* data, size_t size, CDibImage& img, int bits);
int LoadPngResource(CDibImage& img, HMODULE module, WORD id, const wchar_t* type);
int LoadAppPngResource(CDibImage& img, WORD id, const wchar_t* type);
// 8 grey, 16 grey 16-bit, 24 RGB, 32 RGBA, 48 RGB 16-bit, 64 RGBA 16-bit; samples as held.
int SavePngFile(const wchar_t* path, const CDibImage& img);
// Message of the last libpng error of any thread (empty when none yet).
std::string LastPngError();

// Strips of 8- or 16-bit grey or RGB(A) samples load as they are; other layouts libtiff's RGBA
// reader decodes (palette, min-is-white, 1/2/4 bits, tiles, separate planes, YCbCr) load as 8-bit
// grey, 24- or 32-bit colour; anything else is refused.
int LoadTiffFile(const wchar_t* path, CDibImage& img, int bits);
int SaveTiffFile(const wchar_t* path, const CDibImage& img, int bits, int lsbAligned);
