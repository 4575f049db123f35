// The program's private messages WM_APP+0x01..0x24 and 0x2A..0x2C: tables name the handler of
// each, and each handler carries the message out on the current image window, the linked set,
// both windows, the control panel, the thumbnail pane or the main dialog itself.
#include "app/MainDlg.h"

#include <iterator>

#include "app/AppMessages.h"
#include "app/MainDlgPaintCounts.h"
#include "app/MeasureApp.h"

using namespace dv::app;

namespace {

using Handler = LRESULT (*)(CMainDlg& dlg, WPARAM wp, LPARAM lp);

// Any value of m_nCurCamera other than 1 gives 0, so the result can always index the two-element
// camera arrays.
int Current() { return theApp.m_nCurCamera == 1 ? 1 : 0; }

// Runs `fn` on each image window of the camera set.
template <class Fn>
void ForCameras(CMainDlg& dlg, const int* cameras, int count, Fn fn) {
    // A camera whose image window is null is skipped without notice. `fn` gets the window and its
    // camera index, so a handler can read that camera's record in theApp.m_Camera.
    for (int i = 0; i < count; ++i)
        if (IImageWindow* window = dlg.ImageWindow(cameras[i])) fn(*window, cameras[i]);
}

// The set comes from LinkedCameras. With two cameras and the option's m_TwoCamMode flag set, it is
// both cameras; otherwise it is only the current one.
template <class Fn>
void ForLinked(CMainDlg& dlg, int option, Fn fn) {
    int cameras[2];
    ForCameras(dlg, cameras, dlg.LinkedCameras(option, cameras), fn);
}

// With one camera this is camera 0, even when the current camera is 1, because BothCameras fills
// both slots but counts only the first.
template <class Fn>
void ForBoth(CMainDlg& dlg, Fn fn) {
    int cameras[2];
    ForCameras(dlg, cameras, dlg.BothCameras(cameras), fn);
}

// Callers pass 0 as `none`, so a handler with no current window answers 0 to its sender.
template <class Fn>
LRESULT OnCurrent(CMainDlg& dlg, LRESULT none, Fn fn) {
    IImageWindow* window = dlg.CurrentImageWindow();
    return window ? fn(*window) : none;
}

// Does nothing before the dialog's window exists. The whole client area is invalidated, and it is
// erased only when `erase` is TRUE.
void RepaintMain(CMainDlg& dlg, BOOL erase) {
    if (dlg.m_hWnd) ::InvalidateRect(dlg.m_hWnd, nullptr, erase);
}

// The linked set follows kTwoCamScale, so a zoom shared by both cameras re-lays out both windows
// before the erased repaint.
LRESULT ZoomChanged(CMainDlg& dlg, WPARAM, LPARAM) {
    ForLinked(dlg, kTwoCamScale, [](IImageWindow& w, int) { w.UpdateViewLayout(); });
    RepaintMain(dlg, TRUE);
    return 1;
}

// Pane 0's texts by message are the hover help of the window under the cursor.
LRESULT SetStatusText(CMainDlg& dlg, WPARAM wp, LPARAM lp) {
    // The text pointer arrives in lp and the pane index in wp. The description pane goes through
    // the hover help rather than being set directly.
    const wchar_t* text = reinterpret_cast<const wchar_t*>(lp);
    if (static_cast<int>(wp) == kPaneDescription) dlg.ShowHoverHelp(text);
    else dlg.SetPaneText(static_cast<int>(wp), text);
    return 1;
}

LRESULT SetStandingText(CMainDlg& dlg, WPARAM, LPARAM lp) {
    dlg.SetStandingDescription(reinterpret_cast<const wchar_t*>(lp));
    return 1;
}

LRESULT EndHoverHelp(CMainDlg& dlg, WPARAM, LPARAM lp) {
    dlg.EndHoverHelp(reinterpret_cast<const wchar_t*>(lp));
    return 1;
}

// Only camera 0's type picks the path: either the cameras are relaunched or the capture thread is
// started. The panel is repainted either way so that its labels show the new state.
LRESULT StartCamera(CMainDlg& dlg, WPARAM, LPARAM) {
    if (theApp.m_Camera[0].IsNoxType())
        dlg.RelaunchCameras();
    else
        dlg.StartCaptureThread();
    dlg.RepaintPanel(TRUE);
    return 1;
}

LRESULT StopCamera(CMainDlg& dlg, WPARAM, LPARAM) {
    ForLinked(dlg, kTwoCamCamera, [](IImageWindow& w, int) { w.StopCapture(); });
    dlg.RepaintPanel(TRUE);
    return 1;
}

// A linked camera whose display mode is 0 is left stopped. Each of the others starts capturing and
// lays out its view again.
LRESULT RestartCamera(CMainDlg& dlg, WPARAM, LPARAM) {
    ForLinked(dlg, kTwoCamCamera, [](IImageWindow& w, int camera) {
        if (theApp.m_Camera[camera].m_DisplayMode == 0) return;
        w.StartCapture();
        w.UpdateViewLayout();
    });
    dlg.RepaintPanel(TRUE);
    return 1;
}

// Senders pass only 0 or 1; anything else is ignored rather than indexed.
LRESULT RedrawCamera(CMainDlg& dlg, WPARAM wp, LPARAM) {
    // WPARAM is unsigned, so a negative index cast into it becomes huge and is rejected here as
    // well.
    if (wp > 1) return 1;
    if (IImageWindow* w = dlg.ImageWindow(static_cast<int>(wp))) w->InvalidatePicture();
    return 1;
}

LRESULT SaveStill(CMainDlg& dlg, WPARAM, LPARAM) {
    if (theApp.m_bAutoSaveRunning.load()) {  // an interval save runs: the save label only stops it
        theApp.m_bAutoSaveRunning = 0;
        return 1;
    }
    // With no interval save running, each window of the kTwoCamSave set saves a still.
    ForLinked(dlg, kTwoCamSave, [](IImageWindow& w, int) { w.SaveStill(); });
    return 1;
}

LRESULT OpenFile(CMainDlg& dlg, WPARAM wp, LPARAM) {
    // The path comes in wp, not lp. A null path loads nothing, but the panel is still repainted.
    const auto* path = reinterpret_cast<const wchar_t*>(wp);
    if (path) OnCurrent(dlg, 0, [path](IImageWindow& w) { w.LoadStillFile(path); return 1; });
    dlg.RepaintPanel(TRUE);
    return 1;
}

// The panel's labels show the state of what they start (a measurement label is red while its item
// is being drawn): repainted on every request, erased when asked.
LRESULT InvalidatePanel(CMainDlg& dlg, WPARAM wp, LPARAM) {
    // A nonzero wp refreshes the recording label and erases on repaint. A zero wp only repaints.
    if (wp && dlg.Panel()) dlg.Panel()->UpdateRecLabel();  // a recording may have ended on its own
    dlg.RepaintPanel(wp ? TRUE : FALSE);
    return 1;
}

LRESULT StartSlideShow(CMainDlg& dlg, WPARAM, LPARAM) {
    OnCurrent(dlg, 0, [](IImageWindow& w) { w.StartSlideShow(); return 1; });
    dlg.RepaintPanel(TRUE);
    return 1;
}

LRESULT StopSlideShow(CMainDlg& dlg, WPARAM, LPARAM) {
    // Only windows that show a slide-show bar are told to stop, so a window without a running show
    // is left alone.
    ForBoth(dlg, [](IImageWindow& w, int) {
        if (w.HasSlideShowBar()) w.StopSlideShow();
    });
    dlg.RepaintPanel(TRUE);
    return 1;
}

LRESULT SlideShowPlay(CMainDlg& dlg, WPARAM, LPARAM) {
    ForBoth(dlg, [](IImageWindow& w, int) { w.SlideShowPlayForward(); });
    return 1;
}

LRESULT SlideShowPlayBack(CMainDlg& dlg, WPARAM, LPARAM) {
    ForBoth(dlg, [](IImageWindow& w, int) { w.SlideShowPlayBackward(); });
    return 1;
}

LRESULT SlideShowNext(CMainDlg& dlg, WPARAM, LPARAM) {
    ForBoth(dlg, [](IImageWindow& w, int) { w.SlideShowNext(1); });
    return 1;
}

LRESULT SlideShowPrev(CMainDlg& dlg, WPARAM, LPARAM) {
    ForBoth(dlg, [](IImageWindow& w, int) { w.SlideShowPrev(1); });
    return 1;
}

LRESULT SlideShowSkipNext(CMainDlg& dlg, WPARAM, LPARAM) {
    // The step count is the application's skip setting, read on each message; the plain next/prev
    // handlers step by 1.
    ForBoth(dlg, [](IImageWindow& w, int) { w.SlideShowNext(theApp.m_Show.Skip); });
    return 1;
}

LRESULT SlideShowSkipPrev(CMainDlg& dlg, WPARAM, LPARAM) {
    ForBoth(dlg, [](IImageWindow& w, int) { w.SlideShowPrev(theApp.m_Show.Skip); });
    return 1;
}

LRESULT SlideShowPause(CMainDlg& dlg, WPARAM, LPARAM) {
    ForBoth(dlg, [](IImageWindow& w, int) { w.SlideShowPause(); });
    return 1;
}

LRESULT SelectThumbnail(CMainDlg& dlg, WPARAM wp, LPARAM) {
    // The item index in wp is passed on unchecked; the pane decides what an out-of-range index
    // means.
    if (dlg.Thumbnail()) dlg.Thumbnail()->SelectItem(static_cast<int>(wp));
    return 1;
}

LRESULT ThumbnailRelayout(CMainDlg& dlg, WPARAM, LPARAM) {
    if (dlg.Thumbnail()) dlg.Thumbnail()->UpdateScrollRange();
    // The repaint does not erase, after the scroll range has been brought up to date.
    dlg.RepaintThumbnail(FALSE);
    return 1;
}

LRESULT ThumbnailSettings(CMainDlg& dlg, WPARAM, LPARAM) {
    if (dlg.Thumbnail()) dlg.Thumbnail()->RefreshThumbnails();
    dlg.RepaintThumbnail(FALSE);
    return 1;
}

// Answers 1, so the message counts as handled with no effect.
LRESULT Nop(CMainDlg&, WPARAM, LPARAM) { return 1; }

// The closing messages are the only place where the modeless dialogs go while the program runs.
LRESULT MeasureSetClosed(CMainDlg& dlg, WPARAM wp, LPARAM) {
    // A closing message for a dialog that is already gone (null pointer) does nothing. Otherwise
    // the panel applies wp as its resize argument before the close function, if one is set, runs.
    if (!theApp.m_pMeasureSetDlg) return 1;
    if (dlg.Panel()) dlg.Panel()->ApplyMeasureSettings(static_cast<int>(wp));
    if (CMainDlg::s_pfnCloseMeasureSet) CMainDlg::s_pfnCloseMeasureSet(theApp);
    return 1;
}

LRESULT CalibImageSize(CMainDlg& dlg, WPARAM, LPARAM) {
    // The size is always that of image window 0, not the current one. It is passed on only when a
    // frame is shown and the calibration dialog exists.
    if (!theApp.m_pCalibSetDlg || !CMainDlg::s_pfnCalibImageSize) return 1;
    IImageWindow* first = dlg.ImageWindow(0);
    int width = 0, height = 0, bpp = 0;
    if (first && first->DisplayFrameSize(width, height, bpp)) CMainDlg::s_pfnCalibImageSize(theApp, width, height);
    return 1;
}

LRESULT CalibSetClosed(CMainDlg& dlg, WPARAM wp, LPARAM) {
    if (!theApp.m_pCalibSetDlg) return 1;
    if (dlg.Panel()) dlg.Panel()->ApplyMeasureSettings(static_cast<int>(wp));
    if (CMainDlg::s_pfnCloseCalibSet) CMainDlg::s_pfnCloseCalibSet(theApp);
    return 1;
}

// OnSplitterMove reads the cursor position itself, so the message's parameters carry nothing it
// needs.
LRESULT SplitterMove(CMainDlg& dlg, WPARAM wp, LPARAM lp) { return dlg.OnSplitterMove(wp, lp); }

LRESULT TargetSetClosed(CMainDlg&, WPARAM, LPARAM) {
    if (theApp.m_pTargetSetDlg && CMainDlg::s_pfnCloseTargetSet) CMainDlg::s_pfnCloseTargetSet(theApp);
    return 1;
}

LRESULT CounterSetClosed(CMainDlg&, WPARAM, LPARAM) {
    if (theApp.m_pCounterSetDlg && CMainDlg::s_pfnCloseCounterSet) CMainDlg::s_pfnCloseCounterSet(theApp);
    return 1;
}

LRESULT RunCounter(CMainDlg& dlg, WPARAM wp, LPARAM) {
    // wp carries the final flag. A nonzero counter type counts by brightness, and type 0 counts by
    // colour.
    const int final = static_cast<int>(wp);
    OnCurrent(dlg, 0, [final](IImageWindow& w) {
        if (theApp.m_counter.m_nType != 0)
            w.AutoCountByBrightness(final);
        else
            w.AutoCountByColor(final);
        return 1;
    });
    return 1;
}

LRESULT Relayout(CMainDlg& dlg, WPARAM, LPARAM) {
    // The layout is recomputed from the current flags before a non-erasing repaint of the main
    // dialog.
    dlg.RecalcLayout();
    RepaintMain(dlg, FALSE);
    return 1;
}

// Only the window whose ViewIdentity matches the primary view moves. Its origin is the negated
// top-left of the primary visible rectangle; for example, a visible rectangle with left 120 and
// top 40 gives origin (-120, -40). A null primary view moves nothing.
LRESULT SyncScroll(CMainDlg& dlg, WPARAM, LPARAM) {
    int cameras[2];
    ForCameras(dlg, cameras, dlg.BothCameras(cameras), [](IImageWindow& w, int) {
        if (!theApp.m_pPrimaryView || theApp.m_pPrimaryView != w.ViewIdentity()) return;
        w.SetScrollOrigin(-theApp.m_rcPrimaryVisible.left, -theApp.m_rcPrimaryVisible.top);
        w.UpdateScrollBars();
    });
    return 1;
}

// Senders pass only label indexes 0..30; others are ignored rather than indexed.
LRESULT SetPanelItemState(CMainDlg& dlg, WPARAM wp, LPARAM lp) {
    // Indexes 0..30 are the 31 labels; lp is passed through as the usable flag.
    if (wp > 30) return 1;
    if (dlg.Panel()) dlg.Panel()->SetItemUsableInStill(static_cast<int>(wp), static_cast<int>(lp));
    dlg.RepaintPanel(FALSE);
    return 1;
}

LRESULT FuseMarkedFiles(CMainDlg& dlg, WPARAM, LPARAM) {
    return OnCurrent(dlg, 0, [](IImageWindow& w) { return static_cast<LRESULT>(w.FuseMarkedImages()); });
}

// Does nothing and answers 0.
LRESULT SetProgress(CMainDlg&, WPARAM, LPARAM) { return 0; }

// The label follows the state the toggle left: a recording that could not start leaves it off.
LRESULT ToggleRecording(CMainDlg& dlg, WPARAM, LPARAM) {
    // The window's result goes back to the sender. The label is updated even when there is no
    // current window.
    const LRESULT result =
        OnCurrent(dlg, 0, [](IImageWindow& w) { return static_cast<LRESULT>(w.ToggleRecording()); });
    if (dlg.Panel()) dlg.Panel()->UpdateRecLabel();
    return result;
}

LRESULT ReprocessStill(CMainDlg& dlg, WPARAM, LPARAM) {
    return OnCurrent(dlg, 0, [](IImageWindow& w) { return static_cast<LRESULT>(w.ReprocessStill()); });
}

// One row per message, in number order.
constexpr struct {
    // Rows are picked by msg minus kMainDlgFirstMessage, so their order must match the message
    // numbers exactly.
    UINT message;
    Handler handler;
} kRoutes[] = {
    {WM_APP_ZOOM_CHANGED, ZoomChanged},
    {WM_APP_SET_STATUS_TEXT, SetStatusText},
    {WM_APP_START_CAMERA, StartCamera},
    {WM_APP_STOP_CAMERA, StopCamera},
    {WM_APP_RESTART_CAMERA, RestartCamera},
    {WM_APP_REDRAW_CAMERA, RedrawCamera},
    {WM_APP_SAVE_STILL, SaveStill},
    {WM_APP_OPEN_FILE, OpenFile},
    {WM_APP_INVALIDATE, InvalidatePanel},
    {WM_APP_START_SLIDESHOW, StartSlideShow},
    {WM_APP_STOP_SLIDESHOW, StopSlideShow},
    {WM_APP_SLIDESHOW_PLAY, SlideShowPlay},
    {WM_APP_SLIDESHOW_PLAY_BACK, SlideShowPlayBack},
    {WM_APP_SLIDESHOW_NEXT, SlideShowNext},
    {WM_APP_SLIDESHOW_PREV, SlideShowPrev},
    {WM_APP_SLIDESHOW_SKIP_NEXT, SlideShowSkipNext},
    {WM_APP_SLIDESHOW_SKIP_PREV, SlideShowSkipPrev},
    {WM_APP_SLIDESHOW_PAUSE, SlideShowPause},
    {WM_APP_SELECT_THUMBNAIL, SelectThumbnail},
    {WM_APP_THUMBNAIL_RELAYOUT, ThumbnailRelayout},
    {WM_APP_THUMBNAIL_SETTINGS, ThumbnailSettings},
    {WM_APP_NOP, Nop},
    {WM_APP_MEASURE_SET_CLOSED, MeasureSetClosed},
    {WM_APP_CALIB_IMAGE_SIZE, CalibImageSize},
    {WM_APP_CALIB_SET_CLOSED, CalibSetClosed},
    {WM_APP_SPLITTER_MOVE, SplitterMove},
    {WM_APP_TARGET_SET_CLOSED, TargetSetClosed},
    {WM_APP_COUNTER_SET_CLOSED, CounterSetClosed},
    {WM_APP_RUN_COUNTER, RunCounter},
    {WM_APP_RELAYOUT, Relayout},
    {WM_APP_SYNC_SCROLL, SyncScroll},
    {WM_APP_SET_PANEL_ITEM_STATE, SetPanelItemState},
    {WM_APP_FUSE_MARKED_FILES, FuseMarkedFiles},
    {WM_APP_SET_PROGRESS, SetProgress},
    {WM_APP_TOGGLE_RECORDING, ToggleRecording},
    {WM_APP_REPROCESS_STILL, ReprocessStill},
};
// Checks only the count, so a missing or extra row fails to compile. A row out of order is caught
// at run time by RouteAppMessage's compare, which then answers 0.
static_assert(sizeof(kRoutes) / sizeof(kRoutes[0]) == kMainDlgLastMessage - kMainDlgFirstMessage + 1,
              "one route per message");

// The messages numbered after the table's range (WM_APP_READ_LIVE_FIGURE apart).
constexpr struct {
    UINT message;
    Handler handler;
} kLaterRoutes[] = {
    {WM_APP_SET_STANDING_TEXT, SetStandingText},
    {WM_APP_END_HOVER_HELP, EndHoverHelp},
};

// A linear search over the two later routes; it returns nullptr for any other message.
Handler LaterRoute(UINT msg) {
    for (const auto& route : kLaterRoutes)
        if (route.message == msg) return route.handler;
    return nullptr;
}

// The record's picture words WM_APP_READ_LIVE_FIGURE answers, in LiveFigure order from kLiveGamma.
constexpr int CCameraUnit::*kLiveRecordWords[] = {
    &CCameraUnit::m_Gamma,      &CCameraUnit::m_Contrast, &CCameraUnit::m_Sharpness,  &CCameraUnit::m_Brightness,
    &CCameraUnit::m_Hue,        &CCameraUnit::m_Saturation, &CCameraUnit::m_MirrorV,  &CCameraUnit::m_MirrorH,
    &CCameraUnit::m_BayerRGain, &CCameraUnit::m_BayerBGain,
};
// The table length must equal the span of figure numbers from kLiveGamma to kLiveFigureCount, so
// adding a figure without a word fails to compile.
static_assert(std::size(kLiveRecordWords) == kLiveFigureCount - kLiveGamma, "one record word per figure");

// The counters WM_APP_READ_LIVE_FIGURE answers, in LiveFigure order from kLiveMainTicks.
constexpr std::atomic<unsigned> PaintCounts::*kPaintCounters[] = {
    &PaintCounts::mainTicks,      &PaintCounts::statusPaints, &PaintCounts::panelPaints,
    &PaintCounts::navigatorDraws, &PaintCounts::imagePaints,  &PaintCounts::otherPaints,
};
// Six counters fill the figure numbers from kLiveMainTicks up to kLiveGamma.
static_assert(std::size(kPaintCounters) == kLiveGamma - kLiveMainTicks, "one counter per figure");

// Three ranges are checked in turn. Picture words are read from the current camera's record; for
// example, kLiveGamma + 3 reads m_Brightness. The paint counters come from ProgramPaintCounts.
// After those, the two frame counts of the current window are checked. Any other value, or no
// current window, answers 0.
LRESULT ReadLiveFigure(CMainDlg& dlg, WPARAM which) {
    constexpr WPARAM kFirstWord = kLiveGamma, kEnd = kLiveFigureCount;
    if (which >= kFirstWord && which < kEnd) return theApp.m_Camera[Current()].*kLiveRecordWords[which - kFirstWord];
    if (which >= kLiveMainTicks && which < kFirstWord)
        return static_cast<LRESULT>((ProgramPaintCounts().*kPaintCounters[which - kLiveMainTicks]).load());
    const IImageWindow* window = dlg.CurrentImageWindow();
    if (!window) return 0;
    // The 64-bit counts are cast to LRESULT.
    const IImageWindow::FrameCounts counts = window->LiveFrameCounts();
    if (which == kLiveCameraFrames) return static_cast<LRESULT>(counts.camera);
    if (which == kLiveShownFrames) return static_cast<LRESULT>(counts.shown);
    return 0;
}

}  // namespace

