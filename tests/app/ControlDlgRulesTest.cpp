// The control panel's rules with plain values: the navigator geometry and drag, the group heights,
// the display order of the groups, which labels can act, which are drawn active and which icon
// each shows.
#include <gtest/gtest.h>

#include "app/ControlDlg.h"
#include "app/DpiScale.h"

using namespace dv::app;

namespace {

// Formats a RECT as "(left,top,right,bottom)", so a failed EXPECT_EQ shows all four edges in one
// string.
std::string Str(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// Builds a CDpiScale with its init flag set and the same DPI on both axes, so scaling is fixed by
// the argument.
CDpiScale DpiOf(int dpi) {
    CDpiScale s;
    s.m_bInit = 1;
    s.m_nDpiX = s.m_nDpiY = dpi;
    return s;
}

}  // namespace

// Each case gives an area, a picture size and the rectangle expected. In the taller case the
// fitted width is 100 * 100 / 400 = 25, the offset (200 - 25) / 2 truncates to 87, and 87 is taken
// off each side, so the result is 26 wide.
TEST(ControlDlgNavigator, FitImageRectKeepsThePicturesAspectCentred) {
    const struct {
        RECT area;
        int w, h;
        RECT expected;
    } cases[] = {
        {{0, 0, 200, 100}, 400, 100, {0, 25, 200, 75}},     // wider: full width, centred vertically
        {{0, 0, 200, 100}, 100, 400, {87, 0, 113, 100}},    // taller: 25 wide, (200 - 25) / 2 off each side
        {{10, 20, 210, 120}, 400, 200, {10, 20, 210, 120}}, // the same aspect: the area itself
        {{10, 20, 210, 120}, 0, 0, {10, 20, 210, 120}},     // no pixels: the area's own size
        {{10, 20, 110, 120}, 10000, 1, {10, 69, 110, 71}},  // a fitted height of 0 counts as 1
        {{5, 5, 5, 40}, 640, 480, {5, 5, 5, 40}},           // an area without width stays as it is
    };
    // The failure message names the picture size, because several cases share one area.
    for (const auto& c : cases)
        EXPECT_EQ(Str(FitNavigatorRect(c.area, c.w, c.h)), Str(c.expected)) << c.w << "x" << c.h;

    // `empty` is never created, so it behaves like a null image: the area comes back unchanged.
    // The 400 x 100 picture gives the same result as the first table row.
    CDibImage empty, picture;
    ASSERT_TRUE(picture.Create(400, 100, 24));
    const RECT area = {0, 0, 200, 100};
    EXPECT_EQ(Str(CControlDlg::FitImageRect(area, &empty)), Str(area));
    EXPECT_EQ(Str(CControlDlg::FitImageRect(area, nullptr)), Str(area));
    EXPECT_EQ(Str(CControlDlg::FitImageRect(area, &picture)), Str(RECT{0, 25, 200, 75}));
}

// The results are relative to the fitted rectangle's own origin, at a scale of 200 / 400 = 0.5. So
// {100,0,300,100} becomes {50,0,150,50}, and {3,3,7,7} becomes 1.5 and 3.5, truncated to
// {1,1,3,3}. A picture width of 0 gives an empty rectangle.
TEST(ControlDlgNavigator, VisibleRectScaledIntoTheFittedRectTruncated) {
    const RECT fitted = {0, 25, 200, 75};  // 400 x 100 picture at half size
    EXPECT_EQ(Str(ScaleVisibleRect(fitted, 400, 100, RECT{100, 0, 300, 100})), Str(RECT{50, 0, 150, 50}));
    EXPECT_EQ(Str(ScaleVisibleRect(fitted, 400, 100, RECT{3, 3, 7, 7})), Str(RECT{1, 1, 3, 3}));
    EXPECT_EQ(Str(ScaleVisibleRect(fitted, 0, 100, RECT{3, 3, 7, 7})), Str(RECT{}));
}

// The cases fit step = delta * picture / area, truncated towards zero. For example, 10 * 400 / 200
// = 20 and 1 * 1280 / 190 = 6.7, which gives 6. A zero area or a zero picture gives 0.
TEST(ControlDlgNavigator, DragStepUsesTheWholeAreaInFloatingPoint) {
    EXPECT_EQ(NavigatorDragStep(10, 200, 400), 20);
    EXPECT_EQ(NavigatorDragStep(-3, 200, 400), -6);
    EXPECT_EQ(NavigatorDragStep(2, 300, 200), 1);    // 1.33 truncated
    EXPECT_EQ(NavigatorDragStep(-2, 300, 200), -1);  // towards zero
    // A picture larger than the area by more than the area's width: an integer scale would be 0.
    EXPECT_EQ(NavigatorDragStep(1, 190, 1280), 6);
    EXPECT_EQ(NavigatorDragStep(5, 0, 400), 0);
    EXPECT_EQ(NavigatorDragStep(5, 200, 0), 0);
}

// The visible part is 100 x 100 inside a 400 x 300 picture. It is clamped to left 0..300 and top
// 0..200, and its size never changes.
TEST(ControlDlgNavigator, DragStopsAtEachEdgeKeepingTheSize) {
    const RECT v = {100, 100, 200, 200};
    const struct {
        int dx, dy;
        RECT expected;
    } cases[] = {
        {30, -20, {130, 80, 230, 180}},   // inside: moved as asked
        {-150, 0, {0, 100, 100, 200}},    // past the left edge
        {250, 0, {300, 100, 400, 200}},   // past the right edge
        {0, -150, {100, 0, 200, 100}},    // past the top
        {0, 150, {100, 200, 200, 300}},   // past the bottom
        {-500, 500, {0, 200, 100, 300}},  // past two edges at once
    };
    // The width and height are checked separately, so a clamp that moved only one edge would still
    // fail.
    for (const auto& c : cases) {
        const RECT r = DragVisibleRect(v, c.dx, c.dy, 400, 300);
        EXPECT_EQ(Str(r), Str(c.expected)) << c.dx << "," << c.dy;
        EXPECT_EQ(r.right - r.left, 100);
        EXPECT_EQ(r.bottom - r.top, 100);
    }
}

// The 144 DPI row is the 96 DPI row times 1.5, with halves rounded up: 23 becomes 34.5 and then
// 35, and 41 becomes 61.5 and then 62.
TEST(ControlDlgLayout, GroupHeightsAt96And144Dpi) {
    const struct {
        int dpi;
        int header;
        int u, m, c, g;
    } cases[] = {{96, 24, 23, 6, 30, 41}, {144, 36, 35, 9, 45, 62}};
    for (const auto& t : cases) {
        CDpiScale dpi = DpiOf(t.dpi);
        const PanelUnits units = PanelUnitsFor(dpi);
        EXPECT_EQ(units.u, t.u);
        EXPECT_EQ(units.m, t.m);
        EXPECT_EQ(units.c, t.c);
        EXPECT_EQ(units.g, t.g);
        // Every header gets the same height here, so each group's label rows start at the same
        // offset.
        int headers[kPanelGroupCount];
        std::fill(std::begin(headers), std::end(headers), t.header);
        PANELGROUP groups[kPanelGroupCount];
        BuildPanelGroups(groups, units, headers);
        // Row counts per group, in group index order. They drive the expanded heights checked
        // below.
        const int rows[kPanelGroupCount] = {3, 6, 3, 4, 8, 3, 3};
        for (int k = 0; k < kPanelGroupCount; ++k) {
            SCOPED_TRACE("dpi " + std::to_string(t.dpi) + " group " + std::to_string(k));
            const PANELGROUP& g = groups[k];
            EXPECT_EQ(g.headerY, 0);
            EXPECT_EQ(g.frameY, 0);
            EXPECT_EQ(g.expanded, 1);
            // At 96 DPI, label 0 sits at 24 + 6 = 30 and label 9 at 30 + 9 * 23 = 237.
            EXPECT_EQ(g.labelY[0], t.header + t.m);
            EXPECT_EQ(g.labelY[9], t.header + t.m + 9 * t.u);
            // For example, group 1 at 96 DPI: the frame is 6 * 23 + 30 = 168 and the group is 6 *
            // 23 + 41 = 179.
            EXPECT_EQ(g.frameHeightExpanded, rows[k] * t.u + t.c);
            EXPECT_EQ(g.groupHeightExpanded, rows[k] * t.u + t.g);
            // A collapsed frame shrinks to its header. The collapsed group keeps height c.
            EXPECT_EQ(g.frameHeightCollapsed, t.header);
            EXPECT_EQ(g.groupHeightCollapsed, t.c);
        }
        // Only groups 5 and 6 hold a list, placed just below their label rows: 8 * 23 + 30 = 214
        // at 96 DPI. Other groups keep listY 0.
        EXPECT_EQ(groups[5].listY, 8 * t.u + t.c);
        EXPECT_EQ(groups[6].listY, 4 * t.u + t.c);
        EXPECT_EQ(groups[0].listY, 0);
        EXPECT_EQ(groups[5].listId, 3011);
        EXPECT_EQ(groups[6].listId, 3014);
        // The list decides the measurement group's height.
        SetGroupListHeight(groups[5], 300, dpi.ScaleY(11));
        EXPECT_EQ(groups[5].frameHeightExpanded, 8 * t.u + t.c + 300);
        EXPECT_EQ(groups[5].groupHeightExpanded, 8 * t.u + t.c + 300 + dpi.ScaleY(11));
        // Once collapsed, the list no longer counts: GroupHeight falls back to c.
        groups[5].expanded = 0;
        EXPECT_EQ(GroupHeight(groups[5]), t.c);
    }
}

// A valid permutation of 0..6 is used as the order as it stands. A duplicate, a missing value or
// an out-of-range value, in any position, gives the identity order.
TEST(ControlDlgLayout, GroupOrderFromTheSettingsOrTheDefaultWhenNoPermutation) {
    const struct {
        int numbers[kCategoryCount];
        int expected[kCategoryCount];
    } cases[] = {
        {{0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6}},
        {{6, 5, 4, 3, 2, 1, 0}, {6, 5, 4, 3, 2, 1, 0}},
        {{1, 0, 2, 3, 4, 6, 5}, {1, 0, 2, 3, 4, 6, 5}},
        {{0, 0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5, 6}},   // a group twice, one never
        {{7, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6}},   // a value naming no group
        {{-1, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6}},
        {{6, 5, 4, 3, 2, 1, 99}, {0, 1, 2, 3, 4, 5, 6}},  // the bad value last
    };
    for (const auto& c : cases) {
        CategorySetting categories[kCategoryCount];
        // The show flag is set to 1 in every case, so only the numbers vary between cases.
        for (int k = 0; k < kCategoryCount; ++k) categories[k] = {c.numbers[k], 1};
        int order[kPanelGroupCount];
        PanelGroupOrder(categories, order);
        EXPECT_TRUE(std::equal(std::begin(order), std::end(order), std::begin(c.expected))) << c.numbers[0];
    }
}

// Judging by these cases, a line moves 10 and a page moves 20. Thumb codes take the track
// argument, top and bottom give 0 and the maximum, and SB_ENDSCROLL keeps the current position.
TEST(ControlDlgLayout, ScrollSteps) {
    EXPECT_EQ(PanelScrollTarget(SB_LINEUP, 50, 0, 300), 40);
    EXPECT_EQ(PanelScrollTarget(SB_LINEDOWN, 50, 0, 300), 60);
    EXPECT_EQ(PanelScrollTarget(SB_PAGEUP, 50, 0, 300), 30);
    EXPECT_EQ(PanelScrollTarget(SB_PAGEDOWN, 50, 0, 300), 70);
    EXPECT_EQ(PanelScrollTarget(SB_THUMBTRACK, 50, 123, 300), 123);
    EXPECT_EQ(PanelScrollTarget(SB_THUMBPOSITION, 50, 124, 300), 124);
    EXPECT_EQ(PanelScrollTarget(SB_TOP, 50, 0, 300), 0);
    EXPECT_EQ(PanelScrollTarget(SB_BOTTOM, 50, 0, 300), 300);
    EXPECT_EQ(PanelScrollTarget(SB_ENDSCROLL, 50, 0, 300), 50);
}

// The item ids are not in ascending order: item 16 holds 3032 and item 17 holds 3031.
TEST(ControlDlgItems, TablesHoldEveryLabelOnceInItsGroup) {
    PANELITEM items[kPanelItemCount];
    BuildPanelItems(items);
    EXPECT_EQ(items[16].id, 3032);
    EXPECT_EQ(items[17].id, 3031);
    EXPECT_EQ(items[18].id, 3033);
    EXPECT_EQ(items[24].id, 3225);
    int inGroups[kPanelItemCount] = {};
    // Zero entries in a group's label list are padding and match nothing, which is what the `id
    // &&` guard ensures.
    for (const PanelGroupDef& g : kPanelGroups)
        for (int id : g.labelIds)
            for (int i = 0; id && i < kPanelItemCount; ++i)
                if (items[i].id == id) ++inGroups[i];
    // Item 18 belongs to no group. Every other item appears in exactly one group.
    for (int i = 0; i < kPanelItemCount; ++i) EXPECT_EQ(inGroups[i], i == 18 ? 0 : 1) << "label " << i;
}

TEST(ControlDlgItems, UsabilityByModeTypeAndTrigger) {
    PANELITEM items[kPanelItemCount];
    BuildPanelItems(items);
    // By default the label is visible, the camera offers trigger mode, and the check is not made
    // for the cursor.
    auto usable = [&](int i, int mode, int type, bool trigger = true, bool forCursor = false, bool visible = true) {
        return PanelLabelUsable(items[i], i, visible, LabelContext{mode, type, trigger}, forCursor);
    };
    // These labels are usable in live mode only. Modes 0 and 2 both bar them.
    const int barredInStill[] = {4, 11, 12, 14, 15, 17};
    for (int i = 0; i < kPanelItemCount; ++i) {
        const bool barred = std::find(std::begin(barredInStill), std::end(barredInStill), i) != std::end(barredInStill);
        EXPECT_TRUE(usable(i, 1, 95)) << "live, label " << i;
        EXPECT_EQ(usable(i, 0, 95), !barred) << "still, label " << i;
        EXPECT_EQ(usable(i, 2, 95), !barred) << "trigger mode, label " << i;
        EXPECT_FALSE(usable(i, 1, 95, true, false, false)) << "hidden, label " << i;
    }
    // Monitor settings only for camera types 91 to 99.
    const struct {
        int type;
        bool monitor;
    } types[] = {{67, false}, {90, false}, {91, true}, {95, true}, {99, true}, {100, false}};
    // Label 9 is usable only for camera types 91 through 99. The cases sit on both edges of that
    // range.
    for (const auto& t : types) EXPECT_EQ(usable(9, 1, t.type), t.monitor) << t.type;
    // Recording never with DirectShow (type 1), in any mode.
    EXPECT_FALSE(usable(17, 1, 1));
    EXPECT_TRUE(usable(17, 1, 67));
    // The trigger mode needs a camera that offers it; the hand cursor does not ask.
    EXPECT_FALSE(usable(2, 1, 67, false));
    EXPECT_TRUE(usable(2, 1, 67, false, true));
    // Two marked files make multi focus usable in still mode.
    items[14].usableStill = 1;
    EXPECT_TRUE(usable(14, 0, 67));
}

TEST(ControlDlgItems, ActiveLabels) {
    ActiveContext c;
    // Labels 0, 1 and 2 are each active for exactly one display mode: 1, 0 and 2 respectively.
    c.displayMode = 1;
    EXPECT_TRUE(PanelLabelActive(0, c));
    EXPECT_FALSE(PanelLabelActive(1, c));
    c.displayMode = 0;
    EXPECT_TRUE(PanelLabelActive(1, c));
    c.displayMode = 2;
    EXPECT_TRUE(PanelLabelActive(2, c));
    EXPECT_FALSE(PanelLabelActive(0, c));
    c.binary = 1;
    c.autoIris = 2;
    c.profileMode = 1;
    c.recording = 1;
    for (int i : {10, 11, 16, 17}) EXPECT_TRUE(PanelLabelActive(i, c)) << i;
    // Profile mode 2 no longer lights label 16, while mode 1 does.
    c.profileMode = 2;  // dragging a line is not placing one
    EXPECT_FALSE(PanelLabelActive(16, c));
    const struct {
        int kind;
        int label;
    } kinds[] = {{0, 19}, {4, 19}, {5, 20}, {8, 20}, {9, 21}, {10, 21}, {11, 22}, {13, 22}, {14, -1}, {-1, -1}};
    for (const auto& k : kinds) {
        c.newItemKind = k.kind;
        for (int label = 19; label <= 22; ++label)
            EXPECT_EQ(PanelLabelActive(label, c), label == k.label) << "kind " << k.kind << " label " << label;
    }
}

// Icon cells are 22 pixels square. The x is label * 22, and the y is 0 when inactive and 22 when
// active.
TEST(ControlDlgItems, IconCellsByLabelActivityAndPickedKind) {
    const PickedKinds first;
    EXPECT_EQ(PanelIconCell(0, false, first).x, 0);
    EXPECT_EQ(PanelIconCell(0, true, first).y, 22);
    EXPECT_EQ(PanelIconCell(30, false, first).x, 30 * 22);
    EXPECT_EQ(PanelIconCell(30, false, first).y, 0);
    // Labels 19 to 22 use rows 44 and 66. Their column is a family base (0, 6, 12, 16) plus the
    // picked kind: 19 with kind 1 gives column 1, and 20 with kind 3 gives 6 + 3 = 9.
    PickedKinds kinds{1, 3, 1, 2};
    const struct {
        int label;
        int column;
    } cells[] = {{19, 1}, {20, 9}, {21, 13}, {22, 18}};
    for (const auto& c : cells) {
        EXPECT_EQ(PanelIconCell(c.label, false, kinds).x, c.column * 22) << c.label;
        EXPECT_EQ(PanelIconCell(c.label, false, kinds).y, 44);
        EXPECT_EQ(PanelIconCell(c.label, true, kinds).y, 66);
    }
    // A kind outside its family's range never reads beside the family's icons.
    PickedKinds bad{9, -1, 5, 40};
    // An out-of-range kind falls back to the family's base column.
    EXPECT_EQ(PanelIconCell(19, false, bad).x, 0);
    EXPECT_EQ(PanelIconCell(20, false, bad).x, 6 * 22);
    EXPECT_EQ(PanelIconCell(21, false, bad).x, 12 * 22);
    EXPECT_EQ(PanelIconCell(22, false, bad).x, 16 * 22);
}
