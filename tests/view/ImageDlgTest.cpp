// The image window object, its rules of the capture start, and the start and stop against a
// recording camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "support/WindowHarness.h"
#include "tests/view/ImageDlgFixture.h"
#include "res/ids_view.h"

using Calls = std::vector<std::string>;

TEST(ImageDlgObject, Construction) {
    CImageDlg dlg;
    EXPECT_EQ(dlg.m_nWorkers, 6);
    EXPECT_EQ(dlg.m_nRingSize, 18);
    EXPECT_EQ(dlg.m_nFrameCount, 0u);
    EXPECT_EQ(dlg.m_nProcessedCount, 0u);
    EXPECT_EQ(dlg.m_nTempTimerInterval, 2000);
    EXPECT_EQ(dlg.m_nFocusDir, 1);
    EXPECT_EQ(dlg.m_nFocusStep, 20);
    EXPECT_EQ(dlg.m_nFocusBest, -1);
    EXPECT_EQ(dlg.m_hStartEvent, nullptr);
    for (const auto& s : dlg.m_nRunState) EXPECT_EQ(s, 0);
    for (const CDibImage& slot : dlg.m_ringDisplay) EXPECT_TRUE(slot.IsEmpty());
    EXPECT_NE(dlg.m_dwDisplayFpsStart, 0u);
}

TEST(ImageDlgObject, SampleGrabberCallbackFace) {
    CImageDlg dlg;
    ISampleGrabberCB* cb = &dlg;
    void* out = nullptr;
    EXPECT_EQ(cb->QueryInterface(__uuidof(ISampleGrabberCB), &out), S_OK);
    EXPECT_EQ(out, static_cast<void*>(cb));
    out = nullptr;
    EXPECT_EQ(cb->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, static_cast<void*>(cb));
    EXPECT_EQ(cb->QueryInterface(IID_IDispatch, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cb->AddRef(), 2u);
        EXPECT_EQ(cb->Release(), 1u);
    }
    EXPECT_EQ(cb->SampleCB(0.0, nullptr), 0);
}

TEST(ImageDlgRules, OutputSize) {
    struct Case {
        int type, w, h, sub, outW, outH;
    } cases[] = {
        {67, 1280, 1024, 0, 1280, 1024}, {67, 1280, 1024, 1, 640, 512},  {67, 1280, 1024, 17, 640, 512},
        {67, 1280, 1024, 2, 320, 256},   {67, 1280, 1024, 18, 320, 256}, {67, 1280, 1024, 3, 160, 128},
        {67, 1280, 1024, 19, 160, 128},  {67, 1280, 1024, 4, 1280, 1024}, {67, 1281, 1023, 1, 640, 511},
        {29, 4000, 3000, 1, 1024, 540},  {29, 4000, 3000, 0, 4000, 3000}, {29, 3000, 2000, 1, 1500, 1000},
        {28, 4000, 3000, 1, 2000, 1500},
    };
    for (const Case& c : cases) {
        SIZE s = CImageDlg::OutputSize(c.type, c.w, c.h, c.sub);
        EXPECT_EQ(s.cx, c.outW) << c.type << " " << c.w << "x" << c.h << " sub " << c.sub;
        EXPECT_EQ(s.cy, c.outH) << c.type << " " << c.w << "x" << c.h << " sub " << c.sub;
    }
}

TEST(ImageDlgRules, WorkerCount) {
    struct Case {
        int w, h, workers;
    } cases[] = {{4000, 2500, 6}, {4000, 2501, 1}, {640, 480, 6}, {5472, 3648, 1}, {0, 0, 6}, {46341, 46341, 1}};
    for (const Case& c : cases) EXPECT_EQ(CImageDlg::WorkerCount(c.w, c.h), c.workers) << c.w << "x" << c.h;
}

