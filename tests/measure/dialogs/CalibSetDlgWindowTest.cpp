// The calibration dialog as a real window: opening and its picture size, the calibration page's
// edits, links and texts, the timer that follows drags, the scale page's presets, new and delete
// with their rules, closing (the reference cross hidden); screenshots of both pages in both
// languages.
#include "DialogFixture.h"
#include "app/AppMessages.h"
#include "app/MainDlg.h"
#include "app/SettingsMeasure.h"
#include "measure/Calibration.h"
#include "measure/CalibSetDlg.h"
#include "measure/MeasureItemsLock.h"
#include "res/ids_tools.h"
#include "res/ids_view.h"

using namespace dialogs_test;

namespace {

// One message box the dialog asked for instead of showing it: its text and its MB_ flags, so a
// test can check which question or warning came up.
struct BoxCall {
    std::wstring text;
    UINT type;
};
// Every box asked for since SetUp, in order. SetUp clears it, and the delete steps clear it again
// before they count.
std::vector<BoxCall> g_boxes;
// The button RecordBox hands back as the user's answer. SetUp resets it to IDYES, and the delete
// test sets IDNO to see an entry kept.
int g_answer = IDYES;
int RecordBox(const wchar_t* text, UINT type) {
    g_boxes.push_back({text, type});
    return g_answer;
}

// Loads a string resource through the program's own loader, so the text follows whichever module
// LanguageScope has made current. The buffer starts zeroed, so an ID that loads nothing gives an
// empty string.
std::wstring Text(UINT id) {
    wchar_t buf[256] = {};
    LoadText(buf, id);
    return buf;
}

class CalibSetWindow : public ::testing::Test {
protected:
    // Every test starts from the same two-entry chain: "A" at index 0, with unit 1 (mm, as the
    // settings keys below mark it) and 3 decimals, and "Default" at index 1, with lengths of 100
    // by 100. Entry 0 is selected, the reference cross is shown and the dialog's message boxes go
    // to RecordBox.
    void SetUp() override {
        theApp.m_hResExe = ::GetModuleHandleW(nullptr);
        // The dialog writes the selection and the prototype's units per pixel, so both are kept
        // here and written back in TearDown.
        savedScale_ = theApp.m_Scale;
        savedProto_[0] = theApp.m_workspace.m_proto.m_dUnitX;
        savedProto_[1] = theApp.m_workspace.m_proto.m_dUnitY;
        CScaleChain& chain = theApp.m_scaleChain;
        chain.RemoveAll();
        SCALEPARAM a = NewScaleEntry(L"A", 1);
        a.Unit = 1;
        a.Da = 3;
        chain.AddCopy(a);
        SCALEPARAM d = NewScaleEntry(L"Default", 2);
        d.x = d.y = 100.0;
        chain.AddCopy(d);
        theApp.m_Scale = ScaleSelection{};
        theApp.m_Scale.Select = 0;
        theApp.m_Scale.ShowCAL = 1;
        g_boxes.clear();
        g_answer = IDYES;
        CCalibSetDlg::s_pfnMessageBox = RecordBox;
        ::SetCursorPos(ScreenCentre().x, ScreenCentre().y);
        ASSERT_TRUE(parent_.Open());
    }
    void TearDown() override {
        // The dialog is closed first, while the parent it was opened on still exists. Then the
        // chain is emptied and the saved selection and units are restored.
        CCalibSetDlg::CloseAndDelete(theApp);
        parent_.DestroyWindow();
        theApp.m_scaleChain.RemoveAll();
        theApp.m_Scale = savedScale_;
        theApp.m_workspace.m_proto.m_dUnitX = savedProto_[0];
        theApp.m_workspace.m_proto.m_dUnitY = savedProto_[1];
    }
    // Opens through the class's own entry point and pumps once so that messages posted while
    // opening have arrived. It returns the dialog the application holds, not Open's result.
    CCalibSetDlg* Open() {
        EXPECT_TRUE(CCalibSetDlg::Open(&parent_));
        Pump();
        return theApp.m_pCalibSetDlg;
    }
    // Sends WM_COMMAND as the control itself would: the notification code in the high word and the
    // control's window as lParam, so handlers see what a real click or edit sends.
    void Command(CWnd& wnd, int id, UINT code) {
        wnd.SendMessage(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(::GetDlgItem(wnd.m_hWnd, id)));
    }
    // CB_SETCURSEL raises no notification, so CBN_SELCHANGE is sent afterwards, as a user's choice
    // would send it.
    void Select(CCalibSetDlg& dlg, int index) {
        dlg.SendDlgItemMessage(IDC_CALIB_SET_LIST, CB_SETCURSEL, index);
        Command(dlg, IDC_CALIB_SET_LIST, CBN_SELCHANGE);
    }
    // TCM_SETCURSEL only moves the tab. The TCN_SELCHANGE notification is what makes the dialog
    // swap pages.
    void ShowTab(CCalibSetDlg& dlg, int tab) {
        dlg.SendDlgItemMessage(IDC_CALIB_TAB, TCM_SETCURSEL, tab);
        NMHDR n = {::GetDlgItem(dlg.m_hWnd, IDC_CALIB_TAB), IDC_CALIB_TAB, static_cast<UINT>(TCN_SELCHANGE)};
        dlg.SendMessage(WM_NOTIFY, IDC_CALIB_TAB, reinterpret_cast<LPARAM>(&n));
    }
    int ListCount(CCalibSetDlg& dlg) { return static_cast<int>(dlg.SendDlgItemMessage(IDC_CALIB_SET_LIST, CB_GETCOUNT)); }
    int ListSel(CCalibSetDlg& dlg) { return static_cast<int>(dlg.SendDlgItemMessage(IDC_CALIB_SET_LIST, CB_GETCURSEL)); }

