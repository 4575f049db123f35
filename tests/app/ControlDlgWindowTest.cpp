// The control panel as a real window under a recording parent that stands in for the main dialog:
// its groups collapsed and expanded, scrolling, label colours and help texts, clicks, the result
// lists, the navigator over a picture copy and its drag, and the redraw requests for stopped
// cameras. Screenshots go to the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/AppMessages.h"
#include "app/ControlDlg.h"
#include "app/MeasureApp.h"
#include "res/ids_panel.h"
#include "measure/ResultList.h"
#include "support/TextFit.h"
#include "support/WaitUntil.h"
#include "support/WindowHarness.h"

using namespace dv::app;

namespace {

// The panel's parent: records the program's messages the panel sends it.
class RecordingParent : public CWnd {
public:
    std::vector<std::pair<UINT, WPARAM>> messages;
    std::vector<std::wstring> paneTexts;
    std::vector<std::wstring> endedHelps;  // WM_APP_END_HOVER_HELP: the help the panel took back

    bool Has(UINT msg, WPARAM wp) const {
        return std::find(messages.begin(), messages.end(), std::make_pair(msg, wp)) != messages.end();
    }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg == WM_APP_END_HOVER_HELP) endedHelps.emplace_back(reinterpret_cast<const wchar_t*>(lp));
        if (msg < WM_APP || msg > kMainDlgLastMessage) return CWnd::WindowProc(msg, wp, lp);
        messages.emplace_back(msg, wp);
        if (msg == WM_APP_SET_STATUS_TEXT && wp == 0) paneTexts.emplace_back(reinterpret_cast<const wchar_t*>(lp));
        return 0;
    }
};

void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// Runs the message loop for about `ms` milliseconds (timers, paints).
void PumpFor(DWORD ms) {
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < ms) {
        Pump();
        ::Sleep(10);
    }
}

RECT ClientRectOf(HWND parent, HWND child) {
    RECT r;
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

struct Capture {
    std::vector<unsigned char> bgr;
    int w = 0, h = 0;
    COLORREF At(int x, int y) const {
        const unsigned char* p = &bgr[(static_cast<size_t>(y) * w + x) * 3];
        return RGB(p[2], p[1], p[0]);
    }
    int Count(const RECT& r, COLORREF c) const {
        int n = 0;
        for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, h); ++y)
            for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, w); ++x) n += At(x, y) == c;
        return n;
    }
    // Bounding box of the pixels of colour `c` inside `r` (empty when none).
    RECT Bounds(const RECT& r, COLORREF c) const {
        RECT b = {LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
        for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, h); ++y)
            for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, w); ++x)
                if (At(x, y) == c) b = {std::min<LONG>(b.left, x), std::min<LONG>(b.top, y),
                                        std::max<LONG>(b.right, x + 1), std::max<LONG>(b.bottom, y + 1)};
        return b.left == LONG_MAX ? RECT{} : b;
    }
};

