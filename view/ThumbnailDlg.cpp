// The thumbnail pane's window: creation and end, the skinned buttons, scrolling, marking with the
// mouse, and the folder, rebuild, slide-show and delete operations.
#include "view/ThumbnailDlg.h"

#include <cwchar>
#include <string>
#include <vector>

#include "app/AppMessages.h"
#include "image/PictureFile.h"
#include "platform/Texts.h"
#include "res/ids_panel.h"
#include "res/ids_view.h"
#include "view/ScopedCriticalSection.h"

// Manual-reset event set by the builder thread as it ends, or at once when no thread started;
// closed by OnDestroy after a completed wait, else by the destructor.
HANDLE g_hThumbBuilderDone = nullptr;
// The pane last constructed; the destructor clears it only while it still points to that pane.
CThumbnailDlg* g_pThumbnailDlg = nullptr;

namespace {

// Index k gives the button's slot from the top, its skin row and its help text IDS_THUMB_HELP_DIR
// + k, so those texts follow this order.
constexpr int kButtonIds[CThumbnailDlg::kButtons] = {IDC_THUMB_DIR, IDC_THUMB_SS, IDC_THUMB_DEL, IDC_THUMB_RE};
// One skin cell in skin pixels; each button is this size passed through ScaleX and ScaleY.
constexpr int kSkinCellWidth = 24;
constexpr int kSkinCellHeight = 22;
constexpr int kCaptionPixels = 9;  // the buttons' caption height at 96 dpi
constexpr int kStatusPaneHelp = 0;
// Rows moved by a page up or page down of the scroll bar.
constexpr int kPageRows = 2;

wchar_t* LoadTextOf(HINSTANCE module, wchar_t* buf, size_t cap, UINT id) {
    return LoadTextFrom(buf, cap, id, 0, module, nullptr);
}

// The folder with a backslash at its end (the list joins names to it); false when there is no
// room for one or the folder is empty.
bool EndWithSeparator(wchar_t* folder, size_t cap) {
    const size_t n = std::wcslen(folder);
    if (n == 0) return false;
    if (folder[n - 1] == L'\\') return true;
    // Room is needed for the backslash and the terminator: with cap 260 a folder of 258 characters
    // still fits, one of 259 does not.
    if (n + 1 >= cap) return false;
    folder[n] = L'\\';
    folder[n + 1] = 0;
    return true;
}

}  // namespace

CThumbnailDlg::CThumbnailDlg(CWnd* parent) : CDialog(IDD_THUMBNAIL, parent) { g_pThumbnailDlg = this; }

CThumbnailDlg::~CThumbnailDlg() {
    // A builder that outlived the destroy's wait still uses this object: wait for it here.
    if (m_bBuilderAbandoned && g_hThumbBuilderDone) {
        WaitForSingleObject(g_hThumbBuilderDone, INFINITE);
        CloseHandle(g_hThumbBuilderDone);
        g_hThumbBuilderDone = nullptr;
    }
    // The fonts made by OnInitDialog and PlaceButtons are deleted only here, after the window is
    // gone.
    if (m_hFont) DeleteObject(m_hFont);
    if (m_hButtonFont) DeleteObject(m_hButtonFont);
    if (g_pThumbnailDlg == this) g_pThumbnailDlg = nullptr;
}

bool CThumbnailDlg::CreateChild(CWnd* parent) {
    if (!Create(IDD_THUMBNAIL, parent)) return false;
    ShowWindow(SW_SHOW);
    return true;
}

BOOL CThumbnailDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // When the PNG cannot be loaded the skin stays empty and OnDrawItem draws plain push buttons.
    LoadPngResource(m_skin, App().TextModule(), IDR_THUMB_SKIN, L"Png");
    LOGFONTW lf{};
    // Nine points at the vertical dpi as a negative (character) height: at 96 dpi this is -12
    // pixels.
    lf.lfHeight = -MulDiv(9, App().DpiY(), 72);
    lf.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(lf.lfFaceName, L"MS UI Gothic", LF_FACESIZE);
    m_hFont = CreateFontIndirectW(&lf);
    PlaceButtons();

    // State 1 keeps a started builder sleeping while LoadFolder fills the list; state 2 afterwards
    // lets its turns run.
    m_nBuilderState = 1;
    g_hThumbBuilderDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // No thread runs without m_bStartBuilder, without the event, or when AfxBeginThread fails.
    const bool started = m_bStartBuilder && g_hThumbBuilderDone && AfxBeginThread(&ThumbnailBuilderProc, this);
    if (!started && g_hThumbBuilderDone) SetEvent(g_hThumbBuilderDone);  // no thread: nothing to wait for
    LoadFolder();
    m_nBuilderState = 2;
    UpdateScrollRange();
    return TRUE;
}

