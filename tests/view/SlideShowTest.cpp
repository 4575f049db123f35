// The slide show of an image window over a scratch folder: stepping, skipping and wrapping with
// scripted answers to the end-of-list questions, pause, the click actions, a list that shrinks or
// empties while the show runs, and the control bar with its messages and its right drag.
#include <gtest/gtest.h>

#include <windows.h>

#include <array>

#include "app/AppMessages.h"
#include "res/ids_view.h"
#include "tests/view/FlakyFusion.h"
#include "tests/view/ImageDlgFixture.h"
#include "tests/view/ThumbnailFixture.h"
#include "view/SlideShowCtrl.h"
#include "view/ThumbnailDlg.h"

using namespace thumbtest;

namespace {

class SlideDlg : public TestImageDlg {
public:
    std::vector<std::wstring> shown;
    std::array<int, 3> fused{-1, -1, -1};  // the pictures each plane's fuser held

protected:
    int ShowSlideFile(const wchar_t* path) override {
        shown.emplace_back(path);
        return 1;
    }
    std::unique_ptr<IFusionEngine> NewFusion() override {
        auto fusion = std::make_unique<FlakyFusion>();
        fusion->countsAtEnd = &fused;
        return fusion;
    }
};

// The main window with the thumbnail pane: a selection the show posts reaches the pane, as the
// program's main window passes it on.
class PaneMain : public RecordingMain {
public:
    CThumbnailDlg* pane = nullptr;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg == WM_APP_SELECT_THUMBNAIL && pane) pane->SelectItem(static_cast<int>(wp));
        return RecordingMain::WindowProc(msg, wp, lp);
    }
};

class SlideShow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(modules.japanese, nullptr);
        ResetCameraRecord(theApp.m_Camera[0]);
        theApp.m_Camera[0].m_Type = 67;
        app.texts = modules.japanese;
        ASSERT_TRUE(main.CreateMain(640, 480));
        app.main = &main;
        dlg.SetCameraOps(&cam);
        dlg.SetApp(&app);
        ASSERT_TRUE(dlg.Create(IDD_IMAGE, &main));
        dlg.MoveWindow(0, 0, 640, 480);
        dlg.ShowWindow(SW_SHOW);
        folder = FolderWithPictures(L"slide_show", 5);
        app.list.ScanFolder(folder.c_str());
        app.list.SortByPath();
    }
    void TearDown() override {
        dlg.DestroyWindow();
        main.DestroyWindow();
        ResetCameraRecord(theApp.m_Camera[0]);
    }
    // The show as the pane starts it: direction 1, then the window's start.
    void Start(int index) {
        app.slideIndex = index;
        app.slideDir = 1;
        dlg.StartSlideShow();
    }
    std::wstring Pic(int i) const { return folder + L"pic" + std::to_wstring(i) + L".bmp"; }
    std::wstring LastShown() const { return dlg.shown.empty() ? L"" : dlg.shown.back(); }
    void Tick() { dlg.SendMessage(WM_TIMER, kTimerSlideShow, 0); }
    // A thumbnail pane in the main window, which passes the show's selections on to it.
    void AttachPane(CThumbnailDlg& pane) {
        pane.SetApp(&app);
        pane.m_bStartBuilder = false;
        ASSERT_TRUE(pane.Create(IDD_THUMBNAIL, &main));
        main.pane = &pane;
    }
    void StopAndDetach(CThumbnailDlg& pane) {
        dlg.StopSlideShow();
        main.pane = nullptr;
        pane.DestroyWindow();
    }
    // Whether the fusion entry was made usable (1) or not (0) last; -1 when nobody said.
    int FusionEntryState() const {
        const auto* state = main.Last(WM_APP_SET_PANEL_ITEM_STATE);
        return state && state->wp == static_cast<WPARAM>(kPanelEntryFusion) ? static_cast<int>(state->lp) : -1;
    }

    ProgramModules modules;
    RecordingCamera cam;
    TestApp app;
    PaneMain main;
    SlideDlg dlg;
    std::wstring folder;
};

}  // namespace

TEST_F(SlideShow, StartShowsTheEntryAndTicksStepThroughTheList) {
    Start(1);
    EXPECT_EQ(LastShown(), Pic(1));
    EXPECT_NE(dlg.m_nSlideTimer, 0u);
    Pump();
    ASSERT_NE(main.Last(WM_APP_SELECT_THUMBNAIL), nullptr);
    EXPECT_EQ(main.Last(WM_APP_SELECT_THUMBNAIL)->wp, 1u);
    Tick();
    Tick();
    EXPECT_EQ(LastShown(), Pic(3));
    app.slideDir = -1;
    Tick();
    EXPECT_EQ(LastShown(), Pic(2));
    EXPECT_TRUE(app.asked.empty());
}

