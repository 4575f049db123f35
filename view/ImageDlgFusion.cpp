// Multi-focus fusion of the marked files of the file list into the image window's display slot.
#include <string>
#include <vector>

#include "app/AppMessages.h"
#include "camera/CameraUnit.h"
#include "image/PictureFile.h"
#include "image/fusion/FusionImage.h"
#include "image/fusion/FusionEngine.h"
#include "view/ImageDlg.h"
#include "view/ScopedCriticalSection.h"
#include "view/ThumbnailDlg.h"

namespace {

constexpr int kLoadBits = 10;
constexpr int kFusionBits = 24;

// The paths with a mark the fusion takes, in list order, read under the list's lock: the file a
// slide show selected is not among them unless the user marked it.
std::vector<std::wstring> MarkedPaths(CImageFileList& list) {
    std::vector<std::wstring> paths;
    ScopedCriticalSection lock(list.Lock());
    const int n = list.Count();
    for (int k = 0; k < n; ++k)
        if (const ImageFileInfo* e = list.GetAt(k); e && IsFusionMark(e->m_bMarked)) paths.emplace_back(e->m_szPath);
    return paths;
}

}  // namespace

std::unique_ptr<IFusionEngine> CImageDlg::NewFusion() { return MakeFusionEngine(); }

int CImageDlg::FuseMarkedImages() {
    CCameraUnit& unit = Camera();
    if (unit.m_DisplayMode != 0) {
        StopCapture();
        unit.m_DisplayMode = 0;
    }
    auto progress = [this](int percent) {
        CWnd* main = App().MainWnd();
        if (main && ::IsWindow(main->m_hWnd)) ::SendMessageW(main->m_hWnd, WM_APP_SET_PROGRESS, percent, 0);
    };
    const std::vector<std::wstring> paths = MarkedPaths(App().FileList());
    int result = 1;
    if (paths.size() >= 2) {
        const std::unique_ptr<IFusionEngine> fusion = NewFusion();
        const int step = 100 / static_cast<int>(paths.size());
        int percent = 0, width = 0, height = 0, fused = 0;
        for (const std::wstring& path : paths) {
            progress(percent);
            CDibImage loaded, rgb;
            if (!LoadImageFile(path.c_str(), loaded, kLoadBits) || !ToRgb24(loaded, kLoadBits, rgb)) continue;
            const bool first = width == 0;
            if (first) {
                if (fusion->SetSize(rgb.m_nWidth, rgb.m_nHeight) != CFusionImage::kOk) break;
                width = rgb.m_nWidth;
                height = rgb.m_nHeight;
            }
            percent += step;
            if (rgb.m_nWidth != width || rgb.m_nHeight != height) continue;
            GdiFlush();
            // A failed picture leaves the fusion empty (no plane a picture ahead of the others): the
            // pictures fused before it are gone, so the fusion ends there as failed.
            const bool added = fusion->AddImage(kFusionBits, rgb.m_pBits) == CFusionImage::kOk;
            if (first) {
                // The first picture is shown while the rest are fused: its own 24-bit copy, swapped in.
                ScopedCriticalSection draw(m_csDraw);
                m_ringDisplay[m_nDisplaySlot.load()].Swap(rgb);
                m_bFrameDone = 0;
            }
            if (!added) {
                fused = 0;
                break;
            }
            ++fused;
            progress(percent);
            UpdateViewLayout();
            InvalidatePicture();
        }
        progress(100);
        // The result is made apart at the series' size and swapped in whole: the slot may hold a
        // picture of another size or depth.
        CDibImage picture;
        result = 0;
        if (fused > 0 && picture.Create(width, height, kFusionBits) == 1) {
            GdiFlush();
            if (fusion->GetResult(kFusionBits, picture.m_pBits) == CFusionImage::kOk) {
                ScopedCriticalSection draw(m_csDraw);
                m_ringDisplay[m_nDisplaySlot.load()].Swap(picture);
                result = 1;
            }
        }
    }
    UpdateViewLayout();
    InvalidatePicture();
    progress(0);
    return result;
}
