// What the main dialog needs of the windows it holds: the image windows, the control panel and
// the thumbnail pane. The main dialog routes through these faces so that it works with the real
// windows and, in tests, with recording fakes; until a window exists in full, a plain stand-in
// takes its place and keeps its area laid out.
#pragma once
#include <windows.h>

#include <cstdint>

class CWnd;

namespace dv::app {

// One image window (camera 0 or 1).
class IImageWindow {
public:
    virtual ~IImageWindow() = default;
    // Creates the window as a child of `parent` for camera index `camera`; false on failure.
    virtual bool CreateChild(CWnd* parent, int camera) = 0;
    virtual HWND Hwnd() const = 0;
    // The value the navigator's view pointer holds when this window is the view.
    virtual void* ViewIdentity() = 0;

    virtual int StartCapture() = 0;
    virtual void StopCapture() = 0;
    virtual void UpdateViewLayout() = 0;
    virtual void UpdateScrollBars() = 0;
    virtual void InvalidatePicture() = 0;
    virtual void SaveStill() = 0;
    virtual void LoadStillFile(const wchar_t* path) = 0;  // a picture the user opened: told when unreadable
    virtual void StartSlideShow() = 0;
    virtual void StopSlideShow() = 0;
    virtual bool HasSlideShowBar() const = 0;
    virtual void SlideShowPlayForward() = 0;
    virtual void SlideShowPlayBackward() = 0;
    virtual void SlideShowNext(int steps) = 0;
    virtual void SlideShowPrev(int steps) = 0;
    virtual void SlideShowPause() = 0;
    virtual void AutoCountByBrightness(int final) = 0;
    virtual void AutoCountByColor(int final) = 0;
    virtual int FuseMarkedImages() = 0;
    virtual int ToggleRecording() = 0;
    virtual int ReprocessStill() = 0;
    virtual void DeleteItemAtCursor() = 0;
    // The scroll origin in image pixels (0 or negative).
    virtual void SetScrollOrigin(double x, double y) = 0;
    virtual void SetAutoReconnect(int on) = 0;
    // Width, height and bits per pixel of the frame shown; false when there is none.
    virtual bool DisplayFrameSize(int& width, int& height, int& bpp) = 0;
    // Makes the window the navigator's view (the application's primary view fields).
    virtual void SetPrimaryView() = 0;
    // The lock under which the window writes the navigator's copy and visible rectangle, NULL when
    // it writes neither.
    virtual CRITICAL_SECTION* NavigatorLock() { return nullptr; }
    // Frames filled by the capture thread and drawn by the display thread since the capture
    // started; zero for a window without a live view.
    struct FrameCounts {
        uint64_t camera = 0, shown = 0;
    };
    virtual FrameCounts LiveFrameCounts() const { return {}; }
    // Starts the window's 100 ms timer anew, with the same period: see CMainDlg::StartTimers.
    virtual void RestartTickTimer() {}
};

// The answers of an image window without still pictures, slide show, counting, fusion or
// recording: nothing is done, and 0 where a result is asked.
class CImageWindowWithoutStills : public IImageWindow {
public:
    void SaveStill() override {}
    void LoadStillFile(const wchar_t*) override {}
    void StartSlideShow() override {}
    void StopSlideShow() override {}
    void SlideShowPlayForward() override {}
    void SlideShowPlayBackward() override {}
    void SlideShowNext(int) override {}
    void SlideShowPrev(int) override {}
    void SlideShowPause() override {}
    void AutoCountByBrightness(int) override {}
    void AutoCountByColor(int) override {}
    int FuseMarkedImages() override { return 0; }
    int ReprocessStill() override { return 0; }
    void DeleteItemAtCursor() override {}
};

// The side control panel.
class IControlPanel {
public:
    virtual ~IControlPanel() = default;
    virtual bool CreateChild(CWnd* parent) = 0;
    virtual HWND Hwnd() const = 0;
    virtual void ApplyMeasureSettings(int resize) = 0;
    virtual void UpdateRecLabel() = 0;
    // The usable-while-still flag of label `index` (0..30).
    virtual void SetItemUsableInStill(int index, int usable) = 0;
    // The left-click actions that the function keys share with the labels.
    virtual void LiveItem() = 0;
    virtual void StillItem() = 0;
    virtual void SaveItem() = 0;
    // The width the panel needs to show its texts whole; 0 or less than the default: the default.
    virtual int PreferredWidth() const { return 0; }
    // Starts the panel's 100 ms timer anew, with the same period: see CMainDlg::StartTimers.
    virtual void RestartTickTimer() {}
};

// The thumbnail pane.
class IThumbnailPane {
public:
    virtual ~IThumbnailPane() = default;
    virtual bool CreateChild(CWnd* parent) = 0;
    virtual HWND Hwnd() const = 0;
    virtual void SelectItem(int index) = 0;
    virtual void UpdateScrollRange() = 0;
    virtual void RefreshThumbnails() = 0;
    // Deletes the marked files after the pane's own confirmation.
    virtual void OnDelete() = 0;
};

}  // namespace dv::app