// The buttons' captions are drawn over the skin in the face of the pane's template (the interface
// language's dialog face), small enough for the skin's cells.
void CThumbnailDlg::PlaceButtons() {
    LOGFONTW lf{};
    const HFONT paneFont = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    // Without a dialog font the captions fall back to the same face as m_hFont.
    if (!paneFont || !::GetObjectW(paneFont, sizeof lf, &lf)) {
        lf.lfCharSet = DEFAULT_CHARSET;
        lstrcpynW(lf.lfFaceName, L"MS UI Gothic", LF_FACESIZE);
    }
    lf.lfHeight = -ScaleY(kCaptionPixels);
    lf.lfWidth = 0;
    m_hButtonFont = CreateFontIndirectW(&lf);
    for (int k = 0; k < kButtons; ++k) {
        Button& b = m_buttons[k];
        b.id = kButtonIds[k];
        b.hwnd = ::GetDlgItem(m_hWnd, b.id);
        if (!b.hwnd) continue;
        ::MoveWindow(b.hwnd, 0, ScaleY(kSkinCellHeight * k), ScaleX(kSkinCellWidth), ScaleY(kSkinCellHeight), FALSE);
        if (m_hButtonFont) ::SendMessageW(b.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_hButtonFont), FALSE);
        // The returned procedure is kept both to chain to from ThumbnailButtonProc and to put back
        // in UnsubclassButtons.
        b.previous = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(b.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ThumbnailButtonProc)));
    }
}

void CThumbnailDlg::UnsubclassButtons() {
    for (Button& b : m_buttons) {
        // Restored only while this class's procedure is still installed, so a procedure set later
        // over it stays.
        if (b.hwnd && ::IsWindow(b.hwnd) && b.previous &&
            ::GetWindowLongPtrW(b.hwnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&ThumbnailButtonProc))
            ::SetWindowLongPtrW(b.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(b.previous));
        b.hwnd = nullptr;
    }
}

void CThumbnailDlg::OnDestroy() {
    // State 0 makes BuilderLoop return at its next check, also from the paused state.
    m_nBuilderState = 0;
    if (g_hThumbBuilderDone) {
        // Bounded: the builder only sleeps and reads files, so it ends within one turn; one that
        // does not is waited for by the destructor rather than left with a freed pane.
        if (WaitForSingleObject(g_hThumbBuilderDone, m_dwBuilderExitWaitMs) == WAIT_OBJECT_0) {
            CloseHandle(g_hThumbBuilderDone);
            g_hThumbBuilderDone = nullptr;
        } else {
            // The event stays open for the destructor's unbounded wait.
            m_bBuilderAbandoned = true;
        }
    }
    // Done before the base destroy, while the buttons are still windows.
    UnsubclassButtons();
    CDialog::OnDestroy();
}

LRESULT CALLBACK CThumbnailDlg::ThumbnailButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Through the global; a button of another pane (one made before it) through its parent.
    CThumbnailDlg* pane = g_pThumbnailDlg;
    if (!pane || pane->m_hWnd != ::GetParent(hwnd))
        pane = dynamic_cast<CThumbnailDlg*>(CWnd::FromHandlePermanent(::GetParent(hwnd)));
    WNDPROC previous = nullptr;
    int k = -1;
    for (int i = 0; pane && i < kButtons; ++i)
        if (pane->m_buttons[i].hwnd == hwnd) k = i, previous = pane->m_buttons[i].previous;
    if (!previous) return ::DefWindowProcW(hwnd, msg, wp, lp);
    // k is at least 0 here, as previous is set only together with it; any mouse message over a
    // button shows that button's help.
    if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) pane->SetStatusText(IDS_THUMB_HELP_DIR + k);
    if (msg == WM_MOUSEMOVE) AfxTrackMouseLeave(hwnd);
    // EndHoverHelp keeps the help while the cursor is still over the pane.
    if (msg == WM_MOUSELEAVE) pane->EndHoverHelp();
    return ::CallWindowProcW(previous, hwnd, msg, wp, lp);
}

