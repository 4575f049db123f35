// Dravion.exe as a user starts it: what its windows draw, counted by the program itself (the paint
// and tick counters WM_APP_READ_LIVE_FIGURE answers, app/MainDlgPaintCounts.h). The rate panes and
// the navigator follow their values; ticks of the timers that change nothing draw nothing, with a
// camera stopped and with none at all. Counted over timer ticks, never over a span of time.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "app/AppMessages.h"
#include "support/WaitUntil.h"
#include "support/WindowHarness.h"

using namespace testing_support;

namespace {

constexpr int kPaneDisplayRate = 6;
constexpr int kPaneCameraRate = 7;
constexpr unsigned kQuietTicks = 30;   // ticks of the 100 ms timer that must draw nothing
constexpr unsigned kSettleTicks = 10;  // a span without drawing that ends what a change drew
constexpr int kSettleTries = 30;

std::wstring IniPath(const std::wstring& root) { return root + L"\\AppData\\Velmor\\Dravion\\Dravion.ini"; }

void IniWrite(const std::wstring& root, const wchar_t* section, const wchar_t* key, const wchar_t* value) {
    WritePrivateProfileStringW(section, key, value, IniPath(root).c_str());
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, IniPath(root).c_str());
}

// One simulated type-67 camera started at once, without the selection dialog.
void SeedCamera(const std::wstring& root) {
    CreateDirectoryW((root + L"\\AppData").c_str(), nullptr);
    CreateDirectoryW((root + L"\\AppData\\Velmor").c_str(), nullptr);
    CreateDirectoryW((root + L"\\AppData\\Velmor\\Dravion").c_str(), nullptr);
    IniWrite(root, L"Design", L"Login", L"0");
    IniWrite(root, L"Camera1", L"Type", L"67");
}

DWORD Figure(HWND main, LiveFigure which) {
    DWORD_PTR answer = 0;
    EXPECT_NE(SendMessageTimeoutW(main, WM_APP_READ_LIVE_FIGURE, which, 0, SMTO_ABORTIFHUNG, 30000, &answer), 0);
    return static_cast<DWORD>(answer);
}

struct Counts {
    DWORD ticks = 0, status = 0, panel = 0, navigator = 0, image = 0, other = 0;
    DWORD Drawn() const { return status + panel + navigator + image + other; }
};

Counts Read(HWND main) {
    return {Figure(main, kLiveMainTicks),      Figure(main, kLiveStatusPaints), Figure(main, kLivePanelPaints),
            Figure(main, kLiveNavigatorDraws), Figure(main, kLiveImagePaints),  Figure(main, kLiveOtherPaints)};
}

std::string Describe(const Counts& c) {
    return std::to_string(c.ticks) + " ticks: status bar " + std::to_string(c.status) + ", panel " +
           std::to_string(c.panel) + ", navigator " + std::to_string(c.navigator) + ", image window " +
           std::to_string(c.image) + ", others " + std::to_string(c.other);
}

// What was drawn over the next `ticks` ticks of the main dialog's 100 ms timer.
Counts Over(HWND main, unsigned ticks) {
    const Counts a = Read(main);
    Counts b = a;
    EXPECT_TRUE(WaitUntil([&] { return (b = Read(main)).ticks - a.ticks >= ticks; }, kGenerousWaitMs, 20))
        << "the main dialog's timer did not tick";
    return {b.ticks - a.ticks, b.status - a.status, b.panel - a.panel, b.navigator - a.navigator, b.image - a.image,
            b.other - a.other};
}

// Once what a change drew is done (a span of ticks without drawing, after a bounded number of
// tries), the next kQuietTicks ticks draw nothing either.
void ExpectQuietTicks(HWND main) {
    Counts span;
    int tries = 0;
    while ((span = Over(main, kSettleTicks)).Drawn() != 0 && ++tries < kSettleTries) {
    }
    ASSERT_EQ(span.Drawn(), 0u) << "never a quiet span; the last one drew over " << Describe(span);
    const Counts quiet = Over(main, kQuietTicks);
    EXPECT_EQ(quiet.Drawn(), 0u) << "drawn over " << Describe(quiet);
}

bool ShowsRate(HWND bar) {
    const std::wstring text = StatusPaneText(bar, kPaneDisplayRate);
    return text.size() > 4 && text.compare(text.size() - 4, 4, L" fps") == 0 && text != L"0.0 fps";
}

}  // namespace

TEST(ProgramPaints, RatePanesAndNavigatorFollowTheirValuesAndIdleTicksDrawNothing) {
    const std::wstring root = MakeScratchDir(L"program_paints_live");
    SeedCamera(root);
    LaunchedProgram prog(BinDir() + L"\\Dravion.exe", L"", {L"DRAVION_USER_FOLDERS=" + root, L"DRAVION_SIMULATE=67"});
    const HWND main = prog.WaitForWindow(L"Dravion Version ", 60000);
    ASSERT_NE(main, nullptr);
    const HWND bar = FindWindowExW(main, nullptr, STATUSCLASSNAMEW, nullptr);
    ASSERT_NE(bar, nullptr);

    // Live: the display rate reaches its pane, and the navigator is drawn again as the picture moves.
    EXPECT_TRUE(WaitUntil([&] { return ShowsRate(bar); }, kGenerousWaitMs, 50)) << "no display rate while live";
    const DWORD navigator = Figure(main, kLiveNavigatorDraws);
    EXPECT_TRUE(WaitUntil([&] { return Figure(main, kLiveNavigatorDraws) >= navigator + 2; }, kGenerousWaitMs, 50))
        << "the navigator was not drawn again while live";

    // Stopped: both rates go to zero in their panes, then ticks draw nothing.
    ASSERT_TRUE(SendAndWait(main, WM_APP_STOP_CAMERA));
    EXPECT_TRUE(WaitUntil([&] {
        return StatusPaneText(bar, kPaneDisplayRate) == L"0.0 fps" && StatusPaneText(bar, kPaneCameraRate) == L"0.0 fps";
    }, kGenerousWaitMs, 50)) << "the rate panes did not follow the stop";
    ExpectQuietTicks(main);

    // Started again: the pane and the navigator follow once more.
    const Counts before = Read(main);
    ASSERT_TRUE(SendAndWait(main, WM_APP_START_CAMERA));  // as the panel's live label starts it
    EXPECT_TRUE(WaitUntil([&] { return ShowsRate(bar); }, kGenerousWaitMs, 50)) << "no rate after the restart";
    EXPECT_TRUE(WaitUntil([&] { return Figure(main, kLiveNavigatorDraws) >= before.navigator + 2; }, kGenerousWaitMs, 50))
        << "the navigator was not drawn again after the restart";
    EXPECT_GT(Read(main).status, before.status) << "the rate panes' new texts were not drawn";
    EXPECT_EQ(prog.Close(main, 30000), 0u);
}

TEST(ProgramPaints, WithoutACameraTicksDrawNothing) {
    const std::wstring root = MakeScratchDir(L"program_paints_idle");
    LaunchedProgram prog(BinDir() + L"\\Dravion.exe", L"", {L"DRAVION_USER_FOLDERS=" + root});
    const HWND main = prog.WaitForWindow(L"Dravion Version ", 60000);
    ASSERT_NE(main, nullptr);
    ExpectQuietTicks(main);
    EXPECT_EQ(prog.Close(main, 30000), 0u);
}
