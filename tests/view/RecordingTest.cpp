// Recording control: the achieved rate, grey frames as RGB, names that never meet an existing
// file, a recording toggled on and off through an image window without a window, the wait for a
// re-encoding, and the re-encoding that keeps the original recording when it fails.
#include <gtest/gtest.h>

#include <objbase.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "app/ProfileBatch.h"
#include "app/StagedFile.h"
#include "camera/CameraTypes.h"
#include "tests/view/ImageDlgFixture.h"
#include "res/ids_view.h"
#include "sim/vfw/TestCodec.h"
#include "support/CutCopy.h"
#include "tests/view/AviCheck.h"
#include "tests/view/RiffWalker.h"
#include "view/AviFrameCount.h"
#include "view/AviWriter.h"
#include "view/RecDlg.h"
#include "view/RecordingRules.h"

namespace {

using riff_walker::U32;

void RemoveFolder(const std::wstring& dir) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((dir + L"\\" + fd.cFileName).c_str());
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryW(dir.c_str());
}

std::wstring ScratchFolder(const wchar_t* name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring dir = std::wstring(temp) + L"dv_rec_" + name;
    RemoveFolder(dir);  // left over from an earlier run
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

bool Exists(const std::wstring& p) { return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<uint8_t> Load(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return bytes;
    LARGE_INTEGER size;
    GetFileSizeEx(h, &size);
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    if (!bytes.empty()) ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(h);
    return bytes;
}

void Store(const std::wstring& path, const std::string& text) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
    CloseHandle(h);
}

TEST(RecordingRules, AchievedRateIn64Bits) {
    struct Case { uint32_t frames, ms, rate; };
    const Case cases[] = {
        {1500, 60000, 2500},          // 25.00 frames per second
        {50000, 2000000, 2500},       // past 42,950 frames the product passes 32 bits
        {4000000000u, 1, 0xFFFFFFFFu},  // too fast to tell: the largest rate, not a wrapped one
        {0, 60000, 0},                // no frame: the open-time rate stays
        {12, 0, 0},                   // no time passed
    };
    for (const Case& c : cases) EXPECT_EQ(dv::view::AchievedRateX100(c.frames, c.ms), c.rate) << c.frames;
}

TEST(RecordingRules, GreyFramesBecomeThreeEqualBytesRowByRow) {
    const int w = 5, h = 3;  // both strides padded
    std::vector<uint8_t> grey(DibStride(w, 8) * h, 0xEE);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) grey[y * DibStride(w, 8) + x] = static_cast<uint8_t>(10 * y + x);
    std::vector<uint8_t> rgb(DibStride(w, 24) * h, 0);
    dv::view::ExpandGreyToRgb(grey.data(), w, h, rgb.data());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(rgb[y * DibStride(w, 24) + 3 * x + c], 10 * y + x);
}

TEST(RecordingRules, NamesPassOverExistingRecordingsAndTheirTempFiles) {
    const std::wstring dir = ScratchFolder(L"names");
    const SYSTEMTIME now{2025, 3, 0, 7, 9, 8, 7, 0};
    wchar_t path[MAX_PATH];
    ASSERT_TRUE(dv::view::MakeRecordingPath(path, MAX_PATH, 1, dir.c_str(), now));
    EXPECT_EQ(std::wstring(path), dir + L"\\20250307090807.avi");
    Store(path, "first");
    ASSERT_TRUE(dv::view::MakeRecordingPath(path, MAX_PATH, 1, dir.c_str(), now));
    EXPECT_EQ(std::wstring(path), dir + L"\\20250307090807_2.avi");
    Store(dir + L"\\20250307090807_2.tmp", "being re-encoded");
    ASSERT_TRUE(dv::view::MakeRecordingPath(path, MAX_PATH, 1, dir.c_str(), now));
    EXPECT_EQ(std::wstring(path), dir + L"\\20250307090807_3.avi");
    // Mode 0: the still folder ends in its separator.
    ASSERT_TRUE(dv::view::MakeRecordingPath(path, MAX_PATH, 0, (dir + L"\\").c_str(), now));
    EXPECT_EQ(std::wstring(path), dir + L"\\20250307090807_3.avi");
    EXPECT_EQ(Load(dir + L"\\20250307090807.avi").size(), 5u) << "the first recording is untouched";
    EXPECT_FALSE(dv::view::MakeRecordingPath(path, 8, 1, dir.c_str(), now)) << "too long a path is refused";
    RemoveFolder(dir);
}

// The application as the recording sees it.
class RecordApp : public dv::view::ImageWindowApp {
public:
    std::wstring folder;
    std::wstring compressor;
    SYSTEMTIME now{2025, 1, 0, 2, 3, 4, 5, 0};
    int RecFolderMode() override { return 1; }
    const wchar_t* RecFolder() override { return folder.c_str(); }
    const wchar_t* StillFolder() override { return L""; }
    const wchar_t* RecCompressor() override { return compressor.c_str(); }
    SYSTEMTIME LocalTime() override { return now; }
};

class RecordDlg : public TestImageDlg {
public:
    std::vector<UINT> failures;

protected:
    void ShowRecordingFailure(UINT id) override { failures.push_back(id); }
};