void CThumbnailDlg::OnDrawItem(int id, LPDRAWITEMSTRUCT dis) {
    int k = -1;
    for (int i = 0; i < kButtons; ++i)
        if (kButtonIds[i] == id) k = i;
    if (k < 0 || !dis) {
        CDialog::OnDrawItem(id, dis);
        return;
    }
    const RECT& r = dis->rcItem;
    if (m_skin.IsEmpty()) {
        ::DrawFrameControl(dis->hDC, const_cast<RECT*>(&r), DFC_BUTTON,
                           DFCS_BUTTONPUSH | ((dis->itemState & ODS_SELECTED) ? DFCS_PUSHED : 0));
        DrawButtonCaption(dis, false);
        return;
    }
    // Skin column 0 is the normal face and column 1 the pressed one; with a skin 88 pixels high,
    // the top row k = 0 is read from y 66 counted from the bottom.
    const int column = (dis->itemState & ODS_SELECTED) ? 1 : 0;
    // The skin's rows are bottom-up in memory: cell row k from the top is counted from the bottom.
    const int srcY = m_skin.m_nHeight - kSkinCellHeight * (k + 1);
    ::SetStretchBltMode(dis->hDC, COLORONCOLOR);
    ::StretchDIBits(dis->hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, column * kSkinCellWidth, srcY,
                    kSkinCellWidth, kSkinCellHeight, m_skin.m_pBits, reinterpret_cast<BITMAPINFO*>(&m_skin.m_bmih),
                    DIB_RGB_COLORS, SRCCOPY);
    DrawButtonCaption(dis, column == 1);
}

void CThumbnailDlg::DrawButtonCaption(const DRAWITEMSTRUCT* dis, bool pressed) {
    wchar_t caption[16] = {};
    ::GetWindowTextW(dis->hwndItem, caption, static_cast<int>(std::size(caption)));
    const HGDIOBJ old = m_hButtonFont ? ::SelectObject(dis->hDC, m_hButtonFont) : nullptr;
    ::SetBkMode(dis->hDC, TRANSPARENT);
    ::SetTextColor(dis->hDC, pressed ? RGB(255, 255, 255) : RGB(0x20, 0x20, 0x20));
    RECT r = dis->rcItem;
    ::DrawTextW(dis->hDC, caption, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (old) ::SelectObject(dis->hDC, old);
}

BOOL CThumbnailDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp);
    if (id == IDOK || id == IDCANCEL) return TRUE;  // Enter and Escape never end the pane
    if (HIWORD(wp) != BN_CLICKED) return CDialog::OnCommand(wp, lp);
    switch (id) {
        case IDC_THUMB_DIR: OnDir(); return TRUE;
        case IDC_THUMB_SS: OnSlideShow(); return TRUE;
        case IDC_THUMB_DEL: OnDelete(); return TRUE;
        case IDC_THUMB_RE: OnRebuild(); return TRUE;
        default: return CDialog::OnCommand(wp, lp);
    }
}

LRESULT CThumbnailDlg::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_APP_THUMBNAIL_RELAYOUT) {  // posted by the builder after the list changed
        // Runs on the window's thread, so the builder never changes scroll state itself.
        UpdateScrollRange();
        Invalidate(TRUE);
        return 0;
    }
    return CDialog::WindowProc(msg, wp, lp);
}

LRESULT CThumbnailDlg::SendToMain(UINT msg, WPARAM wp, LPARAM lp) {
    HWND main = ::GetParent(m_hWnd);
    // Synchronous: the main window has handled the message when this returns; 0 when the pane has
    // no parent.
    return main ? ::SendMessageW(main, msg, wp, lp) : 0;
}

