// The workspace's rules: creating items with the style of their prototype, cancelling by choosing
// the same kind again, deleting, and loading an item from a record.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "image/DibImage.h"

#include "measure/ListFixture.h"
#include "measure/MeasureWorkspace.h"

namespace {
CMeasureBase Proto(COLORREF line, int decimals, double unit) {
    CMeasureBase p;
    p.m_crLine = line;
    p.m_crText = line + 1;
    p.m_nLineWidth = 2;
    p.m_nDecimals = decimals;
    p.m_nUnit = 1;
    p.m_dUnitX = unit;
    p.m_dUnitY = unit;
    p.m_font.lfHeight = 18;
    return p;
}
void SetStyle(CMeasureBase& to, const CMeasureBase& from) {
    to.m_crLine = from.m_crLine;
    to.m_crText = from.m_crText;
    to.m_nLineWidth = from.m_nLineWidth;
    to.m_nDecimals = from.m_nDecimals;
    to.m_nUnit = from.m_nUnit;
    to.m_dUnitX = from.m_dUnitX;
    to.m_dUnitY = from.m_dUnitY;
    to.m_font = from.m_font;
}

class WorkspaceTest : public ::testing::Test {
protected:
    WorkspaceTest() {
        SetStyle(ws.m_proto, Proto(RGB(1, 0, 0), 3, 0.5));
        SetStyle(ws.m_protoCross, Proto(RGB(2, 0, 0), 4, 0.25));
        SetStyle(counter, Proto(RGB(3, 0, 0), 5, 2.0));
        ws.m_hResultList = list.Handle();
    }
    ResultListFixture list;
    CMeasureWorkspace ws;
    CMeasureBase counter;
};
}  // namespace