TEST_F(SlideShow, EndsOfTheListAskWhetherToWrapOrStop) {
    const struct {
        const char* name;
        int index;
        bool forward;
        int steps;
        int answer;
        int shownAfter;  // -1: nothing more shown
        int indexAfter;
        int dirAfter;
    } cases[] = {
        {"skip past the end, Yes", 3, true, 10, IDYES, 0, 0, 1},
        {"skip past the end, No", 3, true, 10, IDNO, -1, 0, 0},
        {"step past the end, Yes", 4, true, 1, IDYES, 0, 0, 1},
        {"back before the start, Yes", 0, false, 1, IDYES, 4, 4, 1},
        {"skip before the start, No", 2, false, 10, IDNO, -1, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.index);
        dlg.shown.clear();
        app.asked.clear();
        app.answers = {c.answer};
        if (c.forward)
            dlg.SlideShowNext(c.steps);
        else
            dlg.SlideShowPrev(c.steps);
        ASSERT_EQ(app.asked.size(), 1u);
        EXPECT_EQ(app.asked[0], c.forward ? L"最後のファイルまで表示しました\n最初から表示しますか？"
                                          : L"先頭のファイルまで表示しました\n最後から表示しますか？");
        EXPECT_EQ(LastShown(), c.shownAfter < 0 ? L"" : Pic(c.shownAfter));
        EXPECT_EQ(app.slideIndex, c.indexAfter);
        EXPECT_EQ(app.slideDir, c.dirAfter);
        EXPECT_EQ(dlg.m_nSlideTimer != 0, c.dirAfter != 0) << "the timer runs on after Yes";
        dlg.StopSlideShow();
    }
}

TEST_F(SlideShow, PausedStepsShowTheNextFileAndStayPaused) {
    Start(1);
    dlg.SlideShowPause();
    EXPECT_EQ(dlg.m_nSlideTimer, 0u);
    EXPECT_EQ(app.slideDir, 1);
    dlg.SlideShowNext(1);  // the bar's ">"
    EXPECT_EQ(LastShown(), Pic(2));
    EXPECT_EQ(dlg.m_nSlideTimer, 0u);
    dlg.SlideShowPlayBackward();
    EXPECT_EQ(app.slideDir, -1);
    EXPECT_NE(dlg.m_nSlideTimer, 0u);
    Tick();
    EXPECT_EQ(LastShown(), Pic(1));
}

TEST_F(SlideShow, AShrunkenOrEmptiedListIsNeverReadPastItsEnd) {
    Start(4);
    // The builder removes files meanwhile: the index lies past the list.
    for (int i = 2; i < 5; ++i) DeleteFileW(Pic(i).c_str());
    app.list.RemoveMissing();
    ASSERT_EQ(app.list.Count(), 2);
    app.answers = {IDYES};
    Tick();  // index 5 of 2: asks, wraps
    EXPECT_EQ(LastShown(), Pic(0));
    app.slideIndex = 7;
    dlg.StartSlideShow();
    EXPECT_EQ(LastShown(), Pic(0)) << "an index past the list starts at the first file";

    app.list.RemoveAll();
    app.asked.clear();
    dlg.shown.clear();
    Tick();
    EXPECT_EQ(app.slideDir, 0) << "an empty list ends the show";
    EXPECT_EQ(dlg.m_nSlideTimer, 0u);
    EXPECT_TRUE(dlg.shown.empty());
    EXPECT_TRUE(app.asked.empty());
}

TEST_F(SlideShow, ClicksOnThePictureRunTheirActions) {
    app.show.Click0 = 1;  // left up: next
    app.show.Click1 = 6;  // right up: mark the file shown
    app.show.Click2 = 4;  // left double: skip back
    app.show.Click3 = 5;  // right double: stop
    app.show.Skip = 2;
    Start(1);
    const LPARAM inside = MAKELPARAM(100, 100);
    dlg.SendMessage(WM_LBUTTONUP, 0, inside);
    EXPECT_EQ(LastShown(), Pic(2));
    dlg.SendMessage(WM_RBUTTONUP, 0, inside);
    EXPECT_TRUE(app.list.GetAt(2)->m_bMarked);
    dlg.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, inside);
    EXPECT_EQ(LastShown(), Pic(0));
    dlg.SendMessage(WM_RBUTTONDBLCLK, MK_RBUTTON, inside);
    EXPECT_EQ(app.slideDir, 0);
    dlg.shown.clear();
    dlg.SendMessage(WM_LBUTTONUP, 0, inside);
    EXPECT_TRUE(dlg.shown.empty()) << "without a show a click does its ordinary work";
}