void CThumbnailDlg::SetStatusText(UINT textId) {
    // The text is kept in m_szStatus because its address is what the main window receives;
    // EndHoverHelp passes the same buffer.
    LoadTextOf(App().TextModule(), m_szStatus, std::size(m_szStatus), textId);
    SendToMain(WM_APP_SET_STATUS_TEXT, kStatusPaneHelp, reinterpret_cast<LPARAM>(m_szStatus));
}

// ---------------------------------------------------------------------------------------------
// Builder pause

void CThumbnailDlg::WaitBuilderIdle() {
    while (m_bBuilderBusy.load()) Sleep(1);
}

void CThumbnailDlg::PauseBuilder() {
    // Only a running builder (2) is paused; a pane in state 0 or 1 is left as it is.
    int running = 2;
    m_nBuilderState.compare_exchange_strong(running, 1);
    // Because BuilderTurn sets busy before it rereads the state, a turn either sees 1 and stops,
    // or was already busy and is waited out here.
    WaitBuilderIdle();
}

void CThumbnailDlg::ResumeBuilder() {
    int paused = 1;
    // Only 1 becomes 2, so a resume after OnDestroy (state 0) starts nothing.
    m_nBuilderState.compare_exchange_strong(paused, 2);
}

// ---------------------------------------------------------------------------------------------
// Rows and scrolling

int CThumbnailDlg::Columns() {
    // Client width less a margin, divided by thumbnail width plus an 8-pixel gap: 437 wide with
    // ScaleX(37) = 37 and thumbnails 80 wide gives 400 / 88 = 4 columns.
    const int width = m_rcClient.right - m_rcClient.left - ScaleX(37);
    const int step = App().FileList().m_nThumbWidth + 8;
    return width > 0 && step > 0 ? width / step : 0;
}

void CThumbnailDlg::PublishRow() {
    const int columns = Columns();
    // Published in atomics for the builder thread, which invalidates the pane only when a finished
    // thumbnail's index lies between m_nRowFirst and m_nRowFirst + m_nColumns.
    m_nColumns = columns;
    m_nRowFirst = m_nRow * columns;
}

void CThumbnailDlg::UpdateScrollRange() {
    if (m_hWnd) GetClientRect(&m_rcClient);
    const int columns = Columns();
    const int count = App().FileList().Count();
    int rows = 0;
    // rows is the index of the last row: 10 entries in 4 columns give rows 0 to 2, 8 give 0 to 1,
    // and 4 or fewer give only row 0.
    if (columns >= 1 && count - columns >= 1) rows = count / columns - (count % columns == 0 ? 1 : 0);
    // A shorter list or a wider pane pulls the shown row back into range.
    if (m_nRow > rows) m_nRow = rows;
    if (m_hWnd) {
        SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS};
        si.nMin = 0;
        si.nMax = rows;
        // A page of one row, so each scroll position is one row of thumbnails.
        si.nPage = rows > 0 ? 1 : 0;
        si.nPos = m_nRow;
        ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
        ::ShowScrollBar(m_hWnd, SB_VERT, rows > 0);
    }
    PublishRow();
    LoadVisibleThumbnails();
}

void CThumbnailDlg::LoadVisibleThumbnails() {
    if (!App().ThumbNail().TNShow) return;
    const int columns = Columns();
    // The wanted range is the one shown row: row 2 with 4 columns asks for entries 8 to 11.
    App().FileList().SetWantedRange(m_nRow * columns, m_nRow * columns + columns - 1);
    // The builder's next pause becomes TNTime, the per-thumbnail pace.
    App().ThumbTimer() = App().ThumbNail().TNTime;
}

void CThumbnailDlg::RefreshThumbnails() {
    App().ThumbTimer() = App().ThumbNail().TNTime;
    LoadVisibleThumbnails();
}

void CThumbnailDlg::ScrollToRow(int row) {
    SCROLLINFO si{sizeof(si), SIF_RANGE};
    int last = 0;
    if (m_hWnd && ::GetScrollInfo(m_hWnd, SB_VERT, &si)) last = si.nMax;
    m_nRow = row < 0 ? 0 : row > last ? last : row;
    if (m_hWnd) ::SetScrollPos(m_hWnd, SB_VERT, m_nRow, TRUE);
    PublishRow();
    LoadVisibleThumbnails();
    if (m_hWnd) Invalidate(TRUE);
}

