// A dialog from a resource template with every control the program uses, run modal and modeless
// and driven by posted input from another thread, with a child dialog inside it; and the ways a
// modal dialog ends.
#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <thread>
#include "MfcTestIds.h"
#include "mfc/Mfc.h"
#include "CStringPrinter.h"

namespace {

// Private messages: one snapshots state and sets an event, the other destroys the dialog from its
// own handler.
constexpr UINT kSync = WM_APP + 0x40;
constexpr UINT kDestroyMe = WM_APP + 0x41;

// Waits until the dialog has handled everything posted to its thread before this call.
void Sync(HWND dlg) {
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    PostMessageW(dlg, kSync, 0, (LPARAM)done);
    EXPECT_EQ(WaitForSingleObject(done, 10000), WAIT_OBJECT_0);
    CloseHandle(done);
}

// Polls for up to 10 s and returns null if the dialog never published its handle.
HWND WaitForWindow(const std::atomic<HWND>& hwnd) {
    for (int i = 0; i < 1000 && !hwnd.load(); ++i) Sleep(10);
    return hwnd.load();
}

// BM_CLICK makes the button send BN_CLICKED to its parent on the dialog's thread.
void Click(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }
void Key(HWND target, UINT vk) {
    PostMessageW(target, WM_KEYDOWN, vk, 1);
    PostMessageW(target, WM_KEYUP, vk, 0xC0000001);
}
// pt is in the target's client coordinates, as mouse messages expect.
void ClickAt(HWND target, POINT pt) {
    PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    PostMessageW(target, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
}

class ChildDlg : public CDialog {
public:
    int clicks = 0, edits = 0;
    void OnButton() { ++clicks; }
    void OnEdit() { ++edits; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ChildDlg, CDialog)
    ON_BN_CLICKED(IDC_C_BUTTON, &ChildDlg::OnButton)
    ON_EN_CHANGE(IDC_C_EDIT, &ChildDlg::OnEdit)
END_MESSAGE_MAP()

class TestDlg : public CDialog {
public:
    TestDlg() : CDialog(IDD_MFC_TEST) {}

    CEdit m_edit, m_spinEdit;
    CButton m_check, m_push;
    CListBox m_list;
    CComboBox m_combo;
    CProgressCtrl m_progress;
    CSliderCtrl m_slider;
    CSpinButtonCtrl m_spin;
    CListCtrl m_listCtrl;
    CTreeCtrl m_tree;
    CStatic m_label;
    CStatusBar m_status;
    ChildDlg m_child;
    HTREEITEM m_treeChild = nullptr;

    // Exchanged values.
    int m_radio = 1;
    int m_checkValue = 0;
    CString m_text;

    // What the handlers saw.
    std::atomic<HWND> hwnd{nullptr};
    int edits = 0, pushes = 0, comboSel = -1, comboChanges = 0, listSel = -1, listChanges = 0;
    int sliderPos = -1, spinPos = -1, spinDeltas = 0, listCtrlChanges = 0, treeChanges = 0;
    int wheelDelta = 0, paints = 0, ctlColors = 0, shows = 0, cursorQueries = 0, okPresses = 0;
    UINT sysCommand = 0;
    CPoint clickPoint{-1, -1};
    std::atomic<int> timerTicks{0};
    bool destroyed = false;
    CString selectedTree;
    // Snapshot taken at a sync.
    CRect statusPane[3];
    CRect statusClient;
    CString statusText1;
    HWND childParent = nullptr;
    bool markedUp = false;

    // DDX_Control attaches the member objects before OnInitDialog uses them. On OK the same calls
    // read the radio index, check state and edit text back into the members.
    void DoDataExchange(CDataExchange* dx) override {
        CDialog::DoDataExchange(dx);
        DDX_Control(dx, IDC_T_EDIT, m_edit);
        DDX_Control(dx, IDC_T_CHECK, m_check);
        DDX_Control(dx, IDC_T_PUSH, m_push);
        DDX_Control(dx, IDC_T_LISTBOX, m_list);
        DDX_Control(dx, IDC_T_COMBO, m_combo);
        DDX_Control(dx, IDC_T_PROGRESS, m_progress);
        DDX_Control(dx, IDC_T_SLIDER, m_slider);
        DDX_Control(dx, IDC_T_SPIN, m_spin);
        DDX_Control(dx, IDC_T_SPINEDIT, m_spinEdit);
        DDX_Control(dx, IDC_T_LISTCTRL, m_listCtrl);
        DDX_Control(dx, IDC_T_TREE, m_tree);
        DDX_Control(dx, IDC_T_LABEL, m_label);
        DDX_Radio(dx, IDC_T_RADIO1, m_radio);
        DDX_Check(dx, IDC_T_CHECK, m_checkValue);
        DDX_Text(dx, IDC_T_EDIT, m_text);
    }

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        for (const wchar_t* s : {L"a", L"b", L"c"}) m_list.AddString(s);
        for (const wchar_t* s : {L"x", L"y", L"z"}) m_combo.AddString(s);
        m_combo.SetCurSel(0);
        m_progress.SetMarquee(TRUE, 50);
        m_slider.SetRange(0, 10, TRUE);
        m_slider.SetPos(3);
        m_spin.SetRange32(0, 100);
        m_spin.SetPos32(5);
        m_listCtrl.SetExtendedStyle(LVS_EX_FULLROWSELECT);
        m_listCtrl.InsertColumn(0, L"Item", LVCFMT_LEFT, 60);
        m_listCtrl.InsertColumn(1, L"Value", LVCFMT_RIGHT, 60);
        for (int i = 0; i < 3; ++i) {
            CString name, value;
            name.Format(L"row%d", i);
            value.Format(L"%d", i * 10);
            int row = m_listCtrl.InsertItem(i, name);
            m_listCtrl.SetItemText(row, 1, value);
            m_listCtrl.SetItemData(row, (DWORD_PTR)(100 + i));
        }
        HTREEITEM root = m_tree.InsertItem(L"root");
        m_tree.InsertItem(L"first", root);
        m_treeChild = m_tree.InsertItem(L"second", root);
        m_tree.Expand(root, TVE_EXPAND);

        // All three panes use id 0. Pane 0 stretches over the width that panes 1 (60 px) and 2 (40
        // px) leave.
        const UINT panes[3] = {0, 0, 0};
        m_status.Create(this);
        m_status.SetIndicators(panes, 3);
        m_status.SetPaneInfo(0, 0, SBPS_STRETCH, 0);
        m_status.SetPaneInfo(1, 1, SBPS_NORMAL, 60);
        m_status.SetPaneInfo(2, 2, SBPS_NORMAL, 40);
        CRect client, bar;
        GetClientRect(&client);
        m_status.GetWindowRect(&bar);
        // Puts the bar along the bottom of the client area at its own height and full width.
        m_status.MoveWindow(0, client.bottom - bar.Height(), client.Width(), bar.Height());
        m_status.SetPaneText(1, L"pane one");

        m_child.Create(IDD_MFC_CHILD, this);
        CRect host;
        // The child covers the placeholder control's rectangle, converted from screen to dialog
        // client coordinates.
        GetDlgItem(IDC_T_CHILDHOST)->GetWindowRect(&host);
        ScreenToClient(&host);
        m_child.MoveWindow(&host);
        m_child.ShowWindow(SW_SHOW);

        // Timer 1 fires every 30 ms. OnTimer counts it and OnDestroy kills it.
        SetTimer(1, 30);
        hwnd = m_hWnd;
        return TRUE;
    }

    void OnEditChange() { ++edits; }
    void OnPush() { ++pushes; }
    void OnComboChange() {
        ++comboChanges;
        comboSel = m_combo.GetCurSel();
    }
    void OnListChange() {
        ++listChanges;
        listSel = m_list.GetCurSel();
    }
    void OnListCtrlChanged(NMHDR* hdr, LRESULT* result) {
        auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
        // LVN_ITEMCHANGED also comes for other state changes, so only a change into the selected
        // state is counted.
        if ((nm->uNewState & LVIS_SELECTED) && !(nm->uOldState & LVIS_SELECTED)) ++listCtrlChanges;
        *result = 0;
    }
    void OnTreeChanged(NMHDR*, LRESULT* result) {
        ++treeChanges;
        selectedTree = m_tree.GetItemText(m_tree.GetSelectedItem());
        *result = 0;
    }
    void OnSpinDelta(NMHDR*, LRESULT* result) {
        ++spinDeltas;
        *result = 0;  // allow the change
    }
    LRESULT OnSync(WPARAM, LPARAM lp) {
        for (int i = 0; i < 3; ++i) m_status.GetItemRect(i, &statusPane[i]);
        m_status.GetClientRect(&statusClient);
        wchar_t text[64] = {};
        m_status.SendMessage(SB_GETTEXTW, 1, (LPARAM)text);
        statusText1 = text;
        childParent = ::GetParent(m_child.m_hWnd);
        SetEvent((HANDLE)lp);
        return 0;
    }
    LRESULT OnDestroyMe(WPARAM, LPARAM) {
        DestroyWindow();
        return 0;
    }

    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override {
        // The slider reports through WM_HSCROLL with itself as the bar, so a pointer comparison
        // identifies it.
        if (bar == (CScrollBar*)&m_slider) sliderPos = m_slider.GetPos();
        CDialog::OnHScroll(code, pos, bar);
    }
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override {
        // WM_VSCROLL carries a 16-bit position, so the cast to short keeps negative values. Only
        // SB_THUMBPOSITION is stored, so the later end-scroll does not overwrite it. The Up key
        // takes it from 5 to 6.
        if ((CWnd*)bar == &m_spin && code == SB_THUMBPOSITION) spinPos = (int)(short)pos;
        CDialog::OnVScroll(code, pos, bar);
    }
    void OnTimer(UINT_PTR id) override {
        if (id == 1) ++timerTicks;
        CDialog::OnTimer(id);
    }
    BOOL OnMouseWheel(UINT, short delta, CPoint) override {
        wheelDelta += delta;
        return TRUE;
    }
    void OnLButtonDown(UINT flags, CPoint pt) override {
        clickPoint = pt;
        CDialog::OnLButtonDown(flags, pt);
    }
    BOOL OnSetCursor(CWnd* wnd, UINT hit, UINT msg) override {
        if (wnd == this && hit == HTCLIENT) ++cursorQueries;
        return CDialog::OnSetCursor(wnd, hit, msg);
    }
    void OnSysCommand(UINT id, LPARAM lp) override {
        // The low four bits are masked off, so the test's 0x13 matches 0x10. It is stored and kept
        // from the default handler.
        if ((id & 0xFFF0) == 0x10) {
            sysCommand = id;
            return;
        }
        CDialog::OnSysCommand(id, lp);
    }
    void OnPaint() override {
        CPaintDC dc(this);
        CBrush brush(RGB(0, 128, 255));
        CRect rc(2, 2, 6, 6);
        // Painting is counted, and the small fill shows the device context is usable.
        dc.FillRect(&rc, &brush);
        ++paints;
    }
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override {
        HBRUSH brush = CDialog::OnCtlColor(dc, wnd, ctlColor);
        // Only the label's static colour request is counted and turned red. The base brush is
        // returned unchanged.
        if (wnd && wnd->GetDlgCtrlID() == IDC_T_LABEL && ctlColor == CTLCOLOR_STATIC) {
            ++ctlColors;
            dc->SetTextColor(RGB(255, 0, 0));
        }
        return brush;
    }
    void OnShowWindow(BOOL show, UINT status) override {
        if (show) ++shows;
        CDialog::OnShowWindow(show, status);
    }
    void OnDestroy() override {
        // The timer is killed before the base handler so no tick arrives for a dying window.
        KillTimer(1);
        destroyed = true;
        CDialog::OnDestroy();
    }
    void OnOK() override {
        ++okPresses;
        CDialog::OnOK();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestDlg, CDialog)
    ON_EN_CHANGE(IDC_T_EDIT, &TestDlg::OnEditChange)
    ON_BN_CLICKED(IDC_T_PUSH, &TestDlg::OnPush)
    ON_CBN_SELCHANGE(IDC_T_COMBO, &TestDlg::OnComboChange)
    ON_LBN_SELCHANGE(IDC_T_LISTBOX, &TestDlg::OnListChange)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_T_LISTCTRL, &TestDlg::OnListCtrlChanged)
    ON_NOTIFY(TVN_SELCHANGEDW, IDC_T_TREE, &TestDlg::OnTreeChanged)
    ON_NOTIFY(UDN_DELTAPOS, IDC_T_SPIN, &TestDlg::OnSpinDelta)
    ON_MESSAGE(kSync, &TestDlg::OnSync)
    ON_MESSAGE(kDestroyMe, &TestDlg::OnDestroyMe)
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_TIMER()
    ON_WM_MOUSEWHEEL()
    ON_WM_LBUTTONDOWN()
    ON_WM_SETCURSOR()
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_CTLCOLOR()
    ON_WM_SHOWWINDOW()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

// The user's part: posted input to every control, then OK.
void DriveTestDialog(TestDlg& dlg) {
    HWND h = WaitForWindow(dlg.hwnd);
    ASSERT_NE(h, nullptr);
    auto item = [&](int id) { return GetDlgItem(h, id); };
    // Two characters make m_text "hi" when OK reads it back.
    for (wchar_t ch : {L'h', L'i'}) PostMessageW(item(IDC_T_EDIT), WM_CHAR, ch, 1);
    Click(item(IDC_T_CHECK));
    // The third radio is index 2 from IDC_T_RADIO1.
    Click(item(IDC_T_RADIO3));
    Click(item(IDC_T_PUSH));
    Key(item(IDC_T_LISTBOX), VK_DOWN);
    Key(item(IDC_T_COMBO), VK_DOWN);
    // The slider moves from 3 to 4, and the spin's buddy moves from 5 to 6.
    Key(item(IDC_T_SLIDER), VK_RIGHT);
    Key(item(IDC_T_SPINEDIT), VK_UP);
    Key(item(IDC_T_LISTCTRL), VK_DOWN);
    // Click on the tree's second child (its rectangle asked from the tree itself).
    RECT rc{};
    HTREEITEM child = dlg.m_treeChild;
    memcpy(&rc, &child, sizeof(child));  // the item goes in, its rectangle comes out
    // wParam TRUE asks for the item's text rectangle, whose centre is clicked to select "second".
    SendMessageW(item(IDC_T_TREE), TVM_GETITEMRECT, TRUE, (LPARAM)&rc);
    ClickAt(item(IDC_T_TREE), POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
    POINT screen{10, 10};
    ClientToScreen(h, &screen);
    PostMessageW(h, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
    // Posted straight to the dialog, so OnLButtonDown records exactly (3, 400).
    PostMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 400));
    PostMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(3, 400));
    PostMessageW(h, WM_SYSCOMMAND, 0x13, 0);
    // Sent once, with the real pointer moved away, so cursorQueries comes out exactly 1.
    SendMessageW(h, WM_SETCURSOR, (WPARAM)h, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    // The child dialog's own controls reach the child's handlers.
    HWND childDlg = dlg.m_child.m_hWnd;
    PostMessageW(GetDlgItem(childDlg, IDC_C_EDIT), WM_CHAR, L'q', 1);
    Click(GetDlgItem(childDlg, IDC_C_BUTTON));
    // Invalidating the whole client area forces at least one WM_PAINT.
    InvalidateRect(h, nullptr, TRUE);
    // Waits for up to 2000 x 10 ms = 20 s for two timer ticks.
    for (int i = 0; i < 2000 && dlg.timerTicks < 2; ++i) Sleep(10);  // timers lag on a busy machine
    Sync(h);
    Click(item(IDOK));
}

// Shared by the modal and modeless runs, since both are driven by the same input.
void ExpectDrivenResults(const TestDlg& dlg) {
    EXPECT_EQ(dlg.m_text, L"hi");
    // At least 2 because the initial text set by data exchange also sends a change.
    EXPECT_GE(dlg.edits, 2);  // setting the initial text counts as well
    EXPECT_EQ(dlg.m_checkValue, BST_CHECKED);
    EXPECT_EQ(dlg.m_radio, 2);
    EXPECT_EQ(dlg.pushes, 1);
    EXPECT_GE(dlg.listChanges, 1);
    EXPECT_GE(dlg.listSel, 0);
    EXPECT_EQ(dlg.comboChanges, 1);
    EXPECT_EQ(dlg.comboSel, 1);
    EXPECT_EQ(dlg.sliderPos, 4);
    EXPECT_GE(dlg.spinDeltas, 1);
    EXPECT_EQ(dlg.spinPos, 6);
    EXPECT_GE(dlg.listCtrlChanges, 1);
    EXPECT_GE(dlg.treeChanges, 1);
    EXPECT_EQ(dlg.selectedTree, L"second");
    EXPECT_EQ(dlg.wheelDelta, WHEEL_DELTA);
    EXPECT_EQ(dlg.clickPoint, CPoint(3, 400));
    EXPECT_EQ(dlg.sysCommand, 0x13u);
    EXPECT_EQ(dlg.cursorQueries, 1);
    EXPECT_GE(dlg.timerTicks.load(), 2);
    EXPECT_GE(dlg.paints, 1);
    EXPECT_GE(dlg.ctlColors, 1);
    EXPECT_GE(dlg.shows, 1);
    EXPECT_EQ(dlg.okPresses, 1);
    EXPECT_EQ(dlg.m_child.clicks, 1);
    EXPECT_EQ(dlg.m_child.edits, 1);
    EXPECT_EQ(dlg.childParent, dlg.hwnd.load());
    // Status bar: the fixed panes keep their widths, the stretching one takes the rest.
    EXPECT_EQ(dlg.statusText1, L"pane one");
    EXPECT_NEAR(dlg.statusPane[1].Width(), 60, 4);
    EXPECT_NEAR(dlg.statusPane[2].Width(), 40, 4);
    // The stretching pane takes almost everything left after the 60 and 40 px panes, with 20 px of
    // slack.
    EXPECT_GT(dlg.statusPane[0].Width(), dlg.statusClient.Width() - 120);
    EXPECT_LE(dlg.statusPane[2].right, dlg.statusClient.right);
}

// The dialogs count the cursor queries they answer: the real pointer, where an earlier test left
// it, must not lie over them.
void MovePointerOffTheDialogs() {
    ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
}

// DoModal pumps its own loop while the user thread drives it. On return the dialog, its child and
// its controls have all lost their handles.
TEST(MfcDialog, ModalDialogWithEveryControlAnswersPostedInput) {
    MovePointerOffTheDialogs();
    TestDlg dlg;
    std::thread user([&] { DriveTestDialog(dlg); });
    INT_PTR result = dlg.DoModal();
    user.join();
    EXPECT_EQ(result, IDOK);
    ExpectDrivenResults(dlg);
    EXPECT_TRUE(dlg.destroyed);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_EQ(dlg.m_child.m_hWnd, nullptr);  // destroyed with its parent
    EXPECT_EQ(dlg.m_listCtrl.m_hWnd, nullptr);
}

// The test pumps its own loop for up to 20 s until OK is pressed. WalkPreTranslateTree gives the
// dialogs their key handling before translation, as the modal loop does.
TEST(MfcDialog, ModelessDialogWithEveryControlAnswersPostedInput) {
    MovePointerOffTheDialogs();
    TestDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_MFC_TEST));
    EXPECT_FALSE(dlg.IsWindowVisible());  // the template is not visible by itself
    dlg.ShowWindow(SW_SHOW);
    std::thread user([&] { DriveTestDialog(dlg); });
    MSG msg;
    DWORD start = GetTickCount();
    while (dlg.okPresses == 0 && GetTickCount() - start < 20000) {
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Sleeps for up to 50 ms until any input arrives, rather than spinning.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            continue;
        }
        if (CWnd::WalkPreTranslateTree(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    user.join();
    ExpectDrivenResults(dlg);
    EXPECT_FALSE(dlg.IsWindowVisible());  // OK of a modeless dialog hides it
    EXPECT_TRUE(dlg.DestroyWindow());
    EXPECT_TRUE(dlg.destroyed);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

// The ways a modal dialog ends.
class EndingDlg : public CDialog {
public:
    int endInInit = -1;
    std::atomic<HWND> hwnd{nullptr};
    bool wasVisible = false;
    EndingDlg() : CDialog(IDD_MFC_SWITCH) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        if (endInInit >= 0) EndDialog(endInInit);
        hwnd = m_hWnd;
        return TRUE;
    }
    void OnShowWindow(BOOL show, UINT status) override {
        if (show) wasVisible = true;
        CDialog::OnShowWindow(show, status);
    }
    LRESULT OnDestroyMe(WPARAM, LPARAM) {
        DestroyWindow();
        return 0;
    }
    LRESULT OnEndWith(WPARAM wp, LPARAM) {
        EndDialog((int)wp);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

constexpr UINT kEndWith = WM_APP + 0x42;

BEGIN_MESSAGE_MAP(EndingDlg, CDialog)
    ON_MESSAGE(kDestroyMe, &EndingDlg::OnDestroyMe)
    ON_MESSAGE(kEndWith, &EndingDlg::OnEndWith)
END_MESSAGE_MAP()

struct EndingCase {
    const char* name;
    std::function<void(HWND)> act;  // nullptr: the dialog ends itself in OnInitDialog
    INT_PTR expected;
};

// Each case runs a fresh dialog. A dialog that is closed, cancelled or destroyed outright gives
// IDCANCEL, and EndDialog passes its own code through.
TEST(MfcDialog, ModalDialogEndsWithTheRightCode) {
    const EndingCase cases[] = {
        {"EndDialog from a handler", [](HWND h) { PostMessageW(h, kEndWith, 77, 0); }, 77},
        {"OK button", [](HWND h) { Click(GetDlgItem(h, IDOK)); }, IDOK},
        {"Escape key", [](HWND h) { Key(GetDlgItem(h, IDOK), VK_ESCAPE); }, IDCANCEL},
        {"close box", [](HWND h) { PostMessageW(h, WM_CLOSE, 0, 0); }, IDCANCEL},
        {"DestroyWindow", [](HWND h) { PostMessageW(h, kDestroyMe, 0, 0); }, IDCANCEL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EndingDlg dlg;
        std::thread user([&] {
            HWND h = WaitForWindow(dlg.hwnd);
            if (h) c.act(h);
        });
        EXPECT_EQ(dlg.DoModal(), c.expected);
        user.join();
        EXPECT_EQ(dlg.m_hWnd, nullptr);
    }
    EndingDlg early;
    early.endInInit = 5;
    // Ended inside OnInitDialog: DoModal still returns the code, and the dialog is never shown.
    EXPECT_EQ(early.DoModal(), 5);
    EXPECT_FALSE(early.wasVisible);  // ended before it was ever shown
    EXPECT_EQ(early.m_hWnd, nullptr);
}

// While the modal loop runs, the owner is disabled and is the dialog's owner window. It is enabled
// again once DoModal returns.
TEST(MfcDialog, ModalDialogDisablesItsOwnerMeanwhile) {
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
    EndingDlg dlg;
    dlg.m_pParentWnd = &owner;
    std::atomic<int> ownerEnabled{-1};
    std::atomic<HWND> dialogOwner{nullptr};
    std::thread user([&] {
        HWND h = WaitForWindow(dlg.hwnd);
        ownerEnabled = IsWindowEnabled(owner.m_hWnd);
        dialogOwner = GetWindow(h, GW_OWNER);
        PostMessageW(h, kEndWith, 3, 0);
    });
    EXPECT_EQ(dlg.DoModal(), 3);
    user.join();
    EXPECT_EQ(ownerEnabled, FALSE);
    EXPECT_EQ(dialogOwner.load(), owner.m_hWnd);
    EXPECT_TRUE(owner.IsWindowEnabled());
}

// Id 12345 has no template, so modal run gives -1 and modeless creation fails, without any window.
TEST(MfcDialog, MissingTemplateFailsWithoutAWindow) {
    CDialog dlg(12345);
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_FALSE(dlg.Create(12345));
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST(MfcDialog, CancelOfAModelessDialogHidesItAndDestroyWindowEndsIt) {
    EndingDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_MFC_SWITCH));
    dlg.ShowWindow(SW_SHOW);
    EXPECT_TRUE(dlg.IsWindowVisible());
    // Sent, so the handler has run before the next check. Cancel hides a modeless dialog but keeps
    // its window.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_FALSE(dlg.IsWindowVisible());
    EXPECT_NE(dlg.m_hWnd, nullptr);
    EXPECT_TRUE(dlg.DestroyWindow());
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

// The start-up's shape: the main dialog, while initialising, runs a modal loading dialog that a
// worker thread releases through a flag the loading dialog polls on its timer.
class LoadingLikeDlg : public CDialog {
public:
    // Set by the worker thread. Timer 1010 checks it every 20 ms and ends the dialog once it is
    // set. Empty OnOK and OnCancel keep Enter and Escape from ending it first.
    std::atomic<int> done{0};
    LoadingLikeDlg() : CDialog(IDD_MFC_SWITCH) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        SetTimer(1010, 20);
        return TRUE;
    }
    void OnTimer(UINT_PTR id) override {
        if (id == 1010 && done) EndDialog(IDCANCEL);
        CDialog::OnTimer(id);
    }
    void OnOK() override {}  // neither Enter nor Escape closes it early
    void OnCancel() override {}
};

// Thread procedure for AfxBeginThread: it sets the flag after 100 ms and returns.
UINT ReleaseLater(LPVOID param) {
    Sleep(100);  // the loading dialog is up by then, most often; its timer finds the flag either way
    static_cast<LoadingLikeDlg*>(param)->done = 1;
    return 1;
}

// Runs a nested modal loop inside its own OnInitDialog. After that loop ends, it posts kEndWith 9
// to itself, so the outer DoModal returns 9.
class MainLikeDlg : public EndingDlg {
public:
    INT_PTR loadingResult = 0;
    BOOL OnInitDialog() override {
        EndingDlg::OnInitDialog();
        LoadingLikeDlg loading;
        if (!AfxBeginThread(&ReleaseLater, &loading)) return TRUE;
        loadingResult = loading.DoModal();
        PostMessage(kEndWith, 9);
        return TRUE;
    }
};

TEST(MfcDialog, ModalLoadingDialogInsideTheMainDialogsInitialisation) {
    MainLikeDlg main;
    // The main window pointer is set, so the test can check that the framework clears it when the
    // window ends.
    AfxGetApp()->m_pMainWnd = &main;
    EXPECT_EQ(main.DoModal(), 9);
    EXPECT_EQ(main.loadingResult, IDCANCEL);
    EXPECT_EQ(AfxGetApp()->m_pMainWnd, nullptr);  // cleared when the main window ended
}

// A modeless dialog made and pumped by a worker thread is reached from this thread by its handle.
class WorkerDlg : public EndingDlg {
public:
    // Records which thread ran OnOK, to show that a send from another thread is handled on the
    // window's own thread.
    std::atomic<DWORD> okThread{0};
    void OnOK() override {
        okThread = GetCurrentThreadId();
        CDialog::OnOK();
    }
};

// The worker thread creates the dialog and pumps it until its handle is gone. FromHandlePermanent
// finds the object from this thread, and the sent OK runs on the worker and hides the dialog.
TEST(MfcDialog, ModelessDialogOfAWorkerThreadIsFoundAndRoutedOnItsThread) {
    WorkerDlg dlg;
    std::atomic<DWORD> workerId{0};
    std::thread worker([&] {
        workerId = GetCurrentThreadId();
        if (!dlg.Create(IDD_MFC_SWITCH)) return;
        dlg.ShowWindow(SW_SHOW);
        MSG msg;
        while (dlg.m_hWnd && GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (CWnd::WalkPreTranslateTree(&msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    });
    HWND h = WaitForWindow(dlg.hwnd);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), &dlg);
    SendMessageW(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(h, IDOK));
    EXPECT_EQ(dlg.okThread.load(), workerId.load());
    EXPECT_FALSE(IsWindowVisible(h));  // OK hid the modeless dialog
    PostMessageW(h, kDestroyMe, 0, 0);  // destroyed on its own thread, which then ends its loop
    worker.join();
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_FALSE(IsWindow(h));
}

}  // namespace