// Large pictures: one worker, its frame in bands on every processor (up to the cap).
TEST(ImageDlgRules, BandRunners) {
    struct Case {
        int w, h, processors, runners;
    } cases[] = {{4000, 2500, 8, 1}, {4000, 2501, 8, 8}, {5472, 3648, 1, 1}, {5472, 3648, 0, 1},
                 {5472, 3648, 64, kMaxBandRunners}, {640, 480, 8, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(CImageDlg::BandRunners(c.w, c.h, c.processors), c.runners) << c.w << "x" << c.h << " " << c.processors;
}

TEST(ImageDlgRules, ConverterVideoFormat) {
    struct Case {
        int h, w, format;
    } cases[] = {{480, 640, 0}, {470, 640, 1}, {480, 720, 2}, {470, 720, 3}, {576, 720, 4},
                 {560, 720, 5}, {576, 768, 6}, {560, 768, 7}, {640, 480, -1}, {576, 640, -1}};
    for (const Case& c : cases) EXPECT_EQ(CImageDlg::ConverterVideoFormat(c.h, c.w), c.format) << c.w << "x" << c.h;
}

TEST(ImageDlgRules, WindowClampedToSensor) {
    struct Case {
        int x, y, w, h, sensorW, sensorH, ex, ey, ew, eh;
    } cases[] = {
        {0, 0, 640, 480, 1280, 1024, 0, 0, 640, 480},        // inside: unchanged
        {0, 0, 5000, 4000, 1280, 1024, 0, 0, 1280, 1024},    // larger than the sensor
        {1000, 900, 640, 480, 1280, 1024, 640, 544, 640, 480},  // moved back inside
        {-20, -5, 100, 100, 1280, 1024, 0, 0, 100, 100},
        {0, 0, 0, -3, 1280, 1024, 0, 0, 1280, 1024},         // no size: the sensor's
        {10, 10, 5000, 5000, 0, 0, 10, 10, 5000, 5000},       // sensor size unknown: untouched
    };
    for (const Case& c : cases) {
        int x = c.x, y = c.y, w = c.w, h = c.h;
        CImageDlg::ClampWindowToSensor(x, y, w, h, c.sensorW, c.sensorH);
        EXPECT_EQ(x, c.ex);
        EXPECT_EQ(y, c.ey);
        EXPECT_EQ(w, c.ew);
        EXPECT_EQ(h, c.eh);
    }
}

// --- Start and stop against the recording camera ---

TEST_F(ImageDlgTest, LiveStartCallsInOrderAndStartsEveryThread) {
    Unit().m_MirrorV = 1;
    Unit().m_GlobalGain = 7;
    Unit().m_ColorGain[0] = 11, Unit().m_ColorGain[1] = 12, Unit().m_ColorGain[2] = 13, Unit().m_ColorGain[3] = 14;
    Unit().m_Exposure = 99;
    ASSERT_EQ(dlg.StartCapture(), 1);
    const Calls expected = {
        "GetColorType", "SetColorMode(1)", "IsMonochromeVariant", "IsDeviceAvailable(0)", "GetDeviceIndex",
        "SetBitMode16(0)", "SetOutputSize(0,0,64,48,0)", "SetMirrorV(1)", "SetMirrorH(0)", "SetGain(7)",
        "SetColorGainG1(11)", "SetColorGainR(12)", "SetColorGainB(13)", "SetColorGainG2(14)", "SetExposure(99)",
        "SetLineTagOffset(0)", "SetTriggerMode(0)", "StartCapture",
    };
    EXPECT_EQ(cam.Calls(), expected);
    EXPECT_EQ(StartedThreads(), 6 + 2);
    for (const auto& s : dlg.m_nRunState) EXPECT_EQ(s, kRunGo);
    EXPECT_EQ(WaitForSingleObject(dlg.m_hStartEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(theApp.m_pPrimaryView, &dlg);

    // Colour rings: 24-bit display and 8-bit mosaic at the output size, raw at the sensor size.
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(dlg.m_ringDisplay[i].m_nBpp, 24);
        EXPECT_EQ(dlg.m_ringDisplay[i].m_nWidth, 64);
        EXPECT_EQ(dlg.m_ringProcessed[i].m_nBpp, 8);
        EXPECT_EQ(dlg.m_ringRaw[i].m_nWidth, cam.maxWidth);
        EXPECT_EQ(dlg.m_ringRaw[i].m_nBpp, 8);
    }

    cam.Clear();
    dlg.StopCapture();
    EXPECT_EQ(cam.Calls(), (Calls{"SetTriggerMode(0)", "StopCapture"}));
    EXPECT_EQ(StartedThreads(), 0);
    for (const auto& s : dlg.m_nRunState) EXPECT_EQ(s, kRunEnd);
    EXPECT_EQ(Unit().m_DisplayMode, 0);
    EXPECT_EQ(dlg.m_hStartEvent, nullptr);
    // The rings keep the last frames after a stop.
    EXPECT_FALSE(dlg.m_ringDisplay[0].IsEmpty());
}

TEST_F(ImageDlgTest, ATwoCameraStartLeavesTheNavigatorOnTheCurrentCamerasWindow) {
    CCameraUnit& unit1 = theApp.m_Camera[1];
    const int savedCurrent = theApp.m_nCurCamera;
    for (const int current : {0, 1}) {
        SCOPED_TRACE(current);
        ResetCameraRecord(unit1);
        unit1.m_Type = 67, unit1.m_DisplayMode = 1, unit1.m_SizeEH = 32, unit1.m_SizeEV = 24, unit1.m_Color = 2;
        RecordingCamera cam1;
        TestImageDlg second;
        second.m_nCamera = 1;
        second.SetCameraOps(&cam1);
        theApp.m_nCurCamera = current;
        theApp.m_pPrimaryView = nullptr;
        // Window 0 first, then window 1, as the main window starts them.
        ASSERT_EQ(dlg.StartCapture(), 1);
        ASSERT_EQ(second.StartCapture(), 1);
        CImageDlg* const want = current == 0 ? static_cast<CImageDlg*>(&dlg) : &second;
        EXPECT_EQ(theApp.m_pPrimaryView, want);
        const auto* copy = static_cast<const CDibImage*>(theApp.m_pPrimaryCopy);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->m_nWidth, current == 0 ? 64 : 32);
        second.StopCapture();
        dlg.StopCapture();
        if (theApp.m_pPrimaryView == &second) theApp.m_pPrimaryView = nullptr;
    }
    theApp.m_nCurCamera = savedCurrent;
    ResetCameraRecord(unit1);
}

TEST_F(ImageDlgTest, TriggerStartArmsTheTrigger) {
    Unit().m_DisplayMode = 2;
    ASSERT_EQ(dlg.StartCapture(), 1);
    const Calls calls = cam.Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "SetTimeout(60000)");
    EXPECT_EQ(calls.back(), "SetTriggerMode(1)");
    EXPECT_EQ(cam.Count("StartCapture"), 0);
}

TEST_F(ImageDlgTest, StartWhileRunningStopsFirstAndKeepsTheMode) {
    Unit().m_DisplayMode = 2;
    ASSERT_EQ(dlg.StartCapture(), 1);
    cam.Clear();
    ASSERT_EQ(dlg.StartCapture(), 1);
    const Calls calls = cam.Calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "SetTriggerMode(0)");
    EXPECT_EQ(calls[1], "StopCapture");
    EXPECT_EQ(Unit().m_DisplayMode, 2);
    EXPECT_EQ(calls.back(), "SetTriggerMode(1)");
    EXPECT_EQ(StartedThreads(), 8);
}

