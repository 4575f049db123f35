// Layout, splitter, zoom-step and full-screen arithmetic of the main dialog, as tables.
#include <gtest/gtest.h>

#include "app/DpiScale.h"
#include "app/MainDlgLayout.h"

using namespace dv::app;

namespace dv::app {
// Declared inside dv::app so gtest finds it through argument-dependent lookup and prints Placement
// values in failure messages.
std::ostream& operator<<(std::ostream& os, const Placement& p) {
    return os << "(" << p.x << "," << p.y << "," << p.cx << "," << p.cy << ")";
}
}  // namespace dv::app

namespace {

// The input of a 1000 x 700 client area with a 20-pixel status bar at the dpi given.
MainLayoutInput Input(int dpi) {
    // m_bInit and both dpi fields are set by hand, so ScaleX and ScaleY scale by dpi/96. For
    // example, 200 becomes 300 at 144 dpi.
    CDpiScale scale;
    scale.m_bInit = 1;
    scale.m_nDpiX = dpi;
    scale.m_nDpiY = dpi;
    MainLayoutInput in;
    in.clientWidth = 1000;
    in.clientHeight = 700;
    in.statusHeight = 20;
    in.panelWidth = scale.ScaleX(200);
    in.panelWidthGap = scale.ScaleX(210);
    in.thumbHeight = scale.ScaleY(130);
    in.thumbHeightGap = scale.ScaleY(140);
    return in;
}

// dpi and the five flags feed showPanel, showThumbnail, panelLeft, thumbnailTop and
// thumbnailFullWidth, in that order. The three Placements are the expected results.
struct LayoutRow {
    const char* name;
    int dpi, showPanel, showThumb, menuLR, tntb, tnPriority;
    Placement panel, thumb, image;
};

// H = 680. At 96 dpi: P 200, PG 210, T 130, TG 140; at 144 dpi: 300, 315, 195, 210.
const LayoutRow kLayoutRows[] = {
    {"plain", 96, 1, 1, 0, 0, 0, {800, 0, 200, 680}, {0, 550, 790, 130}, {0, 0, 790, 540}},
    {"panel left", 96, 1, 1, 1, 0, 0, {0, 0, 200, 680}, {210, 550, 790, 130}, {210, 0, 790, 540}},
    {"thumbnails on top", 96, 1, 1, 0, 1, 0, {800, 0, 200, 680}, {0, 0, 790, 130}, {0, 140, 790, 540}},
    {"thumbnails full width", 96, 1, 1, 0, 0, 1, {800, 0, 200, 540}, {0, 550, 1000, 130}, {0, 0, 790, 540}},
    {"full width on top", 96, 1, 1, 0, 1, 1, {800, 140, 200, 540}, {0, 0, 1000, 130}, {0, 140, 790, 540}},
    {"full width, panel left", 96, 1, 1, 1, 0, 1, {0, 0, 200, 540}, {0, 550, 1000, 130}, {210, 0, 790, 540}},
    {"panel hidden", 96, 0, 1, 0, 0, 0, {800, 0, 200, 680}, {0, 550, 1000, 130}, {0, 0, 1000, 540}},
    {"panel hidden, was left", 96, 0, 1, 1, 0, 0, {0, 0, 200, 680}, {0, 550, 1000, 130}, {0, 0, 1000, 540}},
    {"thumbnails hidden", 96, 1, 0, 0, 0, 0, {800, 0, 200, 680}, {0, 550, 790, 130}, {0, 0, 790, 680}},
    {"thumbnails hidden, full width top", 96, 1, 0, 0, 1, 1, {800, 0, 200, 680}, {0, 0, 1000, 130}, {0, 0, 790, 680}},
    {"both hidden", 96, 0, 0, 1, 1, 1, {0, 0, 200, 680}, {0, 0, 1000, 130}, {0, 0, 1000, 680}},
    {"plain at 144 dpi", 144, 1, 1, 0, 0, 0, {700, 0, 300, 680}, {0, 485, 685, 195}, {0, 0, 685, 470}},
    {"panel left at 144 dpi", 144, 1, 1, 1, 1, 0, {0, 0, 300, 680}, {315, 0, 685, 195}, {315, 210, 685, 470}},
};

}  // namespace

