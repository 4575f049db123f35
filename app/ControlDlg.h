// CControlDlg: the side panel of the main window (child dialog 103, 200 pixels wide at 96 dpi).
// Seven collapsible groups of text labels that act like buttons, two result lists and a navigator
// showing the whole picture of the navigator's image window with its visible part framed and
// draggable. Each label has a 22 x 22 icon from one strip, turns grey when unusable, red when its
// function is active, navy and underlined under the cursor, and puts its help text into status
// pane 0. The panel scrolls vertically when its groups are taller than it.
//
// Files: ControlDlg.cpp (construction, start-up, timers, header hook, camera redraws),
// ControlDlgItems.cpp (the label and group tables, usability, colours, icons, help texts, clicks),
// ControlDlgActions.cpp (the label actions, one table), ControlDlgLists.cpp (the result lists:
// selection, deletion, exports, measurement settings),
// ControlDlgLayout.cpp (group heights, order, scrolling, control helpers) and
// ControlDlgNavigator.cpp (the navigator's geometry, picture and drag).
#pragma once
#include <windows.h>

#include <memory>

#include "mfc/Mfc.h"
#include "app/ControlDlgItems.h"
#include "app/ControlDlgLayout.h"
#include "app/ControlDlgNavigator.h"
#include "app/MainDlgParts.h"
#include "app/PanelActionRules.h"
#include "app/PanelDialogs.h"
#include "image/DibImage.h"
#include "measure/ToolPickerRun.h"

class CCameraUnit;

// Timers of the panel.
constexpr UINT_PTR kPanelTimerNavigator = 1;       // 100 ms: navigator repaint, drag end
constexpr UINT kPanelNavigatorPeriod = 100;
constexpr UINT_PTR kPanelTimerFirstPaint = 1386;   // 50 ms once: full repaint after the first measuring
constexpr UINT kPanelFirstPaintPeriod = 50;

class CControlDlg : public CDialog, public dv::app::IControlPanel, public IPickerPanel {
public:
    CControlDlg();
    ~CControlDlg() override;

    // --- The main dialog's face ---
    bool CreateChild(CWnd* parent) override;
    HWND Hwnd() const override { return m_hWnd; }
    void ApplyMeasureSettings(int resize) override;
    void UpdateRecLabel() override;
    void SetItemUsableInStill(int index, int usable) override;
    void LiveItem() override { OnLiveItem(0); }
    void StillItem() override { OnStillItem(0); }
    void SaveItem() override { OnSaveItem(0); }
    int PreferredWidth() const override { return m_nPreferredWidth; }
    void RestartTickTimer() override {
        if (m_hWnd) m_nTimer = SetTimer(kPanelTimerNavigator, kPanelNavigatorPeriod);
    }

    // --- Groups and layout (ControlDlgLayout.cpp) ---
    void LayoutGroups();
    void ToggleGroup(int headerId);
    void OnGroupHeader(UINT id) { ToggleGroup(static_cast<int>(id)); }
    // Child controls by id; each does nothing when the control does not exist. Panel client
    // coordinates.
    void SetItemTop(int id, int y);
    void SetItemHeight(int id, int h);
    void SetItemWidth(int id, int w);
    // The label of item `index` when it is shown, with its rectangle in panel client coordinates.
    HWND VisibleLabel(int index, RECT& r) const;
    // The label window of item `index`; null when there is none.
    HWND ItemLabel(int index) const;
    // The group of this index (0..6), or NULL before the tables exist.
    const PANELGROUP* Group(int index) const;
    bool GroupExpanded(int index) const;

    // --- Labels (ControlDlgItems.cpp) ---
    // Whether label `index` can act now: visible, and allowed by the current camera's mode and
    // type. The cursor rule leaves out the trigger-support condition of label 2.
    bool IsItemUsable(int index, bool forCursor = false) const;
    bool IsItemActive(int index) const;
    // The label's window rectangle in panel client coordinates, widened 22 pixels to the left.
    bool ItemHitRect(int index, RECT& rect) const;
    // The label index of a control id, -1 for none.
    int ItemIndexOf(int id) const;
    void UpdateHandCursor();

