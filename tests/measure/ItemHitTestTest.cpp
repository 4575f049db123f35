// Hit testing: the square and ring tests, the order in which each kind tries its handles, the
// search through the chain, and the removal of one counted point.
#include <gtest/gtest.h>

#include <initializer_list>

#include "measure/ListFixture.h"
#include "measure/MeasureChain.h"
#include "measure/MeasureItems.h"

namespace {

// Tests HitTest on single items, FindItemAt on a chain, and DeleteSelectedPoint on a counting
// item, all with a tolerance of 10. Item writes points straight into the slots, so handles beyond
// the placed count can be set, and ItemHolder frees each item. The cases fix a half-open square
// around point handles and a closed ring around circle rims. For each kind they also fix which
// handle wins when several lie under the probe.
constexpr double kTolerance = 10;

// An item of the kind that has joined (id 1), with room in its arrays and the given points.
CMeasureBase* Item(int kind, std::initializer_list<DPOINT> points, int placed = -1) {
    CMeasureBase* item = CreateMeasureItem(kind, 0);
    item->CopyStyle(CMeasureBase{});
    item->m_nId = 1;
    int i = 0;
    for (const DPOINT& p : points) item->m_points[i++] = p;
    // With placed at -1 every given point counts. A smaller value leaves the trailing points in
    // slots past m_nPoints, where the kinds keep centres, radii and other handles; for example,
    // five points with placed 3 leave slots 3 and 4 outside the count.
    item->m_nPoints = placed >= 0 ? placed : i;
    return item;
}
// Frees the item with DeleteItem at scope end, also when a failed ASSERT leaves the test early.
struct ItemHolder {
    CMeasureBase* p;
    ~ItemHolder() { p->DeleteItem(); }
    CMeasureBase* operator->() { return p; }
};

// Fills slots that must not be hit: it lies outside every square and ring the probes meet.
constexpr DPOINT kFar{1000, 1000};

// Around (100, 100) the square runs from 90 inclusive to 110 exclusive on each axis.
TEST(ItemHitTest, SquareIsHalfOpenOnItsUpperSide) {
    ItemHolder item{Item(kKindCountPoints, {{100, 100}})};
    struct Case {
        double x, y;
        int hit;
    } cases[] = {
        {90, 90, 1}, {109.9, 109.9, 1}, {100, 100, 1}, {110, 100, 0}, {100, 110, 0}, {89.9, 100, 0}, {100, 89.9, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.hit, item->HitTest(c.x, c.y, kTolerance)) << c.x << ", " << c.y;
}

TEST(ItemHitTest, RingIsClosedAndTheCentreComesFirst) {
    // Slot 3 holds the centre and slot 4 sets a radius of 50, both past the three placed points;
    // the rim hits from 40 to 60 away, both ends included.
    ItemHolder circle{Item(kKindLengthCircle, {kFar, kFar, kFar, {100, 100}, {50, 50}}, 3)};
    struct Case {
        double x, y;
        int hit, grab;
    } cases[] = {
        {140, 100, 1, 1}, {160, 100, 1, 1}, {100, 40, 1, 1}, {130, 140, 1, 1},  // 40, 60, 60, 50 away
        {139.9, 100, 0, 0}, {160.1, 100, 0, 0}, {100, 100, 1, 0},
    };
    for (const Case& c : cases) {
        circle->m_nGrab = -1;
        EXPECT_EQ(c.hit, circle->HitTest(c.x, c.y, kTolerance)) << c.x << ", " << c.y;
        if (c.hit) {
            EXPECT_EQ(c.grab, circle->m_nGrab) << c.x << ", " << c.y;
        }
    }
    // A small circle: the centre's square and the rim both hit; the centre wins.
    circle->m_points[4] = {5, 5};
    // With radius 5 this probe is 3 from the centre, so it is inside the centre's square and only
    // 2 off the rim; grab 0 shows the centre is tried first.
    ASSERT_EQ(1, circle->HitTest(103, 100, kTolerance));
    EXPECT_EQ(0, circle->m_nGrab);
}

// Every probe is at (50, 50), and each case puts that point in some slots; the expected grab is
// the slot tried first. For two circles, slots 6 and 8 are centres and 7 and 9 set radii, and
// centres come before rims.
TEST(ItemHitTest, EachKindTriesItsHandlesInOrder) {
    const DPOINT at{50, 50};
    struct Case {
        const char* name;
        int kind;
        std::initializer_list<DPOINT> points;
        int placed;
        std::initializer_list<DPOINT> labels;
        int hit, grab, grabLabel;
    } cases[] = {
        {"line end before label", 0, {kFar, at, at}, 2, {}, 1, 1, 0},
        {"line label", 0, {kFar, kFar, at}, 2, {}, 1, 2, 0},
        {"scale bar midpoint", 12, {kFar, kFar, at}, 2, {}, 1, 2, 0},
        {"perpendicular point before label", 2, {kFar, kFar, at}, 3, {kFar, kFar, at}, 1, 2, 0},
        {"perpendicular label", 2, {kFar, kFar, kFar, kFar}, 4, {kFar, kFar, kFar, at}, 1, 3, 1},
        {"perpendicular base line has no labels", 2, {kFar, kFar}, 2, {kFar, kFar, at}, 0, 0, 0},
        {"polyline total label", 3, {kFar, kFar, kFar}, 3, {kFar, kFar, kFar, at}, 1, 3, 1},
        {"polyline has no label 0", 3, {kFar, kFar}, 2, {at}, 0, 0, 0},
        {"two circles: centre 2 before rim 1", 4, {kFar, kFar, kFar, kFar, kFar, kFar, {0, 50}, {50, 50}, at, {20, 20}},
         6, {}, 1, 2, 0},
        {"two circles: rim 1", 4, {kFar, kFar, kFar, kFar, kFar, kFar, {0, 50}, {50, 50}, kFar, {20, 20}}, 6, {}, 1, 1, 0},
        {"two circles: rim 2", 4, {kFar, kFar, kFar, kFar, kFar, kFar, kFar, {1, 1}, {20, 50}, {30, 30}}, 6, {}, 1, 3, 0},
        {"two circles: centre 1 first", 4, {kFar, kFar, kFar, kFar, kFar, kFar, at, {1, 1}, at, {1, 1}}, 6, {}, 1, 0, 0},
        {"polygon label handle", 5, {kFar, kFar, kFar, at}, 3, {}, 1, 3, 0},
        {"parallelogram centre", 8, {kFar, kFar, kFar, at}, 3, {}, 1, 3, 0},
        {"two-line angle handle n", 10, {kFar, kFar, kFar, kFar, at}, 4, {}, 1, 4, 0},
        {"rectangle corner before centre", 7, {kFar, at, kFar, at}, 3, {}, 1, 1, 0},
        {"rectangle centre", 7, {kFar, kFar, kFar, at}, 3, {}, 1, 3, 0},
        {"three-point angle has no handle n", 9, {kFar, kFar, kFar, at}, 3, {}, 0, 0, 0},
        {"counted points", 14, {kFar, kFar, at}, 3, {}, 1, 2, 0},
        {"counted point past the count", 14, {kFar, kFar, at}, 2, {}, 0, 0, 0},
        {"cross line", 11, {at}, 1, {}, 1, 0, 0},
        {"text", 13, {kFar, at}, 1, {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ItemHolder item{Item(c.kind, c.points, c.placed)};
        int i = 0;
        for (const DPOINT& l : c.labels) item->m_labels[i++] = l;
        // These are start values the item must overwrite: a win on a point handle clears the label
        // flag, which is why those cases expect grabLabel 0.
        item->m_nGrab = 0;
        item->m_bGrabLabel = 1;  // the labelled kinds start from 0
        EXPECT_EQ(c.hit, item->HitTest(at.x, at.y, kTolerance)) << c.name;
        if (!c.hit) continue;
        EXPECT_EQ(c.grab, item->m_nGrab) << c.name;
        if (c.kind == kKindLengthVertical || c.kind == kKindLengthContLine) {
            EXPECT_EQ(c.grabLabel, item->m_bGrabLabel) << c.name;
        }
    }
}

// Two-circle items use ten slots, yet this array is only made to reach index 0 while six points
// are claimed; no hit is expected here, nor for a kind outside the table.
TEST(ItemHitTest, HandlesBeyondTheArraysAreNotHit) {
    CMeasureBase* bare = CreateMeasureItem(kKindLengthTwoCircle, 0);
    bare->m_points.EnsureIndex(0);
    bare->m_nPoints = 6;
    EXPECT_EQ(0, bare->HitTest(0, 0, kTolerance));
    bare->m_nKind = 99;
    EXPECT_EQ(0, bare->HitTest(0, 0, kTolerance));
    bare->DeleteItem();
}

class FindItemAt : public ::testing::Test {
protected:
    CMeasureChain chain;
};

TEST_F(FindItemAt, FirstJoinedWinsAmongTheCamerasItems) {
    EXPECT_EQ(nullptr, chain.FindItemAt(0, 0, kTolerance, -1)) << "an empty chain";
    CMeasureBase* first = Item(kKindCountPoints, {{100, 100}});
    CMeasureBase* second = Item(kKindCountPoints, {{104, 104}});
    CMeasureBase* other = Item(kKindCrossLine, {{300, 300}});
    other->m_nCamera = 1;
    chain.Add(first);
    chain.Add(second);
    chain.Add(other);

    // (102, 102) is in both squares; the item added first is returned.
    EXPECT_EQ(first, chain.FindItemAt(102, 102, kTolerance, 0));
    EXPECT_EQ(first, chain.m_pCur) << "the cursor stays on the item found";
    // (111, 111) is past the first square's open side at 110 but inside the second's, which ends
    // at 114.
    EXPECT_EQ(second, chain.FindItemAt(111, 111, kTolerance, 0));
    EXPECT_EQ(nullptr, chain.FindItemAt(300, 300, kTolerance, 0)) << "camera 1's item from camera 0";
    EXPECT_EQ(other, chain.m_pCur) << "nothing found: the cursor on the last item";
    EXPECT_EQ(other, chain.FindItemAt(300, 300, kTolerance, 1));
    EXPECT_EQ(other, chain.FindItemAt(300, 300, kTolerance, -1)) << "the link: every camera";
    EXPECT_EQ(nullptr, chain.FindItemAt(500, 500, kTolerance, -1));

    // Kind 15 is not in the kinds table, so the first item is passed over for the overlapping
    // second.
    first->m_nKind = 15;  // not a kind: skipped
    EXPECT_EQ(second, chain.FindItemAt(102, 102, kTolerance, 0));
}

TEST(DeleteSelectedPoint, RowFollowsTheCountAndGoesWithTheLastPoint) {
    ResultListFixture list;
    CMeasureChain chain;
    CMeasureBase* item = Item(kKindCountPoints, {{10, 10}, {20, 20}});
    chain.AddWithList(item, list.Handle());
    ASSERT_EQ(1, list.Rows());
    ASSERT_EQ(L"2", list.Text(0, 1));

    item->m_nGrab = 0;
    // Removing point 0 shifts the other point down and recounts; 1 is returned while points
    // remain, and the row text follows the count.
    EXPECT_EQ(1, item->DeleteSelectedPoint());
    EXPECT_EQ(1, item->m_nPoints);
    EXPECT_EQ(20, item->m_points[0].x) << "the other point moved up";
    EXPECT_EQ(1, item->m_values[0]);
    EXPECT_EQ(L"1", list.Text(0, 1));

    item->m_nGrab = 0;
    EXPECT_EQ(0, item->DeleteSelectedPoint()) << "the item is to be deleted";
    EXPECT_EQ(0, item->m_nPoints);
    EXPECT_EQ(0, list.Rows());
    EXPECT_EQ(1, chain.m_nCount) << "deleting it is the caller's";
}

TEST(DeleteSelectedPoint, GrabOutsideThePointsRemovesNothing) {
    CMeasureBase* item = Item(kKindCountPoints, {{10, 10}, {20, 20}});
    // Index 2 equals the count and -1 is below zero: neither removes a point, yet both return 1.
    item->m_nGrab = 2;
    EXPECT_EQ(1, item->DeleteSelectedPoint());
    EXPECT_EQ(2, item->m_nPoints);
    item->m_nGrab = -1;
    EXPECT_EQ(1, item->DeleteSelectedPoint());
    EXPECT_EQ(2, item->m_nPoints);
    item->DeleteItem();
}

}  // namespace