    CRecordingParent parent_;
    ScaleSelection savedScale_;
    double savedProto_[2] = {};
};

}  // namespace

TEST_F(CalibSetWindow, OpensOnceWithTheCurrentEntryAndAsksForThePictureSize) {
    LanguageScope language(0);
    CCalibSetDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->IsWindowVisible());
    ASSERT_FALSE(parent_.m_messages.empty());
    // Opening asks the parent for the picture size. The parent here only records the request, so
    // the test gives the main dialog's answer itself, 800 by 600, through the function pointer the
    // main dialog uses.
    EXPECT_EQ(parent_.m_messages.back().first, static_cast<UINT>(WM_APP_CALIB_IMAGE_SIZE));
    ASSERT_EQ(CMainDlg::s_pfnCalibImageSize, &CCalibSetDlg::SetImageSize);
    CMainDlg::s_pfnCalibImageSize(theApp, 800, 600);
    EXPECT_EQ(dlg->m_pScale->m_nImageWidth, 800);
    // A second Open succeeds but keeps the dialog already open.
    EXPECT_TRUE(CCalibSetDlg::Open(&parent_));
    EXPECT_EQ(theApp.m_pCalibSetDlg, dlg) << "one dialog only";

    EXPECT_EQ(ListCount(*dlg), 2);
    EXPECT_EQ(ListSel(*dlg), 0);
    CTabCalibrationDlg& page = *dlg->m_pCalibration;
    // Entry A shows a length of 10 and 0.050 units per pixel. By the rule checked after the drag
    // below (length over the sum of the arms), that means horizontal arms summing to 200 pixels.
    EXPECT_EQ(ItemText(page.m_hWnd, IDC_CALIB_X), L"10.00");
    EXPECT_EQ(ItemText(page.m_hWnd, IDC_CALIB_DECIMALS), L"3");
    EXPECT_EQ(ItemText(page.m_hWnd, IDC_CALIB_X_TEXT), L"X = 0.050 [" + Text(IDS_VIEW_UNIT_MM) + L"/pixel]");
    EXPECT_EQ(ItemText(page.m_hWnd, IDC_CALIB_X_UNIT), Text(IDS_VIEW_UNIT_MM));
    EXPECT_EQ(page.IsDlgButtonChecked(IDC_CALIB_SHOW_CROSS), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(ItemText(dlg->m_pScale->m_hWnd, IDC_SCALE_X), L"100.00");

    // Selecting another entry fills both pages and names it in the status bar.
    Select(*dlg, 1);
    // The list's index becomes the application's selection, and the calibration page loads
    // Default's 100.
    EXPECT_EQ(theApp.m_Scale.Select, 1);
    EXPECT_EQ(ItemText(page.m_hWnd, IDC_CALIB_X), L"100.00");
    // The last message the parent received is the status text request, with wParam 1.
    EXPECT_EQ(parent_.m_messages.back().first, static_cast<UINT>(WM_APP_SET_STATUS_TEXT));
    EXPECT_EQ(parent_.m_messages.back().second, 1u);
}

