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
#include "mfc/MessageBoxFace.h"
#include "res/ids_view.h"
#include "view/CaptureLoop.h"
#include "view/ImageDlg.h"
#include "view/ScopedCriticalSection.h"
#include "view/StagedStill.h"
#include "view/StillName.h"

std::atomic<int> CImageDlg::s_nStillNumber{0};
std::atomic<int64_t> CImageDlg::s_nDisplaySaveStamp{-1};
std::function<void(int)> CImageDlg::s_stillSaveHook;

namespace {

constexpr int kMeasureRecords = 3;
constexpr int kColourMosaic = 2;  // colour mode whose display image is rebuilt from its mosaic
// What WriteStillParts wrote: the picture (with any records inside it), or also a ".mes" file.
constexpr int kPictureOnly = 1;
constexpr int kWithRecordsFile = 2;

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
    App().ChooseSaveFilterIndex(cam.m_Color);
    SaveSettingsBlock& save = App().Save();
    // The folder whole, as it was or as the thumbnail pane made it: never half of each.
    wchar_t folder[MAX_PATH];
    App().CopyStillFolder(folder, MAX_PATH);
    wchar_t path[MAX_PATH];
    int ok = 1;
    if (!dv::view::MakeStillPath(path, MAX_PATH, folder, save.AutoMode, save.Base, save.FilterIndex, s_nStillNumber,
                                 App().LocalTime())) {
        // No name fits (a folder too deep, or every number taken): said, not skipped in silence.
        dv::FormatWide(path, MAX_PATH, L"%s%s", folder, save.AutoMode ? save.Base : L"");
        ReportStillResult(0, path, forceAuto != 0);
        ok = 0;
    } else if (save.Auto || forceAuto) {
        ok = WriteShownFrame(path, forceAuto != 0);
    } else if (App().AskStillPath(m_hWnd, path, MAX_PATH, save.FilterIndex)) {
        // A chosen name whose stem another picture holds would share that picture's
        // measurement data: refused like a failed write.
        if (dv::view::StemTaken(path)) {
            ReportStillResult(0, path);
            ok = 0;
        } else {
            ok = WriteShownFrame(path, false);
        }
    }
    if (live) ResumeThreads();
    return ok;
}

int CImageDlg::WriteShownFrame(const wchar_t* path, bool automatic) {
    BeforeStillFrameWait();
    int ok;
    {
        // In the trigger loop's order, ring lock first. The ring lock waits for a fill under way
        // (a paused capture thread begins none); the turn waits for worker 0's frame in bands,
        // which is shown before its turn ends, and keeps the display thread's whole-frame pass off
        // the picture being written.
        ScopedCriticalSection lock(m_csRing);
        const TeamTurn turn(*this);
        CCameraUnit& cam = Camera();
        const int slot = m_nDisplaySlot.load();
        // Only a colour frame is made anew from its mosaic: grey frames are processed in place,
        // and a second pass would flip and adjust the picture being saved twice.
        if (cam.m_BayerArea && cam.m_Color == kColourMosaic) ProcessSlotOnTurn(slot, true, turn);
        const bool deep = cam.m_Color == 1;
        CDibImage& image = deep ? m_ringProcessed[slot] : m_ringDisplay[slot];
        const bool flip = deep && NeedsSoftwareFlip();
        if (flip) FlipVertically(image);  // stored upright
        ok = WriteStillFile(path, image);
        if (flip) FlipVertically(image);
    }
    ReportStillResult(ok, path, automatic);
    return ok;
}

void CImageDlg::ReportStillResult(int ok, const wchar_t* path, bool automatic) {
    if (!ok && automatic && m_bAutoSaveFailReported.exchange(1)) return;  // told once this run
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

void CImageDlg::ShowSaveFailure(const wchar_t* path) { ShowFileMessage(IDS_VIEW_SAVE_FAILED, path); }

void CImageDlg::ShowOpenFailure(const wchar_t* path) { ShowFileMessage(IDS_VIEW_OPEN_FAILED, path); }

void CImageDlg::ShowFileMessage(UINT stringId, const wchar_t* path) {
    wchar_t text[kTextMax], message[kTextMax + MAX_PATH + 2];
    LoadText(text, stringId);
    dv::FormatWide(message, L"%s\n%s", text, path);
    // Through the program's box: in English its text takes the English dialogs' face, in which a
    // path's separators show as backslashes (the system's Japanese message font draws yen signs).
    AfxShowMessageBox(m_hWnd, message, App().AppName(), MB_OK | MB_ICONEXCLAMATION);
}

void CImageDlg::StillSaveStage(int stage, const wchar_t* file) {
    dv::view::StagedStill::Hide(file);
    if (s_stillSaveHook) s_stillSaveHook(stage);
}

int CImageDlg::WriteStillFile(const wchar_t* path, const CDibImage& image) {
    // Written under hidden names and moved into place whole: a reader of the folder (the
    // thumbnail builder) sees the still with its records, or not at all.
    dv::view::StagedStill staged(path);
    if (!staged.Ready()) return 0;
    const int written = WriteStillParts(staged, path, image);
    if (!written) return 0;
    return staged.Commit(written == kWithRecordsFile);
}

int CImageDlg::WriteStillParts(dv::view::StagedStill& staged, const wchar_t* path, const CDibImage& image) {
    const SaveSettingsBlock& save = App().Save();
    CCameraUnit& cam = Camera();
    const int bits = cam.GetBitDepth();
    const int lsb = cam.m_Type >= 18 && cam.m_Type <= 43 ? 0 : 1;
    const int quality = save.JpegRate;
    const wchar_t* target = staged.Picture();
    auto picture = [&](const CDibImage& what) {
        if (!SaveImageFileAs(target, path, what, quality, bits, lsb)) return 0;
        StillSaveStage(kStillPictureWritten, target);
        return 1;
    };
    if (save.SaveArea) {
        if (!WriteShownArea(target, path, image, quality, bits, lsb)) return 0;
        StillSaveStage(kStillPictureWritten, target);
        return kPictureOnly;
    }
    if (!save.Measure) return picture(image) ? kPictureOnly : 0;
    CMeasureChain& chain = App().Workspace().m_chain;
    switch (save.MeasureMode) {
    case 0: {
        CDibImage burnt;
        if (!RenderOverlaysForSave(burnt, image) || burnt.IsEmpty()) return 0;
        return picture(burnt) ? kPictureOnly : 0;
    }
    case 1:
        // A picture without its records is not what was asked for: nothing is moved into place.
        if (!picture(image) || !chain.SaveToFile(target, kMeasureRecords, 1)) return 0;
        StillSaveStage(kStillRecordsWritten, target);
        return kPictureOnly;
    case 2:
        // A fresh ".mes", never an append: the one beside the name, if any, was the picture's
        // being overwritten.
        if (!picture(image) || !chain.SaveToFile(staged.Records(), kMeasureRecords, 1)) return 0;
        StillSaveStage(kStillRecordsWritten, staged.Records());
        return kWithRecordsFile;
    default:
        return 0;
    }
}

int CImageDlg::WriteShownArea(const wchar_t* path, const wchar_t* typePath, const CDibImage& image, int quality,
                              int bits, int lsb) {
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
    return SaveImageFileAs(path, typePath, area, quality, bits, lsb);
}

bool CImageDlg::AutoSaveRuns() {
    if (App().AutoSaveRunning()) return true;
    m_bAutoSaveFailReported = 0;
    return false;
}

int CImageDlg::IntervalSave(std::atomic<int64_t>& stamp) {
    if (!AutoSaveRuns()) return 0;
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
