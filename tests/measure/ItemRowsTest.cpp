// The items' rows in a real list-view: texts of the name, value and unit columns, removal of
// selected rows, the selection read back, and the value texts.
#include <gtest/gtest.h>

#include <cwchar>
#include <initializer_list>
#include <string>

#include "app/MeasureApp.h"
#include "measure/ListFixture.h"
#include "measure/MeasureChain.h"
#include "measure/MeasureItems.h"
#include "platform/WideFormat.h"

namespace {
// Tests the rows items keep in a real list-view: the four columns' texts per kind, what
// RemoveFromList does with selected rows, what ReadListSelection records, and how FormatValue and
// FormatComponentValue build value texts. The fixture copies this table of translated texts into
// g_szMeasureText before every test. It joins items through Join, which sets unit 1 and two
// decimals, so the expected texts show the unit as "m" and values to two places.
const wchar_t* const kJapanese[kMeasureTextCount] = {
    L"%s㎡", L"°", L"㎡", L"角度 - 三点", L"角度 - 二直線", L"距離 - 二点間", L"円 - 円周", L"円 - 直径",
    L"円 - 面積", L"距離 - 垂線", L"距離 - 連続線", L"距離 - 連続線 - 総計", L"面積 - 多角形", L"面積 - 長方形",
    L"面積 - 平行四辺形", L"面積 - 円", L"距離 - 円", L"描画 - 十字線", L"描画 - スケール", L"描画 - テキスト",
    L"距離 - 二円間", L"円 - 半径",
};

class ItemRows : public ::testing::Test {
protected:
    // The table is copied for every test because one test overwrites entries 0 and 12; a fresh
    // fixture restores them.
    ItemRows() {
        for (int i = 0; i < kMeasureTextCount; ++i) wcscpy(g_szMeasureText[i], kJapanese[i]);
    }
    // An item of the kind with points, unit "m" and two decimals, joined with its rows.
    CMeasureBase* Join(int kind, std::initializer_list<DPOINT> points, int showXY = 0) {
        CMeasureBase* item = CreateMeasureItem(kind, showXY);
        CMeasureBase style;
        style.m_nUnit = 1;
        style.m_nDecimals = 2;
        style.m_dUnitX = style.m_dUnitY = 1.0;
        item->CopyStyle(style);
        int i = 0;
        for (const DPOINT& p : points) {
            // A new item has no point storage, so each slot is made to exist before it is written.
            item->m_points.EnsureIndex(i);
            item->m_points[i++] = p;
        }
        item->m_nPoints = i;
        chain.AddWithList(item, list.Handle());
        item->Calculate();
        return item;
    }
    std::wstring Row(int r) { return list.Text(r, 0) + L"|" + list.Text(r, 1) + L"|" + list.Text(r, 2) + L"|" + list.Text(r, 3); }

    ResultListFixture list;
    CMeasureChain chain;
};
}  // namespace

// showXY 1 gives the 3-4-5 line two extra rows, X:3.00 and Y:4.00. The circle of radius 1 gives
// four rows, and the polyline gives a total of 5 + 2 = 7 and then one row per segment. Column 0
// numbers rows 1 to 12 across all the items.
TEST_F(ItemRows, ColumnsPerKind) {
    Join(kKindLengthLine, {{0, 0}, {3, 4}}, 1);
    Join(kKindLengthCircle, {{0, 0}, {2, 0}, {1, 1}, {1, 0}, {1, 1}});
    Join(kKindAreaRect, {{0, 0}, {2, 0}, {0, 3}});
    Join(kKindAngleTrigone, {{10, 0}, {0, 0}, {0, 10}});
    Join(kKindLengthContLine, {{0, 0}, {3, 4}, {3, 6}});
    ASSERT_EQ(list.Rows(), 3 + 4 + 1 + 1 + 3);
    const wchar_t* expected[] = {
        L"1|距離 - 二点間|5.00|mm", L"2|距離 - 二点間X:|X:3.00|mm", L"3|距離 - 二点間Y:|Y:4.00|mm",
        L"4|円 - 半径|1.00|mm", L"5|円 - 直径|2.00|mm", L"6|円 - 円周|6.28|mm", L"7|円 - 面積|3.14|m㎡",
        L"8|面積 - 長方形|6.00|m㎡", L"9|角度 - 三点|90.00|°",
        L"10|距離 - 連続線 - 総計|7.00|mm", L"11|距離 - 連続線|5.00|mm", L"12|距離 - 連続線|2.00|mm",
    };
    for (int r = 0; r < list.Rows(); ++r) EXPECT_EQ(Row(r), expected[r]) << "row " << r;
}