// Holds the recording's writer thread before its write number `at` (from 1) until released,
// after running `atWrite` there (the writer idle, on its own thread); tells when a stop began.
struct WriterHold {
    int at = 0;
    bool block = true;
    std::function<void()> atWrite;
    std::atomic<int> writes{0};
    HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE stopBegun = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~WriterHold() {
        CloseHandle(held);
        CloseHandle(release);
        CloseHandle(stopBegun);
    }
    void Install(dv::view::RecordingHandOff& handOff) {
        handOff.beforeWrite = BeforeWrite;
        handOff.stopBegun = StopBegun;
        handOff.seamContext = this;
    }
    static void BeforeWrite(void* context) {
        WriterHold& h = *static_cast<WriterHold*>(context);
        if (++h.writes != h.at) return;
        if (h.atWrite) h.atWrite();
        if (!h.block) return;
        SetEvent(h.held);
        WaitForSingleObject(h.release, 60000);  // a bound only so that a failed test cannot hang
    }
    static void StopBegun(void* context) { SetEvent(static_cast<WriterHold*>(context)->stopBegun); }
};

// The writer's handle becomes one that may only read, as a full disk would have it: every write
// fails from then on (called while the writer is idle).
void MakeWriterReadOnly(CAviWriter& writer) {
    HANDLE readOnly = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), writer.m_hFile, GetCurrentProcess(), &readOnly, GENERIC_READ, FALSE, 0))
        return;
    CloseHandle(writer.m_hFile);
    writer.m_hFile = readOnly;
}

constexpr DWORD kEventWaitMs = 60000;  // generous: the machine is shared

// Runs `work` on a thread of its own (standing for the display thread or the window's).
template <typename F>
auto OnThread(F work) {
    return std::async(std::launch::async, std::move(work));
}
template <typename T>
bool Finishes(std::future<T>& f) {
    return f.wait_for(std::chrono::milliseconds(kEventWaitMs)) == std::future_status::ready;
}

class Recording : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCameraRecord(Unit());
        app.folder = ScratchFolder(L"toggle") + L"\\sub";  // made by the start
        RemoveFolder(app.folder);
        dlg.SetApp(&app);
        dlg.SetCameraOps(&cam);
    }
    void TearDown() override {
        SetEvent(hold.release);
        dlg.StopRecording();
        if (HANDLE h = Unit().m_RecordRetiming.exchange(nullptr)) CloseHandle(h);
        RemoveFolder(app.folder);
        RemoveDirectoryW(app.folder.substr(0, app.folder.size() - 4).c_str());
    }
    static CCameraUnit& Unit() { return theApp.m_Camera[0]; }
    void Shown(int w, int h, int bpp, uint8_t value) {
        CDibImage& slot = dlg.m_ringDisplay[0];
        ASSERT_EQ(slot.Create(w, h, bpp), 1);
        std::memset(slot.m_pBits, value, slot.BufferSize());
        dlg.m_nDisplaySlot = 0;
    }
    std::wstring Expected() const { return app.folder + L"\\20250102030405.avi"; }

    // A 24-bit frame whose every byte is `value`, in the shown slot.
    static void Fill(CImageDlg& window, uint8_t value) {
        CDibImage& slot = window.m_ringDisplay[window.m_nDisplaySlot.load()];
        std::memset(slot.m_pBits, value, slot.BufferSize());
    }
    // The first byte of every frame of a whole recording (checked as a reader would).
    static std::vector<int> FrameValues(const std::wstring& path, uint32_t frameBytes) {
        const std::vector<uint8_t> f = Load(path);
        std::vector<int> values;
        if (f.size() < avi_check::kMoviStart) return values;
        for (uint64_t at : avi_check::AllFrames(avi_check::CheckAvi(f, frameBytes))) values.push_back(f[at + 8]);
        return values;
    }

    dv::ManualClock clock{10000};
    dv::ScopedClock scoped{clock};
    RecordApp app;
    RecordingCamera cam;
    WriterHold hold;  // outlives the window's writer thread
    RecordDlg dlg;
};

constexpr int kW = 40, kH = 30;
constexpr uint32_t kFrameBytes = kW * 3 * kH;

// Frames handed over by a display thread of their own reach the file in their order, every one
// of them, and the achieved rate counts them all.
TEST_F(Recording, EveryFrameHandedOverBeforeTheStopIsInTheFileInOrder) {
    Shown(kW, kH, 24, 0);
    ASSERT_EQ(dlg.ToggleRecording(), 1);
    const int frames = 12;
    auto display = OnThread([&] {
        int handed = 0;
        for (int i = 1; i <= frames; ++i) {
            Fill(dlg, static_cast<uint8_t>(i));
            handed += dlg.RecordFrame();
        }
        return handed;
    });
    ASSERT_TRUE(Finishes(display));
    EXPECT_EQ(display.get(), frames);
    clock.Sleep(400);  // 12 frames in 400 ms: 30.00 frames per second
    ASSERT_EQ(dlg.ToggleRecording(), 1);
    std::vector<int> expected;
    for (int i = 1; i <= frames; ++i) expected.push_back(i);
    EXPECT_EQ(FrameValues(Expected(), kFrameBytes), expected);
    const std::vector<uint8_t> f = Load(Expected());
    ASSERT_GT(f.size(), 200u);
    EXPECT_EQ(U32(f, 48), static_cast<uint32_t>(frames));
    EXPECT_EQ(U32(f, 32), 33333u) << "microseconds per frame of 30.00 frames per second";
    EXPECT_FALSE(dlg.m_recordHandOff.Running()) << "the writer thread ended with the recording";
}

