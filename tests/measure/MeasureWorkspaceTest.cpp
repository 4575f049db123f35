// The workspace's rules: creating items with the style of their prototype, cancelling by choosing
// the same kind again, deleting, and loading an item from a record.
#include <gtest/gtest.h>

#include <cstring>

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
