// The image window as the main dialog holds it: CImageDlg behind the main dialog's face. What the
// image window cannot do yet (counting, fusion) answers as
// a window without that content would.
#pragma once
#include "app/MainDlgParts.h"
#include "view/ImageDlg.h"

namespace dv::app {

// Forwards each overridden call to the one CImageDlg it owns.
class CImageWindowPart : public CImageWindowWithoutStills {
public:
    bool CreateChild(CWnd* parent, int camera) override;
    HWND Hwnd() const override { return m_dlg.m_hWnd; }
    // The dialog's address serves as the view's identity; CMainDlg::MakeFirstPrimaryView compares
    // it with theApp.m_pPrimaryView.
    void* ViewIdentity() override { return static_cast<CImageDlg*>(&m_dlg); }

    int StartCapture() override;
    void StopCapture() override { m_dlg.StopCapture(); }
    void UpdateViewLayout() override { m_dlg.UpdateViewLayout(); }
    void UpdateScrollBars() override { m_dlg.UpdateScrollBars(); }
    void InvalidatePicture() override { m_dlg.InvalidatePicture(); }
    bool HasSlideShowBar() const override { return m_dlg.m_pSlideShowCtrl != nullptr; }
    void SetScrollOrigin(double x, double y) override;
    void SetAutoReconnect(int on) override { m_dlg.m_bAutoReconnect = on; }
    bool DisplayFrameSize(int& width, int& height, int& bpp) override;
    void SetPrimaryView() override { m_dlg.SetPrimaryView(TRUE); }
    // The dialog's drawing critical section, which NavigatorSourceLock enters while the navigator
    // reads the picture copy.
    CRITICAL_SECTION* NavigatorLock() override { return &m_dlg.m_csDraw; }
    // Two separate atomic loads, so the pair is not a single snapshot.
    FrameCounts LiveFrameCounts() const override { return {m_dlg.m_nFrameCount.load(), m_dlg.m_nShownFrames.load()}; }
    void SaveStill() override { m_dlg.SaveStill(); }
    void LoadStillFile(const wchar_t* path) override { m_dlg.OpenStillFile(path); }
    int ReprocessStill() override { return m_dlg.ReprocessStill(); }
    int ToggleRecording() override { return m_dlg.ToggleRecording(); }
    void DeleteItemAtCursor() override { m_dlg.DeleteItemAtCursor(); }
    void StartSlideShow() override { m_dlg.StartSlideShow(); }
    void StopSlideShow() override { m_dlg.StopSlideShow(); }
    void SlideShowPlayForward() override { m_dlg.SlideShowPlayForward(); }
    void SlideShowPlayBackward() override { m_dlg.SlideShowPlayBackward(); }
    void SlideShowNext(int steps) override { m_dlg.SlideShowNext(steps); }
    void SlideShowPrev(int steps) override { m_dlg.SlideShowPrev(steps); }
    void SlideShowPause() override { m_dlg.SlideShowPause(); }
    int FuseMarkedImages() override { return m_dlg.FuseMarkedImages(); }
    void AutoCountByColor(int final) override { m_dlg.AutoCountByColor(final); }
    void AutoCountByBrightness(int final) override { m_dlg.AutoCountByBrightness(final); }

    // Called from CMainDlg::StartTimers, so this timer restarts beside the main dialog's timers.
    void RestartTickTimer() override { m_dlg.RestartHeartbeat(); }

    // Direct access to the dialog, for calls the interface does not carry.
    CImageDlg& Window() { return m_dlg; }

private:
    CImageDlg m_dlg;
};

}  // namespace dv::app
