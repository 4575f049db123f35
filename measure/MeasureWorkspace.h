// CMeasureWorkspace: the measurement block of the application object (mode, style prototypes,
// the item being drawn and the chain of all items); CAutoCounter: the automatic counter block.
// The mode, the item being drawn and the chain change only under the items' lock
// (MeasureItemsLock), which the workspace's operations take themselves.
#pragma once
#include <windows.h>

#include <cstddef>
#include <vector>

#include "image/ParticleLabel.h"
#include "measure/MeasureChain.h"
#include "measure/MeasureItems.h"

class CDibImage;
class CListCtrl;

class CMeasureWorkspace {
public:
    CMeasureWorkspace() = default;
    CMeasureWorkspace(const CMeasureWorkspace&) = delete;
    CMeasureWorkspace& operator=(const CMeasureWorkspace&) = delete;
    ~CMeasureWorkspace();

    // Starts a new item of `kind` in m_pNew (mode 1) with the style of its prototype: the
    // cross-line prototype for kind 11, `counterProto` (the counter's) for kind 14, m_proto for
    // the others; a line gets its X and Y rows by `showXY`. An item still being drawn is
    // discarded first; when it was of the same kind, choosing it again only cancels (mode 0).
    // Returns 1 when an item was started, 0 when cancelled or the kind is unknown, or for a cross
    // line when the chain holds kMaxCrossLines of them.
    int BeginItem(int kind, int showXY, const CMeasureBase& counterProto);
    // True while the chain holds fewer cross lines than kMaxCrossLines (measure/RecordBounds.h).
    bool RoomForCrossLine() const;
    // Drops the item being drawn (mode 1); an item being edited stays in the chain. Mode 0.
    void DiscardNewItem();
    // The prototype whose style an item of `kind` takes.
    const CMeasureBase& StyleFor(int kind, const CMeasureBase& counterProto) const;

    // Completion of the item being drawn once its last point is placed (kinds with a fixed point
    // count): computed, then in the chain with rows in the measurement list (drawing kinds without
    // rows). A completed line is followed at once by a new one (made with `showXY`, mode 1); else
    // mode 0. `frame` is the window's picture, for the polygon area. 0 without an item being drawn.
    int CompleteNewItem(int showXY, const CDibImage* frame);
    // The finishing action (right button) on the item being drawn: an unfinished line is
    // discarded; the open-ended kinds (and the rectangle) with enough points fix the point that
    // follows the mouse, join the chain with rows (counting items in `counterList`) and are
    // computed; other kinds are left as they are. Returns 1 when the item joined.
    int FinishNewItem(HWND counterList, const CDibImage* frame);

    // Deletion from the control panel: the item's rows go (RemoveFromList), then the item, except
    // that a perpendicular or polyline keeps what remains while it has more than two points.
    // Returns 1 when the item is gone, 2 when it stayed, 0 when no item has the id.
    int DeleteItemById(int id);

    // The delete of a result list. Selected rows: their items lose those rows and go unless a
    // perpendicular or polyline keeps more than two points; then the list is renumbered. All
    // rows (the user confirmed deleting all items): the chain is emptied completely, drawing and
    // counting items included, and the list with it, and the counter list too (its rows would
    // name items that are gone). Returns the items deleted.
    int DeleteListRows(HWND list, bool all);
    // Row numbers 1, 2, ... down the list, stored in each item's row numbers as well.
    void RenumberList(HWND list);
    // Deletes every row of the counter list: for when the chain has been emptied.
    void EmptyCounterList();

    // A new item read from a measurement record: the style and units per pixel of m_proto, then
    // the record (LoadFromRecord), then the chain, with rows in `list` when it is not null. An
    // item that refuses its record is deleted (0).
    int InitItemFromRecord(CMeasureBase* item, const void* payload, size_t length, HWND list);

private:
    // The item being drawn joins the chain: completed at its last point (computed, then joined) or
    // by the finishing action (joined, then computed).
    void JoinNewItem(bool finished, int showXY, HWND counterList, const CDibImage* frame);

public:
    int m_nMode = 0;                  // 0 idle, 1 drawing a new item, 2 editing, 3 colour pick
    CMeasureBase m_proto;             // style of every kind but 11 and 14; the current calibration
    CMeasureBase* m_pNew = nullptr;   // item being drawn (mode 1) or edited (mode 2)
    CMeasureChain m_chain;
    HWND m_hResultList = nullptr;
    HWND m_hCounterList = nullptr;    // the rows of the counting items
    CMeasureBase m_protoCross;        // style of cross lines
    int m_bCrossShowPos = 0;          // cross lines print their coordinates ("CrossPosFlg")
    double m_dLastLength = 0.0;       // last picked length, area and angle
    double m_dLastArea = 0.0;
    double m_dLastAngle = 0.0;
    int m_nPickLength = 0;            // kind last picked for the distance (0..4), area (0..3),
    int m_nPickArea = 0;              // angle (0..1) and drawing (0, 2, 3) labels
    int m_nPickAngle = 0;
    int m_nPickDraw = 0;
};

class CAutoCounter {
public:
    int m_nType = 0;                  // 0 similar colour, else brightness difference
    COLORREF m_crColor = 0x00FF00;    // reference colour of the similar-colour method
    int m_nMin = 10;                  // smallest particle in pixels
    int m_nMax = 10000;               // largest particle in pixels
    int m_nLevel = 20;                // colour tolerance or brightness-difference level
    int m_nResultCount = 0;
    std::vector<ParticleRecord> m_particles;  // the particles of the last run
    CMeasureBase m_proto;             // style of the counting items
    int m_bSaveFlg = 0;
    CListCtrl* m_pResultList = nullptr;
    int m_nListCount = 20;
};
