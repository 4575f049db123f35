// The kinds table and the factory: each kind's class, point layout, rows and values; the rows a
// kind adds to a real list-view and their numbers.
#include <gtest/gtest.h>

#include <typeinfo>

#include "measure/MeasureChain.h"
#include "measure/MeasureItems.h"
#include "measure/ListFixture.h"

namespace {
// Checks each kind against a table of expected class, layout size, rows and values. It then adds
// items to a real list and checks the rows' numbers, parameters and removal. The table covers
// kinds 0 to 14, and kinds 1 and 6 share CLengthCircle. kPerPoint marks kinds whose layout and
// value count follow the points held. MeasureRowCount is probed with m_nPoints set directly,
// without any point storage.
struct KindCase {
    int kind;
    const std::type_info& cls;
    int layoutPoints;
    int rowsAtFive;  // rows of an item holding five points
    int values;
};
const KindCase kKindCases[] = {
    {0, typeid(CLengthLine), 3, 1, 3},
    {1, typeid(CLengthCircle), 5, 4, 4},
    {2, typeid(CLengthVertical), kPerPoint, 3, kPerPoint},
    {3, typeid(CLengthCONTLine), kPerPoint, 5, kPerPoint},
    {4, typeid(CLengthTwoCircle), 10, 3, 3},
    {5, typeid(CAreaLine), kPerPoint, 1, 1},
    {6, typeid(CLengthCircle), 5, 4, 4},
    {7, typeid(CAreaRect), 4, 1, 1},
    {8, typeid(CAreaRhombus), 4, 1, 1},
    {9, typeid(CAngleTrigone), 3, 1, 1},
    {10, typeid(CAngleTwoLine), 8, 1, 1},
    {11, typeid(CDrawCrossLine), 1, 0, 0},
    {12, typeid(CDrawScale), 3, 0, 0},
    {13, typeid(CDrawText), 1, 0, 0},
    {14, typeid(CCountPoints), kPerPoint, 1, 1},
};
}  // namespace

TEST(MeasureKinds, FactoryClassLayoutRowsAndValuesPerKind) {
    for (const KindCase& c : kKindCases) {
        SCOPED_TRACE(c.kind);
        CMeasureBase* item = CreateMeasureItem(c.kind, 0);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(typeid(*item), c.cls);
        EXPECT_EQ(item->m_nKind, c.kind);
        EXPECT_EQ(item->m_nId, 0);
        EXPECT_EQ(item->m_nPoints, 0);
        // A new item holds no points and has no point array allocated.
        EXPECT_EQ(item->m_points.m_pData, nullptr);
        const MeasureKindInfo* info = FindMeasureKind(c.kind);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->layoutPoints, c.layoutPoints);
        EXPECT_EQ(info->values, c.values);
        // Only the count is set, since the row count follows it and not the point data.
        item->m_nPoints = 5;
        EXPECT_EQ(MeasureRowCount(*item), c.rowsAtFive);
        // A copy keeps the class.
        CMeasureBase* copy = item->Clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(typeid(*copy), c.cls);
        copy->DeleteItem();
        item->DeleteItem();
    }
    // -1, kMeasureKindCount and 15 fall outside the table, so creation and lookup give null.
    EXPECT_EQ(CreateMeasureItem(-1, 0), nullptr);
    EXPECT_EQ(CreateMeasureItem(kMeasureKindCount, 0), nullptr);
    EXPECT_EQ(FindMeasureKind(15), nullptr);
}

TEST(MeasureKinds, PointDependentRowsAtTheirEdges) {
    // A perpendicular gets one row per point past the base line's two, so it needs three points
    // for its first row. A polyline has one row per point, and a counting item keeps its one row
    // even with no points.
    struct Case { int kind; int points; int rows; } cases[] = {
        {2, 0, 0}, {2, 2, 0}, {2, 3, 1}, {3, 0, 0}, {3, 1, 1}, {3, 4, 4}, {14, 0, 1},
    };
    for (const auto& c : cases) {
        CMeasureBase* item = CreateMeasureItem(c.kind, 0);
        item->m_nPoints = c.points;
        EXPECT_EQ(MeasureRowCount(*item), c.rows) << "kind " << c.kind << " points " << c.points;
        item->DeleteItem();
    }
}