// The display thread hands a frame over and goes on while the writer still writes it; a stop
// then waits for that write, a frame handed over after the stop began is left out, and the file
// is whole.
TEST_F(Recording, AStopWhileTheWriterIsHeldWaitsForItAndTheFileIsWhole) {
    Shown(kW, kH, 24, 0);
    hold.at = 2;
    hold.Install(dlg.m_recordHandOff);
    ASSERT_EQ(dlg.ToggleRecording(), 1);
    Fill(dlg, 1);
    ASSERT_EQ(dlg.RecordFrame(), 1);
    Fill(dlg, 2);
    ASSERT_EQ(dlg.RecordFrame(), 1) << "handed over while its write is still to come";
    ASSERT_EQ(WaitForSingleObject(hold.held, kEventWaitMs), WAIT_OBJECT_0);

    clock.Sleep(100);
    auto stop = OnThread([&] { return dlg.StopRecording(); });
    ASSERT_EQ(WaitForSingleObject(hold.stopBegun, kEventWaitMs), WAIT_OBJECT_0);
    Fill(dlg, 3);
    EXPECT_EQ(dlg.RecordFrame(), 0) << "after the stop began: not taken, and the display thread does not wait";
    EXPECT_EQ(Unit().m_Recording.load(), 1) << "the stop waits for the held write before it closes";
    EXPECT_NE(Unit().m_AviWriter.m_hFile, nullptr);

    SetEvent(hold.release);
    ASSERT_TRUE(Finishes(stop));
    EXPECT_EQ(stop.get(), 1);
    EXPECT_EQ(Unit().m_Recording.load(), 0);
    EXPECT_EQ(FrameValues(Expected(), kFrameBytes), (std::vector<int>{1, 2}));
    const std::vector<uint8_t> f = Load(Expected());
    ASSERT_GT(f.size(), 200u);
    EXPECT_EQ(U32(f, 48), 2u);
    EXPECT_EQ(U32(f, 32), 50000u) << "2 frames in 100 ms: 20.00 frames per second";
}

// A write that fails while the display thread waits for the writer (a full disk) releases the
// display thread, ends the recording with the frames written and tells the window once.
TEST_F(Recording, AFailedWriteReleasesTheWaitingDisplayThreadAndIsToldOnce) {
    ASSERT_TRUE(dlg.CreateEx(0, nullptr, L"image", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr));
    Shown(kW, kH, 24, 0);
    hold.at = 2;
    hold.atWrite = [] { MakeWriterReadOnly(Unit().m_AviWriter); };  // this write and every later one fail
    hold.Install(dlg.m_recordHandOff);
    ASSERT_EQ(dlg.ToggleRecording(), 1);
    Fill(dlg, 1);
    ASSERT_EQ(dlg.RecordFrame(), 1);
    Fill(dlg, 2);
    ASSERT_EQ(dlg.RecordFrame(), 1);
    ASSERT_EQ(WaitForSingleObject(hold.held, kEventWaitMs), WAIT_OBJECT_0);
    auto display = OnThread([&] {
        Fill(dlg, 3);
        return dlg.RecordFrame();  // waits for the held write
    });
    SetEvent(hold.release);
    ASSERT_TRUE(Finishes(display)) << "the display thread is left waiting";
    EXPECT_EQ(display.get(), 0);
    EXPECT_EQ(Unit().m_Recording.load(), 0) << "the recording ends at the failed frame";
    EXPECT_EQ(Unit().m_AviWriter.m_hFile, nullptr) << "its file is closed";
    EXPECT_EQ(dlg.RecordFrame(), 0);
    EXPECT_EQ(hold.writes.load(), 2) << "nothing is written after the failure";
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_EQ(dlg.failures, std::vector<UINT>{IDS_VIEW_RECORD_WRITE_FAILED});
    EXPECT_EQ(dlg.StopRecording(), 1) << "the stop finds the writer thread ended";
    EXPECT_FALSE(dlg.m_recordHandOff.Running());
    ASSERT_EQ(dlg.ToggleRecording(), 1) << "the next click starts a new recording";
    dlg.StopRecording();
    dlg.DestroyWindow();
}