TEST_F(CalibSetWindow, EditsAndLinksCalibrateThePrototype) {
    LanguageScope language(0);
    CCalibSetDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    CTabCalibrationDlg& page = *dlg->m_pCalibration;
    SCALEPARAM& e = *theApp.m_scaleChain.m_pHead;
    const CMeasureBase& proto = theApp.m_workspace.m_proto;

    // Setting the edit's text raises its change notification by itself, so no command is sent. 20
    // over 200 pixels of arms gives 0.1, and the entry's unit and decimals reach the prototype as
    // well.
    page.SetDlgItemText(IDC_CALIB_X, L"20");
    EXPECT_EQ(e.x, 20.0);
    EXPECT_DOUBLE_EQ(proto.m_dUnitX, 0.1);
    EXPECT_EQ(proto.m_nUnit, 1);
    EXPECT_EQ(proto.m_nDecimals, 3);
    // Text that is no number, a negative length and zero all leave the length at 20 and the units
    // per pixel at 0.1.
    for (const wchar_t* refused : {L"abc", L"-10", L"0"}) {
        page.SetDlgItemText(IDC_CALIB_X, refused);
        EXPECT_EQ(e.x, 20.0) << "no length: the length stays, " << testing::PrintToString(std::wstring(refused));
        EXPECT_DOUBLE_EQ(proto.m_dUnitX, 0.1);
    }
    page.SetDlgItemText(IDC_CALIB_Y, L"-10");
    EXPECT_GT(e.y, 0.0);
    EXPECT_GT(proto.m_dUnitY, 0.0);

    // X linked: Y follows X, its edit is disabled, the vertical arms follow the horizontal ones.
    e.Size = RECT{100, 10, 100, 30};
    page.SendDlgItemMessage(IDC_CALIB_LINK_X, BM_CLICK);
    EXPECT_EQ(page.m_bLinkX, 1);
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(page.m_hWnd, IDC_CALIB_Y)));
    // With X linked, Y takes X's 20 and the vertical arms take the horizontal ones, so Y's units
    // per pixel are 20 over 200 = 0.1.
    EXPECT_EQ(ItemText(page.m_hWnd, IDC_CALIB_Y), L"20.00");
    EXPECT_EQ(e.y, 20.0);
    EXPECT_EQ(e.Size.top, 100);
    EXPECT_DOUBLE_EQ(proto.m_dUnitY, 0.1);
    // Y clicked while X is linked: X is released.
    page.SendDlgItemMessage(IDC_CALIB_LINK_Y, BM_CLICK);
    EXPECT_EQ(page.m_bLinkX, 0);
    EXPECT_EQ(page.m_bLinkY, 1);
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(page.m_hWnd, IDC_CALIB_X)));
    // A second click releases Y's link, so the drag steps below run with neither link set.
    page.SendDlgItemMessage(IDC_CALIB_LINK_Y, BM_CLICK);

    // A drag of the cross's arms (the image window's) reaches the units per pixel on the timer,
    // and arms summing to zero are refused.
    {
        // The arms are written under the lock that guards the measure items. The block's end
        // releases the lock before Pump lets the dialog's timer read them.
        ScopedMeasureItemsLock lock;
        e.Size = RECT{-50, 100, 50, 100};
    }
    // Horizontal arms summing to zero are not used as they stand: after the timer, the left arm is
    // at least 1 and the units per pixel are 20 over the new sum.
    Pump(500);
    EXPECT_GE(e.Size.left, 1);
    EXPECT_DOUBLE_EQ(proto.m_dUnitX, 20.0 / (e.Size.left + e.Size.right));
    {
        ScopedMeasureItemsLock lock;
        // Arms of 150 and 250 sum to 400, and 20 over 400 gives 0.05.
        e.Size = RECT{150, 100, 250, 100};
    }
    Pump(500);
    EXPECT_DOUBLE_EQ(proto.m_dUnitX, 0.05);

    // Seven decimals widen the shown figure from 0.050 to 0.0500000.
    page.SetDlgItemText(IDC_CALIB_DECIMALS, L"7");
    EXPECT_EQ(e.Da, 7);
    EXPECT_EQ(ItemText(page.m_hWnd, IDC_CALIB_X_TEXT), L"X = 0.0500000 [" + Text(IDS_VIEW_UNIT_MM) + L"/pixel]");
    // Unit index 3 goes into both the entry and the prototype.
    page.SendDlgItemMessage(IDC_CALIB_UNIT, CB_SETCURSEL, 3);
    Command(page, IDC_CALIB_UNIT, CBN_SELCHANGE);
    EXPECT_EQ(e.Unit, 3);
    EXPECT_EQ(proto.m_nUnit, 3);
}

