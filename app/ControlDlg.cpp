#include "app/ControlDlg.h"

#include <algorithm>
#include <iterator>

#include "app/AppMessages.h"
#include "app/MeasureApp.h"
#include "app/SettingsMeasure.h"
#include "image/PictureFile.h"
#include "measure/ResultList.h"
#include "res/ids_app.h"
#include "res/ids_panel.h"
#include "res/ids_settings.h"

using namespace dv::app;

CControlDlg* g_pControlDlg = nullptr;
int CControlDlg::s_bFirstMeasured = 0;

namespace {

constexpr int kLabelFontPoints = 12;
constexpr wchar_t kFallbackFace[] = L"MS UI Gothic";
constexpr int kMaxListRows = 1000;

// Group indexes of the two groups with a result list.
constexpr int kGroupMeasure = 5;
constexpr int kGroupCounter = 6;

struct ListColumn {
    UINT textId;  // 0: "No."
    int width;    // at 96 dpi
};
constexpr ListColumn kResultColumns[] = {{0, 31}, {IDS_COLUMN_ITEM, 50}, {IDS_COLUMN_VALUE, 50}, {IDS_COLUMN_UNIT, 40}};
constexpr ListColumn kCounterColumns[] = {{0, 31}, {IDS_COLUMN_COUNT_VALUE, 50}};

// Labels 19 to 22 start with the name of the first kind of their family.
struct LabelName {
    int id;
    UINT textId;
};
constexpr LabelName kMeasureLabelNames[] = {
    {IDC_LABEL_DISTANCE, IDS_MTEXT_LENGTH_2POINTS},
    {IDC_LABEL_AREA, IDS_MTEXT_AREA_POLYGON},
    {IDC_LABEL_ANGLE, IDS_MTEXT_ANGLE_3POINTS},
    {IDC_LABEL_DRAW, IDS_MTEXT_DRAW_CROSSLINE},
};

// Entries of the measurement text table before this one are units; from it on, kind names.
constexpr int kFirstKindName = 3;
constexpr int kLabelRightMargin = 4;  // at 96 dpi, between the widest label and the scroll bar
constexpr int kColumnPadding = 12;    // at 96 dpi, a list-view column's text margins

const wchar_t* RecLabelText(bool recording) {
    if (theApp.m_nLanguage == 0) return recording ? L"録画中" : L"録画";
    if (theApp.m_nLanguage == 1) return recording ? L"Under recording" : L"REC";
    return L"";
}

void AddColumns(CListCtrl& list, const ListColumn* columns, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        wchar_t text[kTextMax] = L"No.";
        if (columns[i].textId) LoadText(text, columns[i].textId);
        // A column is at least as wide as its heading.
        const int heading = static_cast<int>(list.SendMessage(LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text)));
        const int width = std::max(theApp.m_dpi.ScaleX(columns[i].width), heading + theApp.m_dpi.ScaleX(kColumnPadding));
        list.InsertColumn(static_cast<int>(i), text, LVCFMT_LEFT, width);
    }
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
}

}  // namespace

BEGIN_MESSAGE_MAP(CControlDlg, CDialog)
    ON_COMMAND_RANGE(IDC_GROUP_MODE, IDC_GROUP_MODE, &CControlDlg::OnGroupHeader)
    ON_COMMAND_RANGE(IDC_GROUP_NAVIGATOR, IDC_GROUP_NAVIGATOR, &CControlDlg::OnGroupHeader)
    ON_COMMAND_RANGE(IDC_GROUP_OPERATION, IDC_GROUP_OPERATION, &CControlDlg::OnGroupHeader)
    ON_COMMAND_RANGE(IDC_GROUP_SETTINGS, IDC_GROUP_SETTINGS, &CControlDlg::OnGroupHeader)
    ON_COMMAND_RANGE(IDC_GROUP_SPECIAL, IDC_GROUP_SPECIAL, &CControlDlg::OnGroupHeader)
    ON_COMMAND_RANGE(IDC_GROUP_MEASURE, IDC_GROUP_MEASURE, &CControlDlg::OnGroupHeader)
    ON_COMMAND_RANGE(IDC_GROUP_COUNTER, IDC_GROUP_COUNTER, &CControlDlg::OnGroupHeader)
