// The still save on screen: the save dialog with the program's file types (screenshot kept in
// artefacts/test_view/), a type change that puts the type's extension on the name, and a failed
// write of a save on a pipeline thread and a picture that cannot be opened reported by the window
// in message boxes of the interface's language (screenshots kept there too).
#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>
#include <dlgs.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "image/DisplayConvert.h"
#include "image/FlipParams.h"
#include "image/PictureFile.h"
#include "res/ids_view.h"
#include "support/InterfaceLanguage.h"
#include "support/MessageBoxReader.h"
#include "support/WaitUntil.h"
#include "support/WindowHarness.h"
#include "tests/view/ImageDlgFixture.h"
#include "view/MyFileDialog.h"

namespace {

BOOL CALLBACK NoteDialog(HWND w, LPARAM out) {
    wchar_t cls[16] = {};
    GetClassNameW(w, cls, 16);
    if (wcscmp(cls, L"#32770") != 0 || !IsWindowVisible(w)) return TRUE;
    *reinterpret_cast<HWND*>(out) = w;
    return FALSE;
}
BOOL CALLBACK NoteEveryDialog(HWND w, LPARAM out) {
    wchar_t cls[16] = {};
    GetClassNameW(w, cls, 16);
    if (wcscmp(cls, L"#32770") == 0 && IsWindowVisible(w)) reinterpret_cast<std::vector<HWND>*>(out)->push_back(w);
    return TRUE;
}
BOOL CALLBACK NoteText(HWND c, LPARAM out) {
    *reinterpret_cast<std::wstring*>(out) += testing_support::WindowText(c) + L"|";
    return TRUE;
}

// A dialog window (class "#32770") of thread `thread`, waited for with a generous bound.
HWND WaitForDialogOf(DWORD thread) {
    HWND found = nullptr;
    testing_support::WaitUntil([&] {
        EnumThreadWindows(thread, NoteDialog, reinterpret_cast<LPARAM>(&found));
        return found != nullptr;
    });
    return found;
}

// Every text of the window's children, one after the other.
std::wstring ChildTexts(HWND w) {
    std::wstring all;
    EnumChildWindows(w, NoteText, reinterpret_cast<LPARAM>(&all));
    return all;
}

class FailingApp : public dv::view::ImageWindowApp {
public:
    SaveSettingsBlock save{};
    std::wstring folder;
    int intervalSaving = 0;  // interval saving runs, a still at every frame
    SaveSettingsBlock& Save() override { return save; }
    const wchar_t* StillFolder() override { return folder.c_str(); }
    int AutoSaveRunning() override { return intervalSaving; }
    int AutoSaveTimer() override { return 0; }
};

// Counts the open message boxes of its thread when it gets WM_APP: posted after other messages,
// it is handled once every one of them has been (in whatever message loop runs by then).
std::atomic<int> g_boxesAtMark{-1};
BOOL CALLBACK CountDialog(HWND w, LPARAM count) {
    wchar_t cls[16] = {};
    GetClassNameW(w, cls, 16);
    if (wcscmp(cls, L"#32770") == 0 && IsWindowVisible(w)) ++*reinterpret_cast<int*>(count);
    return TRUE;
}
LRESULT CALLBACK MarkProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_APP) return DefWindowProcW(w, msg, wp, lp);
    int boxes = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountDialog, reinterpret_cast<LPARAM>(&boxes));
    g_boxesAtMark = boxes;
    return 0;
}

// An image window of camera 0 that saves the shown area silently under running numbers of `base`
// into a scratch folder, its picture control at `control`. The camera record is set up by the test.
struct ShownAreaWindow {
    RecordingCamera cam;
    FailingApp app;
    TestImageDlg window;

    bool Open(const wchar_t* scratch, const wchar_t* base, RECT control) {
        app.folder = testing_support::MakeScratchDir(scratch) + L"\\";
        app.save.Auto = 1;
        app.save.AutoMode = 1;
        app.save.FileType[0] = 1;
        app.save.FileType[1] = 1;
        app.save.SaveArea = 1;
        wcscpy(app.save.Base, base);
        CImageDlg::s_nStillNumber = 0;
        window.SetCameraOps(&cam);
        window.SetApp(&app);
        if (!window.CreateEx(0, nullptr, L"image", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, nullptr, nullptr))
            return false;
        return CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, control.left, control.top,
                               control.right - control.left, control.bottom - control.top, window.m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_IMAGE_PICTURE)), nullptr,
                               nullptr) != nullptr;
    }
    ~ShownAreaWindow() {
        window.DestroyWindow();
        ResetCameraRecord(theApp.m_Camera[0]);
    }
};

}  // namespace

