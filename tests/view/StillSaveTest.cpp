// The still save of an image window without a window: names by running number and by time stamp,
// never over an existing file; 16-bit pictures; the measurement modes read back; a cancelled
// dialog; a failed write reported; the interval save's timing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Clock.h"
#include "image/PictureFile.h"
#include "measure/MeasureItems.h"
#include "measure/MeasureRecordFile.h"
#include "support/WindowHarness.h"
#include "tests/view/ImageDlgFixture.h"

namespace {

// The application as the save sees it, held by the test.
class StillApp : public dv::view::ImageWindowApp {
public:
    SaveSettingsBlock save{};
    std::wstring folder;
    SYSTEMTIME now{2024, 1, 3, 31, 23, 59, 59, 123};
    int autoSaveRunning = 0;
    int autoSaveTimer = 0;
    int dialogAnswer = 0;                 // 1 OK, 0 cancel
    std::wstring dialogChoice;            // the path an OK answers with (empty: the proposal)
    std::vector<std::wstring> proposals;  // paths the dialog was opened with
    std::vector<int> statesInDialog;      // the capture thread's run state while it was open
    CImageDlg* dlg = nullptr;
    CMeasureWorkspace workspace;

    SaveSettingsBlock& Save() override { return save; }
    const wchar_t* StillFolder() override { return folder.c_str(); }
    SYSTEMTIME LocalTime() override { return now; }
    int AutoSaveRunning() override { return autoSaveRunning; }
    int AutoSaveTimer() override { return autoSaveTimer; }
    CMeasureWorkspace& Workspace() override { return workspace; }
    int AskStillPath(HWND, wchar_t* path, size_t size, int) override {
        proposals.push_back(path);
        if (dlg) statesInDialog.push_back(dlg->m_nRunState[kRunStateCapture].load());
        if (dialogAnswer && !dialogChoice.empty()) wcsncpy(path, dialogChoice.c_str(), size - 1);
        return dialogAnswer;
    }
};

class StillDlg : public TestImageDlg {
public:
    std::vector<std::wstring> failures;

protected:
    void ShowSaveFailure(const wchar_t* path) override { failures.push_back(path); }
};

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class StillSave : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCameraRecord(Unit());
        Unit().m_Type = 67;
        Unit().m_DisplayMode = 0;
        Unit().m_Color = 2;
        dlg.SetCameraOps(&cam);
        dlg.SetApp(&app);
        app.dlg = &dlg;
        app.folder = testing_support::MakeScratchDir(L"still_save") + L"\\";
        ClearFolder();
        app.save.Auto = 1;
        app.save.AutoMode = 1;
        wcscpy(app.save.Base, L"img");
        app.save.FileType[0] = 1;
        app.save.FileType[1] = 3;
        app.save.JpegRate = 80;
        CImageDlg::s_nStillNumber = 0;
        ASSERT_EQ(dlg.m_ringDisplay[0].Create(32, 24, 24), 1);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32 * 3; ++x) dlg.m_ringDisplay[0].Row(y)[x] = static_cast<BYTE>(x * 2 + y);
        dlg.m_nDisplaySlot = 0;
    }
    void TearDown() override { ResetCameraRecord(Unit()); }
    void ClearFolder() {
        WIN32_FIND_DATAW fd;
        HANDLE h = FindFirstFileW((app.folder + L"*").c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE) return;
        do {
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((app.folder + fd.cFileName).c_str());
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    std::wstring In(const wchar_t* name) const { return app.folder + name; }
    static CCameraUnit& Unit() { return theApp.m_Camera[0]; }
    // A cross line in the chain: its record needs no result list.
    void AddCrossLine() {
        CMeasureBase* item = CreateMeasureItem(kKindCrossLine, 0);
        item->m_points.Grow(0, 10);
        item->m_points[0] = {5, 6};
        item->m_nPoints = 1;
        app.workspace.m_chain.Add(item);
    }

    RecordingCamera cam;
    StillApp app;
    StillDlg dlg;
};

}  // namespace