// The line's X and Y rows follow the value it was made with, not whatever the option is later.
TEST(MeasureKinds, LineRowsFollowTheValueAtCreation) {
    ResultListFixture list;
    CMeasureChain chain;
    // Five rows with parameter 0 come first, so the line's rows become 6 to 8 and show those
    // numbers.
    list.AddForeignRows(5);
    CMeasureBase* withXY = CreateMeasureItem(kKindLengthLine, 1);
    withXY->CopyStyle(CMeasureBase{});
    ASSERT_EQ(chain.AddWithList(withXY, list.Handle()), 1);
    ASSERT_EQ(list.Rows(), 8);
    for (int row = 5; row < 8; ++row) {
        EXPECT_EQ(list.Text(row, 0), std::to_wstring(row + 1));
        EXPECT_EQ(list.Param(row), withXY->m_nId);
        EXPECT_EQ(withXY->m_rowNumbers[row - 5], row + 1);
    }
    EXPECT_EQ(withXY->m_hList, list.Handle());
    // Renumber from 2 numbers the three rows 2, 3 and 4 and returns how many it numbered, 3; the
    // plain line returns 1.
    EXPECT_EQ(withXY->Renumber(2), 3);
    EXPECT_EQ(withXY->m_rowNumbers[0], 2);
    EXPECT_EQ(withXY->m_rowNumbers[2], 4);

    CMeasureBase* plain = CreateMeasureItem(kKindLengthLine, 0);
    plain->CopyStyle(CMeasureBase{});
    ASSERT_EQ(chain.AddWithList(plain, list.Handle()), 1);
    EXPECT_EQ(list.Rows(), 9);
    EXPECT_EQ(plain->Renumber(2), 1);
    EXPECT_EQ(plain->m_rowNumbers[0], 2);
    // A line made with showXY 0 has a single row, so its second number stays 0.
    EXPECT_EQ(plain->m_rowNumbers[1], 0);
}

TEST(MeasureKinds, RowsPerKindInAList) {
    ResultListFixture list;
    CMeasureChain chain;
    struct Case { int kind; int points; int rows; int numberIndex; } cases[] = {
        {1, 3, 4, 0}, {2, 5, 3, 2}, {2, 2, 0, 2}, {3, 4, 4, 0}, {3, 0, 0, 0}, {4, 6, 3, 0}, {5, 6, 1, 0},
        {9, 3, 1, 0}, {14, 12, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        CMeasureBase* item = CreateMeasureItem(c.kind, 0);
        item->CopyStyle(CMeasureBase{});
        item->m_nPoints = c.points;
        const int before = list.Rows();
        ASSERT_EQ(chain.AddWithList(item, list.Handle()), 1);
        EXPECT_EQ(list.Rows() - before, c.rows);
        // Row numbers continue the list, counting from one. The perpendicular keeps its first
        // number at index 2, matching its first measured point; the other kinds keep theirs at
        // index 0.
        for (int j = 0; j < c.rows; ++j) EXPECT_EQ(item->m_rowNumbers[c.numberIndex + j], before + j + 1);
    }
    // Without a list window an item joins without rows.
    CMeasureBase* loose = CreateMeasureItem(kKindAreaRect, 0);
    loose->CopyStyle(CMeasureBase{});
    const int before = list.Rows();
    ASSERT_EQ(chain.AddWithList(loose, nullptr), 1);
    EXPECT_EQ(list.Rows(), before);
    EXPECT_EQ(loose->m_hList, nullptr);
    EXPECT_EQ(loose->RemoveFromList(), 0);
}

TEST(MeasureKinds, BaseRemoveFromListDeletesEveryRowOfTheItem) {
    ResultListFixture list;
    CMeasureChain chain;
    CMeasureBase* circle = CreateMeasureItem(kKindLengthCircle, 0);
    circle->CopyStyle(CMeasureBase{});
    // The circle's four rows sit between two foreign rows before and one after, seven rows in all;
    // removal must take exactly the four in the middle.
    list.AddForeignRows(2);
    chain.AddWithList(circle, list.Handle());
    list.AddForeignRows(1);
    ASSERT_EQ(list.Rows(), 7);
    EXPECT_EQ(circle->RemoveFromList(), 1);
    EXPECT_EQ(list.Rows(), 3);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(list.Param(r), 0);
    EXPECT_EQ(circle->RemoveFromList(), 0);  // no row left to find
}
