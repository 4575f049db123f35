// Dravion.exe with a simulated type-67 camera: the control panel's navigator shows the live picture
// with the visible part framed in red, and the frame follows a drag. Screenshots go to the build
// folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <vector>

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

// One type-67 camera started at once, shown at 400 % so that only a part of it is visible.
void Seed(const std::wstring& root) {
    CreateDirectoryW((root + L"\\AppData").c_str(), nullptr);
    CreateDirectoryW((root + L"\\AppData\\Velmor").c_str(), nullptr);
    CreateDirectoryW((root + L"\\AppData\\Velmor\\Dravion").c_str(), nullptr);
    IniWrite(root, L"Design", L"Login", L"0");
    IniWrite(root, L"Camera1", L"Type", L"67");
    IniWrite(root, L"Option", L"Scale0", L"400");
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
void Mouse(HWND panel, UINT msg, POINT p) {
    POINT screen = p;
    ClientToScreen(panel, &screen);
    SetCursorPos(screen.x, screen.y);
    SendMessageW(panel, msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(p.x, p.y));
}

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