TEST_F(SlideShow, ControlBarPostsItsMessagesAndMovesByARightDrag) {
    app.show.Controller = 1;
    Start(0);
    ASSERT_NE(dlg.m_pSlideShowCtrl, nullptr);
    HWND bar = dlg.m_pSlideShowCtrl->m_hWnd;
    ASSERT_TRUE(IsWindowVisible(bar));
    EXPECT_EQ(g_pSlideShowCtrl, dlg.m_pSlideShowCtrl);
    RECT window, placed;
    dlg.GetWindowRect(&window);
    GetWindowRect(bar, &placed);
    EXPECT_EQ(placed.left, window.left + (window.right - window.left) / 2);
    EXPECT_EQ(placed.top, window.bottom - 80);

    const struct {
        int id;
        UINT message;
    } buttons[] = {{2400, 0x800D}, {2401, 0x8011}, {2402, 0x800F}, {2403, 0x8012},
                   {2406, 0x800E}, {2405, 0x8010}, {2404, 0x800C}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.id);
        main.messages.clear();
        SendMessageW(GetDlgItem(bar, b.id), BM_CLICK, 0, 0);
        Pump();
        EXPECT_EQ(main.Count(b.message), 1);
    }

    Sleep(100);  // the shot is kept for a look; nothing is read from its pixels
    EXPECT_TRUE(testing_support::SaveScreenshot(bar, ArtefactPath(L"slideshow_bar.bmp")));
    main.messages.clear();
    HWND pause = GetDlgItem(bar, 2403);
    SendMessageW(pause, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(dlg.m_pSlideShowCtrl->m_bDragging, 1);
    POINT cursor = {200, 40};
    ClientToScreen(pause, &cursor);
    SendMessageW(pause, WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(200, 40));
    RECT client;
    GetClientRect(bar, &client);
    POINT centre = {client.right / 2, client.bottom / 2};
    ClientToScreen(bar, &centre);
    EXPECT_EQ(centre.x, cursor.x);
    EXPECT_EQ(centre.y, cursor.y);
    RECT moved;
    GetWindowRect(bar, &moved);
    EXPECT_EQ(moved.right - moved.left, placed.right - placed.left) << "no resizing";
    SendMessageW(pause, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(dlg.m_pSlideShowCtrl->m_bDragging, 0);
    Pump();
    for (const auto& m : main.messages)
        EXPECT_FALSE(m.msg >= WM_APP_SLIDESHOW_PLAY && m.msg <= WM_APP_SLIDESHOW_PAUSE) << "a right drag clicks nothing";

    dlg.StopSlideShow();
    EXPECT_EQ(dlg.m_pSlideShowCtrl, nullptr);
    EXPECT_EQ(g_pSlideShowCtrl, nullptr);
    EXPECT_FALSE(IsWindow(bar));
}

// Marks made by the click action "mark the file" outlive the show's steps, whose selections reach
// the thumbnail pane and move its selection: two of them make the fusion entry usable and are
// fused. The file the show stops on is fused only when it was marked: the show's selection of it
// is no mark (before, a show stopped on an unmarked file fused three pictures).
TEST_F(SlideShow, MarksOfTheClickActionOutliveTheStepsAndAreFused) {
    const struct {
        int firstMark, secondMark;  // the show's files 1 to 3: a right click marks the file shown
    } cases[] = {
        {1, 3},  // stops on a file it marked
        {1, 2},  // stops on file 3, which it did not mark
    };
    app.show.Click1 = 6;  // right up: mark the file shown
    const LPARAM inside = MAKELPARAM(100, 100);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "marks " << c.firstMark << ", " << c.secondMark);
        for (int i = 0; i < app.list.Count(); ++i) app.list.GetAt(i)->m_bMarked = 0;
        main.messages.clear();
        CThumbnailDlg pane;
        AttachPane(pane);
        Start(0);
        Pump();
        for (int file = 1; file <= 3; ++file) {
            Tick();
            Pump();
            ASSERT_EQ(LastShown(), Pic(file));
            EXPECT_TRUE(app.list.GetAt(file)->m_bMarked) << "the pane frames the file shown";
            EXPECT_FALSE(app.list.GetAt(file - 1)->m_bMarked && file - 1 != c.firstMark && file - 1 != c.secondMark)
                << "the selection moved on";
            if (file == c.firstMark || file == c.secondMark) {
                dlg.SendMessage(WM_RBUTTONUP, 0, inside);
                Pump();
            }
        }
        EXPECT_TRUE(app.list.GetAt(c.firstMark)->m_bMarked) << "the first mark outlived the steps";
        EXPECT_EQ(FusionEntryState(), 1) << "two marks make the fusion entry usable";
        StopAndDetach(pane);
        dlg.fused = {-1, -1, -1};
        EXPECT_EQ(dlg.FuseMarkedImages(), 1);
        EXPECT_EQ(dlg.fused, (std::array<int, 3>{2, 2, 2})) << "the two marked files, not the one the show stopped on";
    }
}

// One mark and the file the show selected: a click on the pane away from the thumbnails counts one
// mark, so the fusion entry stays unusable.
TEST_F(SlideShow, TheShowsSelectionIsNoMarkForTheFusionEntry) {
    CThumbnailDlg pane;
    AttachPane(pane);
    app.show.Click1 = 6;  // right up: mark the file shown
    Start(0);
    Pump();
    Tick();
    Pump();
    dlg.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(100, 100));  // marks file 1
    Pump();
    Tick();
    Pump();
    ASSERT_EQ(LastShown(), Pic(2));
    EXPECT_TRUE(app.list.GetAt(2)->m_bMarked) << "the pane frames the file shown";
    main.messages.clear();
    pane.ClickEntry(-1, 0);
    EXPECT_EQ(FusionEntryState(), 0) << "one mark";
    StopAndDetach(pane);
}
