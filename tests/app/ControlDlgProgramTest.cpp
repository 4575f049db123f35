// Dravion.exe with a simulated type-67 camera: the control panel's navigator shows the live picture
// with the visible part framed in red, and the frame follows a drag; a measurement label is lit
// exactly while a click on the picture starts an item of it. Screenshots go to the build folder
// and to the artefacts.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "app/AppMessages.h"
#include "res/ids_panel.h"
#include "res/ids_view.h"
#include "support/WaitUntil.h"
#include "support/WindowHarness.h"

using namespace testing_support;

namespace {

constexpr int kNavigatorFrame = 3048;
constexpr int kNavigatorHeader = 3046;

std::wstring IniPath(const std::wstring& root) { return root + L"\\AppData\\Velmor\\Dravion\\Dravion.ini"; }

void IniWrite(const std::wstring& root, const wchar_t* section, const wchar_t* key, const wchar_t* value) {
    WritePrivateProfileStringW(section, key, value, IniPath(root).c_str());
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, IniPath(root).c_str());
}

// One type-67 camera started at once, shown at `zoom` percent (at 400 % only a part is visible).
void Seed(const std::wstring& root, const wchar_t* zoom = L"400") {
    CreateDirectoryW((root + L"\\AppData").c_str(), nullptr);
    CreateDirectoryW((root + L"\\AppData\\Velmor").c_str(), nullptr);
    CreateDirectoryW((root + L"\\AppData\\Velmor\\Dravion").c_str(), nullptr);
    IniWrite(root, L"Design", L"Login", L"0");
    IniWrite(root, L"Camera1", L"Type", L"67");
    IniWrite(root, L"Option", L"Scale0", zoom);
}

HWND PanelOf(HWND main) {
    for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetDlgItem(child, kNavigatorFrame)) return child;
    return nullptr;
}

// The navigator's area in the panel's client coordinates.
RECT NavigatorArea(HWND panel) {
    RECT f, h;
    GetWindowRect(GetDlgItem(panel, kNavigatorFrame), &f);
    MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&f), 2);
    GetClientRect(GetDlgItem(panel, kNavigatorHeader), &h);
    return RECT{f.left + 1, f.top + h.bottom + 1, f.right - 1, f.bottom - 1};
}

struct Shot {
    std::vector<unsigned char> bgr;
    int w = 0, h = 0;
    COLORREF At(int x, int y) const {
        const unsigned char* p = &bgr[(static_cast<size_t>(y) * w + x) * 3];
        return RGB(p[2], p[1], p[0]);
    }
};

Shot Take(HWND panel, const wchar_t* file) {
    Shot s;
    EXPECT_TRUE(CaptureWindow(panel, s.bgr, s.w, s.h));
    SaveScreenshot(panel, BinDir() + file);
    return s;
}

// The red frame: the bounding box of the pure red pixels of the area.
RECT RedFrame(const Shot& s, const RECT& area) {
    RECT b = {LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
    for (int y = std::max<LONG>(area.top, 0); y < std::min<LONG>(area.bottom, s.h); ++y)
        for (int x = std::max<LONG>(area.left, 0); x < std::min<LONG>(area.right, s.w); ++x)
            if (s.At(x, y) == RGB(255, 0, 0))
                b = {std::min<LONG>(b.left, x), std::min<LONG>(b.top, y), std::max<LONG>(b.right, x + 1),
                     std::max<LONG>(b.bottom, y + 1)};
    return b.left == LONG_MAX ? RECT{} : b;
}

size_t Colours(const Shot& s, const RECT& area) {
    std::set<COLORREF> seen;
    for (int y = area.top; y < std::min<LONG>(area.bottom, s.h); y += 2)
        for (int x = area.left; x < std::min<LONG>(area.right, s.w); x += 2) seen.insert(s.At(x, y));
    return seen.size();
}

// Cursor and message together, as a user's drag would give them.
void Mouse(HWND panel, UINT msg, POINT p) { EXPECT_TRUE(SendMouseAt(panel, msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, p)); }

}  // namespace

