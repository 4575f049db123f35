// Loading and saving a 5-megapixel colour picture in each file format. The picture has smooth
// gradients with fine texture, so the compressed formats do real work. The JPEG saves say whether
// they write progressive or baseline files, and each is read against the bare libjpeg call with
// the same settings on the same picture (the overhead of our wrapper).
#include "Bench.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include <jpeglib.h>

#include "image/DibImage.h"
#include "image/PictureFile.h"

namespace {

const int kWidth = 2592, kHeight = 1944;

CDibImage& Picture() {
    static CDibImage img;
    if (img.IsEmpty()) {
        img.Create(kWidth, kHeight, 24);
        for (int y = 0; y < kHeight; ++y) {
            BYTE* row = img.Row(y);
            for (int x = 0; x < kWidth; ++x) {
                row[x * 3 + 0] = static_cast<BYTE>(x / 11 + ((x * y) & 7));
                row[x * 3 + 1] = static_cast<BYTE>(y / 8 + ((x ^ y) & 3));
                row[x * 3 + 2] = static_cast<BYTE>((x + y) / 18);
            }
        }
    }
    return img;
}

std::wstring BenchPath(const wchar_t* name) {
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    return std::wstring(dir) + L"dravion_bench_" + name;
}

// The bare library call: the same file kind, quality, tables, colour order and row order as the
// program's save, with libjpeg's own error manager (a failure there ends the process loudly).
void BareLibjpegSave(const wchar_t* path, const CDibImage& img, int quality, bool progressive) {
    FILE* f = _wfopen(path, L"wb");
    if (!f) bench::Failed("the bare libjpeg save could not open its file");
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = static_cast<JDIMENSION>(img.m_nWidth);
    cinfo.image_height = static_cast<JDIMENSION>(img.m_nHeight);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<CDibImage&>(img).Row(img.m_nHeight - 1 - static_cast<int>(cinfo.next_scanline));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    if (std::fclose(f) != 0) bench::Failed("the bare libjpeg save could not close its file");
}

bench::Reference Bare(bool progressive) {
    return {progressive ? "bare libjpeg, progressive q90" : "bare libjpeg, baseline q90", [] { Picture(); },
            [progressive] { BareLibjpegSave(BenchPath(L"bare.jpg").c_str(), Picture(), 90, progressive); }};
}

}  // namespace

DV_BENCH {
    const double mp = kWidth * static_cast<double>(kHeight) / 1e6;
    const char* size = "2592x1944 24-bit";
    // The picture saves write JPEG progressive, as the program's picture files always are.
    cases.push_back({"picture save JPEG q90 progressive (SaveImageFile)", size, mp, [] { Picture(); },
                     [] { bench::RequireOk(SaveImageFile(BenchPath(L"picture.jpg").c_str(), Picture(), 90, 10, 1), "SaveImageFile"); },
                     Bare(true)});
    cases.push_back({"JPEG save q90 baseline (SaveJpegFile, progressive 0)", size, mp, [] { Picture(); },
                     [] { bench::RequireOk(SaveJpegFile(BenchPath(L"baseline.jpg").c_str(), Picture(), 90, 0), "SaveJpegFile"); },
                     Bare(false)});
    cases.push_back({"picture load JPEG q90 progressive", size, mp,
                     [] { bench::RequireOk(SaveImageFile(BenchPath(L"picture.jpg").c_str(), Picture(), 90, 10, 1), "SaveImageFile"); },
                     [] {
                         CDibImage img;
                         bench::RequireOk(LoadImageFile(BenchPath(L"picture.jpg").c_str(), img, 10), "LoadImageFile");
                     }});
    cases.push_back({"picture load JPEG q90 baseline", size, mp,
                     [] { bench::RequireOk(SaveJpegFile(BenchPath(L"baseline.jpg").c_str(), Picture(), 90, 0), "SaveJpegFile"); },
                     [] {
                         CDibImage img;
                         bench::RequireOk(LoadImageFile(BenchPath(L"baseline.jpg").c_str(), img, 10), "LoadImageFile");
                     }});
    struct Format { const char* name; const wchar_t* file; };
    static const Format formats[] = {{"BMP", L"picture.bmp"}, {"PNG", L"picture.png"}, {"TIFF", L"picture.tif"}};
    for (const auto& f : formats) {
        const wchar_t* file = f.file;
        cases.push_back({std::string("picture save ") + f.name, size, mp, [] { Picture(); },
                         [file] { bench::RequireOk(SaveImageFile(BenchPath(file).c_str(), Picture(), 90, 10, 1), "SaveImageFile"); }});
        cases.push_back({std::string("picture load ") + f.name, size, mp,
                         [file] { bench::RequireOk(SaveImageFile(BenchPath(file).c_str(), Picture(), 90, 10, 1), "SaveImageFile"); },
                         [file] {
                             CDibImage img;
                             bench::RequireOk(LoadImageFile(BenchPath(file).c_str(), img, 10), "LoadImageFile");
                         }});
    }
});
