// Item containers: the exact-size array and the cursor-driven chain with intrusive links.
#include <gtest/gtest.h>

#include "measure/DrawItems.h"
#include "measure/MeasureChain.h"
#include "measure/ScaleParam.h"
#include "measure/TArray.h"

TEST(TArray, GrowAppendsZeroedElementsAndKeepsTheOld) {
    CTArray<int> a;
    EXPECT_EQ(a.m_pData, nullptr);
    // Grow(keep, add) keeps the first `keep` elements and appends `add` zeroed ones; here it
    // starts from a null buffer.
    ASSERT_EQ(a.Grow(a.m_nCount, 10), 1);
    ASSERT_EQ(a.m_nCount, 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a[i], 0);

    CTArray<int> b;
    ASSERT_EQ(b.Grow(0, 3), 1);
    b[0] = 7; b[1] = 8; b[2] = 9;
    ASSERT_EQ(b.Grow(b.m_nCount, 10), 1);
    ASSERT_EQ(b.m_nCount, 13);
    EXPECT_EQ(b[0], 7); EXPECT_EQ(b[1], 8); EXPECT_EQ(b[2], 9);
    for (int i = 3; i < 13; ++i) EXPECT_EQ(b[i], 0);
}

TEST(TArray, BadArgumentsFailAndChangeNothing) {
    CTArray<double> a;
    ASSERT_EQ(a.Grow(0, 3), 1);
    a[1] = 2.5;
    double* before = a.m_pData;
    // Each call below is out of range for the 3 elements and returns 0. The buffer pointer, count
    // and contents checked after them show nothing moved.
    EXPECT_EQ(a.Grow(5, 1), 0);
    EXPECT_EQ(a.Grow(-1, 1), 0);
    EXPECT_EQ(a.Grow(3, -1), 0);
    EXPECT_EQ(a.RemoveAt(3, 1), 0);
    EXPECT_EQ(a.RemoveAt(-1, 1), 0);
    EXPECT_EQ(a.EnsureIndex(-1), 0);
    EXPECT_EQ(a.m_pData, before);
    EXPECT_EQ(a.m_nCount, 3);
    EXPECT_EQ(a[1], 2.5);
    CTArray<int> empty;
    EXPECT_EQ(empty.RemoveAt(0, 1), 0);
}

TEST(TArray, RemoveAtAndEnsureIndex) {
    CTArray<int> a;
    ASSERT_EQ(a.Grow(0, 5), 1);
    for (int i = 0; i < 5; ++i) a[i] = i + 1;
    // RemoveAt(index, count) shifts the later elements down: 1 2 3 4 5 becomes 1 3 4 5.
    ASSERT_EQ(a.RemoveAt(1, 1), 1);
    ASSERT_EQ(a.m_nCount, 4);
    EXPECT_EQ(a[0], 1); EXPECT_EQ(a[1], 3); EXPECT_EQ(a[3], 5);
    // Past the end the array grows by count + index, keeping every element.
    ASSERT_EQ(a.EnsureIndex(6), 1);
    EXPECT_EQ(a.m_nCount, 4 + 4 + 6);
    EXPECT_EQ(a[3], 5);
    EXPECT_EQ(a[6], 0);

    CTArray<int> one;
    ASSERT_EQ(one.Grow(0, 1), 1);
    // Removing the only element leaves a count of 0 but keeps the buffer allocated, unlike Free.
    ASSERT_EQ(one.RemoveAt(0, 1), 1);
    EXPECT_EQ(one.m_nCount, 0);
    EXPECT_NE(one.m_pData, nullptr);
}

TEST(TArray, CopyIsDeep) {
    CTArray<DPOINT> a;
    ASSERT_EQ(a.Grow(0, 2), 1);
    a[1] = {3.0, 4.0};
    // The copy gets a buffer of its own with the same values.
    CTArray<DPOINT> b(a);
    ASSERT_EQ(b.m_nCount, 2);
    EXPECT_NE(b.m_pData, a.m_pData);
    EXPECT_EQ(b[1].y, 4.0);
}

