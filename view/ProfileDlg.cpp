/*
 * Shows the samples of a shared LineProfileRecord as a graph of up to four curves and saves them
 * as CSV or a picture. DrawGraph renders the whole graph into the off-screen image m_graph, under
 * the record's lock because workers write the samples meanwhile; OnPaint then copies it into the
 * graph control's area, which the control itself leaves unpainted. The check boxes switch curves
 * and the background and repaint; the buttons pause the record and save. InitControls records
 * where the bottom controls sit so OnSize keeps them at the same distance from the bottom edge
 * while the graph stretches. Closing only hides the dialog and sets m_bClosed.
 */
#include "view/ProfileDlg.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>

#include "WideFormat.h"
#include "app/AppTexts.h"
#include "image/PictureFile.h"
#include "mfc/CommonDialogs.h"
#include "res/ids_view.h"
#include "view/ImageWindowApp.h"
#include "view/MyFileDialog.h"
#include "view/ScopedCriticalSection.h"

namespace {

constexpr int kAxisMargin = 50;    // from the graph's left edge to the vertical axis
constexpr int kLabelMargin = 30;   // from the horizontal axis to the graph's bottom edge
constexpr int kButtonBand = 50;    // below the graph: the check boxes and buttons
// Quality passed to SaveImageFile for the saved graph picture.
constexpr int kPictureQuality = 60;
// The controls kept at a fixed distance from the dialog's bottom edge: InitControls records each
// one's left edge and distance, OnSize applies them.
constexpr int kAnchoredIds[] = {IDC_PROFILE_CSV,    IDC_PROFILE_PICTURE, IDC_PROFILE_PAUSE,
                                IDC_PROFILE_WHITE,  IDC_PROFILE_SHOW_L,  IDC_PROFILE_SHOW_R,
                                IDC_PROFILE_SHOW_G, IDC_PROFILE_SHOW_B};

// A GDI object selected into a context for a scope.
class Selected {
public:
    // Takes over `obj`: the destructor first restores the object it replaced, because a GDI object
    // still selected into a context cannot be deleted, then deletes `obj`.
    Selected(HDC dc, HGDIOBJ obj) : m_dc(dc), m_old(SelectObject(dc, obj)), m_obj(obj) {}
    ~Selected() {
        SelectObject(m_dc, m_old);
        DeleteObject(m_obj);
    }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_old;
    HGDIOBJ m_obj;
};

// LineTo stops short of its end point, so (x2, y2) itself is not drawn.
void Line(HDC dc, int x1, int y1, int x2, int y2) {
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

// "%d" of `value` with its left edge at x (align 0), centred on x (1) or ending at x (2), and its top
// at y (or centred on y with `middle`).
void Label(HDC dc, int value, int x, int y, int align, bool middle = false) {
    // Room for any int: "-2147483648" is 11 characters plus the terminator.
    wchar_t text[16];
    const int n = dv::FormatWide(text, L"%d", value);
    SIZE s = {};
    GetTextExtentPoint32W(dc, text, n, &s);
    // For a label 24 pixels wide at x = 100: align 1 starts it at 88, align 2 at 76.
    if (align == 1) x -= s.cx / 2;
    if (align == 2) x -= s.cx;
    if (middle) y -= s.cy / 2;
    TextOutW(dc, x, y, text, n);
}

}  // namespace

// The record may be null: the graph then shows only its background, and pause and the CSV save do
// nothing.
CProfileDlg::CProfileDlg(LineProfileRecord* record, CWnd* parent) : CDialog(IDD, parent), m_pRecord(record) {}

BOOL CProfileDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    return TRUE;
}

