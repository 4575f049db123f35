// Calibration rules on entries: units per pixel with the links, arms kept valid, texts by
// decimals, scale bar presets, new entries and names.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "measure/Calibration.h"

namespace {

// Starts from a new entry and sets the real lengths x and y and the four arm lengths in Size: left
// and right for X, top and bottom for Y.
SCALEPARAM Entry(double x, double y, RECT arms) {
    SCALEPARAM e = NewScaleEntry(L"E", 1);
    e.x = x;
    e.y = y;
    e.Size = arms;
    return e;
}

}  // namespace

TEST(Calibration, UnitsPerPixelAndTheLinks) {
    SCALEPARAM e = Entry(10.0, 10.0, RECT{100, 100, 100, 100});
    // Units per pixel are each real length divided by its arm sum: 10 / (100 + 100) = 0.05.
    CalibrationUnits u = LinkCalibration(e, 0, 0);
    EXPECT_DOUBLE_EQ(u.x, 0.05);
    EXPECT_DOUBLE_EQ(u.y, 0.05);

    // X linked: a drag of the horizontal arms changes both directions.
    e = Entry(10.0, 99.0, RECT{50, 7, 150, 9});
    // The X link copies left and right into top and bottom (50 and 150), so Y becomes 10 / 200 =
    // 0.05 and e.y = 99 plays no part.
    u = LinkCalibration(e, 1, 0);
    EXPECT_DOUBLE_EQ(u.x, 0.05);
    EXPECT_DOUBLE_EQ(u.y, 0.05);
    EXPECT_EQ(e.Size.top, 50);
    EXPECT_EQ(e.Size.bottom, 150);

    // Y linked: the horizontal arms follow the vertical ones and X takes Y's value.
    e = Entry(99.0, 8.0, RECT{3, 10, 5, 30});
    // Y gives 8 / (10 + 30) = 0.2, which X takes over, while left and right are set to 10 and 30.
    u = LinkCalibration(e, 0, 1);
    EXPECT_DOUBLE_EQ(u.y, 0.2);
    EXPECT_DOUBLE_EQ(u.x, 0.2);
    EXPECT_EQ(e.Size.left, 10);
    EXPECT_EQ(e.Size.right, 30);

    // The text's values come without changing the entry.
    e = Entry(10.0, 20.0, RECT{100, 40, 100, 60});
    // Unlinked, Y would be 20 / (40 + 60) = 0.2. With the link the result is 0.05, yet the arms
    // are not rewritten.
    u = CalibrationOf(e, 1, 0);
    EXPECT_DOUBLE_EQ(u.y, 0.05);
    EXPECT_EQ(e.Size.top, 40);
}

TEST(Calibration, ArmsSummingToZeroAreRefusedAndValuesStayFinite) {
    // Sums of 0 and negative arms: CalibrationOf must still give finite values, and
    // LinkCalibration must raise every arm to at least 1.
    const RECT cases[] = {{0, 0, 0, 0}, {-5, 3, 5, -3}, {-40, -20, -20, -1}};
    for (const RECT& arms : cases) {
        SCALEPARAM e = Entry(10.0, 10.0, arms);
        const CalibrationUnits view = CalibrationOf(e, 0, 0);
        EXPECT_TRUE(std::isfinite(view.x) && std::isfinite(view.y));
        const CalibrationUnits u = LinkCalibration(e, 0, 0);
        EXPECT_GE(e.Size.left, 1);
        EXPECT_GE(e.Size.top, 1);
        EXPECT_GE(e.Size.right, 1);
        EXPECT_GE(e.Size.bottom, 1);
        EXPECT_TRUE(std::isfinite(u.x) && std::isfinite(u.y));
        EXPECT_DOUBLE_EQ(u.x, 10.0 / (e.Size.left + e.Size.right));
    }
    double v = 1.0;
    // Empty, non-numeric, infinite, NaN and overflowing texts are all refused and leave v as it
    // was.
    for (const wchar_t* bad : {L"", L"abc", L"inf", L"nan", L"1e400"}) {
        EXPECT_FALSE(ReadReal(bad, &v)) << testing::PrintToString(std::wstring(bad));
        EXPECT_EQ(v, 1.0);
    }
    EXPECT_TRUE(ReadReal(L"12.5", &v));
    EXPECT_EQ(v, 12.5);
}

TEST(Calibration, OnlyPositiveLengthsAreRead) {
    const struct {
        const wchar_t* text;
        bool read;
    } cases[] = {{L"-10", false}, {L"0", false}, {L"-0.0", false}, {L"1e-300", true}, {L"12.5", true}, {L"nan", false}};
    for (const auto& c : cases) {
        double v = 3.0;
        EXPECT_EQ(ReadLength(c.text, &v), c.read) << testing::PrintToString(std::wstring(c.text));
        if (!c.read) EXPECT_EQ(v, 3.0);
        else EXPECT_GT(v, 0.0);
    }
}