END_MESSAGE_MAP()

CControlDlg::CControlDlg() : CDialog(IDD_CONTROL) {
    m_nTimer = 0;
    m_bNavDrag = 0;
    m_dialogs = DefaultPanelDialogHooks(*this);
    g_pControlDlg = this;
}

CControlDlg::~CControlDlg() {
    if (g_pControlDlg == this) g_pControlDlg = nullptr;
}

bool CControlDlg::CreateChild(CWnd* parent) {
    if (!Create(IDD_CONTROL, parent)) return false;
    ShowWindow(SW_SHOW);
    return true;
}

void CControlDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_RESULT_LIST, m_resultList);
    DDX_Control(dx, IDC_COUNTER_LIST, m_counterList);
}

BOOL CControlDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_hHand = ::LoadCursorW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_PANEL_HAND));
    LoadIcons();
    CreateLabelFont();
    BuildItems();
    HookHeaders();
    BuildGroups();
    SetUpResultLists();
    for (int k = 0; k < m_nGroups; ++k) m_pGroups[k].expanded = theApp.m_Category[k].show ? 1 : 0;
    m_nTimer = SetTimer(kPanelTimerNavigator, kPanelNavigatorPeriod);
    for (const LabelName& name : kMeasureLabelNames) {
        wchar_t text[kTextMax];
        SetDlgItemText(name.id, LoadText(text, name.textId));
    }
    MeasurePreferredWidth();
    LayoutGroups();
    return TRUE;
}