// The start-up (an entry of the real settings file read into the prototype) and the dialog (its
// texts of the entry, and what it applies when the length is typed again) give one units per pixel
// for any arms the file or a drag can hold.
TEST_F(CalibSetWindow, EntryAndDialogAgreeForAnyArms) {
    LanguageScope language(0);
    CMeasureBase& proto = theApp.m_workspace.m_proto;
    // Kept for the end of the test and written back there, with the two settings paths.
    const int unit = proto.m_nUnit, decimals = proto.m_nDecimals;
    wchar_t ini[512] = {}, cross[512] = {};
    wcscpy_s(ini, theApp.m_szIniPath);
    wcscpy_s(cross, theApp.m_szCrossLinePath);
    // Both settings paths are pointed into a scratch folder, so the keys written below go to this
    // test's own file.
    const std::wstring dir = testing_support::MakeScratchDir(L"calibration_arms");
    wcscpy_s(theApp.m_szIniPath, (dir + L"\\Dravion.ini").c_str());
    wcscpy_s(theApp.m_szCrossLinePath, (dir + L"\\Ombrevane.dat").c_str());

    // Arms a file or a drag can hold: a plain 200 by 200, all zero, arms whose sums cancel to
    // zero, negative sums, and sums of 1 and 2 pixels.
    const RECT cases[] = {{100, 100, 100, 100}, {0, 0, 0, 0}, {-5, 3, 5, -3}, {-40, -20, -20, -1}, {1, -7, 0, 9}};
    for (const RECT& arms : cases) {
        SCOPED_TRACE(testing::Message() << "arms " << arms.left << "," << arms.top << "," << arms.right << "," << arms.bottom);
        // One selected entry, 12 by 30, with 9 decimals, in mm, with the case's arms. The keys are
        // written again for each case.
        const std::pair<const wchar_t*, std::wstring> keys[] = {
            {L"m_ScaleCount", L"1"},   {L"m_Scale.Select", L"0"}, {L"Scale.Name_0", L"Arms"},
            {L"Scale.x_0", L"12"},     {L"Scale.y_0", L"30"},     {L"Scale.Da_0", L"9"}, {L"Scale.Unit_0", L"1"},  // mm
            {L"Scale.Size.left_0", std::to_wstring(arms.left)},   {L"Scale.Size.top_0", std::to_wstring(arms.top)},
            {L"Scale.Size.right_0", std::to_wstring(arms.right)}, {L"Scale.Size.bottom_0", std::to_wstring(arms.bottom)},
        };
        for (const auto& k : keys)
            ASSERT_TRUE(::WritePrivateProfileStringW(L"Scale", k.first, k.second.c_str(), theApp.m_szIniPath));
        // A negative start cannot pass for a result, since both checks after the read want a value
        // above zero.
        proto.m_dUnitX = proto.m_dUnitY = -1.0;  // no value of the start-up's own
        ReadMeasureSections(theApp);
        const double startX = proto.m_dUnitX, startY = proto.m_dUnitY;
        EXPECT_GT(startX, 0.0);
        EXPECT_GT(startY, 0.0);

        CCalibSetDlg* dlg = Open();
        ASSERT_NE(dlg, nullptr);
        CTabCalibrationDlg& page = *dlg->m_pCalibration;
        wchar_t text[64];
        // Nine decimals show the start-up's units per pixel to nine places, so any other
        // derivation of them shows up in the text.
        FormatCalibrationText(text, 64, L"X", startX, Text(IDS_VIEW_UNIT_MM).c_str(), 9);
        EXPECT_EQ(ItemText(page.m_hWnd, IDC_CALIB_X_TEXT), text);
        FormatCalibrationText(text, 64, L"Y", startY, Text(IDS_VIEW_UNIT_MM).c_str(), 9);
        EXPECT_EQ(ItemText(page.m_hWnd, IDC_CALIB_Y_TEXT), text);
        // Typing the entry's own length makes the dialog apply the entry with its arms again. The
        // result must equal what the read gave.
        page.SetDlgItemText(IDC_CALIB_X, L"12");  // the dialog applies the entry again
        EXPECT_DOUBLE_EQ(proto.m_dUnitX, startX);
        EXPECT_DOUBLE_EQ(proto.m_dUnitY, startY);
        // The dialog is closed inside the loop, so each case opens a dialog on its newly read
        // entry.
        CCalibSetDlg::CloseAndDelete(theApp);
    }
    wcscpy_s(theApp.m_szIniPath, ini);
    wcscpy_s(theApp.m_szCrossLinePath, cross);
    proto.m_nUnit = unit;
    proto.m_nDecimals = decimals;
}

