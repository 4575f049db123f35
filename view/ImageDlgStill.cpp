// The still save of an image window: the shown picture written as BMP, JPEG, TIFF or PNG, named
// by a running number or the local time, silently or through the save dialog, with the
// measurement data burnt in, appended to the file or in a ".mes" file beside it.
#include <cwchar>
#include <memory>

#include "Clock.h"
#include "WideFormat.h"
#include "app/AppTexts.h"
#include "camera/CameraUnit.h"
#include "image/DisplayConvert.h"
#include "image/FlipImage.h"
#include "image/FlipParams.h"
#include "image/PictureFile.h"
#include "res/ids_view.h"
#include "view/CaptureLoop.h"
#include "view/ImageDlg.h"
#include "view/ScopedCriticalSection.h"
#include "view/StillName.h"

std::atomic<int> CImageDlg::s_nStillNumber{0};
std::atomic<int64_t> CImageDlg::s_nDisplaySaveStamp{-1};

namespace {

constexpr int kMeasureRecords = 3;
constexpr int kColourMosaic = 2;  // colour mode whose display image is rebuilt from its mosaic

bool OnThreadOf(HWND window) { return window && GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId(); }

// The vertical flip of a 16-bit picture in place (done twice, it leaves the picture as it was).
void FlipVertically(CDibImage& image) {
    FlipParams f = kFlipDefaults;
    f.bFlipV = 1;
    image.Process(FlipImage, nullptr, &f);
}

}  // namespace

int CImageDlg::SaveStill(int forceAuto) {
    CCameraUnit& cam = Camera();
    const bool live = cam.m_DisplayMode != 0;
    if (live) PauseThreads();
    const int slot = m_nDisplaySlot.load();
    // Only a colour frame is made anew from its mosaic: grey frames are processed in place, and a
    // second pass would flip and adjust the picture being saved twice.
    if (cam.m_BayerArea && cam.m_Color == kColourMosaic) {
        m_bFrameDone = 0;
        ProcessFrame(slot);
    }
    App().ChooseSaveFilterIndex(cam.m_Color);
    SaveSettingsBlock& save = App().Save();
    wchar_t path[MAX_PATH];
    if (dv::view::MakeStillPath(path, MAX_PATH, App().StillFolder(), save.AutoMode, save.Base, save.FilterIndex,
                                s_nStillNumber, App().LocalTime())) {
        const bool deep = cam.m_Color == 1;
        CDibImage& image = deep ? m_ringProcessed[slot] : m_ringDisplay[slot];
        const bool flip = deep && NeedsSoftwareFlip();
        if (save.Auto || forceAuto) {
            WriteStill(path, image, flip);
        } else if (App().AskStillPath(m_hWnd, path, MAX_PATH, save.FilterIndex)) {
            WriteStill(path, image, flip);
        }
    }
    if (live) ResumeThreads();
    return 1;
}

void CImageDlg::WriteStill(const wchar_t* path, CDibImage& image, bool flip) {
    int ok;
    {
        ScopedCriticalSection lock(m_csRing);
        if (flip) FlipVertically(image);  // stored upright
        ok = WriteStillFile(path, image);
        if (flip) FlipVertically(image);
    }
    if (!m_hWnd) {
        if (!ok) ShowSaveFailure(path);
        return;
    }
    if (OnThreadOf(m_hWnd)) {
        UpdateScrollBars();
        if (!ok) ShowSaveFailure(path);
        return;
    }
    // A pipeline thread posts: the window's thread may be waiting for it (a stop).
    std::unique_ptr<wchar_t[]> failed;
    if (!ok) {
        failed.reset(new (std::nothrow) wchar_t[MAX_PATH]);
        if (failed) dv::FormatWide(failed.get(), MAX_PATH, L"%s", path);
    }
    if (::PostMessageW(m_hWnd, WM_APP_VIEW_STILL_SAVED, ok, reinterpret_cast<LPARAM>(failed.get()))) failed.release();
}

