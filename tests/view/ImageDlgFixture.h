// An image window without a window, driving a recording camera through camera record 0 of the
// application object; the record's settings are reset around each test.
#pragma once
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/MeasureApp.h"
#include "tests/view/RecordingCamera.h"
#include "view/ImageDlg.h"

class TestImageDlg : public CImageDlg {
public:
    std::vector<UINT> messages;
    std::vector<std::wstring> openFailures;  // paths of the unreadable-picture messages
    using CImageDlg::ShowSlideFile;
    // One tick of the window's 100 ms timer.
    void HeartbeatTick() { OnTimer(kTimerHeartbeat); }
    // Each worker turn is held up this long between reading the newest slot and claiming it.
    DWORD workerReadPauseMs = 0;
    // Called where the still save is about to wait for a frame under way (on the saving thread).
    std::function<void()> beforeStillFrameWait;

protected:
    void ShowStartMessage(UINT stringId) override { messages.push_back(stringId); }
    void ShowOpenFailure(const wchar_t* path) override { openFailures.push_back(path); }
    void AfterNewestFrameRead(int) override {
        if (workerReadPauseMs) Sleep(workerReadPauseMs);
    }
    void BeforeStillFrameWait() override {
        if (beforeStillFrameWait) beforeStillFrameWait();
    }
};

// Keeps a started window's heartbeat fresh from a thread of its own, as its 100 ms timer would.
class HeartbeatTicker {
public:
    explicit HeartbeatTicker(CImageDlg& dlg)
        : m_thread([this, &dlg] {
              while (!m_stop) {
                  dlg.m_dwHeartbeat = timeGetTime();
                  Sleep(20);
              }
          }) {}
    ~HeartbeatTicker() {
        m_stop = true;
        m_thread.join();
    }
    HeartbeatTicker(const HeartbeatTicker&) = delete;
    HeartbeatTicker& operator=(const HeartbeatTicker&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

inline void ResetCameraRecord(CCameraUnit& unit) {
    static_cast<CameraSettingsWords&>(unit) = CameraSettingsWords{};
    static_cast<CameraGainBlock&>(unit) = CameraGainBlock{};
    unit.m_ConfigFile[0] = 0;
    unit.m_Type = 0;
}

class ImageDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCameraRecord(Unit());
        Unit().m_Type = 67;
        Unit().m_DisplayMode = 1;
        Unit().m_SizeEH = 64;
        Unit().m_SizeEV = 48;
        Unit().m_Color = 2;
        dlg.SetCameraOps(&cam);
    }
    void TearDown() override {
        dlg.StopCapture();
        if (theApp.m_pPrimaryView == &dlg) theApp.m_pPrimaryView = nullptr;
        ResetCameraRecord(Unit());
    }
    static CCameraUnit& Unit() { return theApp.m_Camera[0]; }
    static int StartedThreads(int camera = 0) {
        int n = 0;
        for (HANDLE h : CImageDlg::s_hExitEvents[camera])
            if (h) ++n;
        return n;
    }

    RecordingCamera cam;
    TestImageDlg dlg;
};