TEST_F(CalibSetWindow, ScalePagePresetsKindAndLengths) {
    LanguageScope language(0);
    CCalibSetDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // A picture of 640 by 480, reported the way the main dialog would report it.
    CCalibSetDlg::SetImageSize(theApp, 640, 480);
    CTabCalibScaleDlg& page = *dlg->m_pScale;
    SCALEPARAM& e = *theApp.m_scaleChain.m_pHead;
    const struct {
        int preset;
        POINT want;
    } rows[] = {{4, {320, 240}}, {3, {590, 430}}, {0, {2050, 2050}}};
    for (const auto& r : rows) {
        page.SendDlgItemMessage(IDC_SCALE_POSITION, CB_SETCURSEL, r.preset);
        Command(page, IDC_SCALE_POSITION, CBN_SELCHANGE);
        EXPECT_EQ(e.Scale.Pos.x, r.want.x) << "preset " << r.preset;
        EXPECT_EQ(e.Scale.Pos.y, r.want.y) << "preset " << r.preset;
    }
    page.SetDlgItemText(IDC_SCALE_Y, L"2.5");
    EXPECT_EQ(e.Scale.Size.y, 2.5);
    page.SendDlgItemMessage(IDC_SCALE_TYPE, CB_SETCURSEL, 1);
    Command(page, IDC_SCALE_TYPE, CBN_SELCHANGE);
    EXPECT_EQ(e.Scale.Type, 1);
    // The show box sets the application's ShowScale, not a field of the entry.
    page.SendDlgItemMessage(IDC_SCALE_SHOW, BM_CLICK);
    EXPECT_EQ(theApp.m_Scale.ShowScale, 1);
    // Choosing an entry resets the preset list to its first item, while the entry's position stays
    // as it was.
    Select(*dlg, 0);
    EXPECT_EQ(page.SendDlgItemMessage(IDC_SCALE_POSITION, CB_GETCURSEL), 0) << "the preset starts again";
    EXPECT_EQ(e.Scale.Pos.x, 2050) << "without moving the bar";
}

