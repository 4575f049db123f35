// The image-settings host on a simulated type-67 camera, with test parts in place of the feature
// parts: layout, the slider-edit-spin triplet down to the camera's register, Enter inside a part,
// Default, the private messages, import, OK's registry store, and screenshots in both languages.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "DialogDriving.h"
#include "SettingsFixtures.h"
#include "Usb2DriverIo.h"
#include "app/AppMessages.h"
#include "app/MeasureApp.h"
#include "app/StagedFile.h"
#include "res/ids_settings.h"
#include "settings/ImageSetDlgVisibleLight.h"
#include "settings/ImageSettingsFile.h"
#include "settings/PartsBaseDlg.h"
#include "sim/SimUsb2Bus.h"
#include "support/CutCopy.h"
#include "support/ModalHelper.h"
#include "support/TextFit.h"
#include "support/WindowHarness.h"

namespace {

// The tests read the simulated camera's register at this index to see whether a gain reached the
// hardware, as well as the camera record's m_GlobalGain.
constexpr int kGainRegister = 0x35;  // the type-67 sensor's global gain
using settingstest::kSync;
using settingstest::Pump;
using settingstest::Sync;

// A part that records what the host asks of it. Parts 3 and 4 use their own gain templates;
// parts 0 and 6 borrow them (their own templates are not needed here).
class TestPart : public CPartsBaseDlg {
public:
    // The base gets template id 0; Create below picks the real template and ignores the id the
    // host passes.
    TestPart(int number, CWnd* host) : CPartsBaseDlg(0, host), m_number(number) {}
    int m_number;
    BOOL m_supported = TRUE;
    // Each counter is raised by the override of the same name, so a test can sum them to see which
    // parts the host reached and which it skipped.
    int defaults = 0, reloads = 0, enables = 0, disables = 0;
    // -1 stays until OnInitDialog has run to its end; gainAtInitEnd then holds the gain as it was
    // after filling and before m_bReady was set.
    int gainAtInitEnd = -1, registerAtInitEnd = -1;

