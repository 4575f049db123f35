// CSlideShowCtrl: the slide show's floating control bar (dialog 134), seven push buttons that post
// the slide-show messages to the main window. A right drag on any button moves the bar so that
// its client centre follows the cursor.
#pragma once
#include <windows.h>

#include "mfc/Mfc.h"

class CSlideShowCtrl : public CDialog {
public:
    // `notify`: the window the buttons' messages go to (the main window).
    explicit CSlideShowCtrl(HWND notify) : CDialog(134, nullptr), m_hNotify(notify) {}

    struct Button {
        int id;
        HWND hwnd;
        WNDPROC previous;
    };
    static constexpr int kButtonCount = 7;

    Button m_pButtons[kButtonCount] = {};
    int m_nButtons = kButtonCount;
    int m_bDragging = 0;

    // The message button `id` posts, 0 for another control.
    static UINT MessageOf(int id);

protected:
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

private:
    static LRESULT CALLBACK SlideShowButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    // The drag's part of a button message: starts, follows or ends the right drag.
    void TrackDrag(HWND button, UINT msg, WPARAM wp, LPARAM lp);

    HWND m_hNotify;
};

// The open bar, none while no bar is open.
extern CSlideShowCtrl* g_pSlideShowCtrl;
