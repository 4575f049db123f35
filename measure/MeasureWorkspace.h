// CMeasureWorkspace: the measurement block of the application object (mode, style prototypes,
// the item being drawn and the chain of all items); CAutoCounter: the automatic counter block.
#pragma once
#include <windows.h>

#include "measure/MeasureBase.h"
#include "measure/MeasureChain.h"

class CListCtrl;

class CMeasureWorkspace {
public:
    CMeasureWorkspace() = default;
    CMeasureWorkspace(const CMeasureWorkspace&) = delete;
    CMeasureWorkspace& operator=(const CMeasureWorkspace&) = delete;
    ~CMeasureWorkspace();

    int m_nMode = 0;                  // 0 idle, 1 drawing a new item, 2 editing, 3 colour pick
    CMeasureBase m_proto;             // style of every kind but 11 and 14; the current calibration
    CMeasureBase* m_pNew = nullptr;   // item being drawn (mode 1) or edited (mode 2)
    CMeasureChain m_chain;
    HWND m_hResultList = nullptr;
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
    CMeasureBase m_proto;             // style of the counting items
    int m_bSaveFlg = 0;
    CListCtrl* m_pResultList = nullptr;
    int m_nListCount = 20;
};
