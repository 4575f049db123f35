// One thumbnail of the image file list: built from a 5-megapixel JPEG and from a 5-megapixel 16-bit
// TIFF (picture read, nearest-neighbour thumbnail, entry appended to a new cache file), and read
// back from the folder's cache file (cache opened, JPEG entry decoded). Each picture lies in a
// folder of its own under the temporary folder.
#include "Bench.h"

#include <windows.h>

#include <string>

#include "image/DibImage.h"
#include "image/PictureFile.h"
#include "view/ImageFileList.h"

namespace {

const int kWidth = 2592, kHeight = 1944;

std::wstring Folder(const wchar_t* name) {
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    std::wstring folder = std::wstring(dir) + L"dravion_bench_thumb_" + name + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

void WritePicture(const std::wstring& path, int bpp) {
    CDibImage img;
    bench::RequireOk(bpp == 16 ? img.CreateBuffer(kWidth, kHeight, 16) : img.Create(kWidth, kHeight, 24), "Create");
    for (int y = 0; y < kHeight; ++y) {
        BYTE* row = img.Row(y);
        for (int x = 0; x < kWidth; ++x) {
            if (bpp == 16) {
                reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>((x + y + ((x * y) & 31)) & 1023);
                continue;
            }
            row[x * 3 + 0] = static_cast<BYTE>(x / 11 + ((x * y) & 7));
            row[x * 3 + 1] = static_cast<BYTE>(y / 8 + ((x ^ y) & 3));
            row[x * 3 + 2] = static_cast<BYTE>((x + y) / 18);
        }
    }
    bench::RequireOk(SaveImageFile(path.c_str(), img, 90, 10, 1), "SaveImageFile");
    // The builder leaves a picture written within the last second alone (it may still be being
    // written): the picture is dated a minute back so that it is built at once.
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    bench::Check(file != INVALID_HANDLE_VALUE, "the picture opened to date it back");
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t{};
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    t.QuadPart -= 60ull * 10000000ull;
    const FILETIME past{t.LowPart, t.HighPart};
    const BOOL dated = SetFileTime(file, nullptr, nullptr, &past);
    CloseHandle(file);
    bench::Check(dated != FALSE, "the picture dated back");
}

// The list of the one picture, its cache emptied first when `fresh`.
CImageFileList& ListOf(const std::wstring& folder, const wchar_t* name, bool fresh) {
    static CImageFileList list;
    const std::wstring cache = folder + L"ThumbNail";
    if (fresh) {
        SetFileAttributesW(cache.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(cache.c_str());
    }
    list.RemoveAll();
    list.AddFile((folder + name).c_str());
    list.RebuildIndex();
    list.ReadCache(cache.c_str());
    return list;
}

void BuildOne(const std::wstring& folder, const wchar_t* name, bool fresh) {
    CImageFileList& list = ListOf(folder, name, fresh);
    ImageFileInfo* entry = list.BuildNextThumbnail(0);
    bench::Check(entry && !entry->m_thumb.IsEmpty(), "a thumbnail was made");
    if (fresh) bench::Check(list.GetAt(0)->m_bLoaded == 1 && GetFileAttributesW((folder + L"ThumbNail").c_str()) !=
                                                                  INVALID_FILE_ATTRIBUTES,
                            "the cache entry was written");
}

void RemoveFolder(const std::wstring& folder, const wchar_t* name) {
    const std::wstring cache = folder + L"ThumbNail";
    SetFileAttributesW(cache.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(cache.c_str());
    DeleteFileW((folder + name).c_str());
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

DV_BENCH {
    const std::string size = "2592x1944 -> 140x105";
    const double mp = 140.0 * 105.0 / 1e6;
    struct Source {
        const char* what;
        const wchar_t* folder;
        const wchar_t* file;
        int bpp;
    };
    static const Source sources[] = {{"JPEG", L"jpeg", L"picture.jpg", 24}, {"16-bit TIFF", L"tiff", L"picture.tif", 16}};
    for (const Source& s : sources) {
        const Source* src = &s;
        cases.push_back({std::string("thumbnail built from a ") + s.what + " (read, resample, cache entry appended)", size,
                         mp, [src] { WritePicture(Folder(src->folder) + src->file, src->bpp); },
                         [src] { BuildOne(Folder(src->folder), src->file, true); }, {}, false, 0,
                         [src] { RemoveFolder(Folder(src->folder), src->file); }});
    }
    cases.push_back({"thumbnail read from the cache file (cache opened, entry decoded)", "140x105", mp,
                     [] {
                         WritePicture(Folder(L"hit") + L"picture.jpg", 24);
                         BuildOne(Folder(L"hit"), L"picture.jpg", true);
                         // Without the picture only the cache can give the thumbnail.
                         DeleteFileW((Folder(L"hit") + L"picture.jpg").c_str());
                     },
                     [] { BuildOne(Folder(L"hit"), L"picture.jpg", false); }, {}, false, 0,
                     [] { RemoveFolder(Folder(L"hit"), L"picture.jpg"); }});
});