// The camera's stop, a restart, the window's close and the object's end each end the recording's
// writer thread and complete the file with every frame handed over.
// The window's end completes an open recording (its writer thread writes for the window); the
// camera's stop or a restart leave it open for the frames that follow, as the user left it.
TEST_F(Recording, TheWindowsEndCompletesTheRecordingACameraStopOrRestartKeepsIt) {
    enum End { kCameraStop, kRestart, kWindowClosed, kObjectDeleted };
    const struct {
        const char* name;
        End end;
        bool ends;
    } cases[] = {{"the camera's stop", kCameraStop, false},
                 {"a restart", kRestart, false},
                 {"the window closed", kWindowClosed, true},
                 {"the object deleted", kObjectDeleted, true}};
    Unit().m_Type = kCameraTypeDirectShow;  // a short road: live without pipeline threads
    Unit().m_SizeEH = kW;
    Unit().m_SizeEV = kH;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = std::make_unique<RecordDlg>();
        window->SetApp(&app);
        window->SetCameraOps(&cam);
        if (c.end == kWindowClosed) {
            ASSERT_TRUE(window->CreateEx(0, nullptr, L"image", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr));
        }
        ASSERT_EQ(window->StartCapture(), 1);
        const std::wstring path = app.folder + L"\\end.avi";
        CreateDirectoryW(app.folder.c_str(), nullptr);
        DeleteFileW(path.c_str());
        ASSERT_EQ(window->StartRecording(path.c_str()), 1);
        for (int i = 1; i <= 3; ++i) {
            Fill(*window, static_cast<uint8_t>(i));
            ASSERT_EQ(window->RecordFrame(), 1);
        }
        switch (c.end) {
            case kCameraStop: window->StopCapture(); break;
            case kRestart: ASSERT_EQ(window->StartCapture(), 1); break;
            case kWindowClosed: window->DestroyWindow(); break;
            case kObjectDeleted: window.reset(); break;
        }
        if (!c.ends) {
            EXPECT_EQ(Unit().m_Recording.load(), 1);
            ASSERT_TRUE(window->m_recordHandOff.Running());
            if (c.end == kCameraStop) {
                ASSERT_EQ(window->StartCapture(), 1);
            }
            Fill(*window, 4);
            EXPECT_EQ(window->RecordFrame(), 1) << "the recording takes the frames that follow";
            EXPECT_EQ(window->StopRecording(), 1);
        }
        EXPECT_EQ(Unit().m_Recording.load(), 0);
        if (window) {
            EXPECT_FALSE(window->m_recordHandOff.Running());
        }
        EXPECT_EQ(FrameValues(path, kFrameBytes), c.ends ? (std::vector<int>{1, 2, 3}) : (std::vector<int>{1, 2, 3, 4}));
        if (window) {
            window->StopCapture();
        }
        if (theApp.m_pPrimaryView == window.get()) theApp.m_pPrimaryView = nullptr;
        window.reset();
        DeleteFileW(path.c_str());
    }
}

TEST_F(Recording, ToggleRecordsTheShownGreyFramesAtTheAchievedRate) {
    Shown(6, 4, 8, 77);
    EXPECT_EQ(dlg.RecordFrame(), 0) << "nothing without a recording";
    ASSERT_EQ(dlg.ToggleRecording(), 1);
    EXPECT_EQ(Unit().m_Recording.load(), 1);
    EXPECT_EQ(std::wstring(Unit().m_RecordPath), Expected());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dlg.RecordFrame(), 1);
    clock.Sleep(200);  // 3 frames in 200 ms: 15.00 frames per second
    ASSERT_EQ(dlg.ToggleRecording(), 1);
    EXPECT_EQ(Unit().m_Recording.load(), 0);
    EXPECT_EQ(dlg.RecordFrame(), 0) << "a frame after the stop is not written";
    EXPECT_EQ(Unit().m_RecordRetiming.load(), nullptr) << "no compressor: no re-encoding";
    EXPECT_FALSE(Exists(app.folder + L"\\20250102030405.tmp"));

    const std::vector<uint8_t> f = Load(Expected());
    ASSERT_GT(f.size(), 200u);
    EXPECT_EQ(U32(f, 32), 66666u) << "microseconds per frame";
    EXPECT_NEAR(static_cast<double>(U32(f, 132)) / U32(f, 128), 15.0, 0.001) << "rate / scale";
    EXPECT_EQ(U32(f, 48), 3u) << "total frames";
    EXPECT_EQ(U32(f, 64), 6u);
    EXPECT_EQ(U32(f, 68), 4u);
    // Every frame byte is the grey value, in all three channels (rows of 18 bytes padded to 20).
    int found = 0;
    for (size_t i = 0; i + 8 + 80 <= f.size(); ++i) {
        if (std::memcmp(&f[i], "00db", 4) != 0 || U32(f, i + 4) != 80u) continue;
        ++found;
        for (int y = 0; y < 4; ++y)
            for (int b = 0; b < 18; ++b) EXPECT_EQ(f[i + 8 + y * 20 + b], 77);
    }
    EXPECT_EQ(found, 3);
}

TEST_F(Recording, SameSecondGetsASecondFileAndNothingIsOverwritten) {
    Shown(8, 2, 24, 5);
    ASSERT_EQ(dlg.ToggleRecording(), 1);
    ASSERT_EQ(dlg.RecordFrame(), 1);
    ASSERT_EQ(dlg.ToggleRecording(), 1);
    const std::vector<uint8_t> first = Load(Expected());
    ASSERT_EQ(dlg.ToggleRecording(), 1);
    EXPECT_EQ(std::wstring(Unit().m_RecordPath), app.folder + L"\\20250102030405_2.avi");
    ASSERT_EQ(dlg.ToggleRecording(), 1);
    EXPECT_EQ(Load(Expected()), first);
    EXPECT_EQ(dlg.StartRecording(Expected().c_str()), 0) << "an existing file is never opened for writing";
    EXPECT_EQ(Load(Expected()), first);
}

TEST_F(Recording, NoFrameKeepsTheOpenRate) {
    Shown(8, 2, 24, 5);
    ASSERT_EQ(dlg.ToggleRecording(), 1);
    ASSERT_EQ(dlg.ToggleRecording(), 1);  // no time and no frame
    const std::vector<uint8_t> f = Load(Expected());
    ASSERT_GT(f.size(), 200u);
    EXPECT_EQ(U32(f, 32), 33333u) << "30 frames per second as opened";
}

