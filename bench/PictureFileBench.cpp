// Loading and saving a 5-megapixel colour picture in each file format. The picture has smooth
// gradients with fine texture, so the compressed formats do real work.
#include "Bench.h"

#include <windows.h>
#include <string>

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

std::wstring BenchPath(const wchar_t* ext) {
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    return std::wstring(dir) + L"dravion_bench_picture" + ext;
}

}  // namespace

DV_BENCH {
    const double mp = kWidth * static_cast<double>(kHeight) / 1e6;
    const char* size = "2592x1944 24-bit";
    struct Format { const char* name; const wchar_t* ext; };
    static const Format formats[] = {{"BMP", L".bmp"}, {"JPEG q90", L".jpg"}, {"PNG", L".png"}, {"TIFF", L".tif"}};
    for (const auto& f : formats) {
        const wchar_t* ext = f.ext;
        cases.push_back({std::string("picture save ") + f.name, size, mp, [] { Picture(); },
                         [ext] { SaveImageFile(BenchPath(ext).c_str(), Picture(), 90, 10, 1); }});
        cases.push_back({std::string("picture load ") + f.name, size, mp,
                         [ext] { SaveImageFile(BenchPath(ext).c_str(), Picture(), 90, 10, 1); },
                         [ext] {
                             CDibImage img;
                             LoadImageFile(BenchPath(ext).c_str(), img, 10);
                         }});
    }
});
