// Still pictures opened in an image window: the picture replaces the display slot of the rings, and
// the measurement data saved with it (a ".mes" file beside it, else the record block appended to
// the picture) replaces the items of the chain. Files dropped on the window load the same way.
#include <windows.h>
#include <shellapi.h>

#include <cstring>
#include <cwchar>

#include "WideFormat.h"
#include "camera/CameraUnit.h"
#include "image/DisplayConvert.h"
#include "image/FlipParams.h"
#include "image/PictureFile.h"
#include "image/PixelCallbacks.h"
#include "measure/MeasureRecordFile.h"
#include "measure/MeasureWorkspace.h"
#include "view/ImageDlg.h"
#include "view/ScopedCriticalSection.h"
#include "view/StillName.h"

namespace {

bool FileExists(const wchar_t* path) {
    const DWORD a = GetFileAttributesW(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The processed slot of a loaded picture: 16-bit grey as 8-bit grey of the top 8 of the camera's
// `bits`, 48- and 64-bit colour as 24-bit, other depths as they are, in a picture GDI can draw from.
bool MakeProcessed(CDibImage& picture, int bits, CDibImage& processed) {
    const int w = picture.m_nWidth, h = picture.m_nHeight;
    if (picture.m_nBpp == 16) {
        if (processed.Create(w, h, 8) != 1) return false;
        ImageDesc dst, src;
        processed.Describe(&dst, nullptr);
        picture.Describe(&src, nullptr);
        FlipParams f = kFlipDefaults;
        f.nBits = bits;
        f.bTake8Msb = 1;  // the loader gives the samples from bit 0
        ConvertToDisplay(&dst, &src, &f, 0, 0);
        return true;
    }
    if (picture.m_nBpp == 48 || picture.m_nBpp == 64) {
        // Deep colour is shown by the top 8 bits of its samples, as colour files of other kinds.
        CDibImage reduced;
        if (!ReduceLoadedPictureTo24(picture, bits, reduced)) return false;
        picture.Swap(reduced);
    }
    if (picture.m_nBpp != 8 && picture.m_nBpp != 24 && picture.m_nBpp != 32) return false;
    if (picture.m_hDC) {
        processed.Swap(picture);
        return true;
    }
    if (processed.Create(w, h, picture.m_nBpp) != 1) return false;
    GdiFlush();
    std::memcpy(processed.m_pBits, picture.m_pBits, processed.BufferSize());
    return true;
}

}  // namespace

bool CImageDlg::ToRgb24(CDibImage& picture, int bits, CDibImage& rgb) {
    CDibImage processed;
    if (!MakeProcessed(picture, bits, processed)) return false;
    if (rgb.Create(processed.m_nWidth, processed.m_nHeight, 24) != 1 || !rgb.Blt(processed, nullptr, 0, 0)) return false;
    GdiFlush();
    return true;
}

bool CImageDlg::ToRgb24(const CDibImage& frame, const FlipParams& display, CDibImage& rgb) {
    if (frame.IsEmpty() || rgb.Create(frame.m_nWidth, frame.m_nHeight, 24) != 1) return false;
    if (frame.m_nBpp != 16) {
        // GDI reads 8-bit grey through its table; a 16-bit BI_RGB frame it would take for 5-5-5 colour.
        if (!rgb.Blt(frame, nullptr, 0, 0)) return false;
        GdiFlush();
        return true;
    }
    GdiFlush();
    ImageDesc dst, src;
    rgb.Describe(&dst, nullptr);
    frame.Describe(&src, nullptr);
    FlipParams f = display;
    f.nSize = sizeof(FlipParams);
    f.nKind = PARAM_KIND_FLIP;
    return ConvertToDisplay(&dst, &src, &f, 0, 0) == IMG_OK;
}

int CImageDlg::LoadStillFile(const wchar_t* path) {
    CCameraUnit& cam = Camera();
    const int bits = cam.GetBitDepth();
    CDibImage picture, processed, display;
    if (!path || !LoadImageFile(path, picture, bits)) return 0;
    // Both slots are made before anything changes: a picture the window cannot show leaves it as
    // it was.
    if (!MakeProcessed(picture, bits, processed)) return 0;
    if (display.Create(processed.m_nWidth, processed.m_nHeight, 24) != 1 || !display.Blt(processed, nullptr, 0, 0))
        return 0;
    GdiFlush();
    if (cam.m_DisplayMode != 0) {
        StopCapture();
        cam.m_DisplayMode = 0;  // the short roads only stop their camera
    }
    const int s = m_nDisplaySlot.load();
    {
        ScopedCriticalSection ring(m_csRing);
        ScopedCriticalSection draw(m_csDraw);
        m_ringProcessed[s].Swap(processed);
        m_ringDisplay[s].Swap(display);
    }
    dv::view::ImageWindowApp& app = App();
    const int shown = app.HistogramShown().exchange(1);
    UpdateHistogram(m_ringProcessed[s]);
    app.HistogramShown() = shown;
    m_bFrameDone = 0;

    if (app.LoadsStillMeasurement()) {
        wchar_t mes[MAX_PATH];
        const bool beside = dv::view::MesPathOf(path, mes, MAX_PATH) && FileExists(mes);
        LoadMeasurementFile(beside ? mes : path);
    }
    // The window that opened the picture is the current one: the navigator shows the picture.
    SetPrimaryView(TRUE);
    if (m_hWnd) {
        UpdateViewLayout();
        InvalidatePicture();
    }
    return 1;
}

int CImageDlg::LoadMeasurementFile(const wchar_t* path) {
    CMeasureWorkspace& ws = App().Workspace();
    return dv::measure::LoadMeasureFile(ws, path, ws.m_hResultList, App().ShowXYAtStart());
}

int CImageDlg::CreateItemFromRecord(const void* record, size_t length) {
    CMeasureWorkspace& ws = App().Workspace();
    return dv::measure::CreateItemFromRecord(ws, record, length, ws.m_hResultList, App().ShowXYAtStart());
}

int CImageDlg::OpenStillFile(const wchar_t* path) {
    if (LoadStillFile(path)) return 1;
    ShowOpenFailure(path ? path : L"");
    return 0;
}

int CImageDlg::LoadDroppedFiles(const std::vector<std::wstring>& paths) {
    const std::wstring* unreadable = nullptr;
    for (const std::wstring& path : paths) {
        const bool mes = path.find(L".mes") != std::wstring::npos;
        if (mes && LoadMeasurementFile(path.c_str()) && m_hWnd) InvalidatePicture();
        if (LoadStillFile(path.c_str())) return 1;
        if (!mes && !unreadable) unreadable = &path;
    }
    if (unreadable) ShowOpenFailure(unreadable->c_str());
    return 0;
}

void CImageDlg::OnDropFiles(HDROP drop) {
    std::vector<std::wstring> paths;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring path(length + 1, L'\0');
        if (!DragQueryFileW(drop, i, path.data(), length + 1)) continue;
        path.resize(length);
        paths.push_back(std::move(path));
    }
    DragFinish(drop);
    LoadDroppedFiles(paths);
}

int CImageDlg::ReprocessStill() {
    if (Camera().m_DisplayMode != 0) return 1;
    const int s = m_nDisplaySlot.load();
    {
        ScopedCriticalSection draw(m_csDraw);
        m_ringDisplay[s].Blt(m_ringProcessed[s], nullptr, 0, 0);
        GdiFlush();
    }
    if (m_hWnd) InvalidatePicture();
    return 1;
}