TEST(ControlDlgProgram, NavigatorFramesTheLivePictureAndFollowsADrag) {
    const std::wstring root = MakeScratchDir(L"panel_program");
    Seed(root);
    LaunchedProgram prog(BinDir() + L"\\Dravion.exe", L"",
                         {L"DRAVION_USER_FOLDERS=" + root, L"DRAVION_SIMULATE=67"});
    HWND main = prog.WaitForWindow(L"Dravion Version ", 60000);
    ASSERT_NE(main, nullptr);
    SetWindowPos(main, nullptr, 0, 0, 1000, 750, SWP_NOZORDER);
    HWND panel = PanelOf(main);
    ASSERT_NE(panel, nullptr) << "no control panel";
    const RECT area = NavigatorArea(panel);
    ASSERT_GT(area.right - area.left, 50);

    // The live picture reaches the navigator (later on a busy machine), and its frame has settled
    // after the resize above: the same on two reads in a row.
    Shot before;
    RECT frame = {}, last = {};
    WaitUntil([&] {
        before = Take(panel, L"\\panel_live_navigator.bmp");
        last = frame;
        frame = RedFrame(before, area);
        return !IsRectEmpty(&frame) && EqualRect(&frame, &last) && Colours(before, area) >= 20;
    }, kGenerousWaitMs, 200);
    EXPECT_GE(Colours(before, area), 20u) << "the navigator shows no picture";
    ASSERT_FALSE(IsRectEmpty(&frame)) << "no red frame";
    EXPECT_LT(frame.right - frame.left, area.right - area.left) << "at 400 % only a part is visible";

    // Drag it 12 pixels right and 8 down.
    const POINT start = {(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2};
    Mouse(panel, WM_LBUTTONDOWN, start);
    Mouse(panel, WM_MOUSEMOVE, {start.x + 6, start.y + 4});
    Mouse(panel, WM_MOUSEMOVE, {start.x + 12, start.y + 8});
    Mouse(panel, WM_LBUTTONUP, {start.x + 12, start.y + 8});
    RECT moved = frame;
    WaitUntil([&] {
        moved = RedFrame(Take(panel, L"\\panel_live_navigator_dragged.bmp"), area);
        return !EqualRect(&moved, &frame);
    }, kGenerousWaitMs, 200);
    EXPECT_GT(moved.left, frame.left);
    EXPECT_GT(moved.top, frame.top);
    EXPECT_NEAR(moved.right - moved.left, frame.right - frame.left, 1);
    EXPECT_NEAR(moved.bottom - moved.top, frame.bottom - frame.top, 1);
    EXPECT_EQ(prog.Close(main, 30000), 0u);
}

namespace {

// The image window: the main dialog's child that holds the picture control.
HWND ImageWindowOf(HWND main) {
    for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (IsWindowVisible(child) && GetDlgItem(child, IDC_IMAGE_PICTURE)) return child;
    return nullptr;
}

// Pure red pixels of a window's screen area: the text of a lit label is red, of another black.
int RedPixels(HWND hwnd) {
    Shot s;
    if (!CaptureWindow(hwnd, s.bgr, s.w, s.h)) return -1;
    int n = 0;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) n += s.At(x, y) == RGB(255, 0, 0);
    return n;
}

int Rows(HWND list) {
    DWORD_PTR rows = 0;
    EXPECT_NE(SendMessageTimeoutW(list, LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 30000, &rows), 0);
    return static_cast<int>(rows);
}

DWORD ShownFrames(HWND main) {
    DWORD_PTR frames = 0;
    SendMessageTimeoutW(main, WM_APP_READ_LIVE_FIGURE, kLiveShownFrames, 0, SMTO_ABORTIFHUNG, 30000, &frames);
    return static_cast<DWORD>(frames);
}

// A left click on a panel label, at its middle.
void ClickLabel(HWND panel, int id) {
    RECT r;
    GetWindowRect(GetDlgItem(panel, id), &r);
    MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&r), 2);
    const POINT at = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    EXPECT_TRUE(SendMouseAt(panel, WM_LBUTTONDOWN, MK_LBUTTON, at));
    EXPECT_TRUE(SendMouseAt(panel, WM_LBUTTONUP, 0, at));
}

