// The compact gain and shutter popup of the control panel (template 117) for the camera that was
// current when it opened: the global gain and the exposure as slider rows over the camera's own
// ranges. Every edit change goes to the camera at once, also while the rows are first filled, so
// opening the popup applies the current gain and exposure once. The rows are disabled where the
// camera's automatic exposure owns the value, or where the camera has no sensor controls.
#pragma once
#include "camera/CameraUnit.h"
#include "measure/ToolPopupDlg.h"

// Which rows can be used: the gain row is off under automatic gain (2), the shutter row under
// automatic exposure time (1), both without sensor controls.
struct GainRowsEnabled {
    bool gain;
    bool shutter;
};
GainRowsEnabled GainRowsFor(int autoIris, bool sensorControls);
// The four colour gains that follow a global gain: the gain held to 0..255.
int ColourGainOf(int gain);

class CImageSetDlgS : public CToolPopupDlg {
public:
    enum { IDD = 117 };
    explicit CImageSetDlgS(CWnd* parent = nullptr);
    ~CImageSetDlgS() override;

    int m_nCamera = 0;
    int m_bInit = 0;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
    void OnOK() override;
    void OnCancel() override;

private:
    struct CameraRow {
        int slider, edit, spin;
        int CCameraUnit::*value;
        int (CCameraUnit::*apply)(int);
        bool colourGains;  // the four colour gains follow the value
    };
    static const CameraRow kRows[2];
    static const CameraRow* RowOf(int id, int CameraRow::*control);

    void OnRowEdit(const CameraRow& row);
    void EnableRow(int slider, int edit, int spin, bool enable);
    void Unregister();

    bool m_bApplying = false;  // an edit change being applied (its own row updates are not new input)
};
