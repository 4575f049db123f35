#include "image/PictureFile.h"

#include <cwchar>
#include <string>

#include "image/BitDepthConvert.h"
#include "image/DibImage.h"
#include "image/PictureFileDetail.h"

namespace {

// The extension as the C run time splits a path: from the last dot of the file name.
const wchar_t* Extension(const wchar_t* path) {
    const wchar_t* name = path;
    for (const wchar_t* p = path; *p; ++p)
        if (*p == L'\\' || *p == L'/' || *p == L':') name = p + 1;
    const wchar_t* dot = std::wcsrchr(name, L'.');
    return dot ? dot : L"";
}

bool ExtensionIs(const wchar_t* ext, const wchar_t* const* names) {
    for (; *names; ++names)
        if (_wcsicmp(ext, *names) == 0) return true;
    return false;
}

enum class Format { None, Bmp, Jpeg, Gif, Png, Tiff };

struct FormatRow {
    Format format;
    const wchar_t* names[3];  // null-terminated
};

const FormatRow kFormats[] = {
    {Format::Bmp, {L".bmp", nullptr}},
    {Format::Jpeg, {L".jpg", L".jpeg", nullptr}},
    {Format::Gif, {L".gif", nullptr}},
    {Format::Png, {L".png", nullptr}},
    {Format::Tiff, {L".tif", L".tiff", nullptr}},
};

Format FormatOf(const wchar_t* path) {
    const wchar_t* ext = Extension(path);
    for (const auto& row : kFormats)
        if (ExtensionIs(ext, row.names)) return row.format;
    return Format::None;
}

// How SaveImageFile writes each depth. Depths outside the table are refused in every format:
// the loaders could not read such a file back.
enum class SaveAs {
    Refuse,
    Bmp,         // as held
    BmpShifted,  // 16-bit: MSB-aligned samples shifted down to N bits in a copy, then as held
    Jpeg,        // 8 or 24 bits as held
    Jpeg8,       // 16 bits reduced to 8 in a copy
    Jpeg24,      // 32, 48, 64 bits reduced to 24 in a copy
    Png,         // as held
    Png16,       // 16, 48, 64 bits expanded to MSB-aligned 16-bit samples in a copy
    Tiff,        // converted by the TIFF writer
};

const int kSaveDepths[] = {8, 16, 24, 32, 48, 64};

struct SaveRow {
    Format format;
    SaveAs byDepth[6];  // columns as kSaveDepths
};

const SaveRow kSaveRules[] = {
    {Format::Bmp, {SaveAs::Bmp, SaveAs::BmpShifted, SaveAs::Bmp, SaveAs::Bmp, SaveAs::Bmp, SaveAs::Bmp}},
    {Format::Jpeg, {SaveAs::Jpeg, SaveAs::Jpeg8, SaveAs::Jpeg, SaveAs::Jpeg24, SaveAs::Jpeg24, SaveAs::Jpeg24}},
    {Format::Png, {SaveAs::Png, SaveAs::Png16, SaveAs::Png, SaveAs::Png, SaveAs::Png16, SaveAs::Png16}},
    {Format::Tiff, {SaveAs::Tiff, SaveAs::Tiff, SaveAs::Tiff, SaveAs::Tiff, SaveAs::Tiff, SaveAs::Tiff}},
};

SaveAs SaveRuleFor(Format format, int bpp) {
    for (const auto& row : kSaveRules) {
        if (row.format != format) continue;
        for (int i = 0; i < 6; ++i)
            if (kSaveDepths[i] == bpp) return row.byDepth[i];
    }
    return SaveAs::Refuse;
}

// A temporary image of `outBpp` filled from `img` by a bit-depth conversion; 0 when refused.
int ConvertInto(CDibImage& out, const CDibImage& img, int outBpp, ImageProcFn op, int bits, int lsbAligned) {
    if (!out.CreateBuffer(img.m_nWidth, img.m_nHeight, outBpp)) return 0;
    BitDepthParams params(bits, lsbAligned);
    return out.Process(op, &img, &params) == IMG_OK ? 1 : 0;
}

}  // namespace

namespace picture_detail {

int FinishWrittenFile(FILE* file, const wchar_t* path, bool ok) {
    if (file) {
        ok = std::fflush(file) == 0 && !std::ferror(file) && ok;
        ok = std::fclose(file) == 0 && ok;
    }
    if (!ok && path) DeleteFileW(path);
    return ok ? 1 : 0;
}

}  // namespace picture_detail