void CControlDlg::MeasurePreferredWidth() {
    HDC dc = ::GetDC(m_hWnd);
    if (!dc) return;
    const HGDIOBJ old = ::SelectObject(dc, m_font.m_hObject);
    auto extent = [dc](const wchar_t* text) {
        SIZE size = {};
        ::GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
        return static_cast<int>(size.cx);
    };
    int right = 0;
    for (int i = 0; i < m_nItems; ++i) {
        RECT r;
        const HWND label = VisibleLabel(i, r);
        if (!label) continue;
        wchar_t text[kTextMax] = {};
        ::GetWindowTextW(label, text, kTextMax);
        int widest = extent(text);
        const bool measureLabel = std::any_of(std::begin(kMeasureLabelNames), std::end(kMeasureLabelNames),
                                              [&](const LabelName& n) { return n.id == m_pItems[i].id; });
        // A measurement label takes the name of the kind last picked; the record label its state.
        if (measureLabel)
            for (int k = kFirstKindName; k < kMeasureTextCount; ++k) widest = std::max(widest, extent(LoadText(text, kMeasureTextIds[k])));
        if (m_pItems[i].id == IDC_LABEL_RECORD)
            for (bool recording : {false, true}) widest = std::max(widest, extent(RecLabelText(recording)));
        // The label holds each of its texts whole even while greyed (a usable one is fitted to its
        // text as it paints).
        if (r.right - r.left < widest) SetItemWidth(m_pItems[i].id, widest);
        right = std::max(right, static_cast<int>(r.left) + widest);
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    // The panel's own scroll bar (16 at 96 dpi) may take the right edge: the labels and the result
    // list's columns keep their room beside it.
    const int scrollBar = theApp.m_dpi.ScaleX(16);
    m_nPreferredWidth = std::max({theApp.m_dpi.ScaleX(200), right + theApp.m_dpi.ScaleX(kLabelRightMargin) + scrollBar,
                                  ResultColumnsWidth() + scrollBar});
}

// The result list's width that shows all its columns side by side without a sideways scroll: the
// columns, the list's frame and the scroll bar its rows take once they pass its height.
int CControlDlg::ResultColumnsWidth() const {
    if (!m_resultList.m_hWnd) return 0;
    const HWND header = reinterpret_cast<HWND>(::SendMessageW(m_resultList.m_hWnd, LVM_GETHEADER, 0, 0));
    const int columns = header ? static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    int width = 0;
    for (int c = 0; c < columns; ++c)
        width += static_cast<int>(::SendMessageW(m_resultList.m_hWnd, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0));
    RECT frame{}, client{};
    ::GetWindowRect(m_resultList.m_hWnd, &frame);
    ::GetClientRect(m_resultList.m_hWnd, &client);
    const int borders = (frame.right - frame.left) - (client.right - client.left);
    const bool scrolling = (::GetWindowLongPtrW(m_resultList.m_hWnd, GWL_STYLE) & WS_VSCROLL) != 0;
    return width + borders + (scrolling ? 0 : ::GetSystemMetrics(SM_CXVSCROLL));
}

void CControlDlg::LoadIcons() {
    // The strip of the interface language's module; the program module's when that has none.
    if (LoadPngResource(m_icons, AfxGetResourceHandle(), IDB_PANEL_ICONS, L"Png")) return;
    LoadPngResource(m_icons, ::GetModuleHandleW(nullptr), IDB_PANEL_ICONS, L"Png");
}

void CControlDlg::CreateLabelFont() {
    LOGFONTW lf = {};
    const HFONT dialogFont = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    if (!dialogFont || !::GetObjectW(dialogFont, sizeof(lf), &lf)) {
        lf = LOGFONTW{};
        lf.lfCharSet = DEFAULT_CHARSET;
        wcsncpy(lf.lfFaceName, kFallbackFace, LF_FACESIZE - 1);
    }
    HDC screen = ::GetDC(nullptr);
    lf.lfHeight = -MulDiv(kLabelFontPoints, ::GetDeviceCaps(screen, LOGPIXELSY), 72);
    ::ReleaseDC(nullptr, screen);
    lf.lfWidth = 0;
    m_font.CreateFontIndirect(&lf);
    lf.lfUnderline = TRUE;
    m_fontUnderline.CreateFontIndirect(&lf);
}

void CControlDlg::BuildItems() {
    m_nItems = kPanelItemCount;
    m_pItems = std::make_unique<PANELITEM[]>(kPanelItemCount);
    BuildPanelItems(m_pItems.get());
    m_pItemLabels = std::make_unique<HWND[]>(kPanelItemCount);
    for (int i = 0; i < m_nItems; ++i) m_pItemLabels[i] = ::GetDlgItem(m_hWnd, m_pItems[i].id);
    m_hNavigatorFrame = ::GetDlgItem(m_hWnd, IDC_FRAME_NAVIGATOR);
    m_hNavigatorHeader = ::GetDlgItem(m_hWnd, IDC_GROUP_NAVIGATOR);
    if (HWND hidden = ::GetDlgItem(m_hWnd, IDC_LABEL_PSEUDO_COLOR)) ::ShowWindow(hidden, SW_HIDE);
    const int dx = theApp.m_dpi.ScaleX(12);
    for (int i = 0; i < m_nItems; ++i) {
        const HWND label = m_pItemLabels[i];
        if (!label) continue;
        ::SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.m_hObject), FALSE);
        RECT r;
        ::GetWindowRect(label, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        ::SetWindowPos(label, nullptr, r.left + dx, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CControlDlg::HookHeaders() {
    m_nHeaders = kPanelHeaderCount;
    m_pHeaders = std::make_unique<PANELHEADER[]>(kPanelHeaderCount);
    for (int i = 0; i < m_nHeaders; ++i) {
        PANELHEADER& h = m_pHeaders[i];
        h = PANELHEADER{kPanelHeaderIds[i], ::GetDlgItem(m_hWnd, kPanelHeaderIds[i]), nullptr};
        if (!h.hwnd) continue;
        h.previous = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(h.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CControlDlg::HeaderButtonProc)));
    }
}

// The buttons outlive the panel's tables by a few messages (children are destroyed after their
// parent's WM_DESTROY): their own procedures are put back first, so none is left without one.
void CControlDlg::UnhookHeaders() {
    for (int i = 0; i < m_nHeaders; ++i) {
        const PANELHEADER& h = m_pHeaders[i];
        if (!h.hwnd || !h.previous || !::IsWindow(h.hwnd)) continue;
        if (::GetWindowLongPtrW(h.hwnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&CControlDlg::HeaderButtonProc))
            ::SetWindowLongPtrW(h.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(h.previous));
    }
}

LRESULT CALLBACK CControlDlg::HeaderButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    CControlDlg* self = g_pControlDlg;
    if (!self || !self->m_pHeaders) return 0;
    const PANELHEADER* header = nullptr;
    for (int i = 0; i < self->m_nHeaders; ++i)
        if (self->m_pHeaders[i].hwnd == hwnd) header = &self->m_pHeaders[i];
    if (!header || !header->previous) return 0;
    if (msg >= WM_MOUSEMOVE && msg <= WM_RBUTTONDBLCLK && self->m_hHand) ::SetCursor(self->m_hHand);
    return ::CallWindowProcW(header->previous, hwnd, msg, wp, lp);
}

