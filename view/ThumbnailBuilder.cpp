// The thumbnail builder thread: one thumbnail per "TNTime" ms while some are missing, then a look
// at the folder every "FolderTime" ms for deleted and new pictures. It works only in state 2 and
// never touches the window beyond invalidating it and posting to it.
#include "view/ThumbnailDlg.h"

#include "Clock.h"
#include "ThreadRoles.h"
#include "app/AppMessages.h"
#include "view/ScopedCriticalSection.h"

namespace {

constexpr DWORD kPausedSleepMs = 50;

}  // namespace

UINT CThumbnailDlg::ThumbnailBuilderProc(LPVOID pane) {
    auto* self = static_cast<CThumbnailDlg*>(pane);
    HANDLE done = g_hThumbBuilderDone;  // made before the thread, closed only after it is set
    dv::NameCurrentThread(L"thumbnail builder");
    self->BuilderLoop();
    if (done) SetEvent(done);
    return 0;
}

void CThumbnailDlg::BuilderLoop() {
    m_bBuilderBusy = 0;
    while (true) {
        const int state = m_nBuilderState.load();
        if (state == 0) return;
        if (state != 2) {
            dv::CurrentClock().Sleep(kPausedSleepMs);
            continue;
        }
        BuilderTurn();
        const int pause = App().ThumbTimer().load();
        dv::CurrentClock().Sleep(pause > 0 ? static_cast<DWORD>(pause) : 1);
    }
}

void CThumbnailDlg::BuilderTurn() {
    // Busy first, state second: a pause that set state 1 before this saw busy 0 is respected.
    m_bBuilderBusy = 1;
    if (m_nBuilderState.load() != 2) {
        m_bBuilderBusy = 0;
        return;
    }
    CImageFileList& list = App().FileList();
    const ThumbNailSettings& settings = App().ThumbNail();
    if (ImageFileInfo* built = list.BuildNextThumbnail(settings.TNShow)) {
        int position;
        {
            ScopedCriticalSection hold(list.Lock());
            position = built->m_nIndex;
        }
        const int first = m_nRowFirst.load(), columns = m_nColumns.load();
        if (position >= first && position <= first + columns && m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
        m_bBuilderBusy = 0;
        return;
    }
    wchar_t folder[kPathChars];
    App().CopyStillFolder(folder, kPathChars);
    if (!folder[0]) {
        App().ThumbTimer() = settings.FolderTime;  // no folder to watch
    } else {
        const int removed = list.RemoveMissing();
        const int added = list.ScanFolderForNew(folder);
        if (removed || added) {
            if (list.Count() > 0) list.SortByPath();
            if (m_hWnd) ::PostMessageW(m_hWnd, WM_APP_THUMBNAIL_RELAYOUT, 0, 0);
            App().ThumbTimer() = settings.TNTime;
        } else {
            App().ThumbTimer() = settings.FolderTime;
        }
    }
    m_bBuilderBusy = 0;
}