// The still's save dialog in each language: a save dialog (the common dialog's "#32770", its name
// field and type list) titled in the interface's language, with the program's file types, a type
// change that puts the type's extension on the name, and the question before a file is replaced.
class StillSaveDialog : public ::testing::TestWithParam<int> {};

TEST_P(StillSaveDialog, SaveDialogFollowsTheFileTypeAndAsksBeforeReplacing) {
    const bool english = GetParam() == 1;
    HMODULE texts = LoadLibraryExW((testing_support::BinDir() + (english ? L"\\ResourceEng.dll" : L"\\Dravion.exe")).c_str(),
                                   nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(texts, nullptr);
    const std::wstring dir = testing_support::MakeScratchDir(english ? L"still_dialog_en" : L"still_dialog_ja");
    // A picture of that name is there already: the dialog asks before it replaces it.
    const std::wstring existing = dir + L"\\old.tif";
    HANDLE file = CreateFileW(existing.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    wchar_t path[MAX_PATH];
    wcscpy(path, (dir + L"\\img0001.bmp").c_str());
    std::atomic<int> answer{-1};
    std::atomic<DWORD> threadId{0};
    std::thread asker([&] {
        threadId = GetCurrentThreadId();
        answer = AskStillPathByDialog(nullptr, path, MAX_PATH, 1, texts);
    });
    while (!threadId.load()) Sleep(1);
    HWND dlg = WaitForDialogOf(threadId.load());
    ASSERT_NE(dlg, nullptr);
    // The dialog fills its lists on its own thread.
    EXPECT_TRUE(testing_support::WaitUntil([&] {
        HWND list = GetDlgItem(dlg, cmb1);
        return list && SendMessageW(list, CB_GETCOUNT, 0, 0) == 4;
    }));
    wchar_t cls[16] = {};
    GetClassNameW(dlg, cls, 16);
    EXPECT_STREQ(cls, L"#32770");
    EXPECT_EQ(testing_support::WindowText(dlg), english ? L"Save As" : L"名前を付けて保存");
    // Painted before the shot: the dialog's thread handles the paint before this returns.
    RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_TRUE(testing_support::SaveScreenshot(
        dlg, testing_support::ArtefactDir(L"test_view") + (english ? L"\\still_save_dialog_en.bmp" : L"\\still_save_dialog.bmp")));

    HWND types = GetDlgItem(dlg, cmb1);
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(SendMessageW(types, CB_GETCOUNT, 0, 0), 4);
    wchar_t first[128] = {};
    SendMessageW(types, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
    EXPECT_STREQ(first, english ? L"Bitmap files (*.bmp)" : L"ビットマップファイル(*.bmp)");
    SendMessageW(types, CB_SETCURSEL, 2, 0);
    // What a choice in the list sends: the end of the selection, then the change.
    SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELENDOK), reinterpret_cast<LPARAM>(types));
    SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(types));
    HWND name = GetDlgItem(dlg, cmb13) ? GetDlgItem(dlg, cmb13) : GetDlgItem(dlg, edt1);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(testing_support::WindowText(name), L"img0001.tif");

    // OK on the name of the file that is there: a question, answered No, and the dialog stays.
    SendMessageW(dlg, CDM_SETCONTROLTEXT, GetDlgItem(dlg, cmb13) ? cmb13 : edt1, reinterpret_cast<LPARAM>(L"old.tif"));
    PostMessageW(dlg, WM_COMMAND, IDOK, 0);
    HWND question = nullptr;
    EXPECT_TRUE(testing_support::WaitUntil([&] {
        std::vector<HWND> all;
        EnumThreadWindows(threadId.load(), NoteEveryDialog, reinterpret_cast<LPARAM>(&all));
        for (HWND w : all)
            if (w != dlg) question = w;
        return question != nullptr;
    }));
    if (question) {
        // A yes-or-no question (the system's words).
        EXPECT_TRUE(GetDlgItem(question, IDYES) && GetDlgItem(question, IDNO))
            << testing::PrintToString(testing_support::WindowText(question) + L" / " + ChildTexts(question));
        PostMessageW(question, WM_COMMAND, IDNO, 0);
        EXPECT_TRUE(testing_support::WaitUntil([&] { return !IsWindow(question); }));
    }
    EXPECT_TRUE(IsWindow(dlg)) << "the dialog closed without asking";

    PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
    asker.join();
    EXPECT_EQ(answer.load(), 0);
    FreeLibrary(texts);
}

INSTANTIATE_TEST_SUITE_P(Languages, StillSaveDialog, ::testing::Values(0, 1));

namespace {

// An image window whose unreadable-picture message is the window's own box.
class FileBoxImageDlg : public TestImageDlg {
protected:
    void ShowOpenFailure(const wchar_t* path) override { CImageDlg::ShowOpenFailure(path); }
};

}  // namespace