void CControlDlg::BuildGroups() {
    int headerHeight[kPanelGroupCount] = {};
    for (int k = 0; k < kPanelGroupCount; ++k) {
        RECT r = {};
        if (HWND header = ::GetDlgItem(m_hWnd, kPanelGroups[k].headerId)) ::GetClientRect(header, &r);
        headerHeight[k] = r.bottom;
    }
    m_nGroups = kPanelGroupCount;
    m_pGroups = std::make_unique<PANELGROUP[]>(kPanelGroupCount);
    BuildPanelGroups(m_pGroups.get(), PanelUnitsFor(theApp.m_dpi), headerHeight);
}

namespace {

int ApproximateListHeight(CListCtrl& list, int rows) {
    return HIWORD(static_cast<DWORD>(list.SendMessage(LVM_APPROXIMATEVIEWRECT, rows, MAKELPARAM(-1, -1))));
}

// The height of the header, `rows` rows and the border, from one row measured on a row put in for
// the measuring (the lists are empty when their heights are set).
int MeasuredListHeight(CListCtrl& list, int rows) {
    const bool empty = list.GetItemCount() == 0;
    if (empty) list.InsertItem(0, L"0");
    RECT row = {};
    list.GetItemRect(0, &row, LVIR_BOUNDS);
    if (empty) list.DeleteItem(0);
    RECT header = {}, window = {}, client = {};
    if (CWnd* h = list.GetHeaderCtrl()) h->GetWindowRect(&header);
    list.GetWindowRect(&window);
    list.GetClientRect(&client);
    const int border = (window.bottom - window.top) - client.bottom;
    return border + (header.bottom - header.top) + rows * (row.bottom - row.top);
}

}  // namespace