    // --- Navigator (ControlDlgNavigator.cpp) ---
    RECT GetNavigatorRect(BOOL relative);
    void InvalidateNavigator(BOOL erase);
    // What the image windows reported since the last call (theApp.m_bPrimaryValid: 1 the picture
    // or its visible part changed, -1 the view went, 0 nothing), taken and cleared.
    int TakeNavigatorChange();
    static RECT FitImageRect(const RECT& area, const CDibImage* image);
    // The navigator's area: frame 3048 less its border and the header; false without them.
    bool NavigatorArea(RECT& area) const;

    // Sends WM_APP_REDRAW_CAMERA for the current camera unless it is live and, with `both` in
    // two-camera mode, for the other camera the same way.
    void RedrawStoppedCameras(BOOL both);

    // --- Label actions (ControlDlgActions.cpp): 0 left click, 1 right click, others nothing ---
    // Runs the action of label `index` (0..30); the usability is the caller's.
    void RunLabelAction(int index, int action);
    void OnLiveItem(int action);
    void OnStillItem(int action);
    void OnTriggerItem(int action);
    // The current camera started in display mode `mode` (1 live, 2 trigger).
    void StartCurrentCamera(int mode);
    void OnZoomItem(int action);
    void OnWhiteBalanceItem(int action);
    void OnSaveItem(int action);
    void OnOptionsItem(int action);
    void OnCameraSetItem(int action);
    // The image settings of the current camera (OpenImageSettings with the action as its mode).
    void OnFilterSetItem(int action);
    // Opens the image settings of the current camera: mode 0 the device's own pages (DirectShow),
    // the converter's dialog (types 101, 102) or the image-settings host; mode 1 the image filter
    // dialog (DirectShow) or the compact gain popup. The record's settings words are copied before
    // and put back on Cancel; for the host and the popup the gain block too, with the mirrors,
    // gains and exposure applied again. The panel is repainted afterwards.
    void OpenImageSettings(int mode);
    void OnMonitorSetItem(int action);
    void OnBinaryItem(int action);
    void OnAutoIrisItem(int action);
    void OnFocusItem(int action);
    void OnHistogramItem(int action);
    void OnMultiFocusItem(int action);
    void OnToneCurveItem(int action);
    void OnProfileItem(int action);
    void OnRecordItem(int action);
    void OnPseudoColorItem(int) {}
    void OnDistanceItem(int action);
    void OnAreaItem(int action);
    void OnAngleItem(int action);
    void OnDrawItem(int action);
    void OnMeasureSetItem(int action);
    void OnCalibItem(int action);
    void OnManualCountItem(int action);
    void OnCounterSetItem(int action);

    // Starts an item of `kind` (cancels when that kind is being drawn), then repaints.
    void BeginMeasureItem(int kind) override;
    void SetPickerLabel(PickerType type, const wchar_t* text) override;

    // --- Result lists (ControlDlgLists.cpp) ---
    LRESULT OnResultListChanged();
    LRESULT OnCounterListChanged();
    void OnMeasureDeleteItem(int action);
    void OnCounterDeleteItem(int action);
    void ExportMeasureResults(int action);
    void ExportCounterList(int action);
    // Writes the counter list's rows to `path`, tab-separated for filter entry 1, else by commas.
    bool WriteCounterList(const wchar_t* path, int filterIndex);

    // What the actions open and ask; tests replace them.
    dv::app::PanelDialogHooks m_dialogs;

    // Hook of the seven group header buttons: the hand cursor over them.
    static LRESULT CALLBACK HeaderButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

