// Multi-focus fusion of the marked files of the file list into the image window's display slot.
#include <string>
#include <vector>

#include "app/AppMessages.h"
#include "camera/CameraUnit.h"
#include "image/PictureFile.h"
#include "image/fusion/FusionImage.h"
#include "view/ImageDlg.h"
#include "view/ScopedCriticalSection.h"

namespace {

constexpr int kLoadBits = 10;
constexpr int kFusionBits = 24;

// The marked paths in list order, read under the list's lock.
std::vector<std::wstring> MarkedPaths(CImageFileList& list) {
    std::vector<std::wstring> paths;
    ScopedCriticalSection lock(list.Lock());
    const int n = list.Count();
    for (int k = 0; k < n; ++k)
        if (const ImageFileInfo* e = list.GetAt(k); e && e->m_bMarked) paths.emplace_back(e->m_szPath);
    return paths;
}

}  // namespace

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
    if (paths.size() >= 2) {
        CFusionImage fusion;
        const int step = 100 / static_cast<int>(paths.size());
        int percent = 0, width = 0, height = 0;
        for (const std::wstring& path : paths) {
            progress(percent);
            CDibImage loaded, rgb;
            if (!LoadImageFile(path.c_str(), loaded, kLoadBits) || !ToRgb24(loaded, kLoadBits, rgb)) continue;
            if (width == 0) {
                if (fusion.SetSize(rgb.m_nWidth, rgb.m_nHeight) != CFusionImage::kOk) break;
                width = rgb.m_nWidth;
                height = rgb.m_nHeight;
                CDibImage shown;
                if (shown.Create(width, height, 24) == 1 && shown.Blt(rgb, nullptr, 0, 0)) {
                    ScopedCriticalSection draw(m_csDraw);
                    m_ringDisplay[m_nDisplaySlot.load()].Swap(shown);
                }
                m_bFrameDone = 0;
            }
            percent += step;
            if (rgb.m_nWidth != width || rgb.m_nHeight != height) continue;
            GdiFlush();
            fusion.AddImage(kFusionBits, rgb.m_pBits);
            progress(percent);
            UpdateViewLayout();
            InvalidatePicture();
        }
        progress(100);
        if (width > 0) {
            ScopedCriticalSection draw(m_csDraw);
            CDibImage& slot = m_ringDisplay[m_nDisplaySlot.load()];
            GdiFlush();
            fusion.GetResult(kFusionBits, slot.m_pBits);
        }
    }
    UpdateViewLayout();
    InvalidatePicture();
    progress(0);
    return 1;
}
