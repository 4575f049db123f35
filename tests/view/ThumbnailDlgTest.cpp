// The thumbnail pane over scratch folders: rows and the scroll bar, marking with the mouse and the
// control-panel entry it drives, the builder's turns on a manual clock (new and deleted pictures,
// a rebuild), the builder thread itself, the delete with its confirmation, the folder button's
// browser, and screenshots of the pane in both languages.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <thread>

#include "Clock.h"
#include "app/AppMessages.h"
#include "res/ids_view.h"
#include "support/FolderBrowser.h"
#include "support/ModalHelper.h"
#include "support/TextFit.h"
#include "support/WaitUntil.h"
#include "tests/view/ThumbnailFixture.h"
#include "view/ThumbnailDlg.h"
#include "mfc/MessageBoxFace.h"

using namespace thumbtest;

namespace {

constexpr int kThumbW = 140;
constexpr int kThumbH = 105;
constexpr int kScrollBarRoom = 24;

class ThumbnailPane : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(modules.japanese, nullptr);
        app.texts = modules.japanese;
        app.list.m_nThumbWidth = kThumbW;
        app.list.m_nThumbHeight = kThumbH;
        app.thumb = ThumbNailSettings{10, 500, 0, 1};
        ASSERT_TRUE(main.CreateMain(800, 200));
        app.main = &main;
    }
    void TearDown() override {
        if (pane.m_hWnd) pane.DestroyWindow();
        main.DestroyWindow();
        dv::SetClock(nullptr);
    }

    // The pane over `folder` with room for `columns` thumbnails (and a scroll bar beside them).
    void Open(const std::wstring& folder, int columns = 4, bool thread = false) {
        lstrcpynW(app.folder, folder.c_str(), kPathChars);
        app.list.RemoveAll();  // the program's list is empty when its pane opens
        pane.SetApp(&app);
        pane.m_bStartBuilder = thread;
        ASSERT_TRUE(pane.Create(IDD_THUMBNAIL, &main));
        pane.MoveWindow(0, 0, 37 + columns * (kThumbW + 8) + kScrollBarRoom, kThumbH + 40);
        pane.ShowWindow(SW_SHOW);
        pane.UpdateScrollRange();
    }

    // Builder turns as its loop runs them, on the manual clock, until `done` or `budgetMs` of
    // clock time; returns the clock time taken (past the budget when `done` never came).
    template <class Done>
    DWORD RunBuilder(Done done, DWORD budgetMs) {
        const DWORD start = clock.TimeGetTime();
        while (!done()) {
            if (clock.TimeGetTime() - start > budgetMs) break;
            clock.Sleep(static_cast<DWORD>(app.thumbTimer.load()));
            pane.BuilderTurn();
        }
        return clock.TimeGetTime() - start;
    }
    bool AllBuilt() {
        for (int i = 0; i < app.list.Count(); ++i)
            if (!app.list.GetAt(i)->m_bLoaded) return false;
        return true;
    }
    void BuildAll() {
        RunBuilder([&] { return AllBuilt(); }, 100000);
        ASSERT_TRUE(AllBuilt());
    }
    std::vector<int> Marked() {
        std::vector<int> out;
        for (int i = 0; i < app.list.Count(); ++i)
            if (app.list.GetAt(i)->m_bMarked) out.push_back(i);
        return out;
    }
    SCROLLINFO Scroll() {
        SCROLLINFO si{sizeof(si), SIF_ALL};
        GetScrollInfo(pane.m_hWnd, SB_VERT, &si);
        return si;
    }
    bool ScrollBarShown() {
        SCROLLBARINFO sbi{sizeof(sbi)};
        GetScrollBarInfo(pane.m_hWnd, OBJID_VSCROLL, &sbi);
        return !(sbi.rgstate[0] & STATE_SYSTEM_INVISIBLE);
    }
    // A left click on thumbnail k of the row, with extra key flags.
    void ClickThumbnail(int k, UINT flags = 0) {
        const int x = 32 + k * (kThumbW + 8) + kThumbW / 2, y = 12 + kThumbH / 2;
        pane.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | flags, MAKELPARAM(x, y));
    }

    ProgramModules modules;
    TestApp app;
    RecordingMain main;
    CThumbnailDlg pane;
    dv::ManualClock clock;
};

}  // namespace