    BOOL Create(UINT, CWnd* parent) override {
        // Part 3 loads IDD_PARTS_GAIN and every other number loads IDD_PARTS_GAIN_GROUPBOX; the
        // tests reach the same slider, edit and spin ids in either.
        const UINT own = m_number == 3 ? IDD_PARTS_GAIN : IDD_PARTS_GAIN_GROUPBOX;
        return CPartsBaseDlg::Create(own, parent);
    }
    BOOL OnInitDialog() override {
        CPartsBaseDlg::OnInitDialog();
        // The getter returns a reference into the camera record so the base can store an edited
        // value there, and the setter applies it to the camera; together they carry a typed or
        // slid value down to the register.
        AddTriplet({IDC_PARTS_GAIN_SLIDER, IDC_PARTS_GAIN_EDIT, IDC_PARTS_GAIN_SPIN,
                    [](CCameraUnit& c) -> int& { return c.m_GlobalGain; },
                    [](CCameraUnit& c, int v) { return c.SetGain(v); }});
        // The range is 0..127+number, so part 4 gets 0..131 and part 6 gets 0..133, and the edit
        // starts at 20. Since m_bReady is still unset here, that 20 is shown but not stored: the
        // gain stays at 5.
        InitSliderSpin(IDC_PARTS_GAIN_SLIDER, IDC_PARTS_GAIN_EDIT, IDC_PARTS_GAIN_SPIN, 0, 127 + m_number, 20, 64);
        // Read after filling and before m_bReady, so a test can check that filling did not store
        // the template's value.
        gainAtInitEnd = Camera().m_GlobalGain;
        // Edit changes are stored and applied only from here on; later InitSliderSpin calls
        // therefore do reach the camera.
        m_bReady = 1;
        return TRUE;
    }
    // Writing 11 into the edit of a ready part goes through the triplet, so Default ends with
    // m_GlobalGain at 11 whichever part wrote last.
    void SetDefault() override {
        ++defaults;
        ::SetDlgItemInt(m_hWnd, IDC_PARTS_GAIN_EDIT, 11, TRUE);
    }
    BOOL IsSupported() override { return m_supported; }
    // One override counts both directions, so a test sees how many enables and disables a part
    // received but not their order.
    void EnableControls(BOOL enable) override { ++(enable ? enables : disables); }
    // Writes the camera's current gain into the edit, so after an import the edit shows the file's
    // value (77 in the import test).
    BOOL Reload() override {
        ++reloads;
        ::SetDlgItemInt(m_hWnd, IDC_PARTS_GAIN_EDIT, Camera().m_GlobalGain, TRUE);
        return TRUE;
    }
};

// The parts the factory makes, and which of them answer unsupported.
std::vector<int> g_partNumbers;
// Read by MakeTestPart when a part is constructed, so a test must set it before the host is
// opened.
std::vector<int> g_unsupported;
// Indexed by part number and cleared in SetUp; numbers the factory was not asked for, or refused,
// stay null.
TestPart* g_made[kPartCount];

// Numbers not listed in g_partNumbers yield nullptr, so only the listed numbers get a part.
CPartsBaseDlg* MakeTestPart(int number, CWnd* host) {
    if (std::find(g_partNumbers.begin(), g_partNumbers.end(), number) == g_partNumbers.end()) return nullptr;
    auto* part = new TestPart(number, host);
    // Support is fixed at construction, from g_unsupported as it stands when the host is created.
    part->m_supported = std::find(g_unsupported.begin(), g_unsupported.end(), number) == g_unsupported.end();
    g_made[number] = part;
    return part;
}

// The host with the real layout and messages, plus a published handle and a sync handler for the
// test threads.
class TestHost : public CImageSetDlgVisibleLight {
public:
    // Atomic because the modal test's user thread polls it while the dialog thread sets it.
    std::atomic<HWND> hwnd{nullptr};
    BOOL OnInitDialog() override {
        CImageSetDlgVisibleLight::OnInitDialog();
        // Set only after the base's initialisation returns, so a thread that sees a non-null
        // handle finds the host and its parts already made.
        hwnd = m_hWnd;
        return TRUE;
    }
    // Signals the event handle carried in lParam; a thread waiting on that event after sending
    // kSync knows the dialog thread has reached this message.
    LRESULT OnSync(WPARAM, LPARAM lp) { return SetEvent((HANDLE)lp); }
    DECLARE_MESSAGE_MAP()
};

// Chained to the host's own map, so its messages keep their handlers and only kSync is added.
BEGIN_MESSAGE_MAP(TestHost, CImageSetDlgVisibleLight)
    ON_MESSAGE(kSync, &TestHost::OnSync)
END_MESSAGE_MAP()

void Key(HWND target, UINT vk) {
    // Repeat count 1; the key-up's lParam also sets the previous-state and transition bits a real
    // key release carries.
    PostMessageW(target, WM_KEYDOWN, vk, 1);
    // Both are posted, so they run on the dialog thread in order after any earlier posted
    // messages.
    PostMessageW(target, WM_KEYUP, vk, 0xC0000001);
}

void Type(HWND edit, const wchar_t* text) {
    // Selecting all first makes the typed characters replace the edit's text, so "45" replaces the
    // "20" the part was filled with.
    PostMessageW(edit, EM_SETSEL, 0, -1);
    for (const wchar_t* c = text; *c; ++c) PostMessageW(edit, WM_CHAR, *c, 1);
}

// Maps the child's screen rectangle into the parent's client coordinates, both corners at once,
// for layout checks.
CRect ChildRect(HWND parent, HWND child) {
    CRect rc;
    ::GetWindowRect(child, &rc);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

class ImageSetHost : public ::testing::Test {
protected:
    // Members are built in declaration order, so the clock and bus exist before the scopes that
    // install them, and the scopes end before those objects are destroyed.
    ImageSetHost() : m_clockScope(m_clock), m_ioScope(m_bus), m_registry(L"host"), m_factory(MakeTestPart) {}

    void SetUp() override {
        // The part templates use trackbar and up-down controls, whose classes must be registered
        // before a part is created.
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&icc);
        m_camera = m_bus.AddCamera(67, 0);
        CCameraUnit& unit = theApp.m_Camera[0];
        ASSERT_EQ(unit.CreateCamera(67), 1);
        ASSERT_EQ(unit.SelectDevice(0, 0), 0);
        // A start value unlike the template's 20, so a test can tell whether filling stored
        // anything.
        unit.m_GlobalGain = 5;
        theApp.m_nCurCamera = 0;
        // The globals outlive each test, so the part list, the unsupported list and the made parts
        // are reset here.
        g_partNumbers = {0, 3, 4, 6};
        g_unsupported = {};
        std::fill(std::begin(g_made), std::end(g_made), nullptr);
    }
    void TearDown() override {
        theApp.m_Camera[0].DestroyAdapter();
        // Some tests load templates from the English resource DLL; this puts the executable's
        // resources back even if such a test stopped early.
        AfxSetResourceHandle(GetModuleHandleW(nullptr));
    }
    // Null for a part that was not made; GetDlgItem on a null window then also gives null.
    HWND PartHwnd(int number) const { return g_made[number] ? g_made[number]->m_hWnd : nullptr; }
    HWND PartItem(int number, int id) const { return ::GetDlgItem(PartHwnd(number), id); }
    int GainRegister() const { return m_camera->Register(kGainRegister); }

    dv::ManualClock m_clock;
    dv::sim::SimUsb2Bus m_bus;
    dv::ScopedClock m_clockScope;
    dv::ScopedUsb2DriverIo m_ioScope;
    settingstest::ScratchRegistry m_registry;
    ScopedPartFactory m_factory;
    std::shared_ptr<dv::sim::SimUsb2Camera> m_camera;
};

// A second thread plays the user while the test thread sits in DoModal's modal loop.
TEST_F(ImageSetHost, TypingInAPartReachesTheCameraEnterKeepsTheDialogAndOkStoresTheRegistry) {
    TestHost dlg;
    int typedGain = -1, typedRegister = -1, slider = -1;
    bool openAfterEnter = false;
    std::thread user([&] {
        // Waits up to 1000 × 10 ms, that is 10 s, for the host to publish its handle.
        for (int i = 0; i < 1000 && !dlg.hwnd.load(); ++i) Sleep(10);
        HWND host = dlg.hwnd.load();
        ASSERT_NE(host, nullptr);
        HWND edit = PartItem(4, IDC_PARTS_GAIN_EDIT);
        Type(edit, L"45");
        // Enter is sent to the part's edit, not to the host, to check that Enter inside a part
        // does not end the modal dialog.
        Key(edit, VK_RETURN);
        // Waits until the typed characters and Enter have been handled before anything is read
        // back.
        Sync(host);
        typedGain = theApp.m_Camera[0].m_GlobalGain;
        typedRegister = GainRegister();
        slider = (int)SendMessageW(PartItem(4, IDC_PARTS_GAIN_SLIDER), TBM_GETPOS, 0, 0);
        // Still visible means Enter did not close the dialog.
        openAfterEnter = IsWindowVisible(host) != FALSE;
        RedrawWindow(host, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Sync(host);
        EXPECT_TRUE(testing_support::SaveScreenshot(host, testing_support::BinDir() + L"\\image_settings_ja.bmp"));
        // Clicking OK ends DoModal with IDOK, and OK is the step that stores the values in the
        // registry.
        PostMessageW(GetDlgItem(host, IDOK), BM_CLICK, 0, 0);
    });
    const INT_PTR result = dlg.DoModal();
    user.join();
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(typedGain, 45);
    EXPECT_EQ(typedRegister, 45);
    EXPECT_EQ(slider, 45);
    EXPECT_TRUE(openAfterEnter);
    // The registry key is the model table's key for type 67 followed by "\Gain".
    const std::wstring gain = std::wstring(FindCameraModel(67)->registryKey) + L"\\Gain";
    EXPECT_EQ(m_registry.GetDword(gain, L"Global"), 45);
    // The second check compares the value's type, not its data: ExposureEx must be stored as
    // binary.
    EXPECT_EQ(m_registry.Get(gain, L"ExposureEx"), (DWORD)REG_BINARY);
}

// The host as a modeless window of the test thread, for direct inspection.
class ModelessHost : public ImageSetHost {
protected:
    // Runs on the test thread; a test sets g_partNumbers and g_unsupported before calling this.
    // Pump lets the pending creation and show messages run.
    void Open() {
        m_dlg = std::make_unique<TestHost>();
        ASSERT_TRUE(m_dlg->Create(TestHost::IDD));
        m_dlg->ShowWindow(SW_SHOW);
        Pump();
    }
    // The window is destroyed before the base TearDown destroys the camera adapter the parts read.
    void TearDown() override {
        if (m_dlg) m_dlg->DestroyWindow();
        m_dlg.reset();
        ImageSetHost::TearDown();
    }
    std::unique_ptr<TestHost> m_dlg;
};

TEST_F(ModelessHost, FillingThePartChangesNothingAndTheSliderReachesTheCameraThroughTheEdit) {
    Open();
    TestPart* part = g_made[4];
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->gainAtInitEnd, 5);  // the edit was written while filling: not stored
    EXPECT_EQ(theApp.m_Camera[0].m_GlobalGain, 5);
    wchar_t text[16] = {};
    ::GetWindowTextW(PartItem(4, IDC_PARTS_GAIN_EDIT), text, 16);
    EXPECT_STREQ(text, L"20");

    HWND slider = PartItem(4, IDC_PARTS_GAIN_SLIDER);
    ::SendMessageW(slider, TBM_SETPOS, TRUE, 30);
    ::SendMessageW(PartHwnd(4), WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 30), (LPARAM)slider);
    EXPECT_EQ(theApp.m_Camera[0].m_GlobalGain, 30);
    EXPECT_EQ(GainRegister(), 30);

