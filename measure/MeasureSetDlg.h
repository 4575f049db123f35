// The measurement settings dialog (template 6102, modeless, one at a time): six pages for the
// style of new measurement items, cross lines, the grid, the scale bar of a calibration entry,
// sight circles and counting marks, and a preview redrawn every 33 ms in the style of the page
// shown. Closing sends WM_APP_MEASURE_SET_CLOSED to the main dialog, which applies the list
// height and the current calibration and then calls CloseAndDelete.
#pragma once
#include "image/DibImage.h"
#include "measure/MeasureSetPages.h"
#include "measure/MeasureSetPreview.h"
#include "mfc/Mfc.h"

class CMeasureApp;

constexpr UINT_PTR kMeasureSetTimer = 1369;
constexpr UINT kMeasureSetTimerMs = 33;

class CMeasureSetDlg : public CDialog {
public:
    enum { IDD = 6102 };
    explicit CMeasureSetDlg(CWnd* parent = nullptr);
    ~CMeasureSetDlg() override;

    // The control panel's entry: shows the open dialog, or creates it modeless with `mainDlg` as
    // parent and stores it in the application object. False when it could not be created.
    static bool Open(CWnd* mainDlg);
    // The main dialog's part of closing: destroys the window, deletes the object, clears the pointer.
    static void CloseAndDelete(CMeasureApp& app);

    CMeasureSetPage* Page(int tab) const { return tab >= 0 && tab < kMeasureSetTabs ? m_pages[tab] : nullptr; }
    // The tab shown.
    int CurrentTab() const;
    // Shows the page of `tab` and hides the others.
    void ShowPage(int tab);

    CMeasureSetPage* m_pages[kMeasureSetTabs] = {};
    CDibImage m_preview;  // 24 bits, the preview frame's size
    HICON m_hIcon = nullptr;

protected:
    BOOL OnInitDialog() override;
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) override;
    void OnTimer(UINT_PTR id) override;
    void OnPaint() override;
    HCURSOR OnQueryDragIcon() override;
    void OnOK() override { Close(); }
    void OnCancel() override { Close(); }

private:
    void CreatePages();
    RECT PreviewRect() const;
    void Close();
};