// The window's boxes for a picture that cannot be saved (a write failed on a pipeline thread, shown
// from the window's own message loop) and one that cannot be opened, in each interface language:
// captioned with the program's name, the message over the path as given (its separators are
// backslashes, which the English face shows as such) and, in English, every text in the English
// dialogs' face.
TEST(StillSaveWindow, FailedSaveAndOpenAreShownByTheWindowInItsLanguage) {
    for (const bool english : {false, true}) {
        SCOPED_TRACE(english ? "English" : "Japanese");
        const wchar_t* language = english ? L"en" : L"ja";
        ResetCameraRecord(theApp.m_Camera[0]);
        theApp.m_Camera[0].m_Type = 67;
        RecordingCamera cam;
        FailingApp app;
        app.folder = testing_support::MakeScratchDir((std::wstring(L"still_failure_") + language).c_str()) + L"\\missing\\";
        app.save.Auto = 1;
        app.save.AutoMode = 1;
        app.save.FileType[0] = 1;
        wcscpy(app.save.Base, L"img");
        CImageDlg::s_nStillNumber = 0;
        testing_support::InterfaceLanguage texts(english);
        ASSERT_TRUE(texts.Loaded());
        FileBoxImageDlg window;
        window.SetCameraOps(&cam);
        window.SetApp(&app);
        ASSERT_TRUE(window.CreateEx(0, nullptr, L"image", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, nullptr, nullptr));
        ASSERT_EQ(window.m_ringDisplay[0].Create(16, 16, 24), 1);
        const std::wstring shots = testing_support::ArtefactDir(L"test_view") + L"\\";

        std::thread pipeline([&] { window.SaveStill(1); });  // as the display thread's interval save
        pipeline.join();
        // The report waits in the window's queue: its box opens as the queue is worked.
        const testing_support::SeenBox saved = testing_support::ShowAndReadBox(
            [] {
                MSG msg;
                while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            },
            shots + L"still_save_failed_" + language + L".bmp");
        const std::wstring unreadable = app.folder + L"no picture.bmp";
        const testing_support::SeenBox opened = testing_support::ShowAndReadBox(
            [&] { window.OpenStillFile(unreadable.c_str()); }, shots + L"still_open_failed_" + language + L".bmp");
        window.DestroyWindow();

        struct Expected {
            const testing_support::SeenBox& seen;
            std::wstring message;
        } boxes[] = {
            {saved, (english ? L"The picture could not be saved.\n" : L"画像を保存できませんでした\n") + app.folder + L"img0001.bmp"},
            {opened, (english ? L"The picture could not be opened.\n" : L"画像を開けませんでした\n") + unreadable},
        };
        for (const Expected& box : boxes) {
            ASSERT_TRUE(box.seen.answered) << "no box for " << testing::PrintToString(box.message);
            EXPECT_EQ(box.seen.caption, AfxGetApp()->m_pszAppName);
            EXPECT_EQ(box.seen.message, box.message);
            ASSERT_FALSE(box.seen.faces.empty());
            if (!english) continue;
            for (const std::wstring& face : box.seen.faces)
                EXPECT_EQ(face, L"Microsoft Sans Serif") << testing::PrintToString(box.message);
        }
    }
    ResetCameraRecord(theApp.m_Camera[0]);
}

// Interval saving into a folder where every save fails, five stills in a row on a pipeline
// thread: the window shows one message box for the run, not one nested box per interval.
TEST(StillSaveWindow, IntervalSavingThatFailsShowsOneBoxPerRun) {
    ResetCameraRecord(theApp.m_Camera[0]);
    theApp.m_Camera[0].m_Type = 67;
    RecordingCamera cam;
    FailingApp app;
    app.folder = testing_support::MakeScratchDir(L"still_interval_failure") + L"\\missing\\";
    app.save.AutoMode = 1;
    app.save.FileType[0] = 1;
    app.intervalSaving = 1;
    wcscpy(app.save.Base, L"img");
    CImageDlg::s_nStillNumber = 0;
    TestImageDlg window;
    window.SetCameraOps(&cam);
    window.SetApp(&app);
    ASSERT_TRUE(window.CreateEx(0, nullptr, L"image", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, nullptr, nullptr));
    ASSERT_EQ(window.m_ringDisplay[0].Create(16, 16, 24), 1);
    WNDCLASSW wc{};
    wc.lpfnWndProc = MarkProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"DravionTestMark";
    RegisterClassW(&wc);
    HWND mark = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(mark, nullptr);
    g_boxesAtMark = -1;

    std::thread pipeline([&] {  // as the display thread's interval save, at every frame
        std::atomic<int64_t> stamp{-1};
        for (int i = 0; i < 5; ++i) window.IntervalSave(stamp);
    });
    pipeline.join();
    PostMessageW(mark, WM_APP, 0, 0);  // after every report the saves posted
    // A helper closes the boxes once the mark has counted them, innermost first.
    std::atomic<bool> done{false};
    std::thread closer([&] {
        testing_support::WaitUntil([&] { return g_boxesAtMark.load() >= 0; });
        const DWORD thread = GetWindowThreadProcessId(window.m_hWnd, nullptr);
        for (HWND box; (box = WaitForDialogOf(thread)) != nullptr;) {
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            testing_support::WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); });
            HWND next = nullptr;
            EnumThreadWindows(thread, NoteDialog, reinterpret_cast<LPARAM>(&next));
            if (!next) break;
        }
        done = true;
    });
    testing_support::WaitUntil([&] {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        return done.load();
    });
    closer.join();
    EXPECT_EQ(g_boxesAtMark.load(), 1) << "one report for the run";
    DestroyWindow(mark);
    window.DestroyWindow();
    ResetCameraRecord(theApp.m_Camera[0]);
}