void CThumbnailDlg::OnVScroll(UINT code, UINT pos, CScrollBar*) {
    SCROLLINFO si{sizeof(si), SIF_ALL};
    ::GetScrollInfo(m_hWnd, SB_VERT, &si);
    switch (code) {
        case SB_LINEUP: ScrollToRow(m_nRow - 1); break;
        case SB_LINEDOWN: ScrollToRow(m_nRow + 1); break;
        case SB_PAGEUP: ScrollToRow(m_nRow - kPageRows); break;
        case SB_PAGEDOWN: ScrollToRow(m_nRow + kPageRows); break;
        case SB_TOP: ScrollToRow(0); break;
        case SB_BOTTOM: ScrollToRow(si.nMax); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: ScrollToRow(static_cast<int>(pos)); break;
        default: break;
    }
}

BOOL CThumbnailDlg::OnMouseWheel(UINT, short delta, CPoint) {
    // One row per wheel message, whatever the size of delta.
    ScrollToRow(delta > 0 ? m_nRow - 1 : m_nRow + 1);
    return TRUE;
}

void CThumbnailDlg::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    UpdateScrollRange();
    Invalidate(FALSE);
}

void CThumbnailDlg::SelectItem(int index) {
    CImageFileList& list = App().FileList();
    {
        ScopedCriticalSection hold(list.Lock());
        // While a show runs, the marks its click action made stay; its selection follows the file.
        const bool show = App().SlideDir() != 0;
        for (int i = 0, n = list.Count(); i < n; ++i)
            if (ImageFileInfo* e = list.GetAt(i); e && !(show && e->m_bMarked == kMarkedByShow)) e->m_bMarked = 0;
        // An entry the show had marked keeps its mark; otherwise the chosen file becomes
        // kSelectedByShow.
        if (ImageFileInfo* e = list.GetAt(index); e && !e->m_bMarked) e->m_bMarked = kSelectedByShow;
    }
    const int columns = Columns();
    // The row that holds index: index 9 with 4 columns is row 2; UpdateScrollRange then clamps it.
    m_nRow = columns > 0 && index > 0 ? index / columns : 0;
    UpdateScrollRange();
    if (m_hWnd) Invalidate(TRUE);
}

// ---------------------------------------------------------------------------------------------
// Mouse

int CThumbnailDlg::HitTest(POINT pt) {
    const int columns = Columns();
    const int W = App().FileList().m_nThumbWidth, H = App().FileList().m_nThumbHeight;
    const int top = m_rcClient.top + 12;
    // Only one row is hit-tested, from 12 pixels under the client top through the thumbnail
    // height.
    if (pt.y < top || pt.y >= top + H) return -1;
    const int left = m_rcClient.left + ScaleX(32);
    for (int k = 0; k < columns; ++k) {
        // Columns start ScaleX(32) from the left, W + 8 apart: with W 80, column 1 spans left + 88
        // to left + 167, and the 8-pixel gaps hit nothing.
        const int x = left + k * (W + 8);
        if (pt.x >= x && pt.x < x + W) {
            const int index = m_nRow * columns + k;
            // A slot past the list's end gives -1.
            return index < App().FileList().Count() ? index : -1;
        }
    }
    return -1;
}

void CThumbnailDlg::ClearMarks() {
    CImageFileList& list = App().FileList();
    // ClickEntry calls this with the lock already held; a critical section may be entered again by
    // the thread that owns it.
    ScopedCriticalSection hold(list.Lock());
    for (int i = 0, n = list.Count(); i < n; ++i)
        if (ImageFileInfo* e = list.GetAt(i)) e->m_bMarked = 0;
}

int CThumbnailDlg::CountMarked() { return App().FileList().CountMarked(); }

int CountFusionMarks(CImageFileList& list) {
    ScopedCriticalSection hold(list.Lock());
    int marked = 0;
    for (int i = 0, n = list.Count(); i < n; ++i)
        if (const ImageFileInfo* e = list.GetAt(i); e && IsFusionMark(e->m_bMarked)) ++marked;
    return marked;
}