TEST_F(Recording, ANewRecordingWaitsForTheReencodingWhichTheTimerEnds) {
    Shown(8, 2, 24, 5);
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Unit().m_RecordRetiming = done;
    EXPECT_EQ(dlg.ToggleRecording(), 0);
    EXPECT_EQ(Unit().m_Recording.load(), 0);
    EXPECT_EQ(dlg.EndFinishedRetiming(), 0) << "not signalled yet";
    SetEvent(done);
    dlg.HeartbeatTick();
    EXPECT_EQ(Unit().m_RecordRetiming.load(), nullptr);
    EXPECT_EQ(dlg.ToggleRecording(), 1);
}

// A folder that cannot be made (its parent is a file): the user is told and nothing records.
TEST_F(Recording, AFolderThatCannotBeWrittenIsToldAndNothingRecords) {
    Shown(8, 2, 24, 5);
    const std::wstring parent = app.folder.substr(0, app.folder.size() - 4);
    CreateDirectoryW(parent.c_str(), nullptr);
    const std::wstring blocker = parent + L"\\file";
    Store(blocker, "not a folder");
    app.folder = blocker + L"\\sub";
    EXPECT_EQ(dlg.ToggleRecording(), 0);
    EXPECT_EQ(Unit().m_Recording.load(), 0);
    EXPECT_EQ(dlg.failures, std::vector<UINT>{IDS_VIEW_RECORD_WRITE_FAILED});
    EXPECT_EQ(dlg.RecordFrame(), 0);
    DeleteFileW(blocker.c_str());
    app.folder = parent + L"\\sub";
}

// A frame that cannot be written (a full disk) ends the recording; the frames before it stay in
// the file and the next toggle starts a new recording rather than stopping a dead one. The write
// is the writer thread's: the frame is handed over, and the next frame finds the recording ended.
TEST_F(Recording, AFrameThatCannotBeWrittenEndsTheRecordingAndKeepsTheFile) {
    Shown(8, 2, 24, 5);
    // Before the third write every write starts to fail.
    hold.at = 3;
    hold.block = false;
    hold.atWrite = [] { MakeWriterReadOnly(Unit().m_AviWriter); };
    hold.Install(dlg.m_recordHandOff);
    ASSERT_EQ(dlg.ToggleRecording(), 1);
    ASSERT_EQ(dlg.RecordFrame(), 1);
    ASSERT_EQ(dlg.RecordFrame(), 1);
    EXPECT_EQ(dlg.RecordFrame(), 1) << "handed over; its write fails on the writer thread";

    EXPECT_EQ(dlg.RecordFrame(), 0) << "the next frame waits for that write and finds the recording ended";
    EXPECT_EQ(Unit().m_Recording.load(), 0) << "the recording ends at the failed frame";
    EXPECT_EQ(Unit().m_AviWriter.m_hFile, nullptr) << "its file is closed";
    EXPECT_EQ(dlg.RecordFrame(), 0);
    EXPECT_GE(Load(Expected()).size(), 2u * 32u) << "the frames written stay";
    ASSERT_EQ(dlg.ToggleRecording(), 1) << "the next click starts a new recording";
    EXPECT_EQ(Unit().m_Recording.load(), 1);
}

// Re-encoders standing in for the graph: one that copies the recording, one that leaves a partial
// file and fails, each noting what it was given.
std::wstring g_source, g_compressor;
int CopyingReencoder(LPCWSTR source, LPCWSTR destination, LPCWSTR compressor) {
    g_source = source;
    g_compressor = compressor;
    return CopyFileW(source, destination, FALSE) ? 1 : 0;
}
int FailingReencoder(LPCWSTR source, LPCWSTR destination, LPCWSTR compressor) {
    g_source = source;
    g_compressor = compressor;
    Store(destination, "partial");
    return 0;
}

TEST_F(Recording, AStopWithACompressorReencodesOnItsThreadAndSignals) {
    Shown(8, 2, 24, 5);
    app.compressor = L"Test Compressor";
    dlg.m_pReencode = CopyingReencoder;
    ASSERT_EQ(dlg.ToggleRecording(), 1);
    dlg.RecordFrame();
    ASSERT_EQ(dlg.ToggleRecording(), 1);
    HANDLE done = Unit().m_RecordRetiming.load();
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(dlg.ToggleRecording(), 0) << "refused while re-encoding";
    ASSERT_EQ(WaitForSingleObject(done, 30000), WAIT_OBJECT_0);
    EXPECT_EQ(g_source, app.folder + L"\\20250102030405.tmp");
    EXPECT_EQ(g_compressor, L"Test Compressor");
    EXPECT_EQ(dv::avi::CountVideoFrames(Expected().c_str()), 1) << "the re-encoded file takes the recording's name";
    EXPECT_FALSE(Exists(app.folder + L"\\20250102030405.tmp"));
    EXPECT_EQ(dlg.EndFinishedRetiming(), 1);
    EXPECT_EQ(Unit().m_RecordRetiming.load(), nullptr);
}