TEST_F(WorkspaceTest, NewItemsTakeTheStyleOfTheirPrototype) {
    struct Case { int kind; COLORREF line; int decimals; double unit; } cases[] = {
        {0, RGB(1, 0, 0), 3, 0.5}, {5, RGB(1, 0, 0), 3, 0.5}, {11, RGB(2, 0, 0), 4, 0.25},
        {12, RGB(1, 0, 0), 3, 0.5}, {14, RGB(3, 0, 0), 5, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_EQ(ws.BeginItem(c.kind, 0, counter), 1);
        ASSERT_NE(ws.m_pNew, nullptr);
        EXPECT_EQ(ws.m_nMode, 1);
        EXPECT_EQ(ws.m_pNew->m_nKind, c.kind);
        EXPECT_EQ(ws.m_pNew->m_crLine, c.line);
        EXPECT_EQ(ws.m_pNew->m_crText, c.line + 1);
        EXPECT_EQ(ws.m_pNew->m_nDecimals, c.decimals);
        EXPECT_EQ(ws.m_pNew->m_dUnitX, c.unit);
        EXPECT_EQ(ws.m_pNew->m_font.lfHeight, 18);
        EXPECT_EQ(ws.m_pNew->m_nId, 0);
        EXPECT_EQ(ws.m_pNew->m_points.m_nCount, 10);  // room for the points
    }
    EXPECT_EQ(ws.m_chain.m_nCount, 0);
}

TEST_F(WorkspaceTest, ChoosingTheKindBeingDrawnAgainCancels) {
    ASSERT_EQ(ws.BeginItem(kKindAreaLine, 0, counter), 1);
    EXPECT_EQ(ws.BeginItem(kKindAreaLine, 0, counter), 0);
    EXPECT_EQ(ws.m_nMode, 0);
    EXPECT_EQ(ws.m_pNew, nullptr);
    // A third time starts it again; another kind replaces it.
    ASSERT_EQ(ws.BeginItem(kKindAreaLine, 0, counter), 1);
    ASSERT_EQ(ws.BeginItem(kKindAngleTrigone, 0, counter), 1);
    EXPECT_EQ(ws.m_pNew->m_nKind, kKindAngleTrigone);
    EXPECT_EQ(ws.m_nMode, 1);
    EXPECT_EQ(ws.BeginItem(99, 0, counter), 0);
    EXPECT_EQ(ws.m_pNew, nullptr);
}

TEST_F(WorkspaceTest, TheItemBeingEditedStaysInTheChain) {
    CMeasureBase* item = CreateMeasureItem(kKindAngleTrigone, 0);
    item->CopyStyle(ws.m_proto);
    ws.m_chain.AddWithList(item, list.Handle());
    ws.m_pNew = item;
    ws.m_nMode = 2;
    ASSERT_EQ(ws.BeginItem(kKindAngleTrigone, 0, counter), 1);  // editing is not drawing: no cancel
    EXPECT_NE(ws.m_pNew, item);
    EXPECT_EQ(ws.m_chain.GetById(item->m_nId), item);
}

TEST_F(WorkspaceTest, DeletionRemovesRowsAndItem) {
    CMeasureBase* circle = CreateMeasureItem(kKindLengthCircle, 0);
    circle->CopyStyle(ws.m_proto);
    ws.m_chain.AddWithList(circle, list.Handle());
    CMeasureBase* angle = CreateMeasureItem(kKindAngleTrigone, 0);
    angle->CopyStyle(ws.m_proto);
    ws.m_chain.AddWithList(angle, list.Handle());
    ASSERT_EQ(list.Rows(), 5);
    const int id = circle->m_nId;
    ws.m_pNew = circle;  // being edited while it goes
    ws.m_nMode = 2;
    EXPECT_EQ(ws.DeleteItemById(id), 1);
    EXPECT_EQ(ws.m_chain.GetById(id), nullptr);
    EXPECT_EQ(ws.m_pNew, nullptr);
    EXPECT_EQ(ws.m_nMode, 0);
    EXPECT_EQ(list.Rows(), 1);
    EXPECT_EQ(ws.DeleteItemById(id), 0);
}

namespace {
// A record of the test loader: the unit index, one point and the distance.
struct TestRecord {
    int32_t unit;
    DPOINT a, b;
    double distance;
};
// A line whose loader reads the test record, and notes what the item held when it loaded.
class RecordLine : public CLengthLine {
public:
    RecordLine() : CLengthLine(0) {}
    int LoadFromRecord(const void* payload, size_t length) override {
        if (!payload || length < sizeof(TestRecord)) return 0;
        TestRecord r;
        std::memcpy(&r, payload, sizeof(r));
        decimalsSeen = m_nDecimals;
        m_nPoints = 2;
        m_points[0] = r.a;
        m_points[1] = r.b;
        m_nUnit = r.unit;
        m_values[0] = r.distance;
        return 1;
    }
    int decimalsSeen = -1;
};
}  // namespace

TEST_F(WorkspaceTest, LoadedItemsKeepTheRecordAndTakeTheCurrentCalibration) {
    const TestRecord rec{2, {0, 0}, {30, 40}, 123.25};
    auto* item = new RecordLine;
    item->m_nKind = kKindLengthLine;
    ASSERT_EQ(ws.InitItemFromRecord(item, &rec, sizeof(rec), list.Handle()), 1);
    EXPECT_NE(item->m_nId, 0);
    EXPECT_EQ(ws.m_chain.GetById(item->m_nId), item);
    EXPECT_EQ(item->decimalsSeen, 3);  // the prototype's style was there before the record
    EXPECT_EQ(item->m_crLine, RGB(1, 0, 0));
    EXPECT_EQ(item->m_dUnitX, 0.5);
    EXPECT_EQ(item->m_dUnitY, 0.5);
    EXPECT_EQ(item->m_nUnit, 2);  // the record's unit stays
    EXPECT_EQ(item->m_values[0], 123.25);
    EXPECT_EQ(item->m_points[1].y, 40.0);
    EXPECT_EQ(list.Rows(), 1);
    EXPECT_EQ(item->m_hList, list.Handle());

    auto* quiet = new RecordLine;
    ASSERT_EQ(ws.InitItemFromRecord(quiet, &rec, sizeof(rec), nullptr), 1);
    EXPECT_EQ(list.Rows(), 1);  // joined without rows
    EXPECT_EQ(quiet->m_hList, nullptr);

    // A record the loader refuses leaves the chain as it was.
    auto* refused = new RecordLine;
    EXPECT_EQ(ws.InitItemFromRecord(refused, &rec, sizeof(rec) - 1, list.Handle()), 0);
    EXPECT_EQ(ws.m_chain.m_nCount, 2);
    EXPECT_EQ(list.Rows(), 1);
    EXPECT_EQ(ws.InitItemFromRecord(nullptr, &rec, sizeof(rec), nullptr), 0);
}

namespace {
void Place(CMeasureBase* item, std::initializer_list<DPOINT> points) {
    int i = 0;
    for (const DPOINT& p : points) item->m_points[i++] = p;
}
}  // namespace

TEST_F(WorkspaceTest, ACompletedLineJoinsAndTheNextLineFollows) {
    ASSERT_EQ(ws.BeginItem(kKindLengthLine, 1, counter), 1);
    CMeasureBase* line = ws.m_pNew;
    Place(line, {{0, 0}, {3, 4}});
    line->m_nPoints = 2;
    ASSERT_EQ(ws.CompleteNewItem(0, nullptr), 1);
    EXPECT_EQ(ws.m_chain.GetById(line->m_nId), line);
    EXPECT_DOUBLE_EQ(line->m_values[0], 2.5);  // 0.5 units per pixel
    EXPECT_EQ(list.Rows(), 3);                 // made with X and Y rows
    // A new line waits, made with the value given now.
    ASSERT_NE(ws.m_pNew, nullptr);
    EXPECT_NE(ws.m_pNew, line);
    EXPECT_EQ(ws.m_nMode, 1);
    EXPECT_EQ(ws.m_pNew->m_nKind, kKindLengthLine);
    EXPECT_EQ(ws.m_pNew->m_crLine, RGB(1, 0, 0));
    EXPECT_EQ(MeasureRowCount(*ws.m_pNew), 1);
    // The finishing action drops the waiting line.
    EXPECT_EQ(ws.FinishNewItem(nullptr, nullptr), 0);
    EXPECT_EQ(ws.m_nMode, 0);
    EXPECT_EQ(ws.m_pNew, nullptr);
    EXPECT_EQ(ws.m_chain.m_nCount, 1);
}

TEST_F(WorkspaceTest, FinishingOpenEndedItems) {
    CDibImage frame;
    ASSERT_EQ(frame.Create(64, 64, 24), 1);
    ASSERT_EQ(ws.BeginItem(kKindAreaLine, 0, counter), 1);
    CMeasureBase* polygon = ws.m_pNew;
    Place(polygon, {{10, 10}, {20, 10}, {20, 20}, {10, 20}});
    polygon->m_nPoints = 1;
    EXPECT_EQ(ws.FinishNewItem(nullptr, &frame), 0);  // too few points: still drawn
    EXPECT_EQ(ws.m_pNew, polygon);
    polygon->m_nPoints = 3;  // the fourth corner follows the mouse and is fixed by the action
    ASSERT_EQ(ws.FinishNewItem(nullptr, &frame), 1);
    EXPECT_EQ(polygon->m_nPoints, 4);
    EXPECT_NE(polygon->m_nId, 0);
    EXPECT_DOUBLE_EQ(polygon->m_values[0], 121 * 0.25);
    EXPECT_EQ(list.Rows(), 1);
    EXPECT_EQ(ws.m_nMode, 0);

    // A rectangle finished at its first corner measures the axis-parallel rectangle to the mouse.
    ASSERT_EQ(ws.BeginItem(kKindAreaRect, 0, counter), 1);
    CMeasureBase* rect = ws.m_pNew;
    Place(rect, {{0, 0}, {4, 6}, {99, 99}});
    rect->m_nPoints = 1;
    ASSERT_EQ(ws.FinishNewItem(nullptr, nullptr), 1);
    EXPECT_DOUBLE_EQ(rect->m_values[0], 24 * 0.25);

    // Counted points go to the counter's list.
    ResultListFixture counterList;
    ASSERT_EQ(ws.BeginItem(kKindCountPoints, 0, counter), 1);
    CMeasureBase* count = ws.m_pNew;
    count->m_nPoints = 3;
    ASSERT_EQ(ws.FinishNewItem(counterList.Handle(), nullptr), 1);
    EXPECT_EQ(count->m_nPoints, 3);
    EXPECT_EQ(count->m_values[0], 3);
    EXPECT_EQ(counterList.Rows(), 1);
    EXPECT_EQ(list.Rows(), 2);

    // Kinds that complete at their last point ignore the action.
    ASSERT_EQ(ws.BeginItem(kKindAngleTrigone, 0, counter), 1);
    ws.m_pNew->m_nPoints = 2;
    EXPECT_EQ(ws.FinishNewItem(nullptr, nullptr), 0);
    EXPECT_EQ(ws.m_nMode, 1);
}

TEST_F(WorkspaceTest, DrawingKindsJoinWithoutRows) {
    ASSERT_EQ(ws.BeginItem(kKindCrossLine, 0, counter), 1);
    CMeasureBase* cross = ws.m_pNew;
    cross->m_nPoints = 1;
    ASSERT_EQ(ws.CompleteNewItem(0, nullptr), 1);
    EXPECT_NE(cross->m_nId, 0);
    EXPECT_EQ(cross->m_hList, nullptr);
    EXPECT_EQ(list.Rows(), 0);
    EXPECT_EQ(ws.m_nMode, 0);
}

TEST_F(WorkspaceTest, ALoadedItemKeepsItsValuesUntilEditedThenComputesWithTheCurrentCalibration) {
    const TestRecord rec{1, {0, 0}, {30, 40}, 7.0};
    auto* item = new RecordLine;
    item->m_nKind = kKindLengthLine;
    ASSERT_EQ(ws.InitItemFromRecord(item, &rec, sizeof(rec), list.Handle()), 1);
    EXPECT_EQ(item->m_values[0], 7.0);
    item->m_nGrab = 1;
    ASSERT_EQ(item->SetPoint(6, 8), 1);
    ASSERT_EQ(item->Calculate(), 1);
    EXPECT_DOUBLE_EQ(item->m_values[0], 5.0);  // 10 pixels at 0.5
}

namespace {
CMeasureBase* JoinItem(CMeasureWorkspace& ws, int kind, int points, HWND list) {
    CMeasureBase* item = CreateMeasureItem(kind, 1);
    item->CopyStyle(ws.m_proto);
    item->m_points.EnsureIndex(points);
    for (int i = 0; i < points; ++i) item->m_points[i] = {double(i * 3), double(i * i)};
    item->m_nPoints = points;
    ws.m_chain.AddWithList(item, list);
    return item;
}
}  // namespace

TEST_F(WorkspaceTest, DeletingSelectedRowsRenumbersTheRest) {
    CMeasureBase* line = JoinItem(ws, kKindLengthLine, 2, list.Handle());         // rows 1-3
    CMeasureBase* circle = JoinItem(ws, kKindLengthCircle, 3, list.Handle());     // rows 4-7
    CMeasureBase* poly = JoinItem(ws, kKindLengthContLine, 4, list.Handle());     // rows 8-11
    CMeasureBase* angle = JoinItem(ws, kKindAngleTrigone, 3, list.Handle());      // row 12
    CMeasureBase* cross = JoinItem(ws, kKindCrossLine, 1, nullptr);
    ASSERT_EQ(list.Rows(), 12);
    list.Select(5, true);   // one row of the circle takes the circle
    list.Select(10, true);  // the polyline's last vertex
    EXPECT_EQ(ws.DeleteListRows(list.Handle(), false), 1);
    EXPECT_EQ(ws.m_chain.GetById(circle->m_nId), nullptr);
    ASSERT_EQ(ws.m_chain.GetById(poly->m_nId), poly);
    EXPECT_EQ(poly->m_nPoints, 3);
    ASSERT_EQ(list.Rows(), 3 + 3 + 1);
    for (int r = 0; r < list.Rows(); ++r) EXPECT_EQ(list.Text(r, 0), std::to_wstring(r + 1));
    EXPECT_EQ(poly->m_rowNumbers[0], 4);
    EXPECT_EQ(poly->m_rowNumbers[2], 6);
    EXPECT_EQ(angle->m_rowNumbers[0], 7);
    EXPECT_EQ(line->m_rowNumbers[2], 3);

    // All rows (the user confirmed deleting all items): the chain is emptied, the cross line
    // without rows included, and so is the list.
    ASSERT_NE(ws.m_chain.GetById(cross->m_nId), nullptr);
    EXPECT_EQ(ws.DeleteListRows(list.Handle(), true), 4);
    EXPECT_EQ(list.Rows(), 0);
    EXPECT_EQ(ws.m_chain.m_nCount, 0);
}