TEST_F(ItemRows, AHugeValueShowsWhole) {
    // A line of 1e150 units: 151 digits before the point (its square still a finite double).
    CMeasureBase* line = Join(kKindLengthLine, {{0, 0}, {1e150, 0}});
    wchar_t expected[1024];
    dv::FormatWide(expected, 1024, L"%.2f", line->m_values[0]);
    // "%.2f" of 1e150 is 151 digits, a point and two decimals, 154 characters, which still fits
    // the fixture's 256-character read buffer.
    ASSERT_GT(std::wcslen(expected), 150u);
    EXPECT_EQ(list.Text(0, 2), expected);
}

TEST_F(ItemRows, ATranslationWithAStrayPercentShowsAsItStands) {
    wcscpy(g_szMeasureText[12], L"Area %d %s %n%%");
    wcscpy(g_szMeasureText[0], L"%s%s sq %x");
    Join(kKindAreaLine, {{0, 0}, {4, 0}, {0, 4}});
    // Only the first %s is replaced by the unit; %d, %n, %x, %% and a second %s stay as literal
    // text.
    EXPECT_EQ(list.Text(0, 1), L"Area %d m %n%%");
    EXPECT_EQ(list.Text(0, 3), L"m%s sq %x");
}

TEST_F(ItemRows, CountingRowShowsTheNumberOfPoints) {
    CMeasureBase* count = Join(kKindCountPoints, {{1, 1}, {2, 2}, {3, 3}});
    EXPECT_EQ(list.Text(0, 1), L"3");
    EXPECT_EQ(list.Text(0, 2), L"");
    EXPECT_EQ(count->RemoveFromList(), 1);
    EXPECT_EQ(list.Rows(), 0);
    count->m_nPoints = 0;
    EXPECT_EQ(count->Calculate(), 0);  // nothing left to remove
}

TEST_F(ItemRows, PolylineRemovesItsSelectedVertices) {
    CMeasureBase* poly = Join(kKindLengthContLine, {{0, 0}, {3, 4}, {3, 10}, {9, 10}});
    ASSERT_EQ(list.Rows(), 4);
    // Row 3 is the segment ending at point 3, and selecting it marks point 3 only.
    list.Select(3, true);
    ASSERT_EQ(poly->ReadListSelection(), 1);
    EXPECT_EQ(poly->m_selected[3], 1);
    EXPECT_EQ(poly->m_selected[1], 0);
    EXPECT_EQ(poly->RemoveFromList(), 1);
    // Removing point 3 leaves (0,0), (3,4), (3,10), so the total is 5 + 6 = 11.
    EXPECT_EQ(poly->m_nPoints, 3);
    EXPECT_EQ(poly->m_points[2].y, 10);
    EXPECT_EQ(list.Rows(), 3);
    EXPECT_EQ(poly->m_values[0], 11);  // recomputed without the last segment
    EXPECT_EQ(list.Text(0, 2), L"11.00");

    CMeasureBase* other = Join(kKindLengthContLine, {{0, 0}, {3, 4}, {3, 10}, {9, 10}});
    ASSERT_EQ(list.Rows(), 7);
    for (int r = 0; r < list.Rows(); ++r) list.Select(r, false);
    // Rows 4 and 6 are the second polyline's rows 1 and 3, after the first polyline's three rows.
    list.Select(3 + 1, true);
    list.Select(3 + 3, true);
    other->ReadListSelection();
    EXPECT_EQ(other->RemoveFromList(), 0);  // fewer than three points would remain: all go
    EXPECT_EQ(other->m_nPoints, 0);
    EXPECT_EQ(list.Rows(), 3);
    // Only the first polyline's rows remain, so the removal touched no other item's rows.
    for (int r = 0; r < 3; ++r) EXPECT_EQ(list.Param(r), poly->m_nId);
}

TEST_F(ItemRows, PolylineTotalRowTakesTheWholeItem) {
    CMeasureBase* poly = Join(kKindLengthContLine, {{0, 0}, {3, 4}, {3, 10}, {9, 10}, {9, 20}});
    list.Select(0, true);
    poly->ReadListSelection();
    EXPECT_EQ(poly->RemoveFromList(), 0);
    EXPECT_EQ(list.Rows(), 0);
}