TEST(StillSaveWindow, ShownAreaSavedAsThePictureControlShowsIt) {
    ResetCameraRecord(theApp.m_Camera[0]);
    theApp.m_Camera[0].m_Type = 67;
    theApp.m_Camera[0].m_Color = 2;
    ShownAreaWindow shown;
    // The control away from the window's corner, the frame's shape.
    ASSERT_TRUE(shown.Open(L"still_area", L"area", RECT{30, 20, 158, 116}));
    shown.app.save.Measure = 1;  // does not apply to the shown area
    TestImageDlg& window = shown.window;
    CDibImage& frame = window.m_ringDisplay[0];
    ASSERT_EQ(frame.Create(64, 48, 24), 1);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            BYTE* p = frame.Row(y) + 3 * x;
            p[0] = 10, p[1] = 20, p[2] = 200;
        }
    EXPECT_EQ(window.SaveStill(), 1);
    CDibImage back;
    ASSERT_EQ(LoadImageFile((shown.app.folder + L"area0001.bmp").c_str(), back, 8), 1);
    EXPECT_EQ(back.m_nWidth, 128);
    EXPECT_EQ(back.m_nHeight, 96);
    EXPECT_EQ(back.m_nBpp, 24);
    for (POINT at : {POINT{1, 1}, POINT{126, 1}, POINT{1, 94}, POINT{126, 94}, POINT{64, 48}}) {
        const BYTE* p = back.Row(at.y) + 3 * at.x;
        EXPECT_EQ(p[2], 200) << at.x << "," << at.y;
        EXPECT_EQ(p[0], 10) << at.x << "," << at.y;
    }
}

// A 16-bit picture of a camera mirrored in software: the shown area keeps the picture as the
// window shows it (the worker's display conversion turns it upright), not upside down.
TEST(StillSaveWindow, ShownAreaOfAMirroredSixteenBitPictureKeepsItsOrientation) {
    ResetCameraRecord(theApp.m_Camera[0]);
    CCameraUnit& unit = theApp.m_Camera[0];
    unit.m_Type = 67;  // mirrored by the window, not by the camera
    unit.m_Color = 1;
    unit.m_MirrorV = 1;
    ShownAreaWindow area;
    ASSERT_TRUE(area.Open(L"still_area_deep", L"deep", RECT{0, 0, 64, 48}));
    TestImageDlg& window = area.window;
    const int bits = unit.GetBitDepth();
    CDibImage& deep = window.m_ringProcessed[0];
    ASSERT_EQ(deep.Create(64, 48, 16), 1);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            reinterpret_cast<uint16_t*>(deep.Row(y))[x] = static_cast<uint16_t>(y < 24 ? (1 << bits) - 1 : 0);
    // The shown picture, made as the worker makes it.
    CDibImage& shown = window.m_ringDisplay[0];
    ASSERT_EQ(shown.Create(64, 48, 8), 1);
    ImageDesc dst, src;
    shown.Describe(&dst, nullptr);
    deep.Describe(&src, nullptr);
    FlipParams f = kFlipDefaults;
    f.bFlipV = 1;
    f.nBits = bits;
    ConvertToDisplay(&dst, &src, &f, 0, 0);
    ASSERT_NE(shown.Row(2)[10], shown.Row(45)[10]);

    EXPECT_EQ(window.SaveStill(), 1);
    CDibImage back;
    ASSERT_EQ(LoadImageFile((area.app.folder + L"deep0001.bmp").c_str(), back, 8), 1);
    ASSERT_EQ(back.m_nHeight, 48);
    for (int y : {2, 45}) EXPECT_EQ(back.Row(y)[3 * 10], shown.Row(y)[10]) << "row " << y;
}