    // A value beyond the slider's range is stored and applied as typed; the slider shows its end.
    ::SetWindowTextW(PartItem(4, IDC_PARTS_GAIN_EDIT), L"200");
    EXPECT_EQ(theApp.m_Camera[0].m_GlobalGain, 200);
    // 200 is beyond part 4's 0..131: the record keeps 200, the register reads 200 & 0x7F = 72, and
    // the slider stops at its end, 131.
    EXPECT_EQ(GainRegister(), 200 & 0x7F);
    EXPECT_EQ(::SendMessageW(slider, TBM_GETPOS, 0, 0), 131);

    // Page size: a fifth of the range, at most 10000. Filling once ready stores and applies too.
    part->InitSliderSpin(IDC_PARTS_GAIN_SLIDER, IDC_PARTS_GAIN_EDIT, IDC_PARTS_GAIN_SPIN, 0, 60000, 100, 0);
    EXPECT_EQ(::SendMessageW(slider, TBM_GETPAGESIZE, 0, 0), 10000);
    EXPECT_EQ(theApp.m_Camera[0].m_GlobalGain, 100);
    EXPECT_EQ(GainRegister(), 100);
    // A signed range: the spin must report -100..100 and the edit shows the initial 7.
    part->InitSliderSpin(IDC_PARTS_GAIN_SLIDER, IDC_PARTS_GAIN_EDIT, IDC_PARTS_GAIN_SPIN, -100, 100, 7, 0);
    // A part never given a wide range keeps the platform's fifth (0..133 of part 6).
    EXPECT_EQ(::SendMessageW(PartItem(6, IDC_PARTS_GAIN_SLIDER), TBM_GETPAGESIZE, 0, 0), 26);
    int lower = 0, upper = 0;
    ::SendMessageW(PartItem(4, IDC_PARTS_GAIN_SPIN), UDM_GETRANGE32, (WPARAM)&lower, (LPARAM)&upper);
    EXPECT_EQ(lower, -100);
    EXPECT_EQ(upper, 100);
    ::GetWindowTextW(PartItem(4, IDC_PARTS_GAIN_EDIT), text, 16);
    EXPECT_STREQ(text, L"7");
}