TEST_F(ThumbnailPane, OneRowWithoutScrollBarUntilThePicturesOverflowIt) {
    const struct {
        int pictures;
        int lastRow;
        bool bar;
    } cases[] = {{3, 0, false}, {4, 1, true}, {6, 1, true}, {7, 2, true}, {0, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pictures);
        const std::wstring folder = FolderWithPictures(L"thumb_rows", c.pictures);
        Open(folder, 3);
        EXPECT_EQ(pane.Columns(), 3);
        EXPECT_EQ(app.list.Count(), c.pictures);
        EXPECT_EQ(Scroll().nMax, c.lastRow);
        EXPECT_EQ(ScrollBarShown(), c.bar);
        pane.DestroyWindow();
    }
}

TEST_F(ThumbnailPane, WheelAndSelectItemMoveTheRowAndTheBuilderSeesIt) {
    Open(FolderWithPictures(L"thumb_scroll", 7), 3);
    pane.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(50, 50));
    EXPECT_EQ(pane.Row(), 1);
    EXPECT_EQ(pane.m_nRowFirst.load(), 3);
    pane.SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(pane.Row(), 2);
    pane.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(50, 50));
    EXPECT_EQ(pane.Row(), 1);
    pane.SelectItem(6);
    EXPECT_EQ(pane.Row(), 2);
    EXPECT_EQ(Marked(), std::vector<int>{6});
    pane.SelectItem(99);  // past the list: no mark, no fault
    EXPECT_TRUE(Marked().empty());
}

