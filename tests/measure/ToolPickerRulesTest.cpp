// The pickers' rules without windows: placement clamp, leaving tolerance, highlight and choice,
// item kinds and label texts.
#include <gtest/gtest.h>

#include "app/MeasureApp.h"
#include "measure/PopupPlacement.h"
#include "measure/ToolPickerDlg.h"
#include "measure/ToolPopupDlg.h"
#include "res/ids_app.h"
#include "res/ids_tools.h"

TEST(PopupPlacement, ClampsIntoTheMonitorUnderTheCursor) {
    const RECT monitors[] = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
    const SIZE size = {150, 100};
    const struct {
        POINT corner, cursor, want;
    } rows[] = {
        {{1850, 500}, {1900, 550}, {1760, 500}},   // past the right edge: 10 inside it
        {{-60, -20}, {10, 30}, {10, 10}},           // past left and top
        {{1800, 1000}, {1900, 1050}, {1760, 970}},  // right and bottom
        {{3100, 950}, {3150, 1000}, {3040, 914}},   // second monitor: kept on it
        {{1880, 300}, {1950, 350}, {1930, 300}},    // left of the second monitor
        {{500, 500}, {5000, 5000}, {500, 500}},     // cursor on no monitor: unclamped
        {{100, 100}, {150, 150}, {100, 100}},       // inside: unchanged
    };
    for (const auto& r : rows) {
        const POINT p = ClampToMonitor(r.corner, size, r.cursor, monitors, 2);
        EXPECT_EQ(p.x, r.want.x) << r.corner.x << "," << r.corner.y;
        EXPECT_EQ(p.y, r.want.y) << r.corner.x << "," << r.corner.y;
    }
    // The first monitor that holds the cursor wins, and the tests run in their order: a popup
    // wider than the monitor ends at right - w - 10 even after the left test.
    const RECT overlapping[] = {{0, 0, 100, 100}, {0, 0, 1000, 1000}};
    const POINT p = ClampToMonitor(POINT{-5, 0}, SIZE{150, 50}, POINT{50, 50}, overlapping, 2);
    EXPECT_EQ(p.x, 100 - 150 - 10);
    EXPECT_EQ(ClampToMonitor(POINT{3, 4}, size, POINT{1, 1}, nullptr, 0).x, 3);
}

TEST(PopupLifeCycle, CursorLeavesOnlyBeyondTheTolerance) {
    const RECT w = {100, 100, 250, 200};
    const struct {
        POINT cursor;
        int tolerance;
        bool left;
    } rows[] = {{{150, 150}, 0, false}, {{250, 150}, 0, true}, {{99, 150}, 0, true},
                {{290, 150}, 50, false}, {{299, 249}, 50, false}, {{300, 150}, 50, true},
                {{150, 49}, 50, true},   {{399, 150}, 150, false}};
    for (const auto& r : rows)
        EXPECT_EQ(CToolPopupDlg::CursorLeft(w, r.cursor, r.tolerance), r.left)
            << r.cursor.x << "," << r.cursor.y << " tolerance " << r.tolerance;
    EXPECT_EQ(kPopupTimer, 1224u);
    EXPECT_EQ(kPopupTimerMs, 50u);
    EXPECT_EQ(PickerDefinition(PickerType::Drawing).tolerance, 50);
    EXPECT_EQ(PickerDefinition(PickerType::Length).tolerance, 0);
}

TEST(ToolPicker, PressingTheHighlightedButtonKeepsTheKind) {
    int last = 2;
    PickerState s;
    s.highlight = last;
    s.Press(2, 2, last);  // the highlighted one: highlight off, nothing picked
    EXPECT_EQ(s.highlight, -1);
    EXPECT_EQ(s.chosen, 0);
    EXPECT_EQ(last, 2);
    s.Press(4, 4, last);
    EXPECT_EQ(s.highlight, 4);
    EXPECT_EQ(s.chosen, 1);
    EXPECT_EQ(last, 4);
    s.Press(4, 4, last);  // pressed again: the kind and the choice stay
    EXPECT_EQ(s.highlight, -1);
    EXPECT_EQ(s.chosen, 1);
    EXPECT_EQ(last, 4);
}

TEST(ToolPicker, ButtonsKindsAndLabels) {
    const struct {
        PickerType type;
        int pick;
        int item;
        UINT label;
    } rows[] = {
        {PickerType::Length, 0, 0, IDS_MTEXT_LENGTH_2POINTS},  {PickerType::Length, 1, 1, IDS_MTEXT_LENGTH_CIRCLE},
        {PickerType::Length, 4, 4, IDS_MTEXT_LENGTH_2CIRCLES}, {PickerType::Area, 0, 5, IDS_MTEXT_AREA_POLYGON},
        {PickerType::Area, 1, 6, IDS_MTEXT_AREA_CIRCLE},       {PickerType::Area, 3, 8, IDS_MTEXT_AREA_PARALLELOGRAM},
        {PickerType::Angle, 0, 9, IDS_MTEXT_ANGLE_3POINTS},    {PickerType::Angle, 1, 10, IDS_MTEXT_ANGLE_2LINES},
        {PickerType::Drawing, 0, 11, IDS_MTEXT_DRAW_CROSSLINE}, {PickerType::Drawing, 2, 12, IDS_MTEXT_DRAW_SCALE},
        {PickerType::Drawing, 3, 13, IDS_MTEXT_DRAW_TEXT},     {PickerType::Drawing, 1, -1, IDS_MTEXT_DRAW_CROSSLINE},
        {PickerType::Drawing, 7, -1, IDS_MTEXT_DRAW_CROSSLINE}, {PickerType::Area, 4, -1, IDS_MTEXT_AREA_POLYGON},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(ItemKindOf(r.type, r.pick), r.item) << static_cast<int>(r.type) << "/" << r.pick;
        EXPECT_EQ(PickerLabelId(r.type, r.pick), r.label) << static_cast<int>(r.type) << "/" << r.pick;
    }
    // Each kind button sits at the grid index of its kind, so the last kind is its highlight.
    for (PickerType t : {PickerType::Length, PickerType::Area, PickerType::Angle, PickerType::Drawing}) {
        const PickerDef& d = PickerDefinition(t);
        for (int k = 0; k < kPickerButtons; ++k) {
            if (d.buttons[k].action == PickerAction::Kind) {
                EXPECT_EQ(d.buttons[k].kind, k);
            }
        }
    }
    EXPECT_EQ(PickerDefinition(PickerType::Length).buttons[4].id, static_cast<UINT>(IDC_PICK_TWO_CIRCLES));
    EXPECT_EQ(PickerDefinition(PickerType::Drawing).buttons[4].action, PickerAction::Sight);
    EXPECT_EQ(PickerDefinition(PickerType::Drawing).buttons[1].action, PickerAction::Grid);
    CMeasureWorkspace& ws = theApp.m_workspace;
    EXPECT_EQ(&LastPickedKind(ws, PickerType::Area), &ws.m_nPickArea);
    EXPECT_EQ(&LastPickedKind(ws, PickerType::Drawing), &ws.m_nPickDraw);
}