// Re-encodings through the real graph that go wrong where a full disk would make them: the stop,
// in which the multiplexer writes its index and headers, fails; or the re-encoder reports success
// over a file cut short.
HRESULT FailingStop(IMediaControl* control) {
    control->Stop();
    return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
}
int StopFailsReencoder(LPCWSTR source, LPCWSTR destination, LPCWSTR compressor) {
    return CRecDlg::ReencodeAviWith(source, destination, compressor, FailingStop);
}
int CutShortReencoder(LPCWSTR source, LPCWSTR destination, LPCWSTR compressor) {
    const int ok = CRecDlg::ReencodeAvi(source, destination, compressor);
    HANDLE h = CreateFileW(destination, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER size{};
    if (h == INVALID_HANDLE_VALUE) return ok;
    GetFileSizeEx(h, &size);
    size.QuadPart /= 2;
    SetFilePointerEx(h, size, nullptr, FILE_BEGIN);
    SetEndOfFile(h);
    CloseHandle(h);
    return ok;
}

// A re-encoding that loses the last frame and reports success: the recording's frames but the last
// are written by the writer and re-encoded through the real graph, so the file is a whole, valid
// AVI and only the frame count tells it from a good one.
int OneFrameShortReencoder(LPCWSTR source, LPCWSTR destination, LPCWSTR compressor) {
    const std::vector<uint8_t> f = Load(source);
    std::vector<riff_walker::Chunk> top;
    std::string error;
    std::vector<uint64_t> chunks;
    if (riff_walker::Walk(f, 0, f.size(), top, error)) avi_check::CollectFrameChunks(top, chunks);
    if (chunks.size() < 2) return 0;
    const std::wstring shorter = std::wstring(destination) + L".short";
    CAviWriter writer;
    writer.m_nWidth = static_cast<int32_t>(U32(f, 64));
    writer.m_nHeight = static_cast<int32_t>(U32(f, 68));
    writer.m_nBitCount = 24;
    writer.m_nRate = 30;
    if (!writer.Open(shorter.c_str())) return 0;
    for (size_t i = 0; i + 1 < chunks.size(); ++i) writer.AddFrame(f.data() + chunks[i] + 8);
    writer.Close();
    const int ok = CRecDlg::ReencodeAvi(shorter.c_str(), destination, compressor);
    DeleteFileW(shorter.c_str());
    return ok;
}

// The top-level chunks of a file, walked strictly: every size field fits its parent and the
// chunks fill the file; "" when they do not.
std::string TopLevelChunks(const std::vector<uint8_t>& f) {
    std::vector<riff_walker::Chunk> top;
    std::string error;
    if (!riff_walker::Walk(f, 0, f.size(), top, error)) return "";
    std::string names;
    for (const riff_walker::Chunk& c : top) {
        names += (names.empty() ? "" : " ") + riff_walker::FccText(c.fcc);
        if (c.IsList()) names += "/" + riff_walker::FccText(c.type);
    }
    return names;
}

TEST_F(Recording, AReencodingThatFailsAtItsStopOrLeavesAShortFileKeepsTheRecordingAndSaysSo) {
    struct Case { const char* name; CImageDlg::ReencodeFn reencode; bool fails; };
    const Case cases[] = {
        {"a good run", &CRecDlg::ReencodeAvi, false},
        {"the stop fails", StopFailsReencoder, true},
        {"the file is cut short", CutShortReencoder, true},
        {"a whole file one frame short", OneFrameShortReencoder, true},
    };
    ASSERT_TRUE(dlg.CreateEx(0, nullptr, L"image", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr));
    app.compressor = dv::sim::kTestCodecDescription;
    const int frames = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shown(40, 30, 24, 5);
        dlg.m_pReencode = c.reencode;
        dlg.failures.clear();
        ASSERT_EQ(dlg.ToggleRecording(), 1);
        const std::wstring avi = Unit().m_RecordPath;
        const std::wstring tmp = avi.substr(0, avi.size() - 4) + L".tmp";
        for (int i = 0; i < frames; ++i) ASSERT_EQ(dlg.RecordFrame(), 1);
        clock.Sleep(200);
        ASSERT_EQ(dlg.ToggleRecording(), 1);
        HANDLE done = Unit().m_RecordRetiming.load();
        ASSERT_NE(done, nullptr);
        ASSERT_EQ(WaitForSingleObject(done, 60000), WAIT_OBJECT_0);
        // The thread tells of a failure before it signals: the message is already queued.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        EXPECT_EQ(dlg.failures, c.fails ? std::vector<UINT>{IDS_VIEW_RETIME_FAILED} : std::vector<UINT>{});
        EXPECT_FALSE(Exists(tmp));
        EXPECT_EQ(dv::avi::CountVideoFrames(avi.c_str()), frames);
        if (!c.fails) {
            // The re-encoded file walks whole: one RIFF, and after it at most the empty chunk
            // header of no name that the graph's multiplexer leaves.
            const std::string top = TopLevelChunks(Load(avi));
            EXPECT_TRUE(top == "RIFF/AVI " || top == "RIFF/AVI " + std::string(" \0\0\0\0", 5)) << top;
        }
        if (c.fails) {
            // The recording itself, as the writer left it.
            const std::vector<uint8_t> f = Load(avi);
            const auto segments = avi_check::CheckAvi(f, 120 * 30);
            const std::vector<uint64_t> chunks = avi_check::AllFrames(segments);
            ASSERT_EQ(chunks.size(), static_cast<size_t>(frames));
            for (uint64_t at : chunks) EXPECT_EQ(f[at + 8], 5);
        }
        dlg.EndFinishedRetiming();
        if (HANDLE h = Unit().m_RecordRetiming.exchange(nullptr)) CloseHandle(h);
        DeleteFileW(avi.c_str());
    }
    dlg.DestroyWindow();
}