TEST_F(ItemRows, PerpendicularRemovesItsSelectedPoint) {
    // The base line runs along the x-axis, so points 2, 3 and 4 measure 1, 2 and 3, and row r
    // shows point r + 2.
    CMeasureBase* perp = Join(kKindLengthVertical, {{0, 0}, {10, 0}, {1, 1}, {2, 2}, {3, 3}});
    ASSERT_EQ(list.Rows(), 3);
    EXPECT_EQ(list.Text(1, 2), L"2.00");
    list.Select(1, true);  // the middle row: point 3
    perp->ReadListSelection();
    EXPECT_EQ(perp->m_selected[3], 1);
    EXPECT_EQ(perp->m_selected[2], 0);
    EXPECT_EQ(perp->RemoveFromList(), 1);
    ASSERT_EQ(perp->m_nPoints, 4);
    EXPECT_EQ(perp->m_points[2].x, 1);
    EXPECT_EQ(perp->m_points[3].x, 3);
    ASSERT_EQ(list.Rows(), 2);
    EXPECT_EQ(list.Text(1, 2), L"3.00");
    // Both measured points selected: only the base line would be left.
    list.Select(0, true);
    list.Select(1, true);
    perp->ReadListSelection();
    EXPECT_EQ(perp->RemoveFromList(), 0);
    EXPECT_EQ(list.Rows(), 0);
}

TEST_F(ItemRows, ValueTexts) {
    CMeasureBase item;
    item.m_nUnit = 1;
    // A nonzero number adds the prefix "n: ", and withUnit appends the unit text and the suffix,
    // giving "mm" here. Decimals 10 and 0 both give one place, while 9 is kept. The buffer starts
    // as "junk" so that a text not fully overwritten would show.
    struct Case { int decimals; double value; int number; int withUnit; const wchar_t* suffix; const wchar_t* text; } cases[] = {
        {2, 3.5, 7, 1, L"m", L"7: 3.50mm"}, {2, 3.5, 0, 1, L"m", L"3.50mm"}, {2, 3.5, 7, 0, L"", L"3.50"},
        {10, 3.14159, 0, 0, L"", L"3.1"}, {0, 3.14159, 0, 0, L"", L"3.1"}, {9, 1.0, 0, 0, L"", L"1.000000000"},
        {3, 2.0, 4, 1, L"", L"4: 2.000m"},
    };
    for (const auto& c : cases) {
        item.m_nDecimals = c.decimals;
        wchar_t text[64] = L"junk";
        item.FormatValue(text, 64, c.value, c.number, c.withUnit, c.suffix);
        EXPECT_STREQ(text, c.text);
    }
    wchar_t small[4];
    item.m_nDecimals = 2;
    item.FormatValue(small, 4, 1234.5, 0, 0, L"");
    // 1234.50 needs seven characters; a four-character buffer keeps three and the terminator.
    EXPECT_EQ(std::wcslen(small), 3u);  // cut, terminated

    CLengthLine xy(1), plain(0);
    xy.m_nDecimals = plain.m_nDecimals = 2;
    xy.m_nUnit = 1;
    wchar_t text[64];
    // With showXY 1, component 1 adds the prefix "X:" and component 2 adds "Y:". An item made with
    // showXY 0 leaves the buffer untouched.
    xy.FormatComponentValue(text, 64, 3.2, 5, 1, L"m", 1);
    EXPECT_STREQ(text, L"X:5: 3.20mm");
    xy.FormatComponentValue(text, 64, 11.92, 0, 0, L"", 2);
    EXPECT_STREQ(text, L"Y:11.92");
    wcscpy(text, L"kept");
    plain.FormatComponentValue(text, 64, 11.92, 0, 0, L"", 2);
    EXPECT_STREQ(text, L"kept");
}

TEST_F(ItemRows, RowsDeletedBehindTheItemsBackMeanNoRows) {
    CMeasureBase* angle = Join(kKindAngleTwoLine, {{0, 0}, {10, 0}, {0, 0}, {10, 10}});
    // Empties the list without the item knowing; all three calls then find none of its rows and
    // return 0.
    SendMessageW(list.Handle(), LVM_DELETEALLITEMS, 0, 0);
    EXPECT_EQ(angle->UpdateList(), 0);
    EXPECT_EQ(angle->ReadListSelection(), 0);
    EXPECT_EQ(angle->RemoveFromList(), 0);
}
