// The overlay popups' rules without windows: the grid and sight-circle defaults, the grid's
// "規定値", the clamps of the grid width and of the circle count and pitch, the unit names.
#include <gtest/gtest.h>

#include <cwchar>

#include "app/MeasureApp.h"
#include "app/SettingsMeasure.h"
#include "measure/LineSetDlg.h"
#include "measure/TargetSetDlg.h"

TEST(OverlayDefaults, GridAndSightCirclesStartFromTheirTables) {
    // Each grid field is first set to 1 and the circle count to 99, so a check below can only pass
    // if DefaultMeasureSettings wrote that field itself.
    theApp.m_Grid = GridSettings{1, 1, 1, 1, 1, 1, 1};
    theApp.m_Target.CircleNum = 99;
    DefaultMeasureSettings(theApp);
    const GridSettings& g = theApp.m_Grid;
    EXPECT_EQ(g.ShowFlg, 0);
    EXPECT_EQ(g.Color, 0xFF8000);
    EXPECT_EQ(g.OffsetX, 0);
    EXPECT_EQ(g.OffsetY, 0);
    // The start-up grid width is 0, while the defaults button tested below sets 1, so the two
    // paths are checked separately.
    EXPECT_EQ(g.Width, 0);
    EXPECT_EQ(g.Save, 0);
    EXPECT_EQ(g.Interval, 100);

    const TargetSettings& t = theApp.m_Target;
    // Each row carries the field's name, so a failure in the loop reports which target field
    // differs.
    struct {
        const char* name;
        int value, expected;
    } const cases[] = {
        {"ShowCrossLine", t.ShowCrossLine, 0}, {"ShowCircle", t.ShowCircle, 0},
        {"ShowText", t.ShowText, 0},           {"Pos.x", static_cast<int>(t.Pos.x), 320},
        {"Pos.y", static_cast<int>(t.Pos.y), 240}, {"Interval", t.Interval, 60},
        {"DrawCenter", t.DrawCenter, 0},       {"CirclePenStyle", t.CirclePenStyle, 0},
        {"CircleWidth", t.CircleWidth, 1},     {"CircleColor", t.CircleColor, 0x00FF00},
        {"LinePenStyle", t.LinePenStyle, 0},   {"LineWidth", t.LineWidth, 1},
        {"LineColor", t.LineColor, 0x0000FF},  {"CircleNum", t.CircleNum, 5},
        {"ShowPitch", t.ShowPitch, 1},         {"Unit", t.Unit, 4},
        {"SaveFlg", t.SaveFlg, 0},             {"TextColor", t.TextColor, 0x0000FF},
        {"Font.lfHeight", static_cast<int>(t.Font.lfHeight), 16}, {"Font.lfCharSet", t.Font.lfCharSet, 128},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
    EXPECT_STREQ(t.Font.lfFaceName, L"MS UI Gothic");
}

TEST(GridDefaultsButton, ResetsEverythingButWhetherTheGridIsShown) {
    // Both ShowFlg values are tried, to show that the reset carries the flag through whatever it
    // was.
    for (int shown : {0, 1}) {
        GridSettings g{shown, 0x123456, -17, 250, 3, 1, 7};
        ResetGridDefaults(g);
        EXPECT_EQ(g.ShowFlg, shown);
        EXPECT_EQ(g.Color, 0xFF8000);
        EXPECT_EQ(g.Interval, 100);
        EXPECT_EQ(g.OffsetX, 0);
        EXPECT_EQ(g.OffsetY, 0);
        EXPECT_EQ(g.Width, 1);
        EXPECT_EQ(g.Save, 0);
    }
}

TEST(OverlayClamps, GridWidthCircleCountAndPitch) {
    // Widths are held to 1..3: -5 and 0 become 1, and 4 and 1000 become 3.
    const int widths[][2] = {{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {1000, 3}};
    for (const auto& w : widths) EXPECT_EQ(ClampGridWidth(w[0]), w[1]) << w[0];
    // Circle counts are held to 1..50, so 51 and 1000000 both give 50.
    const int counts[][2] = {{-1, 1}, {0, 1}, {1, 1}, {50, 50}, {51, 50}, {1000000, 50}};
    for (const auto& c : counts) EXPECT_EQ(ClampCircleCount(c[0]), c[1]) << c[0];
    // Pitch has only a lower bound of 1: 100000 passes unchanged.
    const int pitches[][2] = {{-3, 1}, {0, 1}, {1, 1}, {60, 60}, {100000, 100000}};
    for (const auto& p : pitches) EXPECT_EQ(ClampCirclePitch(p[0]), p[1]) << p[0];
}

TEST(OverlayClamps, TargetUnitNames) {
    // Units 4 and 5 both read "pixel"; the loop stops at 5, so no larger index is checked.
    const wchar_t* const names[] = {L"um", L"mm", L"cm", L"m", L"pixel", L"pixel"};
    for (int unit = 0; unit < 6; ++unit) {
        wchar_t text[16];
        TargetUnitName(text, 16, unit);
        EXPECT_STREQ(text, names[unit]) << unit;
    }
}
