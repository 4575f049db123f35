// CProfileDlg: the modeless, resizable window of one line profile. It draws the samples of its
// record as a graph (luminance, red, green, blue, each shown by its check box), pauses the
// record's sampling, and exports the samples as CSV or the graph as a picture. Closing only hides
// it and sets m_bClosed; the image window's timer then destroys it and removes the record.
#pragma once
#include <windows.h>

#include "mfc/Mfc.h"
#include "image/DibImage.h"
#include "view/FrameAnalysis.h"
#include "view/ProfileGraph.h"

class CProfileDlg : public CDialog {
public:
    enum { IDD = 6232 };
    // The window of `record`, which outlives it.
    CProfileDlg(LineProfileRecord* record, CWnd* parent = nullptr);

    // Sets the five check boxes from the fields and records where the controls stand against the
    // bottom edge.
    void InitControls();
    // The graph of the record drawn into m_graph, `width` x `height` pixels. 0 when it cannot be made.
    int DrawGraph(int width, int height);
    // The record's samples as CSV into `path` (created or emptied), in the system's ANSI code page.
    // 1 written.
    int SaveCsv(const wchar_t* path);
    dv::view::ProfileCurves Curves() const { return {m_bShowL != 0, m_bShowR != 0, m_bShowG != 0, m_bShowB != 0}; }

    CDibImage m_graph;
    int m_bClosed = 0;
    struct Anchor {
        int id;
        int x;
        int fromBottom;
    };
    Anchor m_anchors[9] = {};
    int m_bShowL = 1;
    int m_bShowR = 0;
    int m_bShowG = 0;
    int m_bShowB = 0;
    int m_bWhiteBack = 0;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    void OnClose() override;
    void OnCancel() override;
    void OnOK() override {}
    void OnDestroy() override;
    void OnRButtonDown(UINT flags, CPoint pt) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    // One grid line, and one grid label ("%d" of `value`; see DrawGraph), drawn into the graph.
    // Tests count them.
    virtual void GridLine(HDC dc, int x1, int y1, int x2, int y2);
    virtual void GridLabel(HDC dc, int value, int x, int y, int align, bool middle);
    // The save dialogs: the proposal in `path`, the choice out; 1 on OK. Tests answer themselves.
    virtual int AskCsvPath(wchar_t* path, size_t size);
    virtual int AskPicturePath(wchar_t* path, size_t size);

private:
    void OnPause();
    void OnSaveCsv();
    void OnSaveImage();
    void Close();
    RECT GraphArea() const;
    LineProfileRecord* m_pRecord;
};