int LoadImageFile(const wchar_t* path, CDibImage& img, int bits) {
    if (!path) return 0;
    switch (FormatOf(path)) {
        case Format::Bmp: return img.LoadBmpFile(path);
        case Format::Jpeg: return LoadJpegFile(path, img);
        case Format::Gif: return img.LoadPictureFile(path);
        case Format::Png: return LoadPngFile(path, img, bits);
        case Format::Tiff: return LoadTiffFile(path, img, bits);
        case Format::None: break;
    }
    return 0;
}

int ReduceLoadedPictureTo24(const CDibImage& picture, int bits, CDibImage& rgb) {
    if (picture.m_nBpp != 48 && picture.m_nBpp != 64) return 0;
    // The loaders leave 10, 12, 13 or 14 significant bits from bit 0; for any other depth they
    // keep the file's full 16-bit samples, whose top 8 bits are the high byte as in MSB-aligned
    // samples of any depth.
    const bool shifted = picture_detail::ShiftedBits(bits);
    return ConvertInto(rgb, picture, 24, ReduceTo8Bit, shifted ? bits : 14, shifted ? 1 : 0);
}

namespace {

// Writes `img` by `rule` to `path`.
int SaveByRule(SaveAs rule, const wchar_t* path, const CDibImage& img, int quality, int bits, int lsbAligned) {
    CDibImage temp;
    switch (rule) {
        case SaveAs::Refuse: return 0;
        case SaveAs::Bmp: return img.SaveBmpFile(path);
        case SaveAs::BmpShifted:
            // MSB-aligned 12-, 13- and 14-bit samples go to the file LSB-aligned; the caller's
            // image keeps its own samples.
            if (lsbAligned || (bits != 12 && bits != 13 && bits != 14)) return img.SaveBmpFile(path);
            if (!ConvertInto(temp, img, 16, ShiftToSignificantBitsSwapRB, bits, 1)) return 0;
            return temp.SaveBmpFile(path);
        case SaveAs::Jpeg: return SaveJpegFile(path, img, quality, 1);
        case SaveAs::Jpeg8:
            if (!ConvertInto(temp, img, 8, ReduceTo8Bit, bits, lsbAligned)) return 0;
            return SaveJpegFile(path, temp, quality, 1);
        case SaveAs::Jpeg24:
            if (!ConvertInto(temp, img, 24, ReduceTo8Bit, bits, lsbAligned)) return 0;
            return SaveJpegFile(path, temp, quality, 1);
        case SaveAs::Png: return SavePngFile(path, img);
        case SaveAs::Png16:
            if (!ConvertInto(temp, img, img.m_nBpp, ExpandTo16Bit, bits, lsbAligned)) return 0;
            return SavePngFile(path, temp);
        case SaveAs::Tiff: return SaveTiffFile(path, img, bits, lsbAligned);
    }
    return 0;
}

// A new, empty file in the folder of `path` (same volume, so it can replace `path`); false when
// the folder takes none.
bool MakeFileBeside(const wchar_t* path, std::wstring* out) {
    std::wstring folder(path);
    const size_t cut = folder.find_last_of(L"\\/:");
    folder = cut == std::wstring::npos ? std::wstring(L".") : folder.substr(0, cut + 1);
    wchar_t name[MAX_PATH];
    if (!GetTempFileNameW(folder.c_str(), L"dv", 0, name)) return false;
    *out = name;
    return true;
}

}  // namespace

int SaveImageFile(const wchar_t* path, const CDibImage& img, int quality, int bits, int lsbAligned) {
    if (!path || img.IsEmpty()) return 0;
    const SaveAs rule = SaveRuleFor(FormatOf(path), img.m_nBpp);
    if (rule == SaveAs::Refuse) return 0;
    // A picture that is already there is replaced only by a complete new one: the new picture is
    // written beside it first, so a failed save leaves the old one as it was.
    std::wstring fresh;
    if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES || !MakeFileBeside(path, &fresh))
        return SaveByRule(rule, path, img, quality, bits, lsbAligned);
    if (!SaveByRule(rule, fresh.c_str(), img, quality, bits, lsbAligned)) {
        DeleteFileW(fresh.c_str());
        return 0;
    }
    if (MoveFileExW(fresh.c_str(), path, MOVEFILE_REPLACE_EXISTING)) return 1;
    // Another reader holds the old picture without letting it be replaced: written over in place.
    DeleteFileW(fresh.c_str());
    return SaveByRule(rule, path, img, quality, bits, lsbAligned);
}

int SaveImageFileAs(const wchar_t* path, const wchar_t* typePath, const CDibImage& img, int quality, int bits,
                    int lsbAligned) {
    if (!path || !typePath || img.IsEmpty()) return 0;
    return SaveByRule(SaveRuleFor(FormatOf(typePath), img.m_nBpp), path, img, quality, bits, lsbAligned);
}
