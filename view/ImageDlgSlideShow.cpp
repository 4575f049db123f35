// The slide show of an image window: the pictures of the file list shown one after the other on
// timer 1224, stepping and skipping both ways with a question at either end of the list, the
// floating control bar and the click actions on the picture.
#include "view/ImageDlg.h"

#include "app/AppMessages.h"
#include "platform/Texts.h"
#include "res/ids_view.h"
#include "view/ScopedCriticalSection.h"
#include "view/SlideShowCtrl.h"
#include "view/ThumbnailDlg.h"

namespace {

constexpr int kBarAboveBottom = 80;

enum SlideAction { kActNone, kActNext, kActPrev, kActSkipNext, kActSkipPrev, kActStop, kActMark };

}  // namespace

void CImageDlg::ArmSlideTimer() {
    const int interval = App().Show().Timer;
    m_nSlideTimer = SetTimer(kTimerSlideShow, interval > 0 ? static_cast<UINT>(interval) : 1);
}

bool CImageDlg::KillSlideTimer() {
    const bool ran = m_nSlideTimer != 0;
    if (ran) KillTimer(kTimerSlideShow);
    m_nSlideTimer = 0;
    return ran;
}

void CImageDlg::ShowSlideShowBar() {
    if (!m_pSlideShowCtrl) {
        CWnd* main = App().MainWnd();
        auto* bar = new CSlideShowCtrl(main ? main->m_hWnd : nullptr);
        if (!bar->Create(IDD_SLIDESHOW, this)) {
            delete bar;
            return;
        }
        m_pSlideShowCtrl = bar;
    }
    RECT window;
    GetWindowRect(&window);
    ::SetWindowPos(m_pSlideShowCtrl->m_hWnd, nullptr, window.left + (window.right - window.left) / 2,
                   window.bottom - kBarAboveBottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_pSlideShowCtrl->ShowWindow(SW_SHOWNA);
}

void CImageDlg::DestroySlideShowBar() {
    if (!m_pSlideShowCtrl) return;
    CSlideShowCtrl* bar = m_pSlideShowCtrl;
    m_pSlideShowCtrl = nullptr;
    if (bar->m_hWnd) bar->DestroyWindow();
    delete bar;
}

// The entry at m_nSlideIndex: its path is copied under the list's lock, so a list the builder has
// shrunk meanwhile is never read past its end; an empty list ends the show.
void CImageDlg::ShowSlideAtIndex() {
    CImageFileList& list = App().FileList();
    wchar_t path[MAX_PATH] = {};
    int& index = App().SlideIndex();
    {
        ScopedCriticalSection hold(list.Lock());
        const int count = list.Count();
        if (count == 0) {
            path[0] = 0;
        } else {
            if (index < 0 || index >= count) index = 0;
            if (const ImageFileInfo* e = list.GetAt(index)) lstrcpynW(path, e->m_szPath, MAX_PATH);
        }
    }
    if (!path[0]) {
        StopSlideShow();
        return;
    }
    ShowSlideFile(path);  // a picture that fails leaves the previous one on screen
    if (CWnd* main = App().MainWnd(); main && main->m_hWnd)
        ::PostMessageW(main->m_hWnd, WM_APP_SELECT_THUMBNAIL, static_cast<WPARAM>(index), list.Count() - 1);
}

int CImageDlg::AskSlideQuestion(UINT textId) {
    wchar_t text[kTextMax];
    LoadTextFrom(text, kTextMax, textId, 0, App().TextModule(), nullptr);
    return App().AskYesNo(m_hWnd, text);
}

void CImageDlg::StartSlideShow() {
    if (App().Show().Controller) ShowSlideShowBar();
    ShowSlideAtIndex();
    if (App().SlideDir() == 0) return;  // the list was empty
    KillSlideTimer();
    ArmSlideTimer();
}

void CImageDlg::StopSlideShow() {
    DestroySlideShowBar();
    App().SlideDir() = 0;
    KillSlideTimer();
}

void CImageDlg::SlideShowNext(int steps) {
    const bool ran = KillSlideTimer();
    if (App().SlideDir() == 0) return;
    const int count = App().FileList().Count();
    if (count == 0) {
        StopSlideShow();
        return;
    }
    int& index = App().SlideIndex();
    index += steps;
    if (index < 0) index = 0;
    if (index >= count) {
        const int answer = AskSlideQuestion(IDS_SLIDE_LAST_SHOWN);
        App().SlideIndex() = 0;
        if (answer != IDYES) StopSlideShow();
    }
    if (App().SlideDir() == 0) return;
    ShowSlideAtIndex();
    if (ran && App().SlideDir() != 0) ArmSlideTimer();
}

void CImageDlg::SlideShowPrev(int steps) {
    const bool ran = KillSlideTimer();
    if (App().SlideDir() == 0) return;
    const int count = App().FileList().Count();
    if (count == 0) {
        StopSlideShow();
        return;
    }
    int& index = App().SlideIndex();
    index -= steps;
    if (index >= count) index = count - 1;
    if (index < 0) {
        const int answer = AskSlideQuestion(IDS_SLIDE_FIRST_SHOWN);
        // The list may have changed while the question was open.
        const int now = App().FileList().Count();
        App().SlideIndex() = now > 0 ? now - 1 : 0;
        if (answer != IDYES) StopSlideShow();
    }
    if (App().SlideDir() == 0) return;
    ShowSlideAtIndex();
    if (ran && App().SlideDir() != 0) ArmSlideTimer();
}

void CImageDlg::SlideShowPlayForward() {
    App().SlideDir() = 1;
    KillSlideTimer();
    ArmSlideTimer();
}

void CImageDlg::SlideShowPlayBackward() {
    App().SlideDir() = -1;
    KillSlideTimer();
    ArmSlideTimer();
}

void CImageDlg::SlideShowPause() { KillSlideTimer(); }

void CImageDlg::SlideShowAction(int action) {
    switch (action) {
        case kActNext: SlideShowNext(1); break;
        case kActPrev: SlideShowPrev(1); break;
        case kActSkipNext: SlideShowNext(App().Show().Skip); break;
        case kActSkipPrev: SlideShowPrev(App().Show().Skip); break;
        case kActStop: StopSlideShow(); break;
        case kActMark: {
            CImageFileList& list = App().FileList();
            {
                ScopedCriticalSection hold(list.Lock());
                if (ImageFileInfo* e = list.GetAt(App().SlideIndex())) e->m_bMarked = kMarkedByShow;
            }
            if (CWnd* main = App().MainWnd(); main && main->m_hWnd) {
                ::PostMessageW(main->m_hWnd, WM_APP_THUMBNAIL_RELAYOUT, 0, 0);  // the mark's frame shows
                // As a click in the pane does: two marks make the fusion entry usable.
                ::PostMessageW(main->m_hWnd, WM_APP_SET_PANEL_ITEM_STATE, kPanelEntryFusion,
                               CountFusionMarks(list) >= 2 ? 1 : 0);
            }
            break;
        }
        default: break;
    }
}