// The option must lie in 0..8 to index m_TwoCamMode. Out of range, or with one camera, only the
// current camera is filled. The count of filled entries is returned.
int CMainDlg::LinkedCameras(int option, int out[2]) const {
    if (theApp.m_bTwoCameras && option >= 0 && option < 9 && theApp.m_TwoCamMode[option]) {
        out[0] = 0;
        out[1] = 1;
        return 2;
    }
    out[0] = Current();
    return 1;
}

// Both slots are always filled; the returned count of 1 or 2 tells callers how many to use.
int CMainDlg::BothCameras(int out[2]) const {
    out[0] = 0;
    out[1] = 1;
    return theApp.m_bTwoCameras ? 2 : 1;
}

// The live figure and the later routes are tested before the table range, because their numbers
// lie outside it. An unknown message or a mismatched row answers 0.
LRESULT CMainDlg::RouteAppMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_APP_READ_LIVE_FIGURE) return ReadLiveFigure(*this, wp);
    if (const Handler later = LaterRoute(msg)) return later(*this, wp, lp);
    if (msg < kMainDlgFirstMessage || msg > kMainDlgLastMessage) return 0;
    const auto& route = kRoutes[msg - kMainDlgFirstMessage];
    return route.message == msg ? route.handler(*this, wp, lp) : 0;
}

BOOL CMainDlg::OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    // Uses the same three tests as RouteAppMessage, so each private message it takes is answered
    // by a handler and never reaches CDialog. Every other message goes on to the base class.
    if ((msg >= kMainDlgFirstMessage && msg <= kMainDlgLastMessage) || msg == WM_APP_READ_LIVE_FIGURE ||
        LaterRoute(msg)) {
        *result = RouteAppMessage(msg, wp, lp);
        return TRUE;
    }
    return CDialog::OnWndMsg(msg, wp, lp, result);
}