void CProfileDlg::InitControls() {
    const int ids[] = {IDC_PROFILE_SHOW_L, IDC_PROFILE_SHOW_R, IDC_PROFILE_SHOW_G, IDC_PROFILE_SHOW_B,
                       IDC_PROFILE_WHITE};
    const int values[] = {m_bShowL, m_bShowR, m_bShowG, m_bShowB, m_bWhiteBack};
    // The ids and values are in the same order, so box i shows field i.
    for (int i = 0; i < 5; ++i) CheckDlgButton(ids[i], values[i] ? BST_CHECKED : BST_UNCHECKED);
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    int n = 0;
    for (int id : kAnchoredIds) {
        HWND control = ::GetDlgItem(m_hWnd, id);
        if (!control) continue;
        RECT r = {};
        ::GetWindowRect(control, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        // Example: client bottom 400 and a control top of 360 give fromBottom 40, so at a height
        // of 500 OnSize puts its top at 460. Missing controls are skipped and leave later entries
        // unfilled.
        m_anchors[n++] = Anchor{id, static_cast<int>(r.left), static_cast<int>(client.bottom - r.top)};
    }
}

// The graph keeps its left and top, takes the full width cx and the height above the button band:
// a height of 400 gives 350, and below 50 it gets 0.
void CProfileDlg::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    // A minimized window reports a zero size, which would move every control; the layout is left
    // as it was.
    if (type == SIZE_MINIMIZED) return;
    if (HWND graph = ::GetDlgItem(m_hWnd, IDC_PROFILE_GRAPH)) {
        RECT r = {};
        ::GetWindowRect(graph, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        ::MoveWindow(graph, r.left, r.top, cx, std::max(cy - kButtonBand, 0), FALSE);
    }
    for (const Anchor& a : m_anchors) {
        // An entry with id 0 is skipped, as is a control that no longer exists.
        HWND control = a.id ? ::GetDlgItem(m_hWnd, a.id) : nullptr;
        if (!control) continue;
        RECT r = {};
        ::GetWindowRect(control, &r);
        ::MoveWindow(control, a.x, cy - a.fromBottom, r.right - r.left, r.bottom - r.top, FALSE);
    }
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// The graph control's rectangle in dialog client coordinates; an empty rectangle without a window
// or control, which makes DrawGraph return 0 and OnPaint draw nothing.
RECT CProfileDlg::GraphArea() const {
    RECT r = {};
    HWND graph = m_hWnd ? ::GetDlgItem(m_hWnd, IDC_PROFILE_GRAPH) : nullptr;
    if (!graph) return r;
    ::GetWindowRect(graph, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Redraws m_graph at the given size on every call; 0 when the area cannot hold the axis margins or
// the image cannot be made.
int CProfileDlg::DrawGraph(int width, int height) {
    if (width <= kAxisMargin || height <= kLabelMargin) return 0;
    if (m_graph.Create(width, height, 24) != 1) return 0;
    HDC dc = m_graph.m_hDC;
    const COLORREF back = m_bWhiteBack ? RGB(255, 255, 255) : RGB(0, 0, 0);
    const COLORREF fore = m_bWhiteBack ? RGB(0, 0, 0) : RGB(255, 255, 255);
    const RECT all = {0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, fore);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));

    const int x0 = kAxisMargin, yb = height - kLabelMargin, top = 0, right = width;
    // Without a record the cleared background alone is the graph, and 1 still lets OnPaint show
    // it.
    if (!m_pRecord) return 1;
    // Held to the end of the function, so the curves and the count label all come from the same
    // samples.
    ScopedCriticalSection lock(m_pRecord->cs);  // the workers write the samples meanwhile
    const std::vector<ProfileSample>& samples = m_pRecord->samples;
    const int full = dv::view::ProfileFullScale(m_pRecord->bits);
    const int count = static_cast<int>(samples.size());
    // As the labels below use it: m horizontal divisions worth g each on the value axis, o
    // vertical divisions worth f samples each.
    const dv::view::ProfileGrid grid = dv::view::LayoutProfileGrid(right - x0, yb - top, count, full);
    {
        Selected pen(dc, CreatePen(PS_SOLID, 1, fore));
        Line(dc, x0, top, x0, yb);
        Line(dc, x0, yb, right, yb);
    }
    {
        Selected pen(dc, CreatePen(PS_SOLID, 1, m_bWhiteBack ? RGB(200, 200, 200) : RGB(100, 100, 100)));
        for (int k = 1; k < grid.m; ++k) {
            // Lines run from k = 1 to m - 1, leaving out the axis and the top edge: a height of
            // 300 with m = 4 puts them at 75, 150 and 225.
            const int y = top + k * (yb - top) / grid.m;
            GridLine(dc, x0, y, right, y);
        }
        for (int k = 1; k < grid.o; ++k) {
            const int x = x0 + k * (right - x0) / grid.o;
            GridLine(dc, x, top, x, yb);
        }
    }
    // Each curve pairs its check box and colour with a pointer to the sample field it plots.
    struct Curve {
        bool shown;
        COLORREF colour;
        int16_t ProfileSample::*value;
    } curves[] = {
        {m_bShowL != 0, fore, &ProfileSample::grey},
        {m_bShowR != 0, RGB(255, 0, 0), &ProfileSample::red},
        {m_bShowG != 0, RGB(0, 255, 0), &ProfileSample::green},
        {m_bShowB != 0, RGB(0, 0, 255), &ProfileSample::blue},
    };
    for (const Curve& c : curves) {
        if (!c.shown || count == 0) continue;
        Selected pen(dc, CreatePen(PS_SOLID, 1, c.colour));
        for (int i = 0; i < count; ++i) {
            // The 16-bit field is read as unsigned, so a stored -1 plots as 65535.
            const int v = static_cast<uint16_t>(samples[i].*c.value);
            // The samples spread over the axis width, computed in 64 bits so width times index
            // cannot overflow: width 590, count 1000 and i = 500 give x0 + 295.
            const int x = x0 + static_cast<int>(static_cast<long long>(right - x0) * i / count);
            // The value rises from the axis in proportion to full: a height of 300 with v equal to
            // full reaches y = 0, and values above full are drawn above the top edge.
            const int y = yb - static_cast<int>(static_cast<long long>(yb - top) * v / full) - top;
            if (i == 0) MoveToEx(dc, x, y, nullptr);
            else LineTo(dc, x, y);
        }
    }
    // The value at the top and 0 are right-aligned left of the axis; the sample count ends at the
    // right edge below the axis.
    Label(dc, full, x0 - 1, top, 2);
    Label(dc, 0, x0 - 1, yb + 1, 2);
    Label(dc, count, right, yb + 1, 2);
    for (int k = 1; k < grid.m; ++k) GridLabel(dc, k * grid.g, x0 - 1, yb - k * (yb - top) / grid.m, 2, true);
    for (int k = 1; k < grid.o; ++k) GridLabel(dc, k * grid.f, x0 + k * (right - x0) / grid.o, yb + 1, 1, false);
    SelectObject(dc, oldFont);
    // Finishes the batched GDI drawing before m_graph's pixels are copied to the screen or saved.
    GdiFlush();
    return 1;
}

// The grid lines and their labels go through these two members, while the axes and end labels call
// Line and Label directly.
void CProfileDlg::GridLine(HDC dc, int x1, int y1, int x2, int y2) { Line(dc, x1, y1, x2, y2); }

void CProfileDlg::GridLabel(HDC dc, int value, int x, int y, int align, bool middle) {
    Label(dc, value, x, y, align, middle);
}

// Redraws at the graph area's current size each time, so a resize or a new sample shows without
// any cached picture.
void CProfileDlg::OnPaint() {
    CPaintDC paint(this);
    const RECT area = GraphArea();
    if (!DrawGraph(area.right - area.left, area.bottom - area.top)) return;
    BitBlt(paint.m_hDC, area.left, area.top, m_graph.m_nWidth, m_graph.m_nHeight, m_graph.m_hDC, 0, 0, SRCCOPY);
}

BOOL CProfileDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp);
    // The range check and the index id - IDC_PROFILE_SHOW_L require the five ids to be consecutive
    // in this order.
    int* boxes[] = {&m_bShowL, &m_bShowR, &m_bShowG, &m_bShowB, &m_bWhiteBack};
    if (id >= IDC_PROFILE_SHOW_L && id <= IDC_PROFILE_WHITE) {
        *boxes[id - IDC_PROFILE_SHOW_L] = IsDlgButtonChecked(id) == BST_CHECKED ? 1 : 0;
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        return TRUE;
    }
    switch (id) {
    case IDC_PROFILE_PAUSE: OnPause(); return TRUE;
    case IDC_PROFILE_CSV: OnSaveCsv(); return TRUE;
    case IDC_PROFILE_PICTURE: OnSaveImage(); return TRUE;
    default: return CDialog::OnCommand(wp, lp);
    }
}