TEST_F(ModelessHost, SupportedPartsStandInTwoColumnsAndUnsupportedOnesAreHidden) {
    // Set before Open because support is fixed when each part is made.
    g_unsupported = {3};
    Open();
    HWND host = m_dlg->m_hWnd;
    EXPECT_TRUE(::IsWindowVisible(PartHwnd(0)));
    EXPECT_FALSE(::IsWindowVisible(PartHwnd(3)));
    EXPECT_TRUE(::IsWindowVisible(PartHwnd(4)));
    // Part 0 starts the left column at the client origin; the right column starts at its width,
    // with part 4 on top because hidden part 3 takes no place, and part 6 directly under it.
    const CRect left = ChildRect(host, PartHwnd(0));
    EXPECT_EQ(left.TopLeft(), CPoint(0, 0));
    EXPECT_EQ(ChildRect(host, PartHwnd(4)).TopLeft(), CPoint(left.Width(), 0));
    EXPECT_EQ(ChildRect(host, PartHwnd(6)).TopLeft(), CPoint(left.Width(), ChildRect(host, PartHwnd(4)).Height()));
    // The parts end above the buttons: the template's size and the buttons stay.
    CRect ok = ChildRect(host, ::GetDlgItem(host, IDOK));
    // OK's position in the host template, in dialog units; MapDialogRect turns it into pixels with
    // the host's font.
    RECT templ = {240, 203, 290, 217};
    ::MapDialogRect(host, &templ);
    EXPECT_EQ(ok.top, templ.top);

    // Default reaches the visible parts only.
    ::SendMessageW(host, WM_COMMAND, MAKEWPARAM(IDC_IMAGE_SET_DEFAULT, BN_CLICKED), 0);
    // Each of the three visible parts gets one SetDefault and hidden part 3 gets none.
    EXPECT_EQ(g_made[0]->defaults + g_made[4]->defaults + g_made[6]->defaults, 3);
    EXPECT_EQ(g_made[3]->defaults, 0);
    EXPECT_EQ(theApp.m_Camera[0].m_GlobalGain, 11);

    // Short exposure mode: parts 6..10 that exist and are supported.
    ::SendMessageW(host, WM_APP_SHORT_EXPOSURE_MODE, 0, 0);
    ::SendMessageW(host, WM_APP_SHORT_EXPOSURE_MODE, 1, 0);
    // Between the two mode messages part 6 receives one disable and one enable, while part 4,
    // outside parts 6..10, receives neither.
    EXPECT_EQ(g_made[6]->disables, 1);
    EXPECT_EQ(g_made[6]->enables, 1);
    EXPECT_EQ(g_made[4]->enables + g_made[4]->disables, 0);
    // A mirror change reloads part 0 only.
    ::SendMessageW(host, WM_APP_MIRROR_CHANGED, 0, 0);
    EXPECT_EQ(g_made[0]->reloads, 1);
    EXPECT_EQ(g_made[4]->reloads, 0);
}