TEST_F(ThumbnailPane, CtrlShiftAndPlainClicksMarkAndDriveTheFusionEntry) {
    const std::wstring folder = FolderWithPictures(L"thumb_marks", 5);
    Open(folder, 4);
    ClickThumbnail(1);
    EXPECT_EQ(Marked(), std::vector<int>{1});
    EXPECT_EQ(app.slideIndex, 1);
    ASSERT_NE(main.Last(WM_APP_SET_PANEL_ITEM_STATE), nullptr);
    EXPECT_EQ(main.Last(WM_APP_SET_PANEL_ITEM_STATE)->wp, 14u);
    EXPECT_EQ(main.Last(WM_APP_SET_PANEL_ITEM_STATE)->lp, 0) << "one mark";

    ClickThumbnail(3, MK_CONTROL);
    EXPECT_EQ(Marked(), (std::vector<int>{1, 3}));
    EXPECT_EQ(main.Last(WM_APP_SET_PANEL_ITEM_STATE)->lp, 1) << "two marks";
    ClickThumbnail(3, MK_CONTROL);
    EXPECT_EQ(Marked(), std::vector<int>{1}) << "Ctrl on a marked thumbnail unmarks it";
    EXPECT_EQ(main.Last(WM_APP_SET_PANEL_ITEM_STATE)->lp, 0);

    ClickThumbnail(0, MK_SHIFT);  // anchor 3 (the last click)
    EXPECT_EQ(Marked(), (std::vector<int>{0, 1, 2, 3}));
    pane.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));  // beside the row: marks stay
    EXPECT_EQ(Marked(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(main.Last(WM_APP_SET_PANEL_ITEM_STATE)->lp, 1);

    // A folder change resets the anchor: Shift marks from the first picture.
    app.browseTo = FolderWithPictures(L"thumb_marks_other", 4);
    app.browseTo.pop_back();  // the pane appends the separator
    pane.OnDir();
    EXPECT_EQ(std::wstring(app.folder), app.browseTo + L"\\");
    EXPECT_EQ(app.list.Count(), 4);
    ClickThumbnail(2, MK_SHIFT);
    EXPECT_EQ(Marked(), (std::vector<int>{0, 1, 2}));
}

// The folder button opens the system's folder browser with the pane's folder as its selection;
// Cancel keeps the folder.
TEST_F(ThumbnailPane, TheFolderButtonOpensTheBrowserAtThePictureFolder) {
    CoInitialize(nullptr);
    const std::wstring browsed = testing_support::MakeBrowserFolder(L"thumb_browse");
    const std::wstring folder = browsed + L"\\";  // the pane's folders end with the separator
    Open(folder);
    app.systemBrowser = true;
    std::wstring selected;
    testing_support::ModalHelper user([&](testing_support::ModalHelper& helper) {
        const HWND browser = helper.WaitForWindow([](HWND h) { return testing_support::FolderTreeOf(h) != nullptr; });
        if (!browser) return false;
        selected = testing_support::SelectedFolder(testing_support::FolderTreeOf(browser));
        ::PostMessageW(browser, WM_COMMAND, IDCANCEL, 0);
        return true;
    });
    const HWND button = ::GetDlgItem(pane.m_hWnd, IDC_THUMB_DIR);
    pane.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_THUMB_DIR, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    EXPECT_TRUE(user.Finish()) << "no folder browser";
    EXPECT_EQ(selected, browsed) << "the folder selected as the browser opened";
    EXPECT_EQ(std::wstring(app.folder), folder) << "Cancel keeps the folder";
    CoUninitialize();
}

TEST_F(ThumbnailPane, DoubleClickOpensTheFileAndHoverTellsWhatAClickDoes) {
    const std::wstring folder = FolderWithPictures(L"thumb_open", 2);
    Open(folder);
    pane.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(32 + kThumbW + 8 + 10, 40));
    ASSERT_NE(main.Last(WM_APP_OPEN_FILE), nullptr);
    EXPECT_EQ(main.Last(WM_APP_OPEN_FILE)->text, folder + L"pic1.bmp");
    pane.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(40, 40));
    EXPECT_EQ(main.Last(WM_APP_SET_STATUS_TEXT)->text, L"左クリック : 画像選択　ダブルクリック : 画像読み込み");
    pane.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(32 + 3 * (kThumbW + 8) + 5, 40));  // an empty box
    EXPECT_EQ(main.Last(WM_APP_SET_STATUS_TEXT)->text, L"ここにサムネイルが表示されます");
    EXPECT_EQ(g_pThumbnailDlg, &pane);  // the buttons find their pane through it
    const HWND del = ::GetDlgItem(pane.m_hWnd, IDC_THUMB_DEL);
    ::SendMessageW(del, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(main.Last(WM_APP_SET_STATUS_TEXT)->text, L"左クリック : 選択ファイルを削除します");
    // The help ends once the cursor has left the pane; from a button onto the pane's own area the
    // part under the cursor shows its own.
    RECT area{};
    ::GetWindowRect(pane.m_hWnd, &area);
    const int ends = main.Count(WM_APP_END_HOVER_HELP);
    ::SetCursorPos((area.left + area.right) / 2, (area.top + area.bottom) / 2);
    ::SendMessageW(del, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(main.Count(WM_APP_END_HOVER_HELP), ends) << "the cursor is still over the pane";
    ::SetCursorPos(area.right + 40, area.bottom + 40);
    ::SendMessageW(del, WM_MOUSELEAVE, 0, 0);
    ASSERT_EQ(main.Count(WM_APP_END_HOVER_HELP), ends + 1);
    EXPECT_EQ(main.Last(WM_APP_END_HOVER_HELP)->text, L"左クリック : 選択ファイルを削除します");
}

TEST_F(ThumbnailPane, NewPictureIsListedWithinTheFolderTimeAndADeletedOneGoes) {
    dv::SetClock(&clock);
    const std::wstring folder = FolderWithPictures(L"thumb_watch", 2);
    Open(folder);
    BuildAll();
    RunBuilder([] { return false; }, 2000);  // settled on the folder pace
    EXPECT_EQ(app.thumbTimer.load(), 500);

    ASSERT_TRUE(WritePicture(folder + L"pic05.bmp", 1, 2, 3));
    auto listedAndBuilt = [&] {
        for (int i = 0; i < app.list.Count(); ++i)
            if (std::wstring(app.list.GetAt(i)->m_szPath) == folder + L"pic05.bmp") return app.list.GetAt(i)->m_bLoaded != 0;
        return false;
    };
    EXPECT_LE(RunBuilder(listedAndBuilt, 5000), 500u + 10u);
    ASSERT_TRUE(listedAndBuilt());
    EXPECT_EQ(std::wstring(app.list.GetAt(1)->m_szPath), folder + L"pic05.bmp") << "sorted by path";
    Pump();  // the builder's relayout
    EXPECT_EQ(app.list.Count(), 3);

    RunBuilder([] { return false; }, 2000);
    ASSERT_TRUE(DeleteFileW((folder + L"pic0.bmp").c_str()));
    EXPECT_LE(RunBuilder([&] { return app.list.Count() == 2; }, 5000), 500u);
    EXPECT_EQ(app.list.Count(), 2);
}

TEST_F(ThumbnailPane, RebuildDropsTheCacheAndMakesEveryThumbnailFromThePictures) {
    dv::SetClock(&clock);
    const std::wstring folder = FolderWithPictures(L"thumb_rebuild", 3);
    Open(folder);
    BuildAll();
    const std::wstring cache = folder + L"ThumbNail";
    ASSERT_TRUE(FileExists(cache));
    pane.DestroyWindow();

    // A new pane reads the cache; the picture of entry 2 changes meanwhile.
    ASSERT_TRUE(WritePicture(folder + L"pic2.bmp", 0, 0, 255));
    Open(folder);
    ASSERT_TRUE(app.list.HasCacheTable());
    pane.BuilderTurn();  // one thumbnail from the cache: the rebuild comes while they are being made
    pane.OnRebuild();
    EXPECT_FALSE(FileExists(cache));
    EXPECT_FALSE(app.list.HasCacheTable());
    EXPECT_EQ(app.list.Count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(app.list.GetAt(i)->m_bLoaded, 0);
    BuildAll();
    const CDibImage& thumb = app.list.GetAt(2)->m_thumb;
    ASSERT_FALSE(thumb.IsEmpty());
    const uint8_t* p = thumb.Row(thumb.m_nHeight / 2) + 3 * (thumb.m_nWidth / 2);
    EXPECT_GT(p[2], 200) << "made from the changed picture, not the old cache";
    EXPECT_LT(p[1], 50);
    EXPECT_TRUE(FileExists(cache)) << "a new cache is written";
}

TEST_F(ThumbnailPane, DeleteAsksWithTheCountAndDeletesOnlyOnYes) {
    const std::wstring folder = FolderWithPictures(L"thumb_delete", 4);
    Open(folder);
    pane.OnDelete();
    EXPECT_TRUE(app.asked.empty()) << "nothing marked: no question, nothing deleted";
    ClickThumbnail(1);
    ClickThumbnail(2, MK_CONTROL);
    app.answers = {IDNO};
    pane.OnDelete();
    ASSERT_EQ(app.asked.size(), 1u);
    EXPECT_NE(app.asked[0].find(L"2"), std::wstring::npos) << app.asked[0];
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(FileExists(folder + L"pic" + std::to_wstring(i) + L".bmp"));
    app.answers = {IDYES};
    pane.OnDelete();
    EXPECT_TRUE(FileExists(folder + L"pic0.bmp"));
    EXPECT_FALSE(FileExists(folder + L"pic1.bmp"));
    EXPECT_FALSE(FileExists(folder + L"pic2.bmp"));
    EXPECT_TRUE(FileExists(folder + L"pic3.bmp"));
    EXPECT_EQ(pane.m_nBuilderState.load(), 2) << "the builder runs again";
}

TEST_F(ThumbnailPane, BuilderThreadWatchesTheFolderAndPausesForAFolderChange) {
    app.thumb = ThumbNailSettings{1, 20, 0, 1};
    app.thumbTimer = 1;
    const std::wstring folder = FolderWithPictures(L"thumb_thread", 3);
    Open(folder, 4, true);
    auto waitFor = [&](auto done) {
        return testing_support::WaitUntil([&] {
            Pump();
            return done();
        });
    };
    EXPECT_TRUE(waitFor([&] { return AllBuilt(); }));
    ASSERT_TRUE(WritePicture(folder + L"pic9.bmp", 9, 9, 9));
    EXPECT_TRUE(waitFor([&] { return app.list.Count() == 4 && AllBuilt(); }));
    // Folder changes while the builder runs: each pauses it, swaps the list and resumes it.
    const std::wstring other = FolderWithPictures(L"thumb_thread_other", 2);
    for (int round = 0; round < 10; ++round) {
        app.browseTo = round % 2 ? folder : other;
        pane.OnDir();
        EXPECT_EQ(app.list.Count(), round % 2 ? 4 : 2);
        EXPECT_EQ(pane.m_nBuilderState.load(), 2);
    }
    EXPECT_TRUE(waitFor([&] { return AllBuilt(); }));
    pane.DestroyWindow();
    EXPECT_EQ(g_hThumbBuilderDone, nullptr) << "the builder ended within the destroy's wait";
}

// Screenshots of the pane with thumbnails and marks, and of the delete confirmation answered No.
class ThumbnailPaneShots : public ThumbnailPane, public ::testing::WithParamInterface<int> {};

// The columns of a button's picture that hold its caption's dark ink, first to last (0 when none).
int CaptionInkWidth(HWND button) {
    std::vector<unsigned char> bgr;
    int w = 0, h = 0;
    if (!testing_support::CaptureWindow(button, bgr, w, h)) return 0;
    int first = w, last = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = &bgr[(static_cast<size_t>(y) * w + x) * 3];
            if (p[0] < 0x60 && p[1] < 0x60 && p[2] < 0x60) first = std::min(first, x), last = std::max(last, x);
        }
    return last < first ? 0 : last - first + 1;
}

// The pane's buttons show their captions whole, drawn by the pane in the face of the interface
// language (the pane's template's: the English dialogs' face in English), not a face baked into the
// skin: the ink of each caption is as wide as the caption in the button's own font.
TEST_P(ThumbnailPaneShots, ButtonCaptionsInTheFaceOfTheLanguage) {
    const int language = GetParam();
    modules.Use(language);
    app.texts = modules.Of(language);
    Open(FolderWithPictures(language ? L"thumb_buttons_en" : L"thumb_buttons_ja", 1), 1);
    ::RedrawWindow(main.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
    const std::wstring face = testing_support::FaceOf(pane.m_hWnd);
    EXPECT_EQ(face, language ? L"Microsoft Sans Serif" : L"MS UI Gothic");
    const auto cuts = testing_support::CutTexts(pane.m_hWnd);
    EXPECT_TRUE(cuts.empty()) << testing::PrintToString(testing_support::Describe(cuts));
    for (int id : {IDC_THUMB_DIR, IDC_THUMB_SS, IDC_THUMB_DEL, IDC_THUMB_RE}) {
        const HWND button = ::GetDlgItem(pane.m_hWnd, id);
        ASSERT_NE(button, nullptr) << id;
        const std::wstring caption = testing_support::WindowText(button);
        EXPECT_EQ(testing_support::FaceOf(button), face) << testing::PrintToString(caption);
        int ink = 0;
        testing_support::WaitUntil([&] {
            Pump();
            return (ink = CaptionInkWidth(button)) > 0;
        });
        const int drawn = testing_support::TextWidthIn(button, caption);
        EXPECT_NEAR(ink, drawn, 3) << testing::PrintToString(caption) << ": ink " << ink << " px, the caption in the button's font "
                                   << drawn << " px";
    }
    testing_support::SaveScreenshot(pane.m_hWnd, testing_support::ArtefactDir(L"cut_texts") +
                                                     (language ? L"\\thumbnail_buttons_en.bmp" : L"\\thumbnail_buttons_ja.bmp"));
}

TEST_P(ThumbnailPaneShots, PaneWithMarksAndTheDeleteQuestion) {
    const int language = GetParam();
    modules.Use(language);
    app.texts = modules.Of(language);
    const std::wstring folder = FolderWithPictures(language ? L"thumb_shot_en" : L"thumb_shot_ja", 5);
    ASSERT_TRUE(WritePicture(folder + L"pic1.bmp", 255, 255, 255));
    Open(folder, 4);
    BuildAll();
    ClickThumbnail(0);
    ClickThumbnail(2, MK_CONTROL);
    main.MoveWindow(0, 0, 37 + 4 * (kThumbW + 8) + kScrollBarRoom, kThumbH + 40);
    ::RedrawWindow(main.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    std::vector<unsigned char> bgr;
    int w = 0, h = 0;
    const int x = 32, y = 12 + kThumbH / 2;  // the marked frame's left edge of thumbnail 0
    auto marked = [&] {
        const unsigned char* p = &bgr[(static_cast<size_t>(y) * w + x) * 3];
        return p[2] == 255 && p[1] == 0;
    };
    // The pane reaches the screen while this thread runs messages, later on a busy machine.
    testing_support::WaitUntil([&] {
        Pump();
        return testing_support::CaptureWindow(pane.m_hWnd, bgr, w, h) && marked();
    });
    EXPECT_TRUE(testing_support::SaveScreenshot(pane.m_hWnd, ArtefactPath(language ? L"thumbnail_pane_en.bmp" : L"thumbnail_pane_ja.bmp")));
    ASSERT_TRUE(testing_support::CaptureWindow(pane.m_hWnd, bgr, w, h));
    const unsigned char* red = &bgr[(static_cast<size_t>(y) * w + x) * 3];
    EXPECT_EQ(red[2], 255);
    EXPECT_EQ(red[1], 0);

    // The real question box, answered No by a helper that also keeps a picture of it.
    class BoxApp : public TestApp {
    public:
        int AskYesNo(HWND owner, const wchar_t* text) override { return ImageWindowApp::AskYesNo(owner, text); }
    };
    BoxApp boxApp;
    boxApp.texts = app.texts;
    boxApp.main = &main;
    boxApp.list.m_nThumbWidth = kThumbW;
    boxApp.list.m_nThumbHeight = kThumbH;
    lstrcpynW(boxApp.folder, app.folder, kPathChars);
    boxApp.list.ScanFolder(boxApp.folder);
    boxApp.list.SortByPath();
    pane.SetApp(&boxApp);
    pane.UpdateScrollRange();
    ClickThumbnail(0);
    ClickThumbnail(1, MK_CONTROL);
    ClickThumbnail(3, MK_CONTROL);
    const DWORD me = GetCurrentThreadId();
    std::wstring boxText, boxCaption;
    std::vector<std::wstring> boxFaces;
    // As the program sets it for its interface language.
    AfxSetMessageBoxFace(language ? L"Microsoft Sans Serif" : nullptr);
    std::thread answerer([&] {
        HWND box = nullptr;
        testing_support::WaitUntil([&] {
            EnumThreadWindows(
                me,
                [](HWND w, LPARAM out) WINAPI -> BOOL {
                    wchar_t cls[16] = {};
                    GetClassNameW(w, cls, 16);
                    if (wcscmp(cls, L"#32770") != 0 || !IsWindowVisible(w)) return TRUE;
                    *reinterpret_cast<HWND*>(out) = w;
                    return FALSE;
                },
                reinterpret_cast<LPARAM>(&box));
            return box != nullptr;
        });
        if (!box) return;
        Sleep(300);  // the box's shot is kept for a look; its texts are there from its creation
        testing_support::SaveScreenshot(box, ArtefactPath(language ? L"thumbnail_delete_en.bmp" : L"thumbnail_delete_ja.bmp"));
        boxCaption = testing_support::WindowText(box);
        for (HWND c : testing_support::Descendants(box))
            if (!testing_support::WindowText(c).empty()) boxFaces.push_back(testing_support::FaceOf(c));
        EnumChildWindows(
            box,
            [](HWND c, LPARAM out) WINAPI -> BOOL {
                *reinterpret_cast<std::wstring*>(out) += testing_support::WindowText(c) + L"|";
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&boxText));
        PostMessageW(box, WM_COMMAND, IDNO, 0);
    });
    pane.OnDelete();
    answerer.join();
    AfxSetMessageBoxFace(nullptr);
    EXPECT_NE(boxText.find(L"3"), std::wstring::npos) << "the question names the count: " << boxText;
    // Captioned with the program's name, never the system's "Error"; in English in the English face.
    EXPECT_EQ(boxCaption, AfxGetApp()->m_pszAppName);
    EXPECT_FALSE(boxCaption.empty());
    ASSERT_FALSE(boxFaces.empty());
    for (const std::wstring& f : boxFaces)
        if (language) EXPECT_EQ(f, L"Microsoft Sans Serif") << testing::PrintToString(boxText);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(FileExists(folder + L"pic" + std::to_wstring(i) + L".bmp")) << i;
    pane.SetApp(&app);
}

INSTANTIATE_TEST_SUITE_P(Languages, ThumbnailPaneShots, ::testing::Values(0, 1));