void CProfileDlg::OnPause() {
    if (!m_pRecord) return;
    ScopedCriticalSection lock(m_pRecord->cs);
    m_pRecord->hold = m_pRecord->hold ? 0 : 1;
}

int CProfileDlg::SaveCsv(const wchar_t* path) {
    if (!m_pRecord || !path) return 0;
    std::string text;
    {
        ScopedCriticalSection lock(m_pRecord->cs);
        // The CSV text is built under the lock, and the file is written after releasing it, so the
        // workers never wait on disk writes.
        text = dv::view::ProfileCsv(m_pRecord->samples, Curves());
    }
    FILE* file = _wfopen(path, L"wb");
    if (!file) return 0;
    // 1 only when every byte was written and the close succeeded.
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok ? 1 : 0;
}

int CProfileDlg::AskCsvPath(wchar_t* path, size_t size) {
    wchar_t filter[128] = {}, title[64] = {};
    LoadText(filter, IDS_PROFILE_CSV_FILTER);
    LoadText(title, IDS_PROFILE_SAVE_TITLE);
    CFileDialog dlg(FALSE, L"csv", path, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, this);
    dlg.m_ofn.lpstrTitle = title;
    if (dlg.DoModal() != IDOK) return 0;
    return dv::FormatWide(path, size, L"%s", dlg.GetPathName().GetString()) >= 0;
}

