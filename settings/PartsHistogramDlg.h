// CPartsHistogramDlg (part 26): the histogram of the camera picture with the correction range as
// a band and two arrow markers under it. The range is set by typing, by dragging its ends or the
// whole band, or by the Auto button (the occupied bins of the last drawing). The host keeps the
// part hidden; its timers run. The computations are dv::histogram's; the part draws and forwards
// its mouse input.
#pragma once
#include <windows.h>

#include "image/DibImage.h"
#include "settings/HistogramModel.h"
#include "settings/PartsBaseDlg.h"

class CPartsHistogramDlg : public CPartsBaseDlg {
public:
    static constexpr UINT IDD = 10009;
    static constexpr UINT_PTR kRedrawTimer = 102;
    static constexpr UINT_PTR kRangeTimer = 103;

    explicit CPartsHistogramDlg(CWnd* host);

    BOOL OnInitDialog() override;
    void SetDefault() override;
    BOOL IsSupported() override { return FALSE; }
    BOOL Reload() override;

    int GetBinCount() const;
    // Draws the frame's contents, the markers and the statistics into `dc` (the part's own
    // context when null). 0 while the record holds no counts.
    int DrawHistogram(HDC dc);
    void DrawMarkers(HDC dc, int xLow, int xHigh);

    void OnCorrection();
    void OnAuto();
    void OnAutoFollow();
    void OnLowChange();
    void OnHighChange();

    int m_nDragMode = 0;
    int m_nDragX = 0;
    int m_nHover = 0;
    CDibImage m_Markers[2];
    RECT m_MarkerRects[2] = {};
    dv::histogram::Statistics m_stats;  // of the last drawing

protected:
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    void OnLButtonDown(UINT flags, CPoint pt) override;
    void OnLButtonUp(UINT flags, CPoint pt) override;
    void OnMouseMove(UINT flags, CPoint pt) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    void OnDestroy() override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

private:
    bool FrameRect(RECT* rect) const;
    bool FrameVisible() const;
    const uint32_t* Counts(int binCount) const;
    void ShowRange();
    void EnableRangeEdits(BOOL enable);
    void SetCheck(int id, bool on);
    bool Checked(int id) const;
    dv::histogram::Range RecordRange() const;
    void StoreRange(const dv::histogram::Range& range);
    void LoadMarker();

    CDibImage m_picture;                // the drawing area, kept while its size holds
    CDibImage m_strip;                  // the marker strip's background
    dv::histogram::Columns m_columns;   // reused from drawing to drawing

    DECLARE_MESSAGE_MAP()
};
