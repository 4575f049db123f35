// The still save of an image window without a window: names by running number and by time stamp,
// never over an existing file; 16-bit pictures; the measurement modes read back; a cancelled
// dialog; a failed write reported; the interval save's timing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "image/PictureFile.h"
#include "measure/MeasureItems.h"
#include "measure/MeasureRecordFile.h"
#include "support/WindowHarness.h"
#include "view/StillName.h"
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
    int LoadsStillMeasurement() override { return 1; }
    int ShowXYAtStart() override { return 0; }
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

// A stem another picture holds is not taken: a ".mes" file left by another picture of the name
// (another file type, or a picture since deleted), or a picture of the stem under another
// extension (an earlier run's, whose running number starts at 1 again). The new picture gets a
// name of its own; the old files stay whole.
TEST_F(StillSave, NamesPassOverAStemAnotherPictureHolds) {
    AddCrossLine();
    app.save.Measure = 1;
    app.save.MeasureMode = 2;
    app.save.FileType[0] = 4;
    struct Case {
        int autoMode;
        const wchar_t* taken;  // the file already there
        const wchar_t* picture;
        const wchar_t* records;
    };
    const Case cases[] = {
        {1, L"img0001.mes", L"img0002.png", L"img0002.mes"},
        {0, L"20240131235959123.mes", L"20240131235959123_2.png", L"20240131235959123_2.mes"},
        {1, L"img0001.jpg", L"img0002.png", L"img0002.mes"},
        {1, L"IMG0001.TIFF", L"img0002.png", L"img0002.mes"},
        {1, L"img0001.txt", L"img0001.png", L"img0001.mes"},  // no picture, no measurement data
        {0, L"20240131235959123.bmp", L"20240131235959123_2.png", L"20240131235959123_2.mes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.autoMode << " " << std::string(c.taken, c.taken + wcslen(c.taken)));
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

namespace {

// The chain's items: `count` cross lines at height y.
void SetItems(CMeasureWorkspace& ws, int count, double y) {
    ws.m_chain.RemoveAll();
    for (int i = 0; i < count; ++i) {
        CMeasureBase* item = CreateMeasureItem(kKindCrossLine, 0);
        item->m_points.Grow(0, 10);
        item->m_points[0] = {1.0 + i, y};
        item->m_nPoints = 1;
        ws.m_chain.Add(item);
    }
}

}  // namespace

// A picture's measurement data never changes owner, across file types, runs and overwrites, by
// automatic names and the dialog's: each picture then loads its own items, and only those.
TEST_F(StillSave, EachPictureLoadsOnlyItsOwnItems) {
    app.save.Measure = 1;
    struct Case {
        const char* what;
        const wchar_t* old;       // a picture saved before with 2 items at y 7 (mode 2)
        int oldMode;
        int autoSave;             // 0: the dialog chooses `chosen`
        int mode;
        int type;                 // file type of the new save
        const wchar_t* chosen;
        int saved;                // SaveStill's answer
        const wchar_t* picture;   // the new picture, or null when refused
    };
    const Case cases[] = {
        {"another type beside a picture and its .mes", L"a.jpg", 2, 0, 2, 4, L"a.png", 0, nullptr},
        {"another type beside a picture with records inside", L"a.jpg", 1, 0, 2, 4, L"a.png", 0, nullptr},
        {"an earlier run's number", L"img0001.jpg", 2, 1, 2, 4, nullptr, 1, L"img0002.png"},
        {"overwritten, records beside", L"a.png", 2, 0, 2, 4, L"a.png", 1, L"a.png"},
        {"overwritten, records inside", L"a.png", 2, 0, 1, 4, L"a.png", 1, L"a.png"},
        {"overwritten, no records", L"a.bmp", 2, 0, 0, 1, L"a.bmp", 1, L"a.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearFolder();
        dlg.failures.clear();
        app.save.Auto = 1;
        app.save.AutoMode = 1;
        app.save.MeasureMode = c.oldMode;
        SetItems(app.workspace, 2, 7.0);
        ASSERT_EQ(dlg.WriteStillFile(In(c.old).c_str(), dlg.m_ringDisplay[0]), 1);

        CImageDlg::s_nStillNumber = 0;  // a new run
        SetItems(app.workspace, 1, 9.0);
        app.save.MeasureMode = c.mode;
        app.save.FileType[0] = c.type;
        app.save.Auto = c.autoSave;
        app.dialogAnswer = 1;
        app.dialogChoice = c.chosen ? In(c.chosen) : std::wstring();
        EXPECT_EQ(dlg.SaveStill(), c.saved);
        EXPECT_EQ(dlg.failures.size(), c.saved ? 0u : 1u);

        struct Expect {
            std::wstring picture;
            int count;  // 0: the picture brings no items
            double y;
        };
        std::vector<Expect> expects;
        if (!c.picture || std::wstring(c.picture) != c.old) expects.push_back({In(c.old), 2, 7.0});
        if (c.picture) expects.push_back({In(c.picture), c.mode ? 1 : 0, 9.0});
        for (const Expect& e : expects) {
            SCOPED_TRACE(std::string(e.picture.begin(), e.picture.end()));
            SetItems(app.workspace, 3, 1.0);  // what the window held before
            ASSERT_EQ(dlg.LoadStillFile(e.picture.c_str()), 1);
            CMeasureChain& chain = app.workspace.m_chain;
            ASSERT_EQ(chain.m_nCount, e.count ? e.count : 3);
            ASSERT_TRUE(chain.ToFirst());
            EXPECT_EQ(chain.m_pCur->m_points[0].y, e.count ? e.y : 1.0);
        }
        // A ".mes" beside the new picture holds its records once, never after older ones.
        if (c.picture && c.mode == 2) {
            wchar_t mes[MAX_PATH];
            ASSERT_TRUE(dv::view::MesPathOf(In(c.picture).c_str(), mes, MAX_PATH));
            std::vector<uint8_t> records;
            ASSERT_EQ(dv::measure::ReadMeasureBlock(mes, records), 1);
            WIN32_FILE_ATTRIBUTE_DATA a{};
            ASSERT_TRUE(GetFileAttributesExW(mes, GetFileExInfoStandard, &a));
            EXPECT_EQ(a.nFileSizeLow, 2 + records.size() + 12);
        }
    }
}

// A name that cannot be made (a folder too deep for any name) is reported, returns 0 and
// writes nothing; so does every later save of the interval, reported once for its run, and a save
// the user asks for, reported again.
TEST_F(StillSave, UnbuildableNameIsReported) {
    const std::wstring top = app.folder;
    app.folder += std::wstring(MAX_PATH - 8, L'd') + L"\\";
    for (int save = 0; save < 2; ++save) EXPECT_EQ(dlg.SaveStill(1), 0);
    EXPECT_EQ(dlg.failures.size(), 1u);
    EXPECT_EQ(dlg.SaveStill(), 0);
    ASSERT_EQ(dlg.failures.size(), 2u);
    EXPECT_EQ(dlg.failures[0].rfind(app.folder.substr(0, MAX_PATH - 1), 0), 0u);
    app.folder = top;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((top + L"*.bmp").c_str(), &fd);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE) FindClose(h);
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
    EXPECT_EQ(dlg.SaveStill(), 0);
    ASSERT_EQ(dlg.failures.size(), 1u);
    EXPECT_EQ(dlg.failures[0], In(L"img0001.bmp"));

    // A ".mes" file that cannot be written fails the save, and no picture is put in place without it.
    app.folder.resize(app.folder.size() - wcslen(L"missing\\"));
    app.save.Measure = 1;
    app.save.MeasureMode = 2;
    AddCrossLine();
    CreateDirectoryW(In(L"img0002.mes").c_str(), nullptr);  // the ".mes" name is taken by a folder
    EXPECT_EQ(dlg.WriteStillFile(In(L"img0002.bmp").c_str(), dlg.m_ringDisplay[0]), 0);
    EXPECT_FALSE(Exists(In(L"img0002.bmp")));
    RemoveDirectoryW(In(L"img0002.mes").c_str());
}

namespace {

std::string FileBytes(const std::wstring& path) {
    std::string bytes;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "(none)";
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof(buf), &got, nullptr) && got) bytes.append(buf, got);
    CloseHandle(h);
    return bytes;
}

void PutFile(const std::wstring& path, const std::string& bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(h);
}

// The names the save leaves in the folder ("~dv*.tmp" included), sorted.
std::vector<std::wstring> FolderNames(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Overwriting a picture with its measurement data in a ".mes" beside it, when the picture cannot
// be replaced (held open by another program without leave to delete; a read-only picture, which
// Windows refuses to replace the same way, is replaced by Wine): the save fails, and the picture
// and its old ".mes" stay byte for byte, with nothing else left behind.
TEST_F(StillSave, PictureThatCannotBeReplacedKeepsItsOldMesFile) {
    dv::ManualClock clock(5000);  // the moves' waits for a reader take no time
    dv::ScopedClock scoped(clock);
    app.save.Measure = 1;
    app.save.MeasureMode = 2;
    AddCrossLine();
    const std::wstring picture = In(L"old.bmp"), mes = In(L"old.mes");
    const std::string oldPicture = "an old picture", oldMes = "old measurement data";
    ClearFolder();
    PutFile(picture, oldPicture);
    PutFile(mes, oldMes);
    HANDLE held = CreateFileW(picture.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(dlg.WriteStillFile(picture.c_str(), dlg.m_ringDisplay[0]), 0);
    CloseHandle(held);
    EXPECT_EQ(FileBytes(picture), oldPicture);
    EXPECT_EQ(FileBytes(mes), oldMes);
    EXPECT_EQ(FolderNames(app.folder), (std::vector<std::wstring>{L"old.bmp", L"old.mes"}));
    // A picture that can be replaced takes its new ".mes" with it.
    EXPECT_EQ(dlg.WriteStillFile(picture.c_str(), dlg.m_ringDisplay[0]), 1);
    CMeasureWorkspace back;
    ASSERT_EQ(dv::measure::LoadMeasureFile(back, mes.c_str(), nullptr, 0), 1);
    EXPECT_EQ(back.m_chain.m_nCount, 1);
    EXPECT_EQ(FolderNames(app.folder), (std::vector<std::wstring>{L"old.bmp", L"old.mes"}));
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

// Interval saving into a folder where every save fails reports its first failure only; a run
// started again reports again, and a save the user asks for is always reported.
TEST_F(StillSave, IntervalSavingReportsOneFailurePerRun) {
    app.folder += L"missing\\";
    app.autoSaveRunning = 1;
    app.autoSaveTimer = 0;  // every frame
    std::atomic<int64_t> stamp{-1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dlg.IntervalSave(stamp), 1);
    EXPECT_EQ(dlg.failures.size(), 1u);
    app.autoSaveRunning = 0;  // the run ends ...
    EXPECT_EQ(dlg.IntervalSave(stamp), 0);
    app.autoSaveRunning = 1;  // ... and another starts
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dlg.IntervalSave(stamp), 1);
    EXPECT_EQ(dlg.failures.size(), 2u);
    EXPECT_EQ(dlg.SaveStill(), 0);
    EXPECT_EQ(dlg.SaveStill(), 0);
    EXPECT_EQ(dlg.failures.size(), 4u);
}

namespace {

// A thumbnail builder on a thread of its own: each time the save says it is held at a stage, the
// builder makes a whole pass over the folder (new files listed, every thumbnail it can make made)
// before the save goes on.
class HeldSaveBuilder {
public:
    explicit HeldSaveBuilder(const std::wstring& folder) : m_folder(folder) {
        list.m_nSettleMs = 0;  // the save alone must keep its still from being seen half written
        list.ReadCache((folder + L"ThumbNail").c_str());
        m_thread = std::thread([this] { Run(); });
    }
    ~HeldSaveBuilder() {
        m_stop = true;
        SetEvent(m_held);
        m_thread.join();
        CloseHandle(m_held);
        CloseHandle(m_passed);
    }
    // Called by the saving thread at each stage: waits for one pass of the builder.
    void Hold() {
        SetEvent(m_held);
        if (WaitForSingleObject(m_passed, 60000) == WAIT_OBJECT_0) ++holds;
    }
    void Pass() {
        list.RemoveMissing();
        if (list.ScanFolderForNew(m_folder.c_str())) list.SortByPath();
        while (list.BuildNextThumbnail(0)) {
        }
    }

    CImageFileList list;
    int holds = 0;

private:
    void Run() {
        while (WaitForSingleObject(m_held, 60000) == WAIT_OBJECT_0 && !m_stop) {
            Pass();
            SetEvent(m_passed);
        }
    }

    std::wstring m_folder;
    HANDLE m_held = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE m_passed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace

// Stills saved into the folder the thumbnail builder watches, the save held after the picture
// and again after its records: every still gets its thumbnail and its "M" (records inside the
// picture), and so does the next run of the program from the cache alone.
TEST_F(StillSave, BuilderNeverTakesAStillHalfWritten) {
    dv::ManualClock clock(5000);
    dv::ScopedClock scoped(clock);
    AddCrossLine();
    app.save.Measure = 1;
    app.save.MeasureMode = 1;
    const int types[] = {2, 1, 4, 3};  // JPEG, BMP, PNG, TIFF
    std::vector<int> stages;
    {
        HeldSaveBuilder builder(app.folder);
        CImageDlg::s_stillSaveHook = [&](int stage) {
            stages.push_back(stage);
            builder.Hold();
        };
        for (int type : types) {
            app.save.FileType[0] = type;
            EXPECT_EQ(dlg.SaveStill(), 1);
        }
        CImageDlg::s_stillSaveHook = nullptr;
        EXPECT_EQ(builder.holds, 2 * 4);
        // Whatever the builder could not take yet, it takes on a later turn.
        for (int turn = 0; turn < CImageFileList::kMaxLoadAttempts; ++turn) {
            clock.Advance(CImageFileList::kLoadRetryMs);
            builder.Pass();
        }
        ASSERT_EQ(builder.list.Count(), 4);
        for (int i = 0; i < 4; ++i) {
            const ImageFileInfo* e = builder.list.GetAt(i);
            SCOPED_TRACE(std::string(e->m_szPath, e->m_szPath + wcslen(e->m_szPath)));
            EXPECT_EQ(e->m_bLoaded, 1);
            EXPECT_FALSE(e->m_thumb.IsEmpty());
            EXPECT_EQ(e->m_bHasMeasure, 1);
        }
    }
    const std::vector<int> perStill = {CImageDlg::kStillPictureWritten, CImageDlg::kStillRecordsWritten};
    ASSERT_EQ(stages.size(), 8u);
    EXPECT_EQ(std::vector<int>(stages.begin(), stages.begin() + 2), perStill);

    // The next run: every thumbnail and "M" from the cache, the cache file as it was.
    const std::wstring cache = app.folder + L"ThumbNail";
    WIN32_FILE_ATTRIBUTE_DATA before{};
    ASSERT_TRUE(GetFileAttributesExW(cache.c_str(), GetFileExInfoStandard, &before));
    CImageFileList again;
    again.m_nSettleMs = 0;
    again.ReadCache(cache.c_str());
    again.ScanFolder(app.folder.c_str());
    again.SortByPath();
    EXPECT_EQ(again.CacheCount(), 4);
    while (again.BuildNextThumbnail(0)) {
    }
    for (int i = 0; i < again.Count(); ++i) {
        EXPECT_FALSE(again.GetAt(i)->m_thumb.IsEmpty()) << i;
        EXPECT_EQ(again.GetAt(i)->m_bHasMeasure, 1) << i;
    }
    WIN32_FILE_ATTRIBUTE_DATA after{};
    ASSERT_TRUE(GetFileAttributesExW(cache.c_str(), GetFileExInfoStandard, &after));
    EXPECT_EQ(after.nFileSizeLow, before.nFileSizeLow);
    // Nothing of the hidden names is left behind.
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((app.folder + L"*.tmp").c_str(), &fd);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE) FindClose(h);
}

namespace {

// The application's folder as the thumbnail pane and the saving threads share it.
class FolderApp : public dv::view::ImageWindowApp {
public:
    wchar_t dir[kPathChars] = {};
    wchar_t* CurDir() override { return dir; }
    const wchar_t* StillFolder() override { return dir; }
};

}  // namespace

// One thread changes the folder as the thumbnail pane does while another makes still paths as the
// save does: every path is in the old folder or the new one, whole.
TEST(StillFolder, PathsHoldTheOldOrTheNewFolderWhole) {
    const std::wstring folders[] = {L"C:\\" + std::wstring(200, L'a') + L"\\", L"D:\\" + std::wstring(120, L'b') + L"\\"};
    FolderApp app;
    app.SetCurDir(folders[0].c_str());
    std::atomic<bool> done{false};
    std::thread pane([&] {
        for (int i = 0; !done; ++i) app.SetCurDir(folders[i & 1].c_str());
    });
    std::atomic<int> number{0};
    const SYSTEMTIME now{2024, 1, 3, 31, 23, 59, 59, 123};
    int torn = 0;
    for (int i = 0; i < 20000; ++i) {
        wchar_t folder[MAX_PATH], path[MAX_PATH];
        number = 0;  // always "img0001.bmp"
        app.CopyStillFolder(folder, MAX_PATH);
        if (!dv::view::MakeStillPath(path, MAX_PATH, folder, 1, L"img", 1, number, now)) {
            ++torn;
            continue;
        }
        const std::wstring p(path);
        const bool whole = (p.rfind(folders[0], 0) == 0 && p.size() == folders[0].size() + 11) ||
                           (p.rfind(folders[1], 0) == 0 && p.size() == folders[1].size() + 11);
        if (!whole) ++torn;
    }
    done = true;
    pane.join();
    EXPECT_EQ(torn, 0);
}