TEST(Reencode, AFailureBringsTheOriginalRecordingBack) {
    const std::wstring dir = ScratchFolder(L"reencode_fail");
    const std::wstring avi = dir + L"\\rec.avi", tmp = dir + L"\\rec.tmp";
    Store(avi, "the original recording");
    EXPECT_EQ(CImageDlg::RetimeRecording(avi.c_str(), tmp.c_str(), L"X", FailingReencoder), 0);
    EXPECT_EQ(g_source, tmp);
    EXPECT_EQ(Load(avi).size(), 22u) << "not the partial file";
    EXPECT_FALSE(Exists(tmp));
    // The real graph refuses a file that is no recording; the file stays as it was.
    Store(avi, "RIFF....AVI not really a recording");
    const std::vector<uint8_t> before = Load(avi);
    EXPECT_EQ(CImageDlg::RetimeRecording(avi.c_str(), tmp.c_str(), L"No Such Compressor", &CRecDlg::ReencodeAvi), 0);
    EXPECT_EQ(Load(avi), before);
    EXPECT_FALSE(Exists(tmp));
    RemoveFolder(dir);
}

TEST(Reencode, ARecordingThatCannotBeMovedAsideIsLeftAlone) {
    const std::wstring dir = ScratchFolder(L"reencode_busy");
    const std::wstring avi = dir + L"\\rec.avi", tmp = dir + L"\\rec.tmp";
    Store(avi, "recording");
    Store(tmp, "someone else's");
    g_source.clear();
    EXPECT_EQ(CImageDlg::RetimeRecording(avi.c_str(), tmp.c_str(), L"X", CopyingReencoder), 0);
    EXPECT_TRUE(g_source.empty()) << "no re-encoding without the move";
    EXPECT_EQ(Load(avi).size(), 9u);
    EXPECT_EQ(Load(tmp).size(), 14u);
    RemoveFolder(dir);
}

// "Codec.cp".
class CodecFile : public ::testing::Test {
protected:
    void SetUp() override { dir = ScratchFolder(L"codec"); path = dir + L"\\Codec.cp"; }
    void TearDown() override { RemoveFolder(dir); }
    // The project's test compressor chosen (registered in the build's Wine prefix).
    static void ChooseTestCodec(COMPVARS& cv, ICINFO& info) {
        cv = COMPVARS{};
        cv.fccType = ICTYPE_VIDEO;
        cv.fccHandler = dv::sim::kTestCodecHandler;
        info = ICINFO{};
        wcscpy(info.szDescription, dv::sim::kTestCodecDescription);
    }
    std::wstring dir, path;
};

TEST_F(CodecFile, FourCharacterCodesLowByteFirst) {
    EXPECT_EQ(CRecDlg::FourCcFromText(L"vids"), mmioFOURCC('v', 'i', 'd', 's'));
    EXPECT_EQ(CRecDlg::FourCcFromText(L"DIB "), mmioFOURCC('D', 'I', 'B', ' '));
    EXPECT_EQ(CRecDlg::FourCcFromText(L"\x0141" L"bcdef"), mmioFOURCC(0x41, 'b', 'c', 'd')) << "low byte of each";
    EXPECT_EQ(CRecDlg::FourCcFromText(L"DIB"), mmioFOURCC('D', 'I', 'B', ' ')) << "short codes end in spaces";
    wchar_t text[5];
    CRecDlg::FourCcToText(mmioFOURCC('M', 'R', 'L', 'E'), text);
    EXPECT_STREQ(text, L"MRLE");
}

TEST_F(CodecFile, MissingOrForeignFilesSetNoCompressor) {
    COMPVARS cv;
    ICINFO info{};
    info.dwSize = sizeof(ICINFO);
    int set = 0;
    EXPECT_EQ(CRecDlg::LoadCodecSettings(path.c_str(), &cv, &info, set), 0) << "missing file: \"DIB \" as \"____\"";
    EXPECT_EQ(set, 0);
    EXPECT_EQ(cv.hic, nullptr);
    EXPECT_EQ(cv.cbSize, static_cast<LONG>(sizeof(COMPVARS)));
    EXPECT_EQ(cv.lQ, ICQUALITY_DEFAULT);
    WritePrivateProfileStringW(L"codec", L"Type", L"vidc", path.c_str());
    WritePrivateProfileStringW(L"codec", L"Handler", L"ZZZZ", path.c_str());
    WritePrivateProfileStringW(L"codec", L"name", L"Gone", path.c_str());
    EXPECT_EQ(CRecDlg::LoadCodecSettings(path.c_str(), &cv, &info, set), 0) << "compressor not installed";
    EXPECT_EQ(set, 0);
    EXPECT_EQ(info.szDescription[0], 0) << "info unchanged";
}