namespace {
// A default entry with only its id set, enough for the chain tests.
SCALEPARAM Entry(int id) {
    SCALEPARAM s;
    s.m_nId = id;
    return s;
}
// Ids from the first node, walking the links both ways to check them.
std::vector<int> Ids(CScaleChain& c) {
    std::vector<int> ids;
    SCALEPARAM* p = c.m_pHead;
    SCALEPARAM* last = nullptr;
    for (; p; last = p, p = p->m_pNext) {
        EXPECT_EQ(p->m_pPrev, last);
        ids.push_back(p->m_nId);
    }
    EXPECT_EQ(c.m_pTail, last);
    EXPECT_EQ(static_cast<int>(ids.size()), c.m_nCount);
    return ids;
}
}  // namespace

// AddCopy links a copy at the tail and moves the cursor onto it.
TEST(TChain, AddCopyAppendsAfterTheLastWhereverTheCursorIs) {
    CScaleChain c;
    for (int id : {1, 2, 3}) ASSERT_EQ(c.AddCopy(Entry(id)), 1);
    ASSERT_EQ(c.SetPos(0), 1);
    ASSERT_EQ(c.AddCopy(Entry(4)), 1);
    EXPECT_EQ(Ids(c), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(c.m_pCur->m_nId, 4);
}

TEST(TChain, SetPosStopsOnTheLastNode) {
    CScaleChain c;
    EXPECT_EQ(c.SetPos(0), 0);
    for (int id : {10, 20, 30}) c.AddCopy(Entry(id));
    EXPECT_EQ(c.SetPos(1), 1);
    EXPECT_EQ(c.m_pCur->m_nId, 20);
    // Index 3 is past the end of three nodes: the call returns 0 with the cursor left on the last
    // node.
    EXPECT_EQ(c.SetPos(3), 0);
    EXPECT_EQ(c.m_pCur->m_nId, 30);
    EXPECT_EQ(c.SetPos(-1), 0);
}

// RemoveAt deletes the node under the cursor and moves the cursor to the next node, else to the
// previous, else to null.
TEST(TChain, RemoveAtMovesTheCursorNextElsePrevious) {
    CScaleChain c;
    for (int id : {1, 2, 3}) c.AddCopy(Entry(id));
    c.SetPos(1);
    ASSERT_EQ(c.RemoveAt(), 1);
    EXPECT_EQ(c.m_pCur->m_nId, 3);
    EXPECT_EQ(Ids(c), (std::vector<int>{1, 3}));
    ASSERT_EQ(c.RemoveAt(), 1);  // the last node: the cursor goes back
    EXPECT_EQ(c.m_pCur->m_nId, 1);
    EXPECT_EQ(Ids(c), (std::vector<int>{1}));
    ASSERT_EQ(c.RemoveAt(), 1);  // the only node
    EXPECT_EQ(c.m_pCur, nullptr);
    EXPECT_EQ(c.m_pHead, nullptr);
    EXPECT_EQ(c.m_pTail, nullptr);
    EXPECT_EQ(c.m_nCount, 0);
    EXPECT_EQ(c.RemoveAt(), 0);
}

TEST(TChain, FindGetAndRemoveById) {
    CScaleChain c;
    EXPECT_EQ(c.FindById(1), 0);
    for (int id : {5, 6, 7}) c.AddCopy(Entry(id));
    EXPECT_EQ(c.FindById(99), 0);
    EXPECT_EQ(c.m_pCur->m_nId, 7);  // on the last node
    ASSERT_NE(c.GetById(5), nullptr);
    EXPECT_EQ(c.GetById(5)->m_nId, 5);
    EXPECT_EQ(c.GetById(42), nullptr);
    // A missed id returns 0 and removes nothing.
    EXPECT_EQ(c.RemoveById(42), 0);
    ASSERT_EQ(c.RemoveById(5), 1);
    EXPECT_EQ(Ids(c), (std::vector<int>{6, 7}));
    c.RemoveAll();
    EXPECT_EQ(c.m_nCount, 0);
    EXPECT_EQ(c.m_pCur, nullptr);
}

namespace {
// Counts the items destroyed, to show that the chain frees what it owns.
int g_destroyed = 0;
// Derived from a drawn item so the chain can hold it; its destructor bumps g_destroyed.
class CountedItem : public CDrawCrossLine {
public:
    ~CountedItem() override { ++g_destroyed; }
};
}  // namespace

TEST(MeasureChain, AddGivesDistinctNonZeroIdsAndOwnsTheItems) {
    g_destroyed = 0;
    {
        CMeasureChain chain;
        // A null item is refused.
        EXPECT_EQ(chain.Add(nullptr), 0);
        std::vector<int> ids;
        for (int i = 0; i < 50; ++i) {
            auto* item = new CountedItem;
            item->m_nKind = kKindCrossLine;
            ASSERT_EQ(chain.Add(item), 1);
            EXPECT_EQ(chain.m_pCur, item);
            ids.push_back(item->m_nId);
        }
        EXPECT_EQ(chain.m_nCount, 50);
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
        EXPECT_GT(ids.front(), 0);
        // Added at the end even with the cursor elsewhere.
        chain.FindById(ids.front());
        auto* last = new CountedItem;
        chain.Add(last);
        EXPECT_EQ(last->m_pPrev->m_pNext, last);
        EXPECT_EQ(last->m_pNext, nullptr);
        // RemoveById deletes the item, and the chain's destructor at the end of the block deletes
        // the other 50, giving 51.
        ASSERT_EQ(chain.RemoveById(ids[3]), 1);
        EXPECT_EQ(g_destroyed, 1);
    }
    EXPECT_EQ(g_destroyed, 51);
}

TEST(MeasureBase, CopyStyleTakesStyleFieldsAndGivesRoom) {
    CMeasureBase proto;
    proto.m_nUnit = 1;
    proto.m_nDecimals = 3;
    proto.m_dUnitX = 0.5;
    proto.m_dUnitY = 0.25;
    proto.m_crLine = RGB(1, 2, 3);
    proto.m_nLineWidth = 4;
    proto.m_font.lfHeight = 16;
    wcscpy(proto.m_font.lfFaceName, L"MS UI Gothic");
    proto.m_crText = RGB(9, 8, 7);
    proto.m_nId = 77;
    proto.m_nKind = 5;
    proto.m_nCamera = 1;

    CDrawCrossLine item;
    item.m_nKind = kKindCrossLine;
    // CopyStyle takes the unit, decimals, unit scales, line, font and text colour, but leaves the
    // id, kind and camera. It also sizes each per-point array to 10.
    item.CopyStyle(proto);
    EXPECT_EQ(item.m_nUnit, 1);
    EXPECT_EQ(item.m_nDecimals, 3);
    EXPECT_EQ(item.m_dUnitX, 0.5);
    EXPECT_EQ(item.m_dUnitY, 0.25);
    EXPECT_EQ(item.m_crLine, RGB(1, 2, 3));
    EXPECT_EQ(item.m_nLineWidth, 4);
    EXPECT_STREQ(item.m_font.lfFaceName, L"MS UI Gothic");
    EXPECT_EQ(item.m_crText, RGB(9, 8, 7));
    EXPECT_EQ(item.m_nId, 0);
    EXPECT_EQ(item.m_nKind, kKindCrossLine);
    EXPECT_EQ(item.m_nCamera, 0);
    for (auto count : {item.m_points.m_nCount, item.m_labelMoved.m_nCount, item.m_selected.m_nCount,
                       item.m_rowNumbers.m_nCount, item.m_values.m_nCount, item.m_labels.m_nCount})
        EXPECT_EQ(count, 10);
}

namespace {
enum class ArrayOp { Grow, EnsureIndex, RemoveAt };
// One row of the table: `a` and `b` are the call's arguments, `result` is its expected return and
// `count` the expected element count.
struct ArrayCase {
    const char* name;
    int initial;  // elements 1, 2, 3, ... before the operation
    ArrayOp op;
    int a, b;
    int result;
    int count;
    std::vector<int> expect;  // the whole array afterwards
};
}  // namespace

// Every operation of the array against its edge cases: what it returns, what it keeps, and that
// new elements are zero.
TEST(TArray, OperationTable) {
    const ArrayCase cases[] = {
        {"grow empty by 10", 0, ArrayOp::Grow, 0, 10, 1, 10, std::vector<int>(10, 0)},
        {"grow 3 by 10", 3, ArrayOp::Grow, 3, 10, 1, 13, {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"grow keeping 1", 3, ArrayOp::Grow, 1, 2, 1, 5, {1, 0, 0, 0, 0}},
        {"grow keep past count", 3, ArrayOp::Grow, 5, 1, 0, 3, {1, 2, 3}},
        {"grow keep negative", 3, ArrayOp::Grow, -1, 1, 0, 3, {1, 2, 3}},
        {"grow by nothing", 2, ArrayOp::Grow, 2, 0, 1, 2, {1, 2}},
        {"ensure inside", 3, ArrayOp::EnsureIndex, 2, 0, 1, 3, {1, 2, 3}},
        {"ensure at count", 3, ArrayOp::EnsureIndex, 3, 0, 1, 9, {1, 2, 3, 0, 0, 0, 0, 0, 0}},
        {"ensure negative", 3, ArrayOp::EnsureIndex, -1, 0, 0, 3, {1, 2, 3}},
        {"ensure on empty", 0, ArrayOp::EnsureIndex, 0, 0, 1, 1, {0}},
        {"ensure far on empty", 0, ArrayOp::EnsureIndex, 4, 0, 1, 5, {0, 0, 0, 0, 0}},
        {"remove middle", 5, ArrayOp::RemoveAt, 1, 1, 1, 4, {1, 3, 4, 5}},
        {"remove last", 3, ArrayOp::RemoveAt, 2, 1, 1, 2, {1, 2}},
        {"remove first", 3, ArrayOp::RemoveAt, 0, 1, 1, 2, {2, 3}},
        {"remove only", 1, ArrayOp::RemoveAt, 0, 1, 1, 0, {}},
        {"remove past end", 3, ArrayOp::RemoveAt, 3, 1, 0, 3, {1, 2, 3}},
        {"remove negative", 3, ArrayOp::RemoveAt, -1, 1, 0, 3, {1, 2, 3}},
        {"remove from empty", 0, ArrayOp::RemoveAt, 0, 1, 0, 0, {}},
    };
    for (const ArrayCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTArray<int> a;
        // An empty case never calls Grow, so its operation starts from the unallocated array.
        if (c.initial) {
            ASSERT_EQ(a.Grow(0, c.initial), 1);
        }
        for (int i = 0; i < c.initial; ++i) a[i] = i + 1;
        // The second argument is used only by Grow and RemoveAt; EnsureIndex ignores it.
        int r = c.op == ArrayOp::Grow ? a.Grow(c.a, c.b) : c.op == ArrayOp::EnsureIndex ? a.EnsureIndex(c.a)
                                                                                      : a.RemoveAt(c.a, c.b);
        EXPECT_EQ(r, c.result);
        ASSERT_EQ(a.m_nCount, c.count);
        std::vector<int> got(a.m_pData, a.m_pData + a.m_nCount);
        EXPECT_EQ(got, c.expect);
        if (c.op == ArrayOp::EnsureIndex && r) {
            EXPECT_LT(c.a, a.m_nCount);  // the index is valid afterwards
        }
    }
}

TEST(TArray, FreeEmptiesAndTheArrayGrowsAgain) {
    CTArray<double> a;
    ASSERT_EQ(a.Grow(0, 4), 1);
    // Free releases the buffer and the count, after which Grow works again from scratch.
    a.Free();
    EXPECT_EQ(a.m_pData, nullptr);
    EXPECT_EQ(a.m_nCount, 0);
    ASSERT_EQ(a.Grow(a.m_nCount, 2), 1);
    EXPECT_EQ(a.m_nCount, 2);
    EXPECT_EQ(a[1], 0.0);
}

TEST(TChain, InsertAfterTheCursorLinksBothWaysAndKeepsHeadAndTail) {
    CScaleChain c;
    for (int id : {1, 2, 3}) c.AddCopy(Entry(id));
    ASSERT_EQ(c.SetPos(0), 1);
    // InsertCopyAfter links a copy after the cursor and moves the cursor onto it.
    ASSERT_EQ(c.InsertCopyAfter(Entry(9)), 1);
    EXPECT_EQ(c.m_pCur->m_nId, 9);
    EXPECT_EQ(Ids(c), (std::vector<int>{1, 9, 2, 3}));
    ASSERT_EQ(c.SetPos(3), 1);
    auto* tail = new SCALEPARAM(Entry(10));
    // With the cursor on the last node, InsertAfter makes the new node the tail.
    ASSERT_EQ(c.InsertAfter(tail), 1);
    EXPECT_EQ(c.m_pTail, tail);
    EXPECT_EQ(Ids(c), (std::vector<int>{1, 9, 2, 3, 10}));
    EXPECT_EQ(c.InsertAfter(nullptr), 0);
    EXPECT_EQ(c.m_nCount, 5);
    // The first and the last node are removed with head and tail following.
    c.SetPos(0);
    c.RemoveAt();
    EXPECT_EQ(c.m_pHead->m_nId, 9);
    c.SetPos(3);
    c.RemoveAt();
    EXPECT_EQ(c.m_pTail->m_nId, 3);
    EXPECT_EQ(Ids(c), (std::vector<int>{9, 2, 3}));
}

TEST(TChain, LookupsWalkFromTheCursorBothWays) {
    CScaleChain c;
    for (int id : {1, 2, 3, 4}) c.AddCopy(Entry(id));
    c.SetPos(2);
    // Corrupt the head: walks must never use it.
    SCALEPARAM* head = c.m_pHead;
    // Head is cleared, yet FindById reaches the first node and SetPos(3) reaches the fourth, so
    // both go by the links from the cursor. Head is put back so the chain can free all four nodes.
    c.m_pHead = nullptr;
    EXPECT_EQ(c.FindById(1), 1);
    EXPECT_EQ(c.m_pCur->m_nId, 1);
    c.SetPos(3);
    EXPECT_EQ(c.m_pCur->m_nId, 4);
    EXPECT_EQ(c.GetById(2)->m_nId, 2);
    c.m_pHead = head;
}

TEST(MeasureChain, AddKeepsHeadTailAndLinks) {
    CMeasureChain chain;
    std::vector<CMeasureBase*> items;
    for (int i = 0; i < 4; ++i) {
        items.push_back(new CDrawScale);
        chain.Add(items.back());
    }
    // Add still appends at the tail while the cursor is on the second item.
    chain.FindById(items[1]->m_nId);  // the cursor in the middle
    auto* last = new CDrawScale;
    chain.Add(last);
    EXPECT_EQ(chain.m_pHead, items[0]);
    EXPECT_EQ(chain.m_pTail, last);
    int n = 0;
    for (CMeasureBase *p = chain.m_pHead, *prev = nullptr; p; prev = p, p = p->m_pNext, ++n) EXPECT_EQ(p->m_pPrev, prev);
    EXPECT_EQ(n, 5);
}

TEST(MeasureChain, CopyInsertIsADeepCopyWithAnIdOfItsOwn) {
    CMeasureChain chain;
    auto* text = new CDrawText;
    text->m_nKind = kKindText;
    ASSERT_EQ(text->m_points.Grow(0, 3), 1);
    text->m_points[0] = {4.0, 5.0};
    wcscpy(text->m_szText, L"label");
    chain.Add(text);
    const int originalId = text->m_nId;
    // AddCopy makes a copy of the same dynamic class with its own buffers and a new non-zero id,
    // and moves the cursor onto it.
    ASSERT_EQ(chain.AddCopy(*text), 1);
    CMeasureBase* copy = chain.m_pCur;
    ASSERT_NE(copy, text);
    EXPECT_NE(copy->m_nId, originalId);
    EXPECT_NE(copy->m_nId, 0);
    EXPECT_NE(copy->m_points.m_pData, text->m_points.m_pData);
    auto* copiedText = dynamic_cast<CDrawText*>(copy);
    ASSERT_NE(copiedText, nullptr);  // the class is kept
    EXPECT_STREQ(copiedText->m_szText, L"label");
    // Deleting the original leaves the copy whole.
    ASSERT_EQ(chain.RemoveById(originalId), 1);
    copy = chain.GetById(copiedText->m_nId);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_points[0].y, 5.0);
    EXPECT_EQ(chain.m_nCount, 1);
}