// One measurement kind as the panel's label starts it (the kinds its pickers offer first).
struct LabelCase {
    const char* name;
    int label;
    bool lit;                // the label is lit while its item is drawn (counting lights none)
    std::vector<POINT> at;   // the clicks, in thousandths of the picture control
    bool finish;             // a right click where the last click was finishes the item
    int list;                // the result list its rows go to
    bool armedAfter;         // lines are drawn one after the other; every other kind ends the drawing
};

const LabelCase kLabelCases[] = {
    {"distance", IDC_LABEL_DISTANCE, true, {{300, 300}, {700, 400}}, false, IDC_RESULT_LIST, true},
    {"area", IDC_LABEL_AREA, true, {{300, 300}, {600, 320}, {620, 650}, {280, 600}}, true, IDC_RESULT_LIST, false},
    {"angle", IDC_LABEL_ANGLE, true, {{300, 600}, {500, 300}, {700, 600}}, false, IDC_RESULT_LIST, false},
    {"manual count", IDC_LABEL_MANUAL_COUNT, false, {{300, 300}, {500, 500}, {700, 400}}, true, IDC_COUNTER_LIST,
     false},
};

class MeasureLabelsProgram : public ::testing::TestWithParam<int> {};

}  // namespace

// A user's measurements through the panel and the live picture, in either language: a label
// chosen, its item's points clicked (the mouse moved to each, the finishing right click where the
// last left click was), then what the program shows agrees with what a click on the picture does
// next. Only a line leaves the tool armed: its label stays red, the help in status pane 0 still
// says a left click sets a point, and the next clicks measure again. After every other kind the
// label is no longer red, the help says so no longer, and the next clicks measure nothing.
// Screenshots of the finished polygon and of the panel after it go to the artefacts.
TEST_P(MeasureLabelsProgram, ALabelIsLitExactlyWhileAClickStartsItsItem) {
    const int language = GetParam();
    const wchar_t* tag = language ? L"en" : L"ja";
    const std::wstring root = MakeScratchDir(language ? L"panel_measure_en" : L"panel_measure_ja");
    Seed(root, L"0");
    for (int k = 1; k <= 5; ++k)  // only the measurement and counter groups are open
        IniWrite(root, L"Design", (L"Category.Show" + std::to_wstring(k)).c_str(), L"0");
    HMODULE texts = LoadLibraryExW((BinDir() + (language ? L"\\ResourceEng.dll" : L"\\Dravion.exe")).c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(texts, nullptr);
    wchar_t drawing[128] = {};
    LoadStringW(texts, IDS_VIEW_HELP_LEFT_DRAW, drawing, 128);
    FreeLibrary(texts);
    ASSERT_NE(drawing[0], 0);

    LaunchedProgram prog(BinDir() + L"\\Dravion.exe", language ? L"/English" : L"/Japanese",
                         {L"DRAVION_USER_FOLDERS=" + root, L"DRAVION_SIMULATE=67"});
    HWND main = prog.WaitForWindow(L"Dravion Version ", 60000);
    ASSERT_NE(main, nullptr);
    SetWindowPos(main, nullptr, 0, 0, 1000, 750, SWP_NOZORDER);
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);  // off the windows
    HWND panel = PanelOf(main);
    HWND image = ImageWindowOf(main);
    HWND bar = FindWindowExW(main, nullptr, STATUSCLASSNAMEW, nullptr);
    ASSERT_TRUE(panel && image && bar);
    ASSERT_TRUE(WaitUntil([&] { return ShownFrames(main) > 0; }, kGenerousWaitMs, 50)) << "no live picture";
    RECT pic;
    GetWindowRect(GetDlgItem(image, IDC_IMAGE_PICTURE), &pic);
    MapWindowPoints(nullptr, image, reinterpret_cast<POINT*>(&pic), 2);
    auto at = [&](POINT p) {
        return POINT{pic.left + (pic.right - pic.left) * p.x / 1000, pic.top + (pic.bottom - pic.top) * p.y / 1000};
    };
    // The cursor rests where the clicks are, as a user's does: the picture's help stays in pane 0
    // until the cursor leaves it.
    auto measure = [&](const LabelCase& c) {
        for (const POINT& p : c.at) {
            EXPECT_TRUE(SendMouseAt(image, WM_MOUSEMOVE, 0, at(p)));
            EXPECT_TRUE(SendMouseAt(image, WM_LBUTTONDOWN, MK_LBUTTON, at(p)));
            EXPECT_TRUE(SendMouseAt(image, WM_LBUTTONUP, 0, at(p)));
        }
        if (!c.finish) return;
        EXPECT_TRUE(SendMouseAt(image, WM_RBUTTONDOWN, MK_RBUTTON, at(c.at.back())));
        EXPECT_TRUE(SendMouseAt(image, WM_RBUTTONUP, 0, at(c.at.back())));
    };
    auto helpSaysDrawing = [&] { return StatusPaneText(bar, 0).rfind(drawing, 0) == 0; };

    for (const LabelCase& c : kLabelCases) {
        SCOPED_TRACE(c.name);
        const HWND label = GetDlgItem(panel, c.label);
        const HWND list = GetDlgItem(panel, c.list);
        ClickLabel(panel, c.label);
        if (c.lit) {
            EXPECT_TRUE(WaitUntil([&] { return RedPixels(label) > 10; }, kGenerousWaitMs, 50)) << "lit once chosen";
        }
        const int rows = Rows(list);
        measure(c);
        EXPECT_GT(Rows(list), rows) << "the item joined its list";
        const DWORD finishedAt = ShownFrames(main);

        if (c.armedAfter) {
            EXPECT_TRUE(WaitUntil([&] { return (!c.lit || RedPixels(label) > 10) && helpSaysDrawing(); },
                                  kGenerousWaitMs, 50))
                << "red pixels of the label " << RedPixels(label) << ", status pane 0 "
                << testing::PrintToString(StatusPaneText(bar, 0));
        } else {
            EXPECT_TRUE(WaitUntil([&] { return (!c.lit || RedPixels(label) == 0) && !helpSaysDrawing(); },
                                  kGenerousWaitMs, 50))
                << "red pixels of the label " << RedPixels(label) << ", status pane 0 "
                << testing::PrintToString(StatusPaneText(bar, 0));
        }
        if (c.label == IDC_LABEL_AREA) {
            // The display thread draws the finished polygon with the next frames.
            EXPECT_TRUE(WaitUntil([&] { return ShownFrames(main) - finishedAt >= 2; }, kGenerousWaitMs, 20));
            const std::wstring dir = ArtefactDir(L"test_app");
            EXPECT_TRUE(SaveScreenshot(image, dir + L"\\polygon_finished_" + tag + L".bmp"));
            EXPECT_TRUE(SaveScreenshot(panel, dir + L"\\panel_after_polygon_" + tag + L".bmp"));
        }

        const int before = Rows(list);
        measure(c);
        EXPECT_EQ(Rows(list) > before, c.armedAfter) << "a click on the picture starts an item";
        if (c.armedAfter) {  // the label again drops the line being drawn
            ClickLabel(panel, c.label);
            EXPECT_TRUE(WaitUntil([&] { return RedPixels(label) == 0; }, kGenerousWaitMs, 50));
        }
    }
    EXPECT_EQ(prog.Close(main, 30000), 0u);
}

INSTANTIATE_TEST_SUITE_P(Languages, MeasureLabelsProgram, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param ? "English" : "Japanese");
                         });
