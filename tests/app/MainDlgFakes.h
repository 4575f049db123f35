// Recording fakes of the windows the main dialog holds: each call is written to one shared log as
// "<name>.<call>", so a test sees which window got what, and in which order.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "app/MainDlgParts.h"
#include "mfc/Mfc.h"

namespace main_dlg_test {

using Log = std::vector<std::string>;

// A plain child window, so that focus and layout have something to work on.
inline HWND MakeChild(HWND parent) {
    // Creates a static control that is a child when a parent is given and a visible popup
    // otherwise, so fakes also work without a parent. The result is nullptr if creation fails.
    return ::CreateWindowExW(0, L"STATIC", L"", (parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE, 0, 0, 10, 10, parent,
                             nullptr, nullptr, nullptr);
}

// Every call is noted in the shared log as the window's name, a dot and the call. Tests set m_bar,
// m_counts and onStart to steer the answers.
class FakeImageWindow : public dv::app::IImageWindow {
public:
    FakeImageWindow(Log& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    // IsWindow guards against the handle already being gone, for example destroyed together with
    // its parent.
    ~FakeImageWindow() override {
        if (m_hwnd && ::IsWindow(m_hwnd)) ::DestroyWindow(m_hwnd);
    }
    // Records the camera index. Creation succeeds only if the child window was made.
    bool CreateChild(CWnd* parent, int camera) override {
        m_camera = camera;
        m_hwnd = MakeChild(parent ? parent->m_hWnd : nullptr);
        return m_hwnd != nullptr;
    }
    HWND Hwnd() const override { return m_hwnd; }
    // Returns the object itself, so two views can be told apart by address.
    void* ViewIdentity() override { return this; }
    // The hook runs before the start is noted, so anything it logs comes first. The start always
    // returns 1.
    int StartCapture() override {
        if (onStart) onStart();  // on the start's worker thread
        return Note("StartCapture", 1);
    }
    void StopCapture() override { Note("StopCapture"); }
    void UpdateViewLayout() override { Note("UpdateViewLayout"); }
    void UpdateScrollBars() override { Note("UpdateScrollBars"); }
    void InvalidatePicture() override { Note("InvalidatePicture"); }
    void SaveStill() override { Note("SaveStill"); }
    void LoadStillFile(const wchar_t* path) override {
        std::wstring w(path);
        // Each wide character is narrowed to char, so the log reads correctly for ASCII paths.
        Note("LoadStillFile(" + std::string(w.begin(), w.end()) + ")");
    }
    void StartSlideShow() override { Note("StartSlideShow"); }
    void StopSlideShow() override { Note("StopSlideShow"); }
    bool HasSlideShowBar() const override { return m_bar; }
    void SlideShowPlayForward() override { Note("PlayForward"); }
    void SlideShowPlayBackward() override { Note("PlayBackward"); }
    void SlideShowNext(int steps) override { Note("Next(" + std::to_string(steps) + ")"); }
    void SlideShowPrev(int steps) override { Note("Prev(" + std::to_string(steps) + ")"); }
    void SlideShowPause() override { Note("Pause"); }
    void AutoCountByBrightness(int final) override { Note("CountByBrightness(" + std::to_string(final) + ")"); }
    void AutoCountByColor(int final) override { Note("CountByColor(" + std::to_string(final) + ")"); }
    // The fixed results 7, 5 and 3 differ from one another, so a test can tell which call's value
    // reached it.
    int FuseMarkedImages() override { return Note("FuseMarkedImages", 7); }
    int ToggleRecording() override { return Note("ToggleRecording", 5); }
    int ReprocessStill() override { return Note("ReprocessStill", 3); }
    void DeleteItemAtCursor() override { Note("DeleteItemAtCursor"); }
    void SetScrollOrigin(double x, double y) override {
        // Coordinates are cut to int before logging, so 12.9 is logged as 12.
        Note("SetScrollOrigin(" + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)) + ")");
    }
    void SetAutoReconnect(int on) override { Note("SetAutoReconnect(" + std::to_string(on) + ")"); }
    // Always reports 640 x 480 at 24 bits and succeeds. It writes nothing to the log.
    bool DisplayFrameSize(int& w, int& h, int& bpp) override {
        w = 640;
        h = 480;
        bpp = 24;
        return true;
    }
    void SetPrimaryView() override { Note("SetPrimaryView"); }
    FrameCounts LiveFrameCounts() const override { return m_counts; }

    // Returned by HasSlideShowBar.
    bool m_bar = false;
    // Returned by LiveFrameCounts.
    FrameCounts m_counts;
    std::function<void()> onStart;  // a hook on the start, run before it is noted
    // Stays -1 until CreateChild is called.
    int m_camera = -1;

private:
    // Appends the name, a dot and the call to the shared log, then passes result back to the
    // caller.
    int Note(const std::string& call, int result = 0) {
        m_log.push_back(m_name + "." + call);
        return result;
    }
    Log& m_log;
    std::string m_name;
    HWND m_hwnd = nullptr;
};

// Logs under the fixed name "panel". CreateChild reports success even if the window could not be
// made.
class FakePanel : public dv::app::IControlPanel {
public:
    explicit FakePanel(Log& log) : m_log(log) {}
    ~FakePanel() override {
        if (m_hwnd && ::IsWindow(m_hwnd)) ::DestroyWindow(m_hwnd);
    }
    bool CreateChild(CWnd* parent) override {
        m_hwnd = MakeChild(parent ? parent->m_hWnd : nullptr);
        return true;
    }
    HWND Hwnd() const override { return m_hwnd; }
    void ApplyMeasureSettings(int resize) override { m_log.push_back("panel.ApplyMeasureSettings(" + std::to_string(resize) + ")"); }
    void UpdateRecLabel() override { m_log.push_back("panel.UpdateRecLabel"); }
    void SetItemUsableInStill(int index, int usable) override {
        m_log.push_back("panel.Usable(" + std::to_string(index) + "," + std::to_string(usable) + ")");
    }
    void LiveItem() override { m_log.push_back("panel.Live"); }
    void StillItem() override { m_log.push_back("panel.Still"); }
    void SaveItem() override { m_log.push_back("panel.Save"); }

private:
    Log& m_log;
    HWND m_hwnd = nullptr;
};

// Logs under the fixed name "thumb". CreateChild reports success even if the window could not be
// made.
class FakeThumbnails : public dv::app::IThumbnailPane {
public:
    explicit FakeThumbnails(Log& log) : m_log(log) {}
    ~FakeThumbnails() override {
        if (m_hwnd && ::IsWindow(m_hwnd)) ::DestroyWindow(m_hwnd);
    }
    bool CreateChild(CWnd* parent) override {
        m_hwnd = MakeChild(parent ? parent->m_hWnd : nullptr);
        return true;
    }
    HWND Hwnd() const override { return m_hwnd; }
    void SelectItem(int index) override { m_log.push_back("thumb.Select(" + std::to_string(index) + ")"); }
    void UpdateScrollRange() override { m_log.push_back("thumb.UpdateScrollRange"); }
    void RefreshThumbnails() override { m_log.push_back("thumb.Refresh"); }
    void OnDelete() override { m_log.push_back("thumb.Delete"); }

private:
    Log& m_log;
    HWND m_hwnd = nullptr;
};

}  // namespace main_dlg_test
