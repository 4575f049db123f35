// The automatic counter dialog as a real window, in both languages. A recording window stands for
// the main dialog and answers WM_APP_RUN_COUNTER as the image window does: it counts a synthetic
// still picture into the dialog's preview and result text and, on a final run, adds the counting
// item with its row in a counter list. Screenshots of the preview with its marks go to the
// artefacts folder.
#include <cstring>
#include <string>

#include "DialogFixture.h"
#include "app/AppMessages.h"
#include "app/MainDlg.h"
#include "measure/AutoCounter.h"
#include "measure/ColorSwatch.h"
#include "measure/CounterSetDlg.h"
#include "measure/MeasureItemsLock.h"
#include "res/ids_counter.h"

using namespace dialogs_test;

namespace {

// A grey picture with dark squares of 6, 8 and 4 pixels.
void PaintStill(CDibImage& img) {
    // CreateBuffer returns 1 for the 320 by 240, 24-bit buffer. Setting every byte to 200 gives an
    // even grey.
    ASSERT_EQ(img.CreateBuffer(320, 240, 24), 1);
    std::memset(img.m_pBits, 200, img.BufferSize());
    // Dark squares of 36, 64 and 16 pixels, whose three bytes are all set to 40. The result text
    // later reports max 64, min 16 and an average of 116 / 3 = 38.7. Row(239 - y) turns y counted
    // from the top into the buffer's row index.
    const RECT squares[] = {{40, 40, 46, 46}, {150, 100, 158, 108}, {250, 180, 254, 184}};
    for (const RECT& s : squares)
        for (int y = s.top; y < s.bottom; ++y)
            for (int x = s.left; x < s.right; ++x) std::memset(img.Row(239 - y) + x * 3, 40, 3);
}

// The main dialog's stand-in: counts its still picture when the dialog asks.
class CCountingParent : public CRecordingParent {
public:
    // The picture every run counts, painted once in SetUp.
    CDibImage m_still;
    // The report list a final run's counting item writes its row into.
    CListCtrl m_list;

protected:
    // The run request is handled before the base class records it, so when SendMessage returns,
    // the result is in the dialog and the message is in m_messages.
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg == WM_APP_RUN_COUNTER) Count(static_cast<int>(wp));
        return CRecordingParent::WindowProc(msg, wp, lp);
    }

private:
    // final is the message's wParam: 0 for the Test button, 1 for OK.
    void Count(int final) {
        CAutoCounter& counter = theApp.m_counter;
        CountView view;
        CCounterSetDlg* dlg = theApp.m_pCounterSetDlg;
        // With no dialog open, the view keeps its default, so the count has no preview or text to
        // fill.
        if (dlg) view = CountView{&dlg->m_imgPreview, ::GetDlgItem(dlg->m_hWnd, IDC_COUNTER_RESULT)};
        // m_nType 0 counts by similar colour; any other value counts by brightness difference.
        const CountMethod method = counter.m_nType ? CountMethod::BrightnessDifference : CountMethod::SimilarColour;
        CountParticles(m_still, method, counter, view);
        if (!final) return;
        // Only a final run makes an item. It is added under the items lock, together with its row
        // in m_list.
        if (CMeasureBase* item = MakeCountItem(counter, 0)) {
            ScopedMeasureItemsLock lock;
            theApp.m_workspace.m_chain.AddWithList(item, m_list.m_hWnd);
        }
    }
};

class CounterSetWindow : public ::testing::Test {
protected:
    void SetUp() override {
        theApp.m_hResExe = ::GetModuleHandleW(nullptr);
        // The dialog reaches the main window through m_pMainWnd, so the counting parent takes its
        // place and TearDown puts the original back.
        mainWnd_ = theApp.m_pMainWnd;
        ASSERT_TRUE(parent_.Open());
        theApp.m_pMainWnd = &parent_;
        PaintStill(parent_.m_still);
        ASSERT_TRUE(parent_.m_list.Create(WS_CHILD | LVS_REPORT, RECT{0, 0, 200, 100}, &parent_, 3014));
        parent_.m_list.InsertColumn(0, L"No.", LVCFMT_LEFT, 40);
        parent_.m_list.InsertColumn(1, L"Count", LVCFMT_LEFT, 80);
        // Colour mode with reference RGB(40, 40, 40), the squares' own colour, a level of 20 and
        // sizes from 1 to 1000 pixels, which takes all three squares.
        CAutoCounter& c = theApp.m_counter;
        c.m_nType = 0;
        c.m_crColor = RGB(40, 40, 40);
        c.m_nLevel = 20;
        c.m_nMin = 1;
        c.m_nMax = 1000;
        c.m_nListCount = 20;
        c.m_proto.m_crLine = RGB(255, 0, 255);
        ::SetCursorPos(ScreenCentre().x, ScreenCentre().y);
    }
    void TearDown() override {
        // A dialog left open by a failed check is closed before the items and the parent go.
        if (theApp.m_pCounterSetDlg) CCounterSetDlg::CloseAndDelete(theApp);
        theApp.m_workspace.m_chain.RemoveAll();
        theApp.m_workspace.m_nMode = 0;
        theApp.m_pMainWnd = mainWnd_;
        parent_.DestroyWindow();
    }
    // Whether the parent recorded this message with this wParam at any point since the last clear.
    bool Received(UINT msg, WPARAM wp) const {
        for (const auto& m : parent_.m_messages)
            if (m.first == msg && m.second == wp) return true;
        return false;
    }
    CCountingParent parent_;
    CWnd* mainWnd_ = nullptr;
};

}  // namespace