int CControlDlg::FitListHeight(CListCtrl& list, int rows) {
    rows = std::clamp(rows, 0, kMaxListRows);
    int height = ApproximateListHeight(list, rows);
    // A list control that answers the same for any row count (as some do for the report view)
    // gets the height measured instead.
    if (rows > 0 && height == ApproximateListHeight(list, 0)) height = MeasuredListHeight(list, rows);
    RECT r;
    list.GetWindowRect(&r);
    list.SetWindowPos(nullptr, 0, 0, r.right - r.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return height;
}

// The name column holds the longest kind name of the language.
void CControlDlg::FitNameColumn() {
    using dv::measure::kColumnName;
    wchar_t text[kTextMax];
    int widest = 0;
    for (int k = kFirstKindName; k < kMeasureTextCount; ++k)
        widest = std::max(widest, static_cast<int>(m_resultList.SendMessage(
                                      LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(LoadText(text, kMeasureTextIds[k])))));
    const int width = widest + theApp.m_dpi.ScaleX(kColumnPadding);
    if (width > m_resultList.GetColumnWidth(kColumnName)) m_resultList.SetColumnWidth(kColumnName, width);
}

void CControlDlg::SetUpResultLists() {
    const int gap = theApp.m_dpi.ScaleY(11);
    if (m_resultList.m_hWnd) {
        AddColumns(m_resultList, kResultColumns, std::size(kResultColumns));
        FitNameColumn();
        SetGroupListHeight(m_pGroups[kGroupMeasure], FitListHeight(m_resultList, theApp.m_Measure.ListCount), gap);
        theApp.m_workspace.m_hResultList = m_resultList.m_hWnd;
    }
    if (m_counterList.m_hWnd) {
        AddColumns(m_counterList, kCounterColumns, std::size(kCounterColumns));
        SetGroupListHeight(m_pGroups[kGroupCounter], FitListHeight(m_counterList, theApp.m_counter.m_nListCount), gap);
        theApp.m_counter.m_pResultList = &m_counterList;
        theApp.m_workspace.m_hCounterList = m_counterList.m_hWnd;
    }
}

void CControlDlg::OnDestroy() {
    CDialog::OnDestroy();
    for (int k = 0; k < m_nGroups && k < kCategoryCount; ++k) theApp.m_Category[k].show = m_pGroups[k].expanded;
    UnhookHeaders();
    if (theApp.m_workspace.m_hResultList == m_resultList.m_hWnd) theApp.m_workspace.m_hResultList = nullptr;
    if (theApp.m_counter.m_pResultList == &m_counterList) theApp.m_counter.m_pResultList = nullptr;
    if (theApp.m_workspace.m_hCounterList == m_counterList.m_hWnd) theApp.m_workspace.m_hCounterList = nullptr;
    m_pItems.reset();
    m_pItemLabels.reset();
    m_hNavigatorFrame = m_hNavigatorHeader = nullptr;
    m_nItems = 0;
    m_pHeaders.reset();
    m_nHeaders = 0;
    m_pGroups.reset();
    m_nGroups = 0;
    m_bNavDrag = 0;
}

void CControlDlg::OnPaint() {
    CPaintDC dc(this);
    PaintIcons(dc);
    PaintNavigator(dc);
}

void CControlDlg::OnTimer(UINT_PTR id) {
    if (id == kPanelTimerFirstPaint) {
        KillTimer(kPanelTimerFirstPaint);
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        return;
    }
    if (id != kPanelTimerNavigator) return;
    if (m_bNavDrag) {
        RECT area;
        POINT pt;
        ::GetCursorPos(&pt);
        ::ScreenToClient(m_hWnd, &pt);
        if (!NavigatorArea(area) || !::PtInRect(&area, pt)) m_bNavDrag = 0;
    }
    // The flag says the picture or its visible part changed since the last tick (once a second
    // while live): the navigator is drawn again then, and not on a tick that changed nothing.
    const int change = TakeNavigatorChange();
    if (change > 0) InvalidateNavigator(FALSE);
    else if (change < 0) InvalidateNavigator(TRUE);
}

void CControlDlg::OnMouseMove(UINT flags, CPoint pt) {
    UpdateHelpText(pt);
    if (m_bNavDrag) ContinueNavigatorDrag(pt);
    UpdateHandCursor();
    TrackMouseLeave();
    CDialog::OnMouseMove(flags, pt);
}

// The labels drawn as under the cursor are drawn again (their paint reads where the cursor is), and
// the main window shows its standing text again unless another window's help has taken this one's
// place.
void CControlDlg::OnMouseLeave() {
    for (int i = 0; i < m_nItems; ++i)
        if (m_pItems[i].hover)
            if (const HWND label = ItemLabel(i)) ::InvalidateRect(label, nullptr, FALSE);
    CWnd* main = MainWindow();
    if (main && !m_szHelp.IsEmpty())
        main->SendMessage(WM_APP_END_HOVER_HELP, 0, reinterpret_cast<LPARAM>(m_szHelp.GetString()));
    m_szHelp = L"";
    CDialog::OnMouseLeave();
}

void CControlDlg::OnLButtonDown(UINT flags, CPoint pt) {
    DispatchClick(pt, 0);
    BeginNavigatorDrag(pt);
    UpdateHandCursor();
    CDialog::OnLButtonDown(flags, pt);
}

void CControlDlg::OnLButtonUp(UINT flags, CPoint pt) {
    m_bNavDrag = 0;
    UpdateHandCursor();
    CDialog::OnLButtonUp(flags, pt);
}

void CControlDlg::OnRButtonDown(UINT flags, CPoint pt) {
    DispatchClick(pt, 1);
    UpdateHandCursor();
    CDialog::OnRButtonDown(flags, pt);
}

void CControlDlg::OnOtherButton() {
    UpdateHandCursor();
    Default();
}

CCameraUnit& CControlDlg::CurrentCamera() { return theApp.m_Camera[theApp.m_nCurCamera == 1 ? 1 : 0]; }

CWnd* CControlDlg::MainWindow() const { return m_hWnd ? GetParent() : nullptr; }

void CControlDlg::RedrawStoppedCameras(BOOL both) {
    CWnd* main = MainWindow();
    if (!main) return;
    const int current = theApp.m_nCurCamera == 1 ? 1 : 0;
    if (theApp.m_Camera[current].m_DisplayMode != 1) main->SendMessage(WM_APP_REDRAW_CAMERA, current, 0);
    if (!both || !theApp.m_bTwoCameras) return;
    const int other = 1 - current;
    if (theApp.m_Camera[other].m_DisplayMode != 1) main->SendMessage(WM_APP_REDRAW_CAMERA, other, 0);
}

void CControlDlg::SetItemUsableInStill(int index, int usable) {
    if (!m_pItems || index < 0 || index >= m_nItems) return;
    m_pItems[index].usableStill = usable ? 1 : 0;
}

void CControlDlg::ApplyMeasureSettings(int resize) {
    if (resize && m_pGroups && m_resultList.m_hWnd) {
        // 11 pixels here, unscaled, as the measurement settings have always left it.
        SetGroupListHeight(m_pGroups[kGroupMeasure], FitListHeight(m_resultList, theApp.m_Measure.ListCount), 11);
        LayoutGroups();
        ApplyCalibrationToPrototype(theApp);
        RedrawStoppedCameras(TRUE);
    }
    Invalidate(FALSE);
}

void CControlDlg::UpdateRecLabel() {
    SetDlgItemText(IDC_LABEL_RECORD, RecLabelText(CurrentCamera().m_Recording != 0));
}

// The mode is stored in the camera's record before the message goes, so that the main dialog's
// handler sees the new mode.
void CControlDlg::OnLiveItem(int action) {
    if (action != 0) return;
    StartCurrentCamera(1);
}

void CControlDlg::OnStillItem(int action) {
    if (action != 0) return;
    CurrentCamera().m_DisplayMode = 0;
    if (CWnd* main = MainWindow()) main->SendMessage(WM_APP_STOP_CAMERA, 0, 0);
}

void CControlDlg::OnTriggerItem(int action) {
    if (action != 0) return;
    StartCurrentCamera(2);
}

// A start that found no camera connected (unplugged, or none there) leaves the window in still
// mode, usable as before: the box OK in the camera settings shows then says why.
void CControlDlg::StartCurrentCamera(int mode) {
    CCameraUnit& camera = CurrentCamera();
    camera.m_DisplayMode = mode;
    CWnd* main = MainWindow();
    if (!main) return;
    main->SendMessage(WM_APP_START_CAMERA, 0, 0);
    if (camera.m_DisplayMode != 0 || !camera.IsCreated() || camera.IsDeviceAvailable(camera.m_SettingDevice)) return;
    wchar_t text[kTextMax];
    AfxMessageBox(LoadText(text, IDS_CAMSET_NO_DEVICE), MB_OK | MB_ICONEXCLAMATION);
}

void CControlDlg::OnSaveItem(int action) {
    if (action == 1) {
        OpenDialog(PanelDialog::SaveSet, false);
        UpdateOfferedFileType();
        Invalidate(FALSE);
        return;
    }
    if (action != 0) return;
    if (CWnd* main = MainWindow()) main->SendMessage(WM_APP_SAVE_STILL, 0, 0);
}

void CControlDlg::OnRecordItem(int action) {
    if (action == 1) OpenDialog(PanelDialog::Rec);
    if (action != 0) return;
    if (CWnd* main = MainWindow()) main->SendMessage(WM_APP_TOGGLE_RECORDING, 0, 0);
}
