// The items' lock: the window's thread adds, edits and deletes items while two display threads
// walk the chain and read every item; nothing crashes and every item is freed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "measure/MeasureItemsLock.h"
#include "measure/MeasureWorkspace.h"

namespace {
std::atomic<int> g_live{0};

template <class Base>
class Counted : public Base {
public:
    Counted() { ++g_live; }
    ~Counted() override { --g_live; }
};

CMeasureBase* NewCounted(int i) {
    CMeasureBase* item = nullptr;
    switch (i % 3) {
    case 0: item = new Counted<CAreaLine>; break;
    case 1: item = new Counted<CLengthCONTLine>; break;
    default: item = new Counted<CDrawScale>; break;
    }
    item->m_nKind = i % 3 == 0 ? kKindAreaLine : i % 3 == 1 ? kKindLengthContLine : kKindScale;
    return item;
}

// What a display thread does: every item from the first, every point it holds.
double WalkChain(const CMeasureWorkspace& ws) {
    ScopedMeasureItemsLock lock;
    double sum = 0;
    if (ws.m_nMode != 0 && ws.m_pNew)
        for (int i = 0; i < ws.m_pNew->m_points.m_nCount; ++i) sum += ws.m_pNew->m_points[i].x;
    const CMeasureBase* p = ws.m_chain.m_pCur;
    while (p && p->m_pPrev) p = p->m_pPrev;
    for (; p; p = p->m_pNext)
        for (int i = 0; i < p->m_points.m_nCount; ++i) sum += p->m_points[i].x + p->m_points[i].y;
    return sum;
}
}  // namespace

TEST(MeasureItemsLock, WindowThreadChangesWhileTwoThreadsWalk) {
    g_live = 0;
    {
        CMeasureWorkspace ws;
        CMeasureBase counter;
        std::atomic<bool> stop{false};
        std::atomic<long long> walks{0};
        auto walker = [&] {
            double keep = 0;
            while (!stop.load()) {
                keep += WalkChain(ws);
                ++walks;
            }
            EXPECT_GE(keep, 0.0);
        };
        std::thread a(walker), b(walker);
        std::srand(7);
        const ULONGLONG end = GetTickCount64() + 3000;
        int i = 0;
        std::vector<int> ids;
        while (GetTickCount64() < end || walks.load() < 100) {
            ++i;
            // An item being drawn, its points growing, then discarded or joined.
            {
                ScopedMeasureItemsLock lock;
                ws.DiscardNewItem();
                ws.m_pNew = NewCounted(i);
                ws.m_nMode = 1;
            }
            for (int k = 0; k < 5; ++k) {
                ScopedMeasureItemsLock lock;
                CTArray<DPOINT>& pts = ws.m_pNew->m_points;
                pts.Grow(pts.m_nCount, 1);
                pts[pts.m_nCount - 1] = {double(k), double(i)};
            }
            if (i % 4 == 0) {
                ws.DiscardNewItem();
            } else {
                ScopedMeasureItemsLock lock;
                CMeasureBase* item = ws.m_pNew;
                ws.m_pNew = nullptr;
                ws.m_nMode = 0;
                ws.m_chain.Add(item);
                ids.push_back(item->m_nId);
            }
            // An edit of some item: its arrays reallocated.
            if (!ids.empty()) {
                ScopedMeasureItemsLock lock;
                CMeasureBase* item = ws.m_chain.GetById(ids[std::rand() % ids.size()]);
                if (item) {
                    item->m_points.Grow(item->m_points.m_nCount, 2);
                    if (item->m_points.m_nCount > 1) item->m_points.RemoveAt(0, 1);
                }
            }
            // Deletions keep the chain short.
            while (ids.size() > 40) {
                const size_t at = std::rand() % ids.size();
                EXPECT_EQ(ws.DeleteItemById(ids[at]), 1);
                ids.erase(ids.begin() + at);
            }
        }
        stop = true;
        a.join();
        b.join();
        EXPECT_GT(walks.load(), 100);
        EXPECT_EQ(ws.m_chain.m_nCount, static_cast<int>(ids.size()));
        EXPECT_EQ(g_live.load(), ws.m_chain.m_nCount + (ws.m_pNew ? 1 : 0));
    }
    EXPECT_EQ(g_live.load(), 0);  // the workspace freed the chain and the item being drawn
}