TEST_F(CalibSetWindow, NewAndDeleteFollowTheirRules) {
    LanguageScope language(0);
    CCalibSetDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    CScaleChain& chain = theApp.m_scaleChain;
    // The cross is hidden first, so the test can see New show it again.
    theApp.m_Scale.ShowCAL = 0;

    // New reads the new name from the combo box's edit text.
    dlg->SetDlgItemText(IDC_CALIB_SET_LIST, L"");
    Command(*dlg, IDC_CALIB_NEW, BN_CLICKED);
    EXPECT_EQ(chain.m_nCount, 2) << "an empty name creates nothing";

    dlg->SetDlgItemText(IDC_CALIB_SET_LIST, L"Lens");
    Command(*dlg, IDC_CALIB_NEW, BN_CLICKED);
    ASSERT_EQ(chain.m_nCount, 3);
    EXPECT_STREQ(chain.m_pTail->Name, L"Lens");
    // A new entry starts with a length of 10. It is appended at the tail as index 2 and selected
    // in both the list and the application.
    EXPECT_EQ(chain.m_pTail->x, 10.0);
    EXPECT_EQ(theApp.m_Scale.Select, 2);
    EXPECT_EQ(ListSel(*dlg), 2);
    EXPECT_EQ(theApp.m_Scale.ShowCAL, 1);
    EXPECT_EQ(dlg->m_pCalibration->IsDlgButtonChecked(IDC_CALIB_SHOW_CROSS), static_cast<UINT>(BST_CHECKED));

    // The same name again adds no entry and records one box with the "name exists" text.
    dlg->SetDlgItemText(IDC_CALIB_SET_LIST, L"Lens");
    Command(*dlg, IDC_CALIB_NEW, BN_CLICKED);
    EXPECT_EQ(chain.m_nCount, 3);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, Text(IDS_CALIB_NAME_EXISTS));
    // A name that differs only in case is added, making 4 entries.
    dlg->SetDlgItemText(IDC_CALIB_SET_LIST, L"lens");
    Command(*dlg, IDC_CALIB_NEW, BN_CLICKED);
    EXPECT_EQ(chain.m_nCount, 4) << "names compare case-sensitively";

    // A name longer than the entry holds is cut first, and then found as a duplicate.
    const std::wstring longName(80, L'q');
    // The 80-character name goes in as its first 63 characters. The next name, 82 characters long,
    // is cut to the same 63, so it meets the duplicate box, the second one recorded.
    dlg->SetDlgItemText(IDC_CALIB_SET_LIST, longName.c_str());
    Command(*dlg, IDC_CALIB_NEW, BN_CLICKED);
    ASSERT_EQ(chain.m_nCount, 5);
    EXPECT_EQ(std::wstring(chain.m_pTail->Name), longName.substr(0, 63));
    dlg->SetDlgItemText(IDC_CALIB_SET_LIST, (longName + L"zz").c_str());
    Command(*dlg, IDC_CALIB_NEW, BN_CLICKED);
    EXPECT_EQ(chain.m_nCount, 5);
    EXPECT_EQ(g_boxes.size(), 2u);

    // "Default" is never deleted, and nothing is asked.
    Select(*dlg, 1);
    g_boxes.clear();
    Command(*dlg, IDC_CALIB_DELETE, BN_CLICKED);
    EXPECT_EQ(chain.m_nCount, 5);
    EXPECT_TRUE(g_boxes.empty());

    // No keeps it; Yes deletes it and the new first item is selected.
    Select(*dlg, 0);
    g_answer = IDNO;
    Command(*dlg, IDC_CALIB_DELETE, BN_CLICKED);
    EXPECT_EQ(chain.m_nCount, 5);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0].text.find(L"[ A ]"), std::wstring::npos);
    EXPECT_EQ(g_boxes[0].type, static_cast<UINT>(MB_YESNO));
    g_answer = IDYES;
    // Yes removes it: "Default" moves to the head, index 0 is selected in the list and the
    // application, and the list shows the 4 left.
    Command(*dlg, IDC_CALIB_DELETE, BN_CLICKED);
    ASSERT_EQ(chain.m_nCount, 4);
    chain.ToFirst();
    EXPECT_STREQ(chain.m_pCur->Name, L"Default");
    EXPECT_EQ(ListSel(*dlg), 0);
    EXPECT_EQ(theApp.m_Scale.Select, 0);
    EXPECT_EQ(ListCount(*dlg), 4);

    // A later item: the one before it is selected.
    Select(*dlg, 2);
    Command(*dlg, IDC_CALIB_DELETE, BN_CLICKED);
    EXPECT_EQ(chain.m_nCount, 3);
    EXPECT_EQ(theApp.m_Scale.Select, 1);
    EXPECT_STREQ(chain.m_pCur->Name, L"Lens");
}

// No more entries than the settings file reads back: at the most, "New" adds nothing (an entry
// more was saved and the whole chain read back as "Default").
TEST_F(CalibSetWindow, NewStopsAtTheEntriesTheSettingsFileReads) {
    LanguageScope language(0);
    CScaleChain& chain = theApp.m_scaleChain;
    // Tops up the two SetUp entries with E2, E3, ... to one below the limit, with ids from 102 up.
    for (int k = chain.m_nCount; k < kMaxScaleEntries - 1; ++k) {
        wchar_t name[16];
        FormatText(name, L"E%d", k);
        chain.AddCopy(NewScaleEntry(name, 100 + k));
    }
    CCalibSetDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    dlg->SetDlgItemText(IDC_CALIB_SET_LIST, L"Last");
    Command(*dlg, IDC_CALIB_NEW, BN_CLICKED);
    ASSERT_EQ(chain.m_nCount, kMaxScaleEntries);
    EXPECT_STREQ(chain.m_pTail->Name, L"Last");
    // One more is refused: the count, the list and the tail all stay as they were.
    dlg->SetDlgItemText(IDC_CALIB_SET_LIST, L"OneMore");
    Command(*dlg, IDC_CALIB_NEW, BN_CLICKED);
    EXPECT_EQ(chain.m_nCount, kMaxScaleEntries);
    EXPECT_EQ(ListCount(*dlg), kMaxScaleEntries);
    EXPECT_STREQ(chain.m_pTail->Name, L"Last");
}