// The "plain" row works out as follows. The height H is 700 - 20 = 680. The panel sits at x 1000 -
// 200 = 800. The image is 1000 - 210 = 790 wide. The thumbnails start at y 680 - 130 = 550. The
// image is 680 - 140 = 540 high.
TEST(MainLayout, PanelThumbnailAndImageAreaFollowTheDesignFlags) {
    for (const LayoutRow& r : kLayoutRows) {
        MainLayoutInput in = Input(r.dpi);
        in.showPanel = r.showPanel;
        in.showThumbnail = r.showThumb;
        in.panelLeft = r.menuLR;
        in.thumbnailTop = r.tntb;
        in.thumbnailFullWidth = r.tnPriority;
        const MainLayout out = ComputeMainLayout(in);
        // The status bar always takes the bottom 20 pixels across the full width, whatever the
        // flags.
        EXPECT_EQ(out.status, (Placement{0, 680, 1000, 20})) << r.name;
        EXPECT_EQ(out.panel, r.panel) << r.name;
        EXPECT_EQ(out.thumbnail, r.thumb) << r.name;
        EXPECT_EQ(out.imageArea, r.image) << r.name;
        EXPECT_EQ(out.image[0], r.image) << r.name << ": one camera fills the area";
        EXPECT_EQ(out.panelShown, r.showPanel != 0) << r.name;
        EXPECT_EQ(out.thumbnailShown, r.showThumb != 0) << r.name;
    }
}

// Side by side, the area is 790 wide with a half of 395. Window 0 is half - split - 5 wide, and
// window 1 starts 10 pixels later. Split 50 gives 340 and x 350, and window 1 takes the remaining
// 440. Stacked works the same on the height, with 270 - 5 = 265.
TEST(MainLayout, TwoCameraWindowsAroundTheSplitter) {
    struct Row {
        const char* name;
        int clientWidth, sideBySide, split;
        Placement w0, w1;
    } rows[] = {
        // Image area (0, 0, 790, 540) at 96 dpi; a 1001-wide client gives 791 (half 395).
        {"side by side", 1000, 1, 0, {0, 0, 390, 540}, {400, 0, 390, 540}},
        {"side by side, split 50", 1000, 1, 50, {0, 0, 340, 540}, {350, 0, 440, 540}},
        {"side by side, split -100", 1000, 1, -100, {0, 0, 490, 540}, {500, 0, 290, 540}},
        {"side by side, odd width (the second keeps half + S - 5)", 1001, 1, 0, {0, 0, 390, 540}, {400, 0, 390, 540}},
        {"stacked", 1000, 0, 0, {0, 0, 790, 265}, {0, 275, 790, 265}},
        {"stacked, split -30", 1000, 0, -30, {0, 0, 790, 295}, {0, 305, 790, 235}},
        // Nothing is corrected when a window becomes empty or negative.
        {"split past the edge", 1000, 1, 400, {0, 0, -10, 540}, {0, 0, 790, 540}},
    };
    for (const Row& r : rows) {
        MainLayoutInput in = Input(96);
        in.clientWidth = r.clientWidth;
        in.twoCameras = 1;
        in.sideBySide = r.sideBySide;
        in.splitPos = r.split;
        const MainLayout out = ComputeMainLayout(in);
        EXPECT_EQ(out.image[0], r.w0) << r.name;
        EXPECT_EQ(out.image[1], r.w1) << r.name;
    }
}

// With one camera, splitPos and sideBySide have no effect, and image[0] is the whole area.
TEST(MainLayout, OneCameraIgnoresTheSplitter) {
    MainLayoutInput in = Input(96);
    in.splitPos = 123;
    in.sideBySide = 0;
    EXPECT_EQ(ComputeMainLayout(in).image[0], (Placement{0, 0, 790, 540}));
}

// The larger of the x and y moves picks the orientation, and a tie keeps flg. splitPos is the area
// centre minus the cursor, for example 0 + 395 - 200 = 195. It is not clamped.
TEST(MainLayout, SplitterFollowsTheDominantDirectionAndCentresTheGap) {
    struct Row {
        const char* name;
        Placement area;
        POINT last, p;
        int flg;
        int wantFlg, wantSplit;
    } rows[] = {
        {"horizontal move", {0, 0, 790, 540}, {100, 100}, {200, 110}, 0, 1, 395 - 200},
        {"vertical move", {0, 0, 790, 540}, {100, 100}, {105, 300}, 1, 0, 270 - 300},
        {"no move keeps side by side", {0, 0, 790, 540}, {300, 50}, {300, 50}, 1, 1, 395 - 300},
        {"no move keeps stacked", {0, 0, 790, 540}, {300, 50}, {300, 50}, 0, 0, 270 - 50},
        {"diagonal keeps the orientation", {0, 0, 790, 540}, {0, 0}, {10, 10}, 0, 0, 270 - 10},
        {"area offset by panel and thumbnails", {210, 140, 790, 540}, {0, 0}, {700, 5}, 0, 1, 395 + 210 - 700},
        {"stacked in an offset area", {210, 140, 790, 540}, {0, 0}, {1, 500}, 1, 0, 270 + 140 - 500},
        {"not limited", {0, 0, 790, 540}, {0, 0}, {-500, 0}, 1, 1, 395 + 500},
    };
    for (const Row& r : rows) {
        const SplitResult s = ComputeSplit(r.area, r.last, r.p, r.flg);
        EXPECT_EQ(s.sideBySide, r.wantFlg) << r.name;
        EXPECT_EQ(s.splitPos, r.wantSplit) << r.name;
    }
    // The gap lands on the cursor: the layout puts its centre at p.
    MainLayoutInput in = Input(96);
    in.twoCameras = 1;
    const SplitResult s = ComputeSplit({0, 0, 790, 540}, {0, 0}, {321, 1}, 1);
    in.splitPos = s.splitPos;
    const MainLayout out = ComputeMainLayout(in);
    EXPECT_EQ(out.image[0].x + out.image[0].cx + kSplitterGap / 2, 321);
    EXPECT_EQ(out.image[1].x - kSplitterGap / 2, 321);
}