TEST_F(ImageDlgTest, StopWhileNothingRunsTouchesNoCamera) {
    dlg.StopCapture();
    EXPECT_TRUE(cam.Calls().empty());
    EXPECT_EQ(Unit().m_DisplayMode, 1);
}

TEST_F(ImageDlgTest, AStoppedStateIsNeverRaisedAgain) {
    ASSERT_EQ(dlg.StartCapture(), 1);
    dlg.PauseThreads();
    for (const auto& s : dlg.m_nRunState) EXPECT_EQ(s, kRunPause);
    dlg.ResumeThreads();
    for (const auto& s : dlg.m_nRunState) EXPECT_EQ(s, kRunGo);
    dlg.PauseThreads();
    dlg.StopCapture();
    dlg.ResumeThreads();  // a still save finishing after the stop
    for (const auto& s : dlg.m_nRunState) EXPECT_EQ(s, kRunEnd);
}

TEST_F(ImageDlgTest, StartFailures) {
    struct Case {
        const char* what;
        int type, available, select, deviceIndex, colourType, outputResult;
        UINT message;
    } cases[] = {
        {"device absent", 67, 0, 0, 0, 2, 0, 0},
        {"selection refused", 67, 1, 5, 3, 2, 0, 0},
        {"converter selection refused", 101, 1, 5, 0, 2, 0, 0},
        {"monochrome type 48", 48, 1, 0, 0, 1, 0, IDS_VIEW_MONO_CAMERA},
        {"monochrome type 49", 49, 1, 0, 0, 1, 0, IDS_VIEW_MONO_CAMERA},
        {"T2 window refused", 18, 1, 0, 0, 2, 3, IDS_VIEW_BAD_IMAGE_SIZE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unit().m_Type = c.type;
        Unit().m_DisplayMode = 1;
        cam.available = c.available;
        cam.selectResult = c.select;
        cam.deviceIndex = c.deviceIndex;
        cam.colourType = c.colourType;
        cam.outputResult = c.outputResult;
        dlg.messages.clear();
        EXPECT_EQ(dlg.StartCapture(), 0);
        EXPECT_EQ(Unit().m_DisplayMode, 0);
        EXPECT_EQ(StartedThreads(), 0);
        EXPECT_EQ(cam.Count("StartCapture"), 0);
        ASSERT_NE(dlg.m_hStartEvent, nullptr);
        EXPECT_EQ(WaitForSingleObject(dlg.m_hStartEvent, 0), WAIT_OBJECT_0);
        if (c.message) EXPECT_EQ(dlg.messages, std::vector<UINT>{c.message});
        else EXPECT_TRUE(dlg.messages.empty());
        dlg.StopCapture();
        cam.Clear();
    }
}

// A T2 camera that cannot start its capture (frame buffers beyond what the program can address)
// ends the start with a message and no thread; other cameras start as before.
TEST_F(ImageDlgTest, AT2CameraThatCannotStartIsRefusedWithAMessage) {
    for (int type : {38, 67}) {
        SCOPED_TRACE(type);
        Unit().m_Type = type;
        Unit().m_DisplayMode = 1;
        cam.colourType = 1;
        cam.startResult = 0;
        dlg.messages.clear();
        const int t2 = type == 38;
        EXPECT_EQ(dlg.StartCapture(), t2 ? 0 : 1);
        EXPECT_EQ(cam.Count("StartCapture"), 1);
        EXPECT_EQ(dlg.messages, t2 ? std::vector<UINT>{IDS_VIEW_START_REFUSED} : std::vector<UINT>{});
        EXPECT_EQ(Unit().m_DisplayMode, t2 ? 0 : 1);
        EXPECT_EQ(StartedThreads(), t2 ? 0 : 1 + 1 + dlg.m_nWorkers);
        dlg.StopCapture();
        cam.Clear();
    }
}

TEST_F(ImageDlgTest, NonT2WindowRefusalDoesNotStopTheStart) {
    cam.outputResult = 1;
    EXPECT_EQ(dlg.StartCapture(), 1);
}

// A window change the camera refused (its frame buffers still held by a capture thread, a window
// of one or two lines) leaves it delivering frames of its old size, which do not fit the rings.
TEST_F(ImageDlgTest, AStartIsRefusedWhenTheCameraDeliversFramesOfAnotherSize) {
    struct Case {
        const char* what;
        int canSetOutput, width, height;  // window of the settings; the sensor is 64 x 48
        ImageFrameGeometry delivered;
        int started;
    } cases[] = {
        {"the rings' size", 1, 64, 48, {64, 48, 1}, 1},
        {"the camera does not tell", 1, 64, 48, {}, 1},
        {"an old, larger window", 1, 32, 2, {64, 48, 1}, 0},
        {"an old, smaller window", 1, 64, 48, {32, 24, 1}, 0},
        {"16-bit samples into 8-bit slots", 1, 64, 48, {64, 48, 2}, 0},
        {"whole sensor cut in software", 0, 32, 24, {64, 48, 1}, 1},
        {"larger than the sensor", 0, 32, 24, {128, 96, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unit().m_SizeEH = c.width;
        Unit().m_SizeEV = c.height;
        Unit().m_DisplayMode = 1;
        cam.canSetOutput = c.canSetOutput;
        cam.frameGeometry = c.delivered;
        dlg.messages.clear();
        cam.Clear();
        EXPECT_EQ(dlg.StartCapture(), c.started);
        EXPECT_EQ(cam.Count("StartCapture"), c.started);
        EXPECT_EQ(StartedThreads(), c.started ? 8 : 0);
        const std::vector<UINT> refused{IDS_VIEW_BAD_IMAGE_SIZE};
        EXPECT_EQ(dlg.messages, c.started ? std::vector<UINT>{} : refused);
        dlg.StopCapture();
    }
}

TEST_F(ImageDlgTest, FrameCopiesThatWouldNotFitTheSlotAreDropped) {
    Unit().m_Color = 2;  // the camera fills the processed (mosaic) slot
    for (CDibImage* slot : {&dlg.m_ringDisplay[0], &dlg.m_ringProcessed[0]}) ASSERT_EQ(slot->Create(64, 48, 8), 1);
    cam.frameGeometry = {64, 48, 1};
    EXPECT_EQ(dlg.GrabFrame(dlg.m_ringProcessed[0]), 1);
    EXPECT_EQ(dlg.FetchTriggeredFrame(0), 0);
    cam.frameGeometry = {64, 49, 1};
    EXPECT_EQ(dlg.GrabFrame(dlg.m_ringProcessed[0]), 0);
    EXPECT_NE(dlg.FetchTriggeredFrame(0), 0);
    EXPECT_EQ(cam.imageCalls.load(), 1);
    EXPECT_EQ(cam.Count("GetSnapshot"), 1);
}

// The start runs on the loading worker while the window's thread may be painting the display
// slot: the rings are rebuilt only under the drawing lock that every drawing holds.
TEST_F(ImageDlgTest, AStartWaitsForAPaintBeforeRebuildingTheRings) {
    struct Case {
        int type;
        const char* callAfterRebuild;  // the first camera call after the slot is made anew
    } cases[] = {{67, "GetColorType"}, {1, "SetDirectShowClient"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Unit().m_Type = c.type;
        Unit().m_DisplayMode = 1;
        cam.Clear();
        CDibImage& shown = dlg.m_ringDisplay[0];
        ASSERT_EQ(shown.Create(64, 48, 8), 1);
        std::memset(shown.m_pBits, 77, shown.BufferSize());
        const BYTE* bits = shown.m_pBits;
        EnterCriticalSection(&dlg.m_csDraw);  // a paint of the shown slot in progress
        std::atomic<int> started{-1};
        std::thread loader([&] { started = dlg.StartCapture(); });
        Sleep(200);  // time for a start that does not wait to go wrong; a slow machine only weakens the check
        const bool intact = shown.m_pBits == bits && shown.m_pBits[0] == 77;
        const bool rebuilt = cam.IndexOf(c.callAfterRebuild) >= 0;
        LeaveCriticalSection(&dlg.m_csDraw);
        loader.join();
        EXPECT_TRUE(intact) << "the slot being painted was released";
        EXPECT_FALSE(rebuilt);
        EXPECT_EQ(started.load(), 1);
        dlg.StopCapture();
    }
}

TEST_F(ImageDlgTest, ConverterFormatAndPixelShape) {
    struct Case {
        int type, w, h;
        Calls expected;
    } cases[] = {
        {101, 720, 576, {"SetVideoFormat(1)", "SetSquarePixel(0)", "SelectDevice(0,4)"}},
        {101, 640, 470, {"SetVideoFormat(0)", "SetSquarePixel(1)", "SelectDevice(0,1)"}},
        {101, 768, 560, {"SetVideoFormat(1)", "SetSquarePixel(1)", "SelectDevice(0,7)"}},
        {101, 800, 600, {"SelectDevice(0,0)"}},
        // The fixed converter: square pixels, then code 0 whatever the output size.
        {102, 720, 480, {"SetSquarePixel(1)", "SelectDevice(0,0)"}},
        {102, 768, 576, {"SetSquarePixel(1)", "SelectDevice(0,0)"}},
    };
    cam.maxWidth = 0, cam.maxHeight = 0;  // the converter tells no sensor size
    for (const Case& c : cases) {
        Unit().m_Type = c.type;
        Unit().m_SizeEH = c.w;
        Unit().m_SizeEV = c.h;
        Unit().m_DisplayMode = 1;
        cam.Clear();
        ASSERT_EQ(dlg.StartCapture(), 1);
        Calls device;
        for (const auto& call : cam.Calls())
            if (call.rfind("SetVideo", 0) == 0 || call.rfind("SetSquare", 0) == 0 || call.rfind("SelectDevice", 0) == 0)
                device.push_back(call);
        EXPECT_EQ(device, c.expected) << c.type << ": " << c.w << "x" << c.h;
        // Colour from a converter: 16-bit transfer into raw slots at the output size.
        EXPECT_EQ(cam.Count("SetBitMode16(1)"), 1);
        EXPECT_EQ(dlg.m_ringRaw[0].m_nBpp, 16);
        EXPECT_EQ(dlg.m_ringRaw[0].m_nWidth, c.w);
        dlg.StopCapture();
    }
}

TEST_F(ImageDlgTest, SoftwareSubsampleOpensFullWindowWithQuarterRings) {
    Unit().m_SizeEH = 64, Unit().m_SizeEV = 48, Unit().m_SubSample = 2;
    cam.subSampleCount = 2;  // the camera goes down to 1/2 only
    ASSERT_EQ(dlg.StartCapture(), 1);
    EXPECT_EQ(cam.IndexOf("SetOutputSize(0,0,64,48,0)") >= 0, true);
    EXPECT_EQ(dlg.m_ringDisplay[0].m_nWidth, 16);
    EXPECT_EQ(dlg.m_ringDisplay[0].m_nHeight, 12);
    dlg.StopCapture();
    cam.Clear();
    cam.subSampleCount = 3;  // the camera does 1/4 itself
    ASSERT_EQ(dlg.StartCapture(), 1);
    EXPECT_GE(cam.IndexOf("SetOutputSize(0,0,64,48,2)"), 0);
}

TEST_F(ImageDlgTest, LargePictureGetsOneWorkerAndThreeSlots) {
    Unit().m_Color = 0;
    Unit().m_SizeEH = 4000, Unit().m_SizeEV = 2501;
    cam.maxWidth = 4000, cam.maxHeight = 2501;
    ASSERT_EQ(dlg.StartCapture(), 1);
    EXPECT_EQ(dlg.m_nWorkers, 1);
    EXPECT_EQ(dlg.m_nRingSize, 3);
    EXPECT_EQ(StartedThreads(), 3);
    EXPECT_FALSE(dlg.m_ringDisplay[2].IsEmpty());
    EXPECT_TRUE(dlg.m_ringDisplay[3].IsEmpty());
    EXPECT_EQ(dlg.m_ringDisplay[0].m_nBpp, 8);
    EXPECT_TRUE(dlg.m_ringProcessed[0].IsEmpty());  // 8-bit grey has no processed ring
}

TEST_F(ImageDlgTest, WindowFromTheSettingsIsClampedBeforeItSizesTheRings) {
    Unit().m_SizeEH = 100000, Unit().m_SizeEV = 100000, Unit().m_SizeEHS = 50;
    ASSERT_EQ(dlg.StartCapture(), 1);
    EXPECT_EQ(Unit().m_SizeEH, cam.maxWidth);
    EXPECT_EQ(Unit().m_SizeEV, cam.maxHeight);
    EXPECT_EQ(Unit().m_SizeEHS, 0);
    EXPECT_EQ(dlg.m_ringDisplay[0].m_nWidth, cam.maxWidth);
}

TEST_F(ImageDlgTest, ColourResolvedAndUserBytesRead) {
    Unit().m_Color = -1;
    cam.colourType = 1;
    cam.monoVariant = 1;
    ASSERT_EQ(dlg.StartCapture(), 1);
    EXPECT_EQ(Unit().m_Color, 0);
    EXPECT_GE(cam.IndexOf("SetColorMode(0)"), 0);
    EXPECT_EQ(Unit().m_UserBytesValid, 1);
    EXPECT_EQ(Unit().m_UserByteFlag, 1);
    EXPECT_EQ(Unit().m_UserBytes[8], 9);
    dlg.StopCapture();
    cam.userBytesOk = 0;
    Unit().m_DisplayMode = 1;
    ASSERT_EQ(dlg.StartCapture(), 1);
    EXPECT_EQ(Unit().m_UserBytesValid, 0);
}

TEST_F(ImageDlgTest, TypeBranches) {
    struct Case {
        int type;
        Calls present;  // these calls, in this order, among the start's
    } cases[] = {
        {77, {"ReadRegister(0)", "WriteRegister(0,1025)"}},  // 0x801 -> 0x401
        {73, {"SetBitMode16(0)", "WriteRegister(15,17)"}},
        {88, {"SetBitMode16(0)"}},  // colour: 8-bit samples for the 8-bit mosaic ring
        {95, {"WriteFpgaRegister(13,1)", "ReadFpgaRegister(228)", "WriteFpgaRegister(228,2049)",
              "WriteFpgaRegister(228,2048)"}},
        {25, {"SetChannelGain(1,0)", "SetChannelOffset(1,0)", "SetChannelGain(2,0)", "SetChannelOffset(2,0)",
              "SetChannelGain(3,0)", "SetChannelOffset(3,0)", "SetChannelGain(4,0)", "SetChannelOffset(4,0)"}},
        {54, {"RestartSensor", "SetLineTagOffset(0)"}},
        {18, {"SetExposure(0)", "GetExposure"}},  // T2 without the time form reads the exposure back
    };
    cam.registerValue = 0x801;
    cam.fpgaValue = 0x800;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Unit().m_Type = c.type;
        Unit().m_DisplayMode = 1;
        cam.Clear();
        ASSERT_EQ(dlg.StartCapture(), 1);
        int from = 0;
        const Calls calls = cam.Calls();
        for (const auto& want : c.present) {
            auto it = std::find(calls.begin() + from, calls.end(), want);
            ASSERT_NE(it, calls.end()) << want;
            from = static_cast<int>(it - calls.begin()) + 1;
        }
        dlg.StopCapture();
    }
}

// The two-tap type 88 transfers 16-bit samples only for 16-bit grey, whose ring holds them.
TEST_F(ImageDlgTest, TwoTapType88TransfersTheSampleDepthOfItsColourMode) {
    Unit().m_Type = 88;
    for (int colour : {0, 1, 2}) {
        SCOPED_TRACE(colour);
        Unit().m_Color = colour;
        Unit().m_DisplayMode = 1;
        cam.Clear();
        ASSERT_EQ(dlg.StartCapture(), 1);
        EXPECT_EQ(cam.Count(colour == 1 ? "SetBitMode16(1)" : "SetBitMode16(0)"), 1);
        dlg.StopCapture();
    }
}

TEST_F(ImageDlgTest, ExposureTimeOfT2CamerasIsReadBackTwice) {
    Unit().m_Type = 20;
    cam.exposureEx = 1;
    ASSERT_EQ(dlg.StartCapture(), 1);
    EXPECT_EQ(cam.Count("SetExposureEx"), 1);
    EXPECT_EQ(cam.Count("GetExposureEx"), 2);
    EXPECT_EQ(cam.Count("SetExposure("), 0);
    EXPECT_DOUBLE_EQ(Unit().m_ExposureEx, 0.25);
}

TEST_F(ImageDlgTest, FocusPositionAndTriggerSkip) {
    struct Case {
        int type, readOk, value, focus, skip;
    } cases[] = {
        {18, 1, 0x12345, 0x2345, 0}, {44, 1, 0x1234, 0x34, 0}, {91, 1, 0x12345, 0x2345, 0},
        {67, 1, 0x1234, 0, 0},       {44, 0, 0x1234, 0, 0},    {51, 1, 9, 9, 0},
        {51, 1, 8, 8, 1},            {51, 0, 9, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Unit().m_Type = c.type;
        Unit().m_DisplayMode = 1;
        cam.fpgaReadOk = c.readOk;
        cam.fpgaValue = c.value;
        theApp.m_nFocusValue = -1;
        ASSERT_EQ(dlg.StartCapture(), 1);
        EXPECT_EQ(theApp.m_nFocusValue.load(), c.focus);
        EXPECT_EQ(dlg.m_bSkipNextTrigger, c.skip);
        dlg.StopCapture();
    }
}

TEST_F(ImageDlgTest, RepairListFromTheConfigurationFile) {
    const std::wstring dir = testing_support::MakeScratchDir(L"view_repair");
    const std::wstring path = dir + L"\\repair.dat";
    const int records[] = {10, 3, 200, -7, 0x12345678, 1};
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(f, records, sizeof(records), &written, nullptr);
    WriteFile(f, "xyz", 3, &written, nullptr);  // a stray tail is ignored
    CloseHandle(f);
    wcscpy(Unit().m_ConfigFile, path.c_str());

    Unit().m_Type = 17;
    ASSERT_EQ(dlg.StartCapture(), 1);
    const std::vector<std::pair<int, int>> expected = {{10, 3}, {200, -7}, {0x12345678, 1}};
    EXPECT_EQ(dlg.m_repairPairs, expected);
    dlg.StopCapture();

    // Type 48 reads it only with the dot filter on.
    Unit().m_Type = 48, Unit().m_DisplayMode = 1;
    ASSERT_EQ(dlg.StartCapture(), 1);
    EXPECT_TRUE(dlg.m_repairPairs.empty());
    dlg.StopCapture();
    Unit().m_DotFilterOn = 1, Unit().m_DisplayMode = 1;
    ASSERT_EQ(dlg.StartCapture(), 1);
    EXPECT_EQ(dlg.m_repairPairs, expected);
    dlg.StopCapture();

    // A missing file leaves the list empty.
    wcscpy(Unit().m_ConfigFile, (dir + L"\\none.dat").c_str());
    Unit().m_Type = 17, Unit().m_DisplayMode = 1;
    ASSERT_EQ(dlg.StartCapture(), 1);
    EXPECT_TRUE(dlg.m_repairPairs.empty());
}

TEST_F(ImageDlgTest, Type72WaitsOneFrameOnTheClock) {
    dv::ManualClock clock;
    dv::ScopedClock scope(clock);
    Unit().m_Type = 72;
    Unit().m_Exposure = 100;
    cam.registerValue = 2400;  // both registers: (100 x 2400 + 2400) / 24000 = 10.1 ms
    const DWORD before = clock.TimeGetTime();
    ASSERT_EQ(dlg.StartCapture(), 1);
    EXPECT_EQ(clock.TimeGetTime() - before, 3u + 3u + 10u);
    EXPECT_EQ(clock.OpenPeriods(), 0);
    EXPECT_GE(cam.IndexOf("ReadRegister(834)"), 0);
    EXPECT_GE(cam.IndexOf("ReadRegister(832)"), 0);
}

TEST_F(ImageDlgTest, ShortRoads) {
    struct Case {
        int type, mode;
        Calls expected;
    } cases[] = {
        {1, 1,
         {"StopCapture", "SelectDevice(0,1)", "SetDirectShowClient", "SetOutputSize(0,0,64,48,0)", "StartCapture"}},
        {105, 1,
         {"StopCapture", "GetDeviceIndex", "SetOutputSize(0,0,64,48,0)", "SetBitMode16(0)", "StartCapture",
          "SetGain(0)", "SetExposure(0)"}},
        {112, 1,
         {"StopCapture", "GetDeviceIndex", "SetOutputSize(0,0,64,48,0)", "SetBitMode16(0)", "SetTriggerMode(0)",
          "StartCapture", "SetGain(0)", "SetExposure(0)"}},
        {113, 2,
         {"StopCapture", "GetDeviceIndex", "SetOutputSize(0,0,64,48,0)", "SetBitMode16(0)", "SetTriggerMode(1)",
          "GetSnapshot(null)", "SetGain(0)", "SetExposure(0)", "GetSnapshot(null)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Unit().m_Type = c.type;
        Unit().m_DisplayMode = c.mode;
        cam.Clear();
        EXPECT_EQ(dlg.StartCapture(), 1);
        EXPECT_EQ(cam.Calls(), c.expected);
        EXPECT_EQ(StartedThreads(), 0);
    }
    // An armed trigger only asks for the next frame; the stop clears it.
    EXPECT_EQ(dlg.m_bTriggerArmed, 1);
    cam.Clear();
    dlg.StartCapture();
    EXPECT_EQ(cam.Calls(), Calls{"GetSnapshot(null)"});
    cam.Clear();
    dlg.StopCapture();
    EXPECT_EQ(cam.Calls(), Calls{"StopCapture"});
    EXPECT_EQ(dlg.m_bTriggerArmed, 0);
    // A refused selection ends the start with the mode cleared.
    Unit().m_Type = 105, Unit().m_DisplayMode = 1, Unit().m_SettingDevice = 2;
    cam.selectResult = 4;
    EXPECT_EQ(dlg.StartCapture(), 0);
    EXPECT_EQ(Unit().m_DisplayMode, 0);
}

TEST_F(ImageDlgTest, HundredCyclesLeakNoHandle) {
    // Warm up once: the first start makes the window's lasting objects.
    ASSERT_EQ(dlg.StartCapture(), 1);
    dlg.StopCapture();
    DWORD before = 0, after = 0;
    GetProcessHandleCount(GetCurrentProcess(), &before);
    for (int i = 0; i < 100; ++i) {
        Unit().m_DisplayMode = i % 3 == 0 ? 2 : 1;
        ASSERT_EQ(dlg.StartCapture(), 1) << i;
        dlg.StopCapture();
    }
    // Thread handles close as the threads return, a moment after their exit events.
    for (const DWORD since = GetTickCount(); GetTickCount() - since < 20000;) {
        GetProcessHandleCount(GetCurrentProcess(), &after);
        if (after <= before) break;
        Sleep(10);
    }
    EXPECT_LE(after, before);
    EXPECT_EQ(cam.Count("StartCapture"), 66 + 1);  // the live cycles and the warm-up
}

TEST_F(ImageDlgTest, AThreadOutlivingTheStopsBoundBlocksTheNextStart) {
    ASSERT_EQ(dlg.StartCapture(), 1);
    dlg.StopCapture();
    // A display thread that does not end: its exit event stays unset.
    HANDLE stuck = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    CImageDlg::s_hExitEvents[0][1] = stuck;
    dlg.m_nRunState[kRunStateDisplay] = kRunGo;
    dlg.m_dwThreadExitWaitMs = 20;
    Unit().m_DisplayMode = 1;
    dlg.StopCapture();
    EXPECT_EQ(dlg.AbandonedThreads(), 1);
    EXPECT_EQ(CImageDlg::s_hExitEvents[0][1], nullptr);
    EXPECT_EQ(cam.Count("StopCapture"), 2);  // the camera is stopped all the same

    Unit().m_DisplayMode = 1;
    EXPECT_EQ(dlg.StartCapture(), 0);
    EXPECT_EQ(StartedThreads(), 0);
    EXPECT_EQ(Unit().m_DisplayMode, 0);

    SetEvent(stuck);  // the thread ends at last; its event was kept open for it
    // The run below and the fixture's stop wait for their threads as the program does: a thread
    // given up on by a short bound would outlive the window it reads.
    dlg.m_dwThreadExitWaitMs = kThreadExitWaitMs;
    Unit().m_DisplayMode = 1;
    EXPECT_EQ(dlg.StartCapture(), 1);
    EXPECT_EQ(dlg.AbandonedThreads(), 0);
    EXPECT_EQ(StartedThreads(), 8);
}

// Threads that see no new frame wait for one (or a stop) without a turn of their own: the
// backstop of the wait is lengthened past the test, so only the stop's wake can end them.
struct WaitingThreads {
    std::mutex lock;
    std::vector<DWORD> workers, display;
    HANDLE allWaiting = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    int wantedWorkers = 0;
    ~WaitingThreads() { CloseHandle(allWaiting); }
    static void Add(std::vector<DWORD>& ids, WaitingThreads& w) {
        const std::lock_guard<std::mutex> hold(w.lock);
        if (std::find(ids.begin(), ids.end(), GetCurrentThreadId()) == ids.end()) ids.push_back(GetCurrentThreadId());
        if (static_cast<int>(w.workers.size()) == w.wantedWorkers && w.display.size() == 1) SetEvent(w.allWaiting);
    }
    // Only the waits for a next frame count (not the 100 ms look for the first heartbeat).
    static void Worker(void* w, DWORD bound) {
        if (bound == kLongWaitMs) Add(static_cast<WaitingThreads*>(w)->workers, *static_cast<WaitingThreads*>(w));
    }
    static void Display(void* w, DWORD bound) {
        if (bound == kLongWaitMs) Add(static_cast<WaitingThreads*>(w)->display, *static_cast<WaitingThreads*>(w));
    }
    static constexpr DWORD kLongWaitMs = 10 * 60 * 1000;
};

TEST_F(ImageDlgTest, AStopWakesWorkersAndDisplayWaitingForTheirNextFrame) {
    WaitingThreads waiting;
    waiting.wantedWorkers = CImageDlg::WorkerCount(64, 48);
    dlg.m_newFrame.beforeWait = WaitingThreads::Worker;
    dlg.m_newFrame.beforeWaitContext = &waiting;
    dlg.m_frameProcessed.beforeWait = WaitingThreads::Display;
    dlg.m_frameProcessed.beforeWaitContext = &waiting;
    dlg.m_dwIdleWaitMs = WaitingThreads::kLongWaitMs;
    dlg.m_dwThreadExitWaitMs = 60000;
    {
        HeartbeatTicker ticker(dlg);
        ASSERT_EQ(dlg.StartCapture(), 1);  // the camera sends nothing: every thread waits
        ASSERT_EQ(WaitForSingleObject(waiting.allWaiting, 60000), WAIT_OBJECT_0);
        dlg.StopCapture();
    }
    EXPECT_EQ(StartedThreads(), 0);
    EXPECT_EQ(dlg.AbandonedThreads(), 0);
    dlg.m_newFrame.beforeWait = nullptr;
    dlg.m_frameProcessed.beforeWait = nullptr;
}

TEST_F(ImageDlgTest, StopEndsDisplayAndWorkersBeforeReleasingTheTriggerAndEndingCapture) {
    Unit().m_DisplayMode = 2;
    ASSERT_EQ(dlg.StartCapture(), 1);
    int openAtTriggerOff = -1, captureOpen = -1, openAtCameraStop = -1;
    cam.onCall = [&](const std::string& call) {
        if (call == "SetTriggerMode(0)") {
            openAtTriggerOff = StartedThreads();
            captureOpen = CImageDlg::s_hExitEvents[0][0] != nullptr;
        }
        if (call == "StopCapture") openAtCameraStop = StartedThreads();
    };
    dlg.StopCapture();
    cam.onCall = nullptr;
    EXPECT_EQ(openAtTriggerOff, 1);  // only the capture thread is left
    EXPECT_EQ(captureOpen, 1);
    EXPECT_EQ(openAtCameraStop, 0);  // the camera stops after every thread has ended
}

// The temperature timer of a T2 camera with an FPGA thermometer is armed on the window's thread,
// also when the start runs on the start-up worker.
TEST_F(ImageDlgTest, TemperatureTimerArmedFromAnyThread) {
    ASSERT_TRUE(dlg.CreateEx(0, nullptr, L"image", WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr));
    Unit().m_Type = 37;
    cam.fpgaTemperature = 1;
    auto pump = [] {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    };

    ASSERT_EQ(dlg.StartCapture(), 1);
    EXPECT_TRUE(KillTimer(dlg.m_hWnd, kTimerTemperature));  // armed directly on this thread
    EXPECT_EQ(dlg.m_nTempTimerInterval, 2000);

    int started = -1;
    std::pair<CImageDlg*, int*> args(&dlg, &started);
    HANDLE worker = CreateThread(
        nullptr, 0,
        [](LPVOID p) WINAPI -> DWORD {
            auto* args = static_cast<std::pair<CImageDlg*, int*>*>(p);
            *args->second = args->first->StartCapture();
            return 0;
        },
        &args, 0, nullptr);
    ASSERT_NE(worker, nullptr);
    ASSERT_EQ(WaitForSingleObject(worker, 10000), WAIT_OBJECT_0);
    CloseHandle(worker);
    EXPECT_EQ(started, 1);
    pump();
    EXPECT_TRUE(KillTimer(dlg.m_hWnd, kTimerTemperature));

    dlg.StopCapture();
    dlg.DestroyWindow();
}

// The temperature tick keeps the FPGA reading in the camera record as "%.3f °C" (empty when the
// reading fails, the last value kept) and re-arms the timer.
TEST_F(ImageDlgTest, TemperatureTickKeepsTheFpgaTemperatureText) {
    ASSERT_TRUE(dlg.CreateEx(0, nullptr, L"image", WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr));
    Unit().m_Type = 38;
    cam.fpgaTemperature = 1;
    cam.fpgaCelsius = 34.4512;
    Unit().m_SensorTempText = L"old";
    ::SendMessageW(dlg.m_hWnd, WM_TIMER, kTimerTemperature, 0);
    EXPECT_EQ(Unit().m_FpgaTempText, L"34.451 \u00B0C");
    EXPECT_DOUBLE_EQ(Unit().m_FpgaTemp, 34.4512);
    EXPECT_TRUE(Unit().m_SensorTempText.empty());
    EXPECT_TRUE(KillTimer(dlg.m_hWnd, kTimerTemperature)) << "armed again";

    cam.fpgaRead = 0;
    ::SendMessageW(dlg.m_hWnd, WM_TIMER, kTimerTemperature, 0);
    EXPECT_TRUE(Unit().m_FpgaTempText.empty());
    EXPECT_DOUBLE_EQ(Unit().m_FpgaTemp, 34.4512);
    KillTimer(dlg.m_hWnd, kTimerTemperature);
    dlg.DestroyWindow();
}