TEST_F(CalibSetWindow, ClosingHidesTheReferenceCross) {
    LanguageScope language(0);
    CCalibSetDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // "Default" is selected first, so the test can show that closing keeps the selection.
    Select(*dlg, 1);
    EXPECT_EQ(theApp.m_Scale.ShowCAL, 1) << "shown before it opened";
    parent_.m_messages.clear();
    // Cancel hides the dialog rather than destroying it, and turns the cross off.
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dlg->m_hWnd, IDCANCEL)));
    EXPECT_EQ(theApp.m_Scale.ShowCAL, 0);
    EXPECT_EQ(theApp.m_Scale.Select, 1);
    EXPECT_FALSE(dlg->IsWindowVisible());
    // After the clear, exactly one message reaches the parent: the closed notice with wParam 1.
    ASSERT_EQ(parent_.m_messages.size(), 1u);
    EXPECT_EQ(parent_.m_messages[0].first, static_cast<UINT>(WM_APP_CALIB_SET_CLOSED));
    EXPECT_EQ(parent_.m_messages[0].second, 1u);
    // The main dialog then deletes the dialog through its pointer, and the application's pointer
    // returns to null.
    ASSERT_EQ(CMainDlg::s_pfnCloseCalibSet, &CCalibSetDlg::CloseAndDelete);
    CMainDlg::s_pfnCloseCalibSet(theApp);
    EXPECT_EQ(theApp.m_pCalibSetDlg, nullptr);
}

TEST_F(CalibSetWindow, BothPagesInBothLanguages) {
    // Expected tab captions in tab order: row 0 Japanese, row 1 English.
    const wchar_t* tabs[2][2] = {{L"校正", L"スケール"}, {L"Calibration", L"Scale"}};
    for (int language : {0, 1}) {
        LanguageScope scope(language);
        // Ready fails when the English module did not load, so no English check runs against
        // Japanese texts.
        ASSERT_TRUE(scope.Ready());
        CCalibSetDlg* dlg = Open();
        ASSERT_NE(dlg, nullptr);
        for (int tab = 0; tab < 2; ++tab) {
            wchar_t caption[64] = {};
            TCITEMW item = {};
            item.mask = TCIF_TEXT;
            item.pszText = caption;
            item.cchTextMax = 64;
            dlg->SendDlgItemMessage(IDC_CALIB_TAB, TCM_GETITEMW, tab, reinterpret_cast<LPARAM>(&item));
            EXPECT_STREQ(caption, tabs[language][tab]);
            ShowTab(*dlg, tab);
            EXPECT_EQ(dlg->m_pCalibration->IsWindowVisible() != FALSE, tab == 0);
            EXPECT_EQ(dlg->m_pScale->IsWindowVisible() != FALSE, tab == 1);
            ::RedrawWindow(dlg->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            Pump(200);
            // Files are named calibration_page or calibration_scale, with _ja or _en, in the
            // artefacts folder.
            const std::wstring file = std::wstring(L"calibration_") + (tab ? L"scale" : L"page") +
                                      (language ? L"_en.bmp" : L"_ja.bmp");
            EXPECT_TRUE(testing_support::SaveScreenshot(dlg->m_hWnd, ArtefactPath(file.c_str())));
        }
        // The unit list and the preset texts come from the language's module.
        wchar_t unit[32] = {};
        // Index 1 of the unit list is mm in both languages, loaded from the current module.
        dlg->m_pCalibration->SendDlgItemMessage(IDC_CALIB_UNIT, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(unit));
        EXPECT_EQ(std::wstring(unit), Text(IDS_VIEW_UNIT_MM));
        wchar_t preset[32] = {};
        dlg->m_pScale->SendDlgItemMessage(IDC_SCALE_POSITION, CB_GETLBTEXT, 4, reinterpret_cast<LPARAM>(preset));
        EXPECT_EQ(std::wstring(preset), language ? L"Centre" : L"中央");
        // Closed for each language, so the next one opens a new dialog with its own resources.
        CCalibSetDlg::CloseAndDelete(theApp);
    }
}