TEST(Calibration, TextsShowTwoToNineDecimalsElseOne) {
    const struct {
        int da;
        const wchar_t* want;
    } rows[] = {{1, L"X = 0.1 [mm/pixel]"}, {0, L"X = 0.1 [mm/pixel]"}, {10, L"X = 0.1 [mm/pixel]"},
                {-3, L"X = 0.1 [mm/pixel]"}, {2, L"X = 0.12 [mm/pixel]"}, {3, L"X = 0.123 [mm/pixel]"},
                {9, L"X = 0.123456789 [mm/pixel]"}};
    for (const auto& r : rows) {
        wchar_t text[64];
        FormatCalibrationText(text, 64, L"X", 0.1234567891, L"mm", r.da);
        EXPECT_STREQ(text, r.want) << "decimals " << r.da;
    }
}

TEST(Calibration, ScaleBarPresets) {
    // X is 10 / 200 = 0.05 and Y is 20 / 200 = 0.1 per pixel, so the bar is 5.0 / 0.05 = 100 px
    // wide and 3.0 / 0.1 = 30 px high.
    SCALEPARAM e = Entry(10.0, 20.0, RECT{100, 100, 100, 100});  // 0.05 and 0.1 per pixel
    e.Scale.Size.x = 5.0;   // 100 pixels
    e.Scale.Size.y = 3.0;   // 30 pixels
    e.Scale.Pos = POINT{7, 8};
    const struct {
        int preset;
        POINT want;
    } rows[] = {{0, {150, 80}}, {1, {150, 431}}, {2, {591, 80}}, {3, {591, 431}}, {4, {320, 240}}, {5, {7, 8}}};
    for (const auto& r : rows) {
        const POINT p = ScaleBarPresetPos(e, r.preset, 641, 481);
        EXPECT_EQ(p.x, r.want.x) << "preset " << r.preset;
        EXPECT_EQ(p.y, r.want.y) << "preset " << r.preset;
    }
    // Real lengths of 0: units per pixel 0, the bar length counts as 0.
    e.x = 0.0;
    // With a bar length of 0, preset 0 reduces to the 50-px offset.
    EXPECT_EQ(ScaleBarPresetPos(e, 0, 641, 481).x, 50);
}

TEST(Calibration, NewEntriesAndNames) {
    // The defaults of a new entry: the given id and name, real lengths of 10, arms of 100, and the
    // scale bar's colours, width and font.
    const SCALEPARAM e = NewScaleEntry(L"Lens 10x", 77);
    EXPECT_EQ(e.m_nId, 77);
    EXPECT_STREQ(e.Name, L"Lens 10x");
    EXPECT_EQ(e.x, 10.0);
    EXPECT_EQ(e.y, 10.0);
    EXPECT_EQ(e.Unit, 0);
    EXPECT_EQ(e.Da, 1);
    EXPECT_EQ(e.Pos.x, 300);
    EXPECT_EQ(e.Size.left, 100);
    EXPECT_EQ(e.Size.bottom, 100);
    EXPECT_EQ(e.Scale.Pos.y, 150);
    EXPECT_EQ(e.Scale.Size.x, 100.0);
    EXPECT_EQ(e.Scale.Color, 0x00FF00u);
    EXPECT_EQ(e.Scale.TextColor, 0x0000FFu);
    EXPECT_EQ(e.Scale.Width, 1);
    EXPECT_EQ(e.Scale.Font.lfHeight, 16);
    EXPECT_EQ(e.Scale.Font.lfCharSet, 1);
    EXPECT_STREQ(e.Scale.Font.lfFaceName, L"MS UI Gothic");

    const std::wstring longName(100, L'n');
    wchar_t name[kScaleNameChars];
    // A 100-character name is cut to its first 63 characters, and NewScaleEntry cuts the same way.
    CutScaleName(longName.c_str(), name);
    EXPECT_EQ(std::wstring(name), longName.substr(0, 63));
    EXPECT_STREQ(NewScaleEntry(longName.c_str(), 1).Name, name);

    CScaleChain chain;
    // NewScaleId is taken from the chain as it stands at each call, so each new entry gets a
    // different id; the second one has 1 in its low 16 bits.
    chain.AddCopy(NewScaleEntry(L"a", NewScaleId(chain)));
    chain.AddCopy(NewScaleEntry(L"b", NewScaleId(chain)));
    EXPECT_NE(chain.m_pHead->m_nId, chain.m_pTail->m_nId);
    EXPECT_EQ(chain.m_pTail->m_nId & 0xFFFF, 1);
}