// The hit rectangle is the union of the two windows, gap included, from 0 to 390 + 400 = 790.
TEST(MainLayout, SplitterHitRectSpansBothWindows) {
    const RECT r = SplitterHitRect({0, 0, 390, 540}, {400, 0, 390, 540});
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 790);
    EXPECT_EQ(r.bottom, 540);
}

// Up moves to the next of 50, 100, 200, 400, 800 and 1600. Anything at or above 1600 gives 0, and
// negatives stay as they are. Down moves to the previous step. 0 and below give 1600, 1 to 50 give
// 0, and values above 1600 stay unchanged.
TEST(MainLayout, ZoomSteps) {
    const int up[][2] = {{1600, 0},  {5000, 0},  {800, 1600}, {1599, 1600}, {400, 800}, {799, 800},
                         {200, 400}, {399, 400}, {100, 200},  {199, 200},   {50, 100},  {99, 100},
                         {0, 50},    {49, 50},   {-5, -5}};
    for (const auto& r : up) EXPECT_EQ(ZoomStepUp(r[0]), r[1]) << "up from " << r[0];
    const int down[][2] = {{0, 1600},  {-3, 1600}, {1, 0},     {50, 0},     {51, 50},   {100, 50},
                           {101, 100}, {200, 100}, {201, 200}, {400, 200},  {401, 400}, {800, 400},
                           {801, 800}, {1600, 800}, {1601, 1601}};
    for (const auto& r : down) EXPECT_EQ(ZoomStepDown(r[0]), r[1]) << "down from " << r[0];
}

TEST(MainLayout, FullScreenPutsTheStatusBarBelowTheMonitor) {
    // y is the monitor top minus the third argument, and the height grows by both extras. For the
    // second call that is 100 - 18 = 82 and 1080 + 22 + 18.
    EXPECT_EQ(FullScreenPlacement({0, 0, 1024, 768}, 20, 19), (Placement{0, -19, 1024, 768 + 20 + 19}));
    EXPECT_EQ(FullScreenPlacement({1024, 100, 2944, 1180}, 22, 18), (Placement{1024, 82, 1920, 1080 + 22 + 18}));

    const RECT monitors[] = {{0, 0, 1024, 768}, {1024, 0, 2944, 1080}};
    // The result is the index of the monitor holding the point. It is 0 when none does or the list
    // is empty.
    EXPECT_EQ(MonitorIndexAt(monitors, 2, {10, 10}), 0);
    EXPECT_EQ(MonitorIndexAt(monitors, 2, {1500, 900}), 1);
    EXPECT_EQ(MonitorIndexAt(monitors, 2, {5000, 10}), 0) << "none holds it";
    EXPECT_EQ(MonitorIndexAt(nullptr, 0, {10, 10}), 0);
}

// The peeking flag carries over between calls, so the steps must run in this order. Entering the
// bottom 20 pixels (y 748 and up) returns -20. Leaving returns +20. Staying on either side returns
// 0.
TEST(MainLayout, StatusPeekInTheBottomStrip) {
    const RECT m = {0, 0, 1024, 768};
    struct Step {
        POINT cursor;
        int change, peeking;
    } steps[] = {
        {{10, 700}, 0, 0},    // outside, not peeking
        {{10, 748}, -20, 1},  // the strip starts 20 pixels above the bottom
        {{10, 760}, 0, 1},    // still in: nothing more
        {{10, 747}, 20, 0},   // out again
        {{10, 747}, 0, 0},
        {{2000, 760}, 0, 0},  // beside the monitor
    };
    int peeking = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(PeekHeightChange(m, s.cursor, peeking), s.change) << s.cursor.x << "," << s.cursor.y;
        EXPECT_EQ(peeking, s.peeking);
    }
}