void CThumbnailDlg::ClickEntry(int index, UINT flags) {
    CImageFileList& list = App().FileList();
    if (index >= 0) {
        ScopedCriticalSection hold(list.Lock());
        if (flags & MK_CONTROL) {
            // Toggling stores 0 or 1, so a show's mark becomes 0 like any other.
            if (ImageFileInfo* e = list.GetAt(index)) e->m_bMarked = !e->m_bMarked;
        } else if (flags & MK_SHIFT) {
            ClearMarks();
            // The last clicked entry is the anchor; entries from it to index, in either direction,
            // are marked, and a null GetAt is passed over.
            const int anchor = App().SlideIndex();
            const int from = anchor < index ? anchor : index, to = anchor < index ? index : anchor;
            for (int i = from; i <= to; ++i)
                if (ImageFileInfo* e = list.GetAt(i)) e->m_bMarked = 1;
        } else {
            ClearMarks();
            if (ImageFileInfo* e = list.GetAt(index)) e->m_bMarked = 1;
        }
        App().SlideIndex() = index;
        if (m_hWnd) Invalidate(FALSE);
    }
    // Sent also for a click on no entry, so the fusion item follows the marks: enabled with two or
    // more.
    SendToMain(WM_APP_SET_PANEL_ITEM_STATE, kPanelEntryFusion, CountFusionMarks(list) >= 2 ? 1 : 0);
}

void CThumbnailDlg::OnLButtonDown(UINT flags, CPoint pt) {
    ClickEntry(HitTest(pt), flags);
    SetFocus();
    ShowHoverHelp(pt);
}

void CThumbnailDlg::OnLButtonDblClk(UINT, CPoint pt) {
    const int index = HitTest(pt);
    ShowHoverHelp(pt);
    if (index < 0) return;
    wchar_t path[MAX_PATH] = {};
    {
        CImageFileList& list = App().FileList();
        ScopedCriticalSection hold(list.Lock());
        const ImageFileInfo* e = list.GetAt(index);
        if (!e) return;
        lstrcpynW(path, e->m_szPath, MAX_PATH);
    }
    // The path was copied under the lock and is sent after its release, so the main window opens
    // the file without the list locked; the sent message returns before path goes out of scope.
    SendToMain(WM_APP_OPEN_FILE, reinterpret_cast<WPARAM>(path), 0);
}

void CThumbnailDlg::OnMouseMove(UINT, CPoint pt) {
    ShowHoverHelp(pt);
    // Asks for the WM_MOUSELEAVE that OnMouseLeave handles.
    TrackMouseLeave();
}

void CThumbnailDlg::OnMouseLeave() {
    EndHoverHelp();
    CDialog::OnMouseLeave();
}

// From the pane onto one of its buttons (or back) the help of the part under the cursor shows.
void CThumbnailDlg::EndHoverHelp() {
    POINT cursor{};
    RECT pane{};
    // The pane's window rectangle contains its buttons, so moving onto a button keeps the help;
    // leaving the pane sends the end with the last text.
    if (::GetCursorPos(&cursor) && ::GetWindowRect(m_hWnd, &pane) && ::PtInRect(&pane, cursor)) return;
    SendToMain(WM_APP_END_HOVER_HELP, 0, reinterpret_cast<LPARAM>(m_szStatus));
}

void CThumbnailDlg::ShowHoverHelp(POINT pt) {
    if (HitTest(pt) < 0) {
        SetStatusText(IDS_THUMB_HELP_EMPTY);
        return;
    }
    // The hand cursor is taken from the text module, then from the program, then from the system.
    HCURSOR hand = ::LoadCursorW(App().TextModule(), MAKEINTRESOURCEW(IDC_PANEL_HAND));
    if (!hand) hand = ::LoadCursorW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_PANEL_HAND));
    ::SetCursor(hand ? hand : ::LoadCursorW(nullptr, IDC_HAND));
    SetStatusText(IDS_THUMB_HELP_ITEM);
}

// ---------------------------------------------------------------------------------------------
// Folder, rebuild, slide show, delete

