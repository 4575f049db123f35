// What dialogs made of child dialogs need of the window layer: Enter and Escape inside a child
// stay with the child, a window's first message reaches its object, the page size and 32-bit
// ranges of the slider and spin controls, value arrays, and dialog objects that never get a window.
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include "MfcTestIds.h"
#include "mfc/Mfc.h"

namespace {

// Private message that the host answers by setting the event passed in lParam.
constexpr UINT kSync = WM_APP + 0x50;

// m_bOwnEnterEscape decides whether Enter and Escape inside this child go to its own OnOK and
// OnCancel. The counters are atomic because the user thread reads them.
class CountingChild : public CDialog {
public:
    explicit CountingChild(bool ownKeys) { m_bOwnEnterEscape = ownKeys; }
    std::atomic<int> oks{0}, cancels{0}, clicks{0};
    void OnOK() override { ++oks; }
    void OnCancel() override { ++cancels; }
    void OnButton() { ++clicks; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CountingChild, CDialog)
    ON_BN_CLICKED(IDC_C_BUTTON, &CountingChild::OnButton)
END_MESSAGE_MAP()

// A top-level dialog with the child inside; it records how often its own OK and Cancel ran.
class HostDlg : public CDialog {
public:
    explicit HostDlg(bool childOwnsKeys) : CDialog(IDD_MFC_SWITCH), child(childOwnsKeys) {}
    CountingChild child;
    // Stored last in OnInitDialog, so the user thread sees it only once the child exists.
    std::atomic<HWND> hwnd{nullptr};
    std::atomic<int> oks{0}, cancels{0};
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        child.Create(IDD_MFC_CHILD, this);
        child.ShowWindow(SW_SHOW);
        hwnd = m_hWnd;
        return TRUE;
    }
    void OnOK() override {
        ++oks;
        CDialog::OnOK();
    }
    void OnCancel() override {
        ++cancels;
        CDialog::OnCancel();
    }
    // Because it is posted after the keys, it runs after they have been handled, which is what
    // Sync relies on.
    LRESULT OnSync(WPARAM, LPARAM lp) { return SetEvent((HANDLE)lp); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(HostDlg, CDialog)
    ON_MESSAGE(kSync, &HostDlg::OnSync)
END_MESSAGE_MAP()

void Key(HWND target, UINT vk) {
    PostMessageW(target, WM_KEYDOWN, vk, 1);
    PostMessageW(target, WM_KEYUP, vk, 0xC0000001);
}

// Manual-reset event, waited for up to 10 s, so a dialog thread that stops answering fails the
// check instead of hanging.
void Sync(HWND dlg) {
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    PostMessageW(dlg, kSync, 0, (LPARAM)done);
    EXPECT_EQ(WaitForSingleObject(done, 10000), WAIT_OBJECT_0);
    CloseHandle(done);
}

// Two Returns and one Escape in the child's edit must give the child 2 OKs and 1 Cancel, Return on
// its button one click, and the host nothing. The final Escape on the host then ends DoModal with
// IDCANCEL.
TEST(MfcChildDialog, EnterAndEscapeInsideAChildThatKeepsThemReachTheChildNeverTheTopLevelDialog) {
    HostDlg dlg(true);
    int childOks = -1, childCancels = -1, childClicks = -1, hostOks = -1, hostCancels = -1;
    std::thread user([&] {
        // Polls for up to 1000 x 10 ms = 10 s for the dialog to exist.
        for (int i = 0; i < 1000 && !dlg.hwnd.load(); ++i) Sleep(10);
        HWND host = dlg.hwnd.load();
        ASSERT_NE(host, nullptr);
        HWND edit = GetDlgItem(dlg.child.m_hWnd, IDC_C_EDIT);
        HWND button = GetDlgItem(dlg.child.m_hWnd, IDC_C_BUTTON);
        Key(edit, VK_RETURN);
        Key(edit, VK_ESCAPE);
        Key(edit, VK_RETURN);
        Key(button, VK_RETURN);  // a focused push button of the child is clicked
        Sync(host);
        childOks = dlg.child.oks, childCancels = dlg.child.cancels, childClicks = dlg.child.clicks;
        hostOks = dlg.oks, hostCancels = dlg.cancels;
        Key(host, VK_ESCAPE);  // the top-level dialog's own keys still work
    });
    INT_PTR result = dlg.DoModal();
    user.join();
    EXPECT_EQ(childOks, 2);
    EXPECT_EQ(childCancels, 1);
    EXPECT_EQ(childClicks, 1);
    EXPECT_EQ(hostOks, 0);
    EXPECT_EQ(hostCancels, 0);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dlg.cancels.load(), 1);
}

// Without m_bOwnEnterEscape the child passes Enter up, so the host's OnOK ends DoModal with IDOK
// and the child's OnOK never runs.
TEST(MfcChildDialog, EnterInsideAnOrdinaryChildIsTheTopLevelDialogsOk) {
    HostDlg dlg(false);
    std::thread user([&] {
        for (int i = 0; i < 1000 && !dlg.hwnd.load(); ++i) Sleep(10);
        ASSERT_NE(dlg.hwnd.load(), nullptr);
        Key(GetDlgItem(dlg.child.m_hWnd, IDC_C_EDIT), VK_RETURN);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    user.join();
    EXPECT_EQ(dlg.oks.load(), 1);
    EXPECT_EQ(dlg.child.oks.load(), 0);
}

// Counts WM_NCCREATE and WM_CREATE and keeps the title from the CREATESTRUCT. Setting refuse makes
// OnNcCreate return FALSE.
class NcCreateWnd : public CWnd {
public:
    int ncCreates = 0, creates = 0;
    BOOL refuse = FALSE;
    std::wstring title;
    BOOL OnNcCreate(LPCREATESTRUCT cs) override {
        ++ncCreates;
        title = cs->lpszName ? cs->lpszName : L"";
        if (refuse) return FALSE;
        return CWnd::OnNcCreate(cs);
    }
    int OnCreate(LPCREATESTRUCT cs) override {
        ++creates;
        return CWnd::OnCreate(cs);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(NcCreateWnd, CWnd)
    ON_WM_NCCREATE()
END_MESSAGE_MAP()

TEST(MfcRouting, FirstMessageOfAWindowReachesItsObjectAndCanRefuseTheWindow) {
    NcCreateWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"first", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    EXPECT_EQ(wnd.ncCreates, 1);
    EXPECT_EQ(wnd.creates, 1);
    EXPECT_EQ(wnd.title, L"first");
    wchar_t text[16] = {};
    wnd.GetWindowText(text, 16);
    EXPECT_STREQ(text, L"first");  // the default handler still stores the title
    wnd.DestroyWindow();

    NcCreateWnd refused;
    refused.refuse = TRUE;
    // Refused at WM_NCCREATE: CreateEx fails, OnCreate never runs, and no handle is kept.
    EXPECT_FALSE(refused.CreateEx(0, nullptr, L"no", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    EXPECT_EQ(refused.ncCreates, 1);
    EXPECT_EQ(refused.creates, 0);
    EXPECT_EQ(refused.m_hWnd, nullptr);
}

// A hidden top-level window holding one slider and one spin with its buddy edit.
struct ControlsHost {
    CWnd frame;
    CSliderCtrl slider;
    CSpinButtonCtrl spin;
    CEdit edit;
    ControlsHost() {
        EXPECT_TRUE(frame.CreateEx(0, nullptr, L"controls", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr));
        EXPECT_TRUE(slider.Create(WS_CHILD | TBS_HORZ, CRect(0, 0, 200, 30), &frame, 10));
        EXPECT_TRUE(edit.Create(WS_CHILD | ES_NUMBER, CRect(0, 40, 80, 60), &frame, 11));
        EXPECT_TRUE(spin.Create(WS_CHILD | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, CRect(80, 40, 100, 60), &frame, 12));
    }
};

// A span of 100 gives 20, 60000 gives 12000, and -500..500 (a span of 1000) gives 200. A span of 4
// still gives a page of 1, not 0. After SetPageSize the explicit value wins.
TEST(MfcControls, SliderPageSizeIsAFifthOfItsRangeUntilSet) {
    ControlsHost host;
    struct Case {
        int minPos, maxPos, page;
    } cases[] = {{0, 100, 20}, {0, 60000, 12000}, {-500, 500, 200}, {0, 4, 1}};
    for (const Case& c : cases) {
        host.slider.SetRange(c.minPos, c.maxPos, TRUE);
        EXPECT_EQ(host.slider.GetPageSize(), c.page) << c.minPos << ".." << c.maxPos;
    }
    host.slider.SetPageSize(10000);
    EXPECT_EQ(host.slider.GetPageSize(), 10000);
}

// The range and position exceed 16 bits and must come back intact. UDS_SETBUDDYINT makes SetPos32
// write the number into the buddy edit, with its thousands separator.
TEST(MfcControls, SpinKeepsThirtyTwoBitRangesAndWritesItsBuddy) {
    ControlsHost host;
    EXPECT_EQ(host.spin.GetBuddy(), nullptr);
    host.spin.SetBuddy(&host.edit);
    EXPECT_EQ(host.spin.GetBuddy(), &host.edit);
    host.spin.SetRange32(-100000, 250000);
    int lower = 0, upper = 0;
    host.spin.GetRange32(lower, upper);
    EXPECT_EQ(lower, -100000);
    EXPECT_EQ(upper, 250000);
    host.spin.SetPos32(123456);
    EXPECT_EQ(host.spin.GetPos32(), 123456);
    wchar_t text[32] = {};
    host.edit.GetWindowText(text, 32);
    EXPECT_STREQ(text, L"123,456");
}

// Trace: SetSize(3) gives {0,0,0}; a[1]=7; Add(9) returns index 3 giving {0,7,0,9}.
// InsertAt(0,5,2) gives {5,5,0,7,0,9}; RemoveAt(3) drops the 7 to give {5,5,0,0,9}. SetAtGrow(7)
// zero-fills index 5 and 6, and the copy b keeps upper bound 7 after a is emptied.
TEST(MfcArray, GrowsInsertsRemovesAndStartsNewElementsAtZero) {
    CArray<int> a;
    EXPECT_TRUE(a.IsEmpty());
    a.SetSize(3);
    EXPECT_EQ(a.GetSize(), 3);
    EXPECT_EQ(a[0] + a[1] + a[2], 0);
    a[1] = 7;
    EXPECT_EQ(a.Add(9), 3);
    a.InsertAt(0, 5, 2);
    a.RemoveAt(3);
    const int expected[] = {5, 5, 0, 0, 9};
    ASSERT_EQ(a.GetCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(a.GetAt(i), expected[i]) << i;
    a.SetAtGrow(7, 1);
    EXPECT_EQ(a.GetSize(), 8);
    EXPECT_EQ(a[6], 0);
    CArray<int> b;
    b.Copy(a);
    a.RemoveAll();
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(b.GetUpperBound(), 7);
}

TEST(MfcArrayDeathTest, IndexOutsideTheArrayStopsTheProgram) {
    // The threadsafe style runs each death statement in a freshly started process rather than a
    // fork of this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CArray<int> a;
    a.SetSize(2);
    // Index 2 of a two-element array, and a removal of two elements from index 1, must both stop
    // the process.
    EXPECT_DEATH(a[2] = 1, "");
    EXPECT_DEATH(a.RemoveAt(1, 2), "");
}

// A dialog object used only for its non-window work: nothing of it needs a window.
class WindowlessDlg : public CDialog {
public:
    WindowlessDlg() : CDialog(IDD_MFC_SWITCH) {}
    int Work() { return 42; }
};

// A dialog object that never got a window: GetDlgItem gives null, DestroyWindow returns false,
// EndDialog has no effect, and delete works without a window to tear down.
TEST(MfcDialog, DialogObjectWithoutAWindowWorksAndGoesQuietly) {
    auto* dlg = new WindowlessDlg;
    EXPECT_EQ(dlg->Work(), 42);
    EXPECT_EQ(dlg->m_hWnd, nullptr);
    EXPECT_EQ(dlg->GetDlgItem(IDC_S_EXEONLY), nullptr);
    EXPECT_FALSE(dlg->DestroyWindow());
    dlg->EndDialog(IDOK);  // nothing to end
    delete dlg;
}

}  // namespace