TEST_F(StillSave, RunningNumbersSharedAndNeverOverAFile) {
    EXPECT_EQ(dlg.SaveStill(), 1);
    EXPECT_EQ(dlg.SaveStill(), 1);
    EXPECT_TRUE(Exists(In(L"img0001.bmp")));
    EXPECT_TRUE(Exists(In(L"img0002.bmp")));
    // The second window takes the next number of the same counter.
    StillDlg other;
    other.SetCameraOps(&cam);
    other.SetApp(&app);
    other.m_ringDisplay[0].Create(8, 8, 24);
    EXPECT_EQ(other.SaveStill(), 1);
    EXPECT_TRUE(Exists(In(L"img0003.bmp")));

    // A file already there under the next name is passed over, not overwritten.
    ClearFolder();
    CImageDlg::s_nStillNumber = 0;
    HANDLE h = CreateFileW(In(L"img0001.bmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    WriteFile(h, "keep", 4, &put, nullptr);
    CloseHandle(h);
    EXPECT_EQ(dlg.SaveStill(), 1);
    EXPECT_TRUE(Exists(In(L"img0002.bmp")));
    WIN32_FILE_ATTRIBUTE_DATA a{};
    GetFileAttributesExW(In(L"img0001.bmp").c_str(), GetFileExInfoStandard, &a);
    EXPECT_EQ(a.nFileSizeLow, 4u);
    EXPECT_TRUE(dlg.failures.empty());
}

// A ".mes" file left by another picture of the same name (another file type, or a picture since
// deleted) is not taken over: the new picture gets a name of its own, the old records stay whole.
TEST_F(StillSave, NamesPassOverAnotherPicturesMeasurementFile) {
    AddCrossLine();
    app.save.Measure = 1;
    app.save.MeasureMode = 2;
    app.save.FileType[0] = 4;
    struct Case {
        int autoMode;
        const wchar_t* taken;  // the ".mes" file already there
        const wchar_t* picture;
        const wchar_t* records;
    };
    const Case cases[] = {
        {1, L"img0001.mes", L"img0002.png", L"img0002.mes"},
        {0, L"20240131235959123.mes", L"20240131235959123_2.png", L"20240131235959123_2.mes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.autoMode);
        ClearFolder();
        CImageDlg::s_nStillNumber = 0;
        app.save.AutoMode = c.autoMode;
        HANDLE h = CreateFileW(In(c.taken).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD put = 0;
        WriteFile(h, "keep", 4, &put, nullptr);
        CloseHandle(h);
        EXPECT_EQ(dlg.SaveStill(), 1);
        EXPECT_TRUE(Exists(In(c.picture)));
        EXPECT_TRUE(Exists(In(c.records)));
        WIN32_FILE_ATTRIBUTE_DATA a{};
        ASSERT_TRUE(GetFileAttributesExW(In(c.taken).c_str(), GetFileExInfoStandard, &a));
        EXPECT_EQ(a.nFileSizeLow, 4u);
    }
    EXPECT_TRUE(dlg.failures.empty());
}

// "Process the visible area only" set while the camera gives grey frames: the frame is not run
// through the processing a second time before it is saved (grey frames are processed in place,
// so a second pass would turn a software-mirrored picture upside down).
TEST_F(StillSave, GreyFrameIsSavedAsShownWithTheAreaSettingOn) {
    Unit().m_Color = 0;
    Unit().m_BayerArea = 1;
    Unit().m_MirrorV = 1;  // type 67 mirrors in software
    CDibImage& shown = dlg.m_ringDisplay[0];
    ASSERT_EQ(shown.Create(16, 8, 8), 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) shown.Row(y)[x] = static_cast<BYTE>(y * 30 + x);
    EXPECT_EQ(dlg.SaveStill(), 1);
    CDibImage back;
    ASSERT_EQ(LoadImageFile(In(L"img0001.bmp").c_str(), back, 8), 1);
    ASSERT_EQ(back.m_nHeight, 8);
    for (int y : {0, 7}) {
        const BYTE* row = back.Row(y);
        const BYTE v = static_cast<BYTE>(y * 30 + 3);
        // Grey or grey RGB, whichever the file keeps.
        EXPECT_EQ(back.m_nBpp == 8 ? row[3] : row[3 * 3], v) << "row " << y;
        EXPECT_EQ(shown.Row(y)[3], v) << "row " << y;
    }
}

TEST_F(StillSave, TimeStampNameToTheMillisecond) {
    app.save.AutoMode = 0;
    app.save.FileType[0] = 2;
    EXPECT_EQ(dlg.SaveStill(), 1);
    EXPECT_TRUE(Exists(In(L"20240131235959123.jpg")));
    EXPECT_EQ(app.save.FilterIndex, 2);
    EXPECT_EQ(dlg.SaveStill(), 1);  // the same moment again: a name of its own
    EXPECT_TRUE(Exists(In(L"20240131235959123_2.jpg")));
    CDibImage back;
    EXPECT_EQ(LoadImageFile(In(L"20240131235959123.jpg").c_str(), back, 8), 1);
    EXPECT_EQ(back.m_nWidth, 32);
}

TEST_F(StillSave, SixteenBitPictureAsTiffOfTheProcessedSlot) {
    Unit().m_Color = 1;
    CDibImage& deep = dlg.m_ringProcessed[0];
    ASSERT_EQ(deep.Create(16, 8, 16), 1);
    const int bits = Unit().GetBitDepth();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) reinterpret_cast<uint16_t*>(deep.Row(y))[x] = static_cast<uint16_t>((x * 37 + y * 5) & ((1 << bits) - 1));
    EXPECT_EQ(dlg.SaveStill(), 1);
    EXPECT_EQ(app.save.FilterIndex, 3);
    CDibImage back;
    ASSERT_EQ(LoadImageFile(In(L"img0001.tif").c_str(), back, bits), 1);
    ASSERT_EQ(back.m_nBpp, 16);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(reinterpret_cast<uint16_t*>(back.Row(y))[x], reinterpret_cast<uint16_t*>(deep.Row(y))[x]);
}

TEST_F(StillSave, MeasureModesReadBack) {
    AddCrossLine();
    app.save.Measure = 1;
    struct Case {
        int mode;
        int type;
        const wchar_t* picture;
        const wchar_t* records;  // the file holding the block, or null
    };
    const Case cases[] = {
        {0, 1, L"img0001.bmp", nullptr},
        {1, 1, L"img0002.bmp", L"img0002.bmp"},
        {2, 4, L"img0003.png", L"img0003.mes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        app.save.MeasureMode = c.mode;
        app.save.FileType[0] = c.type;
        EXPECT_EQ(dlg.SaveStill(), 1);
        CDibImage back;
        EXPECT_EQ(LoadImageFile(In(c.picture).c_str(), back, 8), 1);
        std::vector<uint8_t> records;
        const std::wstring holder = c.records ? In(c.records) : In(c.picture);
        EXPECT_EQ(dv::measure::ReadMeasureBlock(holder.c_str(), records), c.records ? 1 : 0);
        if (c.records) {
            CMeasureWorkspace back2;
            ASSERT_EQ(dv::measure::LoadMeasureFile(back2, holder.c_str(), nullptr, 0), 1);
            ASSERT_EQ(back2.m_chain.m_nCount, 1);
            EXPECT_EQ(back2.m_chain.m_pCur->m_points[0].y, 6.0);
        }
    }
    EXPECT_FALSE(Exists(In(L"img0001.mes")));
    EXPECT_FALSE(Exists(In(L"img0002.mes")));
    // Any other mode writes nothing and says so.
    app.save.MeasureMode = 7;
    EXPECT_EQ(dlg.WriteStillFile(In(L"x.bmp").c_str(), dlg.m_ringDisplay[0]), 0);
}

TEST_F(StillSave, CancelledDialogWritesNothingAndResumes) {
    app.save.Auto = 0;
    Unit().m_DisplayMode = 1;
    for (auto& s : dlg.m_nRunState) s = kRunGo;
    EXPECT_EQ(dlg.SaveStill(), 1);
    ASSERT_EQ(app.proposals.size(), 1u);
    EXPECT_EQ(app.proposals[0], In(L"img0001.bmp"));
    EXPECT_EQ(app.statesInDialog, std::vector<int>{kRunPause});
    EXPECT_FALSE(Exists(In(L"img0001.bmp")));
    for (auto& s : dlg.m_nRunState) EXPECT_EQ(s.load(), kRunGo);

    // OK writes the chosen path.
    app.dialogAnswer = 1;
    app.dialogChoice = In(L"chosen.png");
    EXPECT_EQ(dlg.SaveStill(), 1);
    EXPECT_TRUE(Exists(In(L"chosen.png")));
    for (auto& s : dlg.m_nRunState) s = kRunEnd;
}

TEST_F(StillSave, FailedWriteReportedAndNothingLeft) {
    app.folder += L"missing\\";
    EXPECT_EQ(dlg.SaveStill(), 1);
    ASSERT_EQ(dlg.failures.size(), 1u);
    EXPECT_EQ(dlg.failures[0], In(L"img0001.bmp"));

    // A ".mes" file that cannot be written fails the save (the picture beside it is whole).
    app.folder.resize(app.folder.size() - wcslen(L"missing\\"));
    app.save.Measure = 1;
    app.save.MeasureMode = 2;
    AddCrossLine();
    CreateDirectoryW(In(L"img0002.mes").c_str(), nullptr);  // the ".mes" name is taken by a folder
    EXPECT_EQ(dlg.WriteStillFile(In(L"img0002.bmp").c_str(), dlg.m_ringDisplay[0]), 0);
    RemoveDirectoryW(In(L"img0002.mes").c_str());
}

TEST_F(StillSave, IntervalSaveWaitsForItsTimer) {
    dv::ManualClock clock(5000);
    dv::ScopedClock scoped(clock);
    std::atomic<int64_t> stamp{-1};
    EXPECT_EQ(dlg.IntervalSave(stamp), 0);  // not running
    app.autoSaveRunning = 1;
    app.autoSaveTimer = 1000;
    app.save.Auto = 0;  // forced silent for the interval save
    EXPECT_EQ(dlg.IntervalSave(stamp), 0);  // first use sets the stamp
    EXPECT_EQ(stamp.load(), 5000);
    clock.Advance(999);
    EXPECT_EQ(dlg.IntervalSave(stamp), 0);
    clock.Advance(1);
    EXPECT_EQ(dlg.IntervalSave(stamp), 1);
    EXPECT_EQ(stamp.load(), 6000);
    EXPECT_TRUE(Exists(In(L"img0001.bmp")));
    EXPECT_TRUE(app.proposals.empty());
}