void CThumbnailDlg::LoadFolder() {
    CImageFileList& list = App().FileList();
    // A folder of the settings file may lack its separator; an empty one lists nothing (never
    // the working folder).
    wchar_t folder[kPathChars];
    App().CopyStillFolder(folder, kPathChars);
    if (!EndWithSeparator(folder, kPathChars)) return;
    App().SetCurDir(folder);  // the separator added, under the folder's lock
    wchar_t cache[MAX_PATH];
    // The thumbnail cache is the file "ThumbNail" inside the folder, read before the folder is
    // scanned.
    FormatText(cache, L"%sThumbNail", folder);
    list.ReadCache(cache);
    list.ScanFolder(folder);
    if (list.Count() > 0) list.SortByPath();
}

void CThumbnailDlg::EmptyList() {
    App().FileList().RemoveAll();  // the list and its index
}

void CThumbnailDlg::OnDir() {
    wchar_t folder[kPathChars];
    lstrcpynW(folder, App().CurDir(), kPathChars);
    if (!App().BrowseFolder(m_hWnd, folder)) return;
    if (!EndWithSeparator(folder, kPathChars)) return;
    // The builder is paused across the swap, so no turn runs against a half-filled list.
    PauseBuilder();
    EmptyList();
    // The saves of the display and DirectShow threads read the folder meanwhile.
    App().SetCurDir(folder);
    LoadFolder();
    App().ThumbTimer() = App().ThumbNail().TNTime;
    ResumeBuilder();
    // The anchor and the shown row restart at the first entry of the new folder.
    App().SlideIndex() = 0;
    m_nRow = 0;
    UpdateScrollRange();
    if (m_hWnd) Invalidate(TRUE);
}

void CThumbnailDlg::OnRebuild() {
    if (!App().CurDir()[0]) return;
    PauseBuilder();
    CImageFileList& list = App().FileList();
    wchar_t cache[MAX_PATH];
    FormatText(cache, L"%sThumbNail", App().CurDir());
    // The cache file is deleted and reset, so every thumbnail is built again from the pictures.
    DeleteFileW(cache);
    list.ResetCache(cache);
    EmptyList();
    list.ScanFolder(App().CurDir());
    if (list.Count() > 0) list.SortByPath();
    App().ThumbTimer() = App().ThumbNail().TNTime;
    ResumeBuilder();
    UpdateScrollRange();
    if (m_hWnd) Invalidate(TRUE);
}

void CThumbnailDlg::OnSlideShow() {
    if (App().FileList().Count() == 0) return;
    // A running show (nonzero SlideDir) is stopped; otherwise the same button starts one with
    // SlideDir 1.
    if (App().SlideDir() != 0) {
        App().SlideDir() = 0;
        SendToMain(WM_APP_STOP_SLIDESHOW, 0, 0);
        return;
    }
    App().SlideDir() = 1;
    SendToMain(WM_APP_START_SLIDESHOW, 0, 0);
}

void CThumbnailDlg::OnDelete() {
    const int marked = CountMarked();
    if (marked == 0) return;
    wchar_t format[kTextMax], text[kTextMax];
    LoadTextOf(App().TextModule(), format, kTextMax, IDS_THUMB_DELETE_CONFIRM);
    FormatText(text, format[0] ? format : L"%d", marked);
    if (App().AskYesNo(m_hWnd, text) != IDYES) return;
    DeleteMarkedFiles();
}

int CThumbnailDlg::DeleteMarkedFiles() {
    PauseBuilder();
    // Paths are copied under the lock and deleted after it, so no file operation runs with the
    // list locked.
    std::vector<std::wstring> paths;
    {
        CImageFileList& list = App().FileList();
        ScopedCriticalSection hold(list.Lock());
        for (int i = 0, n = list.Count(); i < n; ++i)
            if (const ImageFileInfo* e = list.GetAt(i); e && e->m_bMarked) paths.emplace_back(e->m_szPath);
    }
    int deleted = 0;
    for (const std::wstring& path : paths) deleted += DeleteFileW(path.c_str()) ? 1 : 0;  // others stay listed
    // Deleted files stay in the list too; the builder's RemoveMissing pass drops them once it is
    // resumed.
    ResumeBuilder();
    return deleted;
}