TEST_F(CounterSetWindow, TestAndFinalRunsShowTheMarksAndAddOneItem) {
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        LanguageScope scope(language);
        ASSERT_TRUE(scope.Ready());
        parent_.m_messages.clear();
        ASSERT_TRUE(CCounterSetDlg::Open(&parent_));
        CCounterSetDlg* dlg = theApp.m_pCounterSetDlg;
        ASSERT_NE(dlg, nullptr);
        const HWND hwnd = dlg->m_hWnd;
        Pump(100);
        // The dialog opens with its right edge at the cursor, which SetUp put at the screen's
        // centre.
        EXPECT_EQ(WindowRect(hwnd).right, ScreenCentre().x) << "right edge at the cursor";
        EXPECT_EQ(::SendDlgItemMessageW(hwnd, IDC_COUNTER_METHOD, CB_GETCOUNT, 0, 0), 2);
        EXPECT_EQ(ItemText(hwnd, IDC_COUNTER_LEVEL_LABEL), language ? L"Tolerance" : L"許容誤差");
        EXPECT_EQ(ItemText(hwnd, IDC_COUNTER_MAX), L"1000");
        RECT frame = {};
        ::GetClientRect(::GetDlgItem(hwnd, IDC_COUNTER_PREVIEW), &frame);
        EXPECT_EQ(frame.right, 280);
        EXPECT_EQ(frame.bottom, 210);

        // Test run: marks and text, no item.
        ::SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDC_COUNTER_TEST, BN_CLICKED), 0);
        EXPECT_TRUE(Received(WM_APP_RUN_COUNTER, 0));
        EXPECT_EQ(ItemText(hwnd, IDC_COUNTER_RESULT), L"Count:\t3\r\nMax:\t64px\r\nMin:\t16px\r\nAvg:\t38.7px");
        EXPECT_EQ(theApp.m_workspace.m_chain.m_nCount, 0) << "a test run adds no item";
        Pump(150);
        EXPECT_TRUE(testing_support::SaveScreenshot(hwnd, ArtefactPath(language ? L"counter_en.bmp" : L"counter_ja.bmp")));

        // The level typed into the dialog goes with the run.
        ::SetDlgItemTextW(hwnd, IDC_COUNTER_MIN, L"20");
        ::SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // OK reads the typed minimum into the counter before it asks for the final run.
        EXPECT_EQ(theApp.m_counter.m_nMin, 20);
        EXPECT_TRUE(Received(WM_APP_RUN_COUNTER, 1));
        ASSERT_EQ(theApp.m_workspace.m_chain.m_nCount, 1) << "one counting item";
        EXPECT_EQ(parent_.m_list.GetItemCount(), 1) << "its row in the counter list";
        // With a minimum of 20, the 16-pixel square drops out, leaving 2 points on the item.
        EXPECT_EQ(theApp.m_workspace.m_chain.m_pHead->m_nPoints, 2) << "the 16-pixel square is below 20";
        EXPECT_TRUE(::IsWindowVisible(hwnd)) << "the dialog stays open";

        // The reference swatch starts the colour pick in the image window.
        const RECT swatch = SwatchRect(*dlg, IDC_COUNTER_COLOR);
        ::SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON,
                       MAKELPARAM((swatch.left + swatch.right) / 2, (swatch.top + swatch.bottom) / 2));
        // A click on the reference swatch sets the workspace to mode 3, the colour pick. The mode
        // is reset so the next check starts from 0.
        EXPECT_EQ(theApp.m_workspace.m_nMode, 3);
        theApp.m_workspace.m_nMode = 0;

        // Brightness difference: no reference colour, another label.
        ::SendDlgItemMessageW(hwnd, IDC_COUNTER_METHOD, CB_SETCURSEL, 1, 0);
        ::SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDC_COUNTER_METHOD, CBN_SELCHANGE), 0);
        EXPECT_EQ(theApp.m_counter.m_nType, 1);
        EXPECT_EQ(ItemText(hwnd, IDC_COUNTER_LEVEL_LABEL), language ? L"Difference level" : L"輝度差レベル");
        ::SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON,
                       MAKELPARAM((swatch.left + swatch.right) / 2, (swatch.top + swatch.bottom) / 2));
        EXPECT_EQ(theApp.m_workspace.m_nMode, 0) << "no colour pick outside colour mode";
        theApp.m_counter.m_nType = 0;

        ::SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        // Here Cancel destroys the window. The main dialog's pointer then deletes the object and
        // clears the application's pointer.
        EXPECT_FALSE(::IsWindow(hwnd));
        EXPECT_TRUE(Received(WM_APP_COUNTER_SET_CLOSED, 1));
        ASSERT_EQ(CMainDlg::s_pfnCloseCounterSet, &CCounterSetDlg::CloseAndDelete);
        CMainDlg::s_pfnCloseCounterSet(theApp);
        EXPECT_EQ(theApp.m_pCounterSetDlg, nullptr);
        // Items, rows and the minimum are reset, so the second language starts as the first did.
        theApp.m_workspace.m_chain.RemoveAll();
        parent_.m_list.DeleteAllItems();
        theApp.m_counter.m_nMin = 1;
    }
}