std::string Str(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

class ControlDlgWindow : public ::testing::Test {
protected:
    void SetUp() override {
        saved_.exe = theApp.m_hResExe;
        saved_.language = theApp.m_nLanguage;
        std::copy(std::begin(theApp.m_Category), std::end(theApp.m_Category), saved_.category);
        saved_.mode = theApp.m_Camera[0].m_DisplayMode;
        saved_.type = theApp.m_Camera[0].m_Type;
        saved_.mode1 = theApp.m_Camera[1].m_DisplayMode;
        saved_.twoCameras = theApp.m_bTwoCameras;
        saved_.current = theApp.m_nCurCamera;
        // The program's own texts: help texts, column headings and the measurement names.
        program_ = ::LoadLibraryExW((testing_support::BinDir() + L"\\Dravion.exe").c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(program_, nullptr);
        theApp.m_hResExe = program_;
        theApp.m_nLanguage = 0;
        for (int k = 0; k < kCategoryCount; ++k) theApp.m_Category[k] = CategorySetting{k, 1};
        theApp.m_Camera[0].m_DisplayMode = 1;
        theApp.m_Camera[0].m_Type = 67;
        theApp.m_bTwoCameras = 0;
        theApp.m_nCurCamera = 0;
    }
    void TearDown() override {
        Close();
        theApp.m_pPrimaryCopy = nullptr;
        theApp.m_rcPrimaryVisible = RECT{};
        theApp.m_bPrimaryValid = 0;
        theApp.m_hResExe = saved_.exe;
        theApp.m_nLanguage = saved_.language;
        std::copy(std::begin(saved_.category), std::end(saved_.category), theApp.m_Category);
        theApp.m_Camera[0].m_DisplayMode = saved_.mode;
        theApp.m_Camera[0].m_Type = saved_.type;
        theApp.m_Camera[1].m_DisplayMode = saved_.mode1;
        theApp.m_bTwoCameras = saved_.twoCameras;
        theApp.m_nCurCamera = saved_.current;
        if (program_) ::FreeLibrary(program_);
    }

    void Open(int height = 600) {
        parent_ = std::make_unique<RecordingParent>();
        ASSERT_TRUE(parent_->CreateEx(0, nullptr, L"panel", WS_POPUP | WS_VISIBLE, 0, 0, Dx(200) + 20, height, nullptr,
                                      nullptr));
        panel_ = std::make_unique<CControlDlg>();
        ASSERT_TRUE(panel_->CreateChild(parent_.get()));
        // The main dialog gives the panel the width it asks for.
        parent_->SetWindowPos(nullptr, 0, 0, panel_->PreferredWidth() + 20, height, SWP_NOZORDER | SWP_NOMOVE);
        panel_->SetWindowPos(nullptr, 0, 0, panel_->PreferredWidth(), height, SWP_NOZORDER);
        Settle();
    }
    void Close() {
        if (panel_ && panel_->IsWindow()) panel_->DestroyWindow();
        panel_.reset();
        if (parent_ && parent_->IsWindow()) parent_->DestroyWindow();
        parent_.reset();
    }
    void Settle() {
        ::RedrawWindow(panel_->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        PumpFor(250);
    }
    static int Dx(int v) { return theApp.m_dpi.ScaleX(v); }
    HWND Item(int id) const { return ::GetDlgItem(panel_->m_hWnd, id); }
    RECT Rect(int id) const { return ClientRectOf(panel_->m_hWnd, Item(id)); }
    int Width(int id) const {
        const RECT r = Rect(id);
        return r.right - r.left;
    }
    bool HasScrollBar() const { return (panel_->GetStyle() & WS_VSCROLL) != 0; }
    Capture Shot(const wchar_t* file) {
        Settle();
        Capture c;
        EXPECT_TRUE(testing_support::CaptureWindow(panel_->m_hWnd, c.bgr, c.w, c.h));
        if (file) testing_support::SaveScreenshot(panel_->m_hWnd, testing_support::BinDir() + file);
        return c;
    }
    std::wstring Help(UINT id) const {
        wchar_t buf[kTextMax];
        return LoadText(buf, id);
    }
    // Moves the cursor onto the point of the panel and tells the panel.
    void Hover(POINT p) {
        POINT screen = p;
        ::ClientToScreen(panel_->m_hWnd, &screen);
        ::SetCursorPos(screen.x, screen.y);
        ::SendMessageW(panel_->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    }
    static POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

    struct {
        HINSTANCE exe;
        int language, mode, type, mode1, twoCameras, current;
        CategorySetting category[kCategoryCount];
    } saved_{};
    HMODULE program_ = nullptr;
    std::unique_ptr<RecordingParent> parent_;
    std::unique_ptr<CControlDlg> panel_;
};

}  // namespace

TEST_F(ControlDlgWindow, AllCollapsedNoScrollBarAndFullWidth) {
    for (auto& c : theApp.m_Category) c.show = 0;
    Open();
    EXPECT_FALSE(HasScrollBar());
    const int order[] = {3000, 3046, 3002, 3004, 3007, 3009, 3012};
    for (int k = 0; k < 7; ++k) {
        EXPECT_GE(panel_->PreferredWidth(), Dx(200));
        EXPECT_EQ(Width(order[k]), panel_->PreferredWidth()) << order[k];
        EXPECT_EQ(Rect(order[k]).top, k * theApp.m_dpi.ScaleY(30)) << order[k];
    }
    EXPECT_EQ(Width(IDC_FRAME_MEASURE), panel_->PreferredWidth());
    EXPECT_EQ(Width(IDC_RESULT_LIST), panel_->PreferredWidth());
    EXPECT_FALSE(::IsWindowVisible(Item(IDC_LABEL_LIVE)));
    EXPECT_FALSE(::IsWindowVisible(Item(IDC_RESULT_LIST)));
    Shot(L"\\panel_collapsed.bmp");
}

TEST_F(ControlDlgWindow, AllExpandedScrollBarAndNarrowerControls) {
    Open();
    EXPECT_TRUE(HasScrollBar());
    for (int id : {3000, 3046, 3002, 3004, 3007, 3009, 3012, IDC_FRAME_SPECIAL, IDC_RESULT_LIST, IDC_COUNTER_LIST})
        EXPECT_EQ(Width(id), panel_->PreferredWidth() - Dx(16)) << id;
    EXPECT_TRUE(::IsWindowVisible(Item(IDC_LABEL_LIVE)));
    EXPECT_FALSE(::IsWindowVisible(Item(IDC_LABEL_PSEUDO_COLOR)));
    // Labels sit at their rows below the header, and the next group starts below the frame.
    const PANELGROUP* mode = panel_->Group(0);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(Rect(IDC_LABEL_STILL).top, mode->labelY[1]);
    EXPECT_EQ(Rect(IDC_GROUP_NAVIGATOR).top, mode->groupHeightExpanded);
    EXPECT_EQ(Rect(IDC_FRAME_MODE).bottom - Rect(IDC_FRAME_MODE).top, mode->frameHeightExpanded);
    // The measurement labels start with the first kind of their family.
    wchar_t text[64];
    ::GetWindowTextW(Item(IDC_LABEL_DISTANCE), text, 64);
    EXPECT_STREQ(text, L"距離 - 二点間");
    ::GetWindowTextW(Item(IDC_LABEL_DRAW), text, 64);
    EXPECT_STREQ(text, L"描画 - 十字線");
    Shot(L"\\panel_expanded.bmp");
    ::SendMessageW(panel_->m_hWnd, WM_VSCROLL, SB_BOTTOM, 0);
    // The range reaches the total height inclusive: the last group ends within a pixel of the bottom.
    EXPECT_NEAR(Rect(IDC_COUNTER_LIST).bottom + theApp.m_dpi.ScaleY(11), 600, 1);
    Shot(L"\\panel_expanded_bottom.bmp");
}

TEST_F(ControlDlgWindow, GroupsFollowTheStoredOrderAndKeepTheirStateOnClose) {
    const int reversed[] = {6, 5, 4, 3, 2, 1, 0};
    for (int k = 0; k < kCategoryCount; ++k) theApp.m_Category[k] = CategorySetting{reversed[k], 0};
    Open();
    EXPECT_EQ(Rect(IDC_GROUP_COUNTER).top, 0);
    EXPECT_EQ(Rect(IDC_GROUP_MODE).top, 6 * theApp.m_dpi.ScaleY(30));
    // A click on a header expands its group; the groups below it move down.
    ::SendMessageW(panel_->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_GROUP_SPECIAL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(Item(IDC_GROUP_SPECIAL)));
    EXPECT_TRUE(panel_->GroupExpanded(4));
    EXPECT_TRUE(::IsWindowVisible(Item(IDC_LABEL_BINARY)));
    EXPECT_EQ(Rect(IDC_GROUP_SETTINGS).top, Rect(IDC_GROUP_SPECIAL).top + panel_->Group(4)->groupHeightExpanded);
    Close();
    for (int k = 0; k < kCategoryCount; ++k) EXPECT_EQ(theApp.m_Category[k].show, k == 4 ? 1 : 0) << k;
    EXPECT_EQ(theApp.m_Category[0].number, 6) << "the order is the settings' own";
}

TEST_F(ControlDlgWindow, ScrollsByLinesPagesAndTheWheel) {
    Open(400);
    ASSERT_TRUE(HasScrollBar());
    const int top = Rect(IDC_GROUP_MODE).top;
    ::SendMessageW(panel_->m_hWnd, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(Rect(IDC_GROUP_MODE).top, top - 10);
    ::SendMessageW(panel_->m_hWnd, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(Rect(IDC_GROUP_MODE).top, top - 30);
    ::SendMessageW(panel_->m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(Rect(IDC_GROUP_MODE).top, top - 20);
    ::SendMessageW(panel_->m_hWnd, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(Rect(IDC_GROUP_MODE).top, top);
    ::SendMessageW(panel_->m_hWnd, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(Rect(IDC_GROUP_MODE).top, top - panel_->GetScrollLimit(SB_VERT));
    // Collapsing every group while scrolled to the bottom brings them back to the top.
    for (int id : {3000, 3046, 3002, 3004, 3007, 3009, 3012})
        ::SendMessageW(panel_->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id)));
    EXPECT_FALSE(HasScrollBar());
    EXPECT_EQ(Rect(IDC_GROUP_MODE).top, 0);
    EXPECT_EQ(Rect(IDC_GROUP_COUNTER).top, 6 * theApp.m_dpi.ScaleY(30));
}

TEST_F(ControlDlgWindow, HoveredLabelNavyGreyLabelGreyBothShowTheirHelp) {
    theApp.m_Camera[0].m_DisplayMode = 0;  // still: white balance (label 4) is grey
    Open();
    const RECT zoom = Rect(IDC_LABEL_ZOOM);
    Hover(Centre(zoom));
    ASSERT_FALSE(parent_->paneTexts.empty());
    EXPECT_EQ(parent_->paneTexts.back(), Help(IDC_LABEL_ZOOM));
    EXPECT_FALSE(parent_->paneTexts.back().empty());
    const Capture c = Shot(L"\\panel_hover_and_grey.bmp");
    EXPECT_GT(c.Count(zoom, RGB(0, 0, 128)), 10) << "the hovered label is navy";
    EXPECT_GT(c.Count(Rect(IDC_LABEL_WHITE_BALANCE), RGB(168, 168, 168)), 10) << "an unusable label is grey";
    EXPECT_GT(c.Count(Rect(IDC_LABEL_STILL), RGB(255, 0, 0)), 10) << "the still label is active";
    // The underline: a navy row spanning most of the label's width.
    int widest = 0;
    for (int y = zoom.top; y < zoom.bottom; ++y)
        widest = std::max(widest, c.Count({zoom.left, y, zoom.right, y + 1}, RGB(0, 0, 128)));
    EXPECT_GT(widest, (zoom.right - zoom.left) * 3 / 4);

    // A grey label still explains itself; leaving every label empties the pane.
    Hover(Centre(Rect(IDC_LABEL_WHITE_BALANCE)));
    EXPECT_EQ(parent_->paneTexts.back(), Help(IDC_LABEL_WHITE_BALANCE));
    // The cursor leaving the panel takes the label's help back (pane 0 shows its standing text).
    RECT panel{};
    ::GetWindowRect(panel_->m_hWnd, &panel);
    ::SetCursorPos(panel.right + 40, panel.bottom + 40);
    EXPECT_TRUE(testing_support::WaitUntil([&] {
        Pump();
        return !parent_->endedHelps.empty();
    })) << "no end of the help after the cursor left";
    if (!parent_->endedHelps.empty()) EXPECT_EQ(parent_->endedHelps.back(), Help(IDC_LABEL_WHITE_BALANCE));
    Hover({Rect(IDC_FRAME_MODE).right - 3, Rect(IDC_FRAME_MODE).bottom - 3});
    EXPECT_EQ(parent_->paneTexts.back(), L"");
}

TEST_F(ControlDlgWindow, ClicksActOnUsableLabelsOnlyAndReachOverTheIcon) {
    theApp.m_Camera[0].m_DisplayMode = 0;
    Open();
    const RECT live = Rect(IDC_LABEL_LIVE);
    // 10 pixels left of the label: on its icon, inside the widened hit rectangle.
    const POINT onIcon = {live.left - 10, (live.top + live.bottom) / 2};
    ::SendMessageW(panel_->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(onIcon.x, onIcon.y));
    ::SendMessageW(panel_->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(onIcon.x, onIcon.y));
    EXPECT_EQ(theApp.m_Camera[0].m_DisplayMode, 1);
    EXPECT_TRUE(parent_->Has(WM_APP_START_CAMERA, 0));

    // Recording is grey in still mode and ignores the click.
    theApp.m_Camera[0].m_DisplayMode = 0;
    parent_->messages.clear();
    const POINT rec = Centre(Rect(IDC_LABEL_RECORD));
    ::SendMessageW(panel_->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rec.x, rec.y));
    EXPECT_FALSE(parent_->Has(WM_APP_TOGGLE_RECORDING, 0));
    // Multi focus becomes usable in still mode when the thumbnail pane says so.
    EXPECT_FALSE(panel_->IsItemUsable(14));
    panel_->SetItemUsableInStill(14, 1);
    EXPECT_TRUE(panel_->IsItemUsable(14));
    panel_->SetItemUsableInStill(99, 1);  // out of range: ignored
}

// The record label shows the camera's state, so a recording that could not start or that ended at
// a write error reads as not recording.
TEST_F(ControlDlgWindow, RecordLabelShowsWhetherTheCameraRecords) {
    Open();
    struct Case {
        int language;
        int recording;
        const wchar_t* label;
    } const cases[] = {
        {0, 0, L"録画"}, {0, 1, L"録画中"}, {1, 0, L"REC"}, {1, 1, L"Under recording"},
    };
    for (const Case& c : cases) {
        theApp.m_nLanguage = c.language;
        theApp.m_Camera[0].m_Recording = c.recording;
        panel_->UpdateRecLabel();
        wchar_t text[64] = {};
        ::GetWindowTextW(Item(IDC_LABEL_RECORD), text, 64);
        EXPECT_STREQ(text, c.label) << "language " << c.language << " recording " << c.recording;
    }
    theApp.m_Camera[0].m_Recording = 0;
}

TEST_F(ControlDlgWindow, ResultListsWithTheirColumnsHeightsAndOwners) {
    theApp.m_Measure.ListCount = 20;
    theApp.m_counter.m_nListCount = 5;
    Open();
    EXPECT_EQ(theApp.m_workspace.m_hResultList, Item(IDC_RESULT_LIST));
    EXPECT_EQ(theApp.m_counter.m_pResultList, &panel_->m_counterList);
    EXPECT_EQ(panel_->m_resultList.GetColumnCount(), 4);
    EXPECT_EQ(panel_->m_counterList.GetColumnCount(), 2);
    EXPECT_EQ(panel_->m_resultList.GetColumnWidth(0), Dx(31));
    EXPECT_EQ(panel_->m_resultList.GetColumnWidth(3), Dx(40));
    EXPECT_GT(panel_->m_resultList.GetExtendedStyle() & LVS_EX_GRIDLINES, 0u);
    const int tall = Rect(IDC_RESULT_LIST).bottom - Rect(IDC_RESULT_LIST).top;
    const int shortList = Rect(IDC_COUNTER_LIST).bottom - Rect(IDC_COUNTER_LIST).top;
    EXPECT_GT(tall, shortList + 10 * 10) << "20 rows against 5";
    const PANELGROUP* measure = panel_->Group(5);
    EXPECT_EQ(measure->frameHeightExpanded, measure->listY + tall);
    Close();
    EXPECT_EQ(theApp.m_workspace.m_hResultList, nullptr);
    EXPECT_EQ(theApp.m_counter.m_pResultList, nullptr);
}

TEST_F(ControlDlgWindow, NavigatorFramesTheVisiblePartAndFollowsADrag) {
    CDibImage copy;
    ASSERT_TRUE(copy.Create(400, 300, 24));
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            BYTE* p = copy.Row(y) + x * 3;
            p[0] = static_cast<BYTE>(x / 2);
            p[1] = static_cast<BYTE>(y / 2);
            p[2] = 60;
        }
    theApp.m_pPrimaryCopy = &copy;
    theApp.m_rcPrimaryVisible = RECT{100, 75, 300, 225};
    theApp.m_bPrimaryValid = 1;
    Open();
    RECT area;
    ASSERT_TRUE(panel_->NavigatorArea(area));
    const RECT fitted = CControlDlg::FitImageRect(area, &copy);
    const RECT nav = panel_->GetNavigatorRect(TRUE);
    const RECT expected = ScaleVisibleRect(fitted, 400, 300, theApp.m_rcPrimaryVisible);
    EXPECT_EQ(Str(nav), Str(RECT{expected.left + fitted.left - area.left, expected.top + fitted.top - area.top,
                                 expected.right + fitted.left - area.left, expected.bottom + fitted.top - area.top}));
    Capture c = Shot(L"\\panel_navigator.bmp");
    const RECT red = c.Bounds(fitted, RGB(255, 0, 0));
    EXPECT_EQ(Str(red), Str(RECT{fitted.left + expected.left, fitted.top + expected.top, fitted.left + expected.right,
                                 fitted.top + expected.bottom}));

    // Drag the frame 10 pixels right and 5 down.
    const POINT start = {area.left + (nav.left + nav.right) / 2, area.top + (nav.top + nav.bottom) / 2};
    ::SendMessageW(panel_->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(start.x, start.y));
    EXPECT_EQ(panel_->m_bNavDrag, 1);
    ::SendMessageW(panel_->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(start.x + 10, start.y + 5));
    const int dx = NavigatorDragStep(10, area.right - area.left, 400);
    const int dy = NavigatorDragStep(5, area.bottom - area.top, 300);
    EXPECT_EQ(Str(theApp.m_rcPrimaryVisible), Str(RECT{100 + dx, 75 + dy, 300 + dx, 225 + dy}));
    EXPECT_TRUE(parent_->Has(WM_APP_SYNC_SCROLL, 0));
    // Far past the top-left corner: it stops there, the same size.
    ::SendMessageW(panel_->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(start.x - 150, start.y - 150));
    EXPECT_EQ(Str(theApp.m_rcPrimaryVisible), Str(RECT{0, 0, 200, 150}));
    ::SendMessageW(panel_->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(start.x - 150, start.y - 150));
    EXPECT_EQ(panel_->m_bNavDrag, 0);
    c = Shot(L"\\panel_navigator_dragged.bmp");
    const RECT moved = c.Bounds(fitted, RGB(255, 0, 0));
    EXPECT_EQ(moved.left, fitted.left);
    EXPECT_EQ(moved.top, fitted.top);

    // A grey copy is drawn too; a 16-bit one is not (and nothing breaks).
    CDibImage grey, deep;
    ASSERT_TRUE(grey.Create(400, 300, 8));
    std::fill(grey.m_pBits, grey.m_pBits + grey.BufferSize(), BYTE{200});
    theApp.m_pPrimaryCopy = &grey;
    c = Shot(nullptr);
    EXPECT_GT(c.Count(fitted, RGB(200, 200, 200)), 100);
    ASSERT_TRUE(deep.Create(400, 300, 16));
    theApp.m_pPrimaryCopy = &deep;
    Shot(nullptr);
    // Collapsed, the navigator has no rectangle.
    panel_->ToggleGroup(IDC_GROUP_NAVIGATOR);
    const RECT collapsed = panel_->GetNavigatorRect(TRUE);
    EXPECT_TRUE(::IsRectEmpty(&collapsed));
}

TEST_F(ControlDlgWindow, RedrawRequestsForStoppedCamerasInOneAndTwoCameraMode) {
    Open();
    const struct {
        int twoCameras, current, mode0, mode1;
        BOOL both;
        std::vector<WPARAM> expected;
    } cases[] = {
        {0, 0, 1, 0, TRUE, {}},         // one camera, live
        {0, 0, 0, 0, TRUE, {0}},        // one camera, still: the other is not asked for
        {0, 0, 2, 0, FALSE, {0}},       // trigger mode counts as stopped
        {1, 1, 0, 0, TRUE, {1, 0}},     // two cameras, both still: current first
        {1, 1, 0, 0, FALSE, {1}},       // without `both` only the current one
        {1, 0, 0, 1, TRUE, {0}},        // the other is live
        {1, 0, 1, 2, TRUE, {1}},        // the current is live, the other in trigger mode
    };
    for (const auto& t : cases) {
        theApp.m_bTwoCameras = t.twoCameras;
        theApp.m_nCurCamera = t.current;
        theApp.m_Camera[0].m_DisplayMode = t.mode0;
        theApp.m_Camera[1].m_DisplayMode = t.mode1;
        parent_->messages.clear();
        panel_->RedrawStoppedCameras(t.both);
        std::vector<WPARAM> got;
        for (const auto& m : parent_->messages)
            if (m.first == WM_APP_REDRAW_CAMERA) got.push_back(m.second);
        EXPECT_EQ(got, t.expected) << t.twoCameras << t.current << t.mode0 << t.mode1 << t.both;
    }
}

// Every label, header and result-list text of the panel shows whole in either language: each kind
// name a measurement label takes, and each row name of the result list in its column.
TEST_F(ControlDlgWindow, NoTextIsCutInEitherLanguage) {
    HMODULE english = ::LoadLibraryExW((testing_support::BinDir() + L"\\ResourceEng.dll").c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(english, nullptr);
    const HINSTANCE resources = AfxGetResourceHandle();
    const HINSTANCE savedEnglish = theApp.m_hResEnglish;
    theApp.m_hResEnglish = english;
    theApp.m_Measure.ListCount = 25;
    const int measureLabels[] = {IDC_LABEL_DISTANCE, IDC_LABEL_AREA, IDC_LABEL_ANGLE, IDC_LABEL_DRAW};
    constexpr int kFirstName = 3;  // entries before it are units
    for (int language : {0, 1}) {
        SCOPED_TRACE(language ? "English" : "Japanese");
        theApp.m_nLanguage = language;
        AfxSetResourceHandle(language ? english : program_);
        theApp.LoadMeasureTexts(language, program_, english);
        Open();
        const HWND list = Item(IDC_RESULT_LIST);
        for (int i = kFirstName; i < kMeasureTextCount; ++i) {
            dv::measure::InsertListRow(list, i - kFirstName, i, i);
            dv::measure::SetListText(list, i - kFirstName, dv::measure::kColumnName, g_szMeasureText[i]);
        }
        for (int i = kFirstName; i < kMeasureTextCount; ++i) {
            for (int id : measureLabels) ::SetWindowTextW(Item(id), g_szMeasureText[i]);
            const auto cuts = testing_support::CutTexts(panel_->m_hWnd);
            EXPECT_TRUE(cuts.empty()) << testing::PrintToString(testing_support::Describe(cuts));
        }
        for (int k = 0; k < 4; ++k) ::SetWindowTextW(Item(measureLabels[k]), g_szMeasureText[kFirstName + 2 * k + 1]);
        Settle();
        testing_support::SaveScreenshot(panel_->m_hWnd, testing_support::ArtefactDir(L"cut_texts") +
                                                            (language ? L"\\panel_en.bmp" : L"\\panel_ja.bmp"));
        // The result list's columns side by side within the panel, the unit column included.
        EXPECT_TRUE(::IsWindowVisible(list));
        // For its picture the panel is made tall enough to hold the list and moved up until the list
        // is on the screen.
        RECT at{}, frame{};
        ::GetWindowRect(list, &at);
        ::GetWindowRect(panel_->m_hWnd, &frame);
        const int tall = at.bottom - frame.top + 10;
        parent_->SetWindowPos(nullptr, 0, -(at.top - frame.top) + 10, panel_->PreferredWidth() + 20, tall, SWP_NOZORDER);
        panel_->SetWindowPos(nullptr, 0, 0, panel_->PreferredWidth(), tall, SWP_NOZORDER);
        Settle();
        testing_support::SaveScreenshot(list, testing_support::ArtefactDir(L"cut_texts") +
                                                  (language ? L"\\result_list_en.bmp" : L"\\result_list_ja.bmp"));
        const auto overlaps = testing_support::OverlappingSiblings(panel_->m_hWnd);
        EXPECT_TRUE(overlaps.empty()) << testing::PrintToString(overlaps);
        Close();
    }
    AfxSetResourceHandle(resources);
    theApp.m_nLanguage = 0;
    theApp.LoadMeasureTexts(0, program_, nullptr);
    theApp.m_hResEnglish = savedEnglish;
    ::FreeLibrary(english);
}