void CProfileDlg::OnSaveCsv() {
    // Proposed: the local time to the second, in the program's folder.
    wchar_t module[MAX_PATH] = {}, drive[_MAX_DRIVE] = {}, dir[_MAX_DIR] = {}, name[32] = {};
    ::GetModuleFileNameW(nullptr, module, MAX_PATH);
    _wsplitpath_s(module, drive, _MAX_DRIVE, dir, _MAX_DIR, nullptr, 0, nullptr, 0);
    SYSTEMTIME t = {};
    ::GetLocalTime(&t);
    dv::FormatWide(name, L"%4d%02d%02d%02d%02d%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    wchar_t path[MAX_PATH] = {};
    // The folder from _wsplitpath_s ends in a separator; the name has no extension, and the
    // dialog's default "csv" is added when the user types none.
    dv::FormatWide(path, L"%s%s%s", drive, dir, name);
    if (AskCsvPath(path, MAX_PATH)) SaveCsv(path);
}

int CProfileDlg::AskPicturePath(wchar_t* path, size_t size) {
    dv::view::ImageWindowApp& app = dv::view::DefaultImageWindowApp();
    return AskStillPathByDialog(m_hWnd, path, size, app.SaveFilterIndex(), app.TextModule());
}

void CProfileDlg::OnSaveImage() {
    static const wchar_t* const kExtensions[] = {L".bmp", L".jpg", L".tif", L".png"};
    dv::view::ImageWindowApp& app = dv::view::DefaultImageWindowApp();
    const int index = app.SaveFilterIndex();
    // A filter index outside 1 to 4 falls back to ".bmp".
    const wchar_t* ext = index >= 1 && index <= 4 ? kExtensions[index - 1] : kExtensions[0];
    SYSTEMTIME t = {};
    ::GetLocalTime(&t);
    wchar_t path[MAX_PATH] = {};
    dv::FormatWide(path, L"%s%4d%02d%02d%02d%02d%02d%03d%s", app.StillFolder(), t.wYear, t.wMonth, t.wDay, t.wHour,
                   t.wMinute, t.wSecond, t.wMilliseconds, ext);
    // The path is asked first; nothing is saved when cancelled or when no graph has been drawn
    // yet.
    if (!AskPicturePath(path, MAX_PATH) || m_graph.IsEmpty()) return;
    SaveImageFile(path, m_graph, kPictureQuality, 10, 1);
}

// The window stays alive, only hidden, with m_bClosed set; the close box, Esc and a right click
// all come here.
void CProfileDlg::Close() {
    m_bClosed = 1;
    ShowWindow(SW_HIDE);
}

void CProfileDlg::OnClose() { Close(); }

void CProfileDlg::OnCancel() { Close(); }

void CProfileDlg::OnRButtonDown(UINT, CPoint) { Close(); }

// The graph control never paints over the graph drawn into its area.
HBRUSH CProfileDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT type) {
    if (wnd && m_hWnd && wnd->m_hWnd == ::GetDlgItem(m_hWnd, IDC_PROFILE_GRAPH))
        return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    return CDialog::OnCtlColor(dc, wnd, type);
}

void CProfileDlg::OnDestroy() {
    // Set here too, for a dialog destroyed without being closed first.
    m_bClosed = 1;
    CDialog::OnDestroy();
}