void CImageDlg::OnStillSaved(int ok, wchar_t* failedPath) {
    std::unique_ptr<wchar_t[]> owned(failedPath);
    UpdateScrollBars();
    if (!ok) ShowSaveFailure(owned ? owned.get() : L"");
}

void CImageDlg::ShowSaveFailure(const wchar_t* path) {
    wchar_t text[kTextMax], message[kTextMax + MAX_PATH + 2];
    LoadText(text, IDS_VIEW_SAVE_FAILED);
    dv::FormatWide(message, L"%s\n%s", text, path);
    ::MessageBoxW(m_hWnd, message, App().AppName(), MB_OK | MB_ICONEXCLAMATION);
}

int CImageDlg::WriteStillFile(const wchar_t* path, const CDibImage& image) {
    const SaveSettingsBlock& save = App().Save();
    CCameraUnit& cam = Camera();
    const int bits = cam.GetBitDepth();
    const int lsb = cam.m_Type >= 18 && cam.m_Type <= 43 ? 0 : 1;
    const int quality = save.JpegRate;
    if (save.SaveArea) return WriteShownArea(path, image, quality, bits, lsb);
    if (!save.Measure) return SaveImageFile(path, image, quality, bits, lsb);
    CMeasureChain& chain = App().Workspace().m_chain;
    switch (save.MeasureMode) {
    case 0: {
        CDibImage burnt;
        if (!RenderOverlaysForSave(burnt, image) || burnt.IsEmpty()) return 0;
        return SaveImageFile(path, burnt, quality, bits, lsb);
    }
    case 1:
        if (!SaveImageFile(path, image, quality, bits, lsb)) return 0;
        if (chain.SaveToFile(path, kMeasureRecords, 1)) return 1;
        DeleteFileW(path);  // a picture without its records is not what was asked for
        return 0;
    case 2: {
        if (!SaveImageFile(path, image, quality, bits, lsb)) return 0;
        wchar_t mes[MAX_PATH];
        return dv::view::MesPathOf(path, mes, MAX_PATH) && chain.SaveToFile(mes, kMeasureRecords, 1);
    }
    default:
        return 0;
    }
}

int CImageDlg::WriteShownArea(const wchar_t* path, const CDibImage& image, int quality, int bits, int lsb) {
    const RECT r = GetPictureRect();
    const int w = r.right - r.left, h = r.bottom - r.top;
    CDibImage area;
    if (w <= 0 || h <= 0 || area.Create(w, h, 24) != 1 || !area.m_hDC) return 0;
    const CDibImage* shown = &image;
    CDibImage grey;
    if (image.m_nBpp == 16) {  // drawn as the display shows it
        if (grey.Create(image.m_nWidth, image.m_nHeight, 8) != 1) return 0;
        ImageDesc dst, src;
        grey.Describe(&dst, nullptr);
        image.Describe(&src, nullptr);
        // The still save has already turned a 16-bit picture upright: flipping it again here
        // would draw it upside down under the overlays.
        FlipParams f = kFlipDefaults;
        f.nBits = bits;
        f.bTake8Msb = lsb;
        ConvertToDisplay(&dst, &src, &f, 0, 0);
        shown = &grey;
    }
    {
        // The picture area lands at the image's origin, wherever the control sits in the window.
        ScopedCriticalSection lock(m_csDraw);
        SetViewportOrgEx(area.m_hDC, -r.left, -r.top, nullptr);
        const int drawn = ComposeFrame(area.m_hDC, *shown);
        SetViewportOrgEx(area.m_hDC, 0, 0, nullptr);
        if (!drawn) return 0;
    }
    GdiFlush();
    return SaveImageFile(path, area, quality, bits, lsb);
}

int CImageDlg::IntervalSave(std::atomic<int64_t>& stamp) {
    if (!App().AutoSaveRunning()) return 0;
    const int64_t now = dv::CurrentClock().TimeGetTime();
    int64_t last = stamp.load();
    if (last < 0) {  // first use
        stamp = now;
        last = now;
    }
    if (static_cast<DWORD>(now - last) < static_cast<DWORD>(App().AutoSaveTimer())) return 0;
    SaveStill(1);
    stamp = now;
    return 1;
}
