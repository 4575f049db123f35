// The status bar of a dialog: the common status bar control with panes of fixed widths and at
// most one stretching pane that takes the width the others leave; a text too wide for that pane
// is shown across the whole bar until it is cleared.
#pragma once
#include <vector>
#include "Controls.h"
#include "Gdi.h"

#ifndef AFX_IDW_STATUS_BAR
#define AFX_IDW_STATUS_BAR 0xE801
#endif
// Pane styles.
#define SBPS_NORMAL 0x0000
#define SBPS_NOBORDERS 0x0100
#define SBPS_POPOUT 0x0200
#define SBPS_DISABLED 0x04000000
#define SBPS_STRETCH 0x08000000
// Bar styles accepted by Create (placement is the owner's job: it moves the bar itself).
#define CBRS_ALIGN_BOTTOM 0x8000
#define CBRS_BORDER_TOP 0x0200
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)

class CStatusBar : public CControl {
public:
    // Creates the bar as a child of `parent`, at its bottom with its natural height, drawing with
    // the system's status bar font in the face of the parent's dialog font; afterwards the bar keeps the place and size the owner gives
    // it with MoveWindow/SetWindowPos.
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT id = AFX_IDW_STATUS_BAR);
    // One pane per id (ids are for the owner's use; 0 is allowed for several panes).
    BOOL SetIndicators(const UINT* ids, int count);
    int GetCount() const { return (int)m_panes.size(); }
    void SetPaneInfo(int index, UINT id, UINT style, int width);
    void GetPaneInfo(int index, UINT& id, UINT& style, int& width) const;
    UINT GetItemID(int index) const;
    int CommandToIndex(UINT id) const;
    BOOL SetPaneText(int index, const wchar_t* text, BOOL update = TRUE);
    CString GetPaneText(int index) const;
    // The pane's rectangle in the bar's client coordinates.
    void GetItemRect(int index, LPRECT rect) const;
    // The width a pane needs to show `text` whole at the bar's font, its edges and inset included.
    int PaneWidthFor(const wchar_t* text) const;

protected:
    void OnSize(UINT type, int cx, int cy) override;

private:
    struct Pane {
        UINT id = 0;
        UINT style = SBPS_NORMAL;
        int width = 0;
        CString text;
    };
    void UpdateParts();
    // A text wider than the stretching pane is shown across the whole bar while it is set (as menu
    // help is), the panes coming back once it is cleared or fits.
    void ShowStretchText();
    static UINT DrawFlags(UINT style);
    std::vector<Pane> m_panes;
    int m_stretchIndex = -1;
    int m_stretchWidth = 0;  // the stretching pane's width at the last layout
    CFont m_font;  // the system's status bar font, which the bar draws with
};