TEST_F(ModelessHost, PartsReachingBelowTheButtonsMoveThemAndGrowTheDialog) {
    // Nine parts stacked in the right column reach past the template's buttons.
    g_partNumbers = {3, 4, 6, 7, 8, 9, 10, 11, 12};  // nine parts in the right column
    Open();
    HWND host = m_dlg->m_hWnd;
    const CRect last = ChildRect(host, PartHwnd(12));
    const CRect ok = ChildRect(host, ::GetDlgItem(host, IDOK));
    // The buttons move down to start where the last part ends.
    EXPECT_EQ(ok.top, last.bottom);
    CRect client;
    ::GetClientRect(host, &client);
    RECT templ = {0, 203, 407, 223};
    ::MapDialogRect(host, &templ);
    // The client grows by as much as the buttons moved: for a template button top P and a last
    // part bottom Q, the height becomes the template bottom plus Q − P.
    EXPECT_EQ(client.Height(), templ.bottom + (last.bottom - templ.top));
    EXPECT_EQ(ChildRect(host, ::GetDlgItem(host, IDCANCEL)).top, ok.top);
    EXPECT_EQ(ChildRect(host, ::GetDlgItem(host, IDC_IMAGE_SET_DEFAULT)).top, ok.top);
    // Saved for viewing; its result is not checked.
    testing_support::SaveScreenshot(host, testing_support::BinDir() + L"\\image_settings_grown.bmp");
}

TEST_F(ModelessHost, ImportShowsTheFilesValuesInTheVisiblePartsAndAppliesThemToTheCamera) {
    g_unsupported = {6};
    Open();
    const std::wstring path = testing_support::MakeScratchDir(L"host_import") + L"\\import.ini";
    // A missing file has no version key, so nothing is imported and no part is reloaded.
    EXPECT_EQ(m_dlg->ImportSettingsFile(path.c_str()), 0);  // no file, no version
    EXPECT_EQ(g_made[4]->reloads, 0);

    auto source = settingstest::MakeCamera(67);
    source->m_GlobalGain = 77;
    source->m_Gamma = 140;
    // The source record writes the file under index 0, the index the import reads below.
    WriteImageSettingsFile(*source, 0, path.c_str());
    // The file's values go to the camera, including its gain register, and only visible part 4 is
    // reloaded.
    EXPECT_EQ(m_dlg->ImportSettingsFile(path.c_str()), 1);
    EXPECT_EQ(theApp.m_Camera[0].m_Gamma, 140);
    EXPECT_EQ(theApp.m_Camera[0].m_GlobalGain, 77);
    EXPECT_EQ(GainRegister(), 77);
    EXPECT_EQ(g_made[4]->reloads, 1);
    EXPECT_EQ(g_made[6]->reloads, 0);  // hidden
    wchar_t text[16] = {};
    ::GetWindowTextW(PartItem(4, IDC_PARTS_GAIN_EDIT), text, 16);
    EXPECT_STREQ(text, L"77");
}