    // --- Members ---
    std::unique_ptr<PANELITEM[]> m_pItems;
    // Each item's label window, found once: under Wine a lookup by id lists the panel's children
    // through the Wine server, and the icons are placed by their labels at every paint.
    std::unique_ptr<HWND[]> m_pItemLabels;
    HWND m_hNavigatorFrame = nullptr;   // the navigator's frame and group header, found the same way
    HWND m_hNavigatorHeader = nullptr;
    int m_nItems = 0;
    std::unique_ptr<PANELHEADER[]> m_pHeaders;
    int m_nHeaders = 0;
    std::unique_ptr<PANELGROUP[]> m_pGroups;
    int m_nGroups = 0;
    CFont m_font;
    CDibImage m_icons;
    UINT_PTR m_nTimer = 0;
    // Width that shows every label's widest text whole beside the scroll bar (at least the
    // default width); the headers, frames and lists span it.
    int m_nPreferredWidth = 0;
    int m_bNavDrag = 0;
    struct {
        double x = 0.0;
        double y = 0.0;
    } m_ptNavDrag;
    CListCtrl m_resultList;
    CListCtrl m_counterList;

    // Timer 1386 is started at the first label measured in the process only.
    static int s_bFirstMeasured;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnDestroy() override;
    void OnPaint() override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) override;
    void OnTimer(UINT_PTR id) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint pt) override;
    void OnMouseMove(UINT flags, CPoint pt) override;
    // The cursor left the panel: the label under it is no longer, and its help is no longer due.
    void OnMouseLeave() override;
    void OnLButtonDown(UINT flags, CPoint pt) override;
    void OnLButtonUp(UINT flags, CPoint pt) override;
    void OnRButtonDown(UINT flags, CPoint pt) override;
    void OnLButtonDblClk(UINT flags, CPoint pt) override { OnOtherButton(); }
    void OnRButtonUp(UINT flags, CPoint pt) override { OnOtherButton(); }
    void OnRButtonDblClk(UINT flags, CPoint pt) override { OnOtherButton(); }
    DECLARE_MESSAGE_MAP()

private:
    void PlaceGroup(const PANELGROUP& group, int y);
    void LoadIcons();
    void CreateLabelFont();
    void BuildItems();
    void HookHeaders();
    void UnhookHeaders();
    void BuildGroups();
    void SetUpResultLists();
    // The width of the widest text each label may show, from its left edge, and the room the
    // result list's name column needs for every row name.
    void MeasurePreferredWidth();
    int ResultColumnsWidth() const;
    void FitNameColumn();
    // Height that list `list` reports for showing `rows` rows, its width unchanged.
    int FitListHeight(CListCtrl& list, int rows);
    void OnOtherButton();
    // Runs the action (0 left, 1 right) of every usable label under `pt`.
    void DispatchClick(CPoint pt, int action);
    void UpdateHelpText(CPoint pt);
    void PaintIcons(CDC& dc);
    void PaintNavigator(CDC& dc);
    // Starts, continues or ends the navigator drag.
    void BeginNavigatorDrag(CPoint pt);
    void ContinueNavigatorDrag(CPoint pt);
    HBRUSH LabelColor(CDC* dc, int index, HBRUSH brush);
    CWnd* MainWindow() const;
    static CCameraUnit& CurrentCamera();
    // Opens a dialog through the hooks; the panel repaints after it unless `repaint` is false.
    INT_PTR OpenDialog(dv::app::PanelDialog dialog, bool repaint = true);
    void StartPickedItem(PickerType type);
    void RunPicker(PickerType type);
    // m_Save's FilterIndex from the current camera's colour.
    void UpdateOfferedFileType();
    void SendPaneText(int pane, const wchar_t* text);
    // The save prompt with the default name; false when cancelled.
    bool PromptExportPath(UINT filterId, wchar_t (&path)[MAX_PATH], int& filterIndex);

    CString m_szHelp;           // the help text of the label under the cursor sent to pane 0, "" none
    CFont m_fontUnderline;      // the label font underlined, for the label under the cursor
    HCURSOR m_hHand = nullptr;  // cursor 162 of the program module
    CDibImage m_navPicture;     // the navigator picture, made again only when its size changes
    bool m_bInLayout = false;
};

// The one panel, for the header hook.
extern CControlDlg* g_pControlDlg;