TEST_F(CodecFile, AnInstalledCompressorLoadsOnlyUnderItsOwnDescription) {
    HIC hic = ICOpen(ICTYPE_VIDEO, mmioFOURCC('M', 'R', 'L', 'E'), ICMODE_COMPRESS);
    if (!hic) GTEST_SKIP() << "no run-length compressor installed here";
    ICINFO real{};
    real.dwSize = sizeof(ICINFO);
    ICGetInfo(hic, &real, sizeof(real));
    ICClose(hic);
    COMPVARS cv{};
    cv.fccType = ICTYPE_VIDEO;
    cv.fccHandler = mmioFOURCC('M', 'R', 'L', 'E');
    ASSERT_EQ(CRecDlg::SaveCodecSettings(path.c_str(), &cv, &real, 1), 1);

    COMPVARS loaded;
    ICINFO info{};
    int set = 0;
    ASSERT_EQ(CRecDlg::LoadCodecSettings(path.c_str(), &loaded, &info, set), 1);
    EXPECT_EQ(set, 1);
    EXPECT_STREQ(info.szDescription, real.szDescription);
    EXPECT_EQ(loaded.fccHandler, cv.fccHandler);
    ASSERT_NE(loaded.hic, nullptr);
    ICClose(loaded.hic);

    WritePrivateProfileStringW(L"codec", L"name", L"Another description", path.c_str());
    ICINFO untouched{};
    set = 0;
    EXPECT_EQ(CRecDlg::LoadCodecSettings(path.c_str(), &loaded, &untouched, set), 0);
    EXPECT_EQ(set, 0);
    EXPECT_EQ(loaded.hic, nullptr) << "a rejected compressor is closed";
}

TEST_F(CodecFile, WrittenOnlyOnceAChoiceWasMadeAndUncompressedHasNoName) {
    COMPVARS cv{};
    cv.fccType = streamtypeVIDEO;
    cv.fccHandler = mmioFOURCC('D', 'I', 'B', ' ');
    ICINFO info{};
    EXPECT_EQ(CRecDlg::SaveCodecSettings(path.c_str(), &cv, &info, 0), 1);
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(CRecDlg::SaveCodecSettings(path.c_str(), &cv, &info, 1), 1);
    wchar_t value[64];
    GetPrivateProfileStringW(L"codec", L"Type", L"?", value, 64, path.c_str());
    EXPECT_STREQ(value, L"vids");
    GetPrivateProfileStringW(L"codec", L"Handler", L"?", value, 64, path.c_str());
    EXPECT_STREQ(value, L"DIB") << "the profile reader drops the trailing space";
    EXPECT_EQ(CRecDlg::FourCcFromText(value), cv.fccHandler) << "and the code gets it back";
    GetPrivateProfileStringW(L"codec", L"name", L"?", value, 64, path.c_str());
    EXPECT_STREQ(value, L"");
}

// "Codec.cp" written in one go is the file its keys written one by one gave (the writer's batch
// cannot open while another file's batch is open on the thread: its keys then go to the file one
// by one, as they did before): new, over the program's own file and over one edited by hand. The
// reader takes the compressor back.
TEST_F(CodecFile, WrittenInOneGoAsTheKeysOneByOneGave) {
    COMPVARS cv;
    ICINFO info;
    ChooseTestCodec(cv, info);
    const std::wstring byKey = dir + L"\\ByKey.cp";
    const char* starts[] = {nullptr, "[codec]\r\nType=vids\r\nHandler=DIB \r\nname=\r\n",
                            "; mine\r\n[codec]\r\nname=old\r\n[other]\r\nx=1\r\n"};
    for (const char* start : starts) {
        SCOPED_TRACE(start ? start : "no file");
        DeleteFileW(path.c_str());
        DeleteFileW(byKey.c_str());
        if (start) {
            Store(path, start);
            Store(byKey, start);
        }
        {
            ProfileBatch elsewhere((dir + L"\\other.ini").c_str());
            ASSERT_EQ(CRecDlg::SaveCodecSettings(byKey.c_str(), &cv, &info, 1), 1);
        }
        EXPECT_EQ(CRecDlg::SaveCodecSettings(path.c_str(), &cv, &info, 1), 1);
        EXPECT_FALSE(Load(path).empty());
        EXPECT_EQ(Load(path), Load(byKey));
        EXPECT_FALSE(Exists(path + L".tmp"));
        COMPVARS loaded;
        ICINFO back{};
        int set = 0;
        ASSERT_EQ(CRecDlg::LoadCodecSettings(path.c_str(), &loaded, &back, set), 1) << "the test compressor is registered";
        EXPECT_EQ(loaded.fccHandler, cv.fccHandler);
        EXPECT_STREQ(back.szDescription, dv::sim::kTestCodecDescription);
        ICClose(loaded.hic);
    }
}

// A full disk cuts the copy, every write having reported success: the save fails and the choice
// saved before stays byte for byte, with no copy left; the program's own file and one edited by
// hand (written key by key into the copy) alike.
TEST_F(CodecFile, ACopyCutShortFailsAndKeepsTheChoiceSavedBefore) {
    COMPVARS cv;
    ICINFO info;
    ChooseTestCodec(cv, info);
    for (const char* before : {"[codec]\r\nType=vidc\r\nHandler=MRLE\r\nname=Run-length\r\n",
                               "; mine\r\n[codec]\r\nType=vidc\r\nHandler=MRLE\r\nname=Run-length\r\n"}) {
        SCOPED_TRACE(before);
        Store(path, before);
        SetStagedCopyHookForTest(testing_support::CutCopyInHalf);
        const int saved = CRecDlg::SaveCodecSettings(path.c_str(), &cv, &info, 1);
        SetStagedCopyHookForTest(nullptr);
        EXPECT_EQ(saved, 0);
        const std::vector<uint8_t> bytes = Load(path);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), before);
        EXPECT_FALSE(Exists(path + L".tmp"));
    }
}

}  // namespace