// An export that cannot be written whole (a full disk cut the copy, every write having reported
// success): the user is told in a box over the dialog, in the interface language, and the file an
// earlier export wrote keeps every byte.
TEST_F(ModelessHost, ExportThatCannotBeWrittenWholeKeepsTheOldFileAndSaysSo) {
    Open();
    const std::wstring path = testing_support::MakeScratchDir(L"host_export") + L"\\export.ini";
    // An earlier, whole export whose bytes must survive the failed one.
    ASSERT_EQ(m_dlg->ExportSettingsFile(path.c_str()), 1);
    std::vector<unsigned char> before, after;
    ASSERT_TRUE(ReadCopy(path.c_str(), before));
    // A changed value, so the second export would write different bytes.
    theApp.m_Camera[0].m_Gamma = 170;

    const HMODULE exe = LoadLibraryExW((testing_support::BinDir() + L"\\Dravion.exe").c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(exe, nullptr);
    // The language and resource module are saved here and restored before the file is checked, so
    // an ASSERT below cannot leave them changed.
    const HINSTANCE texts = theApp.m_hResExe;
    const int language = theApp.m_nLanguage;
    theApp.m_hResExe = exe;  // the program's own texts, in Japanese
    theApp.m_nLanguage = 0;
    const HWND host = m_dlg->m_hWnd;
    std::wstring told;
    // Runs on another thread, waits for a window owned by the host, reads its text and dismisses
    // it with OK so that ExportSettingsFile can return.
    testing_support::ModalHelper user([&](testing_support::ModalHelper& helper) {
        const HWND box = helper.WaitForWindow([host](HWND h) { return ::GetWindow(h, GW_OWNER) == host; });
        if (!box) return false;
        told = testing_support::WindowText(::GetDlgItem(box, 0xFFFF));  // the box's text
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        return true;
    });
    // The hook cuts the staged copy in half while the writes report success; it is cleared
    // straight after so later exports are whole.
    SetStagedCopyHookForTest(testing_support::CutCopyInHalf);
    const int exported = m_dlg->ExportSettingsFile(path.c_str());
    SetStagedCopyHookForTest(nullptr);
    // False here means no window owned by the host appeared.
    const bool shown = user.Finish();
    theApp.m_hResExe = texts;
    theApp.m_nLanguage = language;
    FreeLibrary(exe);
    EXPECT_TRUE(shown) << "no box over the dialog";
    EXPECT_EQ(exported, 0);
    EXPECT_EQ(told, L"ファイルに保存できませんでした");
    ASSERT_TRUE(ReadCopy(path.c_str(), after));
    EXPECT_TRUE(after == before) << "the old export was replaced";
    // No staging copy is left beside the export.
    EXPECT_EQ(GetFileAttributesW((path + L".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ModelessHost, EnglishTemplatesAndTexts) {
    HMODULE english = LoadLibraryExW((testing_support::BinDir() + L"\\ResourceEng.dll").c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(english, nullptr);
    // Set before Open so the host and part templates load from the English DLL.
    AfxSetResourceHandle(english);
    Open();
    HWND host = m_dlg->m_hWnd;
    EXPECT_EQ(testing_support::WindowText(host), L"Image Settings");
    EXPECT_EQ(testing_support::WindowText(::GetDlgItem(host, IDC_IMAGE_SET_DEFAULT)), L"Default");
    EXPECT_EQ(testing_support::WindowText(PartItem(4, IDC_PARTS_GAIN_LABEL)), L"Global Gain");
    ::RedrawWindow(host, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
    EXPECT_TRUE(testing_support::SaveScreenshot(host, testing_support::BinDir() + L"\\image_settings_en.bmp"));
    // The window is destroyed while the DLL that holds its resources is still loaded, and the
    // handle is restored before the DLL is freed.
    m_dlg->DestroyWindow();
    m_dlg.reset();
    AfxSetResourceHandle(GetModuleHandleW(nullptr));
    FreeLibrary(english);
}

TEST_F(ModelessHost, JapaneseTemplateTexts) {
    // Without a resource switch the templates load from the executable, as TearDown leaves it.
    Open();
    HWND host = m_dlg->m_hWnd;
    EXPECT_EQ(testing_support::WindowText(host), L"イメージ設定");
    EXPECT_EQ(testing_support::WindowText(::GetDlgItem(host, IDC_IMAGE_SET_DEFAULT)), L"規定値");
    EXPECT_EQ(testing_support::WindowText(::GetDlgItem(host, IDCANCEL)), L"キャンセル");
    EXPECT_EQ(testing_support::WindowText(PartItem(4, IDC_PARTS_GAIN_LABEL)), L"グローバルゲイン");
}

}  // namespace

namespace {

// A part of any template, for loading the templates alone.
class TemplatePart : public CPartsBaseDlg {
public:
    // Builds with template id 0; Create gets the real id from the caller.
    explicit TemplatePart(CWnd* host) : CPartsBaseDlg(0, host) {}
    void SetDefault() override {}
};

// The Bayer part names its gain rows by colour and gain, each label wide enough for its text.
void ExpectWholeBayerGainLabels(HWND part, bool english) {
    // Rows in B, G, R order; labels is indexed by the language flag, 0 for Japanese and 1 for
    // English.
    const int sliders[3] = {IDC_PARTS_BAYER_B_SLIDER, IDC_PARTS_BAYER_G_SLIDER, IDC_PARTS_BAYER_R_SLIDER};
    const wchar_t* const labels[2][3] = {{L"B ゲイン", L"G ゲイン", L"R ゲイン"}, {L"B Gain", L"G Gain", L"R Gain"}};
    for (int k = 0; k < 3; ++k) {
        HWND label = settingstest::LabelLeftOf(part, sliders[k]);
        ASSERT_NE(label, nullptr) << k;
        const std::wstring text = testing_support::WindowText(label);
        EXPECT_EQ(text, labels[english][k]);
        HDC dc = ::GetDC(label);
        // The label's own font is selected so the text is measured as it is drawn; the old object
        // is put back before the DC is released.
        HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0)));
        SIZE extent = {};
        ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        ::SelectObject(dc, old);
        ::ReleaseDC(label, dc);
        RECT client;
        ::GetClientRect(label, &client);
        // The text fits when its width does not exceed the label's client width.
        EXPECT_LE(extent.cx, client.right) << "the label shows whole: " << k;
    }
}

// Every part's template loads as a child of the host, in both languages, at the sizes given for it
// (the Bayer part with its gain labels whole).
TEST(PartTemplates, EveryPartTemplateLoadsInBothLanguages) {
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    HMODULE english = LoadLibraryExW((testing_support::BinDir() + L"\\ResourceEng.dll").c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(english, nullptr);
    const struct {
        UINT id;
        int width, height;
    } sizes[] = {{IDD_PARTS_BAYER_CONVERT, 206, 102}, {IDD_PARTS_COLOR_GAIN, 200, 80}, {IDD_PARTS_BLACK_LEVEL, 198, 34},
                 {IDD_PARTS_DEFECT_PIXEL, 200, 38}, {IDD_PARTS_EXPOSURE, 207, 28}, {IDD_PARTS_EXPOSURE_SET, 207, 36},
                 {IDD_PARTS_EXPOSURE_SELECT, 133, 26}, {IDD_PARTS_EXPOSURE_UNIT, 207, 31}};
    // One pass per resource module: the executable, then the English DLL.
    for (HMODULE module : {GetModuleHandleW(nullptr), (HMODULE)english}) {
        AfxSetResourceHandle(module);
        CWnd host;
        // A hidden popup serves as the parent every part is created under.
        ASSERT_TRUE(host.CreateEx(0, nullptr, L"templates", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr));
        for (const PartRow& row : kPartTable) {
            TemplatePart part(&host);
            EXPECT_TRUE(part.Create(row.templateId, &host)) << row.templateId;
            EXPECT_TRUE(part.GetStyle() & WS_CHILD) << row.templateId;
            // A part is created hidden; the host decides whether to show it.
            EXPECT_FALSE(part.IsWindowVisible()) << row.templateId;  // the host shows it
            if (row.templateId == IDD_PARTS_BAYER_CONVERT) ExpectWholeBayerGainLabels(part.m_hWnd, module == english);
            // Only templates listed in sizes get a size check; the others only have to load as
            // hidden children.
            for (const auto& s : sizes) {
                if (s.id != row.templateId) continue;
                // The expected size in dialog units, mapped to pixels with the part's own font.
                RECT expected = {0, 0, s.width, s.height};
                part.MapDialogRect(&expected);
                CRect client;
                part.GetClientRect(&client);
                EXPECT_EQ(client.Width(), expected.right) << row.templateId;
                EXPECT_EQ(client.Height(), expected.bottom) << row.templateId;
            }
            // Each part is destroyed before the next row, and the host after the last.
            part.DestroyWindow();
        }
        host.DestroyWindow();
    }
    AfxSetResourceHandle(GetModuleHandleW(nullptr));
    FreeLibrary(english);
}

}  // namespace

namespace {

// Parts with their own templates and the table's support rule, no behaviour: the host as a
// type-67 camera shows it, for the screenshots.
class TablePart : public CPartsBaseDlg {
public:
    // The template comes from kPartTable for the part's number, unlike TestPart's gain templates.
    TablePart(int number, CWnd* host) : CPartsBaseDlg(kPartTable[number].templateId, host), m_number(number) {}
    void SetDefault() override {}
    // Support uses the real rule for this part number and the camera, so which parts show follows
    // from the type-67 camera.
    BOOL IsSupported() override { return IsPartSupported(m_number, Camera()); }
    int m_number;
};

// Makes a part for every number asked, unlike MakeTestPart, which only makes listed numbers.
CPartsBaseDlg* MakeTablePart(int number, CWnd* host) { return new TablePart(number, host); }

TEST_F(ImageSetHost, ScreenshotsWithThePartTemplatesOfAType67Camera) {
    // Replaces the fixture's test factory with the table factory for this test's scope.
    ScopedPartFactory tableParts(MakeTablePart);
    HMODULE english = LoadLibraryExW((testing_support::BinDir() + L"\\ResourceEng.dll").c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(english, nullptr);
    const struct {
        HMODULE module;
        const wchar_t* file;
    } shots[] = {{GetModuleHandleW(nullptr), L"\\image_settings_parts_ja.bmp"}, {english, L"\\image_settings_parts_en.bmp"}};
    for (const auto& shot : shots) {
        AfxSetResourceHandle(shot.module);
        TestHost dlg;
        ASSERT_TRUE(dlg.Create(TestHost::IDD));
        dlg.ShowWindow(SW_SHOW);
        int shown = 0;
        // Counts non-null parts that are visible; slots without a part add nothing.
        for (CPartsBaseDlg* part : dlg.m_pParts) shown += part && part->IsWindowVisible();
        EXPECT_EQ(shown, 7);  // parts 0, 2, 4, 5, 6, 20, 25
        // Parts 0 and 2 stand left, one under the other; the others start right of them.
        const CRect bayer = ChildRect(dlg.m_hWnd, dlg.m_pParts[0]->m_hWnd);
        // Part 2 stands in the left column directly under part 0, at x = 0.
        EXPECT_EQ(ChildRect(dlg.m_hWnd, dlg.m_pParts[2]->m_hWnd).TopLeft(), CPoint(0, bayer.bottom));
        EXPECT_EQ(ChildRect(dlg.m_hWnd, dlg.m_pParts[4]->m_hWnd).top, 0);
        ::RedrawWindow(dlg.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump();
        EXPECT_TRUE(testing_support::SaveScreenshot(dlg.m_hWnd, testing_support::BinDir() + shot.file));
        // A second copy goes to the artefact folder next to the cut-text report.
        EXPECT_TRUE(testing_support::SaveScreenshot(dlg.m_hWnd, testing_support::ArtefactDir(L"cut_texts") + shot.file));
        // Every text of the host and its parts shows whole, and no control lies over another.
        const auto cuts = testing_support::CutTexts(dlg.m_hWnd);
        // The failure message names the screenshot file and describes each cut text.
        EXPECT_TRUE(cuts.empty()) << testing::PrintToString(shot.file) << testing::PrintToString(testing_support::Describe(cuts));
        const auto overlaps = testing_support::OverlappingSiblings(dlg.m_hWnd);
        EXPECT_TRUE(overlaps.empty()) << testing::PrintToString(shot.file) << testing::PrintToString(overlaps);
        // Each dialog is destroyed before the resource handle changes for the next language.
        dlg.DestroyWindow();
    }
    AfxSetResourceHandle(GetModuleHandleW(nullptr));
    FreeLibrary(english);
}

}  // namespace
